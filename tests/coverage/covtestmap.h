#pragma once
// Small synthetic maps and their map pictures for the coverage tests: a flat square grid around
// 43 W 22 S and a white picture of it, one pixel a cell.
#include <QImage>

#include <cstdint>

#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

namespace vantrel::test {

// ElevGrid of side x side cells at elevationM, no land cover, mapSizeKm north to south; corners
// half the size north, south, east and west of 43 W 22 S (111.2 km a degree).
inline void MakeFlatMap(int side, float mapSizeKm, int16_t elevationM) {
    ElevGrid.Resize(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) ElevGrid.At(x, y) = elevationM;
    LandGrid.Resize(1, 1);
    MapHeader = MapHeaderRecord();
    MapHeader.MapSizeKm = mapSizeKm;
    MapHeader.MapDrawMode = 6;
    const float half = MapHeader.MapSizeKm / 2 / 111.2f;
    MapCorners = MapCornersRecord();
    MapCorners.lon1 = MapCorners.lon4 = -43 - half;
    MapCorners.lon2 = MapCorners.lon3 = -43 + half;
    MapCorners.lat1 = MapCorners.lat2 = -22 + half;
    MapCorners.lat3 = MapCorners.lat4 = -22 - half;
}

// The grid and map block back to their empty state.
inline void ClearMap() {
    ElevGrid.Resize(1, 1);
    MapHeader = MapHeaderRecord();
    MapCorners = MapCornersRecord();
}

// Makes pic a map picture of the current map's corners.
inline void SetMapCorners(frmPic& pic) {
    pic.Pictype = 1;
    pic.lon1 = pic.lon4 = MapCorners.lon1;
    pic.lon2 = pic.lon3 = MapCorners.lon2;
    pic.lat1 = pic.lat2 = MapCorners.lat1;
    pic.lat3 = pic.lat4 = MapCorners.lat3;
}

// A new white map picture (Mapmode 6) of the current map, width x height pixels, stored as the
// window's bitmap and made CurrentPicture.
inline frmPic* OpenMapPicture(int width, int height) {
    frmPic* pic = OpenPicture("", 1, false);
    SetMapCorners(*pic);
    pic->Mapmode = 6;
    pic->Picture1->SetPictureSize(width, height);
    pic->Picture1->image().fill(Qt::white);
    pic->PicSet();
    CurrentPicture = pic;
    return pic;
}

}  // namespace vantrel::test
