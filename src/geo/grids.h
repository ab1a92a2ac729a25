#pragma once
// The coordinate grid of the whole run: which grid the position texts use, its ellipsoid and the
// meridian-arc constants derived from it.
#include <cstdint>
#include <string>

#include "core/helpers.h"   // kDegToRad

namespace vantrel {

// "QRA", "UTM", "MGRS" or the display name of the user grid (first line of its file).
extern std::string GridName;
// Semi-major and semi-minor axis of the grid ellipsoid, metres (WGS84 by default).
extern double EllipsoidA;
extern double EllipsoidB;
// Offset added to the 100 km row letter of MGRS-style texts (10 by default).
extern int16_t GridRowOffset;
// Metres added to every projected easting and northing (0 by default).
extern double GridFalseEasting;
extern double GridFalseNorthing;

// Constants derived from EllipsoidA (a) and EllipsoidB (b) at every selection.
struct GridSeriesConstants {
    double e2 = 0;    // first eccentricity squared, (a² - b²) / a²
    double ep2 = 0;   // second eccentricity squared, e² / (1 - e²)
    double n = 0;     // third flattening, (a - b) / (a + b)
    // Meridian arc S(phi) = A·phi - B·sin 2phi + C·sin 4phi - D·sin 6phi + E·sin 8phi, metres
    // (phi in radians), after Helmert's series in n.
    double A = 0, B = 0, C = 0, D = 0, E = 0;
};
extern GridSeriesConstants GridSeries;

// WGS84 axes, metres (b with three decimals).
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84B = 6356752.314;

// Selects the grid: "QRA", "UTM", "MGRS" (exact case), or the file name of a user grid in the
// program folder (in practice "GEOSYS.DAT", found without regard to case). An empty name becomes
// "QRA" and is written back. A user grid file that is missing or malformed gives "QRA" and a message.
void SelectGridSystem(std::string& name);
// The same for a name the caller does not need back.
void SelectGridSystem(const std::string& name);
// Selects the grid stored in the setting "Coor" (default "QRA"), as the start-up does.
void SelectGridFromSettings();

}  // namespace vantrel
