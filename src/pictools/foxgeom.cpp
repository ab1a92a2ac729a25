/*
 * Turns a direction-finding bearing into screen quadrilaterals by walking outwards from the
 * observer in equal steps. At each step both side azimuths are carried to ground positions and
 * then to pixels, and the new pair of points is joined to the pair before. FoxStepKm gives a step
 * length that suits the picture.
 */
#include "pictools/foxgeom.h"

#include <algorithm>
#include <cmath>

#include "core/helpers.h"

namespace vantrel {

// The latitude span of the corners becomes kilometres on the sphere, then kilometres per pixel,
// times 6. One degree is about 111 km, so over a height of 600 the step is about 1.1 km.
double FoxStepKm(const PictureGeoref& pic) {
    const float lats[] = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    const double span = *std::max_element(lats, lats + 4) - *std::min_element(lats, lats + 4);
    const double h = pic.ScaleHeight > 0 ? pic.ScaleHeight : 1;
    const double step = 6 * span * kPi / 180 * kSphereRadiusKm / h;
    return std::isfinite(step) ? std::max(0.01, step) : 0.01;
}

FoxWedge TraceFoxWedge(const PictureGeoref& pic, double lat0, double lon0, double bearing, double width,
                       double maximumKm, double stepKm) {
    FoxWedge out;
    bearing = std::clamp(std::isfinite(bearing) ? bearing : 0, 0.0, 360.0);
    width = std::clamp(std::isfinite(width) ? width : 0, 0.0, 150.0);
    maximumKm = std::clamp(std::isfinite(maximumKm) ? maximumKm : 0.01, 0.01, 20000.0);
    if (!(stepKm > 0) || !std::isfinite(stepKm)) return out;
    // Holds the walk to 100 000 steps: a maximum of 20 000 km forces a step of at least 0.2 km.
    stepKm = std::max(stepKm, maximumKm / 100000);
    const double a1 = bearing - width / 2, a2 = bearing + width / 2;
    // A side is usable when its destination is known and its pixel lies on the picture; the
    // pixel is kept also off the picture (clamped far out) when the destination is known.
    auto side = [&](double d, double az, QPoint& p, float& lon, bool& known) {
        float lat = 0;
        known = false;
        if (!DestinationPoint(lat0, lon0, d, az, lat, lon)) return false;
        float x = 0, y = 0;
        const bool inside = LatLonToPixel(pic, lon, lat, x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        // Clamping first keeps the rounded values within the range of int.
        x = std::clamp(x, -1.0e6f, 1.0e6f);
        y = std::clamp(y, -1.0e6f, 1.0e6f);
        p = QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        known = true;
        return inside;
    };
    bool down = false;
    float prev1 = static_cast<float>(lon0), prev2 = static_cast<float>(lon0);
    QPoint p0, p3;
    double d = stepKm;
    for (; d < maximumKm; d += stepKm) {
        QPoint p1, p2;
        float lon1 = prev1, lon2 = prev2;
        bool known1 = false, known2 = false;
        const bool ok1 = side(d, a1, p1, lon1, known1), ok2 = side(d, a2, p2, lon2, known2);
        if (ok1 || ok2) {
            // At least one side is known here, so a side without a pixel borrows the other's and
            // the wedge narrows to a point.
            if (!known1) p1 = p2;
            if (!known2) p2 = p1;
            FoxQuad q{p0, p1, p2, p3, false};
            // The first pair has no earlier points to join. Longitudes such as 179.5 and -179.5
            // differ by 359, so a step across the 180th meridian is stored unfilled.
            q.fill = down && std::fabs(lon1 - lon2) < 180 && std::fabs(lon1 - prev1) < 180 &&
                     std::fabs(lon1 - prev2) < 180;
            out.quads.push_back(q);
            p0 = p1;
            p3 = p2;
            down = true;
        } else if (down) {
            return out;  // the wedge left the picture: no far edge
        }
        prev1 = lon1;
        prev2 = lon2;
    }
    if (down) {
        out.farEdge = true;
        // p0 and p3 now hold the last stored pair, which lies less than one step or exactly one
        // step short of the maximum.
        out.far1 = p0;
        out.far2 = p3;
    }
    return out;
}

}  // namespace vantrel
