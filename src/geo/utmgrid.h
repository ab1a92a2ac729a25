#pragma once
// Geometry of a UTM grid over a georeferenced picture: the grid of the picture centre's zone (in
// the chosen grid's projection), each grid point taken back to a position by the inverse series
// and placed by the picture's georeference, with the spacing, the extent that covers the picture
// and the azimuth of grid north. The drawing itself (lines, busy mode, the final message and the
// keep question) is the picture tools' DrawUtmGrid.
#include <cstdint>
#include <vector>

#include "geo/georef.h"

namespace vantrel {

struct UtmGridPlan {
    enum class Outcome {
        Refused,    // no centre position, corners that are no numbers, or no scale: nothing at all
        TooLarge,   // too many degrees for this spacing, or lines closer than kLeastLineGapPx: the warning
        Ready,      // the lines can be drawn
    };
    Outcome outcome = Outcome::Refused;
    bool adjacentZone = false;       // the picture reaches into a neighbouring zone (warning)
    double spacingM = 0;             // 100, 1000, 10000 or the given spacing within 2 .. 1 000 000 m
    double centreXPx = 0, centreYPx = 0;   // W / 2, H / 2
    int32_t zone = 0;                // the centre's zone: every line is drawn in it
    // 10 000 000 m when the centre lies south of the equator (standard northings), else 0.
    double falseNorthingM = 0;
    double eastingM = 0, northingM = 0;    // grid position of the centre pixel
    double kxPxPerM = 0, kyPxPerM = 0;     // pixels per metre east-west and north-south at the centre
    double rotationRad = 0;          // picture angle less grid angle
    double gridNorthDeg = 0;         // azimuth of grid north, 0..360 degrees
    double minEastingM = 0, maxEastingM = 0, minNorthingM = 0, maxNorthingM = 0;
    PictureGeoref pic;               // the picture the grid is placed on
    // How far (metres) a grid point's round trip through the series may miss it and the point
    // still stand where it is drawn: half a pixel at the picture's scale, at least 1 m.
    double foldToleranceM = 1;

    // Pixel (x right, y down, unrounded) of a grid point (metres, with this plan's false offsets):
    // the inverse series in the plan's zone, then the picture's georeference. False when the point
    // has no position (its northing past a pole, or a round trip missing it by more than
    // foldToleranceM: the series fold back there) or no finite pixel.
    bool ToPixel(double eastingM, double northingM, double& x, double& y) const;
};

// Lines closer than this many pixels make no readable grid: the plan is TooLarge.
constexpr double kLeastLineGapPx = 4;

struct GridPixel {
    double x = 0, y = 0;
};
// One grid line (or the piece of one between points without a position) as a polyline in pixels.
struct UtmGridLine {
    bool northward = true;   // a line of one easting (else of one northing)
    double valueM = 0;       // that easting or northing
    std::vector<GridPixel> points;
};

// The lines of a Ready plan: northward lines west to east from minEastingM by the spacing while
// within maxEastingM, then eastward lines south to north likewise, each across the whole extent.
// Points lie at most 32 px apart on grid points of a lattice taken back by the inverse series (lines
// between lattice points of a dense grid are placed between their two neighbours). Empty for a
// plan that is not Ready.
std::vector<UtmGridLine> UtmGridLines(const UtmGridPlan& plan);

// The plan for a picture of kind 0..2 (ScaleWidth x ScaleHeight pixels) with mode 0 (100 m),
// 1 (1 km), 2 (10 km) or 3 (spacingM, clamped into 2 .. 1 000 000 m). The size limit is
// 2 * mode + 1 degrees of longitude, and the lines lie at least kLeastLineGapPx apart. Leaves
// UtmZone, UtmEasting, UtmNorthing set.
UtmGridPlan PlanUtmGrid(const PictureGeoref& pic, int mode, float spacingM);

// The finest preset mode (0 100 m, 1 1 km, 2 10 km) whose lines lie readableGapPx or more apart on
// the picture; 2 when none does.
int FinestReadableUtmMode(const PictureGeoref& pic, double readableGapPx = 20);

}  // namespace vantrel
