// The image-file merge over a folder of 5,000 georeferenced images of which 4 overlap a
// 2000 x 2000 map picture: the scan reads only the side files (files a second over a folder where
// none overlaps), and the whole merge with its 4 warps on one thread and on every core, the
// pictures compared byte for byte.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <string>

#include "core/busy.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "pictools/keepresult.h"
#include "pictools/picmerge.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"

using namespace vantrel;

namespace {

constexpr int kFiles = 5000, kSide = 2000;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}
std::string FolderPath() { return PathFromQ(Folder().path()) + "/Área de Trabalho"; }

void Write(const std::string& path, const std::string& bytes) {
    QFile f(PathToQ(path));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes.data(), qint64(bytes.size()));
}

std::string SideFile(float w, float e, float s, float n) {
    auto c = [](float lon, float lat) { return std::to_string(lon) + "," + std::to_string(lat) + "\r\n"; };
    return "1\r\n" + c(w, n) + c(e, n) + c(e, s) + c(w, s);
}

// 4,996 side files of images far from the picture (their images are never opened: empty files),
// and 4 images of 1000 x 1000 pixels over quarters of it.
void WriteFolder() {
    const std::string dir = FolderPath();
    QDir().mkpath(PathToQ(dir));
    for (int i = 0; i < kFiles - 4; ++i) {
        const std::string base = dir + "/far" + std::to_string(i);
        Write(base + ".png", "");
        const float lon = 10 + (i % 100) * 0.1f, lat = 10 + (i / 100) * 0.1f;
        Write(base + ".dat", SideFile(lon, lon + 0.1f, lat, lat + 0.1f));
    }
    for (int q = 0; q < 4; ++q) {
        QImage img(1000, 1000, QImage::Format_RGB32);
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1000; ++x) img.setPixel(x, y, qRgb((x * 7 + q * 50) & 255, (y * 3) & 255, (x ^ y) & 255));
        const std::string base = dir + "/near" + std::to_string(q);
        img.save(PathToQ(base + ".png"));
        const float w = -44 + (q % 2) * 0.45f, n = -22 - (q / 2) * 0.45f;
        Write(base + ".dat", SideFile(w, w + 0.6f, n - 0.6f, n));
    }
}

frmPic* Target(float lonW, float latN) {
    frmPic* win = OpenPicture("", pictype::Map, true);
    win->Picture1->SetPictureSize(kSide, kSide);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->image().fill(qRgb(90, 120, 60));
    win->PicSet();
    win->Pictype = pictype::Map;
    win->lon1 = win->lon4 = lonW;
    win->lon2 = win->lon3 = lonW + 1;
    win->lat1 = win->lat2 = latN;
    win->lat3 = win->lat4 = latN - 1;
    return win;
}

// The merge of every file into a fresh target, kept silently; returns the target.
frmPic* MergeOnce(float lonW, float latN) {
    frmPic* target = Target(lonW, latN);
    KeepSilently = true;
    MergeImageFiles(target, 0);
    return target;
}

// The scan alone: no side file overlaps the picture, no image is opened.
void BM_ScanSideFiles(benchmark::State& state) {
    for (auto _ : state) {
        frmPic* t = MergeOnce(100, 60);
        state.PauseTiming();
        t->CloseWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["side_files_per_s"] = benchmark::Counter(double(kFiles) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanSideFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The whole merge: the scan and 4 images warped into the picture; arg 1 one thread, 0 every core.
void BM_MergeFiles(benchmark::State& state) {
    static QImage reference;
    if (reference.isNull()) {
        ScopedWorkerSlots one(1);
        frmPic* t = MergeOnce(-44, -22);
        reference = t->Picture1->image().copy();
        t->CloseWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ScopedWorkerSlots threadScope(static_cast<int>(state.range(0)));
    const int threads = WorkerSlots();
    bool same = true;
    for (auto _ : state) {
        frmPic* t = MergeOnce(-44, -22);
        state.PauseTiming();
        same = same && t->Picture1->image() == reference;
        t->CloseWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (!same) state.SkipWithError("the picture differs from one thread's");
    state.counters["threads"] = threads;
    state.counters["identical"] = same ? 1 : 0;
}
BENCHMARK(BM_MergeFiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WriteFolder();
    MergePath = FolderPath();
    MergeFilter = "*.png";
    PngWhiteTransparent = false;
    MergeContrast = MergeBrightness = 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
