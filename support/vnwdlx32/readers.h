#pragma once
// Elevation file readers of the support library vnwdlx32, bound by name at run time (C linkage):
// getdted reads one DTED cell (MIL-PRF-89020, levels 0, 1 and 2) and gettopo30 one GTOPO30 tile
// into the host's altitude grid.
//
// The grid argument is the host's altitude grid: width x height signed 16-bit altitudes in m,
// x fastest (a row of constant y from west to east, then the next row to the north; cell (0, 0)
// is the south-west corner). Unlike the classic form of these entries, which received the array
// with its bounds, the grid's dimensions follow the grid pointer as two 32-bit integers (width
// and height, in cells); every write is checked against them. Only the cells the file covers are
// written; every other cell keeps its value.
//
// path is the file's path as zero-terminated 8-bit text as the file system names it (the host
// passes the file-system encoding of its path).
//
// Both entries call the progress callback registered through `callback` while they read and stop
// reading as soon as it returns 0 (cells written before stay written). Both validate the whole
// header and the file length before any cell is written; a file that fails is not read at all.
//
// Return value: the number of grid cells written (0 or more, also after a stop), or one of the
// negative codes below.
#include <cstdint>

extern "C" {

// One DTED cell.
//   layout   0 for the name forms ...\E012\N45.DT2/.DT1/.DT0, -1 for the form
//            ...\E0120000\N450000.DT1. Here -1 reads exactly like 0: the sample layout (levels,
//            spacings, counts) is always taken from the cell's own UHL/DSI headers, whatever the
//            name form it was found under. Any other value is refused (kReadBadArguments).
//   x0       grid column of the cell's west edge, fractional (the edge may fall between two
//            grid columns; may be negative or beyond the grid)
//   y0       grid row of the cell's south edge, counted from the south, fractional (may be
//            negative)
//   lonStep  level-1 longitude samples per grid step: degrees of longitude per grid step times Z,
//            Z the level-1 samples per degree of the cell's longitude zone (DtedZoneSamples)
//   latStep  level-1 latitude samples per grid step: degrees of latitude per grid step times 1200
// The cell's real spacing comes from its header, so a level-0 or level-2 cell is read with the
// same arguments. Every grid cell whose position lies in the cell (edges included) is written
// from the posts around that position. A grid cell gets the bilinear value of the four surrounding posts (rounded
// halves to even) when none of them is void (-32767); otherwise it keeps its value. A data record
// whose sentinel or checksum is wrong counts as void. Progress: the share of the cell's grid
// columns done, scaled to width - 1 (so that n / (width - 1) is the fraction of this cell).
int32_t getdted(int16_t* grid, int32_t width, int32_t height, const char* path, int32_t layout, double x0,
                double y0, float lonStep, float latStep);

// One GTOPO30 tile (big-endian signed 16-bit, rows from the north, -9999 ocean = no data).
//   x0       grid column of the tile's west edge, fractional (may be negative)
//   y0       grid rows from the map's north edge down to the tile's north edge, fractional (0 or
//            negative for a tile reaching north of the map)
//   colStep  tile columns per grid step (120 per degree); rowStep tile rows per grid step
//   kind     0 for a 40 x 50 degree tile (4800 columns, 6000 rows), 1 for a 60 x 30 degree tile of
//            the Antarctic row (7200 columns, 3600 rows)
// When a header file with the same name and the extension .HDR (either case) lies beside the
// tile, its NROWS, NCOLS, NBITS and BYTEORDER must agree with the kind and its NODATA value is
// used. A grid cell gets the bilinear value of the four surrounding samples (sample centres half
// a sample inside the tile edges, rows and columns beyond the first and last taken alone) when
// none is no data. Only cells whose position lies in the tile (edges included) are written; those
// beyond an edge are the neighbouring tile's. Progress: the grid row reached, counted from the
// map's north edge.
int32_t gettopo30(int16_t* grid, int32_t width, int32_t height, const char* path, double x0, double y0,
                  double colStep, double rowStep, uint8_t kind);

}

namespace vantrel::vnwdlx32 {

// Signatures of the entries as the host binds them by name.
using GetDtedFn = int32_t (*)(int16_t*, int32_t, int32_t, const char*, int32_t, double, double, float, float);
using GetTopo30Fn = int32_t (*)(int16_t*, int32_t, int32_t, const char*, double, double, double, double, uint8_t);

// Negative results of the readers.
constexpr int32_t kReadBadArguments = -1;  // null grid or path, no cells, bad layout, kind or steps
constexpr int32_t kReadCannotOpen = -2;    // the file cannot be opened
constexpr int32_t kReadBadHeader = -3;     // a header that is not of the format, or disagrees with itself
constexpr int32_t kReadTruncated = -4;     // the file is shorter than its header announces
constexpr int32_t kReadFailed = -5;        // a read failed part way (the cells written before stay)

// Level-1 samples per degree of longitude of the DTED zone a cell lies in (3, 6, 9, 12 and 18 arc
// seconds): 1200 below 50 degrees, 600 from 50 to 70, 400 from 70 to 75, 300 from 75 to 80, 200
// from 80 to the pole. cellLat is the whole-degree latitude of the cell's south-west corner (the
// one in its name). A northern cell's band starts at cellLat; a southern cell spans cellLat to
// cellLat + 1, so its distance from the equator is at most |cellLat| - 1 (the cell named S50 lies
// between 50S and 49S, in the first zone).
constexpr int DtedZoneSamples(int cellLat) {
    const int band = cellLat >= 0 ? cellLat : -cellLat - 1;
    if (band < 50) return 1200;
    if (band < 70) return 600;
    if (band < 75) return 400;
    if (band < 80) return 300;
    return 200;
}

}  // namespace vantrel::vnwdlx32
