// Timing of the path profile picture of a 100 km link over 3-arcsecond cells (about 1090
// intervals): the profile from the map, the budget with the Longley-Rice loss to every point, the
// drawing alone into the link window's box (685 x 193) and the big window's (1824 x 514), and the
// whole DrawPathProfile call. Runs offscreen with the support library of the program folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "core/supportlib.h"
#include "link/linkbudget.h"
#include "link/profiledraw.h"
#include "link/propagation.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "toolkit/picturebox.h"
#include "linkworld.h"

namespace {

using namespace vantrel;

void BM_Profile(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BuildLinkProfile(1, 2, 1));
    state.counters["intervals"] = BuildLinkProfile(1, 2, 1);
}
BENCHMARK(BM_Profile)->Unit(benchmark::kMillisecond);

void BM_Model(benchmark::State& state) {
    BuildLinkProfile(1, 2, 1);
    for (auto _ : state) ComputeLinkProfileModel(1, 2, 1);
}
BENCHMARK(BM_Model)->Unit(benchmark::kMillisecond);

// args: box width, height
void BM_Drawing(benchmark::State& state) {
    PictureBox box;
    box.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    box.SetAutoRedraw(true);
    const int n = BuildLinkProfile(1, 2, 1);
    ComputeLinkProfileModel(1, 2, 1);
    for (auto _ : state) PaintPathProfile(box, 1, 2, 1, n);
}
BENCHMARK(BM_Drawing)->Args({685, 193})->Args({1824, 514})->Unit(benchmark::kMillisecond);

void BM_DrawPathProfile(benchmark::State& state) {
    PictureBox box;
    box.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(DrawPathProfile(box, 1, 2, 1));
}
BENCHMARK(BM_DrawPathProfile)->Args({685, 193})->Args({1824, 514})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (!vantrel::Support().Load()) return 1;
    vantrel::bench::SetUpLinkWorld();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
