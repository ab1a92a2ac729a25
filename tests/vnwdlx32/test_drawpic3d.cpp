// drawpic3D, the view from an observer toward a target: sky, ground and ground beyond the picture
// where they belong, the target on the centre of the picture, the eye masks that OR into an
// anaglyph, the same pixels for any thread count, progress from the calling thread with Stop
// within one column, bad arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "test_entries_support.h"
#include "vnwdlx32/draw.h"
#include "vnwdlx32/viewunit.h"
#include "vnwdlx32/vnwdlx32.h"

namespace vantrel::vnwdlx32 {
namespace {

using testing::Entry;
using CallbackFn = int32_t (*)(VnProgressCallback);

int g_reports = 0, g_stopAt = 1 << 30;
std::vector<int32_t> g_counts;
std::vector<std::thread::id> g_ids;
int32_t Reporting(int32_t count) {
    g_counts.push_back(count);
    g_ids.push_back(std::this_thread::get_id());
    return ++g_reports < g_stopAt ? 1 : 0;
}

// A 101 x 101 grid of 10 km, flat at 100 m with a hill of 400 m around cell (70, 50); a texture
// of 100 x 100 pixels, green in the west half and brown in the east half.
struct World {
    std::vector<int16_t> grid = std::vector<int16_t>(101 * 101);
    std::vector<uint32_t> texture = std::vector<uint32_t>(100 * 100);
    World() {
        for (int y = 0; y < 101; ++y)
            for (int x = 0; x < 101; ++x)
                grid[size_t(y) * 101 + x] =
                    static_cast<int16_t>(100 + 300 * std::exp(-(std::pow(x - 70, 2) + std::pow(y - 50, 2)) / 60.0));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) texture[size_t(y) * 100 + x] = x < 50 ? 0x208020u : 0x806040u;
    }
    // Observer at pixel (10, 50) 150 m high, looking east at pixel (90, 50) 150 m high.
    int32_t Draw(std::vector<uint32_t>& out, int w, int h, int32_t c1, int32_t c2, int32_t c3, float tx = 90,
                 float ty = 50) {
        auto entry = Entry<DrawPic3DFn>("drawpic3D");
        EXPECT_NE(entry, nullptr);
        if (!entry) return -99;
        Entry<CallbackFn>("callback")(&Reporting);
        g_reports = 0;
        g_counts.clear();
        g_ids.clear();
        out.assign(size_t(w) * h, 0xDEADBEEF);
        return entry(grid.data(), 101, 101, texture.data(), 100, 100, out.data(), w, h, 10.f, 0.7f, 0.5f, 10.f, 50.f,
                     150.f, tx, ty, 150.f, c1, c2, c3);
    }
};

void Threads(int32_t n) { Entry<DrawThreadsFn>("drawthreads")(n); }

TEST(DrawPic3D, SkyAboveGroundBelowTheTargetOnTheCentre) {
    World world;
    std::vector<uint32_t> out;
    const int32_t row = world.Draw(out, 200, 100, 0xF0CAA6, 0x146414, 0);
    auto at = [&](int x, int y) { return out[size_t(y) * 200 + x]; };
    for (uint32_t p : out) EXPECT_NE(p, 0xDEADBEEFu) << "every pixel is written";
    EXPECT_EQ(at(100, 0), 0xA6CAF0u) << "sky, RGB(166, 202, 240)";
    EXPECT_EQ(at(100, 99), 0x208020u) << "the near ground: the texture west of the middle";
    // The target's antenna stands on the centre row, its ground below it: the row returned.
    EXPECT_GT(row, 50);
    EXPECT_LT(row, 100);
    EXPECT_EQ(at(100, row + 1), 0x806040u) << "under the target: the texture east of the middle";
    // Looking along the equator of the hill from its west, the hill rises above the centre row.
    EXPECT_NE(at(100, 45), 0xA6CAF0u);
}

TEST(DrawPic3D, TheEyeMasksOrIntoOneGreyPicture) {
    World world;
    std::vector<uint32_t> red, cyan, plain;
    world.Draw(red, 120, 80, 200, 50, 255);
    world.Draw(cyan, 120, 80, 200 * 256 + 200 * 65536, 50 * 256 + 50 * 65536, 255 * 256 + 255 * 65536);
    for (size_t i = 0; i < red.size(); ++i) {
        EXPECT_EQ(red[i] & 0x00FFFF, 0u) << i;
        EXPECT_EQ(cyan[i] & 0xFF0000, 0u) << i;
        const uint32_t both = red[i] | cyan[i];
        EXPECT_EQ((both >> 16) & 0xFF, both & 0xFF) << i;  // the same eye position: grey
    }
    EXPECT_EQ(red[0], 0xC80000u);
    EXPECT_EQ(cyan[0], 0x00C8C8u);
}

TEST(DrawPic3D, TheSamePixelsOnAnyThreadCountAndProgressFromTheCallingThread) {
    World world;
    std::vector<uint32_t> one, many;
    Threads(1);
    world.Draw(one, 300, 120, 0xF0CAA6, 0x146414, 0);
    EXPECT_EQ(g_counts.back(), 300);
    Threads(7);
    world.Draw(many, 300, 120, 0xF0CAA6, 0x146414, 0);
    Threads(0);
    EXPECT_EQ(one, many);
    for (std::thread::id id : g_ids) EXPECT_EQ(id, std::this_thread::get_id());
    for (size_t i = 1; i < g_counts.size(); ++i) EXPECT_GT(g_counts[i], g_counts[i - 1]);
}

TEST(DrawPic3D, StopsWithinOneColumnAndRefusesBadArguments) {
    World world;
    std::vector<uint32_t> out;
    Threads(1);
    g_stopAt = 3;
    EXPECT_EQ(world.Draw(out, 100, 50, 0, 0, 0), kDrawStopped);
    g_stopAt = 1 << 30;
    Threads(0);
    EXPECT_EQ(g_counts.size(), 3u);
    EXPECT_EQ(out[3], 0xDEADBEEFu) << "the fourth column is never drawn";
    EXPECT_NE(out[2], 0xDEADBEEFu);
    // The same point for observer and target: drawn, but no row for the mark.
    EXPECT_EQ(world.Draw(out, 40, 20, 0, 0, 0, 10, 50), -1);
    auto entry = Entry<DrawPic3DFn>("drawpic3D");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(nullptr, 101, 101, world.texture.data(), 100, 100, out.data(), 40, 20, 10, 1, 0.5f, 0, 0, 0, 1, 1,
                    0, 0, 0, 0),
              kDrawBadArguments);
    EXPECT_EQ(entry(world.grid.data(), 101, 101, world.texture.data(), 100, 100, out.data(), 0, 20, 10, 1, 0.5f, 0, 0,
                    0, 1, 1, 0, 0, 0, 0),
              kDrawBadArguments);
}

}  // namespace
}  // namespace vantrel::vnwdlx32
