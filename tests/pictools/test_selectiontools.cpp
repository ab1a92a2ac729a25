// The selection tools: the lowest and highest cell under the selection or the picture (ties to
// the west, then the south; selections clamped to the picture; other kinds of window ignored) and
// the map properties proposed for a map covering the selection or the picture.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "../pictures/pichost.h"
#include "selectionscope.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "geo/georef.h"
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

// Cells without data hold no altitude: the lowest point of a map with a void is the lowest
// terrain, never the placeholder the void's cells hold; a range of voids alone finds nothing.
TEST(FindLowPeak, CellsWithoutDataAreLeftOut) {
    test::SelectionScope s;
    ElevGrid.Fill(300);
    ElevGrid.At(12, 14) = 250;
    for (int y = 20; y < 24; ++y)
        for (int x = 20; x < 24; ++x) {
            ElevGrid.At(x, y) = 0;  // the placeholder
            ElevGrid.MarkVoid(x, y);
        }
    ASSERT_TRUE(FindLowPeak(s.pic, true));
    EXPECT_EQ(s.CursorCell(), std::make_pair(12, 14));
    for (int y = 0; y < ElevGrid.Height(); ++y)
        for (int x = 0; x < ElevGrid.Width(); ++x) ElevGrid.MarkVoid(x, y);
    const std::pair<int, int> before = s.CursorCell();
    EXPECT_FALSE(FindLowPeak(s.pic, false));
    EXPECT_EQ(s.CursorCell(), before);
    ElevGrid.ClearVoids();
}

TEST(FindLowPeak, LowestAndHighestWithTiesToTheWestThenTheSouth) {
    test::SelectionScope s;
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
    test::SelectionScope s;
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
    // The centre is the mean of the selection's four pixel corners, the height their latitude
    // extent on a sphere of 6367 km.
    {
        const PictureGeoref geo = s.pic->Georef();
        const float px[4] = {5, 24, 24, 5}, py[4] = {4, 4, 13, 13};
        double sumLon = 0, sumLat = 0, lo = 1e9, hi = -1e9;
        for (int i = 0; i < 4; ++i) {
            float clon = 0, clat = 0;
            ASSERT_TRUE(PixelToLatLon(geo, px[i], py[i], clon, clat));
            sumLon += clon, sumLat += clat;
            lo = std::min(lo, double(clat)), hi = std::max(hi, double(clat));
        }
        EXPECT_NEAR(ParseLocaleNumber(lon), sumLon / 4, 1e-4);
        EXPECT_NEAR(ParseLocaleNumber(lat), sumLat / 4, 1e-4);
        EXPECT_NEAR(std::stod(km), (hi - lo) * 6367 * M_PI / 180, 0.006);
    }
    // Without a selection the centre is the map's own.
    sel.visible = false;
    FitMapToSelection(s.pic);
    EXPECT_NEAR(ParseLocaleNumber(lon), -43, 1e-4);
    EXPECT_NEAR(ParseLocaleNumber(lat), -22, 1e-4);
    sel.visible = true;

    s.pic->Pictype = 0;
    width.clear();
    FitMapToSelection(s.pic);
    EXPECT_TRUE(width.empty());
}

// The range searched is the grid under the picture or selection, whatever part of it lies off
// the map; with no cell under it the readout stays where it was.
TEST(FindLowPeak, SearchesTheGridCellsUnderTheRangeOnly) {
    struct Case {
        const char* name;
        std::function<void(frmPic&)> setup;
        bool lowest;
        bool found;
        std::pair<int, int> cell;
    };
    // A four-corner picture three times the map's extent each way, the map in its middle third.
    const auto threeTimes = [](frmPic& p) {
        const float w = MapCorners.lon2 - MapCorners.lon1, h = MapCorners.lat1 - MapCorners.lat3;
        p.Pictype = 2;
        p.lon1 = p.lon4 = MapCorners.lon1 - w;
        p.lon2 = p.lon3 = MapCorners.lon2 + w;
        p.lat1 = p.lat2 = MapCorners.lat1 + h;
        p.lat3 = p.lat4 = MapCorners.lat3 - h;
        p.Picture1->SetPictureSize(123, 93);
    };
    const Case cases[] = {
        {"a flat range: its south-west cell", [](frmPic&) {}, true, true, {0, 0}},
        {"two equal minima: the western",
         [](frmPic&) { ElevGrid.At(30, 20) = 100, ElevGrid.At(12, 25) = 100; }, true, true, {12, 25}},
        {"one column: the southern",
         [](frmPic&) { ElevGrid.At(12, 25) = 900, ElevGrid.At(12, 4) = 900; }, false, true, {12, 4}},
        {"a picture three times the map",
         [&](frmPic& p) {
             threeTimes(p);
             ElevGrid.At(33, 21) = 50;
         },
         true, true, {33, 21}},
        {"a selection half off the map",
         [&](frmPic& p) {
             threeTimes(p);
             ElevGrid.At(35, 10) = 10;  // east of the selection
             ElevGrid.At(5, 10) = 50;
             ShapeControl& sel = p.Shape2();
             sel.left = 20, sel.top = 0, sel.width = 41, sel.height = 93, sel.visible = true;
         },
         true, true, {5, 10}},
        {"a selection wholly off the map",
         [&](frmPic& p) {
             threeTimes(p);
             ShapeControl& sel = p.Shape2();
             sel.left = 0, sel.top = 0, sel.width = 30, sel.height = 93, sel.visible = true;
         },
         true, false, {-1, -1}},
        {"a picture wholly off the map",
         [](frmPic& p) {
             p.Pictype = 2;
             p.lon1 = p.lon4 = MapCorners.lon2 + 1;
             p.lon2 = p.lon3 = MapCorners.lon2 + 2;
         },
         false, false, {-1, -1}},
        {"a map of one cell", [](frmPic&) { ElevGrid.Resize(1, 1); }, true, false, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SelectionScope s;
        c.setup(*s.pic);
        CursorLon = 7, CursorLat = 8;
        EXPECT_EQ(FindLowPeak(s.pic, c.lowest), c.found);
        if (!c.found) {
            EXPECT_EQ(CursorLon, 7);
            EXPECT_EQ(CursorLat, 8);
            continue;
        }
        EXPECT_TRUE(std::isfinite(CursorLon) && std::isfinite(CursorLat));
        EXPECT_EQ(s.CursorCell(), c.cell);
    }
}

}  // namespace
}  // namespace vantrel
