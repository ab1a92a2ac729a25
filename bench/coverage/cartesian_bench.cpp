// Timing driver of the cartesian coverage and of DrawSignalFile. A 1000 x 800 pixel map picture of
// rough synthetic terrain at 3 arc-seconds (92.6 m a pixel, the polar bench's relief), 150 MHz,
// three fixed units (30 m) and a mobile (2 m), one colour, with the data file and the signal grid;
// each cell size on one thread and on all cores, checking that pictures, grids and data files are
// byte-identical. To stay within seconds the cells of sizes 2 and 1 are timed over a window of
// the picture (a selection of 250 x 200 pixels), and size 4 over the window and the whole picture,
// so the time per cell can be compared across sizes on the same ground. Heap allocations are
// counted over each run. Then a 1-million-line data file is drawn, and the interference coverage
// (units 1 and 3 as wanted and interfering transmitter, the delay test on) runs at cells 4 and 2
// the same way. Each row is also timed loaded: half as many busy-looping threads as cores run
// through both of its runs, and the loaded line gives the speed-up, the shares of the all-core runs
// spent on the user-interface thread painting (the rows' hand-over and the final painting) and
// writing the data file, and whether the results match.
//
//   build/bin/cartesian_bench            (QT_QPA_PLATFORM=offscreen is set when missing)
//   build/bin/cartesian_bench full       (every size over the whole picture: minutes)
// CARTESIAN_THREADS=n times n threads in place of all cores; CARTESIAN_REPEAT=n takes the fastest of
// n runs for each timing (the machine's other work comes and goes).
#include <QApplication>
#include <QDir>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "../busyload.h"
#include "core/parallel.h"
#include "benchmap.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/supportlib.h"
#include "core/uiservices.h"
#include "coverage/cartesian.h"
#include "coverage/covdata.h"
#include "coverage/covglobals.h"
#include "coverage/interference.h"
#include "coverage/polar.h"
#include "geo/georef.h"
#include "geo/grids.h"
#include "link/propagation.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

// Heap allocations of the whole process (every thread).
static std::atomic<long long> g_allocations{0};
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace vantrel;
using namespace vantrel::benchmap;

namespace {

constexpr int kWidth = 1000, kHeight = 800;

frmPic* Prepare() {
    frmPic* pic = OpenBenchMap(kWidth, kHeight);

    test::OneNetwork(4);
    Systems[1].AntHeightM = 2;
    Nets[1].MinFx = Nets[1].MaxFx = 150;
    // Pixels of the units: fixed units 1, 3 and 4, the mobile 2 (element 0 unused).
    const int at[5][2] = {{0, 0}, {400, 250}, {500, 400}, {250, 600}, {750, 550}};
    for (int16_t u = 1; u <= 4; ++u) {
        if (u != 2) NetAntHeight(1, u) = 30;
        const int px = at[u][0], py = at[u][1];
        test::PlaceAtPixel(*pic, u, static_cast<float>(px), static_cast<float>(py));
        Units[static_cast<size_t>(u)].Elev = ElevGrid.At(px, kHeight - 1 - py);
        UnitCombFlags[static_cast<size_t>(u)] = u == 2 ? 0 : 1;
    }
    CombNet = 1;
    CombMobile = 2;
    CombUnitCode = 1;
    CombBounds = {1, -110, 1, 50, 40, -60, 100, 200};
    CombColor[0] = 0x00C000;
    CombLinkDir = 0;
    CovColorStyle = 0;
    CovOptions = covopt::DataFile | covopt::KeepSignal;
    CovLegendPos = 0;
    IntfMinSI = 10;
    MaxProfilePoints = 2000;
    return pic;
}

struct Run {
    double seconds = 0, paint = 0, dataSeconds = 0;
    int64_t cells = 0;
    long long allocations = 0;
    QImage picture;
    SigGridArray result;
    std::string data;
};

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

int g_repeat = 1;  // CARTESIAN_REPEAT: each timing the fastest of that many runs

Run OnceTimed(ScriptedUiServices& ui, int cell, int threads, bool window, const std::string& dataPath) {
    frmPic* pic = Prepare();
    CombCellSize = static_cast<int16_t>(cell);
    CovSelectionOnly = window ? 1 : 0;
    if (window) {
        ShapeControl& s = pic->Shape2();
        s.left = 375;
        s.top = 300;
        s.width = 250;
        s.height = 200;
    }
    CoverageThreads = threads;
    KeepSilently = true;
    BusyState = 0;
    ui.Clear();
    ui.fileAnswers = {dataPath};
    const long long before = g_allocations.load();
    if (!CombinedCoverage()) std::fprintf(stderr, "the run at cell %d did not finish\n", cell);
    Run r;
    r.allocations = g_allocations.load() - before;
    r.seconds = LastCartesianStats.totalSeconds;
    r.paint = LastCartesianStats.paintSeconds;
    r.dataSeconds = LastCartesianStats.dataSeconds;
    r.cells = LastCartesianStats.cellsComputed;
    r.picture = pic->Picture1->image().copy();
    r.result = LastCartesianGrids.ResultGrid;
    r.data = ReadAll(dataPath);
    test::ClosePictureWindow(pic);
    return r;
}

// The fastest of g_repeat runs; a run whose results differ from the first one's is kept instead,
// so that the comparison after it tells.
Run Once(ScriptedUiServices& ui, int cell, int threads, bool window, const std::string& dataPath) {
    Run fastest = OnceTimed(ui, cell, threads, window, dataPath);
    for (int k = 1; k < g_repeat; ++k) {
        Run r = OnceTimed(ui, cell, threads, window, dataPath);
        if (!(r.picture == fastest.picture && r.result == fastest.result && r.data == fastest.data)) return r;
        if (r.seconds < fastest.seconds) fastest = std::move(r);
    }
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!LoadModelBesideTheProgram()) return 1;
    ScriptedUiServices ui;
    SetUiServices(&ui);
    const bool full = argc > 1 && std::strcmp(argv[1], "full") == 0;
    const unsigned cores = static_cast<unsigned>(ThreadBudget());
    const int allThreads = qEnvironmentVariableIntValue("CARTESIAN_THREADS");
    g_repeat = std::max(1, qEnvironmentVariableIntValue("CARTESIAN_REPEAT"));
    const std::string folder = QDir::tempPath().toStdString() + "/cartesian_bench_" + std::to_string(getpid()) + "/";
    QDir().mkpath(QString::fromStdString(folder));
    SetProgramFolder(folder);
    const int busy = bench::LoadThreads(static_cast<int>(cores));
    std::printf("cores %u, 3 fixed units, picture %d x %d\n", cores, kWidth, kHeight);
    std::printf("%5s %7s %10s %9s %11s %9s %11s %8s %9s %9s %s\n", "cell", "area", "cells", "1 thr s", "us/cell",
                "all s", "us/cell", "speedup", "allocs/c", "allocs/c", "identical");
    struct Row {
        int cell;
        bool window;
    };
    std::vector<Row> rows = {{4, false}, {4, true}, {2, true}, {1, true}};
    if (full) rows = {{4, false}, {2, false}, {1, false}};
    double perCell4 = 0, perCell1 = 0;
    for (const Row& row : rows) {
        const Run one = Once(ui, row.cell, 1, row.window, folder + "one.txt");
        const Run all = Once(ui, row.cell, allThreads, row.window, folder + "all.txt");
        const bool same = one.picture == all.picture && one.result == all.result && one.data == all.data &&
                          !one.data.empty();
        const double usOne = 1e6 * one.seconds / std::max<int64_t>(1, one.cells);
        const double usAll = 1e6 * all.seconds / std::max<int64_t>(1, all.cells);
        std::printf("%5d %7s %10lld %9.2f %11.2f %9.2f %11.2f %8.2f %9.3f %9.3f %s\n", row.cell,
                    row.window ? "window" : "whole", static_cast<long long>(one.cells), one.seconds, usOne,
                    all.seconds, usAll, one.seconds / all.seconds,
                    static_cast<double>(one.allocations) / std::max<int64_t>(1, one.cells),
                    static_cast<double>(all.allocations) / std::max<int64_t>(1, all.cells), same ? "yes" : "NO");
        {
            Run loadedOne, loadedAll;
            {
                bench::BusyLoad load(busy);
                loadedOne = Once(ui, row.cell, 1, row.window, folder + "one.txt");
                loadedAll = Once(ui, row.cell, allThreads, row.window, folder + "all.txt");
            }
            const bool loadedSame = loadedOne.picture == one.picture && loadedAll.picture == one.picture &&
                                    loadedOne.result == one.result && loadedAll.result == one.result &&
                                    loadedOne.data == one.data && loadedAll.data == one.data;
            std::printf("%5s loaded (%d busy): 1 thr %.2f s, all %.2f s, speedup %.2f (idle %.2f); all cores: "
                        "painting %.1f %% (idle %.1f %%), data file %.1f %% (idle %.1f %%); %s\n",
                        "", busy, loadedOne.seconds, loadedAll.seconds, loadedOne.seconds / loadedAll.seconds,
                        one.seconds / all.seconds, 100 * loadedAll.paint / loadedAll.seconds,
                        100 * all.paint / all.seconds, 100 * loadedAll.dataSeconds / loadedAll.seconds,
                        100 * all.dataSeconds / all.seconds, same && loadedSame ? "identical" : "DIFFERENT");
        }
        if (row.window == !full && row.cell == 4) perCell4 = usOne;
        if (row.window == !full && row.cell == 1) perCell1 = usOne;
    }
    if (perCell4 > 0 && perCell1 > 0)
        std::printf("one thread, time per cell and unit: cell 1 is %.1f %% of cell 4\n", 100 * perCell1 / perCell4);

    // The interference coverage: one thread against all cores at cells 4 (whole picture) and 2.
    std::printf("interference, delay test on\n%5s %7s %10s %9s %11s %9s %11s %8s %9s %s\n", "cell", "area", "cells",
                "1 thr s", "us/cell", "all s", "us/cell", "speedup", "allocs/c", "identical");
    for (const Row& row : std::vector<Row>{{4, false}, {2, true}, {2, false}}) {
        if (row.cell == 2 && !row.window && !full) continue;
        struct Intf {
            double seconds = 0, paint = 0;
            int64_t cells = 0;
            long long allocations = 0;
            QImage picture;
        };
        auto onceTimed = [&](int threads) {
            frmPic* pic = Prepare();
            LinkUnitA = 1;
            InterferingUnit = 3;
            LinkUnitB = 2;
            LinkNet = 1;
            Plot.ThresholdMode = 1;
            Plot.ColorArea = 0x00C000;
            CovLevelLow = -110;
            CovLevelHigh = -60;
            IntfMinSI = 10;
            IntfMaxDelay = 2e-5f;
            IntfTxDelay1 = 0;
            IntfTxDelay2 = 1e-6f;
            IntfFailColor = 0x0000FF;
            IntfDelayOkColor = 0x00FFFF;
            EllipsoidA = 6378137;
            EllipsoidB = 6356752.314245;
            MapHeader.MapCenterLat = -22;
            CombCellSize = static_cast<int16_t>(row.cell);
            CovOptions = covopt::Solid;
            CovSelectionOnly = row.window ? 1 : 0;
            if (row.window) {
                ShapeControl& s = pic->Shape2();
                s.left = 375;
                s.top = 300;
                s.width = 250;
                s.height = 200;
            }
            CoverageThreads = threads;
            KeepSilently = true;
            BusyState = 0;
            const long long before = g_allocations.load();
            if (!InterferenceCoverage()) std::fprintf(stderr, "the interference run did not finish\n");
            Intf r;
            r.allocations = g_allocations.load() - before;
            r.seconds = LastInterferenceStats.totalSeconds;
            r.paint = LastInterferenceStats.paintSeconds;
            r.cells = LastInterferenceStats.cells;
            r.picture = pic->Picture1->image().copy();
            test::ClosePictureWindow(pic);
            return r;
        };
        auto once = [&](int threads) {
            Intf fastest = onceTimed(threads);
            for (int k = 1; k < g_repeat; ++k) {
                Intf r = onceTimed(threads);
                if (!(r.picture == fastest.picture)) return r;
                if (r.seconds < fastest.seconds) fastest = std::move(r);
            }
            return fastest;
        };
        const Intf one = once(1), all = once(allThreads);
        Intf loadedOne, loadedAll;
        {
            bench::BusyLoad load(busy);
            loadedOne = once(1);
            loadedAll = once(allThreads);
        }
        std::printf("%5d %7s %10lld %9.2f %11.2f %9.2f %11.2f %8.2f %9.3f %s\n", row.cell,
                    row.window ? "window" : "whole", static_cast<long long>(one.cells), one.seconds,
                    1e6 * one.seconds / std::max<int64_t>(1, one.cells), all.seconds,
                    1e6 * all.seconds / std::max<int64_t>(1, all.cells), one.seconds / all.seconds,
                    static_cast<double>(all.allocations) / std::max<int64_t>(1, all.cells),
                    one.picture == all.picture ? "yes" : "NO");
        std::printf("%5s loaded (%d busy): 1 thr %.2f s, all %.2f s, speedup %.2f (idle %.2f); all cores: painting "
                    "%.1f %% (idle %.1f %%); %s\n",
                    "", busy, loadedOne.seconds, loadedAll.seconds, loadedOne.seconds / loadedAll.seconds,
                    one.seconds / all.seconds, 100 * loadedAll.paint / loadedAll.seconds, 100 * all.paint / all.seconds,
                    one.picture == all.picture && loadedOne.picture == one.picture && loadedAll.picture == one.picture
                        ? "identical"
                        : "DIFFERENT");
    }

    // DrawSignalFile of a 1-million-line grid file over the same picture.
    {
        frmPic* pic = Prepare();
        CombCellSize = 1;
        CovOptions = covopt::Solid;
        CovColorStyle = 1;
        for (int i = 0; i < 12; ++i) RainbowColors[static_cast<size_t>(i)] = 0x0A0A0A * (i + 1);
        RainbowColorCount = 12;
        std::string bytes = "Limite\t40.0dB\t-110.0dBm\r\nLatitude\tLongitude\tRx (dB)\tMelhor estacao\r\n";
        bytes.reserve(40'000'000);
        int64_t lines = 0;
        for (int y = 0; lines < 1'000'000; ++y)
            for (int x = 0; x < kWidth && lines < 1'000'000; ++x, ++lines) {
                float lon = 0, lat = 0;
                PixelToLatLon(pic->Georef(), static_cast<float>(x), static_cast<float>(y % kHeight), lon, lat);
                AppendGridCellLine(bytes, lat, lon, ((x + y) % 500) / 10.0, 1);
            }
        const std::string path = folder + "million.txt";
        std::ofstream(path, std::ios::binary) << bytes;
        KeepSilently = true;
        BusyState = 0;
        DrawSignalFile(path);
        std::printf("DrawSignalFile: %lld lines (%.1f MB), %lld boxes in %.2f s: %.0f lines/s\n",
                    static_cast<long long>(LastSignalDrawStats.lines), bytes.size() / 1e6,
                    static_cast<long long>(LastSignalDrawStats.boxes), LastSignalDrawStats.seconds,
                    LastSignalDrawStats.lines / LastSignalDrawStats.seconds);
        test::ClosePictureWindow(pic);
    }
    QDir(QString::fromStdString(folder)).removeRecursively();
    SetProgramFolder("");
    SetUiServices(nullptr);
    return 0;
}
