#include "geo/tmerc.h"

#include <cmath>

#include "core/oldsem.h"
#include "geo/grids.h"

namespace vantrel {

int32_t UtmZone = 0;
int32_t UtmEasting = 0;
int32_t UtmNorthing = 0;

namespace {

// Nearest whole number (halves to even) held in 32 bits; values beyond the range are clamped and a
// value that is not a number gives 0.
int32_t ToInt32(double x) {
    if (std::isnan(x)) return 0;
    const double r = RoundHalfEven(x);
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(r);
}

// Angle brought into -180 <= a < 180 degrees.
double Wrap180(double a) {
    if (a >= -180.0 && a < 180.0) return a;
    double w = std::fmod(a + 180.0, 360.0);
    if (w < 0) w += 360.0;
    return w - 180.0;
}

// Latitude and degrees east of the central meridian of a grid point (easting with 500000).
void SeriesInverse(double easting, double northing, double& latDeg, double& eastDeg) {
    const GridSeriesConstants& g = GridSeries;
    const double a = EllipsoidA;
    // Footpoint latitude: eight fixed-point steps on the meridian arc.
    double phi1 = 0;
    for (int i = 0; i < 8; ++i)
        phi1 = (northing / 0.9996 + g.B * std::sin(2 * phi1) - g.C * std::sin(4 * phi1) +
                g.D * std::sin(6 * phi1) - g.E * std::sin(8 * phi1)) /
               g.A;
    const double sinP = std::sin(phi1), cosP = std::cos(phi1);
    const double nu1 = a / std::sqrt(1 - g.e2 * sinP * sinP);
    const double c = g.ep2 * cosP * cosP;
    const double s = g.ep2 * sinP * sinP;
    const double t = std::tan(phi1);
    const double nu2 = nu1 * nu1;
    const double vii = (1 + c) * 1.0321495857937e17 / nu2 * t;
    const double viii = (5 + 3 * t * t + 6 * c - 6 * s - 3 * c * c - 9 * c * s) * 8.60813167632e27 /
                        (nu2 * nu2) * t;
    const double ix = 206347345200.0 / cosP / nu1;
    const double x = 3.441875369e22 / cosP / (nu2 * nu1) * (1 + 2 * t * t + c);
    const double q = (easting - 500000.0) * 0.000001;
    const double q2 = q * q;
    latDeg = phi1 / kDegToRad - (q2 * vii - q2 * q2 * viii) / 3600.0;
    eastDeg = (q * ix - q2 * q * x) / 3600.0;
}

}  // namespace

int32_t UtmZoneOf(double lon) {
    if (!std::isfinite(lon)) return 1;
    const double w = Wrap180(lon);
    // The 180th meridian is the eastern edge of zone 60 (the formula alone would give zone 61).
    if (w == -180.0) return 60;
    int32_t zone = static_cast<int32_t>(std::floor((w + 186.0) / 6.0));
    if (zone > 60) zone = 60;   // float rounding just below 180
    if (zone < 1) zone = 1;
    return zone;
}

void TmSeriesForward(double lon, double lat, int32_t zone, double& easting, double& northing) {
    const GridSeriesConstants& g = GridSeries;
    const double a = EllipsoidA;
    const double lon0 = 6.0 * zone - 183.0;
    // Longitude difference in units of 10 000 seconds; taken the short way round the globe.
    const double p = Wrap180(lon - lon0) * 0.36;
    const double phi = lat * kDegToRad;
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    const double s = g.A * phi - g.B * std::sin(2 * phi) + g.C * std::sin(4 * phi) -
                     g.D * std::sin(6 * phi) + g.E * std::sin(8 * phi);
    const double nu = a / std::sqrt(1 - g.e2 * sinPhi * sinPhi);
    const double h = g.ep2 * cosPhi * cosPhi;
    const double t = std::tan(phi);
    const double cos3 = cosPhi * cosPhi * cosPhi;
    const double k1 = 0.9996 * s;
    const double k2 = nu * sinPhi * cosPhi * 0.00117475143827;
    const double k3 = nu * sinPhi * cos3 * 2.30098863164e-7 * (5 - t * t + 9 * h + 4 * h * h);
    const double k4 = nu * cosPhi * 0.048461975;
    const double k5 = nu * cos3 * 1.898451897e-5 * (1 - t * t + h);
    const double p2 = p * p;
    northing = k1 + k2 * p2 + k3 * p2 * p2 + GridFalseNorthing;
    easting = 500000.0 + k4 * p + k5 * p2 * p + GridFalseEasting;
}

void LatLonToUtm(double lon, double lat, double zone) {
    int32_t z;
    if (zone == -1.0)
        z = UtmZoneOf(lon);
    else
        z = ToInt32(zone);
    UtmZone = z;
    if (!std::isfinite(lon) || !std::isfinite(lat)) {
        UtmEasting = 0;
        UtmNorthing = 0;
        return;
    }
    if (lat > 90) lat = 90;
    if (lat < -90) lat = -90;
    double e = 0, n = 0;
    TmSeriesForward(lon, lat, z, e, n);
    UtmEasting = ToInt32(e);
    UtmNorthing = ToInt32(n);
}

bool TmSeriesInverse(int32_t zone, double easting, double northing, double& lon, double& lat) {
    if (!std::isfinite(easting) || !std::isfinite(northing) || zone < 1 || zone > 60) return false;
    double latDeg = 0, eastDeg = 0;
    SeriesInverse(easting, northing, latDeg, eastDeg);
    if (!(std::isfinite(latDeg) && std::isfinite(eastDeg) && latDeg > -90.0 && latDeg < 90.0)) return false;
    lat = latDeg;
    lon = 6.0 * zone - 183.0 + eastDeg;
    return true;
}

bool UtmToLatLon(double zone, double easting, double northing, double& lon, double& lat) {
    if (!std::isfinite(zone) || !std::isfinite(easting) || !std::isfinite(northing)) return false;
    const double z = RoundHalfEven(zone);
    if (z < 1 || z > 60) return false;
    double latS = 0, eastDeg = 0;
    SeriesInverse(easting, northing, latS, eastDeg);
    const double latDeg = latS + 0.00001;
    // Degrees west of the zone's eastern edge; eastings rounded to whole metres on a zone edge may
    // lie a little outside the zone, so 0.0001 degree is allowed on either side.
    const double w = 3.00001 - eastDeg;
    if (!(w >= -0.0001 && w <= 6.0001)) return false;
    double lonDeg = 6.0 * z - 180.0 - w;
    // A position a little beyond the 180th meridian (zone 60 east, zone 1 west) is taken round it.
    if (lonDeg >= 180.0) lonDeg -= 360.0;
    if (lonDeg < -180.0) lonDeg += 360.0;
    if (!(latDeg > -90.0 && latDeg < 90.0 && lonDeg >= -180.0 && lonDeg < 180.0)) return false;
    lon = lonDeg;
    lat = latDeg;
    return true;
}

}  // namespace vantrel
