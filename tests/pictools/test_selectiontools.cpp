// The selection tools: the lowest and highest cell under the selection or the picture (ties to
// the west, then the south; selections clamped to the picture; other kinds of window ignored) and
// the map properties proposed for a map covering the selection or the picture.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

#include <cmath>
#include <string>

#include "../pictures/pichost.h"
#include "core/text.h"
#include "pictools/selectiontools.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "terrain/frmMapPro.h"
#include "testsupport.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

// A 41 x 31 grid of 6 km around 43 W 22 S at 500 m, and a map picture of one pixel a cell.
struct SelectionScope {
    test::PictureEnv env;
    frmPic* pic = nullptr;
    SelectionScope() {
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
    ~SelectionScope() {
        SetModalRunner(nullptr);
        ElevGrid.Resize(1, 1);
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
    }
    // The grid cell the cursor stands on.
    std::pair<int, int> CursorCell() const {
        float x = 0, y = 0, elev = 0;
        uint8_t cls = 0;
        LatLonToGridCell(CursorLon, CursorLat, x, y, elev, 1, cls);
        return {static_cast<int>(x), static_cast<int>(y)};
    }
};

TEST(FindLowPeak, LowestAndHighestWithTiesToTheWestThenTheSouth) {
    SelectionScope s;
    FindLowPeak(s.pic, true);  // all at one altitude: the south-west cell
    EXPECT_EQ(s.CursorCell(), std::make_pair(0, 0));
    ElevGrid.At(30, 20) = 100;
    ElevGrid.At(10, 25) = 100;  // west of the other
    ElevGrid.At(10, 5) = 100;   // same column, further south
    ElevGrid.At(35, 8) = 900;
    ElevGrid.At(36, 2) = 900;
    FindLowPeak(s.pic, true);
    EXPECT_EQ(s.CursorCell(), std::make_pair(10, 5));
    FindLowPeak(s.pic, false);
    EXPECT_EQ(s.CursorCell(), std::make_pair(35, 8));

    // A selection over the north-east part, reaching beyond the picture: clamped to it.
    ShapeControl& sel = s.pic->Shape2();
    sel.left = 25, sel.top = 0, sel.width = 40, sel.height = 15, sel.visible = true;
    FindLowPeak(s.pic, true);
    EXPECT_EQ(s.CursorCell(), std::make_pair(30, 20));
    FindLowPeak(s.pic, false);  // the 900 m cells lie south of it: the first 500 m cell visited
    EXPECT_EQ(s.CursorCell(), std::make_pair(25, 15));

    // Other kinds of window: nothing moves.
    for (int16_t kind : {0, 3, 4}) {
        s.pic->Pictype = kind;
        CursorLon = CursorLat = 0;
        FindLowPeak(s.pic, true);
        EXPECT_EQ(CursorLon, 0) << kind;
    }
}

TEST(FitMapToSelection, ProposesTheCentreSizeAndHeightOfThePictureOrSelection) {
    SelectionScope s;
    std::string lon, lat, width, height, km;
    SetModalRunner([&](QDialog& d) {
        auto* w = dynamic_cast<frmMapPro*>(&d);
        if (w) {
            lon = FromQ(w->Text1->text()), lat = FromQ(w->Text2->text());
            width = FromQ(w->Text3->text()), height = FromQ(w->Text4->text()), km = FromQ(w->Text6->text());
        }
        return int(QDialog::Rejected);
    });
    FitMapToSelection(s.pic);
    EXPECT_EQ(width, "41");
    EXPECT_EQ(height, "31");
    const double wholeKm = (s.pic->lat1 - s.pic->lat3) * M_PI / 180 * 6367;
    EXPECT_NEAR(std::stod(km), wholeKm, 0.006);

    ShapeControl& sel = s.pic->Shape2();
    sel.left = 5, sel.top = 4, sel.width = 20, sel.height = 10, sel.visible = true;
    FitMapToSelection(s.pic);
    EXPECT_EQ(width, "20");
    EXPECT_EQ(height, "10");
    EXPECT_LT(std::stod(km), wholeKm / 2);
    EXPECT_GT(std::stod(km), 0);

    s.pic->Pictype = 0;
    width.clear();
    FitMapToSelection(s.pic);
    EXPECT_TRUE(width.empty());
}

}  // namespace
}  // namespace vantrel
