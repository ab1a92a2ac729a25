// The polar coverage engine: radial computation (worker threads), painting, area, outputs.
// Paints into a picture window's box, so it works with widgets (the keep prompt, the picture).
#include "coverage/polar.h"

#include <QPoint>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/busy.h"
#include "core/dialogs.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/uiservices.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/text.h"
#include "coverage/covcolors.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "coverage/handover.h"
#include "coverage/paintplan.h"
#include "geo/georef.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "link/smeter.h"
#include "network/antenna.h"
#include "network/moveunit.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/legend.h"
#include "pictures/netoverlays.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "toolkit/picturebox.h"

namespace vantrel {

int CoverageThreads = 0;
PolarRunStats LastPolarStats;
bool PolarPrefixReference = false;
bool PolarKeepLevels = false;

namespace {

constexpr int kCopyPen = 13, kMaskPen = 9;
constexpr int kSolidPen = 0, kNullPen = 5;
constexpr int kSolidFill = 0;
constexpr uint32_t kGreen = 0x00FF00, kYellow = 0x00FFFF, kRed = 0x0000FF;
// Radials computed ahead of the painting, per worker thread.
constexpr int kWindowPerThread = 4;
// The painting goes onto the picture, and Stop is seen, every this many radials.
constexpr int kPaintEvery = 10;

double Nearest(double x) { return RoundHalfEven(x); }

// A point of the cell polygon: distance factor k along direction (qx, qy) from the centre.
QPoint CellPoint(double k, float qx, float qy, float cx, float cy) {
    const double x = Nearest(k * qx + cx), y = Nearest(k * qy + cy);
    auto clampInt = [](double v) { return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9)); };
    return QPoint(clampInt(x), clampInt(y));
}

// The fill of a point by the first style that applies: whether it is drawn, its colour, and
// whether it counts for the area.
struct CellFill {
    bool drawn = false;
    uint32_t colour = 0;
    bool counted = false;
};

// The levels and fill settings of a run, read once (the workers plan the fills).
struct PaintLevels {
    float L = 0, U = 0, T = 0;
    float frequencyMHz = 0;
    bool networkStyle = false;
    bool netDrawn[3] = {false, false, false};  // NetStyle bit 0x80 of red, yellow, green
    int32_t colorArea = 0;                     // Plot.ColorArea
    bool upperBound = false;                   // CovOptions' upper bound
    bool solid = false;                        // Plot.Area bit 1
    int16_t thresholdMode = 0;                 // Plot.ThresholdMode
    float covLow = 0, covHigh = 0;             // CovLevelLow, CovLevelHigh
};

// The rainbow index of a position between the lower and upper plot level; equal levels take the
// top colour at or above them and colour 0 below.
double RainbowIndex(double value, double low, double high) {
    const int top = std::clamp<int>(RainbowColorCount, 3, 12) - 1;
    if (high == low) return value >= low ? top : 0;
    return (value - low) / (high - low) * (RainbowColorCount - 2) + 1;
}

CellFill FillOf(float v, const PaintLevels& lv) {
    CellFill f;
    if (lv.networkStyle) {
        if (v >= lv.U) return {lv.netDrawn[2], kGreen, true};
        if (v >= lv.L) return {lv.netDrawn[1], kYellow, true};
        return {lv.netDrawn[0], kRed, false};
    }
    if (lv.colorArea != 0) {
        if (v >= lv.L && !(v >= lv.U && lv.upperBound)) return {true, static_cast<uint32_t>(lv.colorArea), true};
        return f;
    }
    if (lv.thresholdMode != 0) {
        const double k = RainbowIndex(v, lv.L, lv.U);
        return {k >= 1 || !lv.solid, static_cast<uint32_t>(LevelColor(static_cast<float>(k))), k > 0};
    }
    const int16_t S = SUnitValue(v + lv.T, v, lv.frequencyMHz);
    const uint32_t colour =
        S == 0 ? static_cast<uint32_t>(RainbowColors[0])
               : static_cast<uint32_t>(LevelColor(static_cast<float>(RainbowIndex(S, lv.covLow, lv.covHigh))));
    return {S >= 1 || !lv.solid, colour, S != 0};
}

// The directions of a radial's cells: along the radial (u) and its two side edges (v, w).
struct CellFrame {
    float ux, uy, vx, vy, wx, wy;
};
CellFrame FrameOf(float az, float s, float h) {
    const double dir = (static_cast<double>(az) - 90.0) * kDegToRad;
    const double dv = (static_cast<double>(az) - 90.0 - h) * kDegToRad;
    const double dw = (static_cast<double>(az) - 90.0 + h) * kDegToRad;
    return {static_cast<float>(s * std::cos(dir)), static_cast<float>(s * std::sin(dir)),
            static_cast<float>(s * std::cos(dv)),  static_cast<float>(s * std::sin(dv)),
            static_cast<float>(s * std::cos(dw)),  static_cast<float>(s * std::sin(dw))};
}
// The hexagon of point m, in the drawing order.
void CellOf(int m, const CellFrame& q, float cx, float cy, QPoint cell[6]) {
    cell[0] = CellPoint(m - 0.5, q.vx, q.vy, cx, cy);
    cell[1] = CellPoint(m + 0.5, q.vx, q.vy, cx, cy);
    cell[2] = CellPoint(m + 0.5, q.ux, q.uy, cx, cy);
    cell[3] = CellPoint(m + 0.5, q.wx, q.wy, cx, cy);
    cell[4] = CellPoint(m - 0.5, q.wx, q.wy, cx, cy);
    cell[5] = CellPoint(m - 0.5, q.ux, q.uy, cx, cy);
}
// Points m <= f of a radial of `count` points are not drawn.
float FirstDrawnAfter(int count, float dMinPx) {
    return std::max(1.0f, std::min(static_cast<float>(count - 1), dMinPx));
}

constexpr uint8_t kCellDrawn = 1, kCellCounted = 2, kCellAlong = 4;

// Everything fixed once per run that the radial computation reads.
struct PolarRun {
    float cx = 0, cy = 0;
    int W = 0, H = 0;
    float mapSizeKm = 0;
    float s = 0;
    int P = 0;
    float G = 0;
    float antAztDeg = 0, antElvDeg = 0;
    int16_t slot = 0;
    int16_t net = 0;
    float centreElevM = 0;
    uint8_t centreClass = 0;
    PropagationRecord record;   // the inputs SetLinkBudget left
    LRnewFunction entry = nullptr;
    bool writeData = false;
    PictureGeoref georef;
    std::vector<float> azimuthDeg;  // per radial, summed in single precision
    // Painting: the cells' fills are worked out with the radial, against the picture's rectangle.
    PaintLevels levels;
    float halfStepDeg = 0;          // half the azimuth step: the cell's half width
    float dMinPx = 0;               // points up to here are not drawn
    bool fillCells = false;         // Plot.Area bit 0
    bool outlines = false;          // Plot.Contour above 0
    int fillMode = kCopyPen;        // the draw mode of the fills
    QRect clip;
    RasterPen outlinePen;           // the pen of the outlines
    PictureBox::DeviceMapping toDevice;
};

// One radial's computed points (index m = 1..count; element 0 unused).
struct RadialResult {
    int radial = -1;
    int count = 0;
    int voidFrom = 0;             // the first point whose profile rests on a cell without data (0: none)
    int voidPoints = 0;           // drawn points from there on: no level, left unpainted
    double stepM = 0;
    std::vector<float> level;     // margin over the receiver threshold, dB
    std::vector<float> groundM;   // terrain altitude of the point, m
    std::vector<float> lat, lon;  // position of the point (write-data only)
    std::vector<uint8_t> placed;  // the position converted
    // Per point m: its fill (drawn, counted, colour) and where its spans end in `spans`.
    std::vector<uint8_t> fill;        // kCellDrawn | kCellCounted | kCellAlong
    std::vector<uint8_t> state;       // outline state: above the lower level, with outlines
    std::vector<int32_t> lastDrawn;   // the last drawn point up to m (0: none)
    std::vector<uint32_t> colour;     // program colour of a drawn cell
    std::vector<uint32_t> spanEnd;
    std::vector<RasterSpan> spans;
    // With outlines, per drawn point m: the spans of its two lines along the radial (only where
    // the state changes along it) end in `outline` at alongEnd[m]; corners 0, 1 and 4 of its
    // hexagon are corners[3 m .. 3 m + 2] (the line across to the radial before runs from
    // corner 0 to 1; it is drawn, and worked out, only where the painting finds the state
    // changed across).
    std::vector<uint32_t> alongEnd;
    std::vector<RasterSpan> outline;
    std::vector<QPoint> corners;
    // The radial's painting in order (PlanPainting, once the radial before is known): runs of
    // `spans`, `outline` and `across` (the lines across to the radial before), and what drawing
    // them one by one leaves in the box: the current position of the last outline, drawn at
    // point lastOutline (0: none).
    RadialPaintPlan plan;  // lists kFromSpans, kFromOutline, kFromAcross
    std::vector<RasterSpan> across;
    int lastOutline = 0;
    QPoint position;
    bool planned = false;
    ModelOutcome outcome;
    bool failed = false;          // the computation threw
    bool planFailed = false;      // the planning threw
};

constexpr uint8_t kFromSpans = 0, kFromOutline = 1, kFromAcross = 2;

// The spans of an outline from a to b (scale positions of the picture box).
void OutlineSpans(const PolarRun& run, QPoint a, QPoint b, std::vector<RasterSpan>& out) {
    const QPoint da = run.toDevice(a.x(), a.y()), db = run.toDevice(b.x(), b.y());
    LineSpans(da.x(), da.y(), db.x(), db.y(), run.outlinePen, false, run.clip, out);
}

// What painting a radial's drawn points (m > f) takes, worked out beside its computation: each
// point's fill as spans, its outline state, and the outline lines along the radial as spans.
void PlanCells(const PolarRun& run, float az, RadialResult& out) {
    const CellFrame q = FrameOf(az, run.s, run.halfStepDeg);
    const float f = FirstDrawnAfter(out.count, run.dMinPx);
    QPoint cell[6];
    uint8_t previous = 0;
    int lastDrawn = 0;
    auto line = [&](QPoint a, QPoint b) { OutlineSpans(run, a, b, out.outline); };
    for (int m = 1; m <= out.count; ++m) {
        const size_t k = static_cast<size_t>(m);
        const uint8_t state = (run.outlines && out.level[k] > run.levels.L) ? 1 : 0;
        out.state[k] = state;
        if (m > f) {
            CellFill fill;
            if (run.fillCells) {
                fill = FillOf(out.level[k], run.levels);
                out.fill[k] = (fill.drawn ? kCellDrawn : 0) | (fill.counted ? kCellCounted : 0);
            }
            if (previous != state) out.fill[k] |= kCellAlong;
            if (fill.drawn || run.outlines) CellOf(m, q, run.cx, run.cy, cell);
            if (fill.drawn) {
                out.colour[k] = fill.colour;
                lastDrawn = m;
                PolygonFillSpans(cell, 6, run.clip, VbColorToQRgb(fill.colour), out.spans);
            }
            if (run.outlines) {
                if (previous != state) {
                    line(cell[0], cell[5]);
                    line(cell[5], cell[4]);
                }
                out.corners[3 * k] = cell[0];
                out.corners[3 * k + 1] = cell[1];
                out.corners[3 * k + 2] = cell[4];
            }
        }
        out.lastDrawn[k] = lastDrawn;
        out.spanEnd[k] = static_cast<uint32_t>(out.spans.size());
        if (run.outlines) out.alongEnd[k] = static_cast<uint32_t>(out.outline.size());
        previous = state;
    }
}

// The outline state the radials after r see at point P (the last point a radial can reach):
// r's own where it reaches P, else the one before it (`before`: that of the radial before r).
uint8_t StateAtLastPoint(const PolarRun& run, const RadialResult& r, uint8_t before) {
    return r.count >= run.P && run.P >= 1 ? r.state[static_cast<size_t>(run.P)] : before;
}

// The order of radial r's painting: the fills point by point, each outline after the fills up
// to its point; a line across to the radial before where the outline state changed across.
// `before` is the radial before (null for the first) and stateAtP the state the radials before
// `before` left at point P (StateAtLastPoint). It reads no more of other radials than `before`'s
// states, so several radials are planned at once.
void PlanPainting(const PolarRun& run, const RadialResult* before, uint8_t stateAtP, RadialResult& r) {
    r.plan.Clear();
    r.across.clear();
    r.lastOutline = 0;
    r.position = QPoint();
    const int count = r.count;
    const float f = FirstDrawnAfter(count, run.dMinPx);
    int first = 1;  // the first drawn point: m > f
    while (first <= count && !(first > f)) ++first;
    auto add = [&](uint8_t source, int mode, size_t from, size_t n) { r.plan.Add(source, mode, from, n); };
    auto fillsUpTo = [&](int m) { r.plan.FillsUpTo(r.spanEnd[static_cast<size_t>(m)], run.fillMode); };
    // The state the radial before left at point m: its own where it reached m, else none, except
    // at P, which keeps the state of the last radial that reached it.
    auto stateBefore = [&](int m) -> uint8_t {
        if (before && m <= before->count) return before->state[static_cast<size_t>(m)];
        return m < run.P ? 0 : stateAtP;
    };
    if (run.outlines)
        for (int m = first; m <= count; ++m) {
            const size_t k = static_cast<size_t>(m);
            const bool along = (r.fill[k] & kCellAlong) != 0;
            const bool crossed = before && stateBefore(m) != r.state[k];
            if (!along && !crossed) continue;
            fillsUpTo(m);
            const QPoint* corner = &r.corners[3 * k];
            if (along) add(kFromOutline, run.outlinePen.mode, r.alongEnd[k - 1], r.alongEnd[k] - r.alongEnd[k - 1]);
            if (crossed) {
                const size_t from = r.across.size();
                OutlineSpans(run, corner[0], corner[1], r.across);
                add(kFromAcross, run.outlinePen.mode, from, r.across.size() - from);
            }
            r.position = corner[crossed ? 1 : 2];
            r.lastOutline = m;
        }
    if (count > 0) fillsUpTo(count);
}

// Radial i: the terrain profile along it, one per-point model run, and every point's level.
void ComputeRadial(const PolarRun& run, int i, PropagationBuffers& buf, RadialResult& out) {
    out.radial = i;
    out.count = 0;
    out.voidFrom = 0;
    out.voidPoints = 0;
    out.failed = false;
    out.outcome = ModelOutcome{};
    const float a = run.azimuthDeg[static_cast<size_t>(i)];
    const double dir = (static_cast<double>(a) - 90.0) * kDegToRad;
    const float ux = static_cast<float>(run.s * std::cos(dir));
    const float uy = static_cast<float>(run.s * std::sin(dir));
    const size_t used = 4 + static_cast<size_t>(run.P);
    std::fill_n(buf.PathLoss.begin(), used, 0.0);
    std::fill_n(buf.PathProfile.begin(), used, 0.0);
    std::fill_n(buf.PathLandCover.begin(), used, uint8_t{0});
    buf.Propagation = run.record;
    int count = 0;
    for (int m = 1; m <= run.P; ++m) {
        const float x = static_cast<float>(Nearest(static_cast<float>(m * ux + run.cx)));
        const float y = static_cast<float>(run.H - Nearest(static_cast<float>(m * uy + run.cy)));
        float altitude = 0;
        uint8_t landClass = 0;
        if (!GridElevation(x, y, altitude, landClass)) break;
        if (out.voidFrom == 0 && GridVoidAt(x, y)) out.voidFrom = m;
        buf.PathProfile[static_cast<size_t>(3 + m)] = altitude;
        buf.PathLandCover[static_cast<size_t>(3 + m)] = landClass;
        ++count;
    }
    // Every point from the first sample without data on has that sample in its profile: no level
    // there. The radial ends before it, as at the map's edge, and its drawn points are counted.
    if (out.voidFrom > 0) {
        const float f = FirstDrawnAfter(count, run.dMinPx);
        int first = 1;
        while (first <= count && !(first > f)) ++first;
        out.voidPoints = std::max(0, count - std::max(first, out.voidFrom) + 1);
        count = out.voidFrom - 1;
    }
    const float stepM = run.s * run.mapSizeKm / static_cast<float>(run.H) * 1000;
    buf.PathProfile[1] = count;
    buf.PathProfile[2] = stepM;
    buf.PathProfile[3] = run.centreElevM;
    buf.PathLandCover[3] = run.centreClass;
    out.count = count;
    out.stepM = stepM;
    out.level.assign(static_cast<size_t>(count) + 1, 0.0f);
    out.groundM.assign(static_cast<size_t>(count) + 1, 0.0f);
    if (run.writeData) {
        out.lat.assign(static_cast<size_t>(count) + 1, 0.0f);
        out.lon.assign(static_cast<size_t>(count) + 1, 0.0f);
        out.placed.assign(static_cast<size_t>(count) + 1, 0);
    }
    out.fill.assign(static_cast<size_t>(count) + 1, 0);
    out.state.assign(static_cast<size_t>(count) + 1, 0);
    out.lastDrawn.assign(static_cast<size_t>(count) + 1, 0);
    out.colour.assign(static_cast<size_t>(count) + 1, 0);
    out.spanEnd.assign(static_cast<size_t>(count) + 1, 0);
    out.spans.clear();
    const size_t withOutlines = run.outlines ? static_cast<size_t>(count) + 1 : 0;
    out.alongEnd.assign(withOutlines, 0);
    out.corners.assign(3 * withOutlines, QPoint());
    out.outline.clear();
    if (count < 1) return;
    PropagationContext ctx = buf.Context();
    if (PolarPrefixReference) {
        // One end-to-end run over each prefix: the loss the per-point run must reproduce.
        for (int m = 1; m <= count; ++m) {
            buf.Propagation = run.record;
            buf.PathProfile[1] = m;
            ModelOutcome o;
            ComputeLinkMargin(ctx, run.net, 1, run.entry, o);
            buf.PathLoss[static_cast<size_t>(3 + m)] = buf.Propagation.Loss;
            if (o.failed || o.refusal != 0) out.outcome = o;
        }
        buf.PathProfile[1] = count;
        buf.Propagation = run.record;
    } else {
        ComputeLinkMargin(ctx, run.net, 0, run.entry, out.outcome);
    }
    for (int m = 1; m <= count; ++m) {
        const size_t k = static_cast<size_t>(m);
        const double e = ProfileRayAngle(ctx, static_cast<int16_t>(m), false);
        const double g = AntennaGain(a, static_cast<float>(e), run.antAztDeg, run.antElvDeg, run.slot);
        out.level[k] = static_cast<float>(run.G - buf.PathLoss[k + 3] + g);
        out.groundM[k] = static_cast<float>(buf.PathProfile[k + 3]);
        if (run.writeData) {
            float lon = 0, lat = 0;
            out.placed[k] = PixelToLatLon(run.georef, m * ux + run.cx, m * uy + run.cy, lon, lat) ? 1 : 0;
            out.lon[k] = lon;
            out.lat[k] = lat;
        }
    }
    PlanCells(run, a, out);
}

// Radials computed and planned on worker threads a bounded window ahead of the painting. A
// radial is computed (its levels, fills and outlines, independent of the others); once every
// radial up to it is computed, the ordered pass (a few steps under the lock) carries the outline
// state at the last point along, and the radial's painting is planned against the radial before
// it (PlanPainting), ahead of computing further radials. The user-interface thread takes planned
// radials in order and paints them in batches; while its next radial is not ready it takes part
// in the computing and planning, so that the run's threads are the workers and itself.
class RadialPipeline : public RadialHandOver {
public:
    RadialPipeline(const PolarRun& run, int radials, int threads) : run_(run), radials_(radials) {
        // Four radials a thread, so that a descheduled thread does not hold up the others, and a
        // batch more: the painting releases its radials once a batch.
        window_ = std::max(8, threads * kWindowPerThread) + kPaintEvery + 2;
        batch_ = std::max(1, threads);
        slots_.resize(static_cast<size_t>(window_));
        for (int t = 1; t < threads; ++t) workers_.emplace_back([this] { Work(); });
    }
    ~RadialPipeline() { Stop(); }

    // Waits for radial i planned (letting window events through at least every 100 ms) and hands
    // it out. When it has to wait, it waits until a batch of radials (one a thread) is ready, so
    // that the painting does not wake once a radial, and works on radials meanwhile.
    RadialResult& Get(int i) {
        std::unique_lock<std::mutex> lock(mutex_);
        RadialResult& slot = slots_[static_cast<size_t>(i % window_)];
        if (slot.radial == i && slot.planned) return slot;
        const int last = std::min(i + batch_, radials_ - 1);
        const RadialResult& lastSlot = slots_[static_cast<size_t>(last % window_)];
        WaitUntil(
            lock,
            [&] { return slot.radial == i && slot.planned && lastSlot.radial == last && lastSlot.planned; },
            [&](std::unique_lock<std::mutex>& l) { return RunTask(l, ownBuf_, ownResult_); });
        return slot;
    }

private:
    RadialResult& Slot(int i) { return slots_[static_cast<size_t>(i % window_)]; }
    // Under the lock.
    bool CanCompute() const { return next_ < radials_ && next_ <= released_ + window_; }
    bool Finished() const { return next_ >= radials_ && computing_ == 0 && toPlan_.empty(); }

    // Under the lock: radials computed in order past the frontier get their state at point P and
    // become ready to plan.
    void Advance() {
        while (computed_ + 1 < radials_) {
            const RadialResult& r = Slot(computed_ + 1);
            if (r.radial != computed_ + 1) break;
            ++computed_;
            stateAtP_.push_back(StateAtLastPoint(run_, r, stateAtP_.empty() ? 0 : stateAtP_.back()));
            toPlan_.push_back(computed_);
        }
    }

    // Under `lock`: takes the next task, planning first (it is short and lets the painting on),
    // and runs it with the lock released; false when there is none now.
    bool RunTask(std::unique_lock<std::mutex>& lock, PropagationBuffers& buf, RadialResult& result) {
        if (stop_) return false;
        if (!toPlan_.empty()) {
            const int i = toPlan_.front();
            toPlan_.pop_front();
            // The state at P the radials before i - 1 left.
            const uint8_t stateAtP = i >= 2 ? stateAtP_[static_cast<size_t>(i - 2 - stateBase_)] : 0;
            if (i >= 2) TrimStates(i - 2);
            lock.unlock();
            RadialResult& r = Slot(i);
            const RadialResult* before = i > 0 ? &Slot(i - 1) : nullptr;
            r.planFailed = false;
            if (!r.failed && !(before && before->failed)) {
                try {
                    PlanPainting(run_, before, stateAtP, r);
                } catch (...) {
                    r.planFailed = true;
                }
            }
            lock.lock();
            r.planned = true;
            WakePainting(lock);
            return true;
        }
        if (!CanCompute()) return false;
        const int i = next_++;
        ++computing_;
        lock.unlock();
        try {
            ComputeRadial(run_, i, buf, result);
        } catch (...) {
            result.radial = i;
            result.failed = true;
        }
        if (result.failed) {
            // Nothing of it is read: the painting stops at it.
            result.count = 0;
            result.state.assign(1, 0);
        }
        result.planned = false;
        lock.lock();
        std::swap(Slot(i), result);
        --computing_;
        Advance();
        // The thread plans the first waiting radial next; idle workers may take the rest.
        if (idle_ > 0 && (toPlan_.size() > 1 || Finished())) {
            lock.unlock();
            space_.notify_all();
            lock.lock();
        }
        return true;
    }

    void Work() {
        PropagationBuffers buf;
        RadialResult result;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            space_.wait(lock, [&] { return stop_ || !toPlan_.empty() || CanCompute() || Finished(); });
            --idle_;
            if (stop_) return;
            if (!RunTask(lock, buf, result) && Finished()) return;
        }
    }
    // Under the lock: the states at P of radials before `from` are no longer read.
    void TrimStates(int from) {
        if (from - stateBase_ < 4096) return;
        const size_t drop = static_cast<size_t>(from - stateBase_);
        stateAtP_.erase(stateAtP_.begin(), stateAtP_.begin() + static_cast<std::ptrdiff_t>(drop));
        stateBase_ = from;
    }

    const PolarRun& run_;
    const int radials_;
    int window_ = 2;
    int batch_ = 1;
    std::vector<RadialResult> slots_;
    int next_ = 0;       // the next radial to compute
    int computing_ = 0;  // radials being computed
    int computed_ = -1;  // every radial up to it is computed
    std::deque<int> toPlan_;
    std::vector<uint8_t> stateAtP_;  // StateAtLastPoint of radials stateBase_ .. computed_
    int stateBase_ = 0;
    PropagationBuffers ownBuf_;  // the user-interface thread's
    RadialResult ownResult_;
};

// Threads of a run's pipeline, the user-interface thread included: none (the user-interface
// thread computes alone) for CoverageThreads 1 or a budget of one thread; else CoverageThreads
// when above 1, or the thread budget.
int PipelineThreads() {
    if (CoverageThreads == 1) return 0;
    if (CoverageThreads > 1) return CoverageThreads;
    const int budget = ThreadBudget();
    return budget > 1 ? budget : 0;
}

// A data row of a point: azimuth, distance (km), latitude, longitude, ground altitude, received
// level (dBm) and margin (dB), TAB-separated, CR LF.
std::string DataRow(float azimuthDeg, double distanceKm, float lat, float lon, float groundM, float levelDbm,
                    float marginDb) {
    return PatternNumber(azimuthDeg, "0.0") + "\t" + PatternNumber(distanceKm, "0.000") + "\t" +
           PatternNumber(lat, "0.000000") + "\t" + PatternNumber(lon, "0.000000") + "\t" +
           PatternNumber(groundM, "0.0") + "\t" + PatternNumber(levelDbm, "0.00") + "\t" +
           PatternNumber(marginDb, "0.00") + "\r\n";
}

}  // namespace

int32_t PolarRadialCount(float aztMin, float aztMax, float aztInc) {
    if (!(aztInc > 0) || !std::isfinite(aztInc) || !std::isfinite(aztMin) || !std::isfinite(aztMax)) return -1;
    const double span = aztMax >= aztMin ? static_cast<double>(aztMax) - aztMin
                                         : static_cast<double>(aztMax) + 360 - aztMin;
    const double n = RoundHalfEven(span / aztInc);
    if (!(n >= 0) || n > 2147483646.0) return -1;
    return static_cast<int32_t>(n);
}

PolarGeometry PolarRadialGeometry(int w, int h, float mapSizeKm, float cx, float cy, float dMaxKm) {
    PolarGeometry g;
    if (h <= 0 || !(mapSizeKm > 0)) return g;
    const double dx = std::fabs(cx - w / 2.0) + w / 2.0, dy = std::fabs(cy - h / 2.0) + h / 2.0;
    const double corner = RoundHalfEven(std::sqrt(dx * dx + dy * dy));
    g.rangeKm = std::min(dMaxKm, static_cast<float>(corner * mapSizeKm / h));
    if (!std::isfinite(g.rangeKm) || g.rangeKm < 0) g.rangeKm = 0;
    const double pointsPx = static_cast<double>(g.rangeKm) * h / mapSizeKm;
    g.points = static_cast<int32_t>(RoundHalfEven(std::max(2.0, std::min<double>(ProfileIntervalCap(), pointsPx))));
    g.stepPx = static_cast<float>(pointsPx / g.points);
    return g;
}

std::string PatternNumber(double x, const std::string& pattern) {
    const size_t dot = pattern.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(pattern.size() - dot - 1);
    if (!std::isfinite(x)) return FormatNumber(0, pattern);
    const double scale = std::pow(10.0, decimals);
    const double away = std::round(x * scale) / scale;  // std::round: halves away from zero
    return FormatNumber(away, pattern);
}

bool PolarCoverage() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    LastPolarStats = PolarRunStats{};
    double paintSeconds = 0;
    // Preconditions: nothing changes when they fail.
    const int16_t unitA = LinkUnitA, unitB = LinkUnitB, net = LinkNet;
    if (net == 0 || unitA == unitB || unitA == 0 || unitB == 0) return false;
    if (unitA < 1 || unitB < 1 || static_cast<size_t>(unitA) >= Units.size() ||
        static_cast<size_t>(unitB) >= Units.size() || net < 1 || static_cast<size_t>(net) >= Nets.size())
        return false;
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return false;
    if (RefuseUnitWithoutGround(unitA)) return false;
    const UnitRecord centre = Units[static_cast<size_t>(unitA)];
    float cx = 0, cy = 0;
    if (!LatLonToPixel(pic->Georef(), centre.Lon, centre.Lat, cx, cy)) return false;

    const NetDrawingHold netDrawing;  // the network drawing, given back when the coverage ends
    pic = StartCoveragePicture(*pic);
    if (!pic) return false;
    QPointer<frmPic> source = pic;
    QPointer<PictureBox> box = pic->Picture1;

    const TaskBegin begun = BeginTask(11);
    if (begun.refused()) return false;

    bool failed = false;
    double areaSum = 0;
    int64_t voidPoints = 0;
    double stepM = 0;
    int32_t N = -1;
    bool writeData = false;
    std::vector<std::string> dataRows;
    bool ranToEnd = false;
    PolarRun run;
    try {
        N = PolarRadialCount(Plot.AztMin, Plot.AztMax, Plot.AztInc);
        if (N < 0) throw std::range_error("azimuth step");
        TaskTotal = static_cast<float>(N);

        SetLinkBudget(unitA, unitB, net);
        float G = 0;
        if (CovLinkDir == 0) {
            G = static_cast<float>(NominalSystemGainAB);
            CovReverse = 0;
        } else if (CovLinkDir == 1) {
            G = static_cast<float>(NominalSystemGainBA);
            CovReverse = 1;
        } else if (NominalSystemGainAB > NominalSystemGainBA) {
            G = static_cast<float>(NominalSystemGainBA);
            CovReverse = 1;
        } else {
            G = static_cast<float>(NominalSystemGainAB);
            CovReverse = 0;
        }
        PlotThresholdSet th;
        if (!ConvertPlotThresholds(th, unitA, unitB, net, Plot.ThresholdMode, Plot.ColorArea, CovReverse, CovLevelLow,
                                   CovLevelHigh, static_cast<float>(Propagation.Frequency)))
            throw std::range_error("thresholds");
        PaintLevels lv;
        lv.T = th.RxThreshold;
        lv.L = th.LevelLowRel;
        lv.U = th.LevelHighRel;
        lv.frequencyMHz = static_cast<float>(Propagation.Frequency);
        lv.networkStyle = (CovOptions & covopt::NetworkStyle) != 0;
        if (lv.networkStyle) {
            lv.L = static_cast<float>((NetStyle[0] & 0x7F) - 50);
            lv.U = static_cast<float>((NetStyle[1] & 0x7F) - 50);
        }
        for (int k = 0; k < 3; ++k) lv.netDrawn[k] = (NetStyle[k] & 0x80) != 0;
        lv.colorArea = Plot.ColorArea;
        lv.upperBound = (CovOptions & covopt::UpperBound) != 0;
        lv.solid = (Plot.Area & 2) != 0;
        lv.thresholdMode = Plot.ThresholdMode;
        lv.covLow = CovLevelLow;
        lv.covHigh = CovLevelHigh;

        run.W = ElevGrid.UBoundX();
        run.H = ElevGrid.UBoundY();
        run.mapSizeKm = MapHeader.MapSizeKm;
        if (run.H <= 0 || !(run.mapSizeKm > 0)) throw std::range_error("map");
        const PolarGeometry geo = PolarRadialGeometry(run.W, run.H, run.mapSizeKm, cx, cy, Plot.DMax);
        run.cx = cx;
        run.cy = cy;
        run.s = geo.stepPx;
        run.P = geo.points;
        run.G = G;
        run.antAztDeg = Plot.AntAzt;
        run.antElvDeg = PlotAntElv;
        run.net = net;
        run.centreElevM = centre.Elev;
        {
            float elev = 0;
            uint8_t cls = 0;
            GridElevation(cx, static_cast<float>(run.H) - cy, elev, cls);
            run.centreClass = cls;
        }
        run.record = Propagation;
        run.entry = LRnewEntry();
        run.georef = pic->Georef();
        writeData = (CovOptions & covopt::DataFile) && N <= 360;
        run.writeData = writeData;
        if (writeData) dataRows.assign(static_cast<size_t>(N) + 1, std::string());
        run.slot = LoadAntennaPattern(AntennaFile);
        GetClutterHeight(0);  // the clutter tables are read before any worker starts
        run.azimuthDeg.resize(static_cast<size_t>(N) + 1);
        float a = Plot.AztMin;
        for (int32_t i = 0; i <= N; ++i) {
            run.azimuthDeg[static_cast<size_t>(i)] = a;
            a = a + Plot.AztInc;
        }
        stepM = run.s * run.mapSizeKm / static_cast<float>(run.H) * 1000;

        PictureBox& b = *box;
        b.SetDrawWidth(1);
        b.SetFillStyle(kSolidFill);
        b.SetFillColor(static_cast<uint32_t>(Plot.ColorArea));
        const int fillMode = (Plot.Area & 2) ? kCopyPen : kMaskPen;
        b.SetDrawMode(fillMode);
        b.SetDrawStyle(kNullPen);
        const int outlineWidth = std::max(0, std::min<int>(2, Plot.Contour));
        run.levels = lv;
        run.halfStepDeg = Plot.AztInc / 2;
        run.dMinPx = Plot.DMin / (run.s * run.mapSizeKm / static_cast<float>(run.H));
        run.fillCells = (Plot.Area & 1) != 0;
        run.outlines = Plot.Contour > 0;
        run.fillMode = fillMode;
        b.SetDrawMode(kCopyPen);
        b.SetDrawStyle(kSolidPen);
        if (outlineWidth > 0) b.SetDrawWidth(outlineWidth);
        run.outlinePen = b.LinePen(static_cast<uint32_t>(Plot.ColorContour));
        run.toDevice = b.DeviceMap();
        b.SetDrawWidth(1);
        b.SetDrawMode(fillMode);
        b.SetDrawStyle(kNullPen);
        run.clip = b.DrawingRect();

        // The painting takes the run's thread count too (one thread paints alone).
        const ScopedWorkerSlots painters(CoverageThreads >= 1 ? CoverageThreads : 0);
        const int threads = static_cast<int>(std::min<int64_t>(PipelineThreads(), static_cast<int64_t>(N) + 1));
        std::unique_ptr<RadialPipeline> pipeline;
        if (threads > 1) pipeline = std::make_unique<RadialPipeline>(run, N + 1, threads);
        // Without workers the radials are computed and planned here, kept until painted.
        PropagationBuffers inlineBuf;
        std::vector<RadialResult> inlineResults(pipeline ? 0 : kPaintEvery + 2);
        uint8_t inlineStateAtP = 0;  // StateAtLastPoint of the radials before the one before
        bool toldFailure = false;
        // The planned radials wait in a batch (their runs in painting order, pointing into the
        // radials kept until then) and go onto the picture in horizontal bands on all cores
        // before each refresh: the same pixels as painting each radial as it comes.
        std::vector<PictureBox::SpanRun> paintRuns;
        size_t batchSpans = 0;
        auto paintBatch = [&] {
            if (!paintRuns.empty() && box) box->GdiPaintSpanRuns(paintRuns);
            paintRuns.clear();
            batchSpans = 0;
        };
        constexpr size_t kBatchSpans = size_t{1} << 20;
        // A failure on the way still leaves the radials before it painted.
        struct PaintAtExit {
            const decltype(paintBatch)& paint;
            ~PaintAtExit() { paint(); }
        } paintAtExit{paintBatch};

        bool stopped = false;
        for (int32_t i = 0; i <= N; ++i) {
            RadialResult* got = nullptr;
            if (pipeline) {
                got = &pipeline->Get(i);
            } else {
                RadialResult& r = inlineResults[static_cast<size_t>(i) % inlineResults.size()];
                const RadialResult* before =
                    i > 0 ? &inlineResults[static_cast<size_t>(i - 1) % inlineResults.size()] : nullptr;
                ComputeRadial(run, i, inlineBuf, r);
                PlanPainting(run, before, inlineStateAtP, r);
                if (before) inlineStateAtP = StateAtLastPoint(run, *before, inlineStateAtP);
                got = &r;
            }
            RadialResult& r = *got;
            if (!box) throw std::runtime_error("picture closed");
            if (r.failed || r.planFailed) throw std::runtime_error("radial");
            const Clock::time_point paintStart = Clock::now();
            LastPolarStats.cells += r.count;
            if (PolarKeepLevels)
                LastPolarStats.levels.insert(LastPolarStats.levels.end(), r.level.begin() + 1, r.level.end());
            if (r.outcome.failed && !toldFailure) {
                toldFailure = true;
                TellModelOutcome(r.outcome);
            } else if (r.outcome.refusal != 0) {
                TellModelOutcome(r.outcome);
            }
            const float az = run.azimuthDeg[static_cast<size_t>(i)];
            const int count = r.count;
            const float f = FirstDrawnAfter(count, run.dMinPx);
            int first = 1;  // the first drawn point: m > f
            while (first <= count && !(first > f)) ++first;
            if (writeData)
                for (int m = first; m <= count; ++m) {
                    const size_t k = static_cast<size_t>(m);
                    if (r.placed[k])
                        dataRows[static_cast<size_t>(i)] += DataRow(az, m * r.stepM / 1000, r.lat[k], r.lon[k],
                                                                    r.groundM[k], r.level[k] + lv.T, r.level[k]);
                }
            if (run.fillCells)
                for (int m = first; m <= count; ++m)
                    if (r.fill[static_cast<size_t>(m)] & kCellCounted) areaSum += m - 0.3;
            // The drawn points left without a level: their profile rests on map cells without data.
            voidPoints += r.voidPoints;
            // The box is left as drawing the radial's fills and outlines one by one leaves it: the
            // fill colour of its last drawn point, the position of its last outline, and the mode
            // and pen of whichever of the two came last.
            const int lastDrawn = count > 0 ? r.lastDrawn[static_cast<size_t>(count)] : 0;
            if (lastDrawn > 0) b.SetFillColor(r.colour[static_cast<size_t>(lastDrawn)]);
            if (r.lastOutline > 0) {
                b.SetCurrentX(r.position.x());
                b.SetCurrentY(r.position.y());
            }
            if (lastDrawn > r.lastOutline) {
                b.SetDrawMode(fillMode);
                b.SetDrawStyle(kNullPen);
            } else if (r.lastOutline > 0) {
                b.SetDrawMode(kCopyPen);
                b.SetDrawStyle(kSolidPen);
            }
            r.plan.AppendTo(r.spans, r.outline, r.across, paintRuns);
            batchSpans += r.plan.paintSpans;
            const bool paintNow = i % kPaintEvery == 0 || i == N || batchSpans >= kBatchSpans;
            if (paintNow) paintBatch();
            paintSeconds += std::chrono::duration<double>(Clock::now() - paintStart).count();
            // The radial just painted stays: the next one is planned against it.
            if (paintNow && pipeline) pipeline->Release(i - 1);
            if (i % kPaintEvery == 0) {
                TaskProgressCallback(i);
                if (box) box->Refresh();
                if (BusyState == 0) {
                    stopped = true;
                    break;
                }
            }
            JobYield(false);
        }
        if (pipeline) pipeline->Stop();
        ranToEnd = !stopped;
    } catch (const std::exception&) {
        failed = true;
    }

    if (ranToEnd && !failed && box) {
        box->Refresh();
        DoEvents();
        if (BusyState != 0 && box && pic) {
            PictureBox& b = *box;
            if (CovLegendPos > 0) {
                if (CovOptions & covopt::NetworkStyle) {
                    const int16_t style = CovColorStyle;
                    CovColorStyle = 3;
                    DrawLegend(b, pic->bri);
                    CovColorStyle = style;
                } else if (CovColorStyle == 1) {
                    DrawLegend(b, pic->bri);
                }
            }
            if (CovShowPattern != 0)
                DrawAntennaPattern(b, unitA, AntennaFile, Plot.AntAzt, !(CovOptions & covopt::NoPatternDisc),
                                   !(CovOptions & covopt::SmallPattern));
            PlayComplete();
            KeepCoverageResult(b, source.data());
        }
    }

    // Finish.
    if (box) {
        box->SetDrawMode(kCopyPen);
        box->SetDrawStyle(kSolidPen);
    }
    const bool result = BusyState != 0 && !failed;
    if (result) TellCoverageVoids(voidPoints);
    if (begun.started()) EndTask();
    const double areaKm2 = Plot.AztInc * areaSum * M_PI / 180 * (stepM / 1000) * (stepM / 1000);
    if (areaKm2 > 0 && result) {
        const std::string areaText = L("Área coberta é ") + PatternNumber(areaKm2, "0") + L(" km²");
        const std::string caption = CurrentPicture ? CurrentPicture->Caption() : std::string();
        LogCoverage(L("Cobertura polar centrada em ") + FixedWidthText(centre.Name, UnitNameWidth) + "\r\n" +
                    areaText + L(" sobre ") + caption);
        if (PictureHost* host = GetPictureHost()) host->SetReadoutText(areaText);
        if (writeData) {
            if (TxtFileName.empty()) TxtFileName = "CoverageData.txt";
            const std::string path =
                PickSaveFile(TxtFileName, "Text file (TXT)", "*.txt", L("Gravar dados de cobertura"), "txt");
            if (!path.empty()) {
                std::string bytes =
                    "Azimuth(deg)\tDistance(Km)\tLatitude(deg)\tLongitude(deg)\tElevation(m)\tRx(dBm)\tMargin(dB)\r\n";
                for (const std::string& row : dataRows) bytes += row;
                SaveFileWholeOrSay(path, bytes, mb::Exclamation);
            }
        }
    }
    LastPolarStats.paintSeconds = paintSeconds;
    LastPolarStats.totalSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}

}  // namespace vantrel
