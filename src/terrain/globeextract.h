#pragma once
// GLOBE extraction: fills ElevGrid from the 16 tiles of the GLOBE global 30-arc-second elevation
// model (little-endian signed 16-bit, 10800 columns of 120 a degree, 4800 or 6000 rows from the
// north edge, sample centres half a sample inside the tile edges, -500 and below sea/no data).
// Tiles are named by a letter: rows from the north (north edges 90, 50, 0, -50), columns from
// 180W every 90 degrees, "a" to "p" (files such as a10g, without extension).
#include <cstdint>
#include <string>

namespace vantrel {

// Tile letter of tile row i (0..3 from the north) and tile column j (0 for the column whose west
// edge is -180; any whole number, taken modulo 4 so that columns across the antimeridian wrap):
// the character 'A' + 4 i + (j mod 4).
char GlobeTileLetter(int row, int column);

// Rows of a GLOBE tile file by its size in bytes: 0 below 100,000,000 (not read), 4800 up to
// 110,000,000, 6000 above.
int GlobeRowsForSize(int64_t bytes);

// Fills ElevGrid from the GLOBE tiles of a layer folder as long task 16 ("Extraindo dados
// GLOBE..."). A missing tile asks Abort, Retry, Ignore unless IgnoreMissingFiles. Returns false
// when the task was cancelled.
bool ExtractGlobe(const std::string& folder);

// Interpolates one tile file onto ElevGrid. x0: grid column of the tile's west edge; y0: grid rows
// from the map's north edge down to the tile's north edge (fractional, may be negative: each cell
// samples the tile at its own position, and cells outside the tile's edges are left alone);
// colsPerStep, rowsPerStep: tile columns and rows per grid step. Cells whose four surrounding
// samples are all above -500 get their bilinear value (halves to even); the others keep theirs.
// Reports each grid row reached through TaskProgressCallback and stops when it answers 0.
void ReadGlobeTile(const std::string& path, float x0, float y0, float colsPerStep, float rowsPerStep);

}  // namespace vantrel
