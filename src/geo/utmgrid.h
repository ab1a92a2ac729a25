#pragma once
// Geometry of a UTM grid over a georeferenced picture: the grid of the picture centre's zone (in
// the chosen grid's projection) mapped to pixels by one scale per axis and one rotation, with the
// spacing, the extent that covers the picture and the azimuth of grid north. The drawing itself
// (lines, busy mode, the final message and the keep question) is the picture tools' DrawUtmGrid.
#include <cstdint>

#include "geo/georef.h"

namespace vantrel {

struct UtmGridPlan {
    enum class Outcome {
        Refused,    // no centre position, corners that are no numbers, or no scale: nothing at all
        TooLarge,   // the picture spans too many degrees for this spacing: the warning, no lines
        Ready,      // the lines can be drawn
    };
    Outcome outcome = Outcome::Refused;
    bool adjacentZone = false;       // the picture reaches into a neighbouring zone (warning)
    double spacingM = 0;             // 100, 1000, 10000 or the given spacing within 2 .. 1 000 000 m
    double centreXPx = 0, centreYPx = 0;   // W / 2, H / 2
    double eastingM = 0, northingM = 0;    // grid position of the centre pixel
    double kxPxPerM = 0, kyPxPerM = 0;     // pixels per metre east-west and north-south
    double rotationRad = 0;          // picture angle less grid angle
    double gridNorthDeg = 0;         // azimuth of grid north, 0..360 degrees
    double minEastingM = 0, maxEastingM = 0, minNorthingM = 0, maxNorthingM = 0;

    // Pixel (x right, y down) of a grid point (metres).
    void ToPixel(double eastingM, double northingM, double& x, double& y) const;
};

// The plan for a picture of kind 0..2 (ScaleWidth x ScaleHeight pixels) with mode 0 (100 m),
// 1 (1 km), 2 (10 km) or 3 (spacingM, clamped into 2 .. 1 000 000 m). The size limit is
// 2 * mode + 1 degrees of longitude. Leaves UtmZone, UtmEasting, UtmNorthing set.
UtmGridPlan PlanUtmGrid(const PictureGeoref& pic, int mode, float spacingM);

}  // namespace vantrel
