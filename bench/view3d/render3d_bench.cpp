// Timing driver of the 3D picture: a map of 513 x 513 cells of rough synthetic terrain with a
// patterned map picture, drawn as a 1200 x 900 perspective picture with the default view; one
// thread, then all cores (the pictures must be equal).
//
//   build/bin/render3d_bench           (QT_QPA_PLATFORM=offscreen is set when missing)
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "../coverage/benchmap.h"
#include "core/busy.h"
#include "core/parallel.h"
#include "pictures/frmPic.h"
#include "toolkit/picturebox.h"
#include "view3d/render3d.h"
#include "view3d/view3d.h"

using namespace vantrel;
using namespace vantrel::benchmap;

namespace {

constexpr int kSide = 513;

QImage Once(frmPic* map, int threadCount, double& seconds) {
    SetWorkerSlots(threadCount);
    CurrentPicture = map;
    New3DPicture = true;
    View3D = View3DParams{1, 40, 10, 850, 1, 10, 600, 450, 1200, 900, 0};
    BusyState = 0;
    const auto t0 = std::chrono::steady_clock::now();
    Draw3DPicture();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    frmPic* drawn = PictureWindows().back();
    const QImage result = drawn->Picture1->image().copy();
    drawn->close();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    frmPic* map = OpenBenchMap(kSide, kSide);
    QImage& t = map->Picture1->image();
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) t.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
    map->PicSet();
    MapHeader.MapMeanElev = 450;
    std::printf("cores %u, map %d x %d, picture 1200 x 900\n", static_cast<unsigned>(ThreadBudget()),
                kSide, kSide);
    double one = 0, all = 0;
    const QImage a = Once(map, 1, one);
    const QImage b = Once(map, 0, all);
    int64_t painted = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) painted += a.pixel(x, y) != qRgb(128, 128, 128);
    std::printf("3D picture: %lld pixels painted, one thread %.3f s, all cores %.3f s%s\n",
                static_cast<long long>(painted), one, all, a == b ? "" : "  (pictures differ!)");
    SetWorkerSlots(0);
    return 0;
}
