#pragma once
// SRTM extraction: fills ElevGrid from the one-degree ".hgt" tiles of one database layer (3 or
// 1 arc-second samples, big-endian 16-bit, rows north to south) and their third- and
// ninth-of-a-degree sub-tiles ("P"rc, "T"rc), stored plain, zipped or fetched from the internet.
// Each cell is interpolated bilinearly from the four surrounding samples and written only when
// all four are valid (above -1000 m), so higher layers overwrite lower ones cell by cell.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "terrain/elevmap.h"

namespace vantrel {

// File lengths of the two tile classes: 1201² and 3601² samples of 2 bytes.
inline constexpr int64_t kSrtm3TileBytes = 1201LL * 1201 * 2;   // 2,884,802
inline constexpr int64_t kSrtm1TileBytes = 3601LL * 3601 * 2;   // 25,934,402
// Files up to this length are 1201-sample files (3" base tiles and every sub-tile).
inline constexpr int64_t kSrtmClassLimit = 3'000'000;

// Base addresses of the built-in tile archive mirrors (tile name + ".hgt.zip" below each).
extern const std::array<const char*, 4> SrtmMirrors;

// Name of the one-degree tile whose south-west corner is at (latDeg, lonDeg): "N45W074",
// "S01E010"; longitudes above 179 are reduced by 360 and those below -180 raised by 360 first.
std::string SrtmMapTileName(int latDeg, int lonDeg);

// The tile rows and columns a map needs: latitudes floor(lat3) .. floor(lat1) kept within
// -90 .. 89, longitudes floor(lon1) .. floor(lon3) (at most 360 columns); count 0 for corners
// that are not finite.
struct SrtmTileSpan {
    int latSouth = 0, latNorth = -1;
    int lonWest = 0, lonEast = -1;
    int32_t count = 0;  // tiles in all (TaskFileCount)
};
SrtmTileSpan SrtmTilesOfMap(const MapCornersRecord& corners);

// Fills ElevGrid from the layer folder's tiles as long task 14 ("Extraindo dados SRTM...").
// allowDownload lets missing tiles be fetched (never with SrtmInternetMode 2; with modes 1 and 2
// only when the layer folder is SrtmLocalFolder's). A missing tile prompts Abort, Retry, Ignore
// unless IgnoreMissingFiles; so does a tile file that exists but cannot be read (named with the
// reason). Returns false when the task was cancelled: the cells written up to
// then stay, the others keep their former values.
bool ExtractSrtm(std::string folder, bool allowDownload);
// The tiles of the last ExtractSrtm that were missing or whose files were refused (names such as
// "S23W044", in the order met, each once); their cells kept their former values.
const std::vector<std::string>& LastSrtmMissingTiles();
// What the extraction would find for one tile in a layer folder now, as text: the state of each
// file of the tile (the base tile, its sub-tiles, its zip; FileStateText), joined by ";"; "" when
// the tile has none. A job that lacked the
// tile keeps it, so a later run can tell whether the tile was put in since.
std::string SrtmTileState(const std::string& folder, const std::string& tileName);

// What became of one tile file.
enum class SrtmReadStatus {
    Read,        // read (also when the map does not reach it)
    Missing,     // no such file
    CannotOpen,  // the file exists but cannot be opened
    Short,       // shorter than its size class (2,884,802 or 25,934,402 bytes)
    ReadError,   // a read failed part way; the cells written before stay
};

// A tile file that exists but was not read, and why.
struct SrtmRefusedFile {
    std::string path;
    SrtmReadStatus status = SrtmReadStatus::Short;
};

// Reads the base tile (in folder or its latitude sub-folder, e.g. N45/) and every sub-tile found.
// x0: grid column of the tile's west edge; y0: grid row of its north edge counted from the map's
// north edge (both fractional: the tile's edges need not fall on grid cells); stepLon, stepLat:
// 3" samples (1200 a degree) per grid step. True when a file was read; false also when the task
// was cancelled. Files found but refused are appended to refused when it is given.
bool ReadSrtmTileSet(const std::string& folder, const std::string& tileName, float x0, float y0, float stepLon,
                     float stepLat, std::vector<SrtmRefusedFile>* refused = nullptr);

// Writes one tile file into ElevGrid (arguments as ReadSrtmTileSet's; isNinth/isThird: a
// ninth- or third-of-a-degree sub-tile). Each cell samples the tile at its own fractional
// position. A missing file, or one shorter than its class, writes nothing; the result says which.
SrtmReadStatus ReadSrtmTile(const std::string& path, float x0, float y0, float stepLon, float stepLat, bool isNinth,
                            bool isThird);

// Tile reads blend with AVX2 loops where the processor has them, else with the SSE2 loops every
// x86-64 processor has; both give the same cells. false keeps them to the SSE2 loops (so tests
// can compare the two). True when the AVX2 loops are now in use.
bool UseSrtmWideLoops(bool on);

}  // namespace vantrel
