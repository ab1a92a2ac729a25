// Picture window navigation: the window-switch keys, scrolling a picture to a position with and
// without its mark, and every picture scrolled to the map cursor.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>

#include <vector>

#include "pichost.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "pictures/picnav.h"
#include "pictures/picopen.h"
#include "toolkit/vbkeys.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Opens an unnamed map window of w by h pixels with north-up corners: 1 is north-west, 2
// north-east, 3 south-east, 4 south-west. A test that resizes the frame afterwards has to lay the
// window out again.
frmPic* MapPicture(int w, int h, float lonW, float lonE, float latN, float latS) {
    frmPic* win = OpenPicture("", pictype::Map, false);
    win->Picture1->SetPictureSize(w, h);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->Cls();
    win->PicSet();
    win->Pictype = pictype::Map;
    win->lon1 = lonW, win->lat1 = latN;
    win->lon2 = lonE, win->lat2 = latN;
    win->lon3 = lonE, win->lat3 = latS;
    win->lon4 = lonW, win->lat4 = latS;
    LayoutPictureWindow(*win);
    return win;
}

// Null when no window is active or the active one is not a picture, so a comparison simply fails.
frmPic* Active(TestPictureHost& host) {
    QMdiSubWindow* sub = host.area.activeSubWindow();
    return sub ? qobject_cast<frmPic*>(sub->widget()) : nullptr;
}

}  // namespace

// With Ctrl the number is the key code less 48, so A (65) asks for 17, while 0 asks for 10. Shift
// adds 10 unless Alt is down too. Plus, minus and the page keys step from the last number; -1 asks
// for no window.
TEST(PictureSwitch, NumberAskedByEachKey) {
    constexpr int shift = 1, ctrl = 2, alt = 4;
    struct Case {
        const char* what;
        int key, shift, last, number;
    } cases[] = {
        {"Ctrl+0", 48, ctrl, 0, 10},
        {"Ctrl+1", 49, ctrl, 0, 1},
        {"Ctrl+9", 57, ctrl, 4, 9},
        {"Ctrl+Shift+1", 49, ctrl | shift, 0, 11},
        {"Ctrl+Shift+0", 48, ctrl | shift, 0, 20},
        {"Ctrl+A", 65, ctrl, 0, 17},
        {"Ctrl+Alt+3 (no 10 added)", 51, ctrl | alt, 0, 3},
        {"Ctrl+Shift+Alt+3", 51, ctrl | shift | alt, 0, 3},
        {"Ctrl+pad plus", 107, ctrl, 2, 3},
        {"Ctrl+plus", 187, ctrl, 2, 3},
        {"Ctrl+pad minus", 109, ctrl, 2, 1},
        {"Ctrl+minus", 189, ctrl, 2, 1},
        {"Page Down", vbkey::PageDown, 0, 0, 1},
        {"Page Up at start", vbkey::PageUp, 0, 0, -1},
        {"Page Up", vbkey::PageUp, 0, 3, 2},
        {"Shift+Page Down: ignored", vbkey::PageDown, shift, 1, -1},
        {"Ctrl+Page Down: key code below 48", vbkey::PageDown, ctrl, 1, -1},
        {"digit without Ctrl", 50, 0, 0, -1},
        {"Alt+2", 50, alt, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PictureSwitchNumber(c.key, c.shift, c.last), c.number);
    }
}

// Windows are numbered from 1 in the order they were opened, so number 2 is w[1]. Each step starts
// from the number the one before it left, so the order of the calls matters.
TEST(PictureSwitch, ThreeWindowsCtrl2PageDownTwicePageUp) {
    PictureEnv env;
    ResetPictureSwitch();
    std::vector<frmPic*> w;
    for (int i = 0; i < 3; ++i) w.push_back(MapPicture(60, 40, 10, 11, 5, 4));
    SwitchPictureWindow(vbkey::PageUp, 0);
    EXPECT_EQ(LastSwitchedPicture(), 0) << "window 0 does not exist";
    SwitchPictureWindow(50, 2);
    EXPECT_EQ(Active(env.host), w[1]);
    SwitchPictureWindow(vbkey::PageDown, 0);
    EXPECT_EQ(Active(env.host), w[2]);
    SwitchPictureWindow(vbkey::PageDown, 0);
    EXPECT_EQ(Active(env.host), w[2]) << "4 is above 3";
    // The refused 4 is not remembered, so the next Page Up goes to 2 and not back to 3.
    EXPECT_EQ(LastSwitchedPicture(), 3);
    SwitchPictureWindow(vbkey::PageUp, 0);
    EXPECT_EQ(Active(env.host), w[1]);
    // These ask for windows 10 and 17, both beyond the three open ones.
    for (int key : {48, 65}) {
        SwitchPictureWindow(key, 2);
        EXPECT_EQ(Active(env.host), w[1]);
    }
    SwitchPictureWindow(51, 6);
    EXPECT_EQ(Active(env.host), w[2]) << "Ctrl+Alt+3";
    // The picture window hands its keys over first.
    w[2]->setFocus();
    QTest::keyClick(w[2]->Picture1, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(Active(env.host), w[0]);
    EXPECT_EQ(LastSwitchedPicture(), 1);
    ResetPictureSwitch();
}

TEST(PictureScroll, ScrollsToThePositionAndMarksIt) {
    PictureEnv env;
    env.host.area.resize(300, 200);
    frmPic* w = MapPicture(1000, 800, 10, 20, 50, 42);
    // The frame must be smaller than the 1000 x 800 picture, or there would be no scroll bars to
    // test.
    w->Frame()->resize(300, 200);
    LayoutPictureWindow(*w);
    ASSERT_FALSE(w->HScroll1->isHidden());
    ASSERT_FALSE(w->VScroll1->isHidden());
    // 15 E, 46 N lies at pixel (499.5, 399.5) or so: the bars centre it.
    ScrollPictureTo(*w, 46, 15, false);
    const int hv = w->HScroll1->value(), vv = w->VScroll1->value();
    // 15 E lies halfway across 1000 pixels; half the visible width is taken off 500 to centre it.
    EXPECT_NEAR(hv, 500 - w->HScroll1->width() / 2, 2);
    EXPECT_NEAR(vv, 400 - w->VScroll1->height() / 2, 2);
    // Near the west edge the bar stops at its minimum.
    ScrollPictureTo(*w, 46, 10.01f, false);
    // 10.01 E is about pixel 1, so taking off half the view would give a negative value.
    EXPECT_EQ(w->HScroll1->value(), w->HScroll1->minimum());
    // Off the picture nothing moves.
    ScrollPictureTo(*w, 46, 15, false);
    // 40 E is past the east edge at 20 E; the bar was centred again first, so a wrong move would
    // show.
    ScrollPictureTo(*w, 46, 40, false);
    EXPECT_EQ(w->HScroll1->value(), hv);

    // The mark: white at radius 1, black at radius 2.
    w->Picture1->SetBackColor(0x808080);
    float x = 0, y = 0;
    // Longitude comes before latitude here, the reverse of ScrollPictureTo.
    ASSERT_TRUE(LatLonToPixel(w->Georef(), 15, 46, x, y));
    ScrollPictureTo(*w, 46, 15, true);
    EXPECT_EQ(w->Picture1->Point(x + 1, y), 0xFFFFFF);
    EXPECT_EQ(w->Picture1->Point(x + 2, y), 0x000000);
    EXPECT_EQ(w->Picture1->Point(x + 4, y), 0x808080);
}

TEST(PictureScroll, EveryPictureFollowsTheCursorAndSmallOnesStay) {
    PictureEnv env;
    env.host.area.resize(300, 200);
    frmPic* big = MapPicture(1000, 800, 10, 20, 50, 42);
    big->Frame()->resize(300, 200);
    LayoutPictureWindow(*big);
    frmPic* small = MapPicture(50, 40, 10, 20, 50, 42);
    CursorLon = 18;
    CursorLat = 44;
    ScrollPicturesToCursor("Pronto?");
    // 18 E is near pixel 800 and 44 N near pixel 600, so both bars pass 400 even with half the
    // view taken off.
    EXPECT_GT(big->HScroll1->value(), 400);
    EXPECT_GT(big->VScroll1->value(), 400);
    EXPECT_TRUE(small->HScroll1->isHidden());
    EXPECT_EQ(StatusText(), "Pronto?");
    SetStatusText("");
    CursorLon = CursorLat = 0;
}
