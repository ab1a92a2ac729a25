#pragma once
// BIL extraction: fills ElevGrid from single-band BIL rasters (band interleaved by line, little-
// endian unsigned 8-bit, signed 16-bit or 32-bit float samples, rows from the north) described by
// an ESRI-style ".hdr" text header and optionally a ".blw" world file. Either the TW tile set
// (0.05-degree squares, chosen when the folder's last name is "TW") or every ".bil" file under the
// layer folder is read; each raster is interpolated bilinearly onto the map cells it covers.
#include <cstdint>
#include <string>

namespace vantrel {

// Georeference of one raster, from its header and world file.
struct BilHeader {
    double lastRow = 0;      // NROWS - 1 (rows numbered from 0 at the north)
    double lastColumn = 0;   // NCOLS - 1 (columns from 0 at the west)
    double xStep = 0;        // degrees of longitude from one column to the next
    double yStep = 0;        // degrees of latitude from one row to the next (negative: rows run south)
    double upperLeftX = 0;   // longitude of the centre of the first sample of the first row
    double upperLeftY = 0;   // latitude of that centre
    int bits = 0;            // 8, 16 or 32
    double scale = 1;        // 1 / VSCALE
    double cellSize = 0, lowerLeftX = 0, lowerLeftY = 0;  // CELLSIZE, XLLCENTER, YLLCENTER
    bool rowsGiven = false, columnsGiven = false;        // NROWS, NCOLS lines seen
    double noData = 0;                                   // NODATA (or NODATA_VALUE): a sample without data
    bool noDataGiven = false;
};

// Parses the bytes of a ".hdr" file: a line feed ends a line, other control characters (carriage
// return, tab) are dropped, text after the last line feed is not used; each line is a key, a
// blank and a value (compared trimmed and upper-cased). Keys: NROWS, NCOLS, CELLSIZE, ULXMAP,
// ULYMAP, XDIM, YDIM, XLLCENTER, YLLCENTER, NBITS, VSCALE, NODATA, and BYTEORDER (I or LSBFIRST), LAYOUT
// (BIL), NBANDS (1), whose other values abandon the raster, as does a VSCALE of 0. Numbers are read
// with "." as separator from the leading numeric part of the value. Returns false when the raster
// is abandoned.
bool ParseBilHeader(const std::string& bytes, BilHeader& header);

// Path of the TW raster of the 0.05-degree square whose south-west corner is at latitude i / 20 and
// longitude k / 20: folder/S23/W046/TWE19S23X45W046X60.bil for i = -469, k = -932.
std::string TwTilePath(const std::string& folder, int i, int k);

// True when folder is a bare drive letter ("C", "c:", "C:\"): no folder on this system.
bool IsBareDriveLetter(const std::string& folder);
// True when the layer folder's last name is "TW" (any case): the folder of the TW tile set.
bool IsTwFolder(const std::string& folder);

// Fills ElevGrid from the BIL rasters of a layer folder as long task 17 ("Extraindo dados
// BIL..."): the TW tile set when IsTwFolder, else every ".bil" file under the folder (the search
// stays inside it). A bare drive letter is refused with a message and nothing is read. Returns
// false when the task was cancelled.
bool ExtractBil(const std::string& folder);

// Reads one raster (path of the ".bil" file; header and world file beside it with the extensions
// "hdr" and "blw", found without regard to case) onto the cells of ElevGrid it covers, with the
// map edges of MapCorners. A cell gets the bilinear value of the four surrounding samples times
// the scale (halves to even) when all four are above -1000 and none is the header's NODATA value,
// and the value fits the grid's 16 bits; others keep their value. A raster
// that is missing, lies off the map, or has an unusable header is passed over silently; a header
// with a row or column count below 1, or announcing more samples than the file holds, is refused
// with a message.
void ReadBilFile(const std::string& path);

}  // namespace vantrel
