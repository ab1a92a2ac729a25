#pragma once
// SelectionScope: a flat 41 x 31 grid of 6 km around 43 W 22 S at 500 m (BuildMap, the program's
// corners) and a map picture of one pixel a cell, the cursor at 0, 0; the map cleared and the
// modal runner reset at the end. For the selection tools' suites.
#include <cmath>
#include <utility>

#include "../pictures/pichost.h"
#include "mapworld.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"

namespace vantrel::test {

struct SelectionScope {
    PictureEnv env;
    frmPic* pic = nullptr;
    SelectionScope() {
        MapSpec spec;
        spec.width = 41;
        spec.height = 31;
        spec.sizeKm = 6;
        spec.flatM = 500;
        spec.drawMode = MapHeaderRecord().MapDrawMode;
        spec.programCorners = true;
        BuildMap(spec);
        pic = OpenPicture("", 1, false);
        SetMapCorners(*pic);
        pic->Picture1->SetPictureSize(41, 31);
        CursorLon = CursorLat = 0;
    }
    ~SelectionScope() {
        SetModalRunner(nullptr);
        LandGrid.Resize(1, 1);
        ClearMap();
    }
    SelectionScope(const SelectionScope&) = delete;
    SelectionScope& operator=(const SelectionScope&) = delete;
    // The grid cell the cursor stands on (truncated), and the nearest one.
    std::pair<int, int> CursorCell() const {
        float x = 0, y = 0;
        CursorGridCell(x, y);
        return {static_cast<int>(x), static_cast<int>(y)};
    }
    std::pair<int, int> NearestCursorCell() const {
        float x = 0, y = 0;
        CursorGridCell(x, y);
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }

private:
    static void CursorGridCell(float& x, float& y) {
        float elev = 0;
        uint8_t cls = 0;
        LatLonToGridCell(CursorLon, CursorLat, x, y, elev, 1, cls);
    }
};

}  // namespace vantrel::test
