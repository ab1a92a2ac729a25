// The route coverage run: pass 1 reads the route and interpolates the route points, pass 2
// computes the link at every point; both compute on worker threads in rows of points.
#include "routes/routeengine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/busy.h"
#include "core/lang.h"
#include "core/uiservices.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "coverage/covcells.h"
#include "coverage/covglobals.h"
#include "coverage/polar.h"
#include "core/helpers.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "link/dbprofile.h"
#include "link/linkbudget.h"
#include "link/pointlink.h"
#include "link/propagation.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "routes/routefiles.h"

namespace vantrel {

RouteRunValues LastRouteRun;

RoutePoint RouteArrays::Point(size_t i) const {
    RoutePoint p;
    p.lat = RouteLat[i];
    p.lon = RouteLon[i];
    p.alt = RouteFileAlt[i];
    p.hasAlt = HasFileAltitude(i);
    return p;
}

char RouteLevelClass(double margin, double yellow, double green) {
    if (margin >= green) return 'g';
    if (margin > yellow) return 'y';
    return 'r';
}

namespace {

constexpr double kRad = 3.14159265358979 / 180;

// What every point computation reads; fixed for the run.
struct PointInputs {
    PointLinkInputs link;   // the centre as the site, the mobile as the other end
    int16_t slot = 0;
    float azt = 0, tilt = 0;
    double baseGain = 0;
    bool useFileAltitude = false;
};

struct PointResult {
    bool path = false;
    bool noData = false;  // the profile met a void: no level
    bool implausible = false;  // the file altitude lies far below the terrain there
    int32_t voidSamples = 0;  // samples of the profile without terrain data
    float margin = 0, distance = 0, azimuth = 0, elevAngle = 0, altitude = 0;
    float gain = 0;  // dB, the centre's pattern gain toward the point
    uint8_t los = 0;
    double urban = 0, forest = 0;
    ModelOutcome outcome;
    std::string text;  // the point's output lines, formatted on its worker
};

// One route point: the link in the run's direction and the centre's pattern gain, on ctx.
// A point without a file altitude stands on the terrain, as without "use the file's altitude".
void ComputePoint(PropagationContext& ctx, const PointInputs& in, float lon, float lat, float fileAlt, bool hasAlt,
                  PointResult& r) {
    r = PointResult{};
    PointLinkInputs li = in.link;
    li.other.lon = lon;
    li.other.lat = lat;
    li.other.setGround = in.useFileAltitude && hasAlt;
    li.other.ground = fileAlt;
    PointLinkResult pl;
    EvaluatePointLink(ctx, li, pl);
    r.altitude = pl.otherGround;
    r.outcome = pl.outcome;
    r.noData = pl.noData;
    r.implausible = hasAlt && pl.terrainKnown && ImplausibleFileAltitude(fileAlt, pl.otherTerrain);
    r.voidSamples = pl.voidSamples;
    // The distance is known also where the level is not (a profile over cells without data).
    if (pl.noData) r.distance = static_cast<float>(pl.distanceKm);
    if (!pl.path) return;
    r.path = true;
    r.distance = static_cast<float>(pl.distanceKm);
    r.azimuth = static_cast<float>(pl.siteAzimuth);
    r.elevAngle = static_cast<float>(pl.siteRayAngle);
    r.los = pl.lineOfSight;
    r.urban = pl.urban;
    r.forest = pl.forest;
    const double gain = AntennaGain(r.azimuth, r.elevAngle, in.azt, in.tilt, in.slot);
    r.gain = static_cast<float>(gain);
    r.margin = static_cast<float>(in.baseGain + gain - pl.loss);
}

// Database readers of the workers of one run, one per thread, made and freed on this thread; both
// passes read through them, so a tile is opened once by each worker and each block of it read once
// for the whole run.
class WorkerReaders {
public:
    explicit WorkerReaders(bool needed) {
        if (!needed) return;
        // As many as the run has threads (CoverageThreads 0: the whole budget, which the runner
        // takes in the same way), and the last, shared one for any thread beyond them.
        const ScopedWorkerSlots runThreads(CoverageThreads);
        const int threads = std::max(1, WorkerSlots()) + 1;
        // The tiles' blocks read once for all of them.
        const auto share = std::make_shared<DatabaseTileShare>();
        for (int i = 0; i < threads; ++i) readers_.push_back(std::make_unique<DatabaseReaders>(share));
    }
    // The readers of the calling thread (null when none were made).
    DatabaseReaders* ForThisThread() {
        if (readers_.empty()) return nullptr;
        std::lock_guard<std::mutex> guard(lock_);
        const auto id = std::this_thread::get_id();
        auto it = owners_.find(id);
        if (it == owners_.end()) {
            // More threads than foreseen share the last readers one at a time.
            const size_t next = std::min(owners_.size(), readers_.size() - 1);
            it = owners_.emplace(id, next).first;
        }
        return readers_[it->second].get();
    }
    // Held while a thread reads through the shared last readers.
    std::mutex& SharedLock() { return shared_; }
    bool Shared(const DatabaseReaders* r) const { return !readers_.empty() && r == readers_.back().get(); }

private:
    std::vector<std::unique_ptr<DatabaseReaders>> readers_;
    std::map<std::thread::id, size_t> owners_;
    std::mutex lock_, shared_;
};

// Computes points 0 .. count - 1 (position by index) into results, rows of perRow points on all
// cores (database profiles each with the worker's own tile readers; one thread while land cover
// is read from its tiles, whose readers are the program's own);
// finish(i, result) runs on the worker right after point i (its output formatted there);
// pointDone(i) runs on this thread for each point in order, false ends the run (stopped).
struct RowRun {
    bool failed = false, stopped = false;
    int workers = 0;
    int64_t sharedReaderRows = 0;
};
RowRun ComputePoints(const PointInputs& in, WorkerReaders& readers, int64_t count, int perRow,
                     const std::function<void(int64_t, float&, float&, float&, bool&)>& position,
                     std::vector<PointResult>& results, const std::function<void(int64_t, PointResult&)>& finish,
                     const std::function<bool(int64_t)>& pointDone) {
    RowRun run;
    results.assign(static_cast<size_t>(count), PointResult{});
    if (count <= 0) return run;
    perRow = std::max(1, perRow);
    // Rows of perRow points, the last few a quarter as long, so that the threads finish close
    // together (a thread that starts a long row as the others run out of rows ends the run late).
    const int64_t shortRow = std::max(1, perRow / 4);
    const int threads = [] {
        const ScopedWorkerSlots runThreads(CoverageThreads);
        return std::max(1, WorkerSlots());
    }();
    const int64_t tail = std::min<int64_t>(count, int64_t{2} * threads * perRow);
    const int64_t headRows = (count - tail) / perRow;
    const int64_t longEnd = headRows * perRow;
    const int64_t rows64 = headRows + (count - longEnd + shortRow - 1) / shortRow;
    if (rows64 > INT32_MAX) throw std::range_error("too many points");
    const int rows = static_cast<int>(rows64);
    auto span = [&](int row, int64_t& from, int64_t& to) {
        if (row < headRows) {
            from = static_cast<int64_t>(row) * perRow;
            to = from + perRow;
        } else {
            from = longEnd + (static_cast<int64_t>(row) - headRows) * shortRow;
            to = std::min<int64_t>(count, from + shortRow);
        }
    };
    std::atomic<int64_t> sharedRows{0};
    auto compute = [&](int row, CellScratch& scratch) {
        PropagationContext ctx = scratch.buf.Context();
        DatabaseReaders* own = readers.ForThisThread();
        std::unique_lock<std::mutex> shared;
        if (own && readers.Shared(own)) {
            shared = std::unique_lock<std::mutex>(readers.SharedLock());
            ++sharedRows;
        }
        std::unique_ptr<DatabaseReaderUse> use;
        if (own) use = std::make_unique<DatabaseReaderUse>(*own);
        int64_t from = 0, to = 0;
        span(row, from, to);
        for (int64_t i = from; i < to; ++i) {
            float lon = 0, lat = 0, alt = 0;
            bool hasAlt = true;
            position(i, lon, lat, alt, hasAlt);
            ComputePoint(ctx, in, lon, lat, alt, hasAlt, results[static_cast<size_t>(i)]);
            if (finish) finish(i, results[static_cast<size_t>(i)]);
        }
    };
    auto rowDone = [&](int row) {
        int64_t from = 0, to = 0;
        span(row, from, to);
        for (int64_t i = from; i < to; ++i)
            if (!pointDone(i)) {
                run.stopped = true;
                return false;
            }
        return true;
    };
    const int savedThreads = CoverageThreads;
    if (in.link.database && LandcoverOn) CoverageThreads = 1;
    CellRunOutcome ran;
    try {
        ran = RunCellRows(rows, compute, rowDone);
    } catch (...) {
        CoverageThreads = savedThreads;
        throw;
    }
    CoverageThreads = savedThreads;
    run.failed = ran.failed;
    run.workers = ran.workers;
    run.sharedReaderRows = sharedRows.load();
    return run;
}

// Puts the mobile unit's position back however the run ends.
struct MobileGuard {
    int16_t unit = 0;
    float lon = 0, lat = 0;
    bool saved = false;
    void Save(int16_t u) {
        if (u < 1 || static_cast<size_t>(u) >= Units.size()) return;
        unit = u;
        lon = Units[static_cast<size_t>(u)].Lon;
        lat = Units[static_cast<size_t>(u)].Lat;
        saved = true;
    }
    void Restore() {
        if (!saved || static_cast<size_t>(unit) >= Units.size()) return;
        Units[static_cast<size_t>(unit)].Lon = lon;
        Units[static_cast<size_t>(unit)].Lat = lat;
        saved = false;
    }
    ~MobileGuard() { Restore(); }
};

bool ValidUnit(int16_t u) { return u > 0 && static_cast<size_t>(u) < Units.size(); }

float SystemThreshold(int16_t net, int16_t unit) {
    if (!NetSystem.InRange(net, unit)) return 0;
    const int16_t s = NetSystem(net, unit);
    if (s < 1 || static_cast<size_t>(s) >= Systems.size()) return 0;
    return Systems[static_cast<size_t>(s)].RxThresholdDbm;
}

// Whether the route gave altitudes for its track (NMEA logs give none).
bool TrackHasFileAltitudes(const RouteReader& reader) {
    return reader.SawAltitude() && reader.Kind() != RouteFileKind::RmcLog && reader.Kind() != RouteFileKind::GgaLog;
}

bool SamePoint(const RoutePoint& a, const RoutePoint& b) {
    return a.lat == b.lat && a.lon == b.lon && a.alt == b.alt && a.hasAlt == b.hasAlt;
}

}  // namespace

RouteRunOutcome RunRouteJob(const RouteJob& job, RouteArrays& A) {
    RouteRunOutcome out;
    std::string notice;
    RouteReader reader;
    BusyState = 1;
    MobileGuard mobile;
    RouteDataWriter writer;
    // A text data file is saved on a thread of its own once its records are made (see below).
    std::future<bool> earlySave;
    std::string earlySaveError;
    std::string message;
    int64_t noDataPoints = 0;  // route points whose profile met a void
    int64_t implausibleFile = 0;  // file points whose altitude lies far below the map's terrain
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastYield = Clock::now();
    auto yieldNow = [&]() {
        if (job.yield) {
            if (!job.yield()) BusyState = 0;
        } else {
            DoEvents();
        }
        lastYield = Clock::now();
        return BusyState != 0;
    };
    // At most once a second; false when the run is to stop. With a least time between yields the
    // clock is read at every 16th call alone (a call a route point or file line: microseconds).
    int calls = 0;
    auto maybeYield = [&]() {
        if (job.yieldSeconds > 0 && (++calls & 15) != 0) return BusyState != 0;
        if (std::chrono::duration<double>(Clock::now() - lastYield).count() < job.yieldSeconds) return BusyState != 0;
        return yieldNow();
    };
    auto progress = [&](double count, double total) {
        if (job.progress) {
            job.progress(count, total);
        } else {
            TaskTotal = static_cast<float>(total);
            SetProgress(count);
        }
    };
    try {
        LastRouteRun.yellow = (NetStyle[0] & 127) - 50;
        LastRouteRun.green = (NetStyle[1] & 127) - 50;
        const bool selection = ValidUnit(job.centralUnit) && ValidUnit(job.mobileUnit) &&
                               job.centralUnit != job.mobileUnit;
        const bool network = job.net >= 1 && static_cast<size_t>(job.net) < Nets.size();
        if (!job.outputPath.empty()) {
            RouteDataHead head;
            head.routePath = job.routePath;
            if (selection) {
                const UnitRecord& c = Units[static_cast<size_t>(job.centralUnit)];
                head.centralName = c.Name;
                head.centralLat = c.Lat;
                head.centralLon = c.Lon;
                head.mobileName = Units[static_cast<size_t>(job.mobileUnit)].Name;
            }
            if (network) head.netName = Nets[static_cast<size_t>(job.net)].Name;
            head.twoRay = TwoRayModeText(TwoRayMode);
            writer.Begin(job.outputPath, head);
        }
        yieldNow();
        if (!selection) {
            notice = L("Escolha duas estações diferentes para o percurso");
            throw RouteRunEnd::NoResult;
        }
        if (!network) {
            notice = L("Nenhuma rede comum às estações central e móvel");
            throw RouteRunEnd::NoResult;
        }
        LinkUnitA = job.centralUnit;
        LinkUnitB = job.mobileUnit;
        LinkNet = job.net;
        const int16_t a = job.centralUnit, b = job.mobileUnit, net = job.net;

        CovShowPattern = job.showPattern ? 1 : 0;
        CovPatternIndex = job.patternIndex;
        const int16_t slot = LoadAntennaPattern(job.pattern);
        const float azt = std::isfinite(job.antAzimuth) ? std::clamp(job.antAzimuth, 0.0f, 360.0f) : 0.0f;
        const float tilt = std::isfinite(job.antTilt) ? std::clamp(job.antTilt, -90.0f, 90.0f) : 0.0f;
        Plot.AntAzt = azt;
        PlotAntElv = tilt;
        const int dir = job.linkDir >= 0 && job.linkDir <= 2 ? job.linkDir : 0;
        CovLinkDir = static_cast<uint8_t>(dir);
        SetLinkBudget(a, b, net);
        CovReverse = (dir == 1 || (dir == 2 && SystemGainAB > SystemGainBA)) ? 1 : 0;
        AntennaFile = LowerAscii(job.pattern);
        if (static_cast<size_t>(a) < UnitCombAnt.size()) UnitCombAnt[static_cast<size_t>(a)] = TrimText(job.pattern);
        if (static_cast<size_t>(a) < UnitCombAntAzt.size()) UnitCombAntAzt[static_cast<size_t>(a)] = azt;
        if (static_cast<size_t>(a) < UnitCombAntElv.size()) UnitCombAntElv[static_cast<size_t>(a)] = tilt;
        mobile.Save(b);
        GPSstatus &= ~int32_t{2};

        // The link inputs fixed for the run. Every point is evaluated in one direction, the one the
        // link window and the profile show: the transmitter at profile point 0.
        PointInputs in;
        in.link.record = Propagation;
        in.link.site = UnitLinkEnd(net, a);
        in.link.other.antenna = MemberAntennaHeight(net, b);
        in.link.other.databaseGround = Units[static_cast<size_t>(b)].Elev;
        in.link.siteReceives = CovReverse != 0;
        in.link.database = ElevDataMode == 1 || ElevDataMode == 2;
        in.link.net = net;
        in.link.entry = LRnewEntry();
        in.link.angles = PointLinkInputs::Angles::Site;  // the centre's pattern gain and the point's output
        in.slot = slot;
        in.azt = azt;
        in.tilt = tilt;
        // The level above the threshold of the receiving end (worst case: the direction of the
        // smaller nominal gain, the mobile receiving on a tie).
        const bool centreReceives = CovReverse != 0;
        in.baseGain = centreReceives ? NominalSystemGainBA : NominalSystemGainAB;
        const double threshold = SystemThreshold(net, centreReceives ? a : b);
        LastRouteRun.rxThreshold = threshold;
        LastRouteRun.patternSlot = slot;
        const float antennaB = static_cast<float>(in.link.other.antenna);
        GetClutterHeight(0);

        std::string openError;
        if (!reader.Open(job.routePath, openError)) {
            message = openError;
            notice = openError;
            throw RouteRunEnd::NoResult;
        }
        in.useFileAltitude = job.useFileAltitude && reader.Kind() != RouteFileKind::RmcLog &&
                             reader.Kind() != RouteFileKind::GgaLog;
        const int64_t count = reader.Count();
        if (count < 1 || count > 99999) {
            notice = L("Número de linhas do percurso fora de 1 a 99999: ") + std::to_string(count);
            throw RouteRunEnd::NoResult;
        }
        const double maxStep = job.maxStep;
        if (!(maxStep > 0) || !std::isfinite(maxStep)) throw RouteRunEnd::NoResult;
        WorkerReaders readers(in.link.database);

        // Pass 1: the route points, and the lines of the route data.
        A.RouteLat.assign(1, 0);
        A.RouteLon.assign(1, 0);
        A.RouteFileAlt.assign(1, 0);
        A.RouteSegmentStart.assign(1, 0);
        A.RouteAltKnown.assign(1, 1);
        // Points are at most about 1e8 apart in steps here; more would not fit any array.
        constexpr int64_t kMostPoints = 50'000'000;
        struct LineRecord {
            RoutePoint p;
            bool inside = false, brk = false;
            int64_t compute = -1;  // index of its link computation; -1 repeats the last one
        };
        std::vector<LineRecord> records;
        const bool writing = writer.Active();
        auto inside = [&](double lon, double lat) {
            if (!job.hasPicture) return false;
            float x = 0, y = 0;
            return LatLonToPixel(job.picture, static_cast<float>(lon), static_cast<float>(lat), x, y);
        };
        auto store = [&](double lat, double lon, double alt, bool hasAlt, uint8_t start) {
            if (A.Count() >= kMostPoints) throw std::range_error("route too long");
            A.RouteLat.push_back(static_cast<float>(lat));
            A.RouteLon.push_back(static_cast<float>(lon));
            A.RouteFileAlt.push_back(hasAlt ? static_cast<float>(alt) : 0.0f);
            A.RouteSegmentStart.push_back(start);
            A.RouteAltKnown.push_back(hasAlt ? 1 : 0);
        };
        int64_t k = -1;
        RoutePoint prev;
        bool insideFlag = false;
        // A route point at fraction f of the leg from one file point to the next, when it lies on
        // the picture.
        auto candidate = [&](const RoutePoint& from, const RoutePoint& to, double f) {
            const double lat = from.lat + (to.lat - from.lat) * f;
            const double lon = from.lon + (to.lon - from.lon) * f;
            if (inside(lon, lat)) {
                ++k;
                // Between a point without an altitude and any other, there is none.
                const bool known = from.hasAlt && (f == 0 || to.hasAlt);
                store(lat, lon, from.alt + (to.alt - from.alt) * f, known, insideFlag ? 0 : 1);
                insideFlag = true;
            } else {
                insideFlag = false;
            }
        };
        RoutePoint legFrom, legTo;
        bool legOpen = false;  // the last leg's end is not yet a route point
        double lastSteps = 0;
        bool haveWritten = false;
        RoutePoint lastWritten;
        int64_t computations = 0;
        for (int64_t i = 1; i <= count; ++i) {
            if (!maybeYield()) throw RouteRunEnd::Stopped;
            RoutePoint pt;
            if (!reader.ReadLine(pt)) break;
            const bool zero = pt.lat == 0 && pt.lon == 0;
            float terrain = 0;
            if (reader.LineGavePosition() && pt.hasAlt &&
                MapTerrainAt(static_cast<float>(pt.lon), static_cast<float>(pt.lat), terrain) &&
                ImplausibleFileAltitude(pt.alt, terrain))
                ++implausibleFile;
            if (!zero && (k == -1 || !SamePoint(pt, prev))) {
                if (k == -1) {
                    k = 0;
                } else if (pt.brk) {
                    legOpen = false;  // the segment's end is stored here
                    if (inside(prev.lon, prev.lat) && k > 1 && lastSteps != -1) {
                        store(prev.lat, prev.lon, prev.alt, prev.hasAlt, 0);
                        ++k;
                    }
                    lastSteps = -1;
                    insideFlag = false;
                } else {
                    const double dLon = (pt.lon - prev.lon) * std::cos((prev.lat + pt.lat) / 2 * kRad);
                    const double dLat = pt.lat - prev.lat;
                    double d = std::sqrt(dLon * dLon + dLat * dLat) * kRad * 6367 * 1000 / maxStep;
                    if (!std::isfinite(d) || d > static_cast<double>(kMostPoints)) throw std::range_error("step");
                    const double s = std::floor(d);
                    d = std::max(1.0, d);
                    const auto steps = static_cast<int64_t>(s);
                    for (int64_t j = 0; j <= steps; ++j) candidate(prev, pt, static_cast<double>(j) / d);
                    // The leg's end is the next leg's start; the last leg's is stored after the
                    // loop, on whichever line the last accepted fix came.
                    legOpen = static_cast<double>(steps) / d < 1;
                    legFrom = prev;
                    legTo = pt;
                    lastSteps = s;
                }
                prev = pt;
            }
            if (writing && !zero) {
                LineRecord r;
                r.p = pt;
                r.inside = insideFlag;
                r.brk = pt.brk && i > 1;
                if (!(haveWritten && SamePoint(pt, lastWritten))) r.compute = computations++;
                records.push_back(r);
                haveWritten = true;
                lastWritten = pt;
            }
        }
        // The route ends on its last accepted fix, whatever the head's count said.
        if (legOpen) candidate(legFrom, legTo, 1);
        // The whole route is read: the KML track's altitude mode is known before it is written.
        writer.SetFileAltitudes(TrackHasFileAltitudes(reader));
        const int perRow = std::max(1, job.pointsPerRow);
        bool toldFailure = false;
        auto tell = [&](const ModelOutcome& o) {
            if (o.failed && !toldFailure) {
                toldFailure = true;
                TellModelOutcome(o);
            } else if (o.refusal != 0) {
                TellModelOutcome(o);
            }
        };
        if (writing) {
            // The link at every line's own position, then the records in file order.
            std::vector<const LineRecord*> byComputation;
            byComputation.reserve(static_cast<size_t>(computations));
            // The track odometer at each computed record: it depends on the points alone.
            std::vector<double> odometerAt;
            odometerAt.reserve(static_cast<size_t>(computations));
            double odometer = 0;
            const RoutePoint* last = nullptr;
            for (const LineRecord& r : records) {
                if (last && r.inside) odometer += RouteOdometerStep(r.p, *last);
                last = &r.p;
                if (r.compute >= 0) {
                    byComputation.push_back(&r);
                    odometerAt.push_back(odometer);
                }
            }
            std::vector<PointResult> results;
            int64_t computed = 0;  // computations taken in order so far
            const RowRun run = ComputePoints(
                in, readers, computations, perRow,
                [&](int64_t c, float& lon, float& lat, float& alt, bool& hasAlt) {
                    const RoutePoint& p = byComputation[static_cast<size_t>(c)]->p;
                    lon = static_cast<float>(p.lon);
                    lat = static_cast<float>(p.lat);
                    alt = static_cast<float>(p.alt);
                    hasAlt = p.hasAlt;
                },
                results,
                [&](int64_t c, PointResult& pr) {
                    RouteRecordValues v;
                    v.pathKm = pr.distance;
                    v.path = pr.path;
                    v.noData = pr.noData;
                    v.ground = pr.path;
                    v.groundM = pr.altitude;
                    if (pr.path) {
                        v.azimuth = pr.azimuth;
                        v.relative = pr.margin;
                        v.threshold = threshold;
                        v.urban = pr.urban;
                        v.forest = pr.forest;
                    }
                    pr.text = writer.TrackLine(byComputation[static_cast<size_t>(c)]->p, odometerAt[static_cast<size_t>(c)],
                                               v, antennaB);
                },
                [&](int64_t c) {
                    computed = c + 1;
                    tell(results[static_cast<size_t>(c)].outcome);
                    progress(static_cast<double>(c + 1), static_cast<double>(std::max<int64_t>(1, computations)));
                    return maybeYield();
                });
            // A repeated line (same position and altitude as the last written) repeats its line.
            const std::string* line = nullptr;
            for (const LineRecord& r : records) {
                // A stopped run keeps the records of the lines computed before the stop.
                if (r.compute >= computed) break;
                if (r.compute >= 0) line = &results[static_cast<size_t>(r.compute)].text;
                writer.WriteTrackLine(*line, r.brk);
            }
            out.workers = std::max(out.workers, run.workers);
            out.sharedReaderRows += run.sharedReaderRows;
            if (run.failed) throw std::runtime_error("point computation");
            if (run.stopped) throw RouteRunEnd::Stopped;
            writer.EndTrack();
            // A text data file holds the file's lines alone and is complete now: it is saved
            // (flushed to the disk and put in place) while the route's own points are computed,
            // which touch the writer no more. A KML file takes their placemarks.
            if (!writer.IsKml()) {
                try {
                    earlySave = std::async(std::launch::async,
                                           [&writer, &earlySaveError] { return writer.Finish(earlySaveError); });
                } catch (const std::system_error&) {
                    // Without a thread to spare, the file is saved at the end as a KML file is.
                }
            }
        }
        const int32_t n = A.Count();
        if (n < 2) {
            if (reader.Positions() == 0)
                notice = L("Nenhuma posição válida no arquivo de percurso: ") + PathShown(GetPathFileName(job.routePath));
            else
                notice = L("Menos de 2 pontos do percurso dentro da imagem");
            throw RouteRunEnd::NoResult;
        }

        // Pass 2.
        const size_t size = static_cast<size_t>(n) + 1;
        A.RouteMargin.assign(size, 0);
        A.RouteDistance.assign(size, 0);
        A.RouteOdometer.assign(size, 0);
        A.RouteAzimuth.assign(size, 0);
        A.RouteElevAngle.assign(size, 0);
        A.RouteAltitude.assign(size, 0);
        A.RouteLineOfSight.assign(size, 0);
        A.RoutePath.assign(size, 0);
        A.RouteNoData.assign(size, 0);
        A.RouteAntGain.assign(size, 0);
        progress(0, n);
        const bool kml = writer.IsKml();
        const double yellow = LastRouteRun.yellow, green = LastRouteRun.green;
        std::vector<PointResult> results;
        noDataPoints = 0;
        const Clock::time_point pointsStart = Clock::now();
        const RowRun run = ComputePoints(
            in, readers, n, perRow,
            [&](int64_t c, float& lon, float& lat, float& alt, bool& hasAlt) {
                const size_t i = static_cast<size_t>(c) + 1;
                lon = A.RouteLon[i];
                lat = A.RouteLat[i];
                alt = A.RouteFileAlt[i];
                hasAlt = A.HasFileAltitude(i);
            },
            results,
            [&](int64_t c, PointResult& r) {
                const size_t i = static_cast<size_t>(c) + 1;
                if (kml && r.path)
                    r.text = RouteDataWriter::PlacemarkLines(A.RouteLon[i], A.RouteLat[i], A.RouteFileAlt[i] + antennaB,
                                                             static_cast<double>(r.margin) + threshold,
                                                             RouteLevelClass(r.margin, yellow, green),
                                                             A.HasFileAltitude(i));
            },
            [&](int64_t c) {
                const size_t i = static_cast<size_t>(c) + 1;
                PointResult& r = results[static_cast<size_t>(c)];
                tell(r.outcome);
                A.RouteAltitude[i] = r.altitude;
                if (r.path) {
                    A.RouteDistance[i] = r.distance;
                    A.RouteAzimuth[i] = r.azimuth;
                    A.RouteElevAngle[i] = r.elevAngle;
                    A.RouteMargin[i] = r.margin;
                    A.RouteLineOfSight[i] = r.los;
                    A.RoutePath[i] = 1;
                    A.RouteAntGain[i] = r.gain;
                }
                A.RouteNoData[i] = r.voidSamples;
                if (r.noData) ++noDataPoints;
                if (i > 1) {
                    if (A.RouteSegmentStart[i] == 1) {
                        A.RouteOdometer[i] = A.RouteOdometer[i - 1];
                    } else {
                        A.RouteOdometer[i] =
                            static_cast<float>(A.RouteOdometer[i - 1] + RouteOdometerStep(A.Point(i), A.Point(i - 1)));
                    }
                }
                // A point without a path has no level to show.
                if (kml && r.path) writer.WritePlacemarkLines(r.text);
                std::string().swap(r.text);  // freed as the run goes, not all at its end
                progress(static_cast<double>(i), n);
                return maybeYield();
            });
        out.pointsSeconds = std::chrono::duration<double>(Clock::now() - pointsStart).count();
        out.workers = std::max(out.workers, run.workers);
        out.sharedReaderRows += run.sharedReaderRows;
        if (run.failed) throw std::runtime_error("point computation");
        if (run.stopped) throw RouteRunEnd::Stopped;
        mobile.Restore();
        if (job.draw) job.draw();
        if (job.inspectFirst) job.inspectFirst();
        out.end = BusyState != 0 ? RouteRunEnd::Completed : RouteRunEnd::Stopped;
    } catch (RouteRunEnd e) {
        out.end = e;
    } catch (...) {
        out.end = RouteRunEnd::Failed;
    }
    mobile.Restore();
    std::string writeError;
    bool saved = true;
    if (earlySave.valid()) {
        saved = earlySave.get();
        writeError = earlySaveError;
    }
    out.records = writer.Records();
    writer.SetFileAltitudes(TrackHasFileAltitudes(reader));
    if (saved) {
        saved = writer.Finish(writeError);  // nothing left to do after the early save
    }
    if (!saved && message.empty()) message = writeError;
    if (!writeError.empty() && out.end == RouteRunEnd::Completed) out.end = RouteRunEnd::Failed;
    out.message = message;
    // What the reader refused, and why a run gave nothing, in the status line.
    auto add = [&](const std::string& text) {
        if (!text.empty()) notice += (notice.empty() ? "" : "; ") + text;
    };
    // The file's own counts, in file points, as best sites tells them.
    PositionFileCounts fileCounts = reader.Counts();
    fileCounts.implausibleAlt = implausibleFile;
    add(PositionFileNotice(fileCounts));
    // Counted in route points (the file's counts above are in file points).
    if (noDataPoints > 0)
        add(L("Pontos sem dados de elevação no perfil (sem nível): ") + std::to_string(noDataPoints) + L(" de ") +
            std::to_string(A.Count()) + L(" pontos do percurso"));
    out.notice = notice;
    if (!notice.empty()) SetStatusText(notice);
    // One message for a route file that cannot be read or route data that cannot be saved.
    if (!message.empty()) LangMsgBox(message, mb::Exclamation | mb::OKOnly);
    progress(0, 1);
    BusyState = 0;
    return out;
}

}  // namespace vantrel
