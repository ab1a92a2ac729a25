// Timing of the UTM grid lines on a 4000 x 4000 map picture 6.9 degrees wide (the widest picture the
// size limit lets through) at the densest spacing drawn (lines 4 px apart): the polylines on the
// projection against straight lines between the end points of the linear map about the centre, in
// the same run (the polylines should take at most three times as long); and the check that
// skipping lines with the same device points leaves every pixel as drawing each line does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "geo/grids.h"
#include "geo/utmgrid.h"
#include "pictools/drawutmgrid.h"
#include "toolkit/picturebox.h"

using namespace vantrel;

namespace {

constexpr int kSide = 4000;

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

// The densest whole-metre spacing the plan lets through.
UtmGridPlan DensestPlan() {
    const UtmGridPlan probe = PlanUtmGrid(Picture(), 3, 1000);
    float s = static_cast<float>(std::ceil(kLeastLineGapPx / std::min(probe.kxPxPerM, probe.kyPxPerM)));
    UtmGridPlan plan = PlanUtmGrid(Picture(), 3, s);
    while (plan.outcome != UtmGridPlan::Outcome::Ready) plan = PlanUtmGrid(Picture(), 3, ++s);
    return plan;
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

void BM_UtmGridPolylines(benchmark::State& state) {
    const UtmGridPlan plan = DensestPlan();
    PictureBox& box = Box();
    int yields = 0;
    for (auto _ : state) {
        box.Cls();
        Clock clock;
        benchmark::DoNotOptimize(DrawUtmGridLines(box, plan, 0x0000FF, std::ref(clock)));
        yields = clock.yields;
    }
    state.counters["spacing_m"] = plan.spacingM;
    state.counters["lines"] = static_cast<double>(UtmGridLines(plan).size());
    state.counters["yields"] = yields;
}
BENCHMARK(BM_UtmGridPolylines)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reference: the same lines straight, one segment each, placed by one scale per axis and one
// rotation about the centre.
void BM_UtmGridStraight(benchmark::State& state) {
    const UtmGridPlan plan = DensestPlan();
    PictureBox& box = Box();
    const double c = std::cos(plan.rotationRad), sn = std::sin(plan.rotationRad);
    auto pixel = [&](double e, double n, double& x, double& y) {
        const double de = e - plan.eastingM, dn = n - plan.northingM;
        x = plan.centreXPx + c * plan.kxPxPerM * de - sn * plan.kyPxPerM * dn;
        y = plan.centreYPx - sn * plan.kxPxPerM * de - c * plan.kyPxPerM * dn;
    };
    long drawn = 0;
    for (auto _ : state) {
        box.Cls();
        Clock clock;
        drawn = 0;
        double xa, ya, xb, yb;
        for (double e = plan.minEastingM; e <= plan.maxEastingM; e += plan.spacingM, ++drawn) {
            pixel(e, plan.minNorthingM, xa, ya);
            pixel(e, plan.maxNorthingM, xb, yb);
            box.Line(xa, ya, xb, yb, 0x0000FF);
            clock();
        }
        for (double n = plan.minNorthingM; n <= plan.maxNorthingM; n += plan.spacingM, ++drawn) {
            pixel(plan.minEastingM, n, xa, ya);
            pixel(plan.maxEastingM, n, xb, yb);
            box.Line(xa, ya, xb, yb, 0x0000FF);
            clock();
        }
    }
    state.counters["lines"] = static_cast<double>(drawn);
}
BENCHMARK(BM_UtmGridStraight)->Unit(benchmark::kMillisecond)->Iterations(3);

// The pixels skipping repeats against drawing every line, at a spacing (metres).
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
BENCHMARK(BM_UtmGridSame)->Arg(800)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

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
