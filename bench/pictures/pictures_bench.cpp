// Timing of WarpPixels on 4000 x 4000 pixel buffers: a rotated quadrilateral resampled with every
// merge operation, bilinear and nearest, on one thread and on every core the process may use, with
// the floor placement (the reference) and the centred one; the bytes of one thread and of all
// cores are compared once per case (a difference fails the case).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>

#include "core/busy.h"
#include "core/parallel.h"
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

void WarpOnce(vantrel::PixelBuffer& dst, int16_t op, bool nearest, bool rotated, bool centred) {
    const float m = Side - 1;
    // Rotated: a quadrilateral about 10 degrees off the axes, inside the source.
    const float a = rotated ? 300.0f : 0.0f;
    const vantrel::WarpStyle style{centred ? vantrel::WarpPlace::Centred : vantrel::WarpPlace::Floor, false};
    vantrel::WarpPixels(dst, 0, 0, Side, Side, Source(), a, 0, m, a, m - a, m, 0, m - a, op, 1.3f, 0.9f, true, nearest,
                        false, nullptr, style);
}

// The destination every case starts from.
void Fill(vantrel::PixelBuffer& dst) {
    vantrel::AllocPixels(dst, Side, Side);
    for (int y = 1; y <= Side; ++y) {
        uint32_t* row = dst.Row(y);
        for (int x = 0; x < Side; ++x) row[x] = static_cast<uint32_t>(x * 131 + y * 17) & 0xFFFFFF;
    }
}

// True when all cores give the bytes of one thread for the case (computed once per case).
bool SameBytes(int16_t op, bool nearest, bool rotated, bool centred) {
    static std::map<std::tuple<int, bool, bool, bool>, bool> known;
    const auto key = std::make_tuple(int(op), nearest, rotated, centred);
    if (auto it = known.find(key); it != known.end()) return it->second;
    vantrel::PixelBuffer one, all;
    Fill(one);
    Fill(all);
    {
        vantrel::ScopedWorkerSlots threads(1);
        WarpOnce(one, op, nearest, rotated, centred);
    }
    WarpOnce(all, op, nearest, rotated, centred);
    const bool same = std::memcmp(one.Data(), all.Data(), size_t(Side) * Side * 4) == 0;
    known[key] = same;
    return same;
}

// args: operation, nearest (0/1), rotated (0/1), threads (1: one thread, 0: every core), centred
// (0: the floor placement, 1: the centred one)
void BM_Warp(benchmark::State& state) {
    const auto op = static_cast<int16_t>(state.range(0));
    const bool nearest = state.range(1) != 0;
    const bool rotated = state.range(2) != 0;
    const int threads = static_cast<int>(state.range(3));
    const bool centred = state.range(4) != 0;
    vantrel::BusyState = 1;  // a running task: the warp goes on past row 32
    if (!SameBytes(op, nearest, rotated, centred)) {
        state.SkipWithError("all cores differ from one thread");
        return;
    }
    vantrel::ScopedWorkerSlots threadScope(threads);
    vantrel::PixelBuffer dst;
    Fill(dst);
    for (auto _ : state) {
        WarpOnce(dst, op, nearest, rotated, centred);
        benchmark::DoNotOptimize(dst.Data());
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = vantrel::WorkerSlots();
    state.SetItemsProcessed(state.iterations() * int64_t(Side) * Side);
}

}  // namespace

BENCHMARK(BM_Warp)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {0, 1}, {1, 0}, {0, 1}})
    ->ArgNames({"op", "nearest", "rotated", "threads", "centred"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
