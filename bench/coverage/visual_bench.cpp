// Timing driver of the visual coverage and of the horizon: a map of 1297 x 1297 cells of rough
// synthetic terrain at 3 arc-seconds (92.6 m a cell, 120 km north to south), the observer in the
// middle 10 m above the ground, the whole circle at 0.1 degree (3601 radials) up to the map's
// corners, filled and outlined; one thread, then all cores (the pictures must be equal). Then the
// horizon of the same observer, 361 azimuths every half cell. The coverage is timed idle and
// loaded (half as many busy-looping threads as cores running through both runs).
//
//   build/bin/visual_bench           (QT_QPA_PLATFORM=offscreen is set when missing)
#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "../busyload.h"
#include "benchmap.h"
#include "core/busy.h"
#include "core/parallel.h"
#include "coverage/covglobals.h"
#include "coverage/horizon.h"
#include "coverage/visual.h"
#include "geo/georef.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::benchmap;

namespace {

constexpr int kSide = 1297;

frmPic* Prepare() {
    frmPic* pic = OpenBenchMap(kSide, kSide);
    InitNetTables(1, 1, 1);
    test::PlaceAtPixel(*pic, 1, kSide / 2, kSide / 2);
    Units[1].Elev = ElevGrid.At(kSide / 2, kSide / 2);
    test::VisualObserver(10, 0.1f, 0.01f, 1000);
    Plot.Area = 1 | 2;
    Plot.VisualColor = 0x00FFFF;
    Plot.Contour = 1;
    Plot.ColorContour = 0xFF0000;
    return pic;
}

QImage Once(frmPic* pic, int threadCount, double& seconds, int64_t& samples) {
    pic->Picture1->image().fill(Qt::white);
    SetWorkerSlots(threadCount);
    KeepSilently = true;
    BusyState = 0;
    if (!VisualCoverage()) std::fprintf(stderr, "the visual coverage did not finish\n");
    seconds = LastVisualStats.totalSeconds;
    samples = LastVisualStats.samples;
    return pic->Picture1->image().copy();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    frmPic* pic = Prepare();
    std::printf("cores %u, map %d x %d, 3601 radials\n", static_cast<unsigned>(ThreadBudget()), kSide,
                kSide);
    double one = 0, all = 0;
    int64_t samples = 0;
    const QImage a = Once(pic, 1, one, samples);
    const QImage b = Once(pic, 0, all, samples);
    double loadedOne = 0, loadedAll = 0;
    const int busy = bench::LoadThreads(ThreadBudget());
    QImage c, d;
    {
        bench::BusyLoad load(busy);
        c = Once(pic, 1, loadedOne, samples);
        d = Once(pic, 0, loadedAll, samples);
    }
    std::printf("visual coverage: %lld samples, idle one thread %.3f s, all cores %.3f s, %.2f x; loaded (%d busy) "
                "%.3f s, %.3f s, %.2f x; %s\n",
                static_cast<long long>(samples), one, all, one / all, busy, loadedOne, loadedAll,
                loadedOne / loadedAll, a == b && a == c && a == d ? "identical" : "PICTURES DIFFER");
    using Clock = std::chrono::steady_clock;
    HorizonArrays h;
    const Clock::time_point t0 = Clock::now();
    ComputeHorizon(kSide / 2, kSide / 2, Units[1].Elev + Plot.SensorH, Plot.TargetH, h);
    const double horizon = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("horizon: %.3f s\n", horizon);
    SetWorkerSlots(0);
    return 0;
}
