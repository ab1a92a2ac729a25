// Timing driver of the 3D views: a map of 1000 x 1000 cells of rough synthetic terrain with a
// patterned map picture, drawn as a 1024 x 768 perspective picture with the default view, a
// 513 x 513 map as a 1200 x 900 picture and, the case large enough to time on a busy machine, a
// 2500 x 2500 map as a 2400 x 1800 picture (each timing the best of three runs); then the stereo picture (top3d of the support library)
// of a 2000 x 2000 map picture. Each on one thread, then on all cores, idle and then loaded (half
// as many busy-looping threads as cores running through both runs); the pictures must be
// identical.
//
//   build/bin/render3d_bench [threads]  (QT_QPA_PLATFORM=offscreen is set when missing; threads:
//                                        the count of the second run, all cores by default)
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../busyload.h"
#include "../coverage/benchmap.h"
#include "core/busy.h"
#include "core/parallel.h"
#include "core/supportlib.h"
#include "pictures/frmPic.h"
#include "toolkit/picturebox.h"
#include "view3d/render3d.h"
#include "view3d/view3d.h"
#include "vnwdlx32/draw.h"

using namespace vantrel;
using namespace vantrel::benchmap;

namespace {

int g_many = 0;  // threads of the second run (0: all cores)

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

QImage Once(frmPic* map, int threadCount, int width, int height, double& seconds) {
    SetWorkerSlots(threadCount);
    CurrentPicture = map;
    New3DPicture = true;
    View3D = View3DParams{1, 40, 10, 850, 1, 10, width / 2.0f, height / 2.0f, int16_t(width), int16_t(height), 0};
    BusyState = 0;
    const auto t0 = std::chrono::steady_clock::now();
    Draw3DPicture();
    seconds = Seconds(t0);
    frmPic* drawn = PictureWindows().back();
    const QImage result = drawn->Picture1->image().copy();
    drawn->close();
    return result;
}

// Times one(seconds) and all(seconds) idle, then with the busy threads; says the speed-ups and
// whether the four results are the same.
template <class Result, class Timed>
void Report(const std::string& what, const Timed& timed) {
    double one = 0, all = 0, loadedOne = 0, loadedAll = 0;
    // The best of three runs of each: other work on the machine comes and goes.
    auto best = [&](int threads, double& seconds, Result& result) {
        bool same = true;
        for (int k = 0; k < 3; ++k) {
            double s = 0;
            Result r = timed(threads, s);
            if (k == 0 || s < seconds) seconds = s;
            if (k == 0) result = r;
            else same = same && r == result;
        }
        return same;
    };
    Result a, b, c, d;
    bool repeatable = best(1, one, a) && best(g_many, all, b);
    const int busy = bench::LoadThreads(ThreadBudget());
    {
        bench::BusyLoad load(busy);
        repeatable = best(1, loadedOne, c) && repeatable;
        repeatable = best(g_many, loadedAll, d) && repeatable;
    }
    std::printf("%s: idle one thread %.3f s, many %.3f s, %.2f x; loaded (%d busy) %.3f s, %.3f s, %.2f x; %s\n",
                what.c_str(), one, all, all > 0 ? one / all : 0.0, busy, loadedOne, loadedAll,
                loadedAll > 0 ? loadedOne / loadedAll : 0.0,
                repeatable && a == b && a == c && a == d ? "identical" : "PICTURES DIFFER");
}

void Render(int side, int width, int height) {
    frmPic* map = OpenBenchMap(side, side);
    QImage& t = map->Picture1->image();
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) t.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
    map->PicSet();
    MapHeader.MapMeanElev = 450;
    double first = 0;
    const QImage a = Once(map, 1, width, height, first);
    int64_t painted = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) painted += a.pixel(x, y) != qRgb(128, 128, 128);
    const std::string what = "3D picture, map " + std::to_string(side) + " x " + std::to_string(side) + " into " +
                             std::to_string(width) + " x " + std::to_string(height) + " (" + std::to_string(painted) +
                             " pixels painted)";
    Report<QImage>(what, [&](int n, double& seconds) { return Once(map, n, width, height, seconds); });
    map->close();
}

void Stereo(int side) {
    if (!Support().Load(QCoreApplication::applicationDirPath().toStdString() + "/")) {
        std::printf("stereo picture: support library not found\n");
        return;
    }
    auto top3d = reinterpret_cast<vnwdlx32::Top3dFn>(Support().Entry("top3d"));
    auto threads = reinterpret_cast<vnwdlx32::DrawThreadsFn>(Support().Entry("drawthreads"));
    if (!top3d || !threads) {
        std::printf("stereo picture: top3d or drawthreads missing\n");
        return;
    }
    std::vector<int16_t> grid(size_t(side) * side);
    std::vector<uint32_t> source(grid.size());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            grid[size_t(y) * side + x] = Altitude(x, y);
            source[size_t(y) * side + x] = uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x ^ y) & 255);
        }
    auto run = [&](int n, double& seconds) {
        std::vector<uint32_t> dest(grid.size(), 0);
        threads(n);
        const auto t0 = std::chrono::steady_clock::now();
        const int32_t rows = top3d(grid.data(), side, side, source.data(), side, side, side, dest.data(), side, side,
                                   side, 10.0f / 900, 400);
        seconds = Seconds(t0);
        if (rows != side) std::printf("stereo picture: top3d gave %d\n", rows);
        return dest;
    };
    const std::string what = "stereo picture " + std::to_string(side) + " x " + std::to_string(side) + " (" +
                             std::to_string(threads(g_many)) + " threads)";
    Report<std::vector<uint32_t>>(what, run);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1) g_many = std::clamp(std::atoi(argv[1]), 0, 64);
    SetWorkerSlots(g_many);
    std::printf("cores %u, worker threads %d\n", static_cast<unsigned>(ThreadBudget()), WorkerSlots());
    Render(1000, 1024, 768);
    Render(513, 1200, 900);
    Render(2500, 2400, 1800);
    Stereo(2000);
    SetWorkerSlots(0);
    return 0;
}
