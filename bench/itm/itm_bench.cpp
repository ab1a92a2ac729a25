// Timing of the Longley-Rice ITM 1.2.2 point-to-point model: one end-to-end call, and the loss
// at every point by the incremental method and by re-running the model on every prefix, on
// hilly profiles of 200, 1000 and 2000 intervals. After the runs the incremental/reference
// speed ratio is printed for each profile length. The repetitions of all benchmarks run in
// random interleaved order (unless the command line says otherwise), so that a busy spell of a
// shared machine falls on both methods alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../coresfree.h"
#include "bench_profile.h"
#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/itm/itm_core.h"
#include "vnwdlx32/itm/itm_deltah.h"
#include "vnwdlx32/itm/itm_horizon.h"
#include "vnwdlx32/lrnew_inputs.h"
#include "vnwdlx32/simdpath.h"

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

// The prefixes of lengths np / 2 .. np of one profile, in a shuffled order: inputs that change
// call by call (as a route's, the best sites' and the loss at every point's do), against the
// prefix of their mean length repeated (the second argument 1), where the processor's predictors
// learn the one profile.
std::vector<int> SweepLengths(int np) {
  std::vector<int> lengths;
  for (int i = np / 2; i <= np; ++i) lengths.push_back(i);
  std::mt19937 rng(7);
  std::shuffle(lengths.begin(), lengths.end(), rng);
  return lengths;
}
void BM_EndToEndSweep(benchmark::State& state) {
  const int np = static_cast<int>(state.range(0));
  const bool repeated = state.range(1) != 0;
  const auto e = MakeProfile(np);
  const Inputs in = MakeInputs();
  std::vector<int> lengths = SweepLengths(np);
  if (repeated) std::fill(lengths.begin(), lengths.end(), (np / 2 + np + 1) / 2);
  // Each prefix in its own copy, so that the end point is the prefix's own (a caller hands the
  // model a profile of its own each call).
  std::vector<std::vector<double>> prefixes;
  for (const int len : lengths) prefixes.emplace_back(e.begin(), e.begin() + len + 1);
  Result r;
  for (auto _ : state) {
    for (size_t k = 0; k < lengths.size(); ++k) {
      ItmP2P(in, prefixes[k].data(), lengths[k], kDxM, r);
      benchmark::DoNotOptimize(r.lossDb);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lengths.size()));
}

// Recorded calls of the link entry (route_bench and bestsites_bench write them), as the model
// runs the entry makes of them: the files named in VANTREL_ITM_CALLS (separated by ':').
struct RecordedRun {
  Inputs in;
  std::vector<double> profile;
  int n = 0;
  double dx = 0;
};
std::vector<RecordedRun> ReadRecordedRuns(const std::string& path) {
  namespace lr = vantrel::vnwdlx32::lrnew;
  std::vector<RecordedRun> runs;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return runs;
  for (;;) {
    uint32_t used = 0;
    if (std::fread(&used, sizeof used, 1, f) != 1 || used < 4 || used > vantrel::vnwdlx32::kPathArraySize) break;
    std::vector<double> profile(used);
    std::vector<uint8_t> cover(used);
    double heights[16], densities[16];
    uint8_t block[vantrel::vnwdlx32::rec::kSize];
    if (std::fread(profile.data(), sizeof(double), used, f) != used || std::fread(cover.data(), 1, used, f) != used ||
        std::fread(heights, sizeof(double), 16, f) != 16 || std::fread(densities, sizeof(double), 16, f) != 16 ||
        std::fread(block, 1, sizeof block, f) != sizeof block)
      break;
    const double nd = profile[1];
    if (!(nd >= 1 && nd + 4 <= used)) continue;
    RecordedRun r;
    r.n = static_cast<int>(nd);
    r.dx = profile[2];
    r.profile.resize(static_cast<size_t>(r.n) + 1);
    const lr::ClutterTable cl(heights, densities, cover.data());
    lr::ModelProfile(profile.data() + 3, r.n, cl, r.profile.data());
    r.in = lr::ModelInputs(lr::ReadRecord(block), profile[3], profile[3 + r.n]);
    runs.push_back(std::move(r));
  }
  std::fclose(f);
  return runs;
}

// The single call over a recorded set (second argument 0), or its middle run repeated as often (1).
void RecordedSet(benchmark::State& state, const std::vector<RecordedRun>& runs, bool repeated) {
  Result r;
  const RecordedRun& one = runs[runs.size() / 2];
  for (auto _ : state) {
    for (const RecordedRun& each : runs) {
      const RecordedRun& x = repeated ? one : each;
      ItmP2P(x.in, x.profile.data(), x.n, x.dx, r);
      benchmark::DoNotOptimize(r.lossDb);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(runs.size()));
}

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

// What every prefix needs of its own, whatever is carried from the prefix before: delta h over
// the prefix's own fit range (the resampling grid moves with each prefix, each sample by up to
// one interval, so neither samples nor quantiles carry over) and the attenuation stage (its
// inputs all change with terminal B). The prefixes' paths as the single call forms them.
struct PrefixPaths {
  detail::Prepared p;
  std::vector<detail::Path> paths;  // paths[i]: the prefix 0..i (paths[0] unused)
  std::vector<double> sa, sb;       // its delta h range
  int mismatches = 0;               // prefixes whose delta h below differs from the single call's
};
const PrefixPaths& PathsOf(int np) {
  static std::map<int, PrefixPaths> made;
  auto [it, fresh] = made.try_emplace(np);
  PrefixPaths& pp = it->second;
  if (!fresh) return pp;
  const auto e = MakeProfile(np);
  detail::Prepare(MakeInputs(), pp.p);
  pp.paths.resize(np + 1);
  pp.sa.assign(np + 1, 0.0);
  pp.sb.assign(np + 1, 0.0);
  std::vector<double> buf(detail::kDeltaHScratch);
  detail::DeltaHState st;
  for (int i = 1; i <= np; ++i) {
    detail::Path& path = pp.paths[i];
    detail::SinglePath(pp.p, e.data(), i, kDxM, path);
    const double d = i * kDxM;
    const detail::Horizons h =
        detail::HorizonScan(e.data(), i, kDxM, d, e[0] + pp.p.h1, e[i] + pp.p.h2, 2.0 * path.aeM);
    pp.sa[i] = std::min(15.0 * pp.p.h1, 0.1 * h.dL1);
    pp.sb[i] = d - std::min(15.0 * pp.p.h2, 0.1 * h.dL2);
    const double dh = detail::DeltaHPoints(e.data(), i, kDxM, pp.sa[i], pp.sb[i], st, buf.data(), false, false);
    pp.mismatches += dh != path.dh;
  }
  return pp;
}

// The floor's parts over every prefix of the profile (the second argument): 0 delta h on the
// chosen vector path, 1 the attenuation stage four or eight prefixes at a time (as the loss at
// every point runs it), 2 delta h's resampling and line fit alone (no residuals, no quantiles).
void BM_PerPointFloor(benchmark::State& state) {
  const int np = static_cast<int>(state.range(0));
  const PrefixPaths& pp = PathsOf(np);
  const auto e = MakeProfile(np);
  const bool simd = vantrel::simd::UseAvx2(), simd512 = vantrel::simd::UseAvx512();
  std::vector<double> buf(detail::kDeltaHScratch);
  std::vector<Result> results(np + 1);
  std::vector<int> codes(np + 1);
  const detail::LanesPath lanes =
      simd512 ? detail::LanesPath::kAvx512 : simd ? detail::LanesPath::kAvx2 : detail::LanesPath::kPortable;
  const int width = simd512 ? 8 : 4;
  for (auto _ : state) {
    double sum = 0;
    if (state.range(1) == 0) {
      detail::DeltaHState st;
      for (int i = 1; i <= np; ++i)
        sum += detail::DeltaHPoints(e.data(), i, kDxM, pp.sa[i], pp.sb[i], st, buf.data(), simd, simd512);
    } else if (state.range(1) == 1) {
      detail::FinishMemo memo;
      for (int i = 1; i <= np; i += width)
        detail::FinishLanes(pp.p, pp.paths.data() + i, std::min(width, np + 1 - i), pp.p.warnings,
                            results.data() + i, codes.data() + i, lanes, &memo);
      sum = results[np].lossDb;
    } else {
      alignas(64) double samples[256];
      for (int i = 1; i <= np; ++i) {
        int mm = 0;
        double c0 = 0, bs = 0;
        detail::DeltaHPointsFit(e.data(), i, kDxM, pp.sa[i], pp.sb[i], samples, mm, c0, bs, simd, simd512);
        sum += c0 + bs;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

// Delta h carried from the prefix before instead of computed: the largest change of a prefix's
// loss, in dB (the attenuation stage one prefix at a time, as the single call runs it).
double CarriedDeltaHError(int np) {
  const PrefixPaths& pp = PathsOf(np);
  double worst = 0;
  for (int i = 2; i <= np; ++i) {
    Result own, carried;
    detail::Path path = pp.paths[i];
    const int a = detail::Finish(pp.p, path, pp.p.warnings, own);
    path.dh = pp.paths[i - 1].dh;
    const int b = detail::Finish(pp.p, path, pp.p.warnings, carried);
    if (Succeeded(a) && Succeeded(b)) worst = std::max(worst, std::fabs(own.lossDb - carried.lossDb));
  }
  return worst;
}

BENCHMARK(BM_EndToEnd)
    ->ArgsProduct({{200, 1000, 2000}, {0, 1}})->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_EndToEndScalarScan)
    ->ArgsProduct({{200, 1000, 2000}, {0, 1}})->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_EndToEndSweep)
    ->ArgsProduct({{200, 1000, 2000}, {0, 1}})->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_HorizonScan)->ArgsProduct({{200, 2000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PerPointIncremental)
    ->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PerPointReference)
    ->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PerPointFloor)
    ->ArgsProduct({{200, 1000, 2000}, {0, 1, 2}})->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Console output plus a record of the time per iteration of every run, for the ratio table. With
// repetitions (every run repeats 5 times: a shared machine is noisy) the ratio is taken between
// the medians of the two methods' repetitions, and between their fastest runs (the least
// disturbed ones).
// The median of a run's times.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void PrintPaths(const std::map<std::string, std::vector<double>>& cpu);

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
  void PrintPathTable() const { PrintPaths(cpu_); }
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
    // The single call on inputs that change call by call, beside the one profile repeated.
    for (const int np : {200, 1000, 2000}) {
      const auto sweep = cpu_.find("BM_EndToEndSweep/" + std::to_string(np) + "/0");
      const auto same = cpu_.find("BM_EndToEndSweep/" + std::to_string(np) + "/1");
      if (sweep == cpu_.end() || same == cpu_.end()) continue;
      const double calls = static_cast<double>(SweepLengths(np).size());
      const double tSweep = *std::min_element(sweep->second.begin(), sweep->second.end()) / calls;
      const double tSame = *std::min_element(same->second.begin(), same->second.end()) / calls;
      std::printf("one call, prefix sweep of %4d intervals (lengths %d..%d shuffled): %.2f us a call; the "
                  "prefix of their mean length repeated %.2f us, ratio %.2f (CPU time, fastest of %zu runs)\n",
                  np, np / 2, np, tSweep, tSame, tSame > 0 ? tSweep / tSame : 0.0, sweep->second.size());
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
      const double goal = np == 200 ? 120 : np == 1000 ? 200 : 0;
      if (goal > 0)
        std::printf("per-point run, %4d intervals: %.1f single calls of %d intervals; goal <= %.0f: %s (%s)\n", np,
                    calls, np, goal, watch_.Verdict(calls <= goal, 1), watch_.Describe().c_str());
      else
        std::printf("per-point run, %4d intervals: %.1f single calls of %d intervals (%s)\n", np, calls, np,
                    watch_.Describe().c_str());
    }
    // The floor under it: what every prefix needs of its own (BM_PerPointFloor), in the same
    // single calls.
    for (const int np : {200, 1000, 2000}) {
      const auto inc = cpu_.find("BM_PerPointIncremental/" + std::to_string(np));
      const auto one = cpu_.find("BM_EndToEnd/" + std::to_string(np) + "/0");
      const auto dh = cpu_.find("BM_PerPointFloor/" + std::to_string(np) + "/0");
      const auto stage = cpu_.find("BM_PerPointFloor/" + std::to_string(np) + "/1");
      const auto bare = cpu_.find("BM_PerPointFloor/" + std::to_string(np) + "/2");
      if (inc == cpu_.end() || one == cpu_.end() || dh == cpu_.end() || stage == cpu_.end() || bare == cpu_.end())
        continue;
      const double tOne = Median(one->second);
      if (!(tOne > 0)) continue;
      const double cDh = Median(dh->second) / tOne, cStage = Median(stage->second) / tOne;
      const double cBare = Median(bare->second) / tOne, calls = Median(inc->second) / tOne;
      const PrefixPaths& pp = PathsOf(np);
      std::printf("per-point floor, %4d intervals: delta h of every prefix %.1f single calls (its resampling and fit "
                  "%.1f) + the attenuation stage of every prefix %.1f = %.1f; the loss at every point %.1f, %.2f x "
                  "the floor%s; delta h carried from the prefix before moves a loss by up to %.3g dB\n",
                  np, cDh, cBare, cStage, cDh + cStage, calls, calls / (cDh + cStage),
                  pp.mismatches ? " (delta h differs from the single call's on some prefixes)" : "",
                  CarriedDeltaHError(np));
    }
  }

  // The single call on a recorded set beside its middle run repeated (CPU time, fastest runs).
  void PrintRecorded(const std::string& name, const std::string& file, size_t calls) const {
    const auto varied = cpu_.find(name + "/varied/");
    const auto repeated = cpu_.find(name + "/repeated/");
    if (varied == cpu_.end() || repeated == cpu_.end() || calls == 0) return;
    const double tVaried = *std::min_element(varied->second.begin(), varied->second.end()) / calls;
    const double tRepeated = *std::min_element(repeated->second.begin(), repeated->second.end()) / calls;
    std::printf("one call on %zu recorded profiles of %s: %.2f us a call; one of them repeated %.2f us, ratio %.2f "
                "(CPU time, fastest of %zu runs)\n",
                calls, file.c_str(), tVaried, tRepeated, tRepeated > 0 ? tVaried / tRepeated : 0.0,
                varied->second.size());
  }

 private:
  std::map<std::string, std::vector<double>> times_, cpu_;
  vantrel::bench::CoreWatch watch_;  // from the first run to the table
};

// The single call and the loss at every point on one forced vector path (the third argument:
// 0 portable, 1 AVX2, 2 AVX-512), each path the processor has, for the table by path.
void BM_EndToEndOnPath(benchmark::State& state) {
  vantrel::simd::ForceSimdPath(static_cast<int>(state.range(1)));
  const int np = static_cast<int>(state.range(0));
  const auto e = MakeProfile(np);
  const Inputs in = MakeInputs();
  Result r;
  for (auto _ : state) {
    ItmP2P(in, e.data(), np, kDxM, r);
    benchmark::DoNotOptimize(r.lossDb);
  }
  vantrel::simd::ForceSimdPath(-1);
}
void BM_PerPointOnPath(benchmark::State& state) {
  vantrel::simd::ForceSimdPath(static_cast<int>(state.range(1)));
  BM_PerPointIncremental(state);
  vantrel::simd::ForceSimdPath(-1);
}

// The per-point run on each path, in single calls of the same length on that path (CPU time,
// medians), with the processor and the path the choice takes.
void PrintPaths(const std::map<std::string, std::vector<double>>& cpu) {
  const std::string name = vantrel::simd::ProcessorName();
  std::printf("processor: %s; widest vector path %s, chosen %s\n", name.empty() ? "(unknown)" : name.c_str(),
              vantrel::simd::SimdPathName(vantrel::simd::WidestSimdPath()),
              vantrel::simd::SimdPathName(vantrel::simd::ChosenSimdPath()));
  for (const int np : {200, 1000, 2000})
    for (int path = 0; path <= static_cast<int>(vantrel::simd::WidestSimdPath()); ++path) {
      const std::string args = std::to_string(np) + "/" + std::to_string(path);
      const auto one = cpu.find("BM_EndToEndOnPath/" + args);
      const auto all = cpu.find("BM_PerPointOnPath/" + args);
      if (one == cpu.end() || all == cpu.end()) continue;
      const double tOne = Median(one->second), tAll = Median(all->second);
      if (!(tOne > 0)) continue;
      std::printf("path %-8s %4d intervals: single call %.2f us, loss at every point %.1f us = %.1f single calls\n",
                  vantrel::simd::SimdPathName(static_cast<vantrel::simd::SimdPath>(path)), np, tOne, tAll, tAll / tOne);
    }
}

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
  // The recorded sets, each timed whole and as its middle run repeated.
  std::vector<std::pair<std::string, size_t>> recorded;
  static std::deque<std::vector<RecordedRun>> sets;  // a deque: the benchmarks keep pointers to its sets
  if (const char* files = std::getenv("VANTREL_ITM_CALLS")) {
    std::string list = files;
    size_t from = 0;
    while (from <= list.size()) {
      const size_t to = std::min(list.find(':', from), list.size());
      const std::string file = list.substr(from, to - from);
      from = to + 1;
      if (file.empty()) continue;
      auto runs = ReadRecordedRuns(file);
      if (runs.empty()) {
        std::fprintf(stderr, "no recorded calls in %s\n", file.c_str());
        continue;
      }
      sets.push_back(std::move(runs));
      const std::string name = "BM_Recorded/" + std::to_string(sets.size() - 1);
      const std::vector<RecordedRun>* set = &sets.back();
      for (const bool repeated : {false, true})
        benchmark::RegisterBenchmark((name + (repeated ? "/repeated" : "/varied")).c_str(),
                                     [set, repeated](benchmark::State& st) { RecordedSet(st, *set, repeated); })
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5);
      recorded.emplace_back(file, sets.back().size());
    }
  }
  // Each path the processor has, for the table by path.
  std::vector<int64_t> paths;
  for (int path = 0; path <= static_cast<int>(vantrel::simd::WidestSimdPath()); ++path) paths.push_back(path);
  benchmark::RegisterBenchmark("BM_EndToEndOnPath", BM_EndToEndOnPath)
      ->ArgsProduct({{200, 1000, 2000}, paths})
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(5);
  benchmark::RegisterBenchmark("BM_PerPointOnPath", BM_PerPointOnPath)
      ->ArgsProduct({{200, 1000, 2000}, paths})
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(5);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  reporter.PrintPathTable();
  for (size_t k = 0; k < recorded.size(); ++k)
    reporter.PrintRecorded("BM_Recorded/" + std::to_string(k), recorded[k].first, recorded[k].second);
  benchmark::Shutdown();
  return 0;
}
