#pragma once
// Cells of an extracted map without data (a void of the source, a missing tile): how the
// extractions find them, mark them in the grid's void mask and count them by tile; and the one
// rule every window asks for the ground of a position over them.
#include <cstdint>
#include <string>
#include <vector>

#include "terrain/elevmap.h"

namespace vantrel {

// The value an extraction's grid starts with: the readers write only the cells they have data
// for, so a cell that still holds it after every layer was written by none.
constexpr int16_t kUnwrittenCell = -32768;

// Every cell set to kUnwrittenCell and the void mask cleared, before the layers are read.
void MarkCellsUnwritten(ElevationGrid& grid);
// Every cell still unwritten becomes noData and a void of the grid's mask. Returns their number.
int64_t TakeUnwrittenCells(ElevationGrid& grid, int16_t noData);

// Void cells under one SRTM tile of the map.
struct TileCells {
    std::string name;   // "S23W044"
    int64_t cells = 0;
};
// The grid's void cells by the tile their position falls in (corners of the map's corner cells),
// tiles in the order met from the south-west, row after row.
std::vector<TileCells> VoidCellsByTile(const ElevationGrid& grid, const MapCornersRecord& corners);
// What the user reads at the end of an extraction: "Células sem dados: 400 (S23W043)", the tiles
// in the order met; "" for none.
std::string VoidCellsText(const std::vector<TileCells>& tiles);

// ---- The ground of a position ----
// One rule for every place that shows a map altitude or stands a point on the ground (readouts,
// the altitude matrix, the map's colours, the ends of every link, HAAT, horizon and visual
// coverage from a position, live sources): where the altitude would rest on a cell without data
// there is none, the readouts say "sem dados" and a task started there says so instead of
// computing; never the placeholder such a cell holds. (Links over such cells: link/pointlink.h.)
enum class Ground : uint8_t {
    Terrain,  // the map has terrain there
    NoData,   // on the map, on (or weighing) a cell without data
    OffMap,   // off the grid, or no map
};
// The map's ground at a position (degrees): roundFlag 0 interpolated between the four cells
// around it (the picture's readout, the profiles); 1 the nearest cell (the status line's readout
// and the tools started from the cursor). elev: the altitude (m) for Terrain, else MapNoData.
Ground MapGroundAt(float lon, float lat, int16_t roundFlag, float& elev);
// The ground of one grid cell (x west to east, y south to north): the altitude matrix and the
// map's colours; elev the cell's altitude for Terrain, else MapNoData.
Ground MapCellGround(int x, int y, float& elev);
// The ground of a position from the source the profiles read (ElevDataMode): the elevation
// database point by point (a layer answered), or the map (Terrain, unrounded). False: none.
bool SourceGroundAt(double lat, double lon, float& elev);
// What a readout shows in place of an altitude: "sem dados".
std::string NoGroundText();
// What a task started from a position without ground says instead of computing:
// "Posição sobre células sem dados: sem altitude do solo".
std::string NoGroundMessage();

}  // namespace vantrel
