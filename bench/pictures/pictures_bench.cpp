// Timing of WarpPixels on 4000 x 4000 pixel buffers: a rotated quadrilateral resampled with every
// merge operation, bilinear and nearest.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/busy.h"
#include "pictures/pixelbuffer.h"

namespace {

constexpr int Side = 4000;

const vantrel::PixelBuffer& Source() {
    static vantrel::PixelBuffer src = [] {
        vantrel::PixelBuffer b;
        vantrel::AllocPixels(b, Side, Side);
        for (int y = 1; y <= Side; ++y) {
            uint32_t* row = b.Row(y);
            for (int x = 0; x < Side; ++x)
                row[x] = (static_cast<uint32_t>(x * 7 + y) & 0xFF) << 16 | (static_cast<uint32_t>(x ^ y) & 0xFF) << 8 |
                         (static_cast<uint32_t>(x + y * 3) & 0xFF);
        }
        return b;
    }();
    return src;
}

// args: operation, nearest (0/1), rotated (0/1)
void BM_Warp(benchmark::State& state) {
    const auto op = static_cast<int16_t>(state.range(0));
    const bool nearest = state.range(1) != 0;
    const bool rotated = state.range(2) != 0;
    const vantrel::PixelBuffer& src = Source();
    vantrel::PixelBuffer dst;
    vantrel::AllocPixels(dst, Side, Side);
    vantrel::BusyState = 1;  // a running task: the warp goes on past row 32
    const float m = Side - 1;
    // Rotated: a quadrilateral about 10 degrees off the axes, inside the source.
    const float a = rotated ? 300.0f : 0.0f;
    for (auto _ : state) {
        vantrel::WarpPixels(dst, 0, 0, Side, Side, src, a, 0, m, a, m - a, m, 0, m - a, op, 1.0f, 1.0f, true,
                            nearest, false);
        benchmark::DoNotOptimize(dst.Data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Side) * Side);
}

}  // namespace

BENCHMARK(BM_Warp)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {0, 1}})
    ->ArgNames({"op", "nearest", "rotated"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
