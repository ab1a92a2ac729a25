// The antenna pattern viewer's drawings on a square offscreen view of 600 and 1200 pixels, with a
// directional pattern: the 2D polar plot (722 gains), the 3D solid (65,341 gains, 64,800 facets)
// from above and from the side, and one readout restored from the clean copy.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/lang.h"
#include "editors/frmAntenna.h"
#include "network/antenna.h"
#include "toolkit/controls.h"
#include "toolkit/picturebox.h"

using namespace vantrel;

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// A pattern with a main lobe and side lobes in both cuts.
void WritePattern(const std::string& path) {
    std::ofstream f(path, std::ios::binary);
    for (int a = 0; a < 360; ++a) f << (-25.0 * std::min(a, 360 - a) / 180.0 + (a % 40 < 20 ? 0 : -3)) << "\r\n";
    for (int a = 0; a < 360; ++a) f << (-30.0 * std::abs(std::abs(a - 90) > 180 ? 360 - std::abs(a - 90) : std::abs(a - 90)) / 180.0) << "\r\n";
}

std::unique_ptr<frmAntenna> Viewer(int sizePx) {
    LangInit();
    AntennaFolder = Folder().path().toStdString() + "/";
    WritePattern(AntennaFolder + "bench.ant");
    AntennaFile = "bench.ant";
    AntennaAzt = -1;
    auto w = std::make_unique<frmAntenna>();
    w->Picture1->resize(sizePx, sizePx);
    w->Picture1->SetPictureSize(sizePx, sizePx);
    SetText(w->Text1, std::string("30"));
    SetText(w->Text4, std::string("5"));
    return w;
}

void BM_Plot2D(benchmark::State& state) {
    auto w = Viewer(int(state.range(0)));
    for (auto _ : state) w->DrawPatternPlot();
}
BENCHMARK(BM_Plot2D)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

void BM_Plot3D(benchmark::State& state) {
    auto w = Viewer(int(state.range(0)));
    SetCheckValue(w->Check3, int(state.range(1)));
    for (auto _ : state) w->DrawPattern3D();
}
BENCHMARK(BM_Plot3D)->Args({600, 0})->Args({600, 1})->Args({1200, 0})->Unit(benchmark::kMillisecond);

void BM_Readout(benchmark::State& state) {
    auto w = Viewer(int(state.range(0)));
    int i = 0;
    for (auto _ : state) w->Picture1_MouseDown(0.5 * ((i++ & 1) ? 1 : -1), 0.3);
}
BENCHMARK(BM_Readout)->Arg(600)->Arg(1200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
