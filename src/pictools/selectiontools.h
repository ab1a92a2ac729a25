#pragma once
// Two commands on the selection box of a georeferenced picture window (kind 1 or 2), or on the
// whole picture without one: the map properties proposed for a new map covering it, and the
// cursor moved to the lowest or highest cell of the current map inside it.
namespace vantrel {

class frmPic;

// Opens the map properties modally with the centre, the size in pixels and the north-south extent
// (km, on a sphere of 6367 km) of the selection or the picture; nothing for another kind of
// window or an extent not above 0.
void FitMapToSelection(frmPic* picture);

// Moves the cursor readout to the lowest (or highest) cell of the elevation map under the selection
// or the picture; among equal altitudes the westernmost, then the southernmost. The search covers
// the grid cells under the pixel range (corners off the map cut to the grid), cells without data
// left out (they hold no altitude). False, with the readout left where it was, for another kind of
// window or when no grid cell with data lies under the range.
bool FindLowPeak(frmPic* picture, bool lowest);

}  // namespace vantrel
