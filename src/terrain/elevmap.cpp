#include "terrain/elevmap.h"

#include <cmath>
#include <cstring>

#include "core/busy.h"
#include "core/oldsem.h"

namespace vantrel {

ElevationGrid ElevGrid;
LandCoverGrid LandGrid;
MapHeaderRecord MapHeader;
MapHeaderRecord MapHeaderCopy;
MapCornersRecord MapCorners;
MapCornersRecord MapCornersCopy;
int16_t MapNoData = 0;
bool MapModified = false;
std::string MapFileName;
bool LandcoverOn = false;
std::array<std::string, 5> SourceFolders;
std::array<int16_t, 5> SourceTypes{};
bool IgnoreMissingFiles = false;

void ElevationGrid::Resize(int width, int height) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
    cells_.assign(static_cast<size_t>(width_) * height_, 0);
}

void LandCoverGrid::Resize(int width, int height) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
    cells_.assign(static_cast<size_t>(width_) * height_, 0);
}

namespace {

void PutF32(uint8_t* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
float GetF32(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

}  // namespace

std::array<uint8_t, kMapHeaderBlockSize> ToLibraryBlock(const MapHeaderRecord& h) {
    std::array<uint8_t, kMapHeaderBlockSize> b{};
    PutF32(&b[0], h.MapCenterLon);
    PutF32(&b[4], h.MapCenterLat);
    PutF32(&b[8], h.MapSizeKm);
    b[12] = static_cast<uint8_t>(static_cast<uint16_t>(h.MapDrawMode) & 0xFF);
    b[13] = static_cast<uint8_t>(static_cast<uint16_t>(h.MapDrawMode) >> 8);
    PutF32(&b[16], h.MapContrast);
    PutF32(&b[20], h.MapBrightness);
    PutF32(&b[24], h.MapColorMinElev);
    PutF32(&b[28], h.MapColorMaxElev);
    PutF32(&b[32], h.MapLight);
    b[36] = h.MapContours;
    b[37] = h.MapOptions;
    PutF32(&b[40], h.MapMinElev);
    PutF32(&b[44], h.MapMaxElev);
    PutF32(&b[48], h.MapMeanElev);
    b[52] = h.MapSpareByte;
    b[53] = static_cast<uint8_t>(h.MapSpareChar);
    return b;
}

MapHeaderRecord FromLibraryBlock(const uint8_t* b) {
    MapHeaderRecord h;
    h.MapCenterLon = GetF32(&b[0]);
    h.MapCenterLat = GetF32(&b[4]);
    h.MapSizeKm = GetF32(&b[8]);
    h.MapDrawMode = static_cast<int16_t>(static_cast<uint16_t>(b[12] | (b[13] << 8)));
    h.MapContrast = GetF32(&b[16]);
    h.MapBrightness = GetF32(&b[20]);
    h.MapColorMinElev = GetF32(&b[24]);
    h.MapColorMaxElev = GetF32(&b[28]);
    h.MapLight = GetF32(&b[32]);
    h.MapContours = b[36];
    h.MapOptions = b[37];
    h.MapMinElev = GetF32(&b[40]);
    h.MapMaxElev = GetF32(&b[44]);
    h.MapMeanElev = GetF32(&b[48]);
    h.MapSpareByte = b[52];
    h.MapSpareChar = static_cast<char>(b[53]);
    return h;
}

void ComputeMapCorners(MapHeaderRecord& header) {
    constexpr double kPi = 3.14159265358979;
    if (header.MapSizeKm < 0.5f) header.MapSizeKm = 0.5f;
    const double dLat = header.MapSizeKm / 6367.0 / (kPi / 180.0);
    // A one-row grid has no north-south interval: take its span as one interval.
    const double ubY = ElevGrid.UBoundY() > 0 ? ElevGrid.UBoundY() : 1;
    const double dLon = dLat / ubY * ElevGrid.UBoundX() / std::cos(header.MapCenterLat * kPi / 180.0);
    MapCorners.lat3 = static_cast<float>(header.MapCenterLat - dLat / 2);
    MapCorners.lat4 = MapCorners.lat3;
    MapCorners.lat1 = static_cast<float>(header.MapCenterLat + dLat / 2);
    MapCorners.lat2 = MapCorners.lat1;
    MapCorners.lon1 = static_cast<float>(header.MapCenterLon - dLon / 2);
    MapCorners.lon4 = MapCorners.lon1;
    MapCorners.lon2 = static_cast<float>(header.MapCenterLon + dLon / 2);
    MapCorners.lon3 = MapCorners.lon2;
}

bool GridElevation(float x, float y, float& elev, uint8_t& landClass) {
    landClass = 0;
    elev = MapNoData;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const float fix = std::floor(x), fiy = std::floor(y);
    // A position past the last row or column (even by a fraction of a cell) is off the map; one
    // exactly on it is inside.
    if (fix < 0 || fiy < 0 || x > ElevGrid.UBoundX() || y > ElevGrid.UBoundY()) return false;
    const int ix = static_cast<int>(fix), iy = static_cast<int>(fiy);
    const float fx = x - fix, fy = y - fiy;
    if (LandcoverOn && LandGrid.UBoundY() == ElevGrid.UBoundY() && ix <= LandGrid.UBoundX())
        landClass = LandGrid.At(ix, iy);
    const int ix1 = std::min(ix + 1, ElevGrid.UBoundX());
    const int iy1 = std::min(iy + 1, ElevGrid.UBoundY());
    const float e = (1 - fy) * ((1 - fx) * ElevGrid.At(ix, iy) + fx * ElevGrid.At(ix1, iy)) +
                    fy * ((1 - fx) * ElevGrid.At(ix, iy1) + fx * ElevGrid.At(ix1, iy1));
    elev = static_cast<float>(Round(static_cast<double>(e), 1));
    return true;
}

float RoundElevationTenth(float e) {
    // e * 10 is exact in a double (24 + 4 bits). For |k| below 10^7 the product k * 0.1 lies within
    // two double units of k / 10, and no float rounding boundary lies that close to k / 10 (k / 10
    // is a boundary only when it is a multiple of 1/2 with 25 significant bits): the same float as
    // the division.
    constexpr double kTwo52 = 4503599627370496.0;
    const double s = static_cast<double>(e) * 10;
    const double a = std::fabs(s);
    if (!(a < 1e7)) return static_cast<float>(Round(static_cast<double>(e), 1));
    const double k = std::copysign((a + kTwo52) - kTwo52, s);
    return static_cast<float>(k * 0.1);
}

void GridElevationLine(float x0, float y0, float stepX, float stepY, int n, double* elev, uint8_t* landClass) {
    const int ubx = ElevGrid.UBoundX(), uby = ElevGrid.UBoundY();
    const float fubx = static_cast<float>(ubx), fuby = static_cast<float>(uby);
    const int width = ElevGrid.Width();
    const int16_t* cells = ElevGrid.Data();
    const bool cover = LandcoverOn && LandGrid.UBoundY() == uby;
    const int coverUbx = LandGrid.UBoundX(), coverWidth = LandGrid.Width();
    const uint8_t* classes = LandGrid.Data();
    for (int i = 0; i <= n; ++i) {
        const float x = x0 + static_cast<float>(i) * stepX;
        const float y = y0 + static_cast<float>(i) * stepY;
        landClass[i] = 0;
        // Off the grid (and not finite) as GridElevation: below 0, past the last row or column.
        if (!(x >= 0 && y >= 0 && x <= fubx && y <= fuby)) {
            elev[i] = MapNoData;
            continue;
        }
        // x >= 0 here: truncation is the floor (the sign kept for a negative zero).
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        const float fix = std::copysign(static_cast<float>(ix), x), fiy = std::copysign(static_cast<float>(iy), y);
        const float fx = x - fix, fy = y - fiy;
        if (cover && ix <= coverUbx) landClass[i] = classes[static_cast<size_t>(iy) * coverWidth + ix];
        const int ix1 = ix < ubx ? ix + 1 : ubx;
        const int iy1 = iy < uby ? iy + 1 : uby;
        const int16_t* row = cells + static_cast<size_t>(iy) * width;
        const int16_t* row1 = cells + static_cast<size_t>(iy1) * width;
        const float e = (1 - fy) * ((1 - fx) * row[ix] + fx * row[ix1]) + fy * ((1 - fx) * row1[ix] + fx * row1[ix1]);
        elev[i] = RoundElevationTenth(e);
    }
}

bool LatLonToGridCell(float lon, float lat, float& x, float& y, float& elev, int16_t roundFlag, uint8_t& landClass) {
    if (MapCorners.lon1 < -180 && lon > 0) lon -= 360;
    if (MapCorners.lon3 > 180 && lon < 0) lon += 360;
    const float spanLon = MapCorners.lon3 - MapCorners.lon1;
    const float spanLat = MapCorners.lat1 - MapCorners.lat3;
    x = spanLon != 0 ? (lon - MapCorners.lon1) / spanLon * ElevGrid.UBoundX() : NAN;
    y = spanLat != 0 ? (lat - MapCorners.lat3) / spanLat * ElevGrid.UBoundY() : NAN;
    if (roundFlag != 0) {
        x = static_cast<float>(RoundHalfEven(x));
        y = static_cast<float>(RoundHalfEven(y));
    }
    return GridElevation(x, y, elev, landClass);
}

bool FillElevationGrid(int16_t value) {
    const bool own = BeginTask(4);
    TaskTotal = ElevGrid.UBoundX();
    for (int x = 0; x <= ElevGrid.UBoundX(); ++x) {
        for (int y = 0; y <= ElevGrid.UBoundY(); ++y) ElevGrid.At(x, y) = value;
        if (x % 8 == 0) {
            DoEvents();
            JobYield();
            SetProgress(x);
            if (BusyState == 0) break;
        }
    }
    const bool done = BusyState != 0;
    if (own) EndTask();
    return done;
}

}  // namespace vantrel
