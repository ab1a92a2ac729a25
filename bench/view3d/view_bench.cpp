// Timing of the view from a unit (drawpic3D): a 1201 x 1201 grid of synthetic relief with a
// patterned texture, seen from a low point across it, as a 1600 x 900 view and as a 320 x 200
// flight frame; each on all cores and on one thread, best of several runs, the two pictures
// compared byte for byte.
//
//   build/bin/view_bench [runs]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vnwdlx32/draw.h"
#include "vnwdlx32/viewunit.h"

namespace {

// Grid points per side; the texture has one texel per grid cell, so its sides are one shorter,
// 1200.
constexpr int kSide = 1201;

// Sums a base of 200, one Gaussian hill of up to 1300 centred at 0.6 and 0.55 of the sides, and
// ripples within 150 either way. Heights thus stay between 50 and 1650, well inside int16_t.
std::vector<int16_t> Relief() {
    std::vector<int16_t> g(static_cast<size_t>(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double u = double(x) / kSide, v = double(y) / kSide;
            const double hx = (u - 0.6) / 0.15, hy = (v - 0.55) / 0.2;
            const double z = 200 + 1300 * std::exp(-(hx * hx + hy * hy)) +
                             150 * std::sin(u * 37 + 3 * std::sin(v * 11)) * std::sin(v * 23);
            g[static_cast<size_t>(y) * kSide + x] = static_cast<int16_t>(std::lround(z));
        }
    return g;
}

// Squares of 16 texels alternate between two colours, and the XOR varies only the lowest five
// bits. At x = 20, y = 5 the square is odd and 155 & 0x1F is 0x1B, so 0x3C8C3C becomes 0x3C8C27.
std::vector<uint32_t> Texture() {
    std::vector<uint32_t> t(static_cast<size_t>(kSide - 1) * (kSide - 1));
    for (int y = 0; y < kSide - 1; ++y)
        for (int x = 0; x < kSide - 1; ++x)
            t[static_cast<size_t>(y) * (kSide - 1) + x] =
                ((x / 16 + y / 16) % 2 ? 0x3C8C3Cu : 0xC8B48Cu) ^ static_cast<uint32_t>((x * 7 + y * 3) & 0x1F);
    return t;
}

// Returns the fastest run in milliseconds and leaves the last run's picture in out, which must
// already hold w * h pixels. With runs below 1 the starting value of best would come back as the
// time.
double Draw(const std::vector<int16_t>& grid, const std::vector<uint32_t>& texture, std::vector<uint32_t>& out, int w,
            int h, int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // The factor is pi / 180, so 40 degrees is passed in radians.
        drawpic3D(grid.data(), kSide, kSide, texture.data(), kSide - 1, kSide - 1, out.data(), w, h, 60.f,
                  40 * 0.017453292519943278f, 0.5f, 100.f, 1100.f, 220.f, 800.f, 500.f, 1400.f, 0xF0CAA6, 0x146414, 0);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best * 1000;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0 from atoi, which is raised to one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<int16_t> grid = Relief();
    const std::vector<uint32_t> texture = Texture();
    struct Size {
        int w, h;
        const char* name;
    } sizes[] = {{1600, 900, "view 1600 x 900"}, {320, 200, "flight frame 320 x 200"}};
    int failures = 0;
    for (const Size& s : sizes) {
        std::vector<uint32_t> many(static_cast<size_t>(s.w) * s.h), one(many.size());
        const int threads = drawthreads(0);
        const double all = Draw(grid, texture, many, s.w, s.h, runs);
        // Must follow the first Draw, as the setting persists between calls.
        drawthreads(1);
        const double single = Draw(grid, texture, one, s.w, s.h, runs);
        drawthreads(0);
        const bool same = std::memcmp(many.data(), one.data(), many.size() * 4) == 0;
        failures += !same;
        std::printf("%-24s %2d threads %8.2f ms   1 thread %8.2f ms   output %s\n", s.name, threads, all, single,
                    same ? "identical" : "DIFFERENT");
    }
    return failures ? 1 : 0;
}
