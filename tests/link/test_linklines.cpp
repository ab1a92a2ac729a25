// The link line on the map pictures: arrow geometry, the outline under the coloured strokes,
// pictures that hold one unit only, lines surviving PicCls, the overlay clearing, 3D pictures.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>

#include "../pictures/pichost.h"
#include "core/text.h"
#include "link/linklines.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/picopen.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr uint32_t kGreen = 0x00FF00;   // program colour: red + 256 green + 65536 blue

// A white map picture of 300 x 200 pixels over lon0..lon0+3 E, 49..51 N.
frmPic* MapPicture(float lon0 = 10, int16_t kind = pictype::Map) {
    frmPic* win = OpenPicture("", kind, false);
    win->Pictype = kind;
    win->Picture1->SetPictureSize(300, 200);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->SetBackColor(0xFFFFFF);
    win->Picture1->Cls();
    win->PicSet();
    win->lon1 = lon0, win->lat1 = 51, win->lon2 = lon0 + 3, win->lat2 = 51;
    win->lon3 = lon0 + 3, win->lat3 = 49, win->lon4 = lon0, win->lat4 = 49;
    return win;
}

struct LineEnv : PictureEnv {
    LineEnv() {
        NetOverlays() = NetOverlayHooks{};
        InstallNetOverlays();
        InstallLinkLines();
        InitNetTables(1, 2, 1);
        Units[1].Lon = 10.5f, Units[1].Lat = 50;
        Units[2].Lon = 12.5f, Units[2].Lat = 50;   // due east of unit 1
        Units[1].Name = FixedWidthText("Alfa", UnitNameWidth);
        Units[2].Name = FixedWidthText("Bravo", UnitNameWidth);
        Units[1].BackColor = 0x0000FF;   // red labels
        Units[2].BackColor = 0xFF0000;   // blue labels
        NetStyle = {175, 181, 128};
    }
    ~LineEnv() {
        NetOverlays() = NetOverlayHooks{};
        SetClearOverlaysHook({});
    }
};

QImage Shown(frmPic* w) { return w->Picture1->screenImage(true); }

}  // namespace

TEST(LinkArrow, HeadAtTheMiddlePointsTowardB) {
    const LinkArrow east = LinkArrowGeometry({100, 100}, {200, 100});
    EXPECT_DOUBLE_EQ(east.mid.x(), 150);
    EXPECT_NEAR(east.p1.x(), 150 - 27.12, 0.005);
    EXPECT_NEAR(east.p1.y(), 100 + 12.82, 0.005);
    EXPECT_NEAR(east.p2.x(), 150 - 27.12, 0.005);
    EXPECT_NEAR(east.p2.y(), 100 - 12.82, 0.005);
    // North (y up on the map is y down in pixels): the strokes fall below the middle.
    const LinkArrow north = LinkArrowGeometry({100, 200}, {100, 100});
    EXPECT_GT(north.p1.y(), 150);
    EXPECT_GT(north.p2.y(), 150);
    // One pixel for both units: the head points east.
    const LinkArrow same = LinkArrowGeometry({50, 50}, {50, 50});
    EXPECT_NEAR(same.p1.x(), 50 - 27.12, 0.005);
}

TEST(LinkLines, StrokesOverTheOutlineOnlyWhenAsked) {
    LineEnv env;
    frmPic* w = MapPicture();
    DrawLinkLines(1, 2, kGreen);
    float xa = 0, ya = 0, xb = 0, yb = 0;
    ASSERT_TRUE(LatLonToPixel(w->Georef(), Units[1].Lon, Units[1].Lat, xa, ya));
    ASSERT_TRUE(LatLonToPixel(w->Georef(), Units[2].Lon, Units[2].Lat, xb, yb));
    const LinkArrow arrow = LinkArrowGeometry({xa, ya}, {xb, yb});
    const LineControl& l0 = w->Line4(0);
    EXPECT_TRUE(l0.visible);
    EXPECT_EQ(l0.colour, kGreen);
    EXPECT_EQ(l0.x1, int(xa));
    EXPECT_EQ(l0.x2, int(xb));
    EXPECT_EQ(l0.y1, 100);
    EXPECT_EQ(w->Line4(1).x2, int(std::nearbyint(arrow.p1.x())));
    EXPECT_EQ(w->Line4(1).y2, 100 + 13);
    EXPECT_EQ(w->Line4(2).y2, 100 - 13);
    EXPECT_EQ(w->Line4(4).x2, w->Line4(1).x2);
    for (int i = 3; i <= 5; ++i) EXPECT_FALSE(w->Line4(i).visible) << i;
    QImage img = Shown(w);
    EXPECT_TRUE(img.save(QString::fromStdString(ArtifactDir() + "/linklines_plain.png")));
    EXPECT_EQ(img.pixel(100, 100) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(100, 103) & 0xFFFFFF, 0xFFFFFFu);

    NetStyle[2] = 129;   // dark background on
    DrawLinkLines(1, 2, kGreen);
    for (int i = 0; i <= 5; ++i) EXPECT_TRUE(w->Line4(i).visible) << i;
    img = Shown(w);
    EXPECT_TRUE(img.save(QString::fromStdString(ArtifactDir() + "/linklines_outline.png")));
    // The coloured stroke lies on top, the black border on both sides of it.
    EXPECT_EQ(img.pixel(100, 100) & 0xFFFFFF, 0x00FF00u);
    int above = 0, below = 0;
    for (int y = 95; y < 100; ++y) above += (img.pixel(100, y) & 0xFFFFFF) == 0 ? 1 : 0;
    for (int y = 101; y <= 105; ++y) below += (img.pixel(100, y) & 0xFFFFFF) == 0 ? 1 : 0;
    EXPECT_GE(above, 1);
    EXPECT_GE(below, 1);
    EXPECT_EQ(img.pixel(100, 105) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(LinkLines, PictureHoldingOnlyOneUnitShowsNoLine) {
    LineEnv env;
    frmPic* both = MapPicture(10);
    frmPic* onlyB = MapPicture(11.5f);   // 11.5..14.5 E: unit 2 only
    DrawLinkLines(1, 2, kGreen);
    EXPECT_TRUE(both->Line4(0).visible);
    for (int i = 0; i <= 5; ++i) EXPECT_FALSE(onlyB->Line4(i).visible);
    // A stale line goes when the link moves off a picture.
    Units[2].Lon = 20;
    DrawLinkLines(1, 2, kGreen);
    EXPECT_FALSE(both->Line4(0).visible);
}

TEST(LinkLines, SurvivePicClsAndGoWithTheOverlays) {
    LineEnv env;
    frmPic* w = MapPicture();
    DrawLinkLines(1, 2, 0x0000FF);
    w->PicCls();
    EXPECT_TRUE(w->Line4(0).visible);
    EXPECT_EQ(Shown(w).pixel(200, 100) & 0xFFFFFF, 0xFF0000u);
    ClearNetOverlays();
    for (int i = 0; i <= 5; ++i) EXPECT_FALSE(w->Line4(i).visible);
    // Other windows are left alone.
    QWidget plain;
    DrawLinkLine(&plain, 1, 2, kGreen);
    HideLinkLine(&plain);
    HideLinkLine(nullptr);
    DrawLinkLine(w, 1, 99, kGreen);   // a unit outside the table: nothing drawn
    EXPECT_FALSE(w->Line4(0).visible);
}

TEST(LinkLines, ThreeDPicturesGetMastsAndNameBoxes) {
    LineEnv env;
    frmPic* w = MapPicture(10, pictype::View3D);
    int calls = 0;
    // A projection: x from the longitude, y up with the altitude.
    NetOverlays().latLonToPixel3D = [&](frmPic&, float lon, float, float alt, float& x, float& y) {
        ++calls;
        x = (lon - 10) * 100;
        y = 180 - alt / 20;
        return true;
    };
    NetAltitude = 2000;
    Units[1].Elev = 0;
    Units[2].Elev = 0;
    DrawLinkLines(1, 2, kGreen);
    EXPECT_TRUE(w->Line4(0).visible);
    EXPECT_EQ(w->Line4(0).y1, 80);   // at the network altitude
    const QImage img = w->Picture1->image();
    EXPECT_TRUE(Shown(w).save(QString::fromStdString(ArtifactDir() + "/linklines_3d.png")));
    // Masts in the label colours from the ground (y 180) up to 1.5 x 2000 m (y 30).
    EXPECT_EQ(img.pixel(50, 120) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(250, 120) & 0xFFFFFF, 0x0000FFu);
    EXPECT_GE(calls, 6);
    // Without a projection no line.
    NetOverlays().latLonToPixel3D = nullptr;
    DrawLinkLines(1, 2, kGreen);
    EXPECT_FALSE(w->Line4(0).visible);
}
