#pragma once
// The visible horizon around one observer: for every whole degree of true azimuth 0..360 the
// highest elevation angle of the ground (plus the clutter height of its land-cover class, minus
// the earth's curvature on a sphere of 6375 km, no refraction) seen from the observer's eye over
// the current elevation grid, the horizon point where a target of a given height above the ground
// is last in view, the theoretical horizon of a smooth sphere of 6367 km, the angle scale of the
// plot, the plot itself and the tab-separated export.
//
// The plot is drawn into a picture box, so this file works with the widget layer.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

class PictureBox;

// The horizon of the last computation, index a = azimuth a degrees clockwise from true north (grid
// north); index 360 repeats direction 0. A computation leaves the position and distance of an
// azimuth without any sample on the grid as they were.
struct HorizonArrays {
    // horizon elevation angle, degrees (-90: no sample on the grid; NaN: no horizon, the azimuth's
    // ray rests on map cells without data, which could hide a higher one)
    std::array<float, 361> HorAngle{};
    std::array<float, 361> HorLon{};    // longitude of the horizon point, degrees
    std::array<float, 361> HorLat{};    // latitude of the horizon point, degrees
    std::array<float, 361> HorDist{};   // distance to the horizon point, metres
};

// The lowest and the highest HorAngle of a computation, degrees.
struct HorizonExtremes {
    double lowest = 1e29;
    double highest = -1e29;
    int voids = 0;  // azimuths 0..359 without a horizon (NaN): their ray met cells without data
};

// Walks every azimuth outward from grid cell (gx, gy) (column west to east, row south to north)
// in steps of half a cell up to the farthest grid corner, with the eye at eyeM metres above sea
// level and a target targetM metres above the ground. Nothing changes (extremes as initialised)
// when the grid has fewer than two rows or columns or MapSizeKm is not positive.
HorizonExtremes ComputeHorizon(int gx, int gy, float eyeM, float targetM, HorizonArrays& out);

// The theoretical horizon angle (degrees, 0 or negative) seen from eyeM metres above a sphere of
// 6367 km: -atan(sqrt((1 + E / 6367000)^2 - 1)). Without a real value (E below 0) angle is left.
void TheoreticalHorizon(double eyeM, double& angle);

// The bounds of the plot's angle scale, degrees: max = min + range.
struct AngleScale {
    double min = 0;
    double max = 0;
    double range = 0;
};
// Automatic scale: a whole multiple of 10 degrees (at most 90) around lowest .. max(highest, theo).
AngleScale AutomaticAngleScale(double lowest, double highest, double theo);
// Manual scale from the typed bounds (nullopt: the text was no number and the bound stays at lowest
// or highest): min within -90..89, max within min + 0.001..90.
AngleScale ManualAngleScale(std::optional<double> typedMin, std::optional<double> typedMax, double lowest,
                            double highest);

// Frame of the plot inside its picture box, pixels: left and top edge; 360 pixels wide (one a
// degree), 200 high.
constexpr int kHorizonPlotLeft = 84;
constexpr int kHorizonPlotTop = 20;
// Draws the plot into box (pixel scale): grid lines with their labels, the axis title, the red
// points where the map ends below the theoretical horizon (with their note) and the blue horizon.
void DrawHorizonPlot(PictureBox& box, const HorizonArrays& h, double theo, const AngleScale& scale);

// The export file, 363 lines ended by CR LF with TAB-separated fields: two header lines around
// the observer's line (name, latitude and longitude in degrees-minutes-seconds, altitude, sensor
// and target heights), then one line per azimuth 0..359 (angle, distance in km, position and
// ground altitude of the horizon point).
struct HorizonObserver {
    std::string name;   // language text, trimmed
    float lon = 0, lat = 0, altM = 0;
    float sensorM = 0, targetM = 0;
};
std::string HorizonExportText(const HorizonObserver& obs, const HorizonArrays& h, double theo);

}  // namespace vantrel
