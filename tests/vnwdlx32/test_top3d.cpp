// The stereo picture entry top3d: plain grey on both eyes at the base altitude, higher ground
// moved apart (red to the right, cyan to the left) by half its parallax with the higher pixel
// winning, grid and picture stretched over another size, progress with Stop, bad arguments; the
// same picture on any number of threads, progress only from the calling thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "test_entries_support.h"
#include "vnwdlx32/draw.h"
#include "vnwdlx32/vnwdlx32.h"

namespace vantrel::vnwdlx32 {
namespace {

using testing::Entry;

using CallbackFn = int32_t (*)(VnProgressCallback);
int g_calls = 0, g_stopAfter = 1 << 30;
std::vector<int32_t> g_counts;
std::vector<std::thread::id> g_threads;
int32_t Counting(int32_t count) {
    g_counts.push_back(count);
    g_threads.push_back(std::this_thread::get_id());
    return ++g_calls < g_stopAfter ? 1 : 0;
}

// Sets the threads top3d draws with (0: the CPUs of the process).
void Threads(int32_t n) { Entry<DrawThreadsFn>("drawthreads")(n); }

struct Picture {
    int w, h;
    std::vector<uint32_t> px;
    Picture(int width, int height, uint32_t fill) : w(width), h(height), px(size_t(width) * height, fill) {}
    uint32_t& At(int x, int y) { return px[size_t(y) * w + x]; }
};

int32_t Draw(const std::vector<int16_t>& grid, int gw, int gh, const Picture& src, Picture& dst, float scale,
             float base) {
    auto top3d = Entry<Top3dFn>("top3d");
    EXPECT_NE(top3d, nullptr);
    if (!top3d) return -99;
    Entry<CallbackFn>("callback")(&Counting);
    g_calls = 0;
    g_counts.clear();
    g_threads.clear();
    return top3d(grid.data(), gw, gh, src.px.data(), src.w, src.h, src.w, dst.px.data(), dst.w, dst.h, dst.w, scale,
                 base);
}

uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t Blue(uint32_t p) { return p & 0xFF; }

TEST(Top3d, GroundAtTheBaseIsPlainGreyForBothEyes) {
    std::vector<int16_t> grid(20 * 10, 100);
    Picture src(20, 10, 0x00FF0000), dst(20, 10, 0);  // pure red reads as grey 76
    src.At(5, 2) = 0x00FFFFFF;
    EXPECT_EQ(Draw(grid, 20, 10, src, dst, 0.5f, 100), 10);
    EXPECT_EQ(dst.At(0, 0), 0xFF4C4C4Cu);
    EXPECT_EQ(dst.At(5, 2), 0xFFFFFFFFu);
    EXPECT_EQ(g_calls, 2);  // rows 0 and 8
}

TEST(Top3d, HigherGroundMovesApartAndTheHigherPixelIsSeen) {
    // One row, a block 40 m above the base from x = 10 to 14 at 0.1 pixel a metre: parallax 4,
    // so red moves 2 to the right and cyan 2 to the left.
    const int w = 30;
    std::vector<int16_t> grid(w, 0);
    for (int x = 10; x <= 14; ++x) grid[size_t(x)] = 40;
    Picture src(w, 1, 0), dst(w, 1, 0);
    for (int x = 10; x <= 14; ++x) src.At(x, 0) = 0x00FFFFFF;  // the raised block is white, the rest black
    ASSERT_EQ(Draw(grid, w, 1, src, dst, 0.1f, 0), 1);
    for (int x = 0; x < w; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Red(dst.At(x, 0)), x >= 12 && x <= 16 ? 255u : 0u);
        EXPECT_EQ(Green(dst.At(x, 0)), x >= 8 && x <= 12 ? 255u : 0u);
        EXPECT_EQ(Blue(dst.At(x, 0)), Green(dst.At(x, 0)));
    }
}

TEST(Top3d, StretchesGridAndPictureAndRowZeroIsTheSouthernEdge) {
    // A 2 x 2 grid whose northern row is raised, drawn on 8 x 8 from a 4 x 4 picture.
    std::vector<int16_t> grid = {0, 0, 50, 50};  // row 0 south, row 1 north
    Picture src(4, 4, 0x00808080), dst(8, 8, 0);
    src.At(0, 0) = 0x00FFFFFF;  // top-left quarter of the picture: white
    ASSERT_EQ(Draw(grid, 2, 2, src, dst, 0.16f, 0), 8);  // the north half: parallax 8, shift 4
    EXPECT_EQ(Red(dst.At(5, 0)), 255u);                   // white pixels 0..1 seen by the red eye at 4..5
    EXPECT_EQ(Red(dst.At(6, 0)), 128u);
    EXPECT_EQ(Green(dst.At(1, 0)), 128u);                 // cyan: moved left, out of the picture
    EXPECT_EQ(Red(dst.At(0, 7)), Green(dst.At(0, 7)));   // the south half lies at the base
}

TEST(Top3d, StopsWhenTheCallbackSaysSoAndRefusesBadArguments) {
    std::vector<int16_t> grid(40 * 40, 0);
    Picture src(40, 40, 0x00112233), dst(40, 40, 0);
    Threads(1);
    g_stopAfter = 2;
    EXPECT_EQ(Draw(grid, 40, 40, src, dst, 1, 0), kDrawStopped);
    g_stopAfter = 1 << 30;
    Threads(0);
    EXPECT_EQ(dst.At(0, 7), dst.At(0, 0));  // rows 0..7 drawn before the stop
    EXPECT_EQ(dst.At(0, 8), 0u);
    auto top3d = Entry<Top3dFn>("top3d");
    ASSERT_NE(top3d, nullptr);
    EXPECT_EQ(top3d(nullptr, 40, 40, src.px.data(), 40, 40, 40, dst.px.data(), 40, 40, 40, 1, 0), kDrawBadArguments);
    EXPECT_EQ(top3d(grid.data(), 40, 40, src.px.data(), 40, 40, 39, dst.px.data(), 40, 40, 40, 1, 0), kDrawBadArguments);
    EXPECT_EQ(top3d(grid.data(), 0, 40, src.px.data(), 40, 40, 40, dst.px.data(), 40, 40, 40, 1, 0), kDrawBadArguments);
}

// A rough grid under a patterned picture, as a stereo picture of another size.
struct Rough {
    int gw = 173, gh = 131;
    std::vector<int16_t> grid;
    Picture src{173, 131, 0};
    Rough() : grid(size_t(173) * 131) {
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                grid[size_t(y) * gw + x] = int16_t(300 + 250 * std::sin(x * 0.21) * std::cos(y * 0.17) + (x * 7 + y * 13) % 40);
                src.At(x, y) = uint32_t((x * 37) & 255) << 16 | uint32_t((y * 11) & 255) << 8 | uint32_t((x ^ y) & 255);
            }
    }
};

TEST(Top3d, TheSamePictureOnAnyNumberOfThreadsWithProgressFromTheCallerOnly) {
    Rough r;
    std::vector<Picture> drawn;
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        Threads(threads);
        Picture dst(301, 203, 0);
        ASSERT_EQ(Draw(r.grid, r.gw, r.gh, r.src, dst, 0.05f, 300), 203);
        // Reports before each block (8 rows a thread here), all from this thread.
        ASSERT_FALSE(g_counts.empty());
        for (size_t k = 0; k < g_counts.size(); ++k) {
            EXPECT_EQ(g_counts[k], int32_t(k) * 8 * threads);
            EXPECT_EQ(g_threads[k], std::this_thread::get_id());
        }
        drawn.push_back(dst);
    }
    Threads(0);
    EXPECT_EQ(drawn[0].px, drawn[1].px);
    EXPECT_EQ(drawn[0].px, drawn[2].px);
}

TEST(Top3d, AStopOnManyThreadsComesWithinOneBlockOfRows) {
    Rough r;
    Threads(4);
    Picture dst(120, 200, 0);
    g_stopAfter = 2;  // the second report (after the first block of 32 rows) stops it
    EXPECT_EQ(Draw(r.grid, r.gw, r.gh, r.src, dst, 0.05f, 300), kDrawStopped);
    g_stopAfter = 1 << 30;
    Threads(0);
    EXPECT_EQ(g_counts, (std::vector<int32_t>{0, 32}));
    for (int x = 0; x < 120; ++x) {
        EXPECT_NE(dst.At(x, 31), 0u) << x;  // drawn
        EXPECT_EQ(dst.At(x, 32), 0u) << x;  // not
    }
}

}  // namespace
}  // namespace vantrel::vnwdlx32
