// Timing of the altitude tools' own pass on a pixel buffer (no bitmap copies): strata and contour
// lines on a 4000 x 4000 grid of rugged made-up terrain, one thread and all cores (the pixels are
// compared: they must be the same bytes), the contour pass on its portable loops and the floor
// under it (a bare pass reading the altitudes and writing the picture), and the flood of a 500 x 500 square spiral lake by the
// queue fill beside the serpentine sweeps (the marks are compared).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/parallel.h"
#include "pictools/terraintools.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"

using namespace vantrel;

namespace {

constexpr int kSide = 4000;

const ElevationGrid& Terrain() {
    static ElevationGrid* g = [] {
        auto* t = new ElevationGrid;
        t->Resize(kSide, kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                t->At(x, y) = static_cast<int16_t>(600 + 500 * std::sin(x * 0.004) * std::cos(y * 0.003) +
                                                   80 * std::sin(x * 0.05 + y * 0.03) + (x * 7 + y * 3) % 5);
        return t;
    }();
    return *g;
}

PixelBuffer Picture() {
    PixelBuffer p;
    AllocPixels(p, kSide, kSide);
    for (int y = 1; y <= kSide; ++y) {
        uint32_t* r = p.Row(y);
        for (int x = 0; x < kSide; ++x) r[x] = 0xFF000000u | static_cast<uint32_t>(x * 2654435761u >> 8);
    }
    return p;
}

bool Same(const PixelBuffer& a, const PixelBuffer& b) {
    for (int y = 1; y <= kSide; ++y)
        if (std::memcmp(a.Row(y), b.Row(y), kSide * 4u) != 0) return false;
    return true;
}

const PixelRange kAll{0, 0, kSide - 1, kSide - 1};

// Runs the tool on a fresh picture at `threads` (0: all cores); the pixels of the last run.
template <class Tool>
void Run(benchmark::State& state, Tool tool) {
    const int threads = static_cast<int>(state.range(0));
    const PixelBuffer start = Picture();
    PixelBuffer one = start;
    {
        ScopedWorkerSlots s(1);
        tool(one);
    }
    ScopedWorkerSlots s(threads);
    PixelBuffer p = start;
    for (auto _ : state) {
        state.PauseTiming();
        p = start;
        state.ResumeTiming();
        tool(p);
    }
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(kSide) * kSide * state.iterations() / 1e6,
                                                 benchmark::Counter::kIsRate);
    state.counters["threads"] = threads ? threads : WorkerSlots();
    state.counters["identical"] = Same(one, p);
}

void BM_Strata(benchmark::State& state) {
    Terrain();
    Run(state, [](PixelBuffer& p) { StratifyPixels(p, Terrain(), kAll, 400, 700, 0x2060E0, false, {}); });
}

void BM_Contours10m(benchmark::State& state) {
    Terrain();
    Run(state, [](PixelBuffer& p) { ContourPixels(p, Terrain(), kAll, 10, 0x8090A0, false, false, {}); });
}

void BM_Contours10mBold(benchmark::State& state) {
    Terrain();
    Run(state, [](PixelBuffer& p) { ContourPixels(p, Terrain(), kAll, 10, 0x8090A0, true, true, {}); });
}

// The contour pass on its portable loops (what processors without AVX2 run).
void BM_Contours10mPortable(benchmark::State& state) {
    Terrain();
    UsePortableContourLoops(true);
    Run(state, [](PixelBuffer& p) { ContourPixels(p, Terrain(), kAll, 10, 0x8090A0, false, false, {}); });
    UsePortableContourLoops(false);
}

// The floor under the contour pass: one bare pass that reads every altitude and every pixel and
// writes the pixel back, on one thread.
void BM_ContourFloor(benchmark::State& state) {
    Terrain();
    Run(state, [](PixelBuffer& p) {
        const ElevationGrid& g = Terrain();
        for (int y = 0; y < kSide; ++y) {
            const int16_t* z = g.Data() + static_cast<size_t>(kSide - 1 - y) * kSide;
            uint32_t* r = p.Row(y + 1);
            for (int x = 0; x < kSide; ++x) r[x] = (r[x] & 0xFF000000u) | static_cast<uint16_t>(z[x]);
        }
        benchmark::ClobberMemory();
    });
}

void SpiralLake(ElevationGrid& g, int n) {
    g.Resize(n, n);
    g.Fill(100);
    int x = n / 2, y = n / 2, len = 1, dir = 0;
    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    for (;;) {
        for (int rep = 0; rep < 2; ++rep) {
            for (int i = 0; i < len; ++i) {
                if (!g.Inside(x, y)) return;
                g.At(x, y) = 0;
                x += dx[dir], y += dy[dir];
            }
            dir = (dir + 1) % 4;
        }
        len += 2;
    }
}

const ElevationGrid& Lake() {
    static ElevationGrid* g = [] {
        auto* t = new ElevationGrid;
        SpiralLake(*t, 500);
        return t;
    }();
    return *g;
}

void BM_FloodFill(benchmark::State& state) {
    size_t marked = 0;
    for (auto _ : state) {
        const auto m = FloodMarks(Lake(), 250, 250, 0);
        marked = m.size();
        benchmark::DoNotOptimize(m.data());
    }
    const auto fill = FloodMarks(Lake(), 250, 250, 0), sweeps = FloodMarksBySweeps(Lake(), 250, 250, 0);
    size_t count = 0;
    for (uint8_t v : fill) count += v;
    state.counters["marked"] = static_cast<double>(count);
    state.counters["same_as_sweeps"] = fill == sweeps;
    (void)marked;
}

void BM_FloodSweeps(benchmark::State& state) {
    for (auto _ : state) {
        const auto m = FloodMarksBySweeps(Lake(), 250, 250, 0);
        benchmark::DoNotOptimize(m.data());
    }
}

}  // namespace

BENCHMARK(BM_Strata)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
// The CPU column of the contour runs is the whole process's (all its threads'), so that on a
// loaded machine the work done shows beside the wall time.
BENCHMARK(BM_Contours10m)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_Contours10mBold)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_Contours10mPortable)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_ContourFloor)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_FloodFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloodSweeps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
