// Timing of the link evaluation: FewestRelays on random member graphs of 2000 members, and
// EvaluateLinks over a 2000-unit cluster network with a stub Longley-Rice entry (the margin of a
// pair is a hash of its ends, so about one pair in ten has a usable direct link).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

#include "core/busy.h"
#include "link/linkbudget.h"
#include "link/linkeval.h"
#include "link/propagation.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"

namespace {

using namespace vantrel;

// Random graph of members members with an average of degree links each; relayShare of the
// members may relay.
RelayGraph RandomGraph(int members, double degree, double relayShare, uint32_t seed) {
    std::mt19937 rng(seed);
    RelayGraph g(members);
    std::bernoulli_distribution relay(relayShare);
    std::uniform_int_distribution<int> pick(0, members - 1);
    for (int i = 0; i < members; ++i) g.SetRelay(i, relay(rng));
    const long links = static_cast<long>(members * degree / 2);
    for (long e = 0; e < links; ++e) g.Link(pick(rng), pick(rng));
    return g;
}

// args: members, average degree, relay share in percent, max relays
void BM_FewestRelays(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    const RelayGraph g = RandomGraph(members, static_cast<double>(state.range(1)), state.range(2) / 100.0, 7);
    const int maxRelays = static_cast<int>(state.range(3));
    for (auto _ : state) {
        auto r = FewestRelays(g, maxRelays);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_FewestRelays)
    ->Args({2000, 3, 50, 40})
    ->Args({2000, 8, 50, 40})
    ->Args({2000, 8, 100, 40})
    ->Args({2000, 200, 50, 40})
    ->Args({2000, 1000, 100, 40})
    ->Args({2000, 8, 50, 1})
    ->Unit(benchmark::kMillisecond);

int32_t StubLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* rec) {
    PropagationRecord r = UnpackPropagation(rec);
    const int n = static_cast<int>(profile[1]);
    const auto a = static_cast<uint32_t>(std::lround(profile[3]));
    const auto b = static_cast<uint32_t>(std::lround(profile[3 + n]));
    const uint32_t h = (a * 2654435761u) ^ (b * 40503u);
    const double margin = (h % 100 < 10) ? 5.0 : -20.0;
    r.Loss = std::min(SystemGainAB, SystemGainBA) - margin;
    const auto block = PackPropagation(r);
    std::copy(block.begin(), block.end(), rec);
    return 0;
}

// One cluster network of units "Nó" units spread over a 10 km map of 41 x 41 cells.
void SetUpNetwork(int units) {
    InitNetTables(1, static_cast<int16_t>(units), 1);
    Systems[1].TxPowerW = 10;
    Systems[1].AntHeightM = 10;
    SystemAntenna[1] = "";
    Nets[1].MinFx = Nets[1].MaxFx = 150;
    Nets[1].StatMode = 0;
    Nets[1].Flags = static_cast<int16_t>(NetVisibleFlag | 2);
    Nets[1].MaxHops = 40;
    ElevGrid.Resize(41, 41);
    ElevGrid.Fill(100);
    MapHeader.MapCenterLon = 10;
    MapHeader.MapCenterLat = 45;
    MapHeader.MapSizeKm = 10;
    ComputeMapCorners(MapHeader);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dx(-0.05f, 0.05f), dy(-0.04f, 0.04f);
    for (int u = 1; u <= units; ++u) {
        Units[u].Lon = 10 + dx(rng);
        Units[u].Lat = 45 + dy(rng);
        Units[u].Elev = static_cast<float>(u);  // the stub tells the ends apart by it
        Units[u].Flags = 1;
        NetRole(1, u) = 0x80;
        NetSystem(1, u) = 1;
    }
}

// args: units. Reports the relay pass alone as the counter "relay_ms" and the time per pair as
// "us_per_pair" (about 1.8 us a pair before the path arrays were cleared only as far as used,
// rounding took tabled powers of ten and the propagation record was packed a field at a time;
// the goal is half of that or less).
void BM_EvaluateLinks(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    SetUpNetwork(units);
    SetLRnewOverride(&StubLRnew);
    double relayMs = 0;
    for (auto _ : state) {
        EvaluateLinks(1);
        EndTask();
        state.PauseTiming();
        RelayGraph g(units);
        for (int i = 1; i <= units; ++i) {
            g.SetRelay(i - 1, true);
            for (int j = i + 1; j <= units; ++j)
                if (LinkStatus.Get(1, i, j) == 50) g.Link(i - 1, j - 1);
        }
        const auto t0 = std::chrono::steady_clock::now();
        auto r = FewestRelays(g, 40);
        benchmark::DoNotOptimize(r.data());
        relayMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    state.counters["relay_ms"] = relayMs;
    // Time per evaluated pair, microseconds (all units are members: units x (units - 1) / 2 pairs).
    state.counters["us_per_pair"] = benchmark::Counter(
        static_cast<double>(units) * (units - 1) / 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    SetLRnewOverride(nullptr);
}
BENCHMARK(BM_EvaluateLinks)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
