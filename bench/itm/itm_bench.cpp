// Timing of the Longley-Rice ITM 1.2.2 point-to-point model: one end-to-end call, and the loss
// at every point by the incremental method and by re-running the model on every prefix, on
// hilly profiles of 200, 1000 and 2000 intervals. After the runs the incremental/reference
// speed ratio is printed for each profile length. The repetitions of all benchmarks run in
// random interleaved order (unless the command line says otherwise), so that a busy spell of a
// shared machine falls on both methods alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../coresfree.h"
#include "bench_profile.h"
#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/itm/itm_horizon.h"

namespace {

using namespace vantrel::itm;
using namespace vantrel::itm::bench;
// One whole call; the second argument 1 takes a spacing of 100 1/3 m (a
// running distance that is not k * dx), and the scalar variant the plain horizon loop.
void EndToEnd(benchmark::State& state, bool scalarScan) {
  const int np = static_cast<int>(state.range(0));
  const double dx = state.range(1) ? kDxM + 1.0 / 3.0 : kDxM;
  const auto e = MakeProfile(np);
  const Inputs in = MakeInputs();
  Result r;
  detail::TimeWithScalarHorizonScan(scalarScan);
  for (auto _ : state) {
    ItmP2P(in, e.data(), np, dx, r);
    benchmark::DoNotOptimize(r.lossDb);
  }
  detail::TimeWithScalarHorizonScan(false);
}
void BM_EndToEnd(benchmark::State& state) { EndToEnd(state, false); }
void BM_EndToEndScalarScan(benchmark::State& state) { EndToEnd(state, true); }

// The horizon scan alone, its chosen path (second argument 0) and the plain loop (1).
void BM_HorizonScan(benchmark::State& state) {
  const int np = static_cast<int>(state.range(0));
  const auto e = MakeProfile(np);
  const double d = np * kDxM, z1 = e[0] + 30.0, z2 = e[np] + 10.0, twoAe = 2.0 * 8.5e6;
  for (auto _ : state) {
    const auto h = state.range(1) ? detail::HorizonScanScalar(e.data(), np, kDxM, d, z1, z2, twoAe)
                                  : detail::HorizonScan(e.data(), np, kDxM, d, z1, z2, twoAe);
    benchmark::DoNotOptimize(h);
  }
}

void BM_PerPointIncremental(benchmark::State& state) {
  const int np = static_cast<int>(state.range(0));
  const auto e = MakeProfile(np);
  const Inputs in = MakeInputs();
  PointsWorkspace ws(np);
  std::vector<double> loss(np + 1);
  const PointsOutput out{loss.data(), nullptr, nullptr, nullptr};
  for (auto _ : state) {
    ItmP2PPoints(in, e.data(), np, kDxM, ws, out);
    benchmark::DoNotOptimize(loss.data());
    benchmark::ClobberMemory();
  }
}

void BM_PerPointReference(benchmark::State& state) {
  const int np = static_cast<int>(state.range(0));
  const auto e = MakeProfile(np);
  const Inputs in = MakeInputs();
  std::vector<double> loss(np + 1);
  const PointsOutput out{loss.data(), nullptr, nullptr, nullptr};
  for (auto _ : state) {
    ItmP2PPointsReference(in, e.data(), np, kDxM, out);
    benchmark::DoNotOptimize(loss.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_EndToEnd)
    ->ArgsProduct({{200, 1000, 2000}, {0, 1}})->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_EndToEndScalarScan)
    ->ArgsProduct({{200, 1000, 2000}, {0, 1}})->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_HorizonScan)->ArgsProduct({{200, 2000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PerPointIncremental)
    ->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PerPointReference)
    ->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Console output plus a record of the time per iteration of every run, for the ratio table. With
// repetitions (every run repeats 5 times: a shared machine is noisy) the ratio is taken between
// the medians of the two methods' repetitions, and between their fastest runs (the least
// disturbed ones).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
      {
        times_[r.run_name.function_name + "/" + r.run_name.args].push_back(r.GetAdjustedRealTime());
        cpu_[r.run_name.function_name + "/" + r.run_name.args].push_back(r.GetAdjustedCPUTime());
      }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    for (const int np : {200, 1000, 2000})
      for (const int odd : {0, 1}) {
        const std::string args = std::to_string(np) + "/" + std::to_string(odd);
        // CPU time: on a shared machine the wall time of a call of tens of microseconds is
        // mostly the waits for a core.
        const auto vec = cpu_.find("BM_EndToEnd/" + args);
        const auto ref = cpu_.find("BM_EndToEndScalarScan/" + args);
        if (vec == cpu_.end() || ref == cpu_.end()) continue;
        const double tVec = Median(vec->second), tRef = Median(ref->second);
        if (!(tVec > 0)) continue;
        const double minVec = *std::min_element(vec->second.begin(), vec->second.end());
        const double minRef = *std::min_element(ref->second.begin(), ref->second.end());
        std::printf("one call, %4d intervals, spacing %s: %.2f us, with the scalar horizon scan "
                    "%.2f us, ratio %.2fx (CPU time, medians of %zu runs; fastest runs %.2f / %.2f us, "
                    "%.2fx)\n",
                    np, odd ? "100 1/3 m" : "100 m", tVec, tRef, tRef / tVec,
                    vec->second.size(), minVec, minRef, minRef / minVec);
      }
    for (const int np : {200, 1000, 2000}) {
      const auto inc = times_.find("BM_PerPointIncremental/" + std::to_string(np));
      const auto ref = times_.find("BM_PerPointReference/" + std::to_string(np));
      if (inc == times_.end() || ref == times_.end()) continue;
      const double tInc = Median(inc->second), tRef = Median(ref->second);
      const double minInc = *std::min_element(inc->second.begin(), inc->second.end());
      const double minRef = *std::min_element(ref->second.begin(), ref->second.end());
      if (!(tInc > 0) || !(minInc > 0)) continue;
      std::printf("loss at every point, %4d intervals: incremental %.1f us, per-prefix %.1f us, "
                  "ratio %.1fx (medians of %zu and %zu runs; fastest runs %.1f / %.1f us, "
                  "%.1fx)\n",
                  np, tInc, tRef, tRef / tInc, inc->second.size(), ref->second.size(), minInc,
                  minRef, minRef / minInc);
    }
    // The per-point run in single calls of the same length (CPU time, medians), with the goals.
    for (const int np : {200, 1000, 2000}) {
      const auto inc = cpu_.find("BM_PerPointIncremental/" + std::to_string(np));
      const auto one = cpu_.find("BM_EndToEnd/" + std::to_string(np) + "/0");
      if (inc == cpu_.end() || one == cpu_.end()) continue;
      const double tOne = Median(one->second);
      if (!(tOne > 0)) continue;
      const double calls = Median(inc->second) / tOne;
      const double goal = np == 200 ? 120 : np == 1000 ? 350 : 0;
      if (goal > 0)
        std::printf("per-point run, %4d intervals: %.1f single calls of %d intervals; goal <= %.0f: %s (%s)\n", np,
                    calls, np, goal, watch_.Verdict(calls <= goal, 1), watch_.Describe().c_str());
      else
        std::printf("per-point run, %4d intervals: %.1f single calls of %d intervals (%s)\n", np, calls, np,
                    watch_.Describe().c_str());
    }
  }

 private:
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
  }
  std::map<std::string, std::vector<double>> times_, cpu_;
  vantrel::bench::CoreWatch watch_;  // from the first run to the table
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool interleaveGiven = false;
  for (int i = 1; i < argc; ++i)
    interleaveGiven |= std::string_view(argv[i]).starts_with("--benchmark_enable_random_interleaving");
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!interleaveGiven) args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
