// drawpic3D, the view from an observer toward a target: sky, ground and ground beyond the picture
// where they belong, the target on the centre of the picture, the eye masks that OR into an
// anaglyph, the same pixels for any thread count, progress from the calling thread with Stop
// within one column, bad arguments; a ridge's skyline against a line of sight worked out by hand
// (earth bulge included) at every distance; a view from off the middle row of the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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


using CurvatureFn = double (*)(double);
constexpr uint32_t kSky = 0xA6CAF0u, kBeyond = 0x146414u;
constexpr int32_t kSkyColour = 166 + 256 * 202 + 65536 * 240, kBeyondColour = 20 + 256 * 100 + 65536 * 20;

// The first row of a column that is not sky, or the height when all is sky.
int Skyline(const std::vector<uint32_t>& out, int w, int h, int column) {
    for (int r = 0; r < h; ++r)
        if (out[size_t(r) * w + column] != kSky) return r;
    return h;
}

// A plain at 0 m, 81 columns by 1201 rows of 100 m (120 km north to south), with a ridge across it
// 300 m wide and 210 m high whose middle lies d metres north of an eye 10 m above the plain at row
// 0.5 of column 40; the view looks north along column 40 at a target 10 m above the plain's last
// row but one. Keeps the largest difference in pixels between the picture's skyline and the
// analytic one over the columns whose ray stays on the grid.
struct Ridge {
    static constexpr int kCols = 81, kRows = 1201;
    std::vector<int16_t> grid = std::vector<int16_t>(size_t(kCols) * kRows, 0);
    std::vector<uint32_t> texture = std::vector<uint32_t>(size_t(kCols) * kRows, 0x808080u);
    double worst = 0;
    int columns = 0;
    void Run(double dM, double fovDeg, double k, int w = 400, int h = 300) {
        std::fill(grid.begin(), grid.end(), 0);
        // Grid row of the ridge's near edge: the eye stands at row 0.5, 100 m a row.
        const int r0 = static_cast<int>(std::lround(0.5 + (dM - 150) / 100));
        for (int r = r0; r <= r0 + 3; ++r)
            for (int c = 0; c < kCols; ++c) grid[size_t(r) * kCols + c] = 210;
        Entry<CurvatureFn>("drawcurvature")(k);
        std::vector<uint32_t> out(size_t(w) * h);
        // Pixel rows count from the top: grid row 0.5 is pixel row 1199.5, row 1199 is pixel 1.
        const float eyeY = 1199.5f, targetY = 1.f;
        const int32_t r = Entry<DrawPic3DFn>("drawpic3D")(grid.data(), kCols, kRows, texture.data(), kCols, kRows,
                                                         out.data(), w, h, 120.f, float(fovDeg * M_PI / 180), 0.5f,
                                                         40.f, eyeY, 10.f, 40.f, targetY, 10.f, kSkyColour,
                                                         kBeyondColour, 0);
        EXPECT_NE(r, kDrawBadArguments);
        const double R = 6375000.0;
        const double focal = w / 2.0 / std::tan(fovDeg * M_PI / 360);
        const double targetM = (1199 - 0.5) * 100;
        auto drop = [&](double sM) { return sM * sM / (2 * k * R); };
        const double horizon = h / 2.0 + focal * (0 - drop(targetM)) / targetM;
        const double nearM = (r0 - 0.5) * 100;  // the depth of the ridge's near edge
        for (int c = 0; c < w; ++c) {
            const double u = (c + 0.5 - w / 2.0) / focal;
            if (std::fabs(u * (nearM + 300)) > 3900) continue;  // the ray leaves the grid first
            const double sPerZ = std::sqrt(1 + u * u), s = nearM * sPerZ;
            // The highest line of sight: over the ridge's near edge, or grazing the plain (at 0 m
            // everywhere else, also beyond the grid) where its rise per depth peaks.
            const double ridgeRise = (200 - drop(s)) / nearM;
            const double plainRise = -2 * std::sqrt(10 / (2 * k * R)) * sPerZ;
            const double row = horizon - focal * std::max(ridgeRise, plainRise);
            const double expected = std::clamp(std::ceil(row), 0.0, double(h));
            worst = std::max(worst, std::fabs(Skyline(out, w, h, c) - expected));
            ++columns;
        }
    }
};

// The ridge at 10 .. 110 km every 2.5 km, seen through 5 and 40 degrees: its skyline is that of the
// line of sight over the curved earth (k = 4/3) within a pixel in every column.
TEST(DrawPic3D, ARidgeStandsWhereTheLineOfSightOverTheBulgeSeesIt) {
    Ridge ridge;
    for (double fov : {5.0, 40.0})
        for (double d = 10000; d <= 110000; d += 2500) {
            SCOPED_TRACE(::testing::Message() << "fov " << fov << " distance " << d);
            ridge.worst = 0;
            ridge.columns = 0;
            ridge.Run(d, fov, 4.0 / 3.0);
            EXPECT_GT(ridge.columns, 20);
            EXPECT_LE(ridge.worst, 1.0);
        }
    Entry<CurvatureFn>("drawcurvature")(4.0 / 3.0);
}

// The curvature entry: any k above 0 is taken (a flat earth at +infinity); NaN, 0 and below keep
// the factor in force. Extreme factors draw without a fault.
TEST(DrawPic3D, TheCurvatureEntryTakesOnlyUsableFactors) {
    auto curvature = Entry<CurvatureFn>("drawcurvature");
    ASSERT_NE(curvature, nullptr);
    EXPECT_DOUBLE_EQ(curvature(1.5), 1.5);
    EXPECT_DOUBLE_EQ(curvature(std::numeric_limits<double>::quiet_NaN()), 1.5);
    EXPECT_DOUBLE_EQ(curvature(0), 1.5);
    EXPECT_DOUBLE_EQ(curvature(-2), 1.5);
    Ridge ridge;
    for (double k : {1e-3, 1e6, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(k);
        ridge.worst = 0;
        ridge.Run(30000, 40, k, 120, 90);
        if (k > 1) {
            EXPECT_LE(ridge.worst, 1.0);
        }
    }
    curvature(4.0 / 3.0);
}

// An eye off the middle row of the picture: a 101 x 201 grid whose northern half alone (rows above
// 120) holds a hill, the eye on pixel row 80 (grid row 120) looking north at pixel row 20. Seen the
// right way round, the hill's red rises above the centre row; with the rows taken from the wrong end
// the eye would stand at grid row 80 looking south over the bare plain.
TEST(DrawPic3D, AViewFromOffTheMiddleRowLooksAtTheRightHalfOfTheMap) {
    constexpr int kCols = 101, kRows = 201;
    std::vector<int16_t> grid(size_t(kCols) * kRows, 100);
    std::vector<uint32_t> texture(size_t(kCols) * kRows, 0x30A030u);  // green plain, rows bottom-up
    for (int r = 150; r <= 170; ++r)
        for (int c = 0; c < kCols; ++c) {
            grid[size_t(r) * kCols + c] = 600;
            texture[size_t(r) * kCols + c] = 0xC00000u;
        }
    Entry<CurvatureFn>("drawcurvature")(4.0 / 3.0);
    const int w = 160, h = 100;
    std::vector<uint32_t> out(size_t(w) * h);
    const int32_t row = Entry<DrawPic3DFn>("drawpic3D")(grid.data(), kCols, kRows, texture.data(), kCols, kRows,
                                                       out.data(), w, h, 20.f, 0.7f, 0.5f, 50.f, 80.f, 110.f, 50.f,
                                                       20.f, 110.f, kSkyColour, kBeyondColour, 0);
    EXPECT_GE(row, h / 2) << "the ground just under the target's antenna";
    int red = 0;
    for (int r = 0; r < h / 2; ++r) red += out[size_t(r) * w + w / 2] == 0xC00000u;
    EXPECT_GT(red, 5) << "the hill stands above the centre row";
    EXPECT_EQ(out[size_t(h - 1) * w + w / 2], 0x30A030u) << "the plain at the eye's feet";
    EXPECT_EQ(out[w / 2], kSky);
}

// A view asked for from inside another one's progress call (events let through there) is drawn
// whole on the calling thread, the same pixels, while the outer view goes on: no wait for the
// threads the outer view holds.
std::vector<uint32_t> g_inner;
bool g_inside = false;
int32_t DrawAgainInside(int32_t) {
    if (g_inside || !g_inner.empty()) return 1;
    g_inside = true;
    World world;
    std::vector<uint32_t> out(size_t(64) * 40);
    Entry<DrawPic3DFn>("drawpic3D")(world.grid.data(), 101, 101, world.texture.data(), 100, 100, out.data(), 64, 40,
                                    10.f, 0.7f, 0.5f, 10.f, 50.f, 150.f, 90.f, 50.f, 150.f, 0xF0CAA6, 0x146414, 0);
    g_inner = out;
    g_inside = false;
    return 1;
}

TEST(DrawPic3D, AViewFromInsideAProgressCallIsDrawnWhole) {
    World world;
    std::vector<uint32_t> plain;
    world.Draw(plain, 64, 40, 0xF0CAA6, 0x146414, 0);
    std::vector<uint32_t> outer(size_t(300) * 100);
    Threads(1);  // every column from the calling thread, so that the progress calls come
    Entry<CallbackFn>("callback")(&DrawAgainInside);
    g_inner.clear();
    const int32_t r = Entry<DrawPic3DFn>("drawpic3D")(world.grid.data(), 101, 101, world.texture.data(), 100, 100, outer.data(), 300, 100,
                                    10.f, 0.7f, 0.5f, 10.f, 50.f, 150.f, 90.f, 50.f, 150.f, 0xF0CAA6, 0x146414, 0);
    EXPECT_EQ(r, 53) << "the row under the target, as drawn alone";
    Entry<CallbackFn>("callback")(&Reporting);
    Threads(0);
    EXPECT_EQ(g_inner, plain);
    std::vector<uint32_t> again;
    world.Draw(again, 300, 100, 0xF0CAA6, 0x146414, 0);
    EXPECT_EQ(outer, again);
}

// Units on edge pixels, a target in the eye's cell, an eye under the ground, a 2 x 2 grid, cells of
// 1 m and 3 km, textures one pixel wide or the grid's size less one: every pixel written, no fault.
TEST(DrawPic3D, OddPlacesAndSizesDrawEveryPixel) {
    struct Case {
        const char* what;
        int gw, gh, tw, th;
        float sizeKm, ox, oy, oh, tx, ty, th2;
    } cases[] = {
        {"edge pixels", 41, 41, 41, 41, 10, 0, 40, 50, 40, 0, 50},
        {"target in the eye's cell", 41, 41, 41, 41, 10, 20.2f, 20.2f, 300, 20.4f, 20.3f, 300},
        {"eye under the ground", 41, 41, 41, 41, 10, 5, 35, -50, 35, 5, 300},
        {"2 x 2 grid", 2, 2, 2, 2, 1, 0, 1, 120, 1, 0, 100},
        {"1 m cells", 41, 41, 41, 41, 0.04f, 3, 30, 101, 30, 3, 101},
        {"3 km cells", 41, 41, 41, 41, 120, 3, 30, 400, 30, 3, 400},
        {"texture one pixel wide", 41, 41, 1, 41, 10, 0, 30, 400, 0, 3, 400},
        {"texture a pixel short", 41, 41, 40, 40, 10, 3, 30, 400, 35, 3, 400},
        {"units far off the picture", 41, 41, 41, 41, 10, -1e6f, 3e7f, 400, 1e9f, -5, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> grid(size_t(c.gw) * c.gh);
        for (size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<int16_t>(100 + (i * 37) % 200);
        std::vector<uint32_t> texture(size_t(c.tw) * c.th, 0x404040u);
        std::vector<uint32_t> out(64 * 48, 0xDEADBEEFu);
        Entry<DrawPic3DFn>("drawpic3D")(grid.data(), c.gw, c.gh, texture.data(), c.tw, c.th, out.data(), 64, 48,
                                        c.sizeKm, 0.7f, 0.5f, c.ox, c.oy, c.oh, c.tx, c.ty, c.th2, kSkyColour,
                                        kBeyondColour, 0);
        for (uint32_t p : out) ASSERT_NE(p, 0xDEADBEEFu);
    }
}

}  // namespace
}  // namespace vantrel::vnwdlx32
