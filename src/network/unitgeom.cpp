#include "network/unitgeom.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "geo/grids.h"
#include "network/antenna.h"
#include "network/nettables.h"

namespace vantrel {

namespace {

// Below this a sine or cosine that divides is taken as 0 (the same place, a pole).
constexpr double kTiny = 1e-12;

bool UnitInTable(int16_t u) { return u >= 1 && u <= TheNetwork.Tables.UnitCount(); }

// Central angle between two positions given in radians, by the haversine form; cosLatA and
// cosLatB are the cosines of the two latitudes.
double CentralAngle(double latA, double lonA, double latB, double lonB, double cosLatA, double cosLatB) {
    const double sLat = std::sin((latA - latB) / 2);
    const double sLon = std::sin((lonA - lonB) / 2);
    return 2 * ArcSin(std::sqrt(sLat * sLat + cosLatB * cosLatA * sLon * sLon));
}
double CentralAngle(double latA, double lonA, double latB, double lonB) {
    return CentralAngle(latA, lonA, latB, lonB, std::cos(latA), std::cos(latB));
}

// Radius of the meridian ellipse at latitude lat (radians) taken as a polar angle, m.
double MeridianRadius(double lat) {
    const double c = std::cos(lat) / EllipsoidA;
    const double s = std::sin(lat) / EllipsoidB;
    return 1 / std::sqrt(c * c + s * s);
}

// Angle in degrees above the horizontal at the end of radius r1 toward the end of radius r2,
// the two radii an angle apart whose cosine and sine are cosC and sinC; 0 when the ends coincide
// or the arithmetic fails.
double RayElevation(double r1, double r2, double cosC, double sinC) {
    const double d = std::sqrt(r2 * r2 + r1 * r1 - 2 * r1 * r2 * cosC);
    if (!(d > 0) || !(r1 != 0) || !std::isfinite(d)) return 0;
    const double angle = VectorAngle((r1 * r1 + d * d - r2 * r2) / 2 / r1 / d, r2 * sinC / d) / kDegToRad - 90;
    return std::isfinite(angle) ? angle : 0;
}
double RayElevation(double r1, double r2, double c) { return RayElevation(r1, r2, std::cos(c), std::sin(c)); }

}  // namespace

void UnitAzimuths(int16_t unitA, int16_t unitB, double& azimuthAB, double& azimuthBA) {
    azimuthAB = -1;
    azimuthBA = -1;
    if (!UnitInTable(unitA) || !UnitInTable(unitB)) return;
    const UnitRecord& a = Units[static_cast<size_t>(unitA)];
    const UnitRecord& b = Units[static_cast<size_t>(unitB)];
    PositionAzimuths(a.Lon, a.Lat, b.Lon, b.Lat, azimuthAB, azimuthBA);
}

namespace {

// The last latitude (radians) of one end and its sine and cosine, on each thread: a route or a
// search keeps one end in place, whose values are then not taken again. Compared bit for bit, so
// that -0 and +0 keep their own sines.
struct LatitudeTrig {
    uint64_t bits = ~uint64_t{0};  // a NaN: no latitude yet
    double s = 0, c = 0;
};
thread_local LatitudeTrig t_latA, t_latB;

void LatitudeSinCos(LatitudeTrig& last, double lat, double& s, double& c) {
    const uint64_t bits = std::bit_cast<uint64_t>(lat);
    if (bits != last.bits || !(lat == lat)) {
        last.bits = bits;
        last.s = std::sin(lat);
        last.c = std::cos(lat);
    }
    s = last.s;
    c = last.c;
}

}  // namespace

void PositionAzimuths(double lonADeg, double latADeg, double lonBDeg, double latBDeg, double& azimuthAB,
                      double& azimuthBA, AzimuthFrom from) {
    azimuthAB = -1;
    azimuthBA = -1;
    if (from == AzimuthFrom::None) return;
    const double latA = static_cast<float>(latADeg) * kDegToRad, lonA = static_cast<float>(lonADeg) * kDegToRad;
    const double latB = static_cast<float>(latBDeg) * kDegToRad, lonB = static_cast<float>(lonBDeg) * kDegToRad;
    // The latitudes' sines and cosines, each taken once.
    double sinA, cosA, sinB, cosB;
    LatitudeSinCos(t_latA, latA, sinA, cosA);
    LatitudeSinCos(t_latB, latB, sinB, cosB);
    const double c = CentralAngle(latA, lonA, latB, lonB, cosA, cosB);
    const double sinC = std::sin(c), cosC = std::cos(c);
    if (!std::isfinite(c) || std::fabs(sinC) < kTiny) return;
    if (std::fabs(cosA) < kTiny) return;
    if (from != AzimuthFrom::B)
        azimuthAB = AngleDeg((sinB - cosC * sinA) / cosA / sinC, cosB / sinC * std::sin(lonB - lonA));
    if (std::fabs(cosB) < kTiny || from == AzimuthFrom::A) return;
    azimuthBA = AngleDeg((sinA - cosC * sinB) / cosB / sinC, cosA / sinC * std::sin(lonA - lonB));
}

double UnitElevationAngle(int16_t net, int16_t unitA, int16_t unitB) {
    return UnitElevationAngle(TheNetwork.Tables, net, unitA, unitB);
}

bool MemberPointing(int16_t net, int16_t u, double& azimuth, double& tilt) {
    if (!NetAntAzt.InRange(net, u)) return false;
    const int stored = NetAntAzt(net, u);
    if (stored < 10000) {
        azimuth = stored / 10.0;
        tilt = (NetAntElv.InRange(net, u) ? NetAntElv(net, u) : 0) / 10.0;
        return true;
    }
    const int target = stored - 10000;
    if (target < 1 || target >= static_cast<int>(Units.size())) return false;
    double back = 0;
    UnitAzimuths(u, static_cast<int16_t>(target), azimuth, back);
    tilt = UnitElevationAngle(net, u, static_cast<int16_t>(target));
    return true;
}

double UnitElevationAngle(const NetworkTables& tables, int16_t net, int16_t unitA, int16_t unitB) {
    const int units = tables.UnitCount();
    if (unitA < 1 || unitA > units || unitB < 1 || unitB > units) return 0;
    const UnitRecord& a = tables.Units[static_cast<size_t>(unitA)];
    const UnitRecord& b = tables.Units[static_cast<size_t>(unitB)];
    const double latA = a.Lat * kDegToRad, lonA = a.Lon * kDegToRad;
    const double latB = b.Lat * kDegToRad, lonB = b.Lon * kDegToRad;
    const double c = CentralAngle(latA, lonA, latB, lonB);
    const double ra = a.Elev + MeridianRadius(latA) + MemberAntennaHeight(tables, net, unitA);
    const double rb = b.Elev + MeridianRadius(latB) + MemberAntennaHeight(tables, net, unitB);
    return RayElevation(ra, rb, c);
}

namespace {

// The two radii and the angle between them of ProfileRayAngle's rays; false when point i is not
// in the profile.
bool ProfileRays(int16_t i, const double* profile, size_t profileSize, double heightA, double heightB, double& rs,
                 double& ri, double& cosC, double& sinC) {
    if (profile == nullptr || profileSize < 4) return false;
    const double n = profile[1];
    if (!(i <= n) || i <= 0) return false;
    const size_t k = 3 + static_cast<size_t>(i);
    if (k >= profileSize) return false;
    constexpr double R = 6367000.0;
    const double c = i * profile[2] / R;
    rs = R + profile[3] + heightA;
    ri = R + profile[k] + heightB;
    cosC = std::cos(c);
    sinC = std::sin(c);
    return true;
}

}  // namespace

double ProfileRayAngle(int16_t i, bool reverse, const double* profile, size_t profileSize, double heightA,
                       double heightB) {
    double rs = 0, ri = 0, cosC = 0, sinC = 0;
    if (!ProfileRays(i, profile, profileSize, heightA, heightB, rs, ri, cosC, sinC)) return 0;
    return reverse ? RayElevation(ri, rs, cosC, sinC) : RayElevation(rs, ri, cosC, sinC);
}

void ProfileRayAngles(int16_t i, const double* profile, size_t profileSize, double heightA, double heightB,
                      double& forward, double& reverse) {
    forward = reverse = 0;
    double rs = 0, ri = 0, cosC = 0, sinC = 0;
    if (!ProfileRays(i, profile, profileSize, heightA, heightB, rs, ri, cosC, sinC)) return;
    forward = RayElevation(rs, ri, cosC, sinC);
    reverse = RayElevation(ri, rs, cosC, sinC);
}

std::string AzimuthText(double azimuth) {
    double a = azimuth;
    if (std::isfinite(a)) {
        a = std::fmod(a, 360.0);
        if (a < 0) a += 360;
        if (a >= 360) a -= 360;
    }
    std::string text = FormatNumberLocale(a, "0.00");
    if (text == FormatNumberLocale(360, "0.00")) text = FormatNumberLocale(0, "0.00");
    return text + DegreeSign;
}

}  // namespace vantrel
