#pragma once
// The ADRG tile entry of the support library vnwdlx32, bound by name at run time (C linkage).
//
// getadrg draws one 128 x 128-pixel tile of an ADRG image file (an ISO 8211 file whose data
// record holds the fields "001", "PAD" and "SCN", SCN found through the record's directory: the
// tiles one after the other, each 128 rows of red, then 128 rows of green, then 128 rows of blue,
// one byte a pixel) into a pixel buffer.
//
// Arguments, in order:
//   path       zero-terminated 8-bit text: the image file (read only)
//   buffer     width x height 32-bit pixels, x fastest, top row first, bytes blue, green, red, 0
//   width, height  the buffer's dimensions. Unlike the classic form of this entry, which received
//              the array together with its bounds, the dimensions follow the buffer pointer, so
//              that nothing is ever written outside the buffer
//   tile       zero-based number of the tile in the image file (32 bits: large images hold more
//              than 32767 tiles)
//   x, y       buffer column and row of the tile's upper-left pixel (may be negative)
//   vscale, hscale  image pixels per buffer pixel along a meridian and along a parallel (64-bit:
//              a single-precision scale reads past a tile's last row at some sizes); the
//              tile covers 128 / hscale columns and 128 / vscale rows; each buffer pixel takes
//              the image pixel under its centre. Pixels written get the spare byte 0.
// A tile the file does not hold (a number past the end of its pixel field, a file that is no ISO 8211 file or has no
// image field) writes nothing.
// Return value: the number of buffer pixels written (0 when the tile lies outside the buffer),
// or kAdrgBadArguments / kAdrgNoTile.
#include <cstdint>

extern "C" {

int32_t getadrg(const char* path, uint32_t* buffer, int32_t width, int32_t height, int32_t tile, int32_t x,
                int32_t y, double vscale, double hscale);

}

namespace vantrel::vnwdlx32 {

// Signature of getadrg as the host binds it by name.
using GetAdrgFn = int32_t (*)(const char*, uint32_t*, int32_t, int32_t, int32_t, int32_t, int32_t, double, double);

constexpr int32_t kAdrgBadArguments = -1;  // null path or buffer, sizes or scales that cannot be used
constexpr int32_t kAdrgNoTile = -2;        // the file is missing, damaged or does not hold the tile

// Bytes of one tile in the image field: three planes of 128 x 128.
constexpr int64_t kAdrgTileBytes = 128 * 128 * 3;

}  // namespace vantrel::vnwdlx32
