// Timing of the path viewer's drawing, which runs again at every resize step: a full profile of
// 2003 points (a 2002-interval export over 60 km of rough terrain with land cover and clutter)
// with every zone line, the land-cover option, both labels and the altitude grid on, into a
// 1920 x 1080 picture, on one core (VANTREL_THREADS=1). The picture's sky, terrain and beam
// pixels are counted so that a drawing that stopped early shows.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>

#include "pathviewer/Form1.h"
#include "pathviewer/pathdraw.h"
#include "pathviewer/pathprofile.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"

using namespace vantrel;
using namespace vantrel::pathview;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

pathview::Form1& Window() {
    static pathview::Form1* w = [] {
        auto* f = new pathview::Form1;
        f->Picture1->SetPictureSize(kWidth, kHeight);
        for (int i = 1; i <= 4; ++i) f->menu31[static_cast<size_t>(i)]->setChecked(true);
        for (int i = 1; i <= 3; ++i) f->menu35[static_cast<size_t>(i)]->setChecked(true);
        f->menu3[8]->setChecked(true);
        // 2003 points over 60 km: a ridge, a valley and roughness; a class and clutter on most.
        const int n = kPathPoints - 1;
        for (int i = 0; i <= n; ++i) {
            const auto s = static_cast<size_t>(i);
            const double x = 60.0 * i / n;
            ProfileDist[s] = static_cast<float>(x);
            ProfileAlt[s] = static_cast<float>(300 + 700 * std::exp(-std::pow((x - 35) / 8, 2)) + 25 * std::sin(x * 3.1));
            ProfileClass[s] = static_cast<uint8_t>(i % 16);
            ProfileClutter[s] = static_cast<float>(i % 16 == 0 ? 0 : 4 + i % 20);
        }
        EndName = {"Serra Alta", "Porto Novo"};
        EndHeight = {40, 25};
        PathFrequency = 0.45;
        return f;
    }();
    return *w;
}

int Count(const QImage& img, QRgb rgb) {
    int c = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) c += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    return c;
}

void BM_DrawPath(benchmark::State& state) {
    pathview::Form1& w = Window();
    PathDrawStageTimes sum;
    int64_t runs = 0;
    for (auto _ : state) {
        DrawPath();
        const PathDrawStageTimes& t = LastDrawStageTimes;
        sum.fillMs += t.fillMs;
        sum.barsMs += t.barsMs;
        sum.gridMs += t.gridMs;
        sum.beamMs += t.beamMs;
        sum.labelsMs += t.labelsMs;
        sum.scaleMs += t.scaleMs;
        ++runs;
    }
    // Each stage's mean time a drawing, ms.
    const double r = runs > 0 ? static_cast<double>(runs) : 1.0;
    state.counters["fill_ms"] = sum.fillMs / r;
    state.counters["bars_ms"] = sum.barsMs / r;
    state.counters["grid_ms"] = sum.gridMs / r;
    state.counters["beam_zones_ms"] = sum.beamMs / r;
    state.counters["labels_ms"] = sum.labelsMs / r;
    state.counters["scale_ms"] = sum.scaleMs / r;
    const QImage img = w.Picture1->image();
    state.counters["sky_px"] = Count(img, VbColorToQRgb(PathColors[2]));
    state.counters["terrain_px"] = Count(img, VbColorToQRgb(PathColors[1]));
    state.counters["beam_px"] = Count(img, qRgb(20, 20, 255));
    state.counters["cursor_point"] = CursorIndex;
}
BENCHMARK(BM_DrawPath)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Five drawings exactly, for instruction counts (valgrind --tool=callgrind).
BENCHMARK(BM_DrawPath)->Name("BM_DrawPathFive")->Unit(benchmark::kMillisecond)->Iterations(5);

// The parts: the picture cleared alone, and the drawing without the altitude grid.
void BM_ClearOnly(benchmark::State& state) {
    pathview::Form1& w = Window();
    for (auto _ : state) w.Picture1->Cls();
}
BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_DrawPathNoGrid(benchmark::State& state) {
    pathview::Form1& w = Window();
    w.menu35[3]->setChecked(false);
    for (auto _ : state) DrawPath();
    w.menu35[3]->setChecked(true);
}
BENCHMARK(BM_DrawPathNoGrid)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("VANTREL_THREADS", "1", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
