// Timing driver of the Fresnel-zone clearance coverage. For each side N (1000 and 2000 pixels by
// default) a map of N x N cells of rough synthetic terrain at 3 arc-seconds (92.6 m a cell), one
// pixel a cell, the central unit in the middle with a 30 m antenna, the mobile with 2 m, 900 MHz,
// a full circle with DMax beyond the corners: one thread, then all cores, with the pixels
// compared; hand% is the share of the all-core run spent handing the pixels to their rays, paint%
// the share drawing each side's pixels into the picture. The cost grows about as W x H x R. Each
// side is timed idle and loaded: loaded, half as many busy-looping threads as cores run through
// both of its runs.
//
//   build/bin/fresnel_bench            (QT_QPA_PLATFORM=offscreen is set when missing)
//   build/bin/fresnel_bench 500 1000   (only those sides)
//   FRESNEL_THREADS=n                  n threads in place of all cores
//   FRESNEL_REPEAT=n                   each timing the fastest of n runs (3; the machine's other
//                                      work comes and goes)
#include <QApplication>
#include <QMdiArea>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "../busyload.h"
#include "benchmap.h"
#include "core/busy.h"
#include "core/parallel.h"
#include "coverage/covglobals.h"
#include "coverage/fresnel.h"
#include "geo/georef.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::benchmap;

namespace {


// A document area for the picture windows: the coverage works on the active one.
class BenchHost final : public PictureHost {
public:
    QMdiArea area;
    QMdiArea* MdiArea() override { return &area; }
};

frmPic* Prepare(int side) {
    frmPic* pic = OpenBenchMap(side, side);
    pic->ShowWindow();

    test::OneNetwork(2);
    Nets[1].MinFx = Nets[1].MaxFx = 900;
    Nets[1].Refractivity = 301;
    NetAntHeight(1, 1) = 30;
    NetAntHeight(1, 2) = 2;
    test::PlaceAtPixel(*pic, 1, static_cast<float>(side / 2), static_cast<float>(side / 2));
    Units[1].Elev = ElevGrid.At(side / 2, side / 2);
    Units[2].Lon = Units[1].Lon + 0.01f;
    Units[2].Lat = Units[1].Lat;
    LinkUnitA = 1;
    LinkUnitB = 2;
    LinkNet = 1;
    test::WholeCircle(0, 10000);
    Plot.ColorArea = 0x00FFFF;
    CovOptions = covopt::Solid;
    FresnelClearanceMin = 0.55f;
    FresnelClearanceMax = 1.05f;
    return pic;
}

struct Run {
    double seconds = 0, hand = 0, draw = 0;
    int64_t decided = 0, painted = 0;
    QImage picture;
};

Run Once(int side, int threads) {
    frmPic* pic = Prepare(side);
    SetWorkerSlots(threads);
    KeepSilently = true;
    BusyState = 0;
    FresnelCoverage();
    if (LastFresnelStats.end != FresnelRunStats::End::Finished) std::fprintf(stderr, "run of %d did not finish\n", side);
    Run r;
    r.seconds = LastFresnelStats.seconds;
    r.hand = LastFresnelStats.handSeconds;
    r.draw = LastFresnelStats.drawSeconds;
    r.decided = LastFresnelStats.decided;
    r.painted = LastFresnelStats.painted;
    r.picture = pic->Picture1->image().copy();
    test::ClosePictureWindow(pic);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchHost host;
    host.area.resize(800, 600);
    host.area.show();
    SetPictureHost(&host);
    std::vector<int> sides;
    for (int i = 1; i < argc; ++i) sides.push_back(std::atoi(argv[i]));
    if (sides.empty()) sides = {1000, 2000};
    const unsigned cores = static_cast<unsigned>(ThreadBudget());
    const int allThreads = qEnvironmentVariableIntValue("FRESNEL_THREADS");
    std::printf("cores %u, all-cores run on %d threads\n", cores, allThreads > 0 ? allThreads : static_cast<int>(cores));
    const int busy = bench::LoadThreads(static_cast<int>(cores));
    std::printf("loaded: %d busy threads\n", busy);
    std::printf("%6s %10s %10s %8s %8s %7s %7s %8s | %8s %8s %7s %7s %8s %8s %s\n", "side", "decided", "painted",
                "1 thr s", "all s", "hand%", "paint%", "speedup", "1 thr s", "all s", "hand%", "paint%", "speedup", "goal",
                "(idle | loaded)");
    const int repeat = std::max(1, qEnvironmentVariableIsSet("FRESNEL_REPEAT") ? qEnvironmentVariableIntValue("FRESNEL_REPEAT") : 3);
    for (int side : sides) {
        if (side < 3) continue;
        // The fastest of `repeat` runs of each, every picture compared with the first.
        bool identical = true;
        QImage first;
        auto best = [&](int threads) {
            Run fastest;
            for (int k = 0; k < repeat; ++k) {
                Run r = Once(side, threads);
                if (first.isNull()) first = r.picture;
                identical = identical && r.picture == first;
                if (k == 0 || r.seconds < fastest.seconds) fastest = std::move(r);
            }
            return fastest;
        };
        const Run one = best(1);
        const Run all = best(allThreads);
        Run loadedOne, loadedAll;
        {
            bench::BusyLoad load(busy);
            loadedOne = best(1);
            loadedAll = best(allThreads);
        }
        const int n = allThreads > 0 ? allThreads : static_cast<int>(cores);
        std::printf("%6d %10lld %10lld %8.2f %8.2f %6.1f%% %6.1f%% %8.2f | %8.2f %8.2f %6.1f%% %6.1f%% %8.2f %8.2f %s\n",
                    side, static_cast<long long>(one.decided), static_cast<long long>(one.painted), one.seconds,
                    all.seconds, 100 * all.hand / all.seconds, 100 * all.draw / all.seconds, one.seconds / all.seconds,
                    loadedOne.seconds, loadedAll.seconds, 100 * loadedAll.hand / loadedAll.seconds,
                    100 * loadedAll.draw / loadedAll.seconds, loadedOne.seconds / loadedAll.seconds,
                    0.6 * std::max(1, n - busy), identical ? "identical" : "DIFFERENT");
    }
    SetWorkerSlots(0);
    SetPictureHost(nullptr);
    return 0;
}
