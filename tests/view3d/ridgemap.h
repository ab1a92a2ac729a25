#pragma once
// A small synthetic map for the 3D view tests: a plain with a ridge across it and its 2D map
// picture coloured by row, made CurrentPicture.
#include <QImage>

#include "../pictures/pichost.h"
#include "geo/georef.h"
#include "mapworld.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"
#include "view3d/view3d.h"

namespace vantrel {
namespace {

constexpr int kW = 40, kH = 40;
const QRgb kFar = qRgb(0, 0, 200), kRidge = qRgb(220, 0, 0), kNear = qRgb(0, 180, 0), kGrey = qRgb(128, 128, 128);

// A plain at 100 m with a ridge of 2100 m along rows 9 to 11; the map picture coloured by row:
// the near plain green, the ridge red, the far plain blue (pixel (j, H - i) is grid point (j, i)).
struct RidgeMap {
    test::PictureEnv env;
    frmPic* map = nullptr;
    explicit RidgeMap(int textureRows = kH + 1, bool withBitmap = true, int textureColumns = kW + 1) {
        test::MapSpec spec;
        spec.width = kW + 1;
        spec.height = kH + 1;
        spec.sizeKm = 10;
        spec.altitude = [](int, int i) { return (i >= 9 && i <= 11) ? 2100 : 100; };
        spec.drawMode = MapHeaderRecord().MapDrawMode;
        spec.programCorners = true;
        test::BuildMap(spec);
        MapHeader.MapMinElev = 100;
        MapHeader.MapMaxElev = 2100;
        MapHeader.MapMeanElev = 100;
        map = OpenPicture("", pictype::Map, false);
        map->Source = "serra.map";
        map->lon1 = MapCorners.lon1, map->lat1 = MapCorners.lat1;
        map->lon2 = MapCorners.lon2, map->lat2 = MapCorners.lat2;
        map->lon3 = MapCorners.lon3, map->lat3 = MapCorners.lat3;
        map->lon4 = MapCorners.lon4, map->lat4 = MapCorners.lat4;
        map->Picture1->SetPictureSize(textureColumns, textureRows);
        QImage& t = map->Picture1->image();
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                const int i = kH - y;
                t.setPixel(x, y, i < 9 ? kNear : i <= 11 ? kRidge : kFar);
            }
        if (withBitmap) map->PicSet();
        CurrentPicture = map;
        View3D = View3DParams{1, 60, 0, 200, 1, 0, 150, 150, 300, 300, 0};
        New3DPicture = true;
    }
    ~RidgeMap() {
        test::ClearMap();
        CurrentPicture = nullptr;
        test::ScriptedUi().Clear();
    }
};

}  // namespace
}  // namespace vantrel
