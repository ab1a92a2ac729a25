#pragma once
// Cells of an extracted map without data (a void of the source, a missing tile): how the
// extractions find them, mark them in the grid's void mask and count them by tile.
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

}  // namespace vantrel
