// The GLOBE tile reader as the extraction calls it, onto the elevation grid. The input chooses the
// grid size, placement and steps (the tile is a fixed sparse file of the smaller size class); a
// tile lying wholly off the grid leaves every cell as it was.
#include "fuzz.h"

#include <cmath>
#include <cstring>

#include "core/busy.h"
#include "terrain/elevmap.h"
#include "terrain/globeextract.h"

using namespace vantrel;

namespace {

const std::string& Tile() {
    // The first samples 100 to 103, the rest 0.
    static const std::string path = fuzz::SparseFile("a10g", 4800LL * 21600, std::string("\x64\0\x65\0\x66\0\x67\0", 8));
    return path;
}

}  // namespace

VANTREL_FUZZ_TARGET(globe) {
    float v[4] = {0, 0, 1, 1};
    std::memcpy(v, data, std::min(size, sizeof v));
    const int width = size > 16 ? 1 + data[16] % 24 : 8, height = size > 17 ? 1 + data[17] % 24 : 8;
    constexpr int16_t kUntouched = 0x5A5A;
    ElevGrid.Resize(width, height);
    ElevGrid.Fill(kUntouched);
    BusyState = 16;
    ReadGlobeTile(Tile(), v[0], v[1], v[2], v[3]);
    BusyState = 0;
    // Every grid position maps to a tile position (gx - x0) * step; when even the nearest lies a
    // whole step beyond the tile's edges, nothing of the tile belongs on the grid.
    const double cols = 10800, rows = 4800;
    if (!(std::isfinite(v[0]) && std::isfinite(v[1]) && v[2] > 0 && v[3] > 0)) return;
    const double nearestX = std::max(0.0, std::floor(static_cast<double>(v[0])));
    const double nearestY = std::max(0.0, std::floor(static_cast<double>(v[1])));
    const bool offEast = (nearestX - v[0]) * v[2] - 0.5 >= cols - 0.5 + v[2];
    const bool offSouth = (nearestY - v[1]) * v[3] - 0.5 >= rows - 0.5 + v[3];
    if (!offEast && !offSouth) return;
    for (int x = 0; x <= ElevGrid.UBoundX(); ++x)
        for (int y = 0; y <= ElevGrid.UBoundY(); ++y)
            fuzz::Check(ElevGrid.At(x, y) == kUntouched, "a tile wholly off the grid wrote a cell");
}
