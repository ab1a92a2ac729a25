// Timing of delta h of every prefix (DeltaHPoints) on the 200- and 2000-interval hilly profiles of
// itm_bench: the fit ranges [sa, sb] of every prefix are taken from one run of the loss at every
// point, then DeltaHPoints is replayed over all prefixes in order (as the loss at every point
// calls it) on the portable, AVX2 and AVX-512 paths. Counters: ns and TSC ticks per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "bench_profile.h"
#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/itm/itm_deltah.h"

namespace {

using namespace vantrel::itm;
using namespace vantrel::itm::bench;



// The fit range of every prefix, from the horizons the loss at every point finds.
struct Replay {
  int np = 0;
  std::vector<double> e, sa, sb;
};

const Replay& GetReplay(int np) {
  static Replay r;
  if (r.np == np) return r;
  r.np = np;
  r.e = MakeProfile(np);
  const Inputs in = MakeInputs();
  std::vector<double> loss(np + 1);
  std::vector<Result> res(np + 1);
  PointsOutput out;
  out.lossDb = loss.data();
  out.results = res.data();
  PointsWorkspace ws(np);
  ItmP2PPoints(in, r.e.data(), np, kDxM, ws, out);
  r.sa.assign(np + 1, 0.0);
  r.sb.assign(np + 1, 0.0);
  for (int i = 1; i <= np; ++i) {
    const double d = i * kDxM;
    r.sa[i] = std::fmin(15.0 * in.heightTxM, 0.1 * res[i].horizonDistM[0]);
    r.sb[i] = d - std::fmin(15.0 * in.heightRxM, 0.1 * res[i].horizonDistM[1]);
  }
  return r;
}

// range(0): 0 portable, 1 AVX2, 2 AVX-512; range(1): intervals of the profile.
void BM_DeltaHPoints(benchmark::State& state) {
  const int path = static_cast<int>(state.range(0));
  const bool simd = path >= 1, simd512 = path >= 2;
  if ((simd && !detail::CpuHasAvx2()) || (simd512 && !detail::CpuHasAvx512())) {
    state.SkipWithError("processor lacks this path");
    return;
  }
  const Replay& r = GetReplay(static_cast<int>(state.range(1)));
  std::vector<double> buf(detail::kDeltaHScratch);
  double sum = 0.0;
  unsigned long long ticks = 0;
  for (auto _ : state) {
#if defined(__x86_64__)
    const unsigned long long t0 = __rdtsc();
#endif
    detail::DeltaHState st;
    for (int i = 1; i <= r.np; ++i)
      sum += detail::DeltaHPoints(r.e.data(), i, kDxM, r.sa[i], r.sb[i], st, buf.data(), simd,
                                  simd512);
#if defined(__x86_64__)
    ticks += __rdtsc() - t0;
#endif
    benchmark::DoNotOptimize(sum);
  }
  const double calls = static_cast<double>(state.iterations()) * r.np;
  state.SetItemsProcessed(static_cast<int64_t>(calls));
  state.counters["ns/call"] = benchmark::Counter(
      calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["tsc/call"] = static_cast<double>(ticks) / calls;
}

BENCHMARK(BM_DeltaHPoints)->ArgsProduct({{0, 1, 2}, {200, 2000}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
