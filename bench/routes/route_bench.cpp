// Timing driver of the route coverage. A 100 km east-west track across rough synthetic terrain at
// 3 arc-seconds (the coverage benchmarks' map), the central unit in the middle, 150 MHz, antennas
// 30 m and 2 m, the real model beside the program. MaxStep 5 m gives about 20,000 route points.
// Runs: one thread and all cores, without output, with the text and with the KML route data
// (arrays and files compared between 1, 2 and all threads); a plain reference loop on one thread
// (the same points, one profile and one end-to-end call each); the cost per point at 5,000,
// 10,000 and 20,000 points; the read of a 99,999-line NMEA log. Best of three where timed against
// each other (the machine may be shared). The database mode: the same track with profiles read
// from synthetic 3" SRTM tiles of the same terrain (2,000 points), one thread and all cores (the
// same bytes), against a map-mode run of those points on one thread. Last, the drawing of a
// 100,000-point route (level graph with altitude, outline, points and pattern on the map) on one
// core.
//
//   build/bin/route_bench            (QT_QPA_PLATFORM=offscreen is set when missing)
//   build/bin/route_bench database   the database mode alone
//   build/bin/route_bench draw       the drawing alone
//   build/bin/route_bench outputs [n]  the runs with each output alone (1, 2 and all threads),
//                                    each the best of n (1) on a shared machine
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "../coverage/benchmap.h"
#include "../coresfree.h"
#include "modelcalls.h"
#include "core/busy.h"
#include "core/startsettings.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "coverage/polar.h"
#include "link/dbprofile.h"
#include "link/linkbudget.h"
#include "network/nettables.h"
#include "toolkit/picturebox.h"
#include "routes/routedraw.h"
#include "routes/routeengine.h"
#include "routes/routefiles.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"

using namespace vantrel;
using namespace vantrel::benchmap;

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct World {
    frmPic* pic = nullptr;
    std::string folder, route;
    float lonW = 0, lonE = 0, lat = 0;
};

World Prepare() {
    World w;
    const int width = 1300, height = 201;
    w.pic = OpenBenchMap(width, height);
    test::OneNetwork(2);
    Systems[1].AntHeightM = 2;
    Nets[1].MinFx = Nets[1].MaxFx = 150;
    NetAntHeight(1, 1) = 30;
    test::PlaceAtPixel(*w.pic, 1, width / 2.0f, height / 2.0f);
    Units[1].Elev = ElevGrid.At(width / 2, height / 2);
    test::PlaceAtPixel(*w.pic, 2, 10, 10);
    MaxProfilePoints = 2000;
    PixelToLatLon(w.pic->Georef(), 50, 120, w.lonW, w.lat);
    // 100 km east on the flat formula of the route run.
    const double r = 3.14159265358979 / 180;
    w.lonE = static_cast<float>(w.lonW + 100.0 / (std::cos(w.lat * r) * r * 6367));
    w.folder = QDir::tempPath().toStdString() + "/route_bench/";
    QDir().mkpath(PathToQ(w.folder));
    w.route = w.folder + "track.txt";
    char text[200];
    std::snprintf(text, sizeof text, "%.7f\t%.7f\t0\r\n%.7f\t%.7f\t0\r\n", w.lat, w.lonW, w.lat, w.lonE);
    FILE* f = std::fopen(w.route.c_str(), "wb");
    std::fputs(text, f);
    std::fclose(f);
    return w;
}

struct Result {
    double seconds = 0;
    double pointsSeconds = 0;  // of that, the route points' computation (RouteRunOutcome)
    double cpuSeconds = 0;  // CPU time of the process during the run
    int32_t points = 0;
    std::string digest;
};

Result RunOnce(const World& w, int threads, float step, const std::string& output) {
    CoverageThreads = threads;
    RouteJob job;
    job.centralUnit = 1;
    job.mobileUnit = 2;
    job.net = 1;
    job.maxStep = step;
    job.routePath = w.route;
    job.outputPath = output.empty() ? "" : w.folder + output;
    job.hasPicture = true;
    job.picture = w.pic->Georef();
    job.yield = [] { return true; };
    job.progress = [](double, double) {};
    RouteArrays a;
    const auto t = Clock::now();
    const double cpu = bench::CpuNow();
    const RouteRunOutcome o = RunRouteJob(job, a);
    Result r;
    r.seconds = Since(t);
    r.pointsSeconds = o.pointsSeconds;
    r.cpuSeconds = bench::CpuNow() - cpu;
    r.points = a.Count();
    if (o.end != RouteRunEnd::Completed) std::printf("run did not complete (%d)\n", static_cast<int>(o.end));
    QCryptographicHash h(QCryptographicHash::Sha1);
    auto add = [&](const auto& v) {
        h.addData(QByteArrayView(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size() * sizeof(v[0]))));
    };
    add(a.RouteLat), add(a.RouteLon), add(a.RouteMargin), add(a.RouteDistance), add(a.RouteAzimuth);
    add(a.RouteElevAngle), add(a.RouteAltitude), add(a.RouteLineOfSight), add(a.RouteOdometer);
    if (!output.empty()) {
        const std::string bytes = ReadWholeFile(job.outputPath);
        h.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    r.digest = h.result().toHex().left(12).toStdString();
    return r;
}

// The plain loop: the same points, one profile and one end-to-end call each, one thread.
double Reference(const World& w, float step) {
    SetLinkBudget(1, 2, 1);
    PropagationBuffers buf;
    PropagationContext ctx = buf.Context();
    const PropagationRecord record = Propagation;
    const LRnewFunction entry = LRnewEntry();
    const double r = 3.14159265358979 / 180;
    const double d = (w.lonE - w.lonW) * std::cos(w.lat * r) * r * 6367 * 1000 / step;
    const int n = static_cast<int>(std::floor(d)) + 1;
    double sink = 0;
    const auto t = Clock::now();
    for (int j = 0; j <= n; ++j) {
        const float lon = static_cast<float>(w.lonW + (w.lonE - w.lonW) * std::min(1.0, j / d));
        buf.Propagation = record;
        const int16_t m = BuildPathProfile(ctx, Units[1].Lon, Units[1].Lat, lon, w.lat);
        if (m < 1) continue;
        buf.PathProfile[3] = Units[1].Elev;
        ModelOutcome o;
        ComputeLinkMargin(ctx, 1, 1, entry, o);
        sink += buf.Propagation.Loss;
    }
    const double s = Since(t);
    if (sink == 12345) std::printf(" ");
    return s;
}

// The bench terrain as 3" SRTM tiles (1201 x 1201 posts, rows from the north edge) in a folder of
// their own: every degree the map touches; a post takes the map cell nearest to it (the edge cells
// beyond the map). False when a tile could not be written.
bool WriteBenchTiles(const std::string& folder) {
    QDir().mkpath(PathToQ(folder));
    const int w = ElevGrid.UBoundX() + 1, h = ElevGrid.UBoundY() + 1;
    const double lonW = MapCorners.lon1, lonE = MapCorners.lon2, latS = MapCorners.lat3, latN = MapCorners.lat1;
    for (int lat = static_cast<int>(std::floor(latS)); lat <= static_cast<int>(std::floor(latN)); ++lat)
        for (int lon = static_cast<int>(std::floor(lonW)); lon <= static_cast<int>(std::floor(lonE)); ++lon) {
            std::string bytes(1201u * 1201u * 2u, '\0');
            for (int row = 0; row < 1201; ++row) {
                const double la = lat + 1 - row / 1200.0;
                const int y = std::clamp(static_cast<int>(std::lround((la - latS) / (latN - latS) * (h - 1))), 0, h - 1);
                for (int col = 0; col < 1201; ++col) {
                    const double lo = lon + col / 1200.0;
                    const int x = std::clamp(static_cast<int>(std::lround((lo - lonW) / (lonE - lonW) * (w - 1))), 0, w - 1);
                    const int16_t v = ElevGrid.At(x, y);
                    const size_t i = (static_cast<size_t>(row) * 1201 + static_cast<size_t>(col)) * 2;
                    bytes[i] = static_cast<char>((v >> 8) & 0xFF);
                    bytes[i + 1] = static_cast<char>(v & 0xFF);
                }
            }
            const std::string path = folder + SrtmTileName(lat, lon) + ".hgt";
            FILE* f = std::fopen(path.c_str(), "wb");
            if (!f) return false;
            const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            if (std::fclose(f) != 0 || !ok) return false;
        }
    return true;
}

// Profiles 0 .. count - 1 (ends(j): latitude and longitude of A, then of B) built through a
// worker's readers on one thread from the database in force, quickest of three passes: its CPU
// seconds, and in samples the samples the profiles took.
template <class Ends>
double TimeProfiles(PropagationContext& ctx, int count, double& samples, const Ends& ends) {
    double best = 1e30;
    for (int pass = 0; pass < 3; ++pass) {
        ResetDatabaseReaders();
        DatabaseReaders readers;
        const DatabaseReaderUse use(readers);
        samples = 0;
        const double t = bench::CpuNow();
        for (int j = 0; j < count; ++j) {
            const std::array<double, 4> e = ends(j);
            if (BuildDatabaseProfile(ctx, e[0], e[1], e[2], e[3])) samples += ctx.PathProfile[1];
        }
        best = std::min(best, bench::CpuNow() - t);
    }
    return best;
}

// Times of a job of `pieces` pieces through the run's thread pool (RunOwnItemsInOrder, as the
// route points are handed out) on one thread and on `cores`, in turn, the quickest of 20 each.
struct PoolTimes {
    double one = 0, all = 0;
    double Speedup() const { return all > 0 ? one / all : 0; }
};
template <class Piece>
PoolTimes TimeThroughPool(int pieces, int cores, const Piece& piece) {
    auto job = [&](int threads) {
        const ScopedWorkerSlots runThreads(threads);
        const auto t = Clock::now();
        RunOwnItemsInOrder(pieces, 2, 1, [&](int k, int) { piece(k); }, [](int) { return true; });
        return Since(t);
    };
    PoolTimes t{1e30, 1e30};
    for (int k = 0; k < 20; ++k) {
        t.one = std::min(t.one, job(1));
        t.all = std::min(t.all, job(cores));
    }
    return t;
}

// The database mode: 2,000 points (50 m steps over the 100 km track) from the tiles, one thread
// and all cores, quickest of five each, and a map-mode run of the same points on one thread.
void DatabaseCase(const World& w, int cores) {
    const std::string tiles = w.folder + "tiles/";
    if (!WriteBenchTiles(tiles)) {
        std::printf("database mode: the tiles could not be written in %s\n", tiles.c_str());
        return;
    }
    const float step = 50;
    auto best = [&](int threads, int16_t mode, const std::string& output = "data.txt") {
        ElevDataMode = mode;
        SourceTypes[0] = mode != 0 ? 1 : 0;
        SourceFolders[0] = mode != 0 ? tiles : std::string();
        ResetDatabaseReaders();
        Result r = RunOnce(w, threads, step, output);
        for (int k = 1; k < 5; ++k) {
            const Result again = RunOnce(w, threads, step, output);
            if (again.digest != r.digest) r.digest = "changing";
            if (again.seconds < r.seconds) r.seconds = again.seconds, r.pointsSeconds = again.pointsSeconds;
        }
        ElevDataMode = 0;
        SourceTypes[0] = 0;
        SourceFolders[0].clear();
        ResetDatabaseReaders();
        return r;
    };
    bench::CoreWatch watch;
    // The map-mode, one-thread and all-core database runs in turn, four times, the quickest of
    // each: a slow spell of a shared host then falls on both sides of their ratios.
    Result map = best(1, 0), one = best(1, 1), all = best(0, 1);
    for (int round = 1; round < 4; ++round)
        for (auto [r, threads, mode] : {std::tuple{&map, 1, 0}, {&one, 1, 1}, {&all, 0, 1}}) {
            const Result again = best(threads, static_cast<int16_t>(mode));
            if (again.digest != r->digest) r->digest = "changing";
            if (again.seconds < r->seconds) r->seconds = again.seconds, r->pointsSeconds = again.pointsSeconds;
        }
    const double perPointMap = map.seconds / std::max(1, map.points), perPoint = one.seconds / std::max(1, one.points);
    std::printf("database mode, %d points: one thread %.4f s (%.1f us a point), all cores %.4f s, speedup %.2f, "
                "digests %s %s%s\n",
                one.points, one.seconds, 1e6 * perPoint, all.seconds, one.seconds / all.seconds, one.digest.c_str(),
                all.digest.c_str(), one.digest == all.digest ? "" : "  DIFFERENT");
    const double goal = 5.6 * cores / 8.0, speedup = one.seconds / all.seconds;
    const std::string free = watch.Describe();
    const bool measured = watch.Measured();
    std::printf("database mode all cores at least %.2f x one thread (5.6 on 8 cores): %.2f: %s (%s)\n", goal,
                speedup, measured ? (speedup >= goal ? "met" : "NOT met") : "not measured", free.c_str());
    // The same runs without the data file: its safe save (written whole, flushed to the disk,
    // renamed over) takes the same time on one thread and on all, and bounds the speedup above.
    {
        const Result oneBare = best(1, 1, ""), allBare = best(0, 1, "");
        const double save = std::max(0.0, all.seconds - allBare.seconds);   // what the file adds to the run
        const double bound = one.seconds / (save + (one.seconds - save) / cores);  // all else divided perfectly
        std::printf("without the data file: one thread %.4f s, all cores %.4f s, speedup %.2f; the file adds %.4f s to "
                    "the all-cores run, which bounds its speedup to %.2f x\n",
                    oneBare.seconds, allBare.seconds, oneBare.seconds / allBare.seconds, save, bound);
    }
    // What these cores give at best: a loop of bare arithmetic split over them.
    const double floor = bench::ParallelFloor(cores);
    std::printf("a bare arithmetic loop on %d threads: %.2f x one thread; the database mode %.2f of it\n", cores,
                floor, floor > 0 ? speedup / floor : 0);
    // The same for a job of this run's size, which the long loop above does not show: the bare
    // loop as long as the one-thread run, in pieces of 16 points' worth through the run's own
    // thread pool (its threads woken from their sleep as the run's are).
    const double serial = std::max(0.0, one.seconds - one.pointsSeconds);
    // The run's speedup with its route points `floor` times quicker on all cores and the rest as
    // on one thread.
    auto boundAt = [&](double floor) { return one.seconds / (serial + one.pointsSeconds / floor); };
    {
        const double rate = bench::BareLoopRate();
        const int pieces = std::max(1, (one.points + 15) / 16);
        const long steps = static_cast<long>(rate * one.seconds / pieces);
        std::vector<double> out(static_cast<size_t>(pieces));
        const PoolTimes t =
            TimeThroughPool(pieces, cores, [&](int k) { out[static_cast<size_t>(k)] = bench::BareLoop(steps, 0.5 + k); });
        std::printf("bare arithmetic of the run's size (%.4f s on one thread, %d pieces) through the run's thread pool: "
                    "%.2f x on %d threads; the database mode %.2f of it\n",
                    t.one, pieces, t.Speedup(), cores, speedup / t.Speedup());
        std::printf("the run's part that does not divide (all but the route points): %.4f s of %.4f s on one thread, "
                    "%.4f s of %.4f s on all cores; with the points at the floor above the run is at most %.2f x\n",
                    serial, one.seconds, all.seconds - all.pointsSeconds, all.seconds,
                    boundAt(t.Speedup()));
    }
    std::printf("database point on one thread at most 3 map-mode points (%.1f us a map point): %.2f: %s\n",
                1e6 * perPointMap, perPoint / perPointMap, perPoint <= 3 * perPointMap ? "yes" : "NO");
    // The same two runs kept to the quickest vCPU, as a free core would give them: the one-thread
    // runs above may spend part of their time on a vCPU that gets less of its physical core.
    {
        const int cpu = bench::QuickestCpu();
        const bench::PinnedToCpu pin(cpu);
        if (pin.Pinned()) {
            double m = 1e30, d = 1e30;
            for (int round = 0; round < 4; ++round) {
                m = std::min(m, best(1, 0).seconds);
                d = std::min(d, best(1, 1).seconds);
            }
            const double pm = m / std::max(1, map.points), pd = d / std::max(1, one.points);
            std::printf("the same kept to the quickest vCPU (%d): database point %.1f us, map-mode point %.1f us: %.2f: %s\n",
                        cpu, 1e6 * pd, 1e6 * pm, pd / pm, pd <= 3 * pm ? "yes" : "NO");
        }
    }
    // The floor under that ratio: the link entry alone on the profiles a database run hands it
    // (three times the samples of a map profile), in map-mode points.
    {
        ElevDataMode = 1;
        SourceTypes[0] = 1;
        SourceFolders[0] = tiles;
        ResetDatabaseReaders();
        bench::ModelCalls::Begin(LRnewEntry());
        RunOnce(w, 1, step, "");
        bench::ModelCalls::End();
        ElevDataMode = 0;
        SourceTypes[0] = 0;
        SourceFolders[0].clear();
        ResetDatabaseReaders();
        const double call = bench::ModelCalls::SecondsPerCall();
        std::printf("the link entry alone on the database profiles: %.1f us a call, %.2f map-mode points (the floor); "
                    "reading and the rest %.1f us a point (%.0f %%)\n",
                    1e6 * call, call / perPointMap, 1e6 * (perPoint - call), 100 * (perPoint - call) / perPoint);
        // Real work of the same kind split as the route points are: the bare model on the run's own
        // profiles (three times over, about the run's length), 48 calls a piece (about as long as 16
        // points), through the run's thread pool. Unlike bare arithmetic it shares the caches and the
        // memory with the threads beside it, as the points do.
        const std::vector<bench::ModelCalls::Bare> runs = bench::ModelCalls::BareRuns();
        if (!runs.empty()) {
            const int per = 48, total = 3 * static_cast<int>(runs.size()), pieces = (total + per - 1) / per;
            std::vector<double> sink(static_cast<size_t>(pieces));
            const PoolTimes t = TimeThroughPool(pieces, cores, [&](int piece) {
                itm::Result r;
                for (int k = piece * per; k < std::min(total, piece * per + per); ++k) {
                    const bench::ModelCalls::Bare& b = runs[static_cast<size_t>(k) % runs.size()];
                    itm::ItmP2P(b.in, b.profile.data(), b.n, b.dx, r);
                    sink[static_cast<size_t>(piece)] += r.lossDb;
                }
            });
            const double model = t.Speedup();
            const double points = all.pointsSeconds > 0 ? one.pointsSeconds / all.pointsSeconds : 0;
            const double bound = boundAt(model);
            std::printf("the bare model on the run's profiles (%d calls, %.4f s on one thread) through the run's thread "
                        "pool: %.2f x on %d threads; the route points %.2f x, %.2f of it; with the points at it the run "
                        "is at most %.2f x, which the goal of %.2f x %s; the database mode %.2f of that bound\n",
                        total, t.one, model, cores, points, points / model, bound, goal,
                        bound < goal ? "is above" : "is within", speedup / bound);
        }
    }
    // The profiles' lengths in samples, along the same track at the same step: the map's profile
    // has a sample a grid cell (3"), the database's one every 30 m.
    PropagationBuffers buf;
    PropagationContext ctx = buf.Context();
    const double r = 3.14159265358979 / 180;
    const double d = (w.lonE - w.lonW) * std::cos(w.lat * r) * r * 6367 * 1000 / step;
    const int n = static_cast<int>(std::floor(d)) + 1;
    double mapSamples = 0, dbSamples = 0;
    ElevDataMode = 1;
    SourceTypes[0] = 1;
    SourceFolders[0] = tiles;
    ResetDatabaseReaders();
    for (int j = 0; j <= n; ++j) {
        const float lon = static_cast<float>(w.lonW + (w.lonE - w.lonW) * std::min(1.0, j / d));
        mapSamples += BuildPathProfile(ctx, Units[1].Lon, Units[1].Lat, lon, w.lat);
        if (BuildDatabaseProfile(ctx, Units[1].Lat, Units[1].Lon, w.lat, lon)) dbSamples += ctx.PathProfile[1];
    }
    ElevDataMode = 0;
    SourceTypes[0] = 0;
    SourceFolders[0].clear();
    ResetDatabaseReaders();
    if (mapSamples > 0 && dbSamples > 0)
        std::printf("samples a point: map %.0f, database %.0f (%.2f x); a database sample costs %.2f map-mode samples "
                    "(model included)\n",
                    mapSamples / (n + 1), dbSamples / (n + 1), dbSamples / mapSamples,
                    (perPoint / dbSamples) / (perPointMap / mapSamples));
    // Profiles across the rows: 2,000 north-south profiles of 0.4 degree (a track's points 50 m
    // apart, east of one another) through a worker's readers, one thread, quickest of three. The
    // track above keeps to a few rows of the tiles; these cross a row every sample.
    {
        ElevDataMode = 1;
        SourceTypes[0] = 1;
        SourceFolders[0] = tiles;
        const double south = std::floor(MapCorners.lat3) + 0.05, lon0 = std::floor(MapCorners.lon1) + 0.05;
        double samples = 0;
        const double best = TimeProfiles(ctx, 2000, samples, [&](int j) {
            const double lon = lon0 + j * 0.05 / (111.32 * std::cos(south * r));
            return std::array<double, 4>{south, lon, south + 0.4, lon + 0.001};
        });
        ElevDataMode = 0;
        SourceTypes[0] = 0;
        SourceFolders[0].clear();
        ResetDatabaseReaders();
        std::printf("north-south database profiles: %.1f us a profile of %.0f samples (%.1f ns a sample), one thread\n",
                    1e6 * best / 2000, samples / 2000, 1e9 * best / std::max(1.0, samples));
    }
    // East-west profiles of half a degree of longitude at 0, 30, 45 and 60 degrees north, over a
    // synthetic tile each: the great circle bends more in latitude and longitude the farther from
    // the equator, which the sampler's straight stretches must follow.
    {
        const std::string far = w.folder + "tiles_north/";
        QDir().mkpath(PathToQ(far));
        ElevDataMode = 1;
        SourceTypes[0] = 1;
        SourceFolders[0] = far;
        std::string line = "east-west database profiles of 0.5 degree, one thread:";
        for (const int lat : {0, 30, 45, 60}) {
            std::string bytes(1201u * 1201u * 2u, '\0');
            for (size_t k = 0; k < 1201u * 1201u; ++k) {
                const auto v = static_cast<int16_t>(300 + 200 * std::sin(k * 0.001) + static_cast<int>(k % 1201) / 7);
                bytes[2 * k] = static_cast<char>((v >> 8) & 0xFF);
                bytes[2 * k + 1] = static_cast<char>(v & 0xFF);
            }
            FILE* f = std::fopen((far + SrtmTileName(lat, 10) + ".hgt").c_str(), "wb");
            if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
                if (f) std::fclose(f);
                continue;
            }
            std::fclose(f);
            double samples = 0;
            const double best = TimeProfiles(ctx, 500, samples, [&](int j) {
                const double la = lat + 0.2 + j * 0.0005;
                return std::array<double, 4>{la, 10.2, la, 10.7};
            });
            char part[120];
            std::snprintf(part, sizeof part, " %dN %.1f us (%.0f samples, %.1f ns a sample)", lat, 1e6 * best / 500,
                          samples / 500, 1e9 * best / std::max(1.0, samples));
            line += part;
        }
        ElevDataMode = 0;
        SourceTypes[0] = 0;
        SourceFolders[0].clear();
        ResetDatabaseReaders();
        std::printf("%s\n", line.c_str());
    }
}

// The cost per point in model calls of the same profiles: the 20 m run on one thread against
// the link entry and the bare model timed alone on the profiles that run handed it. The run and
// the two timings take turns, five rounds, and each figure is its quickest round's (CPU time):
// a slow spell of a shared host then falls on all three alike instead of on one of them.
void CostPerPoint(const World& w) {
    bench::CoreWatch watch;
    bench::ModelCalls::Begin(LRnewEntry());
    RunOnce(w, 1, 20, "");
    bench::ModelCalls::End();
    // The recorded profiles for itm_bench's varied set (VANTREL_ITM_CALLS).
    const std::string calls = (QDir::tempPath() + "/route_calls.bin").toStdString();
    if (bench::ModelCalls::Save(calls)) std::printf("recorded calls written to %s\n", calls.c_str());
    double perPoint = 1e30, call = 1e30, bare = 1e30;
    for (int k = 0; k < 5; ++k) {
        const Result r = RunOnce(w, 1, 20, "");
        if (r.points > 0) perPoint = std::min(perPoint, r.cpuSeconds / r.points);
        call = std::min(call, bench::ModelCalls::SecondsPerCall());
        bare = std::min(bare, bench::ModelCalls::SecondsPerBareCall());
    }
    const double repeated = bench::ModelCalls::SecondsPerBareCall(true);
    const double cost = call > 0 ? perPoint / call : 0;
    const double bareCost = bare > 0 ? perPoint / bare : 0;
    std::printf("cost per point: %.2f link-entry calls (LRnew) of the same profile (%.2f us a point in CPU time, %.2f us a "
                "link-entry call alone, %zu calls)\n",
                cost, 1e6 * perPoint, 1e6 * call, bench::ModelCalls::Count());
    std::printf("cost per point: %.2f bare model calls (ItmP2P) of the same profile (%.2f us a bare call on the "
                "run's profiles, %.2f us on one of them repeated; the link entry %.2f x the bare call); "
                "goal <= 1.5: %s (%s)\n",
                bareCost, 1e6 * bare, 1e6 * repeated, bare > 0 ? call / bare : 0,
                watch.Verdict(bareCost <= 1.5, 1), watch.Describe().c_str());
}

}  // namespace

// drawRoute of 100,000 points along the track: the graph as the route window sizes it (1.1 pixels a
// point, bounded to 32,000) and the map picture; best of three.
void TimeDrawing(const World& w) {
    const int32_t n = 100000;
    RouteArrays a;
    a.RouteLat.assign(1, 0), a.RouteLon.assign(1, 0), a.RouteMargin.assign(1, 0), a.RouteAltitude.assign(1, 0);
    a.RouteSegmentStart.assign(1, 0), a.RouteLineOfSight.assign(1, 0), a.RouteFileAlt.assign(1, 0);
    for (int32_t i = 1; i <= n; ++i) {
        const double f = (i - 1.0) / (n - 1);
        a.RouteLat.push_back(w.lat + 0.01f * static_cast<float>(std::sin(f * 40)));
        a.RouteLon.push_back(static_cast<float>(w.lonW + (w.lonE - w.lonW) * f));
        a.RouteMargin.push_back(static_cast<float>(20 * std::sin(i * 0.001)));
        a.RouteAltitude.push_back(static_cast<float>(300 + 200 * std::cos(i * 0.0003)));
        a.RouteSegmentStart.push_back(i == 1 || i % 25000 == 0 ? 1 : 0);
        a.RouteLineOfSight.push_back((i / 500) % 2);
        a.RouteFileAlt.push_back(0);
    }
    PictureBox graph;
    graph.SetAutoRedraw(true);
    graph.SetPictureSize(std::min(32000, static_cast<int>(1.1 * n)), 226);
    RouteDrawOptions o;
    o.outline = o.points = o.altitude = o.pattern = true;
    o.patternFile = "omni.ant";
    o.centralUnit = 1;
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        const auto t = Clock::now();
        DrawRouteResult(graph, w.pic, a, o);
        best = std::min(best, Since(t));
    }
    std::printf("drawRoute of %d points (graph %d x %d px and map): %.3f s\n", n, graph.PixelWidth(),
                graph.PixelHeight(), best);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!LoadModelBesideTheProgram()) return 1;
    const World w = Prepare();
    if (argc > 1 && std::string(argv[1]) == "draw") {
        TimeDrawing(w);
        return 0;
    }
    const int cores = ThreadBudget();
    std::printf("cores %d\n", cores);
    if (argc > 1 && std::string(argv[1]) == "database") {
        DatabaseCase(w, cores);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "cost") {
        CostPerPoint(w);
        return 0;
    }
    std::printf("%-8s %8s %10s %10s %8s %s\n", "output", "points", "1 thr s", "all s", "speedup", "digests 1/2/all");
    const bool outputsOnly = argc > 1 && std::string(argv[1]) == "outputs";
    // An all-core run takes a few hundredths of a second, where one late thread wake-up on a
    // shared host shows: each figure is the quickest of five runs (of as many as asked with
    // "outputs N"), the one-thread figure alike.
    const int repeats = outputsOnly && argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::printf("each time the quickest of %d runs\n", repeats);
    // The quickest of the repeats; a digest that changes between them is shown as "changing".
    auto best = [&](int threads, const char* out) {
        Result r = RunOnce(w, threads, 5, out);
        for (int k = 1; k < repeats; ++k) {
            const Result again = RunOnce(w, threads, 5, out);
            if (again.digest != r.digest) r.digest = "changing";
            r.seconds = std::min(r.seconds, again.seconds);
        }
        return r;
    };
    for (const char* out : {"", "data.txt", "data.kml"}) {
        bench::CoreWatch watch;
        const Result one = best(1, out);
        const Result two = best(2, out);
        const Result all = best(0, out);
        if (!*out)
            std::printf("all cores at least 0.7 x cores one thread: %.2f (>= %.2f): %s (%s)\n",
                        one.seconds / all.seconds, 0.7 * cores,
                        watch.Verdict(one.seconds / all.seconds >= 0.7 * cores), watch.Describe().c_str());
        std::printf("%-8s %8d %10.4f %10.4f %8.2f %s %s %s%s\n", *out ? out : "none", one.points, one.seconds,
                    all.seconds, one.seconds / all.seconds, one.digest.c_str(), two.digest.c_str(), all.digest.c_str(),
                    one.digest == two.digest && one.digest == all.digest ? "" : "  DIFFERENT");
    }
    if (outputsOnly) return 0;
    // One thread against the plain loop, best of three each, interleaved.
    double best1 = 1e30, bestRef = 1e30;
    int32_t points = 0;
    for (int k = 0; k < 3; ++k) {
        const Result one = RunOnce(w, 1, 5, "");
        points = one.points;
        best1 = std::min(best1, one.seconds);
        bestRef = std::min(bestRef, Reference(w, 5));
    }
    std::printf("one thread %.1f us/point, reference %.1f us/point, ratio %.3f\n", 1e6 * best1 / points,
                1e6 * bestRef / points, best1 / bestRef);
    CostPerPoint(w);
    // Cost per point by route length (one thread, best of three).
    for (float step : {20.0f, 10.0f, 5.0f}) {
        Result best = RunOnce(w, 1, step, "");
        for (int k = 1; k < 3; ++k) {
            const Result r = RunOnce(w, 1, step, "");
            if (r.seconds < best.seconds) best = r;
        }
        std::printf("step %4.0f m: %6d points, %.1f us/point\n", step, best.points, 1e6 * best.seconds / best.points);
    }
    // A 99,999-line NMEA log.
    std::string log;
    for (int i = 0; i < 99999; ++i) {
        char body[120];
        std::snprintf(body, sizeof body, "GPRMC,%06d,A,2210.%03d,S,04300.%03d,W,0.0,0.0,010120,,", i % 240000, i % 1000,
                      (i * 7) % 1000);
        unsigned sum = 0;
        for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
        char line[140];
        std::snprintf(line, sizeof line, "$%s*%02X\r\n", body, sum);
        log += line;
    }
    const std::string logPath = w.folder + "gps.txt";
    FILE* f = std::fopen(logPath.c_str(), "wb");
    std::fwrite(log.data(), 1, log.size(), f);
    std::fclose(f);
    const auto t = Clock::now();
    RouteReader reader;
    std::string error;
    reader.Open(logPath, error);
    RoutePoint p;
    int64_t lines = 0;
    while (lines < reader.Count() && reader.ReadLine(p)) ++lines;
    std::printf("NMEA log: %lld lines read in %.3f s\n", static_cast<long long>(lines), Since(t));
    DatabaseCase(w, cores);
    TimeDrawing(w);
    CoverageThreads = 0;
    return 0;
}
