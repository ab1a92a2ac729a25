// Timing driver of the polar coverage. For each range R (15, 30, 60 km) a map 2R wide of rough
// synthetic terrain at 3 arc-seconds (92.6 m a cell) with the centre in the middle, 150 MHz,
// antennas 30 m and 2 m, a full circle at the batch job's step 360 / (W x pi) so that every cell
// is reached; one thread and all cores. At 60 km also the reference: one thread, each point's
// loss from its own end-to-end run over the profile up to it, on every 32nd radial of the same
// circle against the per-point run on those radials (three interleaved runs of each, the best
// time of each taken: the machine may be shared). Each range is timed idle and loaded: loaded,
// half as many busy-looping threads as cores run through both of its runs, as other programs on a
// desktop do; the pictures of all four runs must be the one-thread picture. The painting share is
// the user-interface thread's wall-clock time in the painting over the all-core run's.
//
//   build/bin/polar_bench            (QT_QPA_PLATFORM=offscreen is set when missing)
//   build/bin/polar_bench 15 30      (only those ranges)
#include <QApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/parallel.h"
#include "../busyload.h"
#include "../coresfree.h"
#include "benchmap.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/supportlib.h"
#include "coverage/covglobals.h"
#include "coverage/polar.h"
#include "geo/georef.h"
#include "link/propagation.h"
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

struct Setup {
    frmPic* pic = nullptr;
    int side = 0;
};

Setup Prepare(double rangeKm) {
    Setup s;
    s.side = static_cast<int>(std::lround(2 * rangeKm / kCellKm)) + 1;
    s.pic = OpenBenchMap(s.side, s.side);

    test::OneNetwork(2);
    Systems[1].AntHeightM = 2;
    Nets[1].MinFx = Nets[1].MaxFx = 150;
    NetAntHeight(1, 1) = 30;
    test::PlaceAtPixel(*s.pic, 1, static_cast<float>(s.side / 2), static_cast<float>(s.side / 2));
    Units[1].Elev = ElevGrid.At(s.side / 2, s.side / 2);
    Units[2].Lon = Units[1].Lon + 0.01f;
    Units[2].Lat = Units[1].Lat;
    LinkUnitA = 1;
    LinkUnitB = 2;
    LinkNet = 1;
    test::WholeCircle(0, static_cast<float>(rangeKm));
    Plot.AztInc = static_cast<float>(360.0 / ((s.side - 1) * M_PI));
    test::PolarPlot(0, 1, -110, -60);
    return s;
}

struct Run {
    double seconds = 0, paint = 0;
    int64_t cells = 0;
    QImage picture;
    std::vector<float> levels;
};

Run Once(double rangeKm, int threads, float stepFactor = 1, bool reference = false, bool keepLevels = false) {
    Setup s = Prepare(rangeKm);
    Plot.AztInc *= stepFactor;
    CoverageThreads = threads;
    PolarPrefixReference = reference;
    PolarKeepLevels = keepLevels;
    KeepSilently = true;
    BusyState = 0;
    if (!PolarCoverage()) std::fprintf(stderr, "run at %.0f km did not finish\n", rangeKm);
    Run r;
    r.seconds = LastPolarStats.totalSeconds;
    r.paint = LastPolarStats.paintSeconds;
    r.cells = LastPolarStats.cells;
    r.levels = LastPolarStats.levels;
    r.picture = s.pic->Picture1->image().copy();
    PolarPrefixReference = false;
    PolarKeepLevels = false;
    test::ClosePictureWindow(s.pic);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!LoadModelBesideTheProgram()) return 1;
    std::vector<double> ranges;
    for (int i = 1; i < argc; ++i) ranges.push_back(std::atof(argv[i]));
    if (ranges.empty()) ranges = {15, 30, 60};
    const unsigned cores = static_cast<unsigned>(ThreadBudget());
    // POLAR_THREADS=n times n threads in place of all cores.
    const int allThreads = qEnvironmentVariableIntValue("POLAR_THREADS");
    const int busy = bench::LoadThreads(static_cast<int>(cores));
    std::printf("cores %u, loaded: %d busy threads\n", cores, busy);
    std::printf("%6s %8s %10s %8s %8s %8s %8s | %8s %8s %8s %8s %s\n", "R km", "radials", "cells", "1 thr s",
                "all s", "paint%", "speedup", "1 thr s", "all s", "paint%", "speedup", "(idle | loaded)");
    double perCell15 = 0, perCell60 = 0;
    for (double R : ranges) {
        bench::CoreWatch watch;
        const Run one = Once(R, 1);
        const Run all = Once(R, allThreads);
        // The loaded runs below keep cores busy on purpose: the cores count as free when they were
        // for the idle pair.
        const bool free = watch.Free();
        const std::string idleLoad = watch.Describe();
        Run loadedOne, loadedAll;
        {
            bench::BusyLoad load(busy);
            loadedOne = Once(R, 1);
            loadedAll = Once(R, allThreads);
        }
        const int radials = static_cast<int>(std::lround(360.0 / Plot.AztInc)) + 1;
        const bool identical =
            all.picture == one.picture && loadedOne.picture == one.picture && loadedAll.picture == one.picture;
        std::printf("%6.0f %8d %10lld %8.2f %8.2f %7.1f%% %8.2f | %8.2f %8.2f %7.1f%% %8.2f %s\n", R, radials,
                    static_cast<long long>(one.cells), one.seconds, all.seconds, 100 * all.paint / all.seconds,
                    one.seconds / all.seconds, loadedOne.seconds, loadedAll.seconds,
                    100 * loadedAll.paint / loadedAll.seconds, loadedOne.seconds / loadedAll.seconds,
                    identical ? "identical" : "DIFFERENT");
        std::printf("       all cores %.0f cells/s idle, %.0f loaded\n", all.cells / all.seconds,
                    loadedAll.cells / loadedAll.seconds);
        // The goals: all cores at least 0.7 x cores faster than one thread idle, 0.6 x (cores - busy
        // threads) loaded, the painting at most 20 % of the all-core run in both.
        if (allThreads == 0)
            std::printf("       goals: speed-up %.2f idle (>= %.2f), %.2f loaded (>= %.2f), painting %.1f%% and %.1f%% "
                        "(<= 20%%): %s (idle runs: %s)\n",
                        one.seconds / all.seconds, 0.7 * cores, loadedOne.seconds / loadedAll.seconds,
                        0.6 * (static_cast<int>(cores) - busy), 100 * all.paint / all.seconds,
                        100 * loadedAll.paint / loadedAll.seconds,
                        one.seconds / all.seconds >= 0.7 * cores &&
                                loadedOne.seconds / loadedAll.seconds >= 0.6 * (static_cast<int>(cores) - busy) &&
                                all.paint <= 0.2 * all.seconds && loadedAll.paint <= 0.2 * loadedAll.seconds
                            ? (cores >= 2 && free ? "met" : "not measured")
                            : (cores >= 2 && free ? "NOT met" : "not measured"),
                        idleLoad.c_str());
        if (R == 15) perCell15 = all.seconds / all.cells;
        if (R == 60) perCell60 = all.seconds / all.cells;
        if (R == 60) {
            const float every = 32;
            // Interleaved, three of each; the best time of each counts (the machine may be shared).
            Run fast = Once(R, 1, every, false, true);
            Run ref = Once(R, 1, every, true, true);
            for (int k = 1; k < 3; ++k) {
                const Run f = Once(R, 1, every, false, false);
                const Run p = Once(R, 1, every, true, false);
                fast.seconds = std::min(fast.seconds, f.seconds);
                fast.paint = std::min(fast.paint, f.paint);
                ref.seconds = std::min(ref.seconds, p.seconds);
                ref.paint = std::min(ref.paint, p.paint);
            }
            double worst = 0;
            for (size_t i = 0; i < fast.levels.size() && i < ref.levels.size(); ++i)
                worst = std::max(worst, static_cast<double>(std::fabs(fast.levels[i] - ref.levels[i])));
            int64_t differing = 0;
            for (int y = 0; y < fast.picture.height(); ++y)
                for (int x = 0; x < fast.picture.width(); ++x)
                    if (fast.picture.pixel(x, y) != ref.picture.pixel(x, y)) ++differing;
            std::printf("reference at 60 km, every %.0fth radial: %lld cells, per-point %.3f s (painting %.3f), "
                        "per-prefix %.3f s (painting %.3f), ratio %.2f; largest level difference %.5f dB; "
                        "pixels painted differently %lld\n",
                        every, static_cast<long long>(fast.cells), fast.seconds, fast.paint, ref.seconds, ref.paint,
                        ref.seconds / fast.seconds, worst, static_cast<long long>(differing));
        }
    }
    if (perCell15 > 0 && perCell60 > 0)
        std::printf("all cores: %.3f us a cell at 15 km, %.3f us at 60 km\n", 1e6 * perCell15, 1e6 * perCell60);
    return 0;
}
