#pragma once
// Angles between stations: great-circle azimuths between two units (spherical trigonometry, the
// haversine form of the central angle), the elevation angle of the straight line between two
// antennas over the meridian-ellipse radius of the current grid ellipsoid, and the elevation angle
// of a ray over a terrain profile on a sphere of 6367 km.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrel {

struct NetworkTables;

// Great-circle azimuths from unit A toward unit B and from B toward A, degrees clockwise from
// north, 0 <= azimuth < 360; each is -1 when it cannot be computed (the same position, a pole, a
// unit outside the table).
void UnitAzimuths(int16_t unitA, int16_t unitB, double& azimuthAB, double& azimuthBA);
// Which of the two azimuths a caller reads (None: neither).
enum class AzimuthFrom { Both, A, B, None };
// The same between two positions (degrees, east and north positive); the one `from` leaves out
// stays -1.
void PositionAzimuths(double lonA, double latA, double lonB, double latB, double& azimuthAB, double& azimuthBA,
                      AzimuthFrom from = AzimuthFrom::Both);
// Elevation angle of the straight line from A's antenna to B's antenna above the horizontal plane
// at A's antenna, degrees -90..+90, with the antenna heights the units have in network net (no
// refraction); 0 when it cannot be computed.
double UnitElevationAngle(int16_t net, int16_t unitA, int16_t unitB);
// The same over the given tables (a working copy): their units, heights and systems.
double UnitElevationAngle(const NetworkTables& tables, int16_t net, int16_t unitA, int16_t unitB);
// Where member u of network net points its antenna, degrees: toward the unit its stored azimuth
// names (10000 + unit: the azimuth and elevation angle toward that unit) or at the stored azimuth
// and tilt (tenths of a degree). False, with nothing set, when u is not in the network's tables or
// aims at a unit outside the unit table.
bool MemberPointing(int16_t net, int16_t u, double& azimuth, double& tilt);
// Elevation angle, degrees, between the antenna heightA m above the start of a terrain profile and
// an antenna heightB m above profile point i (reverse: seen from point i toward the start), on a
// sphere of 6367 km. profile holds profileSize elements: [1] the number of intervals n, [2] the
// interval in m, [3 + k] the terrain altitude of point k (m). 0 when i is not in 1..n, the profile
// is too short for point i or the arithmetic fails.
double ProfileRayAngle(int16_t i, bool reverse, const double* profile, size_t profileSize, double heightA,
                       double heightB);
// Both of them at once: forward from the start toward point i, reverse from point i toward the start.
void ProfileRayAngles(int16_t i, const double* profile, size_t profileSize, double heightA, double heightB,
                      double& forward, double& reverse);
// The azimuth brought into 0 <= azimuth < 360, with two decimals (regional separator) and DegreeSign.
std::string AzimuthText(double azimuth);

}  // namespace vantrel
