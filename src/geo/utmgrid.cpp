#include "geo/utmgrid.h"

#include <algorithm>
#include <cmath>

#include "core/helpers.h"
#include "geo/postext.h"
#include "geo/tmerc.h"

namespace vantrel {

namespace {

constexpr double kEarthRadiusM = 6367.0 * 1000;   // the sphere of the east-west scale
constexpr double kLeastSpacingM = 2, kLargestSpacingM = 1000000;

// Grid position of a position, in the zone GridText chooses for it.
void GridPoint(double lon, double lat, double& e, double& n) {
    GridText(lon, lat);
    e = UtmEasting;
    n = UtmNorthing;
}

bool Finite(const PictureGeoref& p) {
    for (float v : {p.lon1, p.lon2, p.lon3, p.lon4, p.lat1, p.lat2, p.lat3, p.lat4})
        if (!std::isfinite(v)) return false;
    return std::isfinite(p.ScaleWidth) && std::isfinite(p.ScaleHeight) && p.ScaleWidth > 0 && p.ScaleHeight > 0;
}

}  // namespace

void UtmGridPlan::ToPixel(double e, double n, double& x, double& y) const {
    const double de = e - eastingM, dn = n - northingM;
    const double c = std::cos(rotationRad), s = std::sin(rotationRad);
    x = centreXPx + c * kxPxPerM * de - s * kyPxPerM * dn;
    y = centreYPx - s * kxPxPerM * de - c * kyPxPerM * dn;
}

UtmGridPlan PlanUtmGrid(const PictureGeoref& pic, int mode, float spacingM) {
    UtmGridPlan plan;
    if (pic.Pictype > pictype::FourCorners || !Finite(pic)) return plan;
    const double w = pic.ScaleWidth, h = pic.ScaleHeight;
    plan.centreXPx = w / 2;
    plan.centreYPx = h / 2;

    // Centre.
    float lonC = 0, latC = 0;
    if (!PixelToLatLon(pic, static_cast<float>(w / 2), static_cast<float>(h / 2), lonC, latC)) return plan;
    GridPoint(lonC, latC, plan.eastingM, plan.northingM);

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

    // East-west scale along the centre's parallel.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    LatLonToPixel(pic, minLon, latC, x1, y1);
    LatLonToPixel(pic, maxLon, latC, x2, y2);
    plan.kxPxPerM = std::fabs(double(x2) - x1) / (span * std::cos(latC * kDegToRad) * kDegToRad * kEarthRadiusM);

    // North-south scale and rotation along the centre's meridian.
    const auto [minLat, maxLat] = std::minmax({pic.lat1, pic.lat2, pic.lat3, pic.lat4});
    float x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    double e3 = 0, n3 = 0, e4 = 0, n4 = 0;
    LatLonToPixel(pic, lonC, minLat, x3, y3);
    GridPoint(lonC, minLat, e3, n3);
    LatLonToPixel(pic, lonC, maxLat, x4, y4);
    GridPoint(lonC, maxLat, e4, n4);
    plan.kyPxPerM = std::hypot(double(x3) - x4, double(y3) - y4) / std::hypot(e3 - e4, n3 - n4);
    const double g = VectorAngle(n4 - n3, e3 - e4);
    const double p = VectorAngle(double(y3) - y4, double(x3) - x4);
    plan.rotationRad = p - g;
    plan.gridNorthDeg = g / kDegToRad;
    // The grid point back in the centre's zone for the caller reading UtmZone and friends.
    GridText(lonC, latC);

    const double r = std::hypot(w, h) / 2 / plan.kyPxPerM;
    const double s = plan.spacingM;
    plan.minEastingM = std::floor((plan.eastingM - r) / s) * s;
    plan.minNorthingM = std::floor((plan.northingM - r) / s) * s;
    plan.maxEastingM = plan.eastingM + r;
    plan.maxNorthingM = plan.northingM + r;
    const bool usable = std::isfinite(plan.kxPxPerM) && std::isfinite(plan.kyPxPerM) && plan.kxPxPerM > 0 &&
                        plan.kyPxPerM > 0 && std::isfinite(plan.rotationRad) && std::isfinite(r);
    plan.outcome = usable ? UtmGridPlan::Outcome::Ready : UtmGridPlan::Outcome::Refused;
    return plan;
}

}  // namespace vantrel
