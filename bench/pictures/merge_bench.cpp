// The merges of sources made of pieces into a 2000 x 2000 picture, each on one thread and on every
// core, the pictures compared byte for byte with one thread's:
// - the image-file merge over a folder of 5,000 georeferenced images of which 4 overlap the
//   picture: the scan alone reads only the side files (files a second over a folder where none
//   overlaps), the whole merge warps the 4;
// - the 1:250 000 map sheets from the local cache: 4 sheets of 1600 x 800 pixels meeting over the
//   picture;
// - ADRG: two distributions of 8 x 8 tiles, the later overlapping half of the earlier;
// - CADRG: 9 frames of 1536 x 1536 pixels side by side, and a tenth of another series over the
//   middle one.
// Each merge copies (operation 0, contrast and brightness 1) and, on one thread, multiplies
// (operation 2). picture_hash is a hash of the merged picture's bytes, the same from one build to
// another when the pictures are. A source's files are written when a benchmark first needs them,
// so that a run of one merge (--benchmark_filter, --benchmark_min_time=0.001 for one merge a
// repetition) spends its time in that merge: whole-process figures of two builds compare it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "adrg_fixture.h"
#include "adrgcadrg_fixture.h"
#include "core/busy.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/uiservices.h"
#include "internet/mapsheets.h"
#include "pictools/adrg.h"
#include "pictools/adrgcadrg.h"
#include "pictools/keepresult.h"
#include "pictools/mapsheetmerge.h"
#include "pictools/picmerge.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "vnwdlx32/adrg.h"

using namespace vantrel;

namespace {

constexpr int kFiles = 5000, kSide = 2000;

// Every message box is recorded and answered with its default button: none waits for a person.
ScriptedUiServices& Boxes() {
    static ScriptedUiServices ui;
    return ui;
}

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}
std::string FolderPath() { return PathFromQ(Folder().path()) + "/Área de Trabalho"; }
std::string SheetCache() { return PathFromQ(Folder().path()) + "/Área de Trabalho/folhas/"; }
std::string AdrgPath() { return PathFromQ(Folder().path()) + "/Área de Trabalho/adrg"; }
std::string CadrgPath() { return PathFromQ(Folder().path()) + "/Área de Trabalho/cadrg"; }

// A file of these bytes, its folder made first.
void Write(const std::string& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(PathToQ(path)).path());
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

// The 4 sheets (2° x 1° each) with south-west corners at 76° and 78° W, 44° and 45° N, as JPEG
// files of the cache, each of its own pattern.
void WriteSheets() {
    int n = 0;
    for (float lat : {44.0f, 45.0f})
        for (float lon : {-78.0f, -76.0f}) {
            std::string folder, series, prefix;
            const std::string gif = NtsSheetName(lat, lon, 0, folder, series, prefix);
            const std::string at = SheetCache() + folder + "/" + series + "/" + prefix;
            QDir().mkpath(PathToQ(at));
            QImage img(1600, 800, QImage::Format_RGB32);
            for (int y = 0; y < 800; ++y)
                for (int x = 0; x < 1600; ++x)
                    img.setPixel(x, y, qRgb((x * 5 + n * 60) & 255, (y * 3 + x / 7) & 255, ((x / 3) ^ y) & 255));
            img.save(PathToQ(at + "/" + gif.substr(0, gif.size() - 3) + "jpg"), "JPEG", 90);
            ++n;
        }
}

// Two distributions of 8 x 8 tiles at 256 pixels a degree (4° a side), the second 2° east of the
// first: the transmittal header in a folder of each, the general information and image files in
// its subfolder of the distribution's name, as the tests' writer lays them out.
void WriteAdrg() {
    for (int d = 0; d < 2; ++d) {
        test::adrg::Distribution dist;
        dist.name = d == 0 ? "ABCD0101" : "ABCD0201";
        dist.bad = dist.name + ".IMG";
        dist.lso = d == 0 ? "-0470000.00" : "-0450000.00";
        dist.nfl = dist.nfc = "008";
        dist.tiles = 64;
        dist.colour = [d](int k, int r, int c) {
            return test::adrg::Distribution::TileColour(k + 5 * d) ^ uint32_t(((r * 3 + c) & 0x3F) * 0x010203);
        };
        const std::string at = AdrgPath() + "/d" + std::to_string(d + 1);
        Write(at + "/TRANSH01.THF", dist.Thf());
        Write(at + "/" + dist.name + "/" + dist.name + ".GEN", dist.Gen());
        Write(at + "/" + dist.name + "/" + dist.bad, dist.Img());
    }
}

// 3 x 3 frames of 0.25° from 47° W, 23° S, and one of another series over the middle one.
void WriteCadrg() {
    for (int k = 0; k < 10; ++k) {
        test::cadrg::Frame f;
        const int r = k < 9 ? k / 3 : 1, c = k < 9 ? k % 3 : 1;
        f.south = -23 - 0.25 * (r + 1) + (k < 9 ? 0 : 0.1);
        f.north = f.south + 0.25;
        f.west = -47 + 0.25 * c + (k < 9 ? 0 : 0.1);
        f.east = f.west + 0.25;
        f.code = [k](int t, int i, int m, int h) { return (t * 131 + i * 17 + m * 5 + h + k) & 0xFFF; };
        f.entry = [](int code, int row, int s) { return uint8_t((code + row * 3 + s) % 5); };
        Write(CadrgPath() + "/F" + std::to_string(k) + (k < 9 ? ".I21" : ".I31"), f.Bytes());
    }
}

frmPic* Target(int16_t kind, float lonW, float lonE, float latS, float latN) {
    frmPic* win = OpenPicture("", kind, true);
    win->Picture1->SetPictureSize(kSide, kSide);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->image().fill(qRgb(90, 120, 60));
    win->PicSet();
    win->Pictype = kind;
    win->lon1 = win->lon4 = lonW;
    win->lon2 = win->lon3 = lonE;
    win->lat1 = win->lat2 = latN;
    win->lat3 = win->lat4 = latS;
    return win;
}

void Close(frmPic* t) {
    t->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A hash (FNV-1a) of the picture's pixels, exact in a counter's double.
double PictureHash(const QImage& image) {
    uint32_t h = 2166136261u;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int i = 0; i < image.width() * 4; ++i) h = (h ^ row[i]) * 16777619u;
    }
    return double(h);
}

// One merge: the picture it goes into and the merge itself with an operation.
struct Merge {
    std::function<frmPic*()> target;
    std::function<void(frmPic*, int16_t mode)> run;
};

// A source's files written the first time a benchmark asks for them.
void WriteOnce(void (*write)()) {
    static std::set<void (*)()> written;
    if (written.insert(write).second) write();
}

// The image folder over the 4 near images, or (scan) over a part of the world none reaches.
Merge ImageFolder(bool scan) {
    WriteOnce(WriteFolder);
    return {[scan] { return scan ? Target(pictype::Map, 100, 101, 59, 60) : Target(pictype::Map, -44, -43, -23, -22); },
            [](frmPic* t, int16_t mode) { MergeImageFiles(t, mode); }};
}
Merge MapSheets() {
    WriteOnce(WriteSheets);
    return {[] { return Target(pictype::Map, -77.5f, -74.5f, 44.3f, 45.7f); },
            [](frmPic* t, int16_t mode) {
                ToporamaFolder = SheetCache();
                ToporamaMode = 2;
                ToporamaIndex = 0;
                MergeMapSheets(mode, kSheet250k, t);
            }};
}
// ADRG or CADRG data in its folder (the one AdrgFolder names), merged into a four-corner picture.
Merge RasterFolder(void (*write)(), const std::string& folder, float lonW, float lonE, float latS, float latN,
                   void (*merge)(int16_t, frmPic*)) {
    WriteOnce(write);
    return {[=] { return Target(pictype::FourCorners, lonW, lonE, latS, latN); },
            [=](frmPic* t, int16_t mode) {
                AdrgFolder = folder;
                merge(mode, t);
            }};
}
Merge Adrg() { return RasterFolder(WriteAdrg, AdrgPath(), -46.9f, -43.1f, -25.6f, -22.2f, MergeAdrg); }
Merge Cadrg() { return RasterFolder(WriteCadrg, CadrgPath(), -46.99f, -46.26f, -23.74f, -23.01f, MergeCadrg); }

// The merged picture, kept silently.
QImage MergeOnce(const Merge& m, int16_t mode) {
    frmPic* t = m.target();
    KeepSilently = true;
    m.run(t, mode);
    QImage out = t->Picture1->image().copy();
    Close(t);
    return out;
}

// The whole merge, arg 0 the threads (1 one thread, 0 every core), arg 1 the operation; the
// picture must be the one a single thread draws.
void Run(benchmark::State& state, const Merge& m, QImage& reference) {
    const auto mode = static_cast<int16_t>(state.range(1));
    if (reference.isNull()) {
        ScopedWorkerSlots one(1);
        reference = MergeOnce(m, mode);
    }
    ScopedWorkerSlots threadScope(static_cast<int>(state.range(0)));
    const int threads = WorkerSlots();
    bool same = true;
    const size_t boxes = Boxes().prompts.size();
    for (auto _ : state) {
        frmPic* t = m.target();
        KeepSilently = true;
        m.run(t, mode);
        state.PauseTiming();
        same = same && t->Picture1->image() == reference;
        Close(t);
        state.ResumeTiming();
    }
    if (!same) state.SkipWithError("the picture differs from one thread's");
    state.counters["threads"] = threads;
    state.counters["identical"] = same ? 1 : 0;
    state.counters["picture_hash"] = PictureHash(reference);
    // A merge that says something (nothing found, pieces damaged) measures the wrong thing.
    state.counters["boxes"] = double(Boxes().prompts.size() - boxes);
}

// The scan alone: no side file overlaps the picture, no image is opened.
void BM_ScanSideFiles(benchmark::State& state) {
    const Merge m = ImageFolder(true);
    for (auto _ : state) {
        frmPic* t = m.target();
        KeepSilently = true;
        m.run(t, 0);
        state.PauseTiming();
        Close(t);
        state.ResumeTiming();
    }
    state.counters["side_files_per_s"] = benchmark::Counter(double(kFiles) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanSideFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The scan and 4 images warped into the picture.
void BM_MergeFiles(benchmark::State& state) {
    static QImage reference[4];
    Run(state, ImageFolder(false), reference[state.range(1) & 3]);
}
// The sheets of the cache.
void BM_MergeMapSheets(benchmark::State& state) {
    static QImage reference[4];
    Run(state, MapSheets(), reference[state.range(1) & 3]);
}
// The ADRG distributions.
void BM_MergeAdrg(benchmark::State& state) {
    static QImage reference[4];
    Run(state, Adrg(), reference[state.range(1) & 3]);
}
// The CADRG frames.
void BM_MergeCadrg(benchmark::State& state) {
    static QImage reference[4];
    Run(state, Cadrg(), reference[state.range(1) & 3]);
}
BENCHMARK(BM_MergeFiles)->Args({1, 0})->Args({0, 0})->Args({1, 2})->ArgNames({"threads", "mode"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeMapSheets)->Args({1, 0})->Args({0, 0})->Args({1, 2})->ArgNames({"threads", "mode"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeAdrg)->Args({1, 0})->Args({0, 0})->Args({1, 2})->ArgNames({"threads", "mode"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeCadrg)->Args({1, 0})->Args({0, 0})->Args({1, 2})->ArgNames({"threads", "mode"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No box waits for a person: each is recorded and answered with its default button.
    SetUiServices(&Boxes());
    Support().Load(ProgramFolder());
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
