// Timing driver of the best-sites search. A 1000 x 800 pixel map picture over the coverage
// benchmarks' rough terrain at 3 arc-seconds, cell 8 (125 x 100 cells), 150 MHz, antennas 30 m
// and 2 m, the real model beside the program, mobile positions from a ".plt" file (an 8 x 8 grid
// of positions over the picture). Runs: one thread, two threads and all cores (counts and painted
// pictures compared), a plain reference loop on one thread (the same cell-position pairs, one
// profile and one end-to-end call each), the cost per pair at 16, 32 and 64 positions, and the
// heap allocations per pair of a run. Timed against each other as best of two (the machine may
// be shared).
//
//   build/bin/bestsites_bench [positions]   (default 64; QT_QPA_PLATFORM=offscreen when missing)
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "../coverage/benchmap.h"
#include "../coresfree.h"
#include "modelcalls.h"
#include "core/busy.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/uiservices.h"
#include "coverage/covglobals.h"
#include "coverage/polar.h"
#include "link/linkbudget.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "routes/bestsites.h"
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

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr int kWidth = 1000, kHeight = 800, kCell = 8;

struct World {
    frmPic* pic = nullptr;
    std::string folder;
    std::vector<BestSitePosition> positions;  // all 64
};

// The positions file of the first count positions.
std::string PositionFile(const World& w, int count) {
    std::string text = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in metre\r\nReserved 3\r\n"
                       "0,2,255,bench\r\n" + std::to_string(count) + "\r\n";
    for (int i = 0; i < count; ++i) {
        char line[120];
        std::snprintf(line, sizeof line, "%.7f,%.7f,0,%.1f\r\n", w.positions[static_cast<size_t>(i)].lat,
                      w.positions[static_cast<size_t>(i)].lon, w.positions[static_cast<size_t>(i)].alt);
        text += line;
    }
    const std::string path = w.folder + "pos" + std::to_string(count) + ".plt";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

World Prepare() {
    World w;
    w.pic = OpenBenchMap(kWidth, kHeight);
    CurrentPicture = w.pic;
    test::OneNetwork(2);
    Systems[1].AntHeightM = 2;
    Nets[1].MinFx = Nets[1].MaxFx = 150;
    NetAntHeight(1, 1) = 30;
    test::PlaceAtPixel(*w.pic, 1, kWidth / 2.0f, kHeight / 2.0f);
    test::PlaceAtPixel(*w.pic, 2, 10, 10);
    MaxProfilePoints = 2000;
    // An 8 x 8 grid of positions, interleaved so that the first 16 and 32 also spread out.
    for (int k = 0; k < 64; ++k) {
        const int i = k % 8, j = k / 8;
        BestSitePosition p;
        PixelToLatLon(w.pic->Georef(), 60.0f + 880.0f * ((i * 5) % 8) / 7, 50.0f + 700.0f * ((j * 3) % 8) / 7, p.lon,
                      p.lat);
        p.alt = 0;
        w.positions.push_back(p);
    }
    w.folder = QDir::tempPath().toStdString() + "/bestsites_bench/";
    QDir().mkpath(PathToQ(w.folder));
    LinkUnitA = 1;
    LinkUnitB = 2;
    LinkNet = 1;
    CovLinkDir = 2;
    CombCellSize = kCell;
    CovSelectionOnly = 0;
    CovLegendPos = 0;
    return w;
}

struct Result {
    double seconds = 0;
    double cpuSeconds = 0;  // CPU time of the process during the run
    int64_t pairs = 0;
    long long allocations = 0;
    std::string digest;
};

Result RunOnce(const World& w, int threads, const std::string& path) {
    CoverageThreads = threads;
    w.pic->PicCls();
    KeepSilently = true;  // one run each
    KeepMode = 2;         // on screen only: every run starts from the same bitmap
    const long long before = g_allocations.load();
    const auto t = Clock::now();
    const double cpu = bench::CpuNow();
    BestSites(path, 90, 100, false, false);
    Result r;
    r.seconds = Since(t);
    r.cpuSeconds = bench::CpuNow() - cpu;
    r.allocations = g_allocations.load() - before;
    r.pairs = LastBestSites.pairs;
    if (!LastBestSites.completed) std::printf("run did not complete\n");
    QCryptographicHash h(QCryptographicHash::Sha1);
    const std::vector<uint16_t>& hits = LastBestSites.hits;
    h.addData(QByteArrayView(reinterpret_cast<const char*>(hits.data()), static_cast<qsizetype>(hits.size() * 2)));
    const QImage& image = w.pic->Picture1->image();
    h.addData(QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    r.digest = h.result().toHex().left(12).toStdString();
    return r;
}

// The plain loop: the same cell-position pairs, one profile and one end-to-end call each, one thread.
double Reference(const World& w, int count, int64_t& pairs) {
    SetLinkBudget(1, 2, 1);
    PropagationBuffers buf;
    PropagationContext ctx = buf.Context();
    const PropagationRecord record = Propagation;
    const LRnewFunction entry = LRnewEntry();
    const PictureGeoref geo = w.pic->Georef();
    const int nx = kWidth / kCell - 1, ny = kHeight / kCell - 1;
    double sink = 0;
    pairs = 0;
    const auto t = Clock::now();
    for (int p = 0; p < count; ++p) {
        const BestSitePosition& m = w.positions[static_cast<size_t>(p)];
        for (int y = 0; y <= ny; ++y)
            for (int x = 0; x <= nx; ++x) {
                float lon = 0, lat = 0;
                if (!PixelToLatLon(geo, x * kCell + kCell / 2.0f, y * kCell + kCell / 2.0f, lon, lat)) continue;
                buf.Propagation = record;
                const int16_t n = BuildPathProfile(ctx, lon, lat, m.lon, m.lat);
                if (n < 1) continue;
                ModelOutcome o;
                ComputeLinkMargin(ctx, 1, 1, entry, o);
                sink += buf.Propagation.Loss;
                ++pairs;
            }
    }
    const double s = Since(t);
    if (sink == 12345) std::printf(" ");
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedUiServices quiet;  // a message would otherwise wait for a click
    SetUiServices(&quiet);
    if (!LoadModelBesideTheProgram()) return 1;
    const int positions = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 64) : 64;
    const World w = Prepare();
    const int cores = ThreadBudget();
    std::printf("cores %d, %d x %d px, cell %d, %d positions\n", cores, kWidth, kHeight, kCell, positions);
    const std::string path = PositionFile(w, positions);

    bench::CoreWatch watch;
    const Result one = RunOnce(w, 1, path);
    const Result two = RunOnce(w, 2, path);
    const Result all = RunOnce(w, 0, path);
    const std::string load = watch.Describe();
    const char* speedVerdict = watch.Verdict(one.seconds / all.seconds >= 0.7 * cores);
    const bool oneMeasured = watch.Measured(1);
    const bool same = one.digest == two.digest && one.digest == all.digest;
    std::printf("%-10s %10s %10s %10s %8s %10s  %s\n", "threads", "pairs", "s", "us/pair", "speedup", "allocs/pair",
                "digest");
    for (const auto& [name, r] : {std::pair<const char*, const Result&>{"1", one}, {"2", two}, {"all", all}})
        std::printf("%-10s %10lld %10.2f %10.2f %8.2f %10.5f  %s\n", name, static_cast<long long>(r.pairs), r.seconds,
                    1e6 * r.seconds / std::max<int64_t>(1, r.pairs), one.seconds / r.seconds,
                    static_cast<double>(r.allocations) / std::max<int64_t>(1, r.pairs), r.digest.c_str());
    std::printf("counts and pictures identical for 1, 2 and all threads: %s\n", same ? "yes" : "NO");
    std::printf("all cores at least 0.7 x cores one thread: %.2f (>= %.2f): %s (%s)\n", one.seconds / all.seconds,
                0.7 * cores, speedVerdict, load.c_str());

    // One thread against the plain loop, best of two each, interleaved.
    double best1 = one.seconds, bestRef = 1e30, best1Cpu = one.cpuSeconds;
    int64_t refPairs = 0;
    for (int k = 0; k < 2; ++k) {
        if (k > 0) {
            const Result again = RunOnce(w, 1, path);
            best1 = std::min(best1, again.seconds);
            best1Cpu = std::min(best1Cpu, again.cpuSeconds);
        }
        bestRef = std::min(bestRef, Reference(w, positions, refPairs));
    }
    std::printf("one thread %.2f us/pair, reference %.2f us/pair (%lld pairs), ratio %.3f\n", 1e6 * best1 / one.pairs,
                1e6 * bestRef / std::max<int64_t>(1, refPairs), static_cast<long long>(refPairs),
                (best1 / one.pairs) / (bestRef / std::max<int64_t>(1, refPairs)));

    // The cost per pair in model calls of the same profiles: the one-thread run against the model
    // call timed alone on every 64th profile that run hands it (a run recorded again). The run and
    // the two timings take turns, three rounds (the first run's the best above), and each figure
    // is its quickest round's: a slow spell of a shared host then falls on all three alike.
    {
        bench::ModelCalls::Begin(LRnewEntry(), 64);
        const Result recorded = RunOnce(w, 1, path);
        bench::ModelCalls::End();
        // The recorded profiles for itm_bench's varied set (VANTREL_ITM_CALLS).
        const std::string calls = (QDir::tempPath() + "/bestsites_calls.bin").toStdString();
        if (bench::ModelCalls::Save(calls)) std::printf("recorded calls written to %s\n", calls.c_str());
        double call = bench::ModelCalls::SecondsPerCall();
        double bare = bench::ModelCalls::SecondsPerBareCall();
        for (int k = 0; k < 2; ++k) {
            best1Cpu = std::min(best1Cpu, RunOnce(w, 1, path).cpuSeconds);
            call = std::min(call, bench::ModelCalls::SecondsPerCall());
            bare = std::min(bare, bench::ModelCalls::SecondsPerBareCall());
        }
        const double repeated = bench::ModelCalls::SecondsPerBareCall(true);
        const double perPair = best1Cpu / static_cast<double>(std::max<int64_t>(1, one.pairs));
        const double cost = call > 0 ? perPair / call : 0;
        const double bareCost = bare > 0 ? perPair / bare : 0;
        std::printf("cost per pair: %.2f link-entry calls (LRnew) of the same profile (%.2f us a pair in CPU time, %.2f us a "
                    "link-entry call alone, %zu calls of %lld)\n",
                    cost, 1e6 * perPair, 1e6 * call, bench::ModelCalls::Count(),
                    static_cast<long long>(recorded.pairs));
        std::printf("cost per pair: %.2f bare model calls (ItmP2P) of the same profile (%.2f us a bare call on the "
                    "run's profiles, %.2f us on one of them repeated; the link entry %.2f x the bare call); "
                    "goal <= 1.5: %s (%s)\n",
                    bareCost, 1e6 * bare, 1e6 * repeated, bare > 0 ? call / bare : 0,
                    oneMeasured ? (bareCost <= 1.5 ? "met" : "NOT met") : "not measured", load.c_str());
    }

    // Cost per pair by the number of positions (all cores).
    for (int count : {16, 32, 64}) {
        if (count > positions) break;
        const Result r = RunOnce(w, 0, PositionFile(w, count));
        std::printf("%2d positions: %lld pairs, %.2f s, %.2f us/pair\n", count, static_cast<long long>(r.pairs),
                    r.seconds, 1e6 * r.seconds / std::max<int64_t>(1, r.pairs));
    }
    CoverageThreads = 0;
    SetUiServices(nullptr);
    return 0;
}
