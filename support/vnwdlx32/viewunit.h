#pragma once
// The view-from-a-unit entry of the support library vnwdlx32, bound by name at run time (C linkage):
// drawpic3D draws the terrain seen from an observer looking toward a target, textured with the
// map picture.
//
// Arguments, in order (each array followed by its width and height, so that the entry never reads
// or writes past it):
//   grid, gridWidth, gridHeight      altitudes in m, x fastest, row 0 the southern edge (as fastdraw)
//   texture, textureWidth, textureHeight  the map picture's pixels 0x00RRGGBB, x fastest, row 0 the
//                                    BOTTOM row of the picture (rows run south to north like the grid)
//   output, outputWidth, outputHeight the view, 0x00RRGGBB, row 0 the top row; every pixel is written
//   mapSizeKm     the map's size in km along its rows (the grid's height)
//   angle         horizontal field of view, radians (kept within 0.001 .. 3.1)
//   constant      reserved (the host passes 0.5)
//   observerX, observerY  the observer's pixel on the map picture (y counted from the top)
//   observerAltitude      metres above sea level
//   targetX, targetY, targetAltitude  the target, the same way
//   colour1       sky, red + 256 green + 65536 blue
//   colour2       ground beyond the picture, the same way
//   colour3       the eye's channel mask: 0 paints the texture in full colour; otherwise each channel
//                 of a ground pixel is the texture's grey times the mask's channel / 255, so that a
//                 red pass and a cyan pass OR-combine into an anaglyph
// The map picture's pixels 0 .. textureWidth - 1 span the grid's columns 0 .. gridWidth - 1
// (column = x (gridWidth - 1) / (textureWidth - 1)) and its rows 0 (top) .. textureHeight - 1 the
// grid's rows gridHeight - 1 .. 0 (row = (textureHeight - 1 - y) (gridHeight - 1) / (textureHeight - 1)),
// for observer and target alike; a point of the grid takes the colour of the texture pixel nearest to
// it on the same scale. Any texture size works (the host's is one pixel per grid point).
// The view is aimed at the target: the target's antenna lands on the picture centre (width / 2,
// height / 2). Each output column is a ray over the grid from near to far, sampled at every
// crossing of a grid line (blocks whose highest point cannot show are stepped over); the ground
// takes the texture colour where the ray meets it. Every altitude seen, the target's too, lies
// d² / (2 k R) lower at the horizontal distance d (R = 6375 km, k set by drawcurvature).
//
// The columns are drawn on the threads set by drawthreads; the picture does not depend on their
// number. The calling thread reports the finished column count through the progress callback after
// each column it draws; 0 there stops every thread within one column.
//
// Return value: the output row of the ground under the target (may lie outside the picture), -1
// when observer and target stand on the same point, kDrawStopped when stopped, kDrawBadArguments
// for a null or empty array.
#include <cstdint>

extern "C" {

int32_t drawpic3D(const int16_t* grid, int32_t gridWidth, int32_t gridHeight, const uint32_t* texture,
                  int32_t textureWidth, int32_t textureHeight, uint32_t* output, int32_t outputWidth,
                  int32_t outputHeight, float mapSizeKm, float angle, float constant, float observerX,
                  float observerY, float observerAltitude, float targetX, float targetY, float targetAltitude,
                  int32_t colour1, int32_t colour2, int32_t colour3);

// Sets the effective earth radius factor k of the views (the link profile's; 4/3 until set): any
// value above 0, +infinity for a flat earth; NaN, 0 and below keep the factor in force. Returns
// the factor now in force.
double drawcurvature(double k);

}

namespace vantrel::vnwdlx32 {

using DrawPic3DFn = int32_t (*)(const int16_t*, int32_t, int32_t, const uint32_t*, int32_t, int32_t, uint32_t*,
                                int32_t, int32_t, float, float, float, float, float, float, float, float, float,
                                int32_t, int32_t, int32_t);

// Signature of drawcurvature as the host binds it by name.
using DrawCurvatureFn = double (*)(double);

}  // namespace vantrel::vnwdlx32
