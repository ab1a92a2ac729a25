#include "link/dbprofile.h"

#include <cmath>
#include <limits>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "geo/grids.h"
#include "link/propagation.h"
#include "network/nettables.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "terrain/landgrid.h"

namespace vantrel {

std::vector<ProfilePointRecord> ProfilePoints(1);

namespace {

// Local radius of curvature used for the path length: 1 / sqrt((cos φ / a)² + (sin φ / b)²), m.
double LocalRadius(double latRad) {
    const double c = std::cos(latRad) / EllipsoidA, s = std::sin(latRad) / EllipsoidB;
    return 1.0 / std::sqrt(c * c + s * s);
}

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

std::string DatabaseProfileRecord(double distKm, double altitudeM, bool found, int landClass, double clutterM,
                                  double lat, double lon, double gx, double gy, double rayM, double fresnelM) {
    std::string s = FormatNumberLocale(distKm, "0000.0000");
    s += '\t';
    s += found ? FormatSignedLocale(altitudeM, "0000.0") : std::string("NODATA");
    s += '\t';
    s += FormatNumberLocale(landClass, "0");
    s += '\t';
    s += FormatSignedLocale(clutterM, "0");
    s += '\t';
    s += "000.0";
    s += '\t';
    s += FormatSignedLocale(lat, "00.000000");
    s += '\t';
    s += FormatSignedLocale(lon, "000.000000");
    s += '\t';
    if (!found) return s;
    s += FormatNumberLocale(gx, "0000.0");
    s += '\t';
    s += FormatNumberLocale(gy, "0000.0");
    s += '\t';
    s += FormatSignedLocale(rayM, "0000.0");
    s += '\t';
    s += FormatSignedLocale(rayM - altitudeM, "0000.0");
    if (fresnelM > 0) {
        s += '\t';
        s += FormatSignedLocale(fresnelM, "0000.0");
        s += '\t';
        s += FormatSignedLocale((rayM - altitudeM) / fresnelM, "0000.00");
    }
    return s;
}

bool BuildDatabaseProfile(double latA, double lonA, double rayA, double latB, double lonB, double rayB,
                          int32_t n, int16_t mode, std::ostream* file, double lengthKm) {
    constexpr double k = kDegToRad;
    PathLandCover.fill(0);
    PathLoss.fill(0);
    bool anyFound = false;
    auto result = [&]() { return ElevDataMode == 0 || ElevDataMode == 1 || anyFound; };

    if (!Finite(latA) || !Finite(lonA) || !Finite(latB) || !Finite(lonB)) return false;
    if ((latA == 0 && lonA == 0) || (latB == 0 && lonB == 0) ||
        (latA + latB == 0 && std::fabs(lonA - lonB) == 180)) {
        PathProfile[1] = 0;
        return result();
    }

    const double pA = latA * k, pB = latB * k, lA = lonA * k, lB = lonB * k;
    const double sdl = std::sin((lonA - lonB) / 2 * k), sdp = std::sin((latA - latB) / 2 * k);
    const double delta = 2 * ArcSin(std::sqrt(sdl * sdl * std::cos(pA) * std::cos(pB) + sdp * sdp));
    const double D = delta * (LocalRadius(pA) + LocalRadius(pB)) / 2;  // m
    const double sinDelta = std::sin(delta);
    if (sinDelta == 0 || !Finite(D)) return false;  // coinciding ends: no direction to sample
    const double cAcA = std::cos(pA) * std::cos(lA), cBcB = std::cos(pB) * std::cos(lB);
    const double cAsA = std::cos(pA) * std::sin(lA), cBsB = std::cos(pB) * std::sin(lB);
    const double sA = std::sin(pA), sB = std::sin(pB);

    const bool profile = mode == pflmode::Profile;
    const bool list = mode == pflmode::List;
    const bool toFile = mode >= 1;
    if (profile && D >= 1) {
        n = static_cast<int32_t>(RoundHalfEven(D / 30));
        n = VarMax(5, VarMin(n, ProfileIntervalCap()));
        if (std::cos(pA) == 0 || std::cos(pB) == 0) return false;  // azimuth from a pole
        PathProfile[1] = n;
        PathProfile[2] = D / n;
        NotePathArrayUse(4 + static_cast<size_t>(n));
        PathDistanceKm = D / 1000;
        const double cosDelta = std::cos(delta);
        AzimuthAB = AngleDeg((sB - cosDelta * sA) / std::cos(pA) / sinDelta, std::cos(pB) / sinDelta * std::sin(lB - lA));
        AzimuthBA = AngleDeg((sA - cosDelta * sB) / std::cos(pB) / sinDelta, std::cos(pA) / sinDelta * std::sin(lA - lB));
        PathElevMax = -1000;
        PathElevMin = 9999;
    }

    double bulge = 1 / 12.75;  // earth bulge (m) per km² of d1 · d2, k = 1
    if (!profile && LinkNet > 0) bulge = (1 - 0.04665 * std::exp(Propagation.Refractivity / 179.3)) / 12.75;

    // A 16-bit point counter and the room of the point list limit n.
    if (list && n >= 0 && n < std::numeric_limits<int16_t>::max())
        ProfilePoints.assign(static_cast<size_t>(n) + 1, ProfilePointRecord{});
    else
        ProfilePoints.assign(1, ProfilePointRecord{});
    if (n <= 0 || n >= std::numeric_limits<int16_t>::max()) return false;
    double dKm = D / 1000;
    const double step = 1.0 / n;

    // End altitudes of the profile the caller built last (list and file modes).
    double endA = 0, endB = 0;
    if (!profile) {
        const double m = RoundHalfEven(PathProfile[1]);
        if (!(m >= 0 && m <= kMaxPathIntervals)) return false;
        endA = PathProfile[3];
        endB = PathProfile[3 + static_cast<int>(m)];
    }
    // A caller may have the records run over another length than the great circle's (the length a
    // link was evaluated on), so that what is written agrees with what was shown.
    if (toFile && std::isfinite(lengthKm) && lengthKm > 0) dKm = lengthKm;

    double f = 0;
    for (int i = 0; i <= n; ++i) {
        const double a = std::sin((1 - f) * delta) / sinDelta, b = std::sin(f * delta) / sinDelta;
        const double x = a * cAcA + b * cBcB, y = a * cAsA + b * cBsB, z = a * sA + b * sB;
        double lat = AngleDeg(std::sqrt(x * x + y * y), z);
        if (lat > 180) lat -= 360;
        double lon = AngleDeg(x, y);
        if (lon >= 180) lon -= 360;

        float alt = MapNoData;
        bool found;
        float gx = 0, gy = 0;
        if (ElevDataMode != 0) {
            found = GetDatabaseElevation(lat, lon, alt) >= 0;
        } else {
            uint8_t cls = 0;
            found = LatLonToGridCell(static_cast<float>(lon), static_cast<float>(lat), gx, gy, alt, 0, cls);
        }
        anyFound = anyFound || found;

        if (profile) {
            if (3 + i >= kPathArraySize) return false;
            PathProfile[3 + i] = alt;
            if (PathElevMax < alt) PathElevMax = alt;
            if (PathElevMin > alt) PathElevMin = alt;
            if (LandcoverOn) PathLandCover[3 + i] = GetLandCoverClass(static_cast<float>(lat), static_cast<float>(lon));
        } else {
            double terrain = alt;
            if (i == 0) terrain = endA;
            if (i == n) terrain = endB;
            const double ray = rayA + (rayB - rayA) * f - f * (1 - f) * dKm * dKm * bulge;
            double fresnel = 0;
            if (i > 0 && i < n && LinkNet > 0) {
                const double arg = f * (1 - f) * dKm / Propagation.Frequency;
                if (!Finite(arg) || arg < 0) return false;  // no frequency: no Fresnel zone
                fresnel = std::sqrt(arg) / 0.001827906;
            }
            if (list) {
                ProfilePointRecord& p = ProfilePoints[static_cast<size_t>(i)];
                p.Lat = lat;
                p.Lon = lon;
                p.RayAltitude = ray;
                p.FresnelRadius = fresnel;
                p.TerrainAltitude = terrain;
                p.LandCoverClass = GetLandCoverClass(static_cast<float>(lat), static_cast<float>(lon));
            } else if (toFile) {
                int cls = 0;
                double clutter = 0;
                if (LandcoverOn) {
                    cls = GetLandCoverClass(static_cast<float>(lat), static_cast<float>(lon));
                    clutter = GetClutterHeight(cls);
                }
                if (file) {
                    const bool fromMap = ElevDataMode == 0;
                    *file << DatabaseProfileRecord(f * dKm, terrain, found, cls, clutter, lat, lon, fromMap ? gx : 0,
                                                   fromMap ? gy : 0, ray, fresnel)
                          << "\r\n";
                }
            }
        }
        f += step;
    }
    return result();
}

}  // namespace vantrel
