// The members and systems pages of the network properties window over its working copy: the
// member panel's roles, heights and pointing with the pattern button, the systems page's boxes
// and converted pairs, the radio system library listed, read, inserted and removed through the
// page, Ctrl+A, and screenshots of both pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>
#include <memory>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "editors/frmAntenna.h"
#include "editors/frmNet.h"
#include "link/linkbudget.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/translateform.h"

using namespace vantrel;

namespace {

// A box's text colour tells the user whether the window corrected the value, so the tests compare
// against these exact colours: red after a correction, black for a value taken as it is.
const QColor kRed(255, 0, 0), kBlack(0, 0, 0);
QColor TextColour(QLineEdit* box) { return box->palette().color(QPalette::Text); }
// Takes UTF-8 text exactly as a user would key it, so a decimal has to be in the locale the test
// runs under.
void Type(QLineEdit* box, const char* text) { SetText(box, QString::fromUtf8(text)); }

// One voice network of eight units in a row going east, two systems: 1 isotropic, 2 "beam.ant".
class NetPages : public ::testing::Test {
protected:
    // Fills the live tables before any window exists. A test that needs another starting state
    // changes the live tables before Open(); after that, only w->Edit.Tables affects what the
    // window shows.
    void SetUp() override {
        LangInit();
        // A new folder per test keeps a Radiosys.dat written by one test out of the next. The
        // accent and the spaces put the file handling through a path that is not plain ASCII.
        folder_ = test::TempDir() + "/Área de Trabalho/prog" + std::to_string(++count_) + "/";
        QDir().mkpath(PathToQ(folder_));
        // A fatal failure here makes gtest skip the test body, while TearDown still runs.
        ASSERT_TRUE(test::WriteFileBytes(folder_ + "beam.ant", "0\r\n"));
        SetProgramFolder(folder_);
        AntennaFolder = folder_;
        InitAntennaCache();
        InitNetTables(1, 8, 2);
        // Tables are indexed from 1. All units share latitude and ground elevation, and longitude
        // rises from -42.99 to -42.92, so a change in elevation angle can come from antenna
        // heights alone.
        for (int u = 1; u <= 8; ++u) {
            Units[size_t(u)].Lat = -22.5f;
            Units[size_t(u)].Lon = -43.0f + 0.01f * float(u);
            Units[size_t(u)].Elev = 100;
        }
        SystemAntenna[2] = "beam.ant";
        Systems[2].Name = FixedWidthText("Direcional", SystemNameWidth);
        Nets[1].Flags = 0x100;  // visible voice network
        // Bit 0x80 of a role is membership and the low bits are the role itself: 0x82 is a member
        // with role 2, 0x02 the same role without membership.
        for (int u = 1; u <= 8; ++u) NetRole(1, u) = 0x80;
        NetRole(1, 8) = 0x02;  // a non-member "Repetidor"
        NetSystem(1, 2) = 2;
        // Pointing is stored in tenths of a degree, so 1234 is 123.4 and the tilt of -15 below is
        // -1.5. An azimuth of 10000 + u means "aimed at unit u" instead.
        NetAntAzt(1, 2) = 1234;
        NetAntElv(1, 2) = -15;
        CurrentNet = 1;
        // These globals choose what the window opens on: page 2 is members, page 3 is systems.
        // They must be set before Open().
        NetEditorPage = 2;
        NetEditorUnit = 2;
        NetEditorSystem = 1;
        RadioSysLib = 0;
        LandcoverOn = false;
        BusyState = 0;
        NetModified = false;
        // The message count has to start from zero, because the library test expects exactly one
        // message.
        test::ScriptedUi().Clear();
    }
    // The hooks and locales are global and outlive the test. A viewer lambda refers to locals of
    // the test body, which are gone by now, so it must be uninstalled before the next test.
    void TearDown() override {
        SetModalRunner(nullptr);
        SetAntennaViewer(nullptr);
        SetProgramFolder("");
        QLocale::setDefault(savedLocale_);
        SetRegionalLocale(nullptr);
    }
    // The caller owns the window, which is destroyed when the pointer leaves scope and so before
    // TearDown resets the globals.
    std::unique_ptr<frmNet> Open() { return std::make_unique<frmNet>(); }
    // Selects unit u in the members list.
    static void Pick(frmNet& w, int u) { w.List2->setCurrentRow(u - 1); }
    std::string folder_;
    // Initialised with the default locale when the fixture is built, before a test body can change
    // it; TearDown puts it back.
    QLocale savedLocale_;
    // Static because gtest builds a new fixture object for each test; an ordinary member would
    // give every test the same folder number.
    static inline int count_ = 0;
};

}  // namespace

TEST_F(NetPages, FixedPointingShownAndStored) {
    auto w = Open();
    // Rows count from 0 and units from 1, so NetEditorUnit 2 is row 1.
    ASSERT_EQ(w->List2->currentRow(), 1);
    EXPECT_EQ(FromQ(w->Frame1->title()), L("Membro de ") + TrimText(Nets[1].Name));
    // The window has not been shown, so isVisible() would be false for every child. isVisibleTo()
    // asks whether the box would appear along with its window.
    EXPECT_TRUE(w->Combo5->isVisibleTo(w.get()));
    // Index 0 is the fixed direction; index u aims at unit u.
    EXPECT_EQ(w->Combo5->currentIndex(), 0);
    EXPECT_EQ(w->Text24->text(), QLocale().toString(123.4));
    EXPECT_EQ(w->Edit.Tables.NetAntAzt(1, 2), 1234);
    EXPECT_EQ(w->Edit.Tables.NetAntElv(1, 2), -15);
    // A null typed value means the row checks the refill alone. In the first row the azimuth of
    // 5000 resets the tilt of 10 as well. Typed values stop at the limits: 360 becomes 3599 (359.9
    // degrees) and -95 becomes -900 (-90 degrees).
    struct Case { const char* what; int16_t azt, elv; const char* typedAzt; const char* typedElv; int16_t wantAzt, wantElv; bool red; } cases[] = {
        {"stored 3600..9999 shows 0", 5000, 10, nullptr, nullptr, 0, 0, false},
        {"a tilt of 1000 shows 100, stores 900", 100, 1000, nullptr, nullptr, 100, 900, true},
        {"typed 360", 100, 0, "360", nullptr, 3599, 0, true},
        {"typed -95", 100, 0, nullptr, "-95", 100, -900, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->Edit.Tables.NetAntAzt(1, 2) = c.azt;
        w->Edit.Tables.NetAntElv(1, 2) = c.elv;
        // Writing to the copy does not refresh the boxes. This call refills them and stores any
        // correction back, which is what the rows without typing test.
        w->updateheight();
        if (c.typedAzt) Type(w->Text24, c.typedAzt);
        if (c.typedElv) Type(w->Text25, c.typedElv);
        EXPECT_EQ(w->Edit.Tables.NetAntAzt(1, 2), c.wantAzt);
        EXPECT_EQ(w->Edit.Tables.NetAntElv(1, 2), c.wantElv);
        EXPECT_EQ(TextColour(c.typedAzt ? w->Text24 : w->Text25) == kRed, c.red);
    }
    // The live tables are not touched before OK.
    EXPECT_EQ(NetAntAzt(1, 2), 1234);
}

TEST_F(NetPages, AimingAtAUnit) {
    auto w = Open();
    w->Combo5->setCurrentIndex(7);
    // Choosing unit 7 stores 10000 + 7. The stored tilt stays at -15, although the tilt box now
    // shows an angle computed from the two units.
    EXPECT_EQ(w->Edit.Tables.NetAntAzt(1, 2), 10007);
    EXPECT_EQ(w->Edit.Tables.NetAntElv(1, 2), -15);
    EXPECT_FALSE(w->Text24->isEnabled());
    EXPECT_FALSE(w->Text25->isEnabled());
    double az = -1, back = -1;
    UnitAzimuths(2, 7, az, back);
    EXPECT_EQ(FromQ(w->Text24->text()), FormatNumberLocale(az, "0.0"));
    // The elevation angle follows a height edited in the copy.
    const std::string before = FromQ(w->Text25->text());
    // Only the working copy gets the new height, so the angle must be computed from the copy. The
    // combo goes to 0 and back because selecting the index it already has sends no change signal.
    w->Edit.Tables.NetAntHeight(1, 7) = 500;
    w->Combo5->setCurrentIndex(0);
    w->Combo5->setCurrentIndex(7);
    EXPECT_NE(FromQ(w->Text25->text()), before);
    EXPECT_GT(ParseLocaleNumber(FromQ(w->Text25->text())), 0.0);
    // At itself: 0.0.
    w->Combo5->setCurrentIndex(2);
    EXPECT_EQ(FromQ(w->Text24->text()), FormatNumberLocale(0, "0.0"));
    // Back to the fixed direction: azimuth 0 and tilt 0.
    w->Combo5->setCurrentIndex(0);
    EXPECT_EQ(w->Edit.Tables.NetAntAzt(1, 2), 0);
    EXPECT_EQ(w->Edit.Tables.NetAntElv(1, 2), 0);
    EXPECT_TRUE(w->Text24->isEnabled());
}

TEST_F(NetPages, PatternButtonPassesThePointing) {
    int opened = 0;
    float seenAzt = 0;
    // Stands in for the program's viewer. Building a frmAntenna inside the callback shows that the
    // globals are already set when the hook is called.
    SetAntennaViewer([&](QWidget* owner) {
        ++opened;
        EXPECT_NE(owner, nullptr);
        frmAntenna viewer(owner);
        seenAzt = viewer.ViewAzt;
        EXPECT_FALSE(viewer.Combo1->isEnabled());
        EXPECT_EQ(viewer.Combo1->currentText(), QStringLiteral("beam.ant"));
    });
    // Changed in the live table before Open(), so the window's copy starts with 45.2 degrees.
    NetAntAzt(1, 2) = 452;
    auto w = Open();
    w->Command10_Click();
    EXPECT_FLOAT_EQ(Plot.AntAzt, 45.2f);
    EXPECT_FLOAT_EQ(PlotAntElv, -1.5f);
    // -2 marks a fixed direction. When the antenna is aimed at a unit, the same variable holds the
    // azimuth itself, as checked below.
    EXPECT_EQ(AntennaAzt, -2);
    EXPECT_EQ(AntennaFile, "beam.ant");
    EXPECT_DOUBLE_EQ(AntennaGainA, Systems[2].AntGainDbi);
    EXPECT_FLOAT_EQ(seenAzt, 45.2f);
    // Aimed at unit 5: the azimuth toward it unrounded, Plot.AntAzt to 0.1.
    w->Combo5->setCurrentIndex(5);
    w->Command10_Click();
    double az = -1, back = -1;
    UnitAzimuths(2, 5, az, back);
    EXPECT_FLOAT_EQ(AntennaAzt, float(az));
    EXPECT_FLOAT_EQ(Plot.AntAzt, float(Round(az, 1)));
    EXPECT_FLOAT_EQ(AntennaElv, PlotAntElv);
    EXPECT_EQ(opened, 2);
}

TEST_F(NetPages, RolesAndMembership) {
    NetRole(1, 3) = 0x82;  // a "Repetidor" member
    auto w = Open();
    Pick(*w, 3);
    EXPECT_EQ(FromQ(w->Combo2->currentText()), L("Repetidor"));
    // Switched to star and refilled: shown "Mestre", role 0 stored.
    w->Edit.Tables.Nets[1].Flags = 0x101;
    w->updatefields();
    EXPECT_EQ(FromQ(w->Combo2->currentText()), L("Mestre"));
    // Role 2 does not exist in a star, so 0x82 loses its role bits and keeps membership, giving
    // 0x80.
    EXPECT_EQ(w->Edit.Tables.NetRole(1, 3), 0x80);
    // Ticking the non-member 8 (role bits 2): bit 7 set; a role beyond the star's becomes 0.
    w->List2->item(7)->setCheckState(Qt::Checked);
    // Ticking a box also selects its row, so the panel now shows unit 8.
    EXPECT_EQ(w->List2->currentRow(), 7);
    EXPECT_EQ(w->Edit.Tables.NetRole(1, 8), 0x80);
    // Unticking keeps the role bits.
    w->Edit.Tables.NetRole(1, 8) = 0x81;
    // The role was written straight into the copy, so the panel is refilled before the box is
    // unticked. The 7 is the row of unit 8.
    w->ShowMemberPanel(7);
    w->List2->item(7)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w->Edit.Tables.NetRole(1, 8), 0x01);
    EXPECT_EQ(FromQ(w->Frame1->title()), L("Não é membro"));
    EXPECT_FALSE(w->Frame1->isEnabled());
    // Master with the rule ticked: every other unit a slave, memberships kept.
    SetCheckValue(w->Check2, 1);
    Pick(*w, 1);
    // Unit 1 already has role 0, so choosing index 0 directly would send no signal. Passing
    // through 1 makes the second call a real change to master.
    w->Combo2->setCurrentIndex(1);
    w->Combo2->setCurrentIndex(0);
    EXPECT_EQ(w->Edit.Tables.NetRole(1, 1), 0x80);
    // Unit 4 goes from 0x80 to 0x81, a member with the slave role. Unit 8 already has that role
    // and must not gain the membership bit.
    EXPECT_EQ(w->Edit.Tables.NetRole(1, 4), 0x81);
    EXPECT_EQ(w->Edit.Tables.NetRole(1, 8), 0x01);
}

TEST_F(NetPages, AntennaHeights) {
    // A height of 0 selects the first option and any height above 0 the second, with 0.5 as the
    // minimum. Merely selecting the unit raises 0.3 to 0.5 in the copy.
    NetAntHeight(1, 4) = 0.3f;
    auto w = Open();
    Pick(*w, 4);
    EXPECT_TRUE(w->Option5(1)->isChecked());
    EXPECT_EQ(w->Text17->text(), QLocale().toString(0.5));
    EXPECT_FLOAT_EQ(w->Edit.Tables.NetAntHeight(1, 4), 0.5f);
    Pick(*w, 1);
    EXPECT_TRUE(w->Option5(0)->isChecked());
    EXPECT_FALSE(w->Combo5->isVisibleTo(w.get()));  // isotropic system: no pointing
    SetOptionValue(w->Option5(1), true);
    EXPECT_FLOAT_EQ(w->Edit.Tables.NetAntHeight(1, 1), 0.5f);
    Type(w->Text17, "3000");
    EXPECT_FLOAT_EQ(w->Edit.Tables.NetAntHeight(1, 1), 3000.0f);
    // Formatted through QLocale so that the decimal separator is the one the box expects. The
    // temporary byte array lives until the call to Type has returned.
    Type(w->Text17, QLocale().toString(0.2).toUtf8().constData());
    EXPECT_FLOAT_EQ(w->Edit.Tables.NetAntHeight(1, 1), 0.5f);
    EXPECT_EQ(TextColour(w->Text17), kRed);
    SetOptionValue(w->Option5(0), true);
    EXPECT_FLOAT_EQ(w->Edit.Tables.NetAntHeight(1, 1), 0.0f);
    EXPECT_FALSE(w->Text17->isEnabled());
    // A system without pattern keeps the member's pointing values.
    w->Edit.Tables.NetAntAzt(1, 1) = 777;
    w->Edit.Tables.NetAntElv(1, 1) = 33;
    w->updateheight();
    EXPECT_EQ(w->Edit.Tables.NetAntAzt(1, 1), 777);
    EXPECT_EQ(w->Edit.Tables.NetAntElv(1, 1), 33);
}

TEST_F(NetPages, CtrlAMakesEveryUnitAMemberThenNone) {
    auto w = Open();
    w->show();
    ASSERT_EQ(NetEditorPage, 2);
    // Unit 8 starts as a non-member, so the first press has someone to add. The second finds all
    // eight as members and clears them.
    QTest::keyClick(w->List2, Qt::Key_A, Qt::ControlModifier);
    for (int u = 1; u <= 8; ++u) EXPECT_EQ(w->Edit.Tables.NetRole(1, u) & 0x80, 0x80) << u;
    // Unlike ticking a single box, the shortcut leaves the current row where it was.
    EXPECT_EQ(w->List2->currentRow(), 1);
    QTest::keyClick(w->List2, Qt::Key_A, Qt::ControlModifier);
    for (int u = 1; u <= 8; ++u) EXPECT_EQ(w->Edit.Tables.NetRole(1, u) & 0x80, 0) << u;
    EXPECT_EQ(w->Edit.Tables.NetRole(1, 8), 0x02);  // role bits stay
    // Windows reports AltGr as Ctrl+Alt, so this combination must not count as Ctrl+A. No unit is
    // a member at this point, so a toggle would show up as bits being set.
    QTest::keyClick(w->List2, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    for (int u = 1; u <= 8; ++u) EXPECT_EQ(w->Edit.Tables.NetRole(1, u) & 0x80, 0) << u;
}

TEST_F(NetPages, SystemsTable) {
    NetEditorPage = 3;
    auto w = Open();
    w->List5->setCurrentRow(0);
    SystemRecord& s = w->Edit.Tables.Systems[1];
    auto num = [](QLineEdit* b) { return ParseLocaleNumber(FromQ(b->text())); };
    // Typing in one box recomputes its partner. 30 dBm is 1000 mW, or 1 W; 0 W has no logarithm
    // and shows the floor of -90. 1 microvolt matches -107 dBm, and doubling it adds 6.02 dB,
    // shown as -101. dBi is dBd plus 2.15.
    struct Case { const char* what; QLineEdit* box; double typed; QLineEdit* partner; double shown; } cases[] = {
        {"0 W", w->Text12, 0, w->Text21, -90},
        {"-95 dBm", w->Text21, -95, w->Text12, 0},
        {"30 dBm", w->Text21, 30, w->Text12, 1},
        {"-107 dBm", w->Text22, -107, w->Text13, 1},
        {"1 microvolt", w->Text13, 1, w->Text22, -107},
        {"2 microvolt", w->Text13, 2, w->Text22, -101},
        {"2 dBi", w->Text15, 2, w->Text23, -0.15},
        {"0 dBd", w->Text23, 0, w->Text15, 2.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetText(c.box, QLocale().toString(c.typed));
        EXPECT_NEAR(num(c.partner), c.shown, 1e-9);
        EXPECT_EQ(TextColour(c.partner), kBlack);
    }
    Type(w->Text13, "5000");
    EXPECT_EQ(TextColour(w->Text13), kRed);
    EXPECT_EQ(TextColour(w->Text22), kRed);
    // 5000 microvolts is cut to 2000, and 20*log10(2000) - 107 gives about -40.98 dBm.
    EXPECT_NEAR(s.RxThresholdDbm, 20 * std::log10(2000.0) - 107, 1e-4);
    Type(w->Text12, "2000000");
    EXPECT_EQ(s.TxPowerW, 1e6f);
    // Selecting a system whose threshold is -200 dBm stores -187 with the box red.
    w->Edit.Tables.Systems[2].RxThresholdDbm = -200;
    w->Edit.Tables.Systems[2].TxPowerW = 2e6f;
    w->List5->setCurrentRow(1);
    // The lower limit corresponds to 0.0001 microvolt: 20*log10(0.0001) is -80, and -80 - 107 is
    // -187.
    EXPECT_NEAR(w->Edit.Tables.Systems[2].RxThresholdDbm, -187, 1e-4);
    EXPECT_EQ(TextColour(w->Text13), kRed);
    EXPECT_EQ(w->Edit.Tables.Systems[2].TxPowerW, 1e6f);
    // The name follows into the lists; the stored name keeps 30 characters.
    Type(w->Text10, "Sistema com um nome de 35 letras!!!");
    EXPECT_EQ(w->Edit.Tables.Systems[2].Name, "Sistema com um nome de 35 letr");
    EXPECT_EQ(FromQ(w->List5->item(1)->text()), "Sistema com um nome de 35 letr");
    EXPECT_EQ(FromQ(w->Combo3->itemText(1)), "Sistema com um nome de 35 letr");
    EXPECT_EQ(Systems[2].Name, FixedWidthText("Direcional", SystemNameWidth));
}

TEST_F(NetPages, AStoredPatternTheFolderLacksStaysSelected) {
    SystemAntenna[1] = "sumiu.ant";
    NetEditorPage = 3;
    auto w = Open();
    // Leaving system 1 and returning forces the pattern list to be refilled, which must not
    // replace the stored name with one the folder has.
    w->List5->setCurrentRow(1);
    w->List5->setCurrentRow(0);
    EXPECT_EQ(w->Combo4->currentText(), QStringLiteral("sumiu.ant"));
    EXPECT_EQ(w->Edit.Tables.SystemAntenna[1], "sumiu.ant");
    // "Visualizar": fixed, unrotated.
    Plot.AntAzt = 33;
    bool shown = false;
    SetAntennaViewer([&](QWidget*) { shown = true; });
    w->List5->setCurrentRow(1);
    w->Command9_Click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(AntennaAzt, -2);
    // The 33 set above must be cleared; otherwise the pattern would be drawn with a rotation left
    // from an earlier view.
    EXPECT_EQ(Plot.AntAzt, 0);
    EXPECT_EQ(PlotAntElv, 0);
    EXPECT_EQ(AntennaFile, "beam.ant");
}

TEST_F(NetPages, LibraryCaptionsListingReadingInsertAndRemove) {
    NetEditorPage = 3;
    auto w = Open();
    EXPECT_EQ(FromQ(w->Combo1->itemText(0)), L("Selecionar de Radiosys.dat"));
    EXPECT_EQ(w->Combo1->count(), 1);
    // Library numbers run from 0 to 99. 0 is plain Radiosys.dat and others get two digits, as in
    // Radiosys05.dat; numbers outside the range go to the nearest end, so -1 gives 0 and 150 gives
    // 99.
    w->SetRadioSysDat(5);
    EXPECT_EQ(RadioSysLib, 5);
    EXPECT_EQ(GetCtlCaption(w->Command7), L("Inserir em Radiosys05.dat"));
    EXPECT_EQ(GetCtlCaption(w->Command8), L("Remover de Radiosys05.dat"));
    EXPECT_EQ(w->Combo6->currentIndex(), 5);
    w->SetRadioSysDat(-1);
    EXPECT_EQ(w->RadioSysFile, "Radiosys.dat");
    w->SetRadioSysDat(150);
    EXPECT_EQ(w->RadioSysFile, "Radiosys99.dat");
    w->Combo6->setCurrentIndex(0);
    EXPECT_EQ(RadioSysLib, 0);

    // A library written by hand: a fifth line of "6" alone, a sixth of "30" alone.
    ASSERT_TRUE(test::WriteFileBytes(folder_ + "Radiosys.dat",
                                     "Alfa\r\n25\r\n0.5\r\n2\r\n6\r\n30\r\nBeta\r\n5\r\n1\r\n0\r\n3\tbeam.ant\r\n12\t0.5\r\n"
                                     "Gama\r\n1\r\n1\r\n1\r\n1\tnada.ant\r\n99\t9\r\n"));
    // The file was written after the window had listed the library, so the list has to be read
    // again. Four entries are the caption plus three systems.
    w->SetRadioSysDat(0);
    ASSERT_EQ(w->Combo1->count(), 4);
    EXPECT_EQ(FromQ(w->Combo1->itemText(0)), L("Selecionar de ") + "Alfa ... Beta ... ");
    w->List5->setCurrentRow(1);
    w->Combo1->setCurrentIndex(1);
    const SystemRecord& s = w->Edit.Tables.Systems[2];
    // The list returns to its caption after each load, so the same entry can be chosen again.
    EXPECT_EQ(w->Combo1->currentIndex(), 0);
    EXPECT_EQ(TrimText(s.Name), "Alfa");
    EXPECT_FLOAT_EQ(s.TxPowerW, 25);
    EXPECT_FLOAT_EQ(s.AntGainDbi, 6);
    EXPECT_FLOAT_EQ(s.AntHeightM, 30);
    EXPECT_EQ(w->Combo4->currentText(), QStringLiteral("omni.ant"));
    // A fifth line without a file name means no pattern. It is stored as an empty name and shown
    // as omni.ant, and it replaces the earlier beam.ant.
    EXPECT_EQ(w->Edit.Tables.SystemAntenna[2], "");
    EXPECT_FLOAT_EQ(w->Edit.Tables.SystemLossPerM[2], 0);
    w->Combo1->setCurrentIndex(2);
    EXPECT_EQ(w->Edit.Tables.SystemAntenna[2], "beam.ant");
    EXPECT_FLOAT_EQ(w->Edit.Tables.SystemLossPerM[2], 0.5f);
    // A pattern the list lacks: gain stored, antenna, height and loss as they were.
    w->Combo1->setCurrentIndex(3);
    EXPECT_FLOAT_EQ(s.AntGainDbi, 1);
    EXPECT_EQ(w->Edit.Tables.SystemAntenna[2], "beam.ant");
    // Gama's own height of 99 is not taken; 12 is left from Beta.
    EXPECT_FLOAT_EQ(s.AntHeightM, 12);

    // Insert the shown system (name "Gama" exists: refused, file unchanged); then a new name.
    const std::string before = test::ReadFileBytes(folder_ + "Radiosys.dat");
    w->Command7_Click();
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(test::ReadFileBytes(folder_ + "Radiosys.dat"), before);
    Type(w->Text10, "Delta");
    w->Command7_Click();
    EXPECT_EQ(w->Combo1->count(), 5);
    const std::string after = test::ReadFileBytes(folder_ + "Radiosys.dat");
    // The record mixes two loads: gain 1 came from Gama, while beam.ant, 12 and 0.5 are still
    // Beta's. A new record goes at the end of the file.
    const std::string delta = "Delta\r\n1\r\n1\r\n1\r\n1\tbeam.ant\r\n12\t0.5\r\n";
    // Sizes are unsigned, so with a shorter file the subtraction below would wrap and substr would
    // throw.
    ASSERT_GE(after.size(), delta.size());
    EXPECT_EQ(after.substr(after.size() - delta.size()), delta);
    // Remove an absent name: untouched; "gama" in other case: gone.
    Type(w->Text10, "Ausente");
    w->Command8_Click();
    EXPECT_EQ(test::ReadFileBytes(folder_ + "Radiosys.dat"), after);
    Type(w->Text10, "gama");
    w->Command8_Click();
    EXPECT_EQ(w->Combo1->count(), 4);
    EXPECT_EQ(test::ReadFileBytes(folder_ + "Radiosys.dat").find("Gama"), std::string::npos);
    // Library edits stay when the window is cancelled.
    w->Command3_Click();
    EXPECT_NE(test::ReadFileBytes(folder_ + "Radiosys.dat").find("Delta"), std::string::npos);
    EXPECT_EQ(TrimText(Systems[2].Name), "Direcional");
}

TEST_F(NetPages, ALibraryWrittenUnderPortugueseFormatReadsBackTheSameValues) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // Qt's default locale and the program's regional locale are separate settings, and both must
    // be Brazilian. This one gets the address of a local that is declared before the windows and
    // so outlives them.
    SetRegionalLocale(&brazil);
    NetEditorPage = 3;
    {
        // The inner scope destroys the first window, so the second can get the values only by
        // reading the file.
        auto w = Open();
        w->List5->setCurrentRow(1);
        Type(w->Text12, "2,5");
        Type(w->Text14, "1,25");
        Type(w->Text16, "12,5");
        Type(w->Text19, "0,05");
        Type(w->Text10, "Regional");
        w->Command7_Click();
    }
    const std::string bytes = test::ReadFileBytes(folder_ + "Radiosys.dat");
    // Numbers are written with the regional decimal comma, so reading must accept the same form.
    EXPECT_NE(bytes.find("Regional\r\n2,5\r\n"), std::string::npos);
    auto w = Open();
    // Loads into system 1, whereas the values were typed into system 2, so a match cannot come
    // from what the system already held.
    w->List5->setCurrentRow(0);
    w->Combo1->setCurrentIndex(1);
    const SystemRecord& s = w->Edit.Tables.Systems[1];
    EXPECT_FLOAT_EQ(s.TxPowerW, 2.5f);
    EXPECT_FLOAT_EQ(s.LineLossDb, 1.25f);
    EXPECT_FLOAT_EQ(s.AntHeightM, 12.5f);
    EXPECT_FLOAT_EQ(w->Edit.Tables.SystemLossPerM[1], 0.05f);
    EXPECT_EQ(w->Edit.Tables.SystemAntenna[1], "beam.ant");
}

TEST_F(NetPages, ScreenshotsOfTheMembersAndSystemsPages) {
    ASSERT_TRUE(test::WriteFileBytes(folder_ + "Radiosys.dat", "Alfa\r\n25\r\n0.5\r\n2\r\n6\r\n30\r\n"));
    // Unit 5 is aimed at unit 7. It also needs system 2, because the pointing controls appear only
    // for a system with a pattern.
    NetAntAzt(1, 5) = 10007;
    NetSystem(1, 5) = 2;
    auto w = Open();
    w->show();
    struct Shot { int unit; const char* file; bool memberPanel; bool pointing; } shots[] = {
        {2, "frmNet_members_member.png", true, true},
        {8, "frmNet_members_nonmember.png", false, false},
        {5, "frmNet_members_aimed.png", true, true},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.file);
        Pick(*w, s.unit);
        EXPECT_EQ(w->Frame1->isEnabled(), s.memberPanel);
        // The window is shown here, so isVisible() gives the real state on screen.
        EXPECT_EQ(w->Combo5->isVisible(), s.pointing);
        const QImage img = w->grab().toImage();
        ASSERT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(QString::fromStdString(test::ArtifactDir() + "/" + s.file)));
    }
    // Relies on unit 5 being the last shot, so its panel is still the one displayed.
    EXPECT_EQ(w->Combo5->currentIndex(), 7);
    EXPECT_FALSE(w->Text24->isEnabled());
    // Switches to the systems page, whose list then holds the caption and Alfa.
    w->Command4_Click(3);
    EXPECT_EQ(w->Combo1->count(), 2);
    const QImage img = w->grab().toImage();
    EXPECT_TRUE(img.save(QString::fromStdString(test::ArtifactDir() + "/frmNet_systems_library.png")));
    EXPECT_TRUE(w->Combo1->isVisible());
}
