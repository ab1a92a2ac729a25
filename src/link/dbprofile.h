#pragma once
// Terrain profile along the great circle between two positions, sampled straight from the
// elevation source in use (the elevation database point by point when ElevDataMode is 1 or 2,
// the elevation map in memory when it is 0), with land-cover classes from the land-cover data.
// Path length on the grid ellipsoid: central angle times the mean of the local radii of the ends.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vantrel {

// One point of a listed profile.
struct ProfilePointRecord {
    double Lat = 0;              // degrees
    double Lon = 0;              // degrees, [-180, 180)
    double RayAltitude = 0;      // m: straight ray between the ray ends, lowered by the earth bulge
    double FresnelRadius = 0;    // m: first Fresnel zone; 0 at the ends and without a network
    double TerrainAltitude = 0;  // m
    uint8_t LandCoverClass = 0;  // 0..14, 15 no data
};

// The points of the last profile built in list mode (indices 0..n); one zeroed record after a
// call in another mode.
extern std::vector<ProfilePointRecord> ProfilePoints;

// Modes of BuildDatabaseProfile.
namespace pflmode {
constexpr int16_t Profile = 0;  // fills the path arrays, n chosen from the length (about 30 m)
constexpr int16_t List = -1;    // fills ProfilePoints with n + 1 points
}  // namespace pflmode

// Samples the terrain from A to B (degrees; ray-end altitudes rayA, rayB in m above sea level,
// used in list and file modes). mode 0: PathProfile, PathLandCover, PathDistanceKm, AzimuthAB,
// AzimuthBA, PathElevMin and PathElevMax, with n = length / 30 m rounded, limited to
// MaxProfilePoints (and 2002) and at least 5. mode -1: ProfilePoints, n + 1 points. mode 1 or more
// (a file number): one record line per point, CR LF ended, written to file (nothing is written
// when file is null); their distances, ray and Fresnel zone run over lengthKm when it is above 0,
// else over the great circle's length. PathLandCover and PathLoss are cleared by every call.
// Returns true when ElevDataMode is 0 or 1 or a point found elevation data; false when
// ElevDataMode is 2 and no point did, and false when the positions coincide, lie less than 1 m
// apart in profile mode, n is not usable, or the computation fails (what was written stays).
bool BuildDatabaseProfile(double latA, double lonA, double rayA, double latB, double lonB, double rayB,
                          int32_t n, int16_t mode, std::ostream* file = nullptr, double lengthKm = 0);

struct PropagationContext;

// What a profile built into a context found.
struct DatabaseProfileStats {
    double distanceKm = 0;          // km, the path length
    float elevMin = 0, elevMax = 0; // m, lowest and highest sample
    int32_t voids = 0;              // samples without elevation data (a void or a missing tile)
    bool voidA = false, voidB = false;  // the end's own sample among them
    int32_t dataFirst = -1, dataLast = -1;  // the first and last samples with data (-1: none)
};

// Profile mode of BuildDatabaseProfile from A to B into a context: its PathProfile, PathLandCover
// (cleared first, with PathLoss) and azimuths; the length, extremes and the samples that found no
// elevation data go to stats when given. Returns what the profile mode returns. Safe on worker
// threads, each with its own context and its own database readers (terrain/dbelev.h) in force.
bool BuildDatabaseProfile(PropagationContext& ctx, double latA, double lonA, double latB, double lonB,
                          DatabaseProfileStats* stats = nullptr);
// Leaves PathDistanceKm, PathElevMin and PathElevMax as the profile mode of the call above sets
// them (for a profile built into the program's own context).
void PublishDatabaseProfile(const DatabaseProfileStats& stats);

// f[0 .. n]: f[i] the sum of i steps added one at a time (f[i] = f[i-1] + step), the fractions
// of a profile's samples as its loops reach them, computed without one dependent addition after
// another.
void StepFractions(double step, int n, double* f);

// One record line (without its CR LF) of a re-sampled point of the path profile file: distance
// (km), altitude or "NODATA", class, clutter height (m), latitude, longitude, then for a point with
// data the map grid position, the ray altitude, the clearance and, when fresnelM > 0, the first
// Fresnel radius and the clearance ratio; numbers with the regional decimal separator.
std::string DatabaseProfileRecord(double distKm, double altitudeM, bool found, int landClass, double clutterM,
                                  double lat, double lon, double gx, double gy, double rayM, double fresnelM);

}  // namespace vantrel
