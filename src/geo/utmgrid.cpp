#include "geo/utmgrid.h"

#include <algorithm>
#include <cmath>

#include "core/helpers.h"
#include "geo/postext.h"
#include "geo/tmerc.h"

namespace vantrel {

namespace {

constexpr double kLeastSpacingM = 2, kLargestSpacingM = 1000000;
constexpr double kSouthFalseNorthingM = 10000000;
// Largest gap between two points of a drawn line, pixels.
constexpr double kNodeGapPx = 32;
// Pixels beyond this distance from the picture count as no pixel (nothing sensible to draw there).
constexpr double kFarPx = 1.0e7;
// Lattice points a grid may take (far beyond any real picture).
constexpr double kMostNodes = 4.0e7;

bool Finite(const PictureGeoref& p) {
    for (float v : {p.lon1, p.lon2, p.lon3, p.lon4, p.lat1, p.lat2, p.lat3, p.lat4})
        if (!std::isfinite(v)) return false;
    return std::isfinite(p.ScaleWidth) && std::isfinite(p.ScaleHeight) && p.ScaleWidth > 0 && p.ScaleHeight > 0;
}

// Grid point of a position in the plan's zone and hemisphere.
void GridPoint(const UtmGridPlan& plan, double lon, double lat, double& e, double& n) {
    TmSeriesForward(lon, lat, plan.zone, e, n);
    n += plan.falseNorthingM;
}

// Pixels between the points of two grid positions; NaN when either has no pixel.
double PixelGap(const UtmGridPlan& plan, double e1, double n1, double e2, double n2) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!plan.ToPixel(e1, n1, x1, y1) || !plan.ToPixel(e2, n2, x2, y2)) return std::nan("");
    return std::hypot(x2 - x1, y2 - y1);
}

}  // namespace

namespace {

// The northing of the poles (the meridian's length from the equator, scaled), metres.
double PoleNorthingM() {
    static const double pole = [] {
        double e = 0, n = 0;
        TmSeriesForward(3, 90, 1, e, n);
        return n - GridFalseNorthing;
    }();
    return pole;
}

}  // namespace

bool UtmGridPlan::ToPixel(double e, double n, double& x, double& y) const {
    // A northing past a pole names no position: the inverse series would fold it back onto the
    // other side of the meridian.
    const double fromEquator = n - GridFalseNorthing - falseNorthingM;
    if (!(std::fabs(fromEquator) < PoleNorthingM())) return false;
    double lon = 0, lat = 0;
    if (!TmSeriesInverse(zone, e - GridFalseEasting, fromEquator, lon, lat)) return false;
    // Far from the central meridian the two series part a little (within a metre at the zone's
    // edges, more beyond): a grid point whose position leads back to it within the tolerance is
    // where it is drawn; one that misses by more folds back and has none.
    double e2 = 0, n2 = 0;
    TmSeriesForward(lon, lat, zone, e2, n2);
    if (!(std::fabs(e2 - e) <= foldToleranceM && std::fabs(n2 + falseNorthingM - n) <= foldToleranceM)) return false;
    if (!LatLonToPixelExact(pic, lon, lat, x, y)) return false;
    return std::fabs(x) < kFarPx && std::fabs(y) < kFarPx;
}

UtmGridPlan PlanUtmGrid(const PictureGeoref& pic, int mode, float spacingM) {
    UtmGridPlan plan;
    if (pic.Pictype > pictype::FourCorners || !Finite(pic)) return plan;
    plan.pic = pic;
    const double w = pic.ScaleWidth, h = pic.ScaleHeight;
    plan.centreXPx = w / 2;
    plan.centreYPx = h / 2;

    // Centre: its zone and hemisphere hold for the whole grid.
    float lonC = 0, latC = 0;
    if (!PixelToLatLon(pic, static_cast<float>(w / 2), static_cast<float>(h / 2), lonC, latC)) return plan;
    plan.zone = UtmZoneOf(lonC);
    plan.falseNorthingM = latC < 0 ? kSouthFalseNorthingM : 0;
    GridPoint(plan, lonC, latC, plan.eastingM, plan.northingM);

    // Longitude range and zones.
    const auto [minLon, maxLon] = std::minmax({pic.lon1, pic.lon2, pic.lon3, pic.lon4});
    const double zoneW = std::floor((double(minLon) + 180) / 6) + 1;
    const double zoneE = std::floor((double(maxLon) + 180) / 6) + 1;
    const double span = double(maxLon) - minLon;

    // Spacing and size limit.
    switch (mode) {
    case 0: plan.spacingM = 100; break;
    case 1: plan.spacingM = 1000; break;
    case 2: plan.spacingM = 10000; break;
    default:
        plan.spacingM = std::isfinite(spacingM) ? std::clamp(double(spacingM), kLeastSpacingM, kLargestSpacingM)
                                                : kLeastSpacingM;
        break;
    }
    const int limitMode = std::clamp(mode, 0, 3);
    if (span >= 2 * limitMode + 1) {
        plan.outcome = UtmGridPlan::Outcome::TooLarge;
        return plan;
    }
    plan.adjacentZone = zoneW != zoneE;

    // Scales at the centre, from the projection: a kilometre each way.
    constexpr double d = 500;
    plan.kxPxPerM = PixelGap(plan, plan.eastingM - d, plan.northingM, plan.eastingM + d, plan.northingM) / (2 * d);
    plan.kyPxPerM = PixelGap(plan, plan.eastingM, plan.northingM - d, plan.eastingM, plan.northingM + d) / (2 * d);
    // Half a pixel at the picture's scale (never below a metre): a round trip missing by less
    // draws within that of its place.
    const double finest = std::max(plan.kxPxPerM, plan.kyPxPerM);
    if (std::isfinite(finest) && finest > 0) plan.foldToleranceM = std::max(1.0, 0.5 / finest);

    // Grid north and the picture's rotation along the centre's meridian.
    const auto [minLat, maxLat] = std::minmax({pic.lat1, pic.lat2, pic.lat3, pic.lat4});
    float x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    double e3 = 0, n3 = 0, e4 = 0, n4 = 0;
    LatLonToPixel(pic, lonC, minLat, x3, y3);
    GridPoint(plan, lonC, minLat, e3, n3);
    LatLonToPixel(pic, lonC, maxLat, x4, y4);
    GridPoint(plan, lonC, maxLat, e4, n4);
    const double g = VectorAngle(n4 - n3, e3 - e4);
    const double p = VectorAngle(double(y3) - y4, double(x3) - x4);
    plan.rotationRad = p - g;
    plan.gridNorthDeg = g / kDegToRad;
    // The grid point in the centre's zone for the caller reading UtmZone and friends.
    GridText(lonC, latC);

    // Extent: the grid positions of the picture's corners and edge midpoints (a picture whose
    // ground pixels are wider than tall, or sheared, reaches farther along one axis than the half
    // diagonal at the north-south scale), together with that half diagonal around the centre.
    const double r = std::hypot(w, h) / 2 / plan.kyPxPerM;
    const double s = plan.spacingM;
    double eLo = plan.eastingM - r, eHi = plan.eastingM + r, nLo = plan.northingM - r, nHi = plan.northingM + r;
    bool edgesKnown = std::isfinite(r);
    for (const auto& [fx, fy] : {std::pair{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}, {1.0, 0.5}, {1.0, 1.0}, {0.5, 1.0},
                                {0.0, 1.0}, {0.0, 0.5}}) {
        // The outer edges of the edge pixels (off the picture by half a pixel: the position is
        // written all the same).
        float lon = std::nanf(""), lat = std::nanf("");
        double e = 0, n = 0;
        PixelToLatLon(pic, static_cast<float>(fx * w - 0.5), static_cast<float>(fy * h - 0.5), lon, lat);
        if (!std::isfinite(lon) || !std::isfinite(lat)) {
            edgesKnown = false;
            break;
        }
        GridPoint(plan, lon, lat, e, n);
        if (!std::isfinite(e) || !std::isfinite(n)) {
            edgesKnown = false;
            break;
        }
        eLo = std::min(eLo, e), eHi = std::max(eHi, e), nLo = std::min(nLo, n), nHi = std::max(nHi, n);
    }
    plan.minEastingM = std::floor(eLo / s) * s;
    plan.minNorthingM = std::floor(nLo / s) * s;
    plan.maxEastingM = std::ceil(eHi / s) * s;
    plan.maxNorthingM = std::ceil(nHi / s) * s;
    const bool usable = std::isfinite(plan.kxPxPerM) && std::isfinite(plan.kyPxPerM) && plan.kxPxPerM > 0 &&
                        plan.kyPxPerM > 0 && std::isfinite(plan.rotationRad) && edgesKnown;
    if (!usable) return plan;
    // Lines closer than a few pixels paint the picture solid.
    plan.outcome = s * std::min(plan.kxPxPerM, plan.kyPxPerM) < kLeastLineGapPx ? UtmGridPlan::Outcome::TooLarge
                                                                                : UtmGridPlan::Outcome::Ready;
    return plan;
}

std::vector<UtmGridLine> UtmGridLines(const UtmGridPlan& plan) {
    std::vector<UtmGridLine> lines;
    if (plan.outcome != UtmGridPlan::Outcome::Ready) return lines;
    const double s = plan.spacingM;
    // Lattice step h: a whole fraction of the spacing (every line on lattice points) for wide
    // spacings, a whole multiple of it (lines between lattice points) for dense ones.
    const double linePx = s * std::max(plan.kxPxPerM, plan.kyPxPerM);
    long perLine = 1, linesPer = 1;   // lattice steps per line gap / line gaps per lattice step
    if (linePx >= kNodeGapPx) perLine = static_cast<long>(std::ceil(linePx / kNodeGapPx));
    else linesPer = std::max(1L, static_cast<long>(std::floor(kNodeGapPx / linePx)));
    const double h = s * double(linesPer) / double(perLine);
    const long eLines = static_cast<long>(std::floor((plan.maxEastingM - plan.minEastingM) / s)) + 1;
    const long nLines = static_cast<long>(std::floor((plan.maxNorthingM - plan.minNorthingM) / s)) + 1;
    if (!(eLines > 0 && nLines > 0)) return lines;
    // Lattice indexes from the lowest line of each family (the extent's first) to one past the last.
    const long c0 = 0, r0 = 0;
    const long cEnd = (eLines - 1) * perLine / linesPer + 2, rEnd = (nLines - 1) * perLine / linesPer + 2;
    const long cols = cEnd - c0, rows = rEnd - r0;
    if (cols < 1 || rows < 1 || double(cols) * double(rows) > kMostNodes) return lines;

    // Lattice points: pixel and whether there is one.
    std::vector<GridPixel> node(size_t(cols) * size_t(rows));
    std::vector<char> valid(node.size());
    for (long c = 0; c < cols; ++c)
        for (long k = 0; k < rows; ++k) {
            const size_t at = size_t(c) * size_t(rows) + size_t(k);
            valid[at] = plan.ToPixel(plan.minEastingM + double(c + c0) * h, plan.minNorthingM + double(k + r0) * h,
                                     node[at].x, node[at].y);
        }
    auto at = [&](long c, long k) { return size_t(c) * size_t(rows) + size_t(k); };

    // One family: line i lies at lattice index i * perLine / linesPer along its own axis (t of the way
    // to the next), its points at every lattice index of the other axis. Lines before the lattice's
    // first index lie beyond the extent, unseen.
    auto family = [&](bool northward, long count, long first, long across, double from) {
        for (long i = 0; i < count; ++i) {
            const long q = i * perLine / linesPer - first;
            const double t = double(i * perLine % linesPer) / double(linesPer);
            if (q < 0) continue;
            UtmGridLine line;
            line.northward = northward;
            line.valueM = from + double(i) * s;
            for (long j = 0; j < across; ++j) {
                const size_t a = northward ? at(q, j) : at(j, q);
                const size_t b = northward ? at(q + 1, j) : at(j, q + 1);
                const bool ok = valid[a] && (t == 0 || valid[b]);
                if (ok) {
                    line.points.push_back(t == 0 ? node[a]
                                                 : GridPixel{node[a].x + t * (node[b].x - node[a].x),
                                                             node[a].y + t * (node[b].y - node[a].y)});
                } else if (!line.points.empty()) {
                    if (line.points.size() > 1) lines.push_back(line);
                    line.points.clear();
                }
            }
            if (line.points.size() > 1) lines.push_back(std::move(line));
        }
    };
    family(true, eLines, c0, rows, plan.minEastingM);
    family(false, nLines, r0, cols, plan.minNorthingM);
    return lines;
}

int FinestReadableUtmMode(const PictureGeoref& pic, double readableGapPx) {
    for (int mode = 0; mode <= 1; ++mode) {
        const UtmGridPlan plan = PlanUtmGrid(pic, mode, 0);
        if (plan.outcome == UtmGridPlan::Outcome::Ready &&
            plan.spacingM * std::min(plan.kxPxPerM, plan.kyPxPerM) >= readableGapPx)
            return mode;
    }
    return 2;
}

}  // namespace vantrel
