#pragma once
// One table of positions over the shipped sample tiles' void (data/samples/srtm): a map extracted
// from S23W043 over its 20 x 20 void block and on east over the tile S23W042, which is not shipped
// (its cells are without data too), and the positions every owner of the void rule must judge
// alike: on the void, on its edge, beside it, on the missing tile, and on the plateau far from it.
// Each owner (readouts, altitude matrix, map colours, routes, "&Enlace", link window, link status,
// best sites, HAAT, horizon, visual coverage, live sources) is driven over this table by its own
// suite, through the entry its window uses; the verdict is the same everywhere: "sem dados" and
// no altitude or level where ground is false, the terrain where it is true.
//
// Header only; the suites that include it link the terrain and core libraries.
#include <QDir>
#include <QFile>

#include <cmath>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/startsettings.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/extractmap.h"
#include "terrain/maphistory.h"
#include "terrain/voidcells.h"
#include "testpaths.h"
#include "testsupport.h"

namespace vantrel::test {

// The extracted map: 300 x 300 cells over 80 km north to south around 42.3 W 22.5 S (cells of
// about 0.27 km), from 42.69 W to 41.91 W: the void block of S23W043 at 42.5 W, the missing tile
// past 42 W, the sea (0 m, with data) to the south-east.
constexpr float kVoidMapCentreLon = -42.3f, kVoidMapCentreLat = -22.5f, kVoidMapSizeKm = 80;
constexpr int kVoidMapSide = 300;

// The sample tile S23W043 copied into "<folder>srtm/" and the map extracted from it as the map
// dialog's OK does it (layer 0 SRTM, local files only, missing tiles skipped). False when a step
// failed. The layers, the no-data altitude and the extraction hooks are the caller's to restore.
inline bool ExtractSampleVoidMap(const std::string& folder) {
    const std::string tiles = folder + "srtm/";
    QDir().mkpath(PathToQ(tiles));
    const std::string zip = std::string(testpaths::SourceDir()) + "/data/samples/srtm/S23W043.hgt.zip";
    QFile::remove(PathToQ(tiles + "S23W043.hgt.zip"));
    if (!QFile::copy(PathToQ(zip), PathToQ(tiles + "S23W043.hgt.zip"))) return false;
    ExtractHooks() = {};
    ClearMapHistory();
    SrtmInternetMode = 2;
    MapNoData = 0;
    LandcoverOn = false;
    MapHeaderCopy = MapHeaderRecord{};
    MapHeaderCopy.MapCenterLon = kVoidMapCentreLon;
    MapHeaderCopy.MapCenterLat = kVoidMapCentreLat;
    MapHeaderCopy.MapSizeKm = kVoidMapSizeKm;
    MapHeaderCopy.MapDrawMode = 1;  // colour, absolute scale: the hypsometric picture
    ExtractRequest r;
    r.types = {1, 0, 0, 0, 0};
    r.folders[0] = tiles;
    r.ignoreMissingFiles = true;
    r.width = kVoidMapSide;
    r.height = kVoidMapSide;
    if (!ExtractMap(r)) return false;
    ExtractHooks() = {};
    return ElevGrid.Width() == kVoidMapSide && ElevGrid.HasVoids();
}

// The database's first layer set to an SRTM folder (the point reader takes unzipped tiles: the
// caller unzips S23W043 there), the others none.
inline void UseSampleVoidDatabase(const std::string& tileFolder) {
    for (int i = 0; i < 5; ++i) {
        SourceTypes[i] = 0;
        SourceFolders[i].clear();
    }
    SourceTypes[0] = 1;
    SourceFolders[0] = tileFolder;
    ResetDatabaseReaders();
}

struct VoidCase {
    const char* what;
    int x = 0, y = 0;       // the grid cell (x east, y north)
    float lon = 0, lat = 0; // its centre, degrees
    bool ground = false;    // the map has terrain there: an altitude and a level; else "sem dados"
    float altitude = 0;     // m, the cell's altitude where ground
    bool unit = false;      // a unit is placed there as the user moves one (MoveUnit), not the cursor
    bool acrossVoid = false;  // a coverage from there reaches over the void: points without a level
};

// The map's first and last rows (south and north edges) made cells without data, as a map whose
// tiles end short of its edges has them. The table then holds "a void on the map's edge rows".
inline void MarkVoidEdgeRows() {
    for (int x = 0; x < ElevGrid.Width(); ++x)
        for (int y : {0, ElevGrid.Height() - 1}) {
            ElevGrid.At(x, y) = MapNoData;
            ElevGrid.MarkVoid(x, y);
        }
}

// The centre of grid cell (x, y) of the current map, degrees.
inline void VoidCellCentre(int x, int y, float& lon, float& lat) {
    const double W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    lon = static_cast<float>(MapCorners.lon1 + (MapCorners.lon3 - MapCorners.lon1) * x / W);
    lat = static_cast<float>(MapCorners.lat3 + (MapCorners.lat1 - MapCorners.lat3) * y / H);
}

// The table over the map ExtractSampleVoidMap left: the block's cells found from the void mask
// (those west of 42.1 W), the cases placed on, at and beside it. Empty when the map is not that map.
inline std::vector<VoidCase> VoidTable() {
    std::vector<VoidCase> t;
    if (ElevGrid.Width() != kVoidMapSide || !ElevGrid.HasVoids()) return t;
    int x0 = ElevGrid.Width(), x1 = -1, y0 = ElevGrid.Height(), y1 = -1, east = -1;
    // The block is found between the edge rows (MarkVoidEdgeRows may have voided them).
    for (int y = 1; y + 1 < ElevGrid.Height(); ++y)
        for (int x = 0; x < ElevGrid.Width(); ++x) {
            if (!ElevGrid.IsVoid(x, y)) continue;
            float lon = 0, lat = 0;
            VoidCellCentre(x, y, lon, lat);
            if (lon > -42.1f) {
                east = std::max(east, x);
                continue;
            }
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    if (x1 < 0 || east < 0) return t;
    const int cy = (y0 + y1) / 2;
    auto add = [&](const char* what, int x, int y) -> VoidCase& {
        VoidCase c;
        c.what = what;
        c.x = x, c.y = y;
        VoidCellCentre(x, y, c.lon, c.lat);
        c.ground = !ElevGrid.IsVoid(x, y);
        c.altitude = ElevGrid.At(x, y);
        t.push_back(c);
        return t.back();
    };
    add("on the void", (x0 + x1) / 2, cy);
    add("on its edge", x0, cy);           // the block's westernmost cell of its middle row
    add("beside it", x0 - 2, cy);         // two cells west: no weight on the block
    add("on the missing tile", east - 3, cy);
    add("on the plateau far from it", x0 - 50, cy + 30);
    // A unit the user moved onto the void: no ground, every task from it refuses.
    add("a unit on the void", (x0 + x1) / 2 + 1, cy + 1).unit = true;
    // A site about 6 km west of the block: its own ground is terrain, its coverages reach over
    // the block (and the missing tile), whose points get no level.
    add("a site beside the void", x0 - 22, cy).acrossVoid = true;
    t.back().unit = true;
    // The edge rows without data, when MarkVoidEdgeRows made them so.
    if (ElevGrid.IsVoid(x0 - 50, ElevGrid.Height() - 1)) add("a void on the map's edge rows", x0 - 50, ElevGrid.Height() - 1).unit = true;
    // The sea holds 0 m of real data: an altitude, not the placeholder's "sem dados".
    float sx = 0, sy = 0, elev = 0;
    uint8_t cls = 0;
    if (LatLonToGridCell(-42.2f, -22.8f, sx, sy, elev, 1, cls)) add("on the sea, 0 m with data", static_cast<int>(sx), static_cast<int>(sy));
    return t;
}

}  // namespace vantrel::test
