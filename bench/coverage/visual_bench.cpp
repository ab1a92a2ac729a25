// Timing driver of the visual coverage and of the horizon: a map of 1297 x 1297 cells of rough
// synthetic terrain at 3 arc-seconds (92.6 m a cell, 120 km north to south), the observer in the
// middle 10 m above the ground, the whole circle up to the map's corners, filled and outlined, at
// 0.1 degree (3601 radials) and at 0.02 degree (18001 radials, the cells overlapping five times
// near the edge); one thread, then all cores (the pictures must be equal). Then the horizon of the
// same observer, 361 azimuths every half cell. The coverage is timed idle and loaded (half as many
// busy-looping threads as cores running through both runs). The painting share is the
// user-interface thread's wall-clock time in the painting over the all-core run's; the checksum of
// the picture tells runs of different builds apart.
//
//   build/bin/visual_bench           (QT_QPA_PLATFORM=offscreen is set when missing)
#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdint>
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

struct Timed {
    QImage picture;
    double seconds = 0, paint = 0;
    int64_t samples = 0;
};

Timed Once(frmPic* pic, int threadCount) {
    pic->Picture1->image().fill(Qt::white);
    SetWorkerSlots(threadCount);
    KeepSilently = true;
    BusyState = 0;
    if (!VisualCoverage()) std::fprintf(stderr, "the visual coverage did not finish\n");
    Timed t;
    t.seconds = LastVisualStats.totalSeconds;
    t.paint = LastVisualStats.paintSeconds;
    t.samples = LastVisualStats.samples;
    t.picture = pic->Picture1->image().copy();
    return t;
}

// FNV-1a over the picture's pixels.
uint64_t Checksum(const QImage& image) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (qsizetype k = 0; k < image.bytesPerLine(); ++k) h = (h ^ row[k]) * 1099511628211ull;
    }
    return h;
}

void RunCase(frmPic* pic, float stepDeg, int radials) {
    Plot.AztInc = stepDeg;
    const Timed a = Once(pic, 1);
    const Timed b = Once(pic, 0);
    const int busy = bench::LoadThreads(ThreadBudget());
    Timed c, d;
    {
        bench::BusyLoad load(busy);
        c = Once(pic, 1);
        d = Once(pic, 0);
    }
    const bool same = a.picture == b.picture && a.picture == c.picture && a.picture == d.picture;
    std::printf("visual coverage, %g degree, %d radials: %lld samples\n"
                "  idle:   one thread %.3f s (painting %.1f %%), all cores %.3f s, %.2f x, painting %.1f %%\n"
                "  loaded: one thread %.3f s, all cores %.3f s, %.2f x, painting %.1f %% (%d busy threads)\n"
                "  %s, picture checksum %016llx\n",
                static_cast<double>(stepDeg), radials, static_cast<long long>(a.samples), a.seconds,
                100 * a.paint / a.seconds, b.seconds, a.seconds / b.seconds, 100 * b.paint / b.seconds, c.seconds,
                d.seconds, c.seconds / d.seconds, 100 * d.paint / d.seconds, busy, same ? "identical" : "PICTURES DIFFER",
                static_cast<unsigned long long>(Checksum(a.picture)));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    frmPic* pic = Prepare();
    std::printf("cores %u, map %d x %d\n", static_cast<unsigned>(ThreadBudget()), kSide, kSide);
    RunCase(pic, 0.1f, 3601);
    RunCase(pic, 0.02f, 18001);
    using Clock = std::chrono::steady_clock;
    HorizonArrays h;
    const Clock::time_point t0 = Clock::now();
    ComputeHorizon(kSide / 2, kSide / 2, Units[1].Elev + Plot.SensorH, Plot.TargetH, h);
    const double horizon = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("horizon: %.3f s\n", horizon);
    SetWorkerSlots(0);
    return 0;
}
