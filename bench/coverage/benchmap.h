#pragma once
// The coverage benchmarks' map: rough synthetic terrain at 3 arc-seconds centred on 43 W 22 S, and
// a white map picture of one pixel a cell over it (built as the suites build theirs).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "../../tests/support/mapworld.h"
#include "core/paths.h"
#include "core/supportlib.h"
#include "network/antenna.h"

namespace vantrel::benchmap {

constexpr double kCellKm = 0.0926;  // 3 arc-seconds

// Smooth waves plus a hashed fine texture, 0..~900 m.
inline int16_t Altitude(int x, int y) {
    const double a = 400 + 220 * std::sin(x * 0.013) * std::cos(y * 0.011) + 120 * std::sin((x + y) * 0.041) +
                     60 * std::cos((x - 2 * y) * 0.093);
    const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
    return static_cast<int16_t>(a + static_cast<int>(h % 23));
}

// Fills ElevGrid, MapHeader and MapCorners with a width x height map and opens its picture (never
// shown, Mapmode 0), made CurrentPicture.
inline frmPic* OpenBenchMap(int width, int height) {
    test::MapSpec map;
    map.width = width;
    map.height = height;
    map.sizeKm = static_cast<float>((height - 1) * kCellKm);
    map.altitude = Altitude;
    map.drawMode = MapHeaderRecord().MapDrawMode;
    map.squareOnGround = true;
    test::BuildMap(map);
    test::PictureSpec picture;
    picture.mapmode = 0;
    picture.hidden = true;
    return test::OpenMapPicture(picture);
}

// The antenna patterns and the support library's model beside the program, for the benchmarks
// that run the real model; false (said on stderr) when the library is missing.
inline bool LoadModelBesideTheProgram() {
    InitAntennaCache();
    if (Support().Load(ProgramFolder())) return true;
    std::fprintf(stderr, "the support library is missing beside the program\n");
    return false;
}

}  // namespace vantrel::benchmap
