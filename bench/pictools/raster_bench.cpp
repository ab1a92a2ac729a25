// Raster maps: 36 CADRG frames (6 x 6 of a quarter degree) decoded one after the other on one
// core, frames per second reported; the whole merge of those frames on one thread and on every
// core; and the tiles of a 40 x 40-tile ADRG image that meet a
// 2000 x 2000 buffer over a part of it, drawn by getadrg (only those tiles are read); and the warps
// of an ADRG buffer and of a CADRG frame onto a 2000 x 2000 picture with their coverage mask and
// without it (the mask's cost), on one thread and on every core.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "adrgcadrg_fixture.h"
#include "core/busy.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/startsettings.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "core/paths.h"
#include "core/supportlib.h"
#include "pictools/adrgcadrg.h"
#include "pictures/pixelbuffer.h"
#include "vnwdlx32/adrg.h"

using namespace vantrel;

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

void Write(const std::string& path, const std::string& bytes) {
    QFile f(PathToQ(path));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

const std::vector<std::string>& Frames() {
    static std::vector<std::string> paths = [] {
        std::vector<std::string> p;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                test::cadrg::Frame f;
                f.south = -23 - 0.25 * (r + 1);
                f.north = f.south + 0.25;
                f.west = -47 + 0.25 * c;
                f.east = f.west + 0.25;
                f.code = [r, c](int k, int i, int m, int h) { return (k * 131 + i * 17 + m * 5 + h + r + c) & 0xFFF; };
                f.entry = [](int code, int row, int s) { return uint8_t((code + row * 3 + s) % 5); };
                const std::string path = PathFromQ(Folder().path()) + "/F" + std::to_string(r * 6 + c) + ".I21";
                Write(path, f.Bytes());
                p.push_back(path);
            }
        return p;
    }();
    return paths;
}

void BM_CadrgDecode36Frames(benchmark::State& state) {
    const std::vector<std::string>& frames = Frames();
    BusyState = 1;
    PixelBuffer buffer;
    int decoded = 0;
    for (auto _ : state) {
        for (const std::string& f : frames) decoded += ReadCadrgFrame(f, -24.5f, -47, -23, -45.5f, buffer) ? 1 : 0;
    }
    BusyState = 0;
    state.counters["frames_per_s"] = benchmark::Counter(decoded, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CadrgDecode36Frames)->Unit(benchmark::kMillisecond);

// The whole CADRG merge of the 36 frames over a 2000 x 2000 picture, kept silently: frames decoded
// on one thread (arg 1) or on every core (0) and warped in list order; the picture must be the
// one a single thread draws.
frmPic* CadrgTarget() {
    frmPic* win = OpenPicture("", pictype::FourCorners, true);
    win->Picture1->SetPictureSize(2000, 2000);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->image().fill(qRgb(90, 120, 60));
    win->PicSet();
    win->Pictype = pictype::FourCorners;
    win->lon1 = win->lon4 = -47;
    win->lon2 = win->lon3 = -45.5f;
    win->lat1 = win->lat2 = -23;
    win->lat3 = win->lat4 = -24.5f;
    return win;
}

QImage CadrgMergeOnce() {
    frmPic* w = CadrgTarget();
    KeepSilently = true;
    MergeCadrg(0, w);
    QImage out = w->Picture1->image().copy();
    w->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out;
}

void BM_CadrgMerge36Frames(benchmark::State& state) {
    Frames();
    AdrgFolder = PathFromQ(Folder().path());
    static QImage reference;
    if (reference.isNull()) {
        ScopedWorkerSlots one(1);
        reference = CadrgMergeOnce();
    }
    ScopedWorkerSlots threadScope(static_cast<int>(state.range(0)));
    const int threads = WorkerSlots();
    bool same = true;
    for (auto _ : state) same = CadrgMergeOnce() == reference && same;
    if (!same) state.SkipWithError("the picture differs from one thread's");
    state.counters["threads"] = threads;
    state.counters["identical"] = same ? 1 : 0;
    state.counters["frames_per_s"] = benchmark::Counter(36.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CadrgMerge36Frames)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 40 x 40-tile image (ISO 8211 record with the pixel field SCN) of 1600 tiles.
std::string AdrgImage() {
    static std::string path = [] {
        const std::string p = PathFromQ(Folder().path()) + "/BIG.IMG";
        std::string leader = "00000 D     00067   9903";
        const int64_t data = 1600LL * vnwdlx32::kAdrgTileBytes + 1;
        std::string dir = "001000000006000000000SCN" + std::string(9 - std::to_string(data).size(), '0') +
                          std::to_string(data) + "000000006" + "\x1E";
        std::string ddr = "00024 LE1 0900025 ! 9903\x1E";
        ddr = "00025" + ddr.substr(5);
        std::string bytes = ddr + leader + dir + "IMG01\x1E";
        bytes.reserve(bytes.size() + static_cast<size_t>(data));
        for (int t = 0; t < 1600; ++t) bytes += std::string(static_cast<size_t>(vnwdlx32::kAdrgTileBytes), char(t & 0xFF));
        bytes += '\x1E';
        Write(p, bytes);
        return p;
    }();
    return path;
}

void BM_AdrgTilesMeetingTheBuffer(benchmark::State& state) {
    Support().Load(ProgramFolder());
    const auto getadrg = reinterpret_cast<vnwdlx32::GetAdrgFn>(Support().Entry("getadrg"));
    if (!getadrg) {
        state.SkipWithError("support library not found");
        return;
    }
    const std::string img = AdrgImage();
    PixelBuffer buffer;
    AllocPixels(buffer, 2000, 2000);
    // The buffer shows 24 x 24 tiles of the 40 x 40 (scale 1.536 image pixels a buffer pixel),
    // starting 5.5 tiles from the image's north-west corner: only the tiles that meet it are read.
    const float scale = 24 * 128 / 2000.0f;
    const double step = 128 / scale;
    int tiles = 0;
    for (auto _ : state) {
        for (int row = 5; row < 5 + 25; ++row)
            for (int col = 5; col < 5 + 25; ++col) {
                const int x = static_cast<int>(RoundHalfEven((col - 5.5) * step)), y = static_cast<int>(RoundHalfEven((row - 5.5) * step));
                if (getadrg(img.c_str(), buffer.Data(), 2000, 2000, row * 40 + col, x, y, scale, scale) > 0) ++tiles;
            }
    }
    state.counters["tiles_per_s"] = benchmark::Counter(tiles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdrgTilesMeetingTheBuffer)->Unit(benchmark::kMillisecond);

// The warp of each merge, masked (arg 1) or not (0), on one thread (arg 1) or every core (0):
// kind 0 an ADRG buffer (2100 x 2100, its west part and a hole uncovered) over the whole picture,
// kind 1 a 1536 x 1536 frame (two subframes absent) over a part of it.
void BM_MergeWarp(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const bool masked = state.range(1) != 0;
    ScopedWorkerSlots threadScope(static_cast<int>(state.range(2)));
    BusyState = 1;
    const int side = kind == 0 ? 2100 : 1536;
    PixelBuffer source;
    AllocPixels(source, side, side);
    for (int y = 1; y <= side; ++y) {
        uint32_t* row = source.Row(y);
        for (int x = 0; x < side; ++x) {
            const bool covered = kind == 0 ? x > 300 && !(x > 900 && x < 1100 && y > 900 && y < 1100)
                                           : !((y <= 256 && x >= 256 && x < 512) || (y > 256 && y <= 512 && x < 256));
            row[x] = (covered ? kCoveredPixel : 0u) | ((uint32_t(x * 7 + y) & 0xFF) << 16) | (uint32_t(x ^ y) & 0xFF);
        }
    }
    PixelBuffer dst;
    AllocPixels(dst, 2000, 2000);
    const float a = kind == 0 ? 0.3f : -200.5f, b = kind == 0 ? side - 1.6f : 1900.0f;
    for (auto _ : state) {
        std::fill(dst.Data(), dst.Data() + 2000 * 2000, 0x00406080u);
        WarpPixels(dst, 0, 0, 2000, 2000, source, a, a, b, a, b, b, a, b, 0, 1, 1, true, false, false, nullptr,
                   WarpStyle{WarpPlace::Centred, masked});
        benchmark::DoNotOptimize(dst.Data());
    }
    state.counters["threads"] = WorkerSlots();
}
BENCHMARK(BM_MergeWarp)
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}})
    ->ArgNames({"cadrg", "masked", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
