// The visual coverage engine: line-of-sight radials (on the machine's cores) and their painting
// (hexagonal cells and outlines) into a picture window's box, which needs the widget layer.
#include "coverage/visual.h"

#include <QPoint>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/uiservices.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "coverage/handover.h"
#include "coverage/paintplan.h"
#include "coverage/polar.h"
#include "geo/georef.h"
#include "network/moveunit.h"
#include "network/nettables.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "toolkit/picturebox.h"

namespace vantrel {

VisualRunStats LastVisualStats;

namespace {

constexpr int kCopyPen = 13, kMaskPen = 9;
constexpr int kSolidPen = 0, kNullPen = 5;
constexpr int kSolidFill = 0;

// A direction of a radial: the unit vector (cos, sin) of deg, in picture pixels with y downward.
struct Direction {
    double x = 0, y = 0;
    explicit Direction(float deg) {
        const double rad = static_cast<double>(deg) * kDegToRad;
        x = std::cos(rad);
        y = std::sin(rad);
    }
};

// The point at r pixels from the observer (px, py) along dir, rounded halves to even.
QPoint RadialPoint(double r, const Direction& dir, float px, float py) {
    auto toInt = [](double v) { return static_cast<int>(std::clamp(RoundHalfEven(v), -1.0e9, 1.0e9)); };
    return QPoint(toInt(px + r * dir.x), toInt(py + r * dir.y));
}

}  // namespace

VisualGeometry VisualRadialGeometry(int w, int h, float mapSizeKm, float px, float py, float dMinKm, float dMaxKm) {
    VisualGeometry g;
    if (h <= 0 || !(mapSizeKm > 0)) return g;
    // The farthest grid corner limits the range (the polar coverage's reach).
    const float reachKm = PolarRadialGeometry(w, h, mapSizeKm, px, py, dMaxKm).rangeKm;
    g.dMaxKm = std::max(0.01f, reachKm);
    g.dMinKm = std::max(0.001f, dMinKm < g.dMaxKm ? dMinKm : g.dMaxKm);
    const double perKm = h / static_cast<double>(mapSizeKm);
    g.samples = static_cast<int32_t>(RoundHalfEven(std::max(2.0, static_cast<double>(g.dMaxKm) * perKm)));
    g.first = static_cast<int32_t>(RoundHalfEven(std::max(1.0, static_cast<double>(g.dMinKm) * perKm)));
    g.stepM = g.dMaxKm / static_cast<float>(g.samples) * 1000.0f;
    return g;
}

void VisualTestRadial(const VisualSight& s, float azDeg, VisualRadial& out) {
    const int32_t n = s.geo.samples;
    if (out.visible.size() != static_cast<size_t>(n) + 1) out.visible.assign(static_cast<size_t>(n) + 1, 0);
    out.count = 0;
    out.voids = 0;
    const Direction dir(azDeg - 90.0f);
    const float k = static_cast<float>(1.0 / kVisualDropDivisorM);
    double horizon = -1e99;
    bool voidMet = false;
    for (int32_t j = 1; j <= n; ++j) {
        const double x = RoundHalfEven(s.px + j * dir.x);
        const double row = s.H - RoundHalfEven(s.py + j * dir.y);
        if (x < 0 || x > s.W || row < 0 || row > s.H) break;
        if (voidMet || GridVoidAt(static_cast<float>(x), static_cast<float>(row))) {
            voidMet = true;
            if (j >= s.geo.first) ++out.voids;
            continue;
        }
        const float d = static_cast<float>(j) * s.geo.stepM;
        const float drop = d * d * k;
        float altitude = 0;
        uint8_t landClass = 0;
        GridElevation(static_cast<float>(x), static_cast<float>(row), altitude, landClass);
        const float h = altitude + GetClutterHeight(landClass) - drop - s.eyeM;
        const double t = static_cast<double>(h) / d;
        if (t > horizon) horizon = t;
        const float target = s.aboveGround ? h + s.targetM : s.targetM - drop - s.eyeM;
        const float tt = target / d;
        const bool hidden = static_cast<float>(horizon) > tt || j < s.geo.first || tt < s.tanMin || tt > s.tanMax;
        out.visible[static_cast<size_t>(j)] = hidden ? 0 : 1;
        out.count = j;
    }
}

namespace {

// The painting goes onto the picture, and Stop is seen, every this many radials.
constexpr int kPaintEvery = 10;
// Claims of radials tested ahead of the painting, per thread: a thread the system leaves waiting
// holds up its own radials only.
constexpr int kWindowPerThread = 16;
// Radials a thread claims at once: one radial is tens of microseconds of work, so claiming them
// singly spends much of a loaded machine's time handing the lock around.
constexpr int kClaim = 4;
// A batch this large goes onto the picture before the next tenth radial.
constexpr size_t kBatchSpans = size_t{1} << 20;
// Batches from this size on are painted in bands on all cores. A tenth of radials is far smaller
// (tens of thousands of spans, a fraction of a millisecond on one thread), and bands handed to
// threads the system leaves waiting would hold the painting up.
constexpr size_t kBandedBatchSpans = size_t{1} << 18;

// What the planning of a run's painting reads, fixed at its start.
struct VisualPaint {
    float px = 0, py = 0;         // observer pixel
    float half = 0;               // half the azimuth step: the cell's half width
    int32_t first = 1;            // F: outlines along a radial start after it
    bool fill = false;            // Plot.Area bit 0
    bool outline = false;         // Plot.Contour above 0
    QRgb fillColour = 0;
    int fillMode = kCopyPen;
    RasterPen outlinePen;         // the pen the outlines are drawn with
    PictureBox::DeviceMapping toDevice;
    QRect clip;
};

constexpr uint8_t kInner = 1, kSide = 2;  // the outlines of a cell: along the radial, across to the one before
[[maybe_unused]] constexpr uint8_t kFromFills = 0, kFromInner = 1, kFromSides = 2;

// One radial on its way from the line-of-sight test to the picture: its visibility, each drawn
// cell's fill and the outlines along the radial as pixel spans (worked out beside the test), the
// cells whose visibility differs from the radials before (the ordered pass), and then its painting
// in order as runs of those spans, with the lines across worked out where they are drawn.
struct VisualSlot {
    int radial = -1;
    bool tested = false, ready = false, failed = false;
    VisualRadial sight;
    std::vector<uint8_t> lines;      // per sample j: kInner | kSide
    std::vector<uint32_t> fillEnd;   // per j: the fills of the cells up to j end here in `fills`
    std::vector<uint32_t> innerEnd;  // per j: the outlines along the radial up to j end here in `inner`
    std::vector<QPoint> corners;     // with outlines, per j: corners 0, 1 and 4 of the cell
    std::vector<RasterSpan> fills, inner, sides;
    RadialPaintPlan plan;  // lists kFromFills, kFromInner, kFromSides
    // What drawing the radial's outlines one by one leaves in the box: the end of the last line,
    // drawn at sample lastOutline (0: none).
    int lastOutline = 0;
    QPoint position;
};

// The spans of an outline from a to b (positions in the box's scale).
void OutlineSpans(const VisualPaint& p, QPoint a, QPoint b, std::vector<RasterSpan>& out) {
    const QPoint da = p.toDevice(a.x(), a.y()), db = p.toDevice(b.x(), b.y());
    LineSpans(da.x(), da.y(), db.x(), db.y(), p.outlinePen, false, p.clip, out);
}

// Radial s.sight's cells toward azimuth azDeg: the fills of its visible cells and its outlines
// along the radial (where the visibility changes from the sample before; F >= 1, so that sample
// is always the radial's own) as spans, and the corners of its lines across.
void PlanCells(const VisualPaint& p, float azDeg, VisualSlot& s) {
    const int32_t n = s.sight.count;
    const size_t size = static_cast<size_t>(n) + 1;
    s.lines.assign(size, 0);
    s.fillEnd.assign(size, 0);
    s.innerEnd.assign(p.outline ? size : 0, 0);
    s.corners.assign(p.outline ? 3 * size : 0, QPoint());
    s.fills.clear();
    s.inner.clear();
    if (!p.fill && !p.outline) return;
    const float c = azDeg - 90.0f;
    const Direction dc(c), dl(c - p.half), dr(c + p.half);
    QPoint cell[6];
    // The outer corners of a drawn cell (distance j + 0.5) are the inner ones of the next
    // (distance (j + 1) - 0.5, the same number): they are worked out once.
    bool outerKnown = false;
    uint8_t previous = 0;
    for (int32_t j = 1; j <= n; ++j) {
        const size_t k = static_cast<size_t>(j);
        const uint8_t v = s.sight.visible[k];
        const bool filled = p.fill && v;
        if (filled || p.outline) {
            const double r1 = j - 0.5, r2 = j + 0.5;
            if (outerKnown) {
                cell[0] = cell[1];
                cell[5] = cell[2];
                cell[4] = cell[3];
            } else {
                cell[0] = RadialPoint(r1, dl, p.px, p.py);
                cell[4] = RadialPoint(r1, dr, p.px, p.py);
                cell[5] = RadialPoint(r1, dc, p.px, p.py);
            }
            cell[1] = RadialPoint(r2, dl, p.px, p.py);
            cell[2] = RadialPoint(r2, dc, p.px, p.py);
            cell[3] = RadialPoint(r2, dr, p.px, p.py);
            outerKnown = true;
            if (filled) PolygonFillSpans(cell, 6, p.clip, p.fillColour, s.fills);
            if (p.outline) {
                if (v != previous && j > p.first) {
                    s.lines[k] = kInner;
                    OutlineSpans(p, cell[0], cell[5], s.inner);
                    OutlineSpans(p, cell[5], cell[4], s.inner);
                }
                s.corners[3 * k] = cell[0];
                s.corners[3 * k + 1] = cell[1];
                s.corners[3 * k + 2] = cell[4];
                previous = v;
            }
        } else {
            outerKnown = false;
        }
        s.fillEnd[k] = static_cast<uint32_t>(s.fills.size());
        if (p.outline) s.innerEnd[k] = static_cast<uint32_t>(s.inner.size());
    }
}

// The ordered pass of radial i (radials in order): the cells whose visibility differs from that
// of the last radial before i reaching so far get their line across; `across` keeps, per sample,
// the visibility of the last radial that reached it.
void MarkSides(int i, VisualSlot& s, std::vector<uint8_t>& across) {
    for (int32_t j = 1; j <= s.sight.count; ++j) {
        const size_t k = static_cast<size_t>(j);
        const uint8_t v = s.sight.visible[k];
        if (i > 0 && v != across[k]) s.lines[k] |= kSide;
        across[k] = v;
    }
}

// The radial's painting in the order of drawing its cells one by one: the fills cell by cell,
// each cell's outlines (along, then across) after the fills up to it.
void PlanRuns(const VisualPaint& p, VisualSlot& s) {
    s.plan.Clear();
    s.sides.clear();
    s.lastOutline = 0;
    s.position = QPoint();
    auto add = [&](uint8_t source, int mode, size_t from, size_t n) { s.plan.Add(source, mode, from, n); };
    auto fillsUpTo = [&](int32_t j) { s.plan.FillsUpTo(s.fillEnd[static_cast<size_t>(j)], p.fillMode); };
    const int32_t n = s.sight.count;
    if (p.outline)
        for (int32_t j = 1; j <= n; ++j) {
            const size_t k = static_cast<size_t>(j);
            const uint8_t lines = s.lines[k];
            if (lines == 0) continue;
            fillsUpTo(j);
            const QPoint* corner = &s.corners[3 * k];
            if (lines & kInner) add(kFromInner, p.outlinePen.mode, s.innerEnd[k - 1], s.innerEnd[k] - s.innerEnd[k - 1]);
            if (lines & kSide) {
                const size_t from = s.sides.size();
                OutlineSpans(p, corner[0], corner[1], s.sides);
                add(kFromSides, p.outlinePen.mode, from, s.sides.size() - from);
            }
            s.position = corner[(lines & kSide) ? 1 : 2];
            s.lastOutline = j;
        }
    if (n > 0) fillsUpTo(n);
}

// Radials tested and planned on worker threads a bounded window ahead of the painting. A radial
// is tested and its cells planned on its own; once every radial up to it is tested, the ordered
// pass (a few steps under the lock) marks its lines across, and the thread that made the pass
// plans its painting. The user-interface thread takes planned radials in order; while its next
// one is not ready it tests radials too, so that the run's threads are the workers and itself.
class VisualPipeline : public RadialHandOver {
public:
    VisualPipeline(const VisualSight& sight, const VisualPaint& paint, const std::vector<float>& azimuth,
                   int threads)
        : sight_(sight), paint_(paint), azimuth_(azimuth), count_(static_cast<int>(azimuth.size())) {
        window_ = std::max(8, threads * kWindowPerThread) * kClaim + kPaintEvery + 2;
        slots_.resize(static_cast<size_t>(std::min(window_, count_)));
        window_ = static_cast<int>(slots_.size());
        across_.assign(static_cast<size_t>(sight.geo.samples) + 1, 0);
        for (int t = 1; t < threads; ++t) workers_.emplace_back([this] { Work(); });
    }
    ~VisualPipeline() { Stop(); }

    // Waits for radial i planned (letting window events through at least every 100 ms), testing
    // radials meanwhile, and hands it out.
    VisualSlot& Get(int i) {
        std::unique_lock<std::mutex> lock(mutex_);
        VisualSlot& slot = Slot(i);
        WaitUntil(
            lock, [&] { return slot.radial == i && slot.ready; },
            [&](std::unique_lock<std::mutex>& l) { return RunTask(l); });
        return slot;
    }

private:
    VisualSlot& Slot(int i) { return slots_[static_cast<size_t>(i % window_)]; }
    // Under the lock: the next radial's slot is free once the radial a window before it is painted.
    bool CanTest() const {
        return !stop_ && next_ < count_ && next_ <= static_cast<int64_t>(released_) + window_;
    }

    // Under `lock`: plans the painting of up to kClaim radials through the ordered pass, or else
    // tests the next radials (up to kClaim), if any may start, with the lock released, then makes
    // the ordered pass over the radials tested in order so far; false when there was nothing to do.
    bool RunTask(std::unique_lock<std::mutex>& lock) {
        if (planNext_ <= frontier_) {
            // Radials through the ordered pass are planned first, a claim at a time by whichever
            // thread is free, so that those piled up behind a slow one are not left to one thread.
            const int from = planNext_, to = std::min(frontier_, planNext_ + kClaim - 1);
            planNext_ = to + 1;
            lock.unlock();
            for (int k = from; k <= to; ++k) {
                VisualSlot& f = Slot(k);
                if (f.failed) continue;
                try {
                    PlanRuns(paint_, f);
                } catch (...) {
                    f.failed = true;
                }
            }
            lock.lock();
            for (int k = from; k <= to; ++k) Slot(k).ready = true;
            WakePainting(lock);
            return true;
        }
        if (!CanTest()) return false;
        const int first = next_;
        do {
            VisualSlot& s = Slot(next_);
            s.radial = next_;
            s.tested = s.ready = s.failed = false;
            ++next_;
        } while (next_ - first < kClaim && CanTest());
        const int last = next_ - 1;
        lock.unlock();
        for (int i = first; i <= last; ++i) {
            VisualSlot& s = Slot(i);
            const float az = azimuth_[static_cast<size_t>(i)];
            try {
                VisualTestRadial(sight_, az, s.sight);
                PlanCells(paint_, az, s);
            } catch (...) {
                s.failed = true;
            }
        }
        lock.lock();
        for (int i = first; i <= last; ++i) Slot(i).tested = true;
        while (frontier_ + 1 < count_) {
            VisualSlot& f = Slot(frontier_ + 1);
            if (f.radial != frontier_ + 1 || !f.tested) break;
            ++frontier_;
            if (!f.failed && paint_.outline) MarkSides(frontier_, f, across_);
        }
        // More than this thread's next claim to plan: idle workers help.
        if (frontier_ - planNext_ >= kClaim && idle_ > 0) {
            lock.unlock();
            space_.notify_all();
            lock.lock();
        }
        return true;
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            space_.wait(lock, [&] { return stop_ || planNext_ <= frontier_ || next_ >= count_ || CanTest(); });
            --idle_;
            if (stop_ || (next_ >= count_ && planNext_ > frontier_)) return;
            RunTask(lock);
        }
    }

    const VisualSight& sight_;
    const VisualPaint& paint_;
    const std::vector<float>& azimuth_;
    const int count_;
    int window_ = 1;
    std::vector<VisualSlot> slots_;
    std::vector<uint8_t> across_;  // the ordered pass's visibility per sample
    int next_ = 0;       // the next radial to test
    int frontier_ = -1;  // every radial up to it is tested and through the ordered pass
    int planNext_ = 0;   // the next radial through the ordered pass to plan
};

}  // namespace

bool VisualCoverage() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    LastVisualStats = VisualRunStats{};
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return false;
    // The observer: the unit CurrentUnit, else the map cursor.
    float lon = CursorLon, lat = CursorLat, groundM = CursorElevation;
    if (CurrentUnit >= 1 && static_cast<size_t>(CurrentUnit) < Units.size()) {
        if (RefuseUnitWithoutGround(CurrentUnit)) return false;
        const UnitRecord& u = Units[static_cast<size_t>(CurrentUnit)];
        lon = u.Lon;
        lat = u.Lat;
        groundM = u.Elev;
    } else if (CursorGround(groundM) == Ground::NoData) {
        // No eye over a cell without data: said once, the picture left as it is.
        LangMsgBox(NoGroundMessage(), mb::Exclamation | mb::OKOnly);
        return false;
    }
    float px = 0, py = 0;
    if (!LatLonToPixel(pic->Georef(), lon, lat, px, py)) return false;
    const float eyeM = groundM + Plot.SensorH;

    const NetDrawingHold netDrawing;  // the network drawing, given back when the coverage ends
    pic = StartCoveragePicture(*pic);
    if (!pic) return false;
    QPointer<frmPic> source = pic;
    QPointer<PictureBox> box = pic->Picture1;

    const TaskBegin begun = BeginTask(11);
    if (begun.refused()) return false;
    const ScopedWorkerSlots runThreads(CoverageThreads);

    bool failed = false, stopped = false;
    try {
        const int32_t n = PolarRadialCount(Plot.AztMin, Plot.AztMax, Plot.AztInc);
        if (n < 0 || n > 2147483640) throw std::range_error("azimuth step");
        TaskTotal = static_cast<float>(n);

        VisualSight sight;
        sight.W = ElevGrid.UBoundX();
        sight.H = ElevGrid.UBoundY();
        const float mapSizeKm = MapHeader.MapSizeKm;
        if (sight.H <= 0 || !(mapSizeKm > 0)) throw std::range_error("map");
        sight.px = px;
        sight.py = py;
        sight.eyeM = eyeM;
        sight.targetM = Plot.TargetH;
        sight.aboveGround = VisualAboveGround;
        sight.tanMin = static_cast<float>(std::tan(static_cast<double>(VisualAngleMin) * kDegToRad));
        sight.tanMax = static_cast<float>(std::tan(static_cast<double>(VisualAngleMax) * kDegToRad));
        sight.geo = VisualRadialGeometry(sight.W, sight.H, mapSizeKm, px, py, Plot.DMin, Plot.DMax);
        if (sight.geo.samples < 1) throw std::range_error("samples");

        PictureBox& b = *box;
        const int fillMode = (Plot.Area & 2) ? kCopyPen : kMaskPen;
        b.SetDrawWidth(1);
        b.SetFillStyle(kSolidFill);
        b.SetFillColor(static_cast<uint32_t>(Plot.VisualColor));
        VisualPaint paint;
        paint.px = px;
        paint.py = py;
        paint.half = Plot.AztInc / 2;
        paint.first = sight.geo.first;
        paint.fill = (Plot.Area & 1) != 0;
        paint.outline = Plot.Contour > 0;
        paint.fillColour = VbColorToQRgb(static_cast<uint32_t>(Plot.VisualColor));
        paint.fillMode = fillMode;
        // The outlines' pen: copy, solid, one or two pixels wide; between them the box keeps the
        // fills' mode, no pen and width 1.
        b.SetDrawMode(kCopyPen);
        b.SetDrawStyle(kSolidPen);
        b.SetDrawWidth(std::min<int>(std::max<int>(Plot.Contour, 1), 2));
        paint.outlinePen = b.LinePen(static_cast<uint32_t>(Plot.ColorContour));
        paint.toDevice = b.DeviceMap();
        paint.clip = b.DrawingRect();
        b.SetDrawWidth(1);
        b.SetDrawMode(fillMode);
        b.SetDrawStyle(kNullPen);

        // Azimuth of every radial, summed in single precision as the radials advance.
        const int count = n + 1;
        std::vector<float> azimuth(static_cast<size_t>(count));
        float az = Plot.AztMin;
        for (int i = 0; i < count; ++i) {
            azimuth[static_cast<size_t>(i)] = az;
            az = az + Plot.AztInc;
        }
        GetClutterHeight(0);  // the clutter tables are read before any worker starts

        const int threads = std::max(1, std::min(WorkerSlots(), count));
        VisualPipeline pipeline(sight, paint, azimuth, threads);
        // The planned radials wait in a batch (their runs in painting order, pointing into the
        // radials kept until then) and go onto the picture before each refresh, large batches in
        // horizontal bands on all cores: the same pixels as painting each cell as it comes.
        std::vector<PictureBox::SpanRun> paintRuns;
        size_t batchSpans = 0;
        auto paintBatch = [&] {
            if (!paintRuns.empty() && box) {
                if (batchSpans >= kBandedBatchSpans) {
                    box->GdiPaintSpanRuns(paintRuns);
                } else {
                    for (const PictureBox::SpanRun& run : paintRuns) box->GdiPaintSpans(run.spans, run.count, run.mode);
                }
            }
            paintRuns.clear();
            batchSpans = 0;
        };
        // A failure on the way still leaves the radials before it painted.
        struct PaintAtExit {
            const decltype(paintBatch)& paint;
            ~PaintAtExit() { paint(); }
        } paintAtExit{paintBatch};
        // Time in the painting, up to handing the painted radials' slots back (which wakes
        // waiting workers: under load they take the core from this thread there).

        for (int i = 0; i < count; ++i) {
            VisualSlot& r = pipeline.Get(i);
            if (!box) throw std::runtime_error("picture closed");
            if (r.failed) throw std::runtime_error("radial");
            const Clock::time_point paintStart = Clock::now();
            LastVisualStats.samples += r.sight.count;
            LastVisualStats.voids += r.sight.voids;
            if (r.lastOutline > 0) {
                b.SetCurrentX(r.position.x());
                b.SetCurrentY(r.position.y());
            }
            r.plan.AppendTo(r.fills, r.inner, r.sides, paintRuns);
            batchSpans += r.plan.paintSpans;
            const bool paintNow = i % kPaintEvery == 0 || i == count - 1 || batchSpans >= kBatchSpans;
            if (paintNow) paintBatch();
            LastVisualStats.paintSeconds += std::chrono::duration<double>(Clock::now() - paintStart).count();
            if (paintNow) pipeline.Release(i);
            if (i % kPaintEvery == 0) {
                TaskProgressCallback(i);
                if (box) box->Refresh();
                if (BusyState == 0) {
                    stopped = true;
                    break;
                }
            }
        }
    } catch (const std::exception&) {
        failed = true;
    }

    const bool ranToEnd = !failed && !stopped;
    if (ranToEnd && box) {
        box->Refresh();
        TellCoverageVoids(LastVisualStats.voids);
        KeepCoverageResult(*box, source.data());
    }
    // Clean-up, also after a stop or a failure.
    if (box) {
        box->SetDrawMode(kCopyPen);
        box->SetDrawStyle(kSolidPen);
    }
    if (begun.started()) EndTask();
    LastVisualStats.totalSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    return ranToEnd && box;
}

}  // namespace vantrel
