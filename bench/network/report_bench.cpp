// The network report's text for one network whose every member pair was evaluated: 1000 members
// (10^6 cells) and 2000 members (4 x 10^6 cells), on one core.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "network/netreport.h"
#include "network/nettables.h"

using namespace vantrel;

namespace {

void MakeNetwork(int members) {
    InitNetTables(1, static_cast<int16_t>(members), 1);
    Nets[1].Flags = 0x100;
    LinkStatus.Create(1, members);
    // Members count from 1, and each gets its role and system before the pairs are filled in.
    for (int u = 1; u <= members; ++u) {
        NetRole(1, u) = 0x80;
        NetSystem(1, u) = 1;
    }
    // Visits each pair once with a < b and sets both directions, so 1000 members give 499,500
    // pairs and 999,000 cells. The diagonal is not set here.
    for (int b = 2; b <= members; ++b)
        for (int a = 1; a < b; ++a) {
            // One direction takes 1 to 99 and the other 0 to 50, so the two differ for most pairs:
            // a = 1, b = 2 gives 1 + 9 = 10 and 3.
            LinkStatus.Set(1, b, a, static_cast<uint8_t>(1 + (a * 7 + b) % 99));
            LinkStatus.Set(1, a, b, static_cast<uint8_t>((a + b) % 51));
        }
}

void BM_ReportText(benchmark::State& state) {
    MakeNetwork(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = NetworkReportText(1, 1, 1, true);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // The length of the last text made, reported so that a change in the output's size shows
    // beside the time.
    state.counters["bytes"] = static_cast<double>(bytes);
}
// Doubling the members makes four times the cells, so a time growing well beyond fourfold points
// to worse than linear cost per cell.
BENCHMARK(BM_ReportText)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
