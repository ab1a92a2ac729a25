#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>

#include <FreeImage.h>

#include <cstring>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "pichost.h"
#include "picturetest.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"
#include "toolkit/vbkeys.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

frmPic* WithPicture(int w, int h) {
    frmPic* win = OpenPicture("", 1, false);
    win->Picture1->SetPictureSize(w, h);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->Cls();
    win->PicSet();
    return win;
}

}  // namespace

TEST(frmPic, PicLoadWithoutFileFreesTheBitmap) {
    PictureEnv env;
    frmPic* w = WithPicture(50, 40);
    ASSERT_TRUE(w->WithFreeImage);
    ASSERT_NE(w->dib, nullptr);
    EXPECT_FALSE(w->Picture1->isHidden());
    w->PicLoad("");
    EXPECT_EQ(w->dib, nullptr);
    EXPECT_TRUE(w->Picture1->isHidden());
}

TEST(frmPic, PicSetRecentresOnlyWhenTheSizeChanges) {
    PictureEnv env(false);
    frmPic* w = OpenPicture("", 1, false);
    w->resize(300, 200);
    w->Picture1->SetPictureSize(600, 500);
    w->PicSet();
    const int h = w->HScroll1->maximum(), v = w->VScroll1->maximum();
    ASSERT_GT(h, 0);
    EXPECT_EQ(w->HScroll1->value(), int(RoundHalfEven(h / 2.0)));
    EXPECT_EQ(w->VScroll1->value(), int(RoundHalfEven(v / 2.0)));
    w->HScroll1->setValue(3);
    w->PicSet();   // same size: the bars stay
    EXPECT_EQ(w->HScroll1->value(), 3);
    w->Picture1->SetPictureSize(700, 500);
    w->PicSet();
    EXPECT_EQ(w->HScroll1->value(), int(RoundHalfEven(w->HScroll1->maximum() / 2.0)));

    // PicCentre: a vertical maximum of 5 gives 2; hidden bars are left alone.
    w->VScroll1->setRange(0, 5);
    w->HScroll1->hide();
    w->HScroll1->setValue(1);
    w->PicCentre();
    EXPECT_EQ(w->VScroll1->value(), 2);
    EXPECT_EQ(w->HScroll1->value(), 1);
}

TEST(frmPic, PicSetKeepsOneBitmapAndPicClsRestoresIt) {
    PictureEnv env;
    frmPic* w = WithPicture(41, 23);
    FIBITMAP* first = w->dib;
    ASSERT_NE(first, nullptr);
    // A drawing made permanent: the same bitmap holds it (no second picture-sized bitmap).
    w->Picture1->Line(2, 3, 30, 20, 0x0000FF, lineflag::BoxFilled);
    const QImage drawn = w->Picture1->image().copy();
    w->PicSet();
    EXPECT_EQ(w->dib, first);
    BitmapPtr expected(ImageToBitmap(drawn, 0, 0, drawn.width(), drawn.height()));
    for (int y = 0; y < drawn.height(); ++y)
        EXPECT_EQ(std::memcmp(FreeImage_GetScanLine(w->dib, y), FreeImage_GetScanLine(expected.get(), y), 41 * 3), 0) << y;
    // Drawing on the box and PicCls: the permanent picture comes back.
    w->Picture1->Line(0, 0, 40, 22, 0x00FF00);
    w->PicCls();
    EXPECT_EQ(w->Picture1->image(), drawn);
    // Another size: a new bitmap of that size.
    w->Picture1->SetPictureSize(50, 23);
    w->PicSet();
    EXPECT_EQ(BitmapWidth(w->dib), 50);
}

TEST(frmPic, BoxIsBitmapKeepsNoCopyAndPicClsLeavesTheBox) {
    PictureEnv env;
    frmPic* w = WithPicture(30, 20);
    w->BoxIsBitmap = true;
    w->Picture1->Line(1, 1, 20, 10, 0x0000FF, lineflag::BoxFilled);
    const QImage drawn = w->Picture1->image().copy();
    w->PicSet();
    EXPECT_EQ(w->dib, nullptr) << "the box is the bitmap";
    EXPECT_FALSE(w->Picture1->isHidden());
    w->PicCls();
    EXPECT_EQ(w->Picture1->image(), drawn) << "nothing to restore: the box stays";
    // A bitmap given to the window is shown and let go.
    w->dib = AllocBitmap(12, 8);
    w->PicCls();
    EXPECT_EQ(w->dib, nullptr);
    EXPECT_EQ(w->Picture1->image().size(), QSize(12, 8));
    EXPECT_EQ(w->Picture1->image().pixel(5, 5), 0xFFFFFFFFu);
    // No file: the box is cleared and hidden.
    w->PicLoad("");
    EXPECT_TRUE(w->Picture1->isHidden());
}

TEST(frmPic, CloseDuringATaskStopsTheTask) {
    PictureEnv env;
    frmPic* w = WithPicture(20, 20);
    CurrentPicture = w;
    BusyState = 5;
    EXPECT_FALSE(w->CloseWindow());
    EXPECT_EQ(BusyState, 0);
    ASSERT_EQ(PictureWindows().size(), 1u);
    EXPECT_EQ(CurrentPicture.data(), w);
    EXPECT_TRUE(w->CloseWindow());
    EXPECT_TRUE(PictureWindows().empty());
    EXPECT_EQ(CurrentPicture.data(), nullptr);
}

TEST(frmPic, KeysReachTheTaskAndTheCursor) {
    PictureEnv env;
    int cleared = 0, overlays = 0, readouts = 0, marks = 0;
    float lastLon = 0, lastLat = 0;
    PicHooks().clearFixedStations = [&] { ++cleared; };
    PicHooks().clearNetOverlays = [&] { ++overlays; };
    PicHooks().cursorReadout = [&](float lon, float lat, bool) {
        ++readouts;
        lastLon = lon;
        lastLat = lat;
    };
    PicHooks().moveStereoMarks = [&](frmPic&, float, float, float, bool) { ++marks; };
    frmPic* w = WithPicture(101, 51);

    // Esc without a task clears the fixed stations and the overlays; no stereo marks after Esc.
    QTest::keyClick(w->Picture1, Qt::Key_Escape);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(marks, 0);

    // Esc during a task stops it; Space pauses, S slows down.
    BusyState = 3;
    JobPaused = JobSlow = false;
    bool sawPause = false, sawSlow = false;
    // The pause holds until the user presses Space again: the scripted yield releases it.
    ScriptedUi().yieldAction = [&] {
        if (JobPaused) sawPause = true, JobPaused = false;
        if (JobSlow) sawSlow = true, JobSlow = false;
    };
    QTest::keyClick(w->Picture1, Qt::Key_Space);
    EXPECT_TRUE(sawPause);
    QTest::keyClick(w, Qt::Key_S);
    EXPECT_TRUE(sawSlow);
    ScriptedUi().yieldAction = nullptr;
    QTest::keyClick(w->Picture1, Qt::Key_Escape);
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(cleared, 1);

    // Arrows on a picture without georeference do not move the cursor.
    w->Pictype = 0;
    QTest::keyClick(w->Picture1, Qt::Key_Right);
    EXPECT_EQ(readouts, 0);
    EXPECT_EQ(marks, 1);   // any other key without a task moves the stereo marks
    // On a map picture the cross pixel moved by one becomes the new position.
    w->Pictype = 1;
    w->lon1 = 0, w->lat1 = 10, w->lon2 = 100, w->lat2 = 10, w->lon3 = 100, w->lat3 = 0, w->lon4 = 0, w->lat4 = 0;
    w->Line1().x1 = 49;
    w->Line2().y1 = 25;
    QTest::keyClick(w->Picture1, Qt::Key_Right);
    EXPECT_EQ(readouts, 1);
    EXPECT_FLOAT_EQ(lastLon, 50.0f);
    EXPECT_FLOAT_EQ(lastLat, 5.0f);
}

TEST(frmPic, ActivationTextCutsTheOldLevel) {
    PictureEnv env;
    frmPic* a = WithPicture(40, 40);
    a->Source = "fonte A";
    env.host.readout = "22S 43W S=-80.0dBm";
    a->Line1().visible = true;
    a->Form_Activate();
    EXPECT_EQ(env.host.readout, "22S 43W");
    EXPECT_EQ(StatusText(), "fonte A");

    a->DimSig(3, 3, 10);
    a->Sig.SigHeader.SigUnit = 1;
    a->Sig.SigGrid.At(1, 2) = 700;
    a->Line1().x1 = 15;
    a->Line2().y1 = 25;
    a->Form_Activate();
    EXPECT_EQ(env.host.readout, "22S 43W S=-70.0dBm");
    // With a selection shown the level is not appended.
    a->Shape2().visible = true;
    a->Form_Activate();
    EXPECT_EQ(env.host.readout, "22S 43W");
    // Nothing happens while a task runs.
    BusyState = 2;
    env.host.readout = "x S=1";
    a->Form_Activate();
    EXPECT_EQ(env.host.readout, "x S=1");
    BusyState = 0;
}

TEST(frmPic, WindowsAreListedInTheOrderTheyWereMade) {
    PictureEnv env;
    frmPic* a = OpenPicture("", 1, false);
    frmPic* b = OpenPicture("", 2, false);
    frmPic* c = OpenPicture("", 0, false);
    EXPECT_EQ(PictureWindows(), (std::vector<frmPic*>{a, b, c}));
    env.host.area.setActiveSubWindow(b->SubWindow());
    EXPECT_EQ(ActivePicture(), b);
    b->CloseWindow();
    EXPECT_EQ(PictureWindows(), (std::vector<frmPic*>{a, c}));
    // New windows take the main window's child state.
    env.host.childState = 2;
    frmPic* d = OpenPicture("", 1, false);
    EXPECT_TRUE(d->IsMaximised());
}
