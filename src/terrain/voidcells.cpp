#include "terrain/voidcells.h"

#include <cmath>
#include <map>
#include <utility>

#include "core/text.h"
#include "terrain/srtmextract.h"

namespace vantrel {

void MarkCellsUnwritten(ElevationGrid& grid) {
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
    std::map<std::pair<int, int>, size_t> index;
    const int W = grid.Width(), H = grid.Height();
    const double lat1 = corners.lat1, lat3 = corners.lat3, lon1 = corners.lon1, lon3 = corners.lon3;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!grid.IsVoid(x, y)) continue;
            const double lat = H > 1 ? lat3 + (lat1 - lat3) * y / (H - 1) : lat3;
            const double lon = W > 1 ? lon1 + (lon3 - lon1) * x / (W - 1) : lon1;
            if (!std::isfinite(lat) || !std::isfinite(lon)) continue;
            const std::pair<int, int> tile(static_cast<int>(std::floor(lat)), static_cast<int>(std::floor(lon)));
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

}  // namespace vantrel
