// A one-degree land-cover tile (.lcv, N45W074.lcv: the input), read onto the land-cover grid of a
// map as the land-cover extraction reads it, and by the point lookup of the link profiles. The
// tile's geometry comes from its size, whatever that is. The map is centred on the tile's
// south-west corner: the cells of the three other degrees keep their value.
#include "fuzz.h"

#include <QFile>

#include "core/startsettings.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landgrid.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(land_cover_tile) {
    const std::string folder = fuzz::FreshFolder("lcv");
    const std::string tile = fuzz::WriteInput(data, size, "lcv/N45W074.lcv");
    const std::string saved = LandCoverPath;
    const int16_t savedMode = LcvInternetMode;
    LcvInternetMode = 2;  // local tiles only
    ResetDatabaseReaders();
    // 44.5 .. 45.5 N, 74.5 .. 73.5 W in 41 x 41 cells.
    ElevGrid.Resize(41, 41);
    MapHeader = MapHeaderRecord{};
    MapHeader.MapCenterLat = 45.0f;
    MapHeader.MapCenterLon = -74.0f;
    MapHeader.MapSizeKm = static_cast<float>(6367.0 * 3.14159265358979 / 180.0);
    ComputeMapCorners(MapHeader);
    constexpr uint8_t kUntouched = 0xC3;
    LandGrid.Resize(41, 41);
    std::fill(LandGrid.Data(), LandGrid.Data() + LandGrid.Size(), kUntouched);
    LandCoverPath = tile;
    ReadLandCoverTile(45, -74);
    int written = 0;
    for (size_t k = 0; k < LandGrid.Size(); ++k) written += LandGrid.Data()[k] != kUntouched;
    fuzz::Trace(std::to_string(written) + " cells written");
    // Cells of the other degrees, two cells away from the tile's edges.
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            if (x < 18 || y < 18) fuzz::Check(LandGrid.At(x, y) == kUntouched, "a tile wrote a cell of another degree");
    for (const auto& [lat, lon] : {std::pair{45.5f, -73.5f}, std::pair{45.0f, -74.0f}, std::pair{45.999f, -73.001f},
                                   std::pair{44.9f, -73.5f}})
        (void)GetLandCoverClass(lat, lon);
    ResetDatabaseReaders();
    LandCoverPath = saved;
    LcvInternetMode = savedMode;
    LandGrid.Resize(1, 1);
}
