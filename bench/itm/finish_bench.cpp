// Timing of the Longley-Rice attenuation stage alone (reference attenuation, free space and
// variability) on the path states of a realistic profile: the 2000-interval hilly profile of
// itm_bench, every prefix 1..2000, split into line-of-sight and beyond-horizon points. The path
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
  const double d = static_cast<double>(n) * dxM;
  const int pt = static_cast<int>(0.1 * n);
  double hs = 0.0;
  for (int k = pt; k <= n - pt; ++k) hs += e[k];
  Path path;
  path.dM = d;
  SurfaceRefractivity(p.n0, hs / (n - 2 * pt + 1), path.ns, path.aeM);
  const double z1 = e[0] + p.h1, z2 = e[n] + p.h2;
  const double twoAe = 2.0 * path.aeM;
  double th1 = ElevAngle(z2 - z1, d, twoAe), th2 = ElevAngle(z1 - z2, d, twoAe);
  double dl1 = d, dl2 = d, xa = 0.0, xb = d;
  for (int k = 1; k < n; ++k) {
    xa += dxM;
    xb -= dxM;
    const double a = ElevAngle(e[k] - z1, xa, twoAe);
    if (a > th1) th1 = a, dl1 = xa;
    const double b = ElevAngle(e[k] - z2, xb, twoAe);
    if (b > th2) th2 = b, dl2 = xb;
  }
  path.theta[0] = th1;
  path.theta[1] = th2;
  path.dL[0] = dl1;
  path.dL[1] = dl2;
  const double sa = Min(15.0 * p.h1, 0.1 * dl1);
  const double sb = d - Min(15.0 * p.h2, 0.1 * dl2);
  path.dh = DeltaH(e, n, dxM, sa, sb);
  EffectiveHeights(p, e[0], e[n], sa, sb,
                   [&](double s1, double s2, double& z0, double& zn) {
                     FitSequential(e, n, dxM, s1, s2, z0, zn);
                   },
                   path);
  return path;
}

struct Fixture {
  Prepared p;
  std::vector<Path> all, los, beyond;
  Fixture() {
    Prepare(MakeInputs(), p);
    const auto e = MakeProfile(kIntervals);
    for (int n = 1; n <= kIntervals; ++n) {
      const Path path = PrefixPath(p, e.data(), n, kDxM);
      Result r;
      Finish(p, path, p.warnings, r);
      all.push_back(path);
      (r.mode == kModeLineOfSight ? los : beyond).push_back(path);
    }
  }
};

const Fixture& TheFixture() {
  static const Fixture f;
  return f;
}

// Finish on every path in profile order; with useMemo one memo is kept across the calls, as
// the loss at every point keeps it from point to point.
void RunFinish(benchmark::State& state, const std::vector<Path>& paths, bool useMemo = false) {
  const Prepared& p = TheFixture().p;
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
void BM_FinishLineOfSight(benchmark::State& state) { RunFinish(state, TheFixture().los); }
void BM_FinishBeyondHorizon(benchmark::State& state) { RunFinish(state, TheFixture().beyond); }

BENCHMARK(BM_FinishAllPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinishAllPointsMemo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinishLineOfSight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinishBeyondHorizon)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
