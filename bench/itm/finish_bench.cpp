// Timing of the Longley-Rice attenuation stage alone (reference attenuation, free space and
// variability) on the path states of a realistic profile: the 2000-interval hilly profile of
// itm_bench, every prefix 1..2000, split into line-of-sight and beyond-horizon points, and every
// prefix of the 200-interval one (the floor of the loss at every point on that profile). The path
// state of each prefix is built with the single-path steps (horizons, delta h, least-squares
// fit, effective heights), so the calls see exactly the values the per-point run hands over.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "bench_profile.h"
#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/itm/itm_core.h"

namespace {

using namespace vantrel::itm;
using namespace vantrel::itm::bench;
using namespace vantrel::itm::detail;



// Time stamp counter where there is one (the counter of time stamp ticks per call), else 0.
inline uint64_t Ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return 0;
#endif
}

constexpr int kIntervals = 2000;

// Path state of the prefix 0..n of e, as the single-path run builds it.
Path PrefixPath(const Prepared& p, const double* e, int n, double dxM) {
  Path path;
  SinglePath(p, e, n, dxM, path);
  return path;
}

struct Fixture {
  Prepared p;
  std::vector<Path> all, los, beyond;
  explicit Fixture(int intervals) {
    Prepare(MakeInputs(), p);
    const auto e = MakeProfile(intervals);
    for (int n = 1; n <= intervals; ++n) {
      const Path path = PrefixPath(p, e.data(), n, kDxM);
      Result r;
      Finish(p, path, p.warnings, r);
      all.push_back(path);
      (r.mode == kModeLineOfSight ? los : beyond).push_back(path);
    }
  }
};

const Fixture& TheFixture(int intervals = kIntervals) {
  static const Fixture f(kIntervals), f200(200);
  return intervals == 200 ? f200 : f;
}

// Finish on every path in profile order; with useMemo one memo is kept across the calls, as
// the loss at every point keeps it from point to point.
void RunFinish(benchmark::State& state, const std::vector<Path>& paths, bool useMemo = false,
               int intervals = kIntervals) {
  const Prepared& p = TheFixture(intervals).p;
  Result r;
  double sum = 0.0;
  uint64_t ticks = 0;
  for (auto _ : state) {
    FinishMemo memo;
    const uint64_t t0 = Ticks();
    for (const Path& path : paths) {
      Finish(p, path, p.warnings, r, useMemo ? &memo : nullptr);
      sum += r.lossDb;
    }
    ticks += Ticks() - t0;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["tsc_per_call"] =
      static_cast<double>(ticks) /
      (static_cast<double>(state.iterations()) * static_cast<double>(paths.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
  state.counters["calls"] = static_cast<double>(paths.size());
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(paths.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FinishAllPoints(benchmark::State& state) { RunFinish(state, TheFixture().all); }
void BM_FinishAllPointsMemo(benchmark::State& state) { RunFinish(state, TheFixture().all, true); }
void BM_FinishAllPoints200Memo(benchmark::State& state) {
  RunFinish(state, TheFixture(200).all, true, 200);
}
void BM_FinishLineOfSight(benchmark::State& state) { RunFinish(state, TheFixture().los); }
void BM_FinishBeyondHorizon(benchmark::State& state) { RunFinish(state, TheFixture().beyond); }

BENCHMARK(BM_FinishAllPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinishAllPointsMemo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinishAllPoints200Memo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinishLineOfSight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinishBeyondHorizon)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
