/*
 * Turns the grid cells that no reader wrote into voids, tallies those voids by one-degree tile and
 * answers whether a position or cell has ground. An extraction calls MarkCellsUnwritten first,
 * then reads its layers, then TakeUnwrittenCells, which swaps the marker for a placeholder
 * altitude and records the cell in the void mask. From then on VoidCellsByTile and MapCellGround
 * go by the mask, not by the value the cell holds.
 */
#include "terrain/voidcells.h"

#include <cmath>
#include <map>
#include <utility>

#include "core/startsettings.h"
#include "core/text.h"
#include "terrain/dbelev.h"
#include "terrain/srtmextract.h"

namespace vantrel {

void MarkCellsUnwritten(ElevationGrid& grid) {
    // Marks left by an earlier extraction would otherwise stay on cells the new one fills.
    grid.ClearVoids();
    grid.Fill(kUnwrittenCell);
}

int64_t TakeUnwrittenCells(ElevationGrid& grid, int16_t noData) {
    int64_t count = 0;
    const int W = grid.Width(), H = grid.Height();
    for (int y = 0; y < H; ++y) {
        int16_t* row = grid.Data() + static_cast<size_t>(y) * W;
        for (int x = 0; x < W; ++x) {
            if (row[x] != kUnwrittenCell) continue;
            row[x] = noData;
            grid.MarkVoid(x, y);
            ++count;
        }
    }
    return count;
}

std::vector<TileCells> VoidCellsByTile(const ElevationGrid& grid, const MapCornersRecord& corners) {
    std::vector<TileCells> tiles;
    if (!grid.HasVoids()) return tiles;
    // Finds a tile's place in tiles, which itself keeps the order met.
    std::map<std::pair<int, int>, size_t> index;
    const int W = grid.Width(), H = grid.Height();
    const double lat1 = corners.lat1, lat3 = corners.lat3, lon1 = corners.lon1, lon3 = corners.lon3;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!grid.IsVoid(x, y)) continue;
            // Row 0 lies on lat3 and row H - 1 on lat1: with lat3 -23, lat1 -22 and H 5, row 1 is
            // at -22.75. A single row would divide by zero.
            const double lat = H > 1 ? lat3 + (lat1 - lat3) * y / (H - 1) : lat3;
            const double lon = W > 1 ? lon1 + (lon3 - lon1) * x / (W - 1) : lon1;
            if (!std::isfinite(lat) || !std::isfinite(lon)) continue;
            // floor, since a bare cast would put -22.75 in tile -22 instead of -23.
            const std::pair<int, int> tile(static_cast<int>(std::floor(lat)), static_cast<int>(std::floor(lon)));
            // tiles.size() is the index the new entry gets from the push_back below; a known tile
            // keeps its own.
            auto [it, fresh] = index.try_emplace(tile, tiles.size());
            if (fresh) tiles.push_back({SrtmMapTileName(tile.first, tile.second), 0});
            ++tiles[it->second].cells;
        }
    return tiles;
}

std::string VoidCellsText(const std::vector<TileCells>& tiles) {
    if (tiles.empty()) return {};
    int64_t total = 0;
    std::string names;
    for (const TileCells& t : tiles) {
        total += t.cells;
        names += (names.empty() ? "" : ", ") + t.name;
    }
    return L("Células sem dados: ") + std::to_string(total) + " (" + names + ")";
}

Ground MapGroundAt(float lon, float lat, int16_t roundFlag, float& elev) {
    float x = 0, y = 0;
    uint8_t landClass = 0;
    const bool onGrid = ElevGrid.Size() > 1 && LatLonToGridCell(lon, lat, x, y, elev, roundFlag, landClass);
    if (!onGrid) {
        elev = MapNoData;
        return Ground::OffMap;
    }
    // elev already holds a number here, possibly drawn from a placeholder, so it is overwritten.
    if (GridVoidAt(x, y)) {
        elev = MapNoData;
        return Ground::NoData;
    }
    return Ground::Terrain;
}

bool MapTerrainAt(float lon, float lat, float& elev) { return MapGroundAt(lon, lat, 0, elev) == Ground::Terrain; }

Ground MapCellGround(int x, int y, float& elev) {
    elev = MapNoData;
    if (!ElevGrid.Inside(x, y)) return Ground::OffMap;
    if (ElevGrid.IsVoid(x, y)) return Ground::NoData;
    elev = ElevGrid.At(x, y);
    return Ground::Terrain;
}

bool SourceGroundAt(double lat, double lon, float& elev) {
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90) return false;
    // A negative result means that no layer answered.
    if (ElevDataMode != 0) return GetDatabaseElevation(lat, lon, elev) >= 0 && std::isfinite(elev);
    return MapGroundAt(static_cast<float>(lon), static_cast<float>(lat), 0, elev) == Ground::Terrain &&
           std::isfinite(elev);
}

std::string NoGroundText() { return L("sem dados"); }

std::string NoGroundMessage() { return L("Posição sobre células sem dados: sem altitude do solo"); }

}  // namespace vantrel
