// The cartesian coverage dialog, offscreen: the "Mostrar" rule, the unit frame and its antenna,
// the network's antennas copied, Ctrl+A, the colour button's rainbow levels, the run's commits,
// the selection mode, settings files loaded twice, and screenshots (unit frame, network style).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

#include "../pictures/pichost.h"
#include "core/lang.h"
#include "core/settings.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/covsettings.h"
#include "coverage/frmCombine.h"
#include "coverage/frmCoverage.h"
#include "link/linkbudget.h"
#include "mapworld.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "pictures/frmPic.h"
#include "pictures/mapcolors.h"
#include "pictures/picopen.h"
#include "scripteddialog.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// Tests the widget's own hide flag, so it works before the dialog is on screen; isVisible() would
// be false for every child until then.
bool Shown(const QWidget* w) { return !w->isHidden(); }
// Goes through the list item, so the dialog reacts as it would to a user's tick. Rows count from 0
// and units from 1: row 1 is unit 2, "Torre".
void Tick(frmCombine& d, int row, bool on) { d.List1->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

// Four units ("Móvel", "Torre", "Morro", "Fora") and one network "Rede" whose members are units
// 1..3 on system 1 (pattern "Yagi.ant" in the antenna folder); settings in a private file.
struct CombineScope {
    test::DialogFolder files{"comb"};
    CombineScope() {
        InitNetTables(2, 4, 1);
        test::NameUnits({L("Móvel"), L("Torre"), L("Morro"), L("Fora")});
        Units[1].Lon = -43, Units[1].Lat = -22;
        Units[2].Lon = -42.99f, Units[2].Lat = -21.99f;
        Units[3].Lon = -43.01f, Units[3].Lat = -22;
        Nets[1].Name = FixedWidthText("Rede", NetNameWidth);
        Nets[2].Name = FixedWidthText("Outra", NetNameWidth);
        for (int u = 1; u <= 3; ++u) {
            // Unit 4 is left out of this loop, so "Fora" has a row in the list but no role in
            // network 1. The tests use it as the non-member.
            NetRole(1, u) = 0x80;
            NetSystem(1, u) = 1;
        }
        Systems[1].AntGainDbi = 8;
        SystemAntenna[1] = "Yagi.ant";
        CombMobile = 1, CombNet = 1, CombUnitCode = 1, CombCellSize = 5, CombLinkDir = 0;
        // Lower bounds come first and upper bounds four places later, indexed by the unit code:
        // code 1 (dBm) runs from entry 1, -107, to entry 5, -67.
        CombBounds = {1, -107, 1, 50, 40, -67, 100, 200};
        CombColor[0] = 0x00C000;
        CombRainbow = false;
        CovColorStyle = 0;
        CovOptions = 0;
        Plot.DMax = 10;
        CurrentPicture = nullptr;
        ScriptedUi().Clear();
    }
    ~CombineScope() {
        // The colour test's hook captures a local string by reference, so it must not stay
        // installed after that test.
        CovDialogHooks() = CoverageDialogHooks{};
        InitNetTables(1, 2, 1);
    }
};

TEST(CartesianCoverageDialog, ShowButtonNeedsAMemberMobileAndAnotherTickedMember) {
    // The scope comes before the dialog, which reads these globals while it is constructed.
    // Declared first, it is also destroyed last, so the tables are reset only once the dialog is
    // gone.
    CombineScope s;
    frmCombine d;
    ASSERT_EQ(d.List1->count(), 4);
    EXPECT_EQ(d.Combo1->currentIndex(), 0);
    EXPECT_EQ(d.Combo2->currentIndex(), 0);
    EXPECT_FALSE(d.Command2->isEnabled());  // nothing ticked
    Tick(d, 0, true);
    EXPECT_FALSE(d.Command2->isEnabled());  // only the mobile
    Tick(d, 3, true);
    EXPECT_FALSE(d.Command2->isEnabled());  // "Fora" is no member
    Tick(d, 1, true);
    EXPECT_TRUE(d.Command2->isEnabled());
    // Rows 0 and 1 are still ticked and both are members, so only the choice of unit 4 as the
    // mobile can disable the button here.
    SetListIndex(d.Combo1, 3);               // a mobile outside the network
    EXPECT_FALSE(d.Command2->isEnabled());
}

TEST(CartesianCoverageDialog, UnitFrameShowsTheTickedMembersAntenna) {
    CombineScope s;
    // Bit 1 is the tick and bit 2 gives the unit its own antenna, which shows Frame5. Clearing
    // Check3 further down removes bit 2 and leaves the tick.
    UnitCombFlags[2] = 1 | 2;
    UnitCombAnt[2] = "missing.ant";
    UnitCombAntAzt[2] = 360;
    // Unit 4 is ticked on purpose: when row 3 later shows no frame, the cause is the missing
    // membership and not a missing tick. Row 2 covers the opposite case, a member without a tick.
    UnitCombFlags[4] = 1;
    // A network height of 0 means the unit has none of its own, so the box shows the system's 12.
    // The table must stay 0, or merely selecting a row would fix the system's height to the unit.
    NetAntHeight(1, 2) = 0;
    Systems[1].AntHeightM = 12;
    frmCombine d;
    d.List1->setCurrentRow(1);
    EXPECT_TRUE(Shown(d.Frame4));
    EXPECT_EQ(FromQ(d.Frame4->title()), L("Torre"));
    EXPECT_TRUE(Shown(d.Frame5));
    EXPECT_EQ(AntennaGainA, 8);
    // A pattern the folder lacks becomes "omni.ant", which hides the pointing boxes.
    EXPECT_EQ(UnitCombAnt[2], "omni.ant");
    EXPECT_FALSE(Shown(d.Text3) || Shown(d.Label1) || Shown(d.Text6) || Shown(d.Label4));
    EXPECT_FLOAT_EQ(UnitCombAntAzt[2], 359.999f);  // 360 shown and stored back clamped
    EXPECT_EQ(FromQ(d.Text4->text()), "12");
    EXPECT_FLOAT_EQ(NetAntHeight(1, 2), 0);  // filling the height box writes nothing
    SetListIndex(d.Combo3, 1);
    EXPECT_EQ(UnitCombAnt[2], "Yagi.ant");
    EXPECT_TRUE(Shown(d.Text3) && Shown(d.Label1));
    SetText(d.Text4, QStringLiteral("30"));
    EXPECT_FLOAT_EQ(NetAntHeight(1, 2), 30);
    SetCheckValue(d.Check3, 0);
    EXPECT_EQ(UnitCombFlags[2], 1);
    EXPECT_FALSE(Shown(d.Frame5));
    // Not a member, or not ticked: no frame.
    d.List1->setCurrentRow(3);
    EXPECT_FALSE(Shown(d.Frame4));
    d.List1->setCurrentRow(2);
    EXPECT_FALSE(Shown(d.Frame4));
    d.List1->setCurrentRow(1);
    d.List1->resize(d.List1->size());
    d.show();
    QApplication::processEvents();
    const QImage shot = test::GrabAndSave(d, "coverage_dialog_cartesian_unit.png");
    EXPECT_TRUE(Shown(d.Frame4));
    EXPECT_EQ(shot.size(), d.size());
}

TEST(CartesianCoverageDialog, NetworkAntennasAreCopiedOnANetworkChange) {
    CombineScope s;
    // Values from 10000 up aim the antenna at a unit, here unit 3; smaller ones are tenths of a
    // degree, so 455 below is 45.5 and the elevation -20 is -2.
    NetAntAzt(1, 2) = 10000 + 3;
    NetAntAzt(1, 3) = 455;
    NetAntElv(1, 3) = -20;
    CovOptions = covopt::NetworkAntennas;
    frmCombine d;
    EXPECT_EQ(CheckValue(d.Check8), 1);
    EXPECT_FALSE(d.Combo3->isEnabled());
    double ab = 0, ba = 0;
    UnitAzimuths(2, 3, ab, ba);
    EXPECT_FLOAT_EQ(UnitCombAntAzt[2], static_cast<float>(ab));
    // An aimed antenna takes its elevation from the geometry between the two units as well, not
    // from the network's elevation entry.
    EXPECT_FLOAT_EQ(UnitCombAntElv[2], static_cast<float>(UnitElevationAngle(1, 2, 3)));
    EXPECT_EQ(UnitCombAnt[2], "Yagi.ant");
    EXPECT_FLOAT_EQ(UnitCombAntAzt[3], 45.5f);
    EXPECT_FLOAT_EQ(UnitCombAntElv[3], -2);
    // Overwrites the copied value, so the 45.5 expected below can only come from a fresh copy.
    // Combo2 already stands at index 0, so choosing the same network again must copy too.
    UnitCombAntAzt[3] = 1;
    SetListIndex(d.Combo2, 0);
    EXPECT_FLOAT_EQ(UnitCombAntAzt[3], 45.5f);
    SetCheckValue(d.Check8, 0);
    EXPECT_EQ(CovOptions & covopt::NetworkAntennas, 0);
    EXPECT_TRUE(d.Combo3->isEnabled());
}

TEST(CartesianCoverageDialog, CtrlATogglesEveryTick) {
    CombineScope s;
    frmCombine d;
    d.List1->setCurrentRow(2);
    Tick(d, 1, true);
    // 65 is the A key and 2 the Ctrl mask. With one row of four ticked the first press ticks all;
    // only when all are ticked does the next press clear them.
    d.Form_KeyDown(65, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.List1->item(i)->checkState(), Qt::Checked);
    EXPECT_EQ(d.List1->currentRow(), 2);
    d.Form_KeyDown(65, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.List1->item(i)->checkState(), Qt::Unchecked);
    d.Form_KeyDown(65, 0);  // A alone does nothing
    EXPECT_EQ(d.List1->item(0)->checkState(), Qt::Unchecked);
}

TEST(CartesianCoverageDialog, ColourButtonBuildsUnroundedLevelsForTheScale) {
    CombineScope s;
    // A start value the dialog never passes, so an empty caption proves that the hook was called.
    std::string caption = "none";
    CovDialogHooks().showColorScale = [&](QWidget*, const std::string& c) { caption = c; };
    CombUnitCode = 2;
    CombBounds[2] = 1;
    CombBounds[6] = 100;
    frmCombine d;
    SetCheckValue(d.Check1, 1);
    EXPECT_FALSE(Shown(d.Shape1));
    d.Command1_Click();
    EXPECT_EQ(caption, "");
    EXPECT_EQ(CovColorStyle, 1);
    // Microvolt levels are spaced by a constant ratio and kept to two decimals: level i is 1 *
    // 100^(i/10), so level 1 is 1.58 and level 5 is 10.
    const float uv[] = {1, 1.58f, 2.51f, 3.98f, 6.31f, 10, 15.85f, 25.12f, 39.81f, 63.1f, 100};
    for (int i = 0; i <= 10; ++i) EXPECT_FLOAT_EQ(RainbowLevels[static_cast<size_t>(i)], uv[i]) << i;
    SetOptionValue(d.Option1(1), true);  // dBm -107..-67, not rounded
    SetText(d.Text1(0), QStringLiteral("-107"));
    SetText(d.Text1(1), QStringLiteral("-66.5"));
    d.Command1_Click();
    // dBm levels are spaced evenly: -107 + (-66.5 + 107) / 10 = -102.95.
    EXPECT_FLOAT_EQ(RainbowLevels[1], -102.95f);
    // Network style: bounds hidden, rainbow disabled, the scale captioned "Estilo da rede".
    SetCheckValue(d.Check16, 1);
    EXPECT_FALSE(Shown(d.Text1(0)) || Shown(d.Text1(1)) || Shown(d.Check13) || Shown(d.Shape1));
    EXPECT_FALSE(d.Check1->isEnabled());
    d.Command1_Click();
    EXPECT_EQ(caption, L("Estilo da rede"));
    EXPECT_EQ(CovColorStyle, 3);
    d.show();
    QApplication::processEvents();
    test::GrabAndSave(d, "coverage_dialog_cartesian_netstyle.png");
}

TEST(CartesianCoverageDialog, RunCommitsTicksRangeAndIntfSI) {
    CombineScope s;
    // Opens the dialog with unit 4 already ticked, so the run has to clear a stored tick as well
    // as set a new one.
    UnitCombFlags[4] = 1;
    frmCombine d;
    Tick(d, 1, true);
    Tick(d, 3, false);
    SetCheckValue(d.Check9, 1);
    // Below the smallest range, yet not shown in red; the run stores it as 0.01. The 5000 typed in
    // the second dialog does turn red and is stored as 1000.
    SetText(d.Text5, QStringLiteral("0.005"));
    EXPECT_NE(d.Text5->palette().color(QPalette::Text), QColor(255, 0, 0));
    SetCheckValue(d.Check12, 1);
    EXPECT_TRUE(Shown(d.Text7));
    SetText(d.Text7, QStringLiteral("12.5"));
    // Text that is no number gives a cell size of 1. The box stores at every change, unlike the
    // ticks, which wait for the run.
    SetText(d.Text2, QStringLiteral("abc"));
    EXPECT_EQ(CombCellSize, 1);
    SetText(d.Text2, QStringLiteral("7"));
    EXPECT_EQ(UnitCombFlags[4], 1);  // ticks are committed by the run only
    d.Command2_Click();
    EXPECT_EQ(d.Outcome, 1);
    EXPECT_EQ(UnitCombFlags[2], 1);
    EXPECT_EQ(UnitCombFlags[4], 0);
    EXPECT_FLOAT_EQ(Plot.DMax, 0.01f);
    EXPECT_EQ(CombCellSize, 7);
    EXPECT_EQ(CovOptions & (covopt::MaxRange | covopt::BestStation), covopt::MaxRange | covopt::BestStation);
    EXPECT_EQ(GetSettingValue("IntfSI", ""), "12.5");

    frmCombine e;
    SetText(e.Text5, QStringLiteral("5000"));
    EXPECT_EQ(e.Text5->palette().color(QPalette::Text), QColor(255, 0, 0));
    e.Command2_Click();
    EXPECT_FLOAT_EQ(Plot.DMax, 1000);
}

TEST(CartesianCoverageDialog, VisibleSelectionChoosesSelectionMode) {
    CombineScope s;
    test::PictureEnv env;
    frmPic* pic = OpenPicture("", 1, false);
    ASSERT_NE(pic, nullptr);
    CurrentPicture = pic;
    {
        // The selection is looked at when the dialog opens, so each state needs a dialog of its
        // own; this one closes before the selection is made visible.
        frmCombine d;
        EXPECT_FALSE(d.Option3(1)->isEnabled());
        EXPECT_EQ(CovSelectionOnly, 0);
    }
    pic->Shape2().visible = true;
    frmCombine d;
    EXPECT_TRUE(d.Option3(1)->isEnabled());
    EXPECT_TRUE(d.Option3(1)->isChecked());
    EXPECT_EQ(CovSelectionOnly, -1);
    // CombineScope clears this pointer only when it is built, so without this line a later test
    // could start with this picture as the current one.
    CurrentPicture = nullptr;
}

TEST(CartesianCoverageDialog, SettingsFileSavedAndLoadedTwiceKeepsOneEntryPerUnit) {
    CombineScope s;
    frmCombine d;
    Tick(d, 1, true);
    Tick(d, 2, true);
    SetOptionValue(d.Option2(1), true);
    ScriptedUi().fileAnswers = {s.files.folder + "set.cov"};
    d.WriteCovSettings();
    const std::string bytes = test::ReadFileBytes(s.files.folder + "set.cov");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(CovFileName, s.files.folder + "set.cov");
    // Fixes the file's layout: lines end in CR LF, and the unit's name is followed directly by a
    // tab, without padding.
    EXPECT_NE(bytes.find("\r\n2\r\nTorre\t"), std::string::npos);
    for (int k = 0; k < 2; ++k) {
        // Both values are wiped before each load, so the tick and the link direction checked below
        // must come from the file.
        CombLinkDir = 0;
        UnitCombFlags[2] = 0;
        ScriptedUi().fileAnswers = {s.files.folder + "set.cov"};
        d.ReadCovSettings();
    }
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    // A load that appended to the lists instead of refilling or matching them would leave more
    // than four rows after two passes.
    EXPECT_EQ(d.List1->count(), 4);
    EXPECT_EQ(d.Combo1->count(), 4);
    EXPECT_EQ(d.Combo2->count(), 2);
    EXPECT_EQ(d.List1->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(CombLinkDir, 1);
    EXPECT_TRUE(d.Option2(1)->isChecked());
}

}  // namespace
}  // namespace vantrel
