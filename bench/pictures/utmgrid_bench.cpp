// Timing of the UTM grid lines: spacing 2 m on a 2000 x 2000 map picture 6.9 degrees wide (the
// finest spacing at the widest picture the size limit lets through), and the check that skipping
// lines with the same end pixels leaves every pixel as drawing each line does (at 200 m, where the
// plain loop takes a moment).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cstdio>

#include "geo/grids.h"
#include "geo/utmgrid.h"
#include "pictools/drawutmgrid.h"
#include "toolkit/picturebox.h"

using namespace vantrel;

namespace {

constexpr int kSide = 2000;

PictureGeoref Picture() {
    PictureGeoref g;
    g.Pictype = pictype::Map;
    g.ScaleWidth = g.ScaleHeight = kSide;
    g.lon1 = g.lon4 = 40.0f;
    g.lon2 = g.lon3 = 46.9f;
    g.lat1 = g.lat2 = 3.45f;
    g.lat3 = g.lat4 = -3.45f;
    return g;
}

PictureBox& Box() {
    static PictureBox* box = [] {
        auto* b = new PictureBox;
        b->SetPictureSize(kSide, kSide);
        b->SetAutoRedraw(true);
        b->SetBackColor(0xFFFFFF);
        b->Cls();
        return b;
    }();
    return *box;
}

// goOn as the drawing's: true, with a look at the clock every line (events every 50 ms).
struct Clock {
    double next = 0;
    int yields = 0;
    bool operator()() {
        using namespace std::chrono;
        const double now = duration<double>(steady_clock::now().time_since_epoch()).count();
        if (now >= next) {
            ++yields;
            next = now + 0.05;
        }
        return true;
    }
};

void BM_UtmGrid2m(benchmark::State& state) {
    const UtmGridPlan plan = PlanUtmGrid(Picture(), 3, 2);
    PictureBox& box = Box();
    int yields = 0;
    for (auto _ : state) {
        box.Cls();
        Clock clock;
        benchmark::DoNotOptimize(DrawUtmGridLines(box, plan, 0x0000FF, std::ref(clock)));
        yields = clock.yields;
    }
    state.counters["lines"] = (plan.maxEastingM - plan.minEastingM) / plan.spacingM * 2;
    state.counters["yields"] = yields;
}
BENCHMARK(BM_UtmGrid2m)->Unit(benchmark::kMillisecond)->Iterations(3);

// The pixels skipping repeats against drawing every line, at a spacing.
void BM_UtmGridSame(benchmark::State& state) {
    const UtmGridPlan plan = PlanUtmGrid(Picture(), 3, static_cast<float>(state.range(0)));
    PictureBox& box = Box();
    long differing = -1;
    for (auto _ : state) {
        box.Cls();
        DrawUtmGridLines(box, plan, 0x0000FF, [] { return true; }, true);
        const QImage fast = box.image().copy();
        box.Cls();
        DrawUtmGridLines(box, plan, 0x0000FF, [] { return true; }, false);
        const QImage& plain = box.image();
        differing = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) differing += fast.pixel(x, y) != plain.pixel(x, y);
    }
    state.counters["differing_pixels"] = static_cast<double>(differing);
}
BENCHMARK(BM_UtmGridSame)->Arg(200)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SelectGridSystem(std::string("UTM"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
