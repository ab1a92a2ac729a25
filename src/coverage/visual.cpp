// The visual coverage engine: line-of-sight radials (on the machine's cores) and their painting
// (hexagonal cells and outlines) into a picture window's box, which needs the widget layer.
#include "coverage/visual.h"

#include <QPoint>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "coverage/polar.h"
#include "geo/georef.h"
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
// Radials handed to a thread at once.
constexpr int kRadialsPerPiece = 2;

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
    const Direction dir(azDeg - 90.0f);
    const float k = static_cast<float>(1.0 / kVisualDropDivisorM);
    double horizon = -1e99;
    for (int32_t j = 1; j <= n; ++j) {
        const double x = RoundHalfEven(s.px + j * dir.x);
        const double row = s.H - RoundHalfEven(s.py + j * dir.y);
        if (x < 0 || x > s.W || row < 0 || row > s.H) break;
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

bool VisualCoverage() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    LastVisualStats = VisualRunStats{};
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return false;
    // The observer: the unit CurrentUnit, else the map cursor.
    float lon = CursorLon, lat = CursorLat, groundM = CursorElevation;
    if (CurrentUnit >= 1 && static_cast<size_t>(CurrentUnit) < Units.size()) {
        const UnitRecord& u = Units[static_cast<size_t>(CurrentUnit)];
        lon = u.Lon;
        lat = u.Lat;
        groundM = u.Elev;
    }
    float px = 0, py = 0;
    if (!LatLonToPixel(pic->Georef(), lon, lat, px, py)) return false;
    const float eyeM = groundM + Plot.SensorH;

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
        const int32_t N = sight.geo.samples, F = sight.geo.first;
        if (N < 1) throw std::range_error("samples");

        PictureBox& b = *box;
        const int fillMode = (Plot.Area & 2) ? kCopyPen : kMaskPen;
        b.SetDrawWidth(1);
        b.SetFillStyle(kSolidFill);
        b.SetFillColor(static_cast<uint32_t>(Plot.VisualColor));
        b.SetDrawMode(fillMode);
        b.SetDrawStyle(kNullPen);
        const bool fill = (Plot.Area & 1) != 0;
        const bool outline = Plot.Contour > 0;
        const int outlineWidth = std::min<int>(Plot.Contour, 2);
        const auto outlineColour = static_cast<uint32_t>(Plot.ColorContour);

        // Azimuth of every radial, summed in single precision as the radials advance.
        const int count = n + 1;
        std::vector<float> azimuth(static_cast<size_t>(count));
        float az = Plot.AztMin;
        for (int i = 0; i < count; ++i) {
            azimuth[static_cast<size_t>(i)] = az;
            az = az + Plot.AztInc;
        }
        GetClutterHeight(0);  // the clutter tables are read before any worker starts

        // Radials tested ahead of the painting; a radial's slot is taken again only after it was
        // painted (items start at most PiecesAheadOfDone() pieces past the one being painted).
        const int grain = kRadialsPerPiece;
        const size_t ring = static_cast<size_t>(std::min(count, (PiecesAheadOfDone() + 2) * grain));
        std::vector<VisualRadial> radials(ring);
        for (VisualRadial& r : radials) r.visible.assign(static_cast<size_t>(N) + 1, 0);
        std::vector<uint8_t> across(static_cast<size_t>(N) + 1, 0);  // visibility at each index, earlier radials
        uint8_t previous = 0;                                          // visibility of the previous sample
        std::vector<QPoint> cell(6);
        const float half = Plot.AztInc / 2;

        auto work = [&](int i, int) { VisualTestRadial(sight, azimuth[static_cast<size_t>(i)], radials[i % ring]); };
        auto done = [&](int i) -> bool {
            try {
                if (!box) throw std::runtime_error("picture closed");
                const VisualRadial& r = radials[static_cast<size_t>(i) % ring];
                LastVisualStats.samples += r.count;
                const Clock::time_point paintStart = Clock::now();
                if (fill || outline) {
                    const float c = azimuth[static_cast<size_t>(i)] - 90.0f;
                    const Direction dc(c), dl(c - half), dr(c + half);
                    for (int32_t j = 1; j <= r.count; ++j) {
                        const uint8_t v = r.visible[static_cast<size_t>(j)];
                        const bool filled = fill && v;
                        if (!filled && !outline) continue;
                        const double r1 = j - 0.5, r2 = j + 0.5;
                        cell[0] = RadialPoint(r1, dl, px, py);
                        cell[1] = RadialPoint(r2, dl, px, py);
                        cell[4] = RadialPoint(r1, dr, px, py);
                        cell[5] = RadialPoint(r1, dc, px, py);
                        if (filled) {
                            cell[2] = RadialPoint(r2, dc, px, py);
                            cell[3] = RadialPoint(r2, dr, px, py);
                            b.GdiPolygon(cell);
                        }
                        if (!outline) continue;
                        const bool inner = v != previous && j > F;
                        const bool side = v != across[static_cast<size_t>(j)] && i > 0;
                        if (inner || side) {
                            b.SetDrawMode(kCopyPen);
                            b.SetDrawStyle(kSolidPen);
                            b.SetDrawWidth(outlineWidth);
                            if (inner) {
                                b.Line(cell[0].x(), cell[0].y(), cell[5].x(), cell[5].y(), outlineColour);
                                b.Line(cell[5].x(), cell[5].y(), cell[4].x(), cell[4].y(), outlineColour);
                            }
                            if (side) b.Line(cell[0].x(), cell[0].y(), cell[1].x(), cell[1].y(), outlineColour);
                            b.SetDrawWidth(1);
                            b.SetDrawMode(fillMode);
                            b.SetDrawStyle(kNullPen);
                        }
                        across[static_cast<size_t>(j)] = v;
                        previous = v;
                    }
                }
                LastVisualStats.paintSeconds += std::chrono::duration<double>(Clock::now() - paintStart).count();
                if (i % 10 == 0) {
                    TaskProgressCallback(i);
                    if (box) box->Refresh();
                    if (BusyState == 0) {
                        stopped = true;
                        return false;
                    }
                }
                return true;
            } catch (const std::exception&) {
                failed = true;
                return false;
            }
        };
        RunItemsInOrder(count, 8, grain, work, done);
    } catch (const std::exception&) {
        failed = true;
    }

    const bool ranToEnd = !failed && !stopped;
    if (ranToEnd && box) {
        box->Refresh();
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
