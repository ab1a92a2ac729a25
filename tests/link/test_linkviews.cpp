// The link window's other views: details, limits against the link colour thresholds, the signal
// distribution, the big window, the Observe submenu through the 3D hooks, and the antenna
// patterns on the map pictures (rendered pictures saved under test-artifacts).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "../pictures/pichost.h"
#include "core/settings.h"
#include "core/text.h"
#include "link/frmLink.h"
#include "link/linkdetails.h"
#include "link/linklines.h"
#include "link/profiledraw.h"
#include "linkfixture.h"
#include "linkwindow.h"
#include "mapworld.h"
#include "network/antenna.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/picopen.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Stands in for the propagation model. LinearPathLoss fills pathLoss and rec, then Loss is taken
// from the last point of the profile, since profile[1] holds the number of intervals n and entry 3
// + j belongs to point j.
int32_t StubLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    PropagationRecord r = LinearPathLoss(profile, pathLoss, rec, 90, 0.1);
    // The time percentage shifts the result, so runs with different percentages can be told apart.
    // With 150 dB at the last point, 50 % gives 147, 70 % gives 150 and 90 % gives 154.
    r.Loss = pathLoss[3 + static_cast<int>(profile[1])] + (r.TimePct == 50 ? -3 : r.TimePct > 84 ? 4 : 0);
    // r is a local copy; without packing it back the caller would still read the Loss that
    // LinearPathLoss left in rec.
    PackInto(r, rec);
    return 0;
}

double NoDeclination(double, double, double) { return 1000; }

// One call of the viewFromUnit hook. box tells whether a picture box was handed over (item 5 of
// the Observe submenu) or a null pointer (item 6).
struct ViewCall {
    bool box = false;
    float fov = 0;
    bool stereo = false;
};

// Each test gets two units on flat ground, one map picture and hooks that record 3D requests
// instead of rendering them. The hooks capture this, so they are valid only as long as the fixture
// object lives.
struct LinkViews : LinkWindowFixture {
    frmPic* map = nullptr;
    std::vector<ViewCall> views;
    bool drawToNew = false;
    void SetUp() override {
        StartLinkWorld(&StubLRnew, &NoDeclination);
        LinkHooks().viewFromUnit = [this](PictureBox* box, int16_t, int16_t, int16_t, float fov, bool stereo, int) {
            views.push_back({box != nullptr, fov, stereo});
            return true;
        };
        LinkHooks().setDrawToNewPicture = [this](bool on) { drawToNew = on; };
        MakeMap(301, 30, [](int, int) { return 100; });
        TwoUnitNetwork(450);
        // The units lie 100 apart on one row, with unit 2 due east of unit 1. The distance sets
        // the number of profile intervals: the details test moves unit 2 to 150 and gets 50.
        PlaceUnit(1, 100, 150);
        PlaceUnit(2, 200, 150);
        LinkUnitA = 1;
        LinkUnitB = 2;
        LinkNet = 1;
        // A global that the route window test leaves true, so it has to be reset before every
        // test.
        RouteWindowOpen = false;
        SaveSettingValue("LinkAntDraw", "0");
        map = OpenPicture("", pictype::Map, false);
        map->Pictype = pictype::Map;
        // 301 pixels a side, the same size as given to MakeMap above.
        map->Picture1->SetPictureSize(301, 301);
        map->Picture1->SetAutoRedraw(true);
        map->Picture1->SetBackColor(0xFFFFFF);
        map->Picture1->Cls();
        map->PicSet();
        SetMapCorners(*map);
    }
};

}  // namespace

// With 50 intervals the axis still covers 100, plus 5 on each side: from -5 to 105, a width of
// 110.
TEST_F(LinkViews, DetailsUseAtLeastOneHundredIntervals) {
    PlaceUnit(2, 150, 150);   // 50 intervals
    frmLink* w = Open();
    ASSERT_EQ(PathProfile[1], 50);
    w->menu2_Click(3);
    EXPECT_DOUBLE_EQ(w->Picture1->ScaleWidth(), 110);
    EXPECT_DOUBLE_EQ(w->Picture1->ScaleLeft(), -5);
    EXPECT_TRUE(w->menu2[3]->isChecked());
    EXPECT_FALSE(w->menu2[1]->isChecked());
    EXPECT_GT(CountColour(w->Picture1->image(), 0), 50);   // text printed in black
    SaveShot(w, "linkviews_details.png");
}

// The margin at point j is G - PathLoss[3 + j]. The test overwrites the losses after the window
// has opened and clicks item 4 again to have them drawn.
TEST_F(LinkViews, LimitsFollowTheThresholdsAndStopTheCursor) {
    frmLink* w = Open();
    const int n = static_cast<int>(PathProfile[1]);
    const double G = NominalSystemGainAB;
    // A margin of 10 dB up to point 60, then -10 dB.
    for (int j = 0; j <= n; ++j) PathLoss[3 + j] = G - (j <= 60 ? 10 : -10);
    w->menu2_Click(4);
    // Point 61 is the first with a margin of -10 dB, below the lower threshold of -3 dB.
    EXPECT_EQ(w->CursorX, 61);
    const QImage img = w->Picture1->image();
    SaveShot(w, "linkviews_limits.png");
    EXPECT_GT(CountColour(img, 0x00FF00), 20);
    EXPECT_GT(CountColour(img, 0xFFFF00), 20);
    EXPECT_GT(CountColour(img, 0xFF0000), 20);
    // The step at 60.5: green down to 3 dB, yellow down to -3 dB, then red.
    const QPoint atT2 = w->Picture1->ToDevice(60.5, 3), atT1 = w->Picture1->ToDevice(60.5, -3);
    // Halfway between +3 and -3 dB is the 0 dB level, well inside the yellow part of the step.
    EXPECT_EQ(img.pixel(atT2.x(), (atT2.y() + atT1.y()) / 2) & 0xFFFFFF, 0xFFFF00u);
    // Never below -3 dB: the cursor stays at B.
    for (int j = 0; j <= n; ++j) PathLoss[3 + j] = G - (j <= 60 ? 10 : 1);
    // Beyond point 60 the margin is now 1 dB: under the upper threshold but above -3 dB, so no
    // point stops the cursor.
    w->menu2_Click(4);
    EXPECT_EQ(w->CursorX, n);
    // Before any per-point loss: a cleared picture.
    PathLoss[5] = 0;
    // Entry 5 is the loss of point 2. A zero there counts as not computed, and the whole picture
    // must then have the background grey, with no axis or text left.
    w->menu2_Click(4);
    EXPECT_EQ(CountColour(w->Picture1->image(), 0xBEBEBE), w->Picture1->PixelWidth() * w->Picture1->PixelHeight());
}

// The stub returns another Loss for 50 % and for more than 84 % of the time, so a record left over
// from such a run would show up as a changed Propagation.Loss.
TEST_F(LinkViews, DistributionKeepsTheLink) {
    frmLink* w = Open();
    const double loss = Propagation.Loss;
    // The weaker of the two directions decides the margin.
    const double margin = std::min(SystemGainAB, SystemGainBA) - loss;
    w->menu2_Click(5);
    EXPECT_EQ(Propagation.Loss, loss);
    EXPECT_DOUBLE_EQ(std::min(SystemGainAB, SystemGainBA) - Propagation.Loss, margin);
    EXPECT_EQ(LangToUtf8(w->DistributionText), " Sucesso (Margem = 53.00 dB)");
    SaveShot(w, "linkviews_distribution.png");
}

TEST_F(LinkViews, BigWindowsAreNumberedForTheRun) {
    SaveSettingValue("PicExt", "png");
    // The counter is static and outlives the link window. Starting from 0 makes the names Perfil1
    // and Perfil2 independent of which tests ran before.
    frmLink::BigWindowCount = 0;
    frmLink* w = Open();
    w->Picture1_MouseDown(1, 0, 40, 0);
    const size_t before = PictureWindows().size();
    w->menu2_Click(7);
    // Deferred deletes are not delivered without a running event loop unless asked for by type;
    // until then the closed window would still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(LinkWindow(), nullptr);   // the link window closed
    ASSERT_EQ(PictureWindows().size(), before + 1);
    frmPic* big = PictureWindows().back();
    EXPECT_EQ(LangToUtf8(big->filename), "Perfil1.png");
    EXPECT_EQ(big->Pictype, pictype::UnitView);
    EXPECT_EQ(LangToUtf8(big->Source), "Enlace a partir de Alfa até Bravo");
    const QImage img = big->Picture1->screenImage(false);
    EXPECT_TRUE(img.save(QString::fromStdString(Artifact("linkviews_big_window.png"))));
    EXPECT_GT(img.width(), 600);
    EXPECT_GT(CountColour(img, 0xA0BECD), 1000);   // sky
    EXPECT_GT(CountColour(img, 0x0000FF), 5);      // the dotted cursor at point 40
    w = Open();
    w->menu2_Click(7);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(LangToUtf8(PictureWindows().back()->filename), "Perfil2.png");
    // The setting is stored outside the fixture, so the extension is put back for the tests that
    // follow.
    SaveSettingValue("PicExt", "bmp");
}

// Blocked items must return without effect: 7 adds no picture, 12 leaves the coordinates off and
// the Observe item calls no hook. Items 3 and 1 still switch the view and move the check mark.
TEST_F(LinkViews, RouteWindowLeavesOnlyItemsOneToFive) {
    frmLink* w = Open();
    RouteWindowOpen = true;
    const size_t before = PictureWindows().size();
    w->menu2_Click(7);
    EXPECT_EQ(PictureWindows().size(), before);
    int16_t index = 12;
    w->menu2_Click(index);
    EXPECT_EQ(index, 12);
    EXPECT_FALSE(w->ShowCoordinates);
    w->menu21_Click(3);
    EXPECT_TRUE(views.empty());
    w->menu2_Click(3);
    EXPECT_TRUE(w->menu2[3]->isChecked());
    w->menu2_Click(1);
    EXPECT_TRUE(w->menu2[1]->isChecked());
}

TEST_F(LinkViews, ObserveKeepsItsAngleForTheRun) {
    // lastangle is static as well; 0 stands for a run in which no angle has been chosen yet.
    frmLink::lastangle = 0;
    frmLink* w = Open();
    w->menu21_Click(9);   // the first use in a run: 40 degrees
    EXPECT_EQ(frmLink::lastangle, 40);
    w->menu21_Click(5);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0].box);
    // The hook receives twice the stored angle: 40 becomes a field of view of 80.
    EXPECT_EQ(views[0].fov, 80);
    EXPECT_FALSE(drawToNew);
    EXPECT_TRUE(w->menu21[5]->isChecked());
    EXPECT_FALSE(w->menu2[1]->isChecked());
    EXPECT_TRUE(w->Picture3->isVisibleTo(w));
    EXPECT_EQ(LangToUtf8(w->StripTexts[0][0]), " Bravo como visto em Alfa ");
    EXPECT_EQ(map->Line4(0).colour, VbRgb(200, 200, 200));
    EXPECT_TRUE(w->Combo1(0)->isEnabled());
    SaveShot(w, "linkviews_observe.png");
    w->menu21_Click(6);
    EXPECT_EQ(views.size(), 1u) << "the view waits for the menu's event to return";
    // Two steps are needed: the first call runs the queued view, the second delivers the deferred
    // delete that removes the link window.
    QCoreApplication::sendPostedEvents();  // the queued view
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_FALSE(views[1].box);
    EXPECT_EQ(views[1].fov, 80);
    EXPECT_TRUE(drawToNew);
    EXPECT_EQ(LinkWindow(), nullptr);
    // A new opening keeps the angle.
    w = Open();
    w->menu21_Click(7);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_TRUE(views[2].stereo);
    EXPECT_EQ(views[2].fov, 80);
}

// Patterns are detected by counting yellow pixels on the map picture. Each count is compared with
// the one taken before drawing, or with another pattern size, so the exact shape is not fixed by
// the test.
TEST_F(LinkViews, PatternsOnTheMapPictures) {
    const std::string yagi = TempDir() + "/yagi.ant";
    std::string text;
    // The file has 720 lines. The first 360 form a lobe of 59 values at 0 (0 to 29 and 331 to 359)
    // with -15 elsewhere; the second 360 are all 0.
    for (int a = 0; a < 360; ++a) text += std::to_string(a < 30 || a > 330 ? 0 : -15) + "\r\n";
    for (int a = 0; a < 360; ++a) text += "0\r\n";
    ASSERT_TRUE(WriteFileBytes(yagi, text));
    AntennaFolder = TempDir() + "/";
    InitAntennaCache();
    SystemAntenna[1] = "yagi.ant";
    // Azimuths are in tenths of a degree: 900 is 90 degrees and 2700 is 270, so the two antennas
    // face each other.
    NetAntAzt(1, 1) = 900;   // east
    NetAntAzt(1, 2) = 2700;  // west
    frmLink* w = Open();
    // Calling the handler directly does not flip the check mark as a real click would, so the mark
    // is changed first.
    auto toggle = [&](int i) {
        w->menu22[static_cast<size_t>(i)]->setChecked(!w->menu22[static_cast<size_t>(i)]->isChecked());
        w->menu22_Click(i);
    };
    const int before = CountColour(map->Picture1->image(), 0xFFFF00);
    toggle(0);   // "Mostrar diagrama"
    EXPECT_TRUE(frmLink::PatternsDrawn);
    const int large = CountColour(map->Picture1->image(), 0xFFFF00);
    EXPECT_GT(large, before + 100);
    toggle(2);   // with the grey disc
    EXPECT_GT(CountColour(map->Picture1->image(), 0x808080), 1000);
    EXPECT_TRUE(map->Picture1->image().save(QString::fromStdString(Artifact("linkviews_patterns_disc_large.png"))));
    // The disc goes off again before the size changes, so that small and large are both counted
    // without it.
    toggle(2);
    toggle(1);   // small
    const int small = CountColour(map->Picture1->image(), 0xFFFF00);
    EXPECT_LT(small, large);
    EXPECT_GT(small, 50);
    EXPECT_TRUE(map->Picture1->image().save(QString::fromStdString(Artifact("linkviews_patterns_small.png"))));
    // Without pattern files the units get one only with the "omni.ant" item.
    SystemAntenna[1] = "";
    w->menu2_Click(1);
    EXPECT_EQ(CountColour(map->Picture1->image(), 0xFFFF00), before);
    toggle(3);
    EXPECT_GT(CountColour(map->Picture1->image(), 0xFFFF00), before + 50);
    // A missing pattern file: the isotropic circle.
    SystemAntenna[1] = "missing.ant";
    w->menu2_Click(1);
    EXPECT_GT(CountColour(map->Picture1->image(), 0xFFFF00), before + 50);
    // The folder is a global; clearing it keeps later tests from looking in this test's temporary
    // directory.
    AntennaFolder.clear();
}

// A view that draws nothing (a unit off the map picture) leaves the window as it was: every unit
// and link figure filled as before, and the window's grab the same.
TEST_F(LinkViews, AViewThatDrawsNothingGivesTheFiguresBack) {
    // Replaces the hook from SetUp: the call is still recorded, but false reports that nothing was
    // drawn.
    LinkHooks().viewFromUnit = [this](PictureBox* box, int16_t, int16_t, int16_t, float fov, bool stereo, int) {
        views.push_back({box != nullptr, fov, stereo});
        return false;
    };
    frmLink* w = Open();
    ASSERT_NE(w, nullptr);
    std::vector<std::pair<int, QString>> figures;
    // Label5 can return null for an index without a label, so the index is kept beside each text
    // for the comparison later.
    for (int k = 0; k < 18; ++k)
        if (const QLabel* l = w->Label5(k)) figures.emplace_back(k, l->text());
    ASSERT_GE(figures.size(), 15u);
    int filled = 0;
    for (const auto& [k, text] : figures) filled += !text.isEmpty() && text != QStringLiteral("-");
    // Guards the test itself: if the labels were empty or "-" from the start, finding them
    // unchanged would prove nothing.
    ASSERT_GE(filled, 10) << "the figures were not filled before the view";
    // A box disabled while the view runs loses its text selection; that is not what is compared.
    for (QLineEdit* e : w->findChildren<QLineEdit*>()) e->deselect();
    const QImage before = w->grab().toImage();
    w->menu21_Click(4);
    QCoreApplication::processEvents();
    ASSERT_EQ(views.size(), 1u);
    for (const auto& [k, text] : figures) EXPECT_EQ(FromQ(w->Label5(k)->text()), FromQ(text)) << "Label5(" << k << ")";
    EXPECT_TRUE(w->Combo1(0)->isEnabled());
    const QImage after = w->grab().toImage();
    SaveShot(w, "linkviews_view_drew_nothing.png");
    EXPECT_TRUE(after == before) << "the window is not as it was";
}
