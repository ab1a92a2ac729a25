#pragma once
// Land-cover classes from the global class raster (a file ending in "img", 43200 x 21600 cells of
// 30") or from one-degree ".lcv" tiles named after their south-west corner (N45W074.lcv), both
// headerless, one class byte per cell, rows north to south. Fills LandGrid for the current map
// and answers the class of single points; missing tiles are fetched as zip archives.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// LandCoverPath (setting LandCoverFile) is declared in core/startsettings.h: the global raster or
// a tile of the tile folder; the point lookup replaces it by the tile it opened last.

// Geometry of the raster in use (SetLandCoverGeometry).
extern double LandCoverWest;     // longitude of the west edge, degrees
extern double LandCoverNorth;    // latitude of the north edge, degrees
extern double LandCoverCellsX;   // columns per degree (positive)
extern double LandCoverCellsY;   // rows per degree (negative: rows run southwards)
extern int32_t LandCoverColumns;
extern int32_t LandCoverRows;

// Base addresses of the tile archives used when LcvInternetSource is empty (index 0..3: the
// random draw Int(rnd * 4) picks 1, 2, 3 as the first three and 0 as the fourth).
extern std::array<std::string, 4> LandCoverMirrors;

// Tile file name of the degree holding the point: "N45W074.lcv", "S01W180.lcv". Both floored; a
// longitude degree above 179 loses 360, one below -180 gains 360.
std::string LandCoverTileName(float latitude, float longitude);
// The tile path of a tile name by the tile location rule: the folder of LandCoverPath (its parent
// when LandCoverPath lies in its own latitude sub-folder), then the tile's latitude sub-folder
// ("N45") when that exists there (any letter case), then the name.
std::string LandCoverTilePath(const std::string& tileName);
// Sets the geometry from LandCoverPath. A missing "img" raster gives false (geometry unchanged);
// a missing tile gives true (geometry unchanged); a tile whose name is not of the tile form gives
// false; otherwise true.
bool SetLandCoverGeometry();
// Land-cover class 0..14 at the point, 15 when there is none (degrees).
uint8_t GetLandCoverClass(float latitude, float longitude);

// The one-degree squares (south-west corners: latitude, longitude degree) that cover MapCorners,
// in the order the extraction reads them: rows from the north, each from the west; latitudes
// limited to -90..89.
std::vector<std::pair<int, int>> LandCoverDegrees();
// Fills LandGrid (sized like ElevGrid) for the current map as long task 5; false when cancelled
// or when land cover is off (then LandGrid becomes one cell). Degrees without data keep class 0.
bool ExtractLandCover();
// Writes the classes of the raster in use (LandCoverPath) into the LandGrid cells that fall into
// the degree with south-west corner (latDeg, lonDeg).
void ReadLandCoverTile(int16_t latDeg, int16_t lonDeg);
// When land cover is on and force is set or LandGrid differs from ElevGrid in size: hides the
// network overlays (hook) and runs ExtractLandCover.
void RefreshLandCover(bool force);
// Installs what hides the network overlays of every map picture (null: nothing).
void SetHideNetworkOverlaysHook(std::function<void()> hook);
// True when that hook is installed.
bool HideNetworkOverlaysHookSet();

// The point lookup's open file.
extern double LandCoverTileUsed;  // time of day of its last use, seconds since midnight
bool LandCoverTileOpen();
std::string LandCoverTileFilePath();
void CloseLandCoverTile();

}  // namespace vantrel
