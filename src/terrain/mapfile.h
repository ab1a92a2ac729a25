#pragma once
// The elevation map file (".map"): one map whole, little-endian, no gaps.
//   0   magic 0x459C4000 (the 32-bit float 5000.0)
//   4   W, 8 H (32-bit signed)
//   12  parameter block, 50 bytes packed (MapHeaderRecord field by field)
//   62  corners, 34 bytes (lon1..lon4, lat1..lat4, MapShowCities)
//   96  ElevGrid, 2·W·H bytes, southern row first, west to east
//   then W2, H2 (32-bit signed) and W2·H2 land-cover bytes (1 × 1 when land cover is not in use);
//   a file ending right after the grid is a map without land cover.
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

inline constexpr uint32_t kMapFileMagic = 0x459C4000u;
inline constexpr int64_t kMapFileHeaderBytes = 96;  // magic, sizes, parameter block, corners
inline constexpr int kMapHeaderPackedBytes = 50;
inline constexpr int kMapCornersPackedBytes = 34;
// Largest grid side a map file may announce (cells); the extraction dialog stays below it.
inline constexpr int kMapFileMaxSide = 12000;

// What opening a map needs of the map pictures; the application installs it.
struct MapFileHooks {
    std::function<void()> prepareMapColors;  // makes the altitude colour scale usable for the new map
};
void SetMapFileHooks(MapFileHooks hooks);
// The hooks in force (the start-up's hook audit reads them).
const MapFileHooks& CurrentMapFileHooks();

// Reads a map file into the map model (ElevGrid, MapHeader, MapCorners, LandGrid when the file's
// land-cover block fits the grid). The name may be wrapped in double quotes and must end in "map"
// (any case), else false at once with nothing else done. The file is looked for as named, then in
// the folder of the open network file, then in the program folder, without regard to case.
// True when the grid was read: MapFileName is the file found, MapModified false, the map recorded
// in the history; LandGrid is the file's land cover, or 1 x 1 when the file brings none that fits
// (re-extracted when land cover is in use). A missing file gives false without a message and sets
// MapModified. A file that is not a map, is shorter than its sizes announce, or announces sizes
// outside 1..12000 gives a message and false, and leaves the map in memory and MapModified as
// they were. messageShown (when given) tells whether that message was shown (or the read was
// stopped, which the status line tells), so a caller adds none of its own. The read is a task (code 3) of its own when idle, a step of the running task
// otherwise (which ends it); it shows its progress after every block of cells, and a Stop during
// it gives false and leaves the map in memory and MapModified as they were.
bool OpenMapFile(std::string name, bool* messageShown = nullptr);

// Writes the current map to path (a new file that replaces the old one only once complete). On
// success MapFileName = path, MapModified = false and the status shows "<file> foi gravado"; on
// failure a message naming the error and path, and MapFileName, MapModified and any file at path are left as they were.
void SaveMapFile(const std::string& path);

}  // namespace vantrel
