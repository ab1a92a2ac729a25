#pragma once
// Land cover painted into a picture: the classes of the current map's land-cover grid (on the
// map's own picture at grid size) or, for any georeferenced picture, those of the land-cover data
// files one degree at a time, each class in its colour, merged with the picture's pixels; an
// optional legend of every named class in a corner; then the keep question.
#include <cstdint>

namespace vantrel {

class frmPic;
class PictureBox;
class PixelBuffer;

// Paints land cover into picture (kinds 0..2; anything else or null: nothing) with merge
// operation 0 copy, 1 add, 2 multiply, 3 bitwise AND, and a legend at position 1 upper-left,
// 2 upper-right, 3 lower-right, 4 lower-left (0 none). Runs as task 10 on the picture, which
// becomes CurrentPicture and its box MergeTargetBox; Stop leaves the picture as it was.
void DrawLandCoverPicture(int16_t operation, frmPic* picture, int16_t legend);

// Fills buffer with the class colours (pixel layout) of the degree whose south-west corner is
// latDeg, lonDeg: a square of side cells per degree + 1. False when the raster or tile is missing,
// shorter than its geometry, or the degree lies outside it. LandCoverPath is the same afterwards;
// the point lookup's open tile is closed.
bool ReadLandCoverColors(PixelBuffer& buffer, int16_t latDeg, int16_t lonDeg);

// The legend of the named classes on box at position 1..4 (pixel scale).
void DrawLandCoverLegend(PictureBox& box, int16_t position);

}  // namespace vantrel
