#pragma once
// The map picture entry of the support library vnwdlx32, bound by name at run time (C linkage):
// fastdraw composes the shaded and coloured 2D picture of an altitude grid into a 24-bit BMP file.
//
// Arguments, in order:
//   header56   the 56-byte little-endian map parameter block (centre, size, draw mode, contrast,
//              brightness, colour range, light azimuth, contour bits, options, statistics); read,
//              and left as it was (the host copies it back into its header after the call)
//   grid       width x height signed 16-bit altitudes in m, x fastest (a row of constant y from
//              west to east, then the next row to the north; cell (0, 0) is the south-west corner)
//   width, height  the grid's dimensions in cells. Unlike the classic form of this entry, which
//              received the array together with its bounds, the dimensions follow the grid
//              pointer as two 32-bit integers, so that the entry never reads past the array
//   path       zero-terminated 8-bit text: the bitmap file to write
//   reserved4, reserved5  always 0, not used
//   columns, rows  the picture's size in pixels (16-bit); they must equal width and height,
//              otherwise nothing is drawn
//   levels     11 signed 16-bit altitudes (m) that separate the 12 colours of the altitude scale
//   red, green, blue  12 signed 16-bit colour components 0..255 each (values outside are clamped)
//   blended    16-bit Boolean: non-zero blends the colours between the levels, 0 paints solid
//              colour bands
//   contourIntervalM  interval of the custom contour lines (contour bit value 8), m
// The entry thus takes 15 arguments where the classic one took 13: the grid's two dimensions are
// the extra two. levels, red, green and blue may be null (the built-in rainbow scale is used).
//
// The picture has one pixel per grid cell, north at the top. It is written to a temporary file
// beside path and renamed onto path only when complete, so that path either holds a whole picture
// or is left as it was (a stale file of that name is the caller's to delete first).
//
// While it composes, the entry calls the progress callback registered through `callback` with the
// number of picture rows done (every 8 rows: 0, 8, 16, ...); when it returns 0 the composition
// stops and no file is written.
//
// Return value: the number of rows written (height) on success, or one of the negative codes below.
#include <cstdint>

extern "C" {

int32_t fastdraw(uint8_t* header56, const int16_t* grid, int32_t width, int32_t height, const char* path,
                 int32_t reserved4, int32_t reserved5, int16_t columns, int16_t rows, const int16_t* levels,
                 const int16_t* red, const int16_t* green, const int16_t* blue, int16_t blended,
                 float contourIntervalM);

// top3d draws the red/blue stereo picture (anaglyph) of a map picture from its altitude grid:
// the left eye's view in the red channel, the right eye's in green and blue, each pixel of the
// map picture (as grey) moved sideways by half its parallax, (altitude - base) x scale pixels, to
// the right for the left eye and to the left for the right eye; where two pixels land on one,
// the higher one is seen.
//
// Arguments, in order:
//   grid, width, height  the altitude grid, as fastdraw takes it (row 0 the southern edge)
//   source, sourceWidth, sourceHeight, sourceStride  the map picture's 32-bit pixels 0x00RRGGBB,
//              top row first, sourceStride pixels from one row to the next
//   dest, destWidth, destHeight, destStride  the stereo picture's pixels, the same way; every
//              pixel is written, as 0xFFRRGGBB. The grid and the map picture are stretched over it.
//   scale      parallax pixels per metre above base (at most 64 pixels either way are used)
//   base       the altitude seen at the picture's plane
// In place of the classic form's two device contexts, the entry takes the two pixel blocks with
// their sizes, so that it never reads or writes outside them.
//
// While it draws, the entry calls the progress callback with the number of picture rows done
// (0 and the start of each block, a multiple of 8); when it returns 0 the drawing stops, the rows done so
// far kept.
// The rows are drawn on several threads (see drawthreads), in blocks of rows (8 on one thread;
// on more, at least 8 a thread and about a sixteenth of the picture, a multiple of 8); the
// callback is called from the calling thread only, before each block, while no row is being
// drawn, so that the host may show the destination meanwhile. The picture does not depend on
// the number of threads.
// Return value: the number of rows drawn, or kDrawBadArguments / kDrawStopped / kDrawNoMemory.
int32_t top3d(const int16_t* grid, int32_t width, int32_t height, const uint32_t* source, int32_t sourceWidth,
              int32_t sourceHeight, int32_t sourceStride, uint32_t* dest, int32_t destWidth, int32_t destHeight,
              int32_t destStride, float scale, float base);

// Sets the threads that top3d draws with: 1 .. 64, or 0 for the CPUs the process may run on
// (the default). Returns the count now in force.
int32_t drawthreads(int32_t threads);

}

namespace vantrel::vnwdlx32 {

// Signature of drawthreads as the host binds it by name.
using DrawThreadsFn = int32_t (*)(int32_t);

// Signature of top3d as the host binds it by name.
using Top3dFn = int32_t (*)(const int16_t*, int32_t, int32_t, const uint32_t*, int32_t, int32_t, int32_t, uint32_t*,
                            int32_t, int32_t, int32_t, float, float);

// Signature of fastdraw as the host binds it by name.
using FastDrawFn = int32_t (*)(uint8_t*, const int16_t*, int32_t, int32_t, const char*, int32_t, int32_t, int16_t,
                               int16_t, const int16_t*, const int16_t*, const int16_t*, const int16_t*, int16_t,
                               float);

// Negative results of fastdraw; no file is written for any of them.
constexpr int32_t kDrawBadArguments = -1;  // null block, grid or path, or sizes that disagree
constexpr int32_t kDrawStopped = -2;       // the progress callback returned 0
constexpr int32_t kDrawWriteFailed = -3;   // the file could not be written or renamed
constexpr int32_t kDrawNoMemory = -4;      // top3d: no memory for its row buffers (nothing drawn)

// Draw modes of the map block (offset 12).
namespace drawmode {
constexpr int Grey = 0, ColourAbsolute = 1, ColourRelative = 2, XRay = 3, XRayInverted = 4, Rainbow = 5,
              White = 6;
}

// Byte offsets of the fields fastdraw reads in the 56-byte map block.
namespace mapblock {
constexpr int kSizeKm = 8, kDrawMode = 12, kContrast = 16, kBrightness = 20, kColorMinElev = 24,
              kColorMaxElev = 28, kLight = 32, kContours = 36, kOptions = 37;
constexpr uint8_t kOptionForceGrey = 4;
}  // namespace mapblock

}  // namespace vantrel::vnwdlx32
