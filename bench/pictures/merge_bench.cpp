// The merges of sources made of pieces into a map picture, each on one thread and on every core,
// the pictures compared byte for byte between them (and printed as a digest, to compare with
// another build's):
//   - the image files of a folder of 5,000 georeferenced images of which 4 overlap a 2000 x 2000
//     picture; the scan alone reads only the side files (files a second over a folder where none
//     overlaps);
//   - two Canadian map sheets of 1:250 000 (2000 x 1000 pixels each, local JPEG files) side by
//     side over a 2000 x 1000 picture;
//   - two ADRG distributions of 8 x 8 tiles of 128 pixels overlapping over a 2000 x 2000 picture.
// On one thread the CPU time of the process is what counts (the goal: each at most 1.05 times
// that of the build before the pieces were composed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "core/busy.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "pictools/adrg.h"
#include "pictools/keepresult.h"
#include "pictools/mapsheetmerge.h"
#include "pictools/picmerge.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "testsupport.h"
#include "adrg_fixture.h"

using namespace vantrel;

// The one helper of the test support the ADRG fixture writes its files with.
bool vantrel::test::WriteFileBytes(const std::string& path, const std::string& bytes) {
    QFile f(PathToQ(path));
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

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

frmPic* Target(float lonW, float latN, float widthDeg = 1, float heightDeg = 1, int w = kSide, int h = kSide) {
    frmPic* win = OpenPicture("", pictype::Map, true);
    win->Picture1->SetPictureSize(w, h);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->image().fill(qRgb(90, 120, 60));
    win->PicSet();
    win->Pictype = pictype::Map;
    win->lon1 = win->lon4 = lonW;
    win->lon2 = win->lon3 = lonW + widthDeg;
    win->lat1 = win->lat2 = latN;
    win->lat3 = win->lat4 = latN - heightDeg;
    return win;
}

// Map sheets 031f (78° to 76° W) and 031g (76° to 74° W), 45° to 46° N, as local JPEG files of a
// cache folder.
std::string SheetFolder() { return FolderPath() + "/folhas/"; }
void WriteSheets() {
    const std::string dir = SheetFolder() + "images/b250k/03/";
    QDir().mkpath(PathToQ(dir));
    for (int s = 0; s < 2; ++s) {
        QImage img(2000, 1000, QImage::Format_RGB32);
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 2000; ++x) img.setPixel(x, y, qRgb((x * 5 + s * 90) & 255, (y * 9) & 255, (x + y) & 255));
        img.save(PathToQ(dir + (s == 0 ? "031f.jpg" : "031g.jpg")), "JPEG", 95);
    }
}

// Two ADRG distributions of 8 x 8 tiles at 256 pixels a degree (4° square each) from 22° S: d1
// from 47° W, d2 from 45.5° W.
std::string AdrgRoot() { return FolderPath() + "/adrg"; }
void WriteAdrg() {
    for (int k = 0; k < 2; ++k) {
        test::adrg::Distribution d;
        d.lso = k == 0 ? "-0470000.00" : "-0453000.00";
        d.nfl = d.nfc = "008";
        d.tiles = 64;
        d.colour = [k](int t, int r, int c) {
            return test::adrg::Distribution::TileColour(t + 5 * k) ^ uint32_t((r * 3 + c * 7) & 0xFF);
        };
        d.Write(AdrgRoot() + "/d" + std::to_string(k + 1));
    }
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

// A 64-bit FNV-1a digest of a picture's pixels (their colour bytes).
uint64_t Digest(const QImage& img) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const uint32_t v = row[x] & 0xFFFFFFu;
            for (int b = 0; b < 3; ++b) h = (h ^ ((v >> (8 * b)) & 0xFF)) * 1099511628211ull;
        }
    }
    return h;
}

// One merge of pieces timed: its target made fresh each time and the merge kept silently; arg 1
// one thread, 0 every core. The picture is compared with the one-thread picture of the first run.
void TimeMerge(benchmark::State& state, const char* name, const std::function<frmPic*()>& target,
               const std::function<void(frmPic*)>& merge) {
    static std::map<std::string, QImage> references;
    QImage& reference = references[name];
    auto once = [&] {
        frmPic* t = target();
        KeepSilently = true;
        merge(t);
        return t;
    };
    if (reference.isNull()) {
        ScopedWorkerSlots one(1);
        frmPic* t = once();
        reference = t->Picture1->image().copy();
        t->CloseWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::printf("%s: picture digest %016llx\n", name, static_cast<unsigned long long>(Digest(reference)));
    }
    ScopedWorkerSlots threadScope(static_cast<int>(state.range(0)));
    const int threads = WorkerSlots();
    bool same = true;
    for (auto _ : state) {
        state.PauseTiming();
        frmPic* t = target();
        state.ResumeTiming();
        KeepSilently = true;
        merge(t);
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

// The image files: the scan and 4 images laid into the picture.
void BM_MergeFiles(benchmark::State& state) {
    TimeMerge(state, "image folder", [] { return Target(-44, -22); }, [](frmPic* t) { MergeImageFiles(t, 0); });
}
BENCHMARK(BM_MergeFiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2);

// Two map sheets side by side, added to the picture.
void BM_MergeMapSheets(benchmark::State& state) {
    TimeMerge(state, "map sheets", [] { return Target(-78, 46, 4, 1, kSide, kSide / 2); },
              [](frmPic* t) {
                  ToporamaFolder = SheetFolder();
                  ToporamaMode = 2;
                  ToporamaIndex = 0;
                  MergeMapSheets(1, 0, t);
              });
}
BENCHMARK(BM_MergeMapSheets)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2);

// Two ADRG distributions overlapping, multiplied into the picture.
void BM_MergeAdrg(benchmark::State& state) {
    TimeMerge(state, "ADRG", [] { return Target(-46.9f, -22.1f, 4.8f, 3.8f); },
              [](frmPic* t) {
                  AdrgFolder = AdrgRoot();
                  MergeAdrg(2, t);
              });
}
BENCHMARK(BM_MergeAdrg)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WriteFolder();
    WriteSheets();
    WriteAdrg();
    if (!Support().IsLoaded()) Support().Load(PathFromQ(QCoreApplication::applicationDirPath()) + "/");
    SetGetAdrgEntry(reinterpret_cast<vnwdlx32::GetAdrgFn>(Support().Entry("getadrg")));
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
