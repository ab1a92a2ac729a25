// fastdraw over a 2000 x 2000 synthetic relief, per draw mode, BMP file included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "vnwdlx32/blockio.h"
#include "vnwdlx32/draw.h"

namespace {

constexpr int kSide = 2000;

const std::vector<int16_t>& Relief() {
    static const std::vector<int16_t> grid = [] {
        std::vector<int16_t> g(static_cast<size_t>(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double u = double(x) / kSide, v = double(y) / kSide;
                const double hx = (u - 0.35) / 0.12, hy = (v - 0.5) / 0.18;
                const double z = 300 + 1500 * std::exp(-(hx * hx + hy * hy)) +
                                 120 * std::sin(u * 40 + 3 * std::sin(v * 9)) * std::sin(v * 27);
                g[static_cast<size_t>(y) * kSide + x] = static_cast<int16_t>(std::lround(z));
            }
        return g;
    }();
    return grid;
}

std::string OutputPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fastdraw_bench_" + std::to_string(::getpid()) + ".bmp")).string();
    return path;
}

void BM_FastDraw(benchmark::State& state) {
    const auto& grid = Relief();
    uint8_t block[56] = {};
    using namespace vantrel::vnwdlx32;
    PutF32(block, mapblock::kSizeKm, 60.f);
    block[mapblock::kDrawMode] = static_cast<uint8_t>(state.range(0));
    PutF32(block, mapblock::kContrast, 30.f);
    PutF32(block, mapblock::kBrightness, 70.f);
    PutF32(block, mapblock::kColorMinElev, 0.f);
    PutF32(block, mapblock::kColorMaxElev, 2000.f);
    PutF32(block, mapblock::kLight, 335.f);
    block[mapblock::kContours] = static_cast<uint8_t>(state.range(1));
    int16_t levels[11], r[12], g[12], b[12];
    for (int i = 0; i < 11; ++i) levels[i] = static_cast<int16_t>(i * 200);
    for (int i = 0; i < 12; ++i) {
        r[i] = static_cast<int16_t>(20 * i);
        g[i] = static_cast<int16_t>(200 - 10 * i);
        b[i] = static_cast<int16_t>(100);
    }
    for (auto _ : state) {
        const int32_t rows = fastdraw(block, grid.data(), kSide, kSide, OutputPath().c_str(), 0, 0, kSide, kSide, levels,
                                      r, g, b, -1, 50.f);
        if (rows != kSide) state.SkipWithError("fastdraw failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide) * kSide);
    std::remove(OutputPath().c_str());
}

}  // namespace

// Arguments: draw mode, contour bits.
BENCHMARK(BM_FastDraw)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({3, 0})
    ->Args({5, 0})
    ->Args({5, 15})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
