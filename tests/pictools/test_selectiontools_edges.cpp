// The lowest and highest cell under the picture or a selection when it lies on the grid's last
// column or last row (the north-east edges): the search reaches both bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "../pictures/pichost.h"
#include "pictools/selectiontools.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

// A 41 x 31 grid of 6 km around 43 W 22 S at 500 m, and a map picture of one pixel a cell.
struct EdgeScope {
    test::PictureEnv env;
    frmPic* pic = nullptr;
    EdgeScope() {
        ElevGrid.Resize(41, 31);
        for (int y = 0; y <= 30; ++y)
            for (int x = 0; x <= 40; ++x) ElevGrid.At(x, y) = 500;
        MapHeader = MapHeaderRecord();
        MapHeader.MapCenterLon = -43;
        MapHeader.MapCenterLat = -22;
        MapHeader.MapSizeKm = 6;
        ComputeMapCorners(MapHeader);
        pic = OpenPicture("", 1, false);
        pic->Pictype = 1;
        pic->lon1 = pic->lon4 = MapCorners.lon1;
        pic->lon2 = pic->lon3 = MapCorners.lon2;
        pic->lat1 = pic->lat2 = MapCorners.lat1;
        pic->lat3 = pic->lat4 = MapCorners.lat3;
        pic->Picture1->SetPictureSize(41, 31);
        CursorLon = CursorLat = 0;
    }
    ~EdgeScope() {
        SetModalRunner(nullptr);
        ElevGrid.Resize(1, 1);
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
    }
    std::pair<int, int> CursorCell() const {
        float x = 0, y = 0, elev = 0;
        uint8_t cls = 0;
        LatLonToGridCell(CursorLon, CursorLat, x, y, elev, 1, cls);
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }
};

TEST(FindLowPeakEdges, CellsOnTheLastColumnAndTheLastRowAreFound) {
    struct Case {
        const char* what;
        int x, y;          // the one cell of another altitude
        bool lowest;
        bool selection;    // a selection over the north-east quarter, reaching past the picture
    };
    const Case cases[] = {
        {"highest in the last column", 40, 12, false, false},
        {"lowest in the last column", 40, 3, true, false},
        {"highest in the last row", 17, 30, false, false},
        {"lowest in the last row", 2, 30, true, false},
        {"highest in the last column and row", 40, 30, false, false},
        {"lowest in the last column and row", 40, 30, true, false},
        {"highest in the last column, selected", 40, 20, false, true},
        {"lowest in the last row, selected", 33, 30, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdgeScope s;
        ElevGrid.At(c.x, c.y) = static_cast<int16_t>(c.lowest ? 100 : 900);
        if (c.selection) {
            ShapeControl& sel = s.pic->Shape2();
            sel.left = 25, sel.top = 0, sel.width = 40, sel.height = 15, sel.visible = true;
        }
        FindLowPeak(s.pic, c.lowest);
        EXPECT_EQ(s.CursorCell(), std::make_pair(c.x, c.y));
    }
}

}  // namespace
}  // namespace vantrel
