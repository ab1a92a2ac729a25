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

#include "bench_profile.h"
#include "vnwdlx32/itm/itm.h"

namespace {

using namespace vantrel::itm;
using namespace vantrel::itm::bench;
void BM_EndToEnd(benchmark::State& state) {
  const int np = static_cast<int>(state.range(0));
  const auto e = MakeProfile(np);
  const Inputs in = MakeInputs();
  Result r;
  for (auto _ : state) {
    ItmP2P(in, e.data(), np, kDxM, r);
    benchmark::DoNotOptimize(r.lossDb);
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
    ->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond)->Repetitions(5);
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
        times_[r.run_name.function_name + "/" + r.run_name.args].push_back(r.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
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
  }

 private:
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
  }
  std::map<std::string, std::vector<double>> times_;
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
