#pragma once
// The coverage benchmarks' map: rough synthetic terrain at 3 arc-seconds centred on 43 W 22 S, and
// a white map picture of one pixel a cell over it.
#include <cmath>
#include <cstdint>

#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

namespace vantrel::benchmap {

constexpr double kCellKm = 0.0926;  // 3 arc-seconds

// Smooth waves plus a hashed fine texture, 0..~900 m.
inline int16_t Altitude(int x, int y) {
    const double a = 400 + 220 * std::sin(x * 0.013) * std::cos(y * 0.011) + 120 * std::sin((x + y) * 0.041) +
                     60 * std::cos((x - 2 * y) * 0.093);
    const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
    return static_cast<int16_t>(a + static_cast<int>(h % 23));
}

// Fills ElevGrid, MapHeader and MapCorners with a width x height map and opens its picture.
inline frmPic* OpenBenchMap(int width, int height) {
    ElevGrid.Resize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ElevGrid.At(x, y) = Altitude(x, y);
    MapHeader = MapHeaderRecord();
    MapHeader.MapSizeKm = static_cast<float>((height - 1) * kCellKm);
    const float halfLat = static_cast<float>(MapHeader.MapSizeKm / 2 / 111.2);
    const float halfLon = static_cast<float>((width - 1) * kCellKm / 2 / 111.2 / std::cos(22 * M_PI / 180));
    MapCorners = MapCornersRecord();
    MapCorners.lon1 = MapCorners.lon4 = -43 - halfLon;
    MapCorners.lon2 = MapCorners.lon3 = -43 + halfLon;
    MapCorners.lat1 = MapCorners.lat2 = -22 + halfLat;
    MapCorners.lat3 = MapCorners.lat4 = -22 - halfLat;
    frmPic* pic = OpenPicture("", 1, true);
    pic->Pictype = 1;
    pic->lon1 = pic->lon4 = MapCorners.lon1;
    pic->lon2 = pic->lon3 = MapCorners.lon2;
    pic->lat1 = pic->lat2 = MapCorners.lat1;
    pic->lat3 = pic->lat4 = MapCorners.lat3;
    pic->Mapmode = 0;
    pic->Picture1->SetPictureSize(width, height);
    pic->Picture1->image().fill(Qt::white);
    pic->PicSet();
    return pic;
}

}  // namespace vantrel::benchmap
