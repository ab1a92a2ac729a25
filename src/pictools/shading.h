#pragma once
// Two tools that change a picture's colours in place, as long tasks ending with the keep prompt:
// the cast shadows of the terrain on the map picture for a light from the picture's light azimuth
// at a chosen elevation (rays marched across the elevation grid, bilinear altitudes, the earth's
// curvature), and the conversion of a picture to grey.
namespace vantrel {

// Darkens the pixels of CurrentPicture (the map picture of the elevation map in memory, one pixel
// a cell: the caller makes it current with FindMapPicture) that lie in shadow: their red, green
// and blue times (100 - reductionPercent) / 100 (reduction within 0..100). Rays run on all cores
// (the shadows do not depend on how many); events, progress and Stop about once a second; a
// stopped or failed run leaves the picture as it was and asks nothing.
void ShadePicture(double elevationAngleDeg, double reductionPercent);

// Turns every pixel of CurrentPicture into the grey of the mean of its red, green and blue; kept
// in the picture, its drawing mode becomes 0 (grey).
void GreyPicture();

}  // namespace vantrel
