#pragma once
// The elevation map in memory: altitude grid, land-cover grid, parameter block and corners.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// Altitude grid, metres, signed 16 bits. Index (x, y): x west to east 0..W-1, y south to north
// 0..H-1; cell (0, 0) is the south-west corner. Stored x fastest, row after row northward: the
// order the map file and the support library use.
class ElevationGrid {
public:
    ElevationGrid() { Resize(1, 1); }
    // Resizes and clears every cell to 0 (to value). Sides must be 1 or more.
    void Resize(int width, int height, int16_t value = 0);
    int Width() const { return width_; }
    int Height() const { return height_; }
    int UBoundX() const { return width_ - 1; }  // upper bound of the first index
    int UBoundY() const { return height_ - 1; } // upper bound of the second index
    int16_t& At(int x, int y) { return cells_[static_cast<size_t>(y) * width_ + x]; }
    int16_t At(int x, int y) const { return cells_[static_cast<size_t>(y) * width_ + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    int16_t* Data() { return cells_.data(); }
    const int16_t* Data() const { return cells_.data(); }
    size_t Size() const { return cells_.size(); }
    void Fill(int16_t v) { std::fill(cells_.begin(), cells_.end(), v); }

    // Cells without data (a void of the source, a missing tile): none until marked; Resize
    // forgets them. The mask is empty or one byte (0 or 1) per cell, in the cells' order.
    void MarkVoid(int x, int y);
    bool IsVoid(int x, int y) const { return voidCount_ > 0 && voids_[static_cast<size_t>(y) * width_ + x] != 0; }
    bool HasVoids() const { return voidCount_ > 0; }
    int64_t VoidCount() const { return voidCount_; }
    const std::vector<uint8_t>& VoidMask() const { return voids_; }
    // Takes a mask of Size() bytes (any non-zero byte a void) or an empty one; false (and the
    // grid's mask unchanged) for any other size.
    bool SetVoidMask(std::vector<uint8_t> mask);
    void ClearVoids();

private:
    int width_ = 1, height_ = 1;
    std::vector<int16_t> cells_;
    std::vector<uint8_t> voids_;
    int64_t voidCount_ = 0;
};

// Land-cover classes 0..14 per cell (15 no data); 1 x 1 when land cover is not in use.
class LandCoverGrid {
public:
    LandCoverGrid() { Resize(1, 1); }
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    int UBoundX() const { return width_ - 1; }
    int UBoundY() const { return height_ - 1; }
    uint8_t& At(int x, int y) { return cells_[static_cast<size_t>(y) * width_ + x]; }
    uint8_t At(int x, int y) const { return cells_[static_cast<size_t>(y) * width_ + x]; }
    uint8_t* Data() { return cells_.data(); }
    const uint8_t* Data() const { return cells_.data(); }
    size_t Size() const { return cells_.size(); }

private:
    int width_ = 1, height_ = 1;
    std::vector<uint8_t> cells_;
};

// Centre, size, drawing parameters and statistics of a map.
struct MapHeaderRecord {
    float MapCenterLon = 0;      // degrees, east positive
    float MapCenterLat = 0;      // degrees, north positive
    float MapSizeKm = 0;         // north-south extent, km
    int16_t MapDrawMode = 5;     // 0 grey, 1 colour absolute, 2 colour relative, 3 X-ray, 4 inverted X-ray, 5 rainbow, 6 white
    float MapContrast = 30;      // percent
    float MapBrightness = 70;    // percent
    float MapColorMinElev = 0;   // m
    float MapColorMaxElev = 0;   // m
    float MapLight = 335;        // azimuth of the light, degrees
    uint8_t MapContours = 0;     // bits: 1 every 10 m, 2 every 100 m, 4 every 500 m, 8 custom
    uint8_t MapOptions = 0;      // bits: 1 adjust unit altitudes, 2 merge dialog after extraction, 4 force grey
    float MapMinElev = 0;        // m
    float MapMaxElev = 0;        // m
    float MapMeanElev = 0;       // m
    uint8_t MapSpareByte = 0;    // reserved, kept as read
    char MapSpareChar = ' ';     // reserved single character, kept as read
};

// The 56-byte naturally aligned form of the header handed to the support library.
constexpr size_t kMapHeaderBlockSize = 56;
std::array<uint8_t, kMapHeaderBlockSize> ToLibraryBlock(const MapHeaderRecord& h);
MapHeaderRecord FromLibraryBlock(const uint8_t* block);

// Corner positions of the map's corner cells: 1 north-west, 2 north-east, 3 south-east, 4 south-west.
struct MapCornersRecord {
    float lon1 = 0, lon2 = 0, lon3 = 0, lon4 = 0;
    float lat1 = 0, lat2 = 0, lat3 = 0, lat4 = 0;
    int16_t MapShowCities = 0;   // 0 or -1
};

extern ElevationGrid ElevGrid;
extern LandCoverGrid LandGrid;
extern MapHeaderRecord MapHeader;
extern MapHeaderRecord MapHeaderCopy;
extern MapCornersRecord MapCorners;
extern MapCornersRecord MapCornersCopy;
extern int16_t MapNoData;          // altitude where no data is found (setting mapNoData)
extern bool MapModified;           // the map differs from its map file
extern std::string MapFileName;    // map file of the open network
extern bool LandcoverOn;           // land cover in use (setting UseLandCover)
// Elevation database layers 0 (lowest) .. 4 (highest).
extern std::array<std::string, 5> SourceFolders;
extern std::array<int16_t, 5> SourceTypes;   // 0 none, 1 SRTM, 2 DTED, 3 GTOPO30, 4 GLOBE, 5 BIL
extern bool IgnoreMissingFiles;              // setting IGNMIS

// Sets the corners of MapCorners from the header's centre and size and the grid's bounds;
// raises the header's MapSizeKm to 0.5 km when smaller.
void ComputeMapCorners(MapHeaderRecord& header);

// Altitude (bilinear, rounded to 0.1 m halves to even) and land-cover class at a fractional grid
// position; false (MapNoData, class 0) outside the grid, also past the last row or column by a
// fraction of a cell (a position exactly on them is inside).
bool GridElevation(float x, float y, float& elev, uint8_t& landClass);
// GridElevation at the n + 1 positions (x0 + i * stepX, y0 + i * stepY), i = 0..n, in one pass over
// the grid: the same values bit for bit, into elev[i] and landClass[i] (both n + 1 long).
void GridElevationLine(float x0, float y0, float stepX, float stepY, int n, double* elev, uint8_t* landClass);
// GridElevationLine takes up to `lanes` samples at a time: sixteen with AVX-512, eight with AVX2
// and four with SSE2 where the processor has them, else one (every way gives the same samples;
// tests compare them); until asked, as many as the process's chosen vector path takes. Returns
// the number now in use.
int UseGridLineLanes(int lanes);
// True when the altitude GridElevation gives at (x, y) rests on a cell of ElevGrid without data
// (one of the cells it weighs with a weight above 0 is a void); false off the grid.
bool GridVoidAt(float x, float y);
// How many of the n + 1 positions of GridElevationLine rest on cells without data (0 at once for
// a map without voids).
int GridVoidsOnLine(float x0, float y0, float stepX, float stepY, int n);
// The 0.1 m rounding of GridElevation (halves to even) as a float.
float RoundElevationTenth(float e);

// Position (degrees) to fractional grid cell of the current map, unwrapping across the
// antimeridian; rounds x and y halves-to-even when roundFlag is not 0. True inside the grid.
bool LatLonToGridCell(float lon, float lat, float& x, float& y, float& elev, int16_t roundFlag, uint8_t& landClass);

// The terrain of the map in memory at a position (degrees), as LatLonToGridCell unrounded gives it;
// false off the map and where the altitude rests on cells without data (elev then MapNoData): a
// unit's ground is taken from here only when true. The rule's owner: MapGroundAt (voidcells.h).
bool MapTerrainAt(float lon, float lat, float& elev);

// Sets every cell of ElevGrid to value as a long task (code 4); false when cancelled.
bool FillElevationGrid(int16_t value);

}  // namespace vantrel
