// The network properties window over its working copy: the style bytes and the two-ray mode of
// OK, Cancel / Esc / the close box leaving the network as it was, copy and paste of a network,
// the field handlers' ranges and encodings, the land-cover frame, the top row on the pages
// without the network list, Ctrl+A on the members page, and screenshots of the five pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "editors/frmNet.h"
#include "editors/netedit.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"

using namespace vantrel;

namespace {

// Three networks of four units and two systems; network 2 has members with their own values.
struct NetScope {
    // The window reads and writes globals, so each one the tests depend on is set here. Network 1
    // keeps its defaults and is the current one, while network 2 differs in nearly every field,
    // which makes a switch, a copy or a stray write visible.
    NetScope() {
        InitNetTables(3, 4, 2);
        Nets[2].Name = FixedWidthText("Rede de dados", NetNameWidth);
        Nets[2].MinFx = 450.5f;
        Nets[2].MaxFx = 470.25f;
        Nets[2].Polarization = 0;
        Nets[2].Climate = 3;
        // Hundreds and remainder are separate choices: 100 selects Option7(1) and 2 selects
        // Option2(2).
        Nets[2].StatMode = 102;
        Nets[2].MaxHops = 3;
        // The low byte is the topology, here 2 for a cluster; bit 0x100 is clear, so the network
        // opens as not visible.
        Nets[2].Flags = 2;
        NetUrbanTree[2] = 12.5;
        for (int u = 1; u <= 4; ++u) {
            // Bit 7 is set for all four, so they show as checked members; the low bit alternates
            // the role between odd and even units.
            NetRole(2, u) = uint8_t(u % 2 ? 0x81 : 0x80);
            NetSystem(2, u) = 2;
            // Values grow with the unit number, so a mix-up between members would show: unit 3
            // gets height 30, azimuth 300 and elevation -15.
            NetAntHeight(2, u) = 10.0f * float(u);
            NetAntAzt(2, u) = int16_t(100 * u);
            NetAntElv(2, u) = int16_t(-5 * u);
        }
        Units[3].Flags = 0;  // a disabled unit
        NetStyle = {175, 181, 129};
        TwoRayMode = 0;
        SlaveAimsAtMaster = false;
        CurrentNet = 1;
        // The window remembers its last page, unit and system in globals; without this reset one
        // test would open where the last one ended.
        NetEditorPage = 0;
        NetEditorUnit = 0;
        NetEditorSystem = 0;
        LandcoverOn = false;
        NetModified = false;
        BusyState = 0;
        test::ScriptedUi().Clear();
    }
    ~NetScope() {
        // The installed runner may hold references to a test's locals, so it must not outlive the
        // test.
        SetModalRunner(nullptr);
        NetModified = false;
    }
};

// Fresh window and its OK press.
std::unique_ptr<frmNet> Open() { return std::make_unique<frmNet>(); }

void Type(QLineEdit* box, const char* text) { SetText(box, QString::fromUtf8(text)); }

QColor TextColour(QLineEdit* box) { return box->palette().color(QPalette::Text); }
QColor BackColour(QLineEdit* box) { return box->palette().color(QPalette::Base); }

// Text and ground signal different things: red text marks an entry that was replaced or limited, a
// yellow ground a frequency outside the usual range.
const QColor kRed(255, 0, 0), kBlack(0, 0, 0), kWhite(255, 255, 255), kYellow(255, 255, 128);

// ---- Style bytes and the two-ray mode ------------------------------------------------------------

TEST(NetStyleFromPage, ThresholdsAndShownClassesMakeTheBytes) {
    // The bytes in "before" only matter when a box holds no number; with numbers in both boxes the
    // result comes from the page alone.
    struct Case {
        const char* what;
        std::optional<double> yellow, green;
        bool all;
        std::array<uint8_t, 3> before, expected;
    };
    // A threshold is stored as dB + 50 within 1..99, with bit 7 added when its class is shown: -3
    // gives 47 + 128 = 175, and 3 gives 53 + 128 = 181. A yellow threshold above the green one is
    // lowered to it, so 10 and 5 both become 55.
    const Case cases[] = {
        {"yellow -3, green 3, every box", -3, 3, true, {0, 0, 0}, {175, 181, 129}},
        {"yellow above green: both 55", 10, 5, false, {0, 0, 0}, {55, 55, 0}},
        {"80 is held at 99", 80, 80, false, {0, 0, 0}, {99, 99, 0}},
        {"-60 is held at 1", -60, -60, false, {0, 0, 0}, {1, 1, 0}},
        {"half to even: -2.5 + 50 = 47.5 -> 48", -2.5, 0.5, false, {0, 0, 0}, {48, 50, 0}},
        {"no number in either box keeps both bytes", std::nullopt, std::nullopt, false, {170, 181, 129}, {170, 181, 0}},
        {"no number: only bit 7 can be added", std::nullopt, std::nullopt, true, {40, 60, 0}, {168, 188, 129}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetStylePage page;
        page.yellowDb = c.yellow;
        page.greenDb = c.green;
        page.red = page.yellow = page.green = page.darkBackground = c.all;
        // Without numbers the old bytes go through: 40 becomes 168 when bit 7 is added, while 170
        // keeps its bit 7 even though the boxes are off. The third byte is built anew, so 129
        // turns to 0.
        EXPECT_EQ(StyleFromPage(c.before, page), c.expected);
    }
}

TEST(FrmNet, OkStoresTheStylePageAndInstallsTheCopy) {
    NetScope scope;
    NetStyle = {0, 0, 0};
    auto w = Open();
    // The reverse of storing: byte 0 shows as 0 - 50, and a clear bit 7 leaves the class box
    // unchecked.
    EXPECT_EQ(w->Text18(1)->text(), "-50");
    EXPECT_EQ(CheckValue(w->Check3(1)), 0);
    Type(w->Text18(1), "-3");
    Type(w->Text18(2), "3");
    for (int i = 1; i <= 3; ++i) SetCheckValue(w->Check3(i), 1);
    SetCheckValue(w->Check4, 1);
    EXPECT_EQ(NetStyle, (std::array<uint8_t, 3>{0, 0, 0})) << "nothing reaches the network before OK";
    w->Command1_Click();
    EXPECT_EQ(NetStyle, (std::array<uint8_t, 3>{175, 181, 129}));
    EXPECT_TRUE(NetModified);

    // A green threshold of 60 turns red and changes nothing until OK.
    auto again = Open();
    Type(again->Text18(2), "60");
    EXPECT_EQ(TextColour(again->Text18(2)), kRed);
    EXPECT_EQ(NetStyle[1], 181);
    again->Command1_Click();
    // 60 + 50 = 110 is held at 99; bit 7 stays because the class box is still checked.
    EXPECT_EQ(NetStyle[1], 99 | 0x80);
}

TEST(FrmNet, TwoRayModeOpensAndStoresAsThePropagationFrameShowsIt) {
    NetScope scope;
    TwoRayMode = 2;
    auto w = Open();
    // Only the page shown is enabled, so the frame's page has to be opened before the disabled
    // options say anything about the mode.
    w->Command4_Click(4);
    EXPECT_EQ(CheckValue(w->Check5), 0);
    EXPECT_TRUE(w->Option6(0)->isChecked());
    EXPECT_FALSE(w->Option6(0)->isEnabled());
    EXPECT_FALSE(w->Option6(1)->isEnabled());
    w->Command1_Click();
    // With Check5 off the options show 0, but OK must store 2, not the option still marked beneath
    // it.
    EXPECT_EQ(TwoRayMode, 2);
    EXPECT_FALSE(NetModified) << "OK without edits";

    // A value outside 0..2 opens like mode 0, and OK then stores it as 0.
    TwoRayMode = -1;
    w = Open();
    w->Command4_Click(4);  // only the page shown is enabled
    EXPECT_EQ(CheckValue(w->Check5), 1);
    EXPECT_TRUE(w->Option6(0)->isChecked());
    EXPECT_TRUE(w->Option6(1)->isEnabled());
    w->Command1_Click();
    EXPECT_EQ(TwoRayMode, 0);

    w = Open();
    SetOptionValue(w->Option6(1), true);
    w->Command1_Click();
    // With Check5 on, the index of the chosen option is the mode; unchecking it gives 2, whatever
    // option is marked.
    EXPECT_EQ(TwoRayMode, 1);
    w = Open();
    SetCheckValue(w->Check5, 0);
    EXPECT_FALSE(w->Option6(1)->isEnabled());
    w->Command1_Click();
    EXPECT_EQ(TwoRayMode, 2);
}

// ---- The working copy -----------------------------------------------------------------------------

// Edits on every page of the window.
void EditEverything(frmNet& w) {
    w.List1->setCurrentRow(1);  // network 2
    // Opens a page before editing its fields, as the user would have to.
    w.Command4_Click(0);
    Type(w.Text1, "Outra rede");
    Type(w.Text2, "15");
    // Not a number, so a replacement value goes into the copy; this covers a rejected entry as
    // well as valid ones.
    Type(w.Text7, "abc");
    SetOptionValue(w.Option3(7), true);
    Type(w.Text20, "40");
    w.Command2_Click();  // defaults
    w.Command4_Click(1);
    // The defaults have just overwritten the parameters above, so the edits from here on add
    // further differences to the copy.
    SetOptionValue(w.Option4(1), true);
    SetCheckValue(w.Check1, 0);
    SetCheckValue(w.Check6, 1);
    w.Command4_Click(2);
    w.Command4_Click(4);
    Type(w.Text18(1), "7");
    SetCheckValue(w.Check3(1), 0);
    SetCheckValue(w.Check5, 0);
}

TEST(FrmNet, CancelEscAndTheCloseBoxLeaveTheNetworkAsItWas) {
    // Real clicks, keys and a close call are used instead of handlers, so the wiring of each way
    // out is tested too.
    const std::vector<std::pair<const char*, std::function<void(frmNet&)>>> ways = {
        {"Cancelar", [](frmNet& w) { QTest::mouseClick(w.Command3, Qt::LeftButton); }},
        {"Esc", [](frmNet& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box", [](frmNet& w) { w.close(); }},
    };
    for (const auto& [what, leave] : ways) {
        SCOPED_TRACE(what);
        // Declared inside the loop, so each way out starts from the same fresh network.
        NetScope scope;
        // A full copy by value; one comparison then covers the whole network after the edits and
        // again after leaving.
        const NetworkData before = TheNetwork;
        auto w = Open();
        w->show();
        EditEverything(*w);
        EXPECT_NE(w->Edit.Tables, before.Tables) << "the edits reached the copy";
        EXPECT_EQ(TheNetwork, before) << "and only the copy";
        leave(*w);
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->Accepted());
        EXPECT_EQ(TheNetwork, before);
        EXPECT_FALSE(SlaveAimsAtMaster);
        EXPECT_FALSE(NetModified);
        // The row chosen in the list goes straight to CurrentNet, outside the working copy, so
        // leaving does not undo it.
        EXPECT_EQ(CurrentNet, 2) << "the network list still chooses the network shown";
    }
}

TEST(FrmNet, OkWithoutEditsLeavesTheNetworkUnchangedAndUnmarked) {
    NetScope scope;
    Nets[1].Conductivity = 0.00519f;  // a float that needs 9 digits to come back
    Nets[1].MinFx = 146.123459f;
    const NetworkData before = TheNetwork;
    auto w = Open();
    // Visits all pages and then two networks so that every field is filled; if showing a value
    // wrote it back from its rounded text, the floats above would change.
    for (int page : {1, 2, 3, 4, 0}) w->Command4_Click(page);
    w->List1->setCurrentRow(1);
    w->List1->setCurrentRow(0);
    w->Command1_Click();
    EXPECT_EQ(TheNetwork, before);
    // OK marks the network as modified only if something differs, not merely because it was
    // pressed.
    EXPECT_FALSE(NetModified);
}

TEST(FrmNet, OkInstallsTheEditsButNeverTheUnits) {
    NetScope scope;
    auto w = Open();
    // Row 2 is network 3; rows count from 0 and networks from 1.
    w->List1->setCurrentRow(2);
    Type(w->Text1, "  Terceira  ");
    // A live source moves a unit while the window is open.
    Units[1].Lon = -43.25f;
    w->Command1_Click();
    EXPECT_EQ(Nets[3].Name, FixedWidthText("Terceira", NetNameWidth));
    // Installing the whole copy would bring back the position read when the window opened and lose
    // the live one.
    EXPECT_FLOAT_EQ(Units[1].Lon, -43.25f);
    EXPECT_TRUE(NetModified);
}

TEST(FrmNet, CopyAnotherNetworkPasteOkGivesTheTargetTheSource) {
    NetScope scope;
    auto w = Open();
    // Nothing has been copied in this window yet, so there is nothing to paste.
    EXPECT_FALSE(w->Command6->isEnabled());
    w->List1->setCurrentRow(1);
    QTest::mouseClick(w->Command5, Qt::LeftButton);
    EXPECT_TRUE(w->Command6->isEnabled());
    w->List1->setCurrentRow(0);
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    // Pasting refreshes the text box and the list entry at once, before OK.
    EXPECT_EQ(FromQ(w->Text1->text()), "Rede de dados");
    EXPECT_EQ(FromQ(w->List1->item(0)->text()), "Rede de dados");
    // Taken from the open network before OK; network 2 was only copied from, so this is also what
    // the paste must have used.
    const NetRecord source = Nets[2];
    const double sourceUrban = NetUrbanTree[2];
    w->Command1_Click();
    EXPECT_EQ(Nets[1], source);
    EXPECT_EQ(NetUrbanTree[1], sourceUrban);
    // Role, system, height and angles are kept per network and unit outside NetRecord, so
    // comparing the records alone would miss them.
    for (int u = 1; u <= 4; ++u) {
        SCOPED_TRACE(u);
        EXPECT_EQ(NetRole(1, u), NetRole(2, u));
        EXPECT_EQ(NetSystem(1, u), 2);
        EXPECT_FLOAT_EQ(NetAntHeight(1, u), 10.0f * float(u));
        EXPECT_EQ(NetAntAzt(1, u), 100 * u);
        EXPECT_EQ(NetAntElv(1, u), -5 * u);
    }
    // The copy buffer lives within one opening.
    auto next = Open();
    EXPECT_FALSE(next->Command6->isEnabled());
}

// ---- Field handlers ---------------------------------------------------------------------------------

TEST(FrmNet, FieldsStoreTheirValuesWithinTheirRanges) {
    // "act" edits the window on network 1, and "check" gets that network's record from the working
    // copy.
    struct Case {
        const char* what;
        std::function<void(frmNet&)> act;
        std::function<void(frmNet&, const NetRecord&)> check;
    };
    const std::vector<Case> cases = {
        {"15 MHz: black on yellow", [](frmNet& w) { Type(w.Text2, "15"); },
         [](frmNet& w, const NetRecord& r) {
             // The usual range is a hint, not a limit: 15 is stored as typed and only the ground
             // changes.
             EXPECT_FLOAT_EQ(r.MinFx, 15);
             EXPECT_EQ(TextColour(w.Text2), kBlack);
             EXPECT_EQ(BackColour(w.Text2), kYellow);
         }},
        {"0.05 MHz: 0.1, red on yellow", [](frmNet& w) { Type(w.Text2, "0.05"); },
         [](frmNet& w, const NetRecord& r) {
             // Below the lowest value allowed, so 0.1 is stored and the text turns red; as 0.1 is
             // also under 20, the ground is yellow too.
             EXPECT_FLOAT_EQ(r.MinFx, 0.1f);
             EXPECT_EQ(TextColour(w.Text2), kRed);
             EXPECT_EQ(BackColour(w.Text2), kYellow);
         }},
        {"20 and 20000 MHz: white", [](frmNet& w) { Type(w.Text2, "20"), Type(w.Text3, "20000"); },
         [](frmNet& w, const NetRecord& r) {
             // Both ends belong to the usual range: exactly 20 and 20000 stay white.
             EXPECT_FLOAT_EQ(r.MaxFx, 20000);
             EXPECT_EQ(BackColour(w.Text2), kWhite);
             EXPECT_EQ(BackColour(w.Text3), kWhite);
         }},
        {"25000 MHz: black on yellow", [](frmNet& w) { Type(w.Text3, "25000"); },
         [](frmNet& w, const NetRecord& r) {
             EXPECT_FLOAT_EQ(r.MaxFx, 25000);
             EXPECT_EQ(TextColour(w.Text3), kBlack);
             EXPECT_EQ(BackColour(w.Text3), kYellow);
         }},
        {"refractivity abc: 250, red", [](frmNet& w) { Type(w.Text7, "abc"); },
         [](frmNet& w, const NetRecord& r) {
             // An entry that is no number is not ignored: the record takes 250, and the red text
             // shows that it differs from the box.
             EXPECT_FLOAT_EQ(r.Refractivity, 250);
             EXPECT_EQ(TextColour(w.Text7), kRed);
         }},
        {"empty permittivity: 0.0001, red", [](frmNet& w) { Type(w.Text9, ""); },
         [](frmNet& w, const NetRecord& r) {
             // An empty box gives a small positive number, not zero.
             EXPECT_FLOAT_EQ(r.Permittivity, 0.0001f);
             EXPECT_EQ(TextColour(w.Text9), kRed);
         }},
        {"% of time 100: 99.999", [](frmNet& w) { Type(w.Text4, "100"); },
         [](frmNet&, const NetRecord& r) { EXPECT_FLOAT_EQ(r.PctTime, 99.999f); }},
        {"203 + Ponto: 200, time and locations off",
         [](frmNet& w) { SetOptionValue(w.Option2(3), true), SetOptionValue(w.Option7(2), true),
                         SetOptionValue(w.Option2(0), true); },
         [](frmNet& w, const NetRecord& r) {
             // The new mode replaces only the remainder: 203 keeps its 200 and becomes 200 + 0.
             // The percentage boxes follow the mode, here leaving just Text6 enabled.
             EXPECT_EQ(r.StatMode, 200);
             EXPECT_FALSE(w.Text4->isEnabled());
             EXPECT_FALSE(w.Text5->isEnabled());
             EXPECT_TRUE(w.Text6->isEnabled());
         }},
        {"203 + Acidental: 201, time on, locations off",
         [](frmNet& w) { SetOptionValue(w.Option2(3), true), SetOptionValue(w.Option7(2), true),
                         SetOptionValue(w.Option2(1), true); },
         [](frmNet& w, const NetRecord& r) {
             // 200 + 1: this mode gives back the time box but keeps the locations box disabled.
             EXPECT_EQ(r.StatMode, 201);
             EXPECT_TRUE(w.Text4->isEnabled());
             EXPECT_FALSE(w.Text5->isEnabled());
         }},
        {"3 and typing 5: Cidade, 103", [](frmNet& w) { SetOptionValue(w.Option2(3), true), Type(w.Text20, "5"); },
         [](frmNet& w, const NetRecord& r) {
             // A loss above zero with neither option chosen selects Option7(1) and adds its 100: 3
             // becomes 103.
             EXPECT_EQ(r.StatMode, 103);
             EXPECT_TRUE(w.Option7(1)->isChecked());
             EXPECT_DOUBLE_EQ(w.Edit.Tables.NetUrbanTree[1], 5);
         }},
        {"then 0: both cleared, 103 kept",
         [](frmNet& w) { SetOptionValue(w.Option2(3), true), Type(w.Text20, "5"), Type(w.Text20, "0"); },
         [](frmNet& w, const NetRecord& r) {
             // Back at zero the two options are cleared, but the stored number keeps its hundred,
             // so the record and the options differ here.
             EXPECT_EQ(r.StatMode, 103);
             EXPECT_FALSE(w.Option7(1)->isChecked());
             EXPECT_FALSE(w.Option7(2)->isChecked());
         }},
        {"Floresta with a loss: 200 + mode", [](frmNet& w) { Type(w.Text20, "5"), SetOptionValue(w.Option7(2), true); },
         [](frmNet&, const NetRecord& r) { EXPECT_EQ(r.StatMode, 200); }},
        {"0x102 made invisible: 0x002",
         [](frmNet& w) { w.Edit.Tables.Nets[1].Flags = 0x102, w.updatefields(), SetCheckValue(w.Check1, 0); },
         [](frmNet&, const NetRecord& r) { EXPECT_EQ(r.Flags, 0x002); }},
        {"0x102 made a star: 0x101",
         [](frmNet& w) { w.Edit.Tables.Nets[1].Flags = 0x102, w.updatefields(), SetOptionValue(w.Option4(1), true); },
         [](frmNet& w, const NetRecord& r) {
             // The topology replaces the low byte and keeps bit 0x100: 0x102 becomes 0x101. A star
             // shows its two check boxes and hides the relay box, which belongs to the cluster.
             EXPECT_EQ(r.Flags, 0x101);
             EXPECT_FALSE(w.Check2->isHidden());
             EXPECT_FALSE(w.Check6->isHidden());
             EXPECT_TRUE(w.Text11->isHidden());
         }},
        {"other bits from a file go at a topology click",
         [](frmNet& w) { w.Edit.Tables.Nets[1].Flags = 0x4305, w.updatefields(), SetOptionValue(w.Option4(0), true); },
         [](frmNet& w, const NetRecord& r) {
             // A click builds the flags from the topology and bit 0x100 only: of 0x4305, bits
             // 0x4000 and 0x200 go and the low byte 5 becomes 0.
             EXPECT_EQ(r.Flags, 0x100);
             EXPECT_TRUE(w.Check2->isHidden());
         }},
        {"a low byte above 2 selects no topology",
         [](frmNet& w) { w.Edit.Tables.Nets[1].Flags = 0x105, w.updatefields(); },
         [](frmNet& w, const NetRecord& r) {
             // Showing a network must not rewrite it: the odd value stays until the user clicks a
             // topology.
             EXPECT_EQ(r.Flags, 0x105);
             for (int t = 0; t < 3; ++t) EXPECT_FALSE(w.Option4(t)->isChecked()) << t;
         }},
        {"MaxHops 2.5: 2", [](frmNet& w) { SetOptionValue(w.Option4(2), true), Type(w.Text11, "2.5"); },
         [](frmNet& w, const NetRecord& r) {
             // Halves round to the even number, so 2.5 gives 2 while 3.5 below gives 4; rounding
             // within the range is no error, so the text stays black.
             EXPECT_EQ(r.MaxHops, 2);
             EXPECT_EQ(TextColour(w.Text11), kBlack);
             EXPECT_FALSE(w.Text11->isHidden());
         }},
        {"MaxHops 3.5: 4", [](frmNet& w) { SetOptionValue(w.Option4(2), true), Type(w.Text11, "3.5"); },
         [](frmNet&, const NetRecord& r) { EXPECT_EQ(r.MaxHops, 4); }},
        {"MaxHops 25: 20, red", [](frmNet& w) { SetOptionValue(w.Option4(2), true), Type(w.Text11, "25"); },
         [](frmNet& w, const NetRecord& r) {
             // Relays are held within 0..20; leaving the range at either end stores the nearer
             // bound and turns the text red.
             EXPECT_EQ(r.MaxHops, 20);
             EXPECT_EQ(TextColour(w.Text11), kRed);
         }},
        {"MaxHops -1: 0, red", [](frmNet& w) { SetOptionValue(w.Option4(2), true), Type(w.Text11, "-1"); },
         [](frmNet& w, const NetRecord& r) {
             EXPECT_EQ(r.MaxHops, 0);
             EXPECT_EQ(TextColour(w.Text11), kRed);
         }},
        {"a 35-character name keeps 30", [](frmNet& w) { Type(w.Text1, "  abcdefghijklmnopqrstuvwxyz0123456789  "); },
         [](frmNet& w, const NetRecord& r) {
             // Spaces are removed before the cut; cutting first would spend two of the 30 places
             // on the leading ones.
             EXPECT_EQ(r.Name, "abcdefghijklmnopqrstuvwxyz0123");
             EXPECT_EQ(FromQ(w.List1->item(0)->text()), "abcdefghijklmnopqrstuvwxyz0123");
         }},
        {"polarisation and climate", [](frmNet& w) { SetOptionValue(w.Option1(0), true), SetOptionValue(w.Option3(6), true); },
         [](frmNet&, const NetRecord& r) {
             // The index of the option is the number stored, for polarisation and climate alike.
             EXPECT_EQ(r.Polarization, 0);
             EXPECT_EQ(r.Climate, 6);
         }},
        {"slaves aim at the master", [](frmNet& w) { SetCheckValue(w.Check6, 1); },
         [](frmNet& w, const NetRecord&) { EXPECT_TRUE(w.Edit.SlaveAimsAtMaster); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetScope scope;
        auto w = Open();
        // The checks read record 1 of the copy, so the window must have opened on network 1 for
        // the edits to land there.
        ASSERT_EQ(CurrentNet, 1);
        c.act(*w);
        c.check(*w, w->Edit.Tables.Nets[1]);
        // NetScope leaves network 1 at its defaults, so a newly made table serves as the
        // reference.
        EXPECT_EQ(Nets[1], MakeNetTables(3, 4, 2).Nets[1]) << "the open network is untouched";
    }
}

TEST(FrmNet, TheFieldsShowTheChosenNetwork) {
    NetScope scope;
    // Numbers count from 1, so the remembered unit 2 is row 1 of the members list.
    NetEditorUnit = 2;
    auto w = Open();
    EXPECT_EQ(w->windowTitle(), "Propriedades de rede");
    ASSERT_EQ(w->List1->count(), 3);
    EXPECT_EQ(w->List1->currentRow(), 0);
    w->List1->setCurrentRow(1);
    EXPECT_EQ(CurrentNet, 2);
    EXPECT_EQ(FromQ(w->Text1->text()), "Rede de dados");
    EXPECT_EQ(w->Text2->text(), "450.5");
    EXPECT_EQ(w->Text3->text(), "470.25");
    EXPECT_EQ(w->Text20->text(), "12.5");
    EXPECT_TRUE(w->Option1(0)->isChecked());
    EXPECT_TRUE(w->Option3(3)->isChecked());
    EXPECT_TRUE(w->Option2(2)->isChecked());
    // StatMode 102 split as 100 + 2: the hundred marks this option and the remainder the one
    // above.
    EXPECT_TRUE(w->Option7(1)->isChecked());
    EXPECT_TRUE(w->Option4(2)->isChecked());
    EXPECT_EQ(w->Text11->text(), "3");
    EXPECT_EQ(CheckValue(w->Check1), 0);
    ASSERT_EQ(w->Combo2->count(), 2) << "a cluster has two roles";
    EXPECT_EQ(FromQ(w->Combo2->itemText(0)), L("Nó"));
    ASSERT_EQ(w->List2->count(), 4);
    for (int u = 1; u <= 4; ++u) EXPECT_EQ(w->List2->item(u - 1)->checkState(), Qt::Checked) << u;
    EXPECT_EQ(w->List2->currentRow(), 1) << "the remembered unit";
    // The member list adds a suffix to a unit whose flags are 0, while Combo5 below shows the bare
    // name.
    EXPECT_EQ(FromQ(w->List2->item(2)->text()), Units[3].Name + L(" (Desabilitado)"));
    EXPECT_EQ(FromQ(w->Combo5->itemText(3)), Units[3].Name);
    // The first entry stands for a fixed direction, which is why a unit's index in this box equals
    // its number.
    EXPECT_EQ(FromQ(w->Combo5->itemText(0)), L("Fixo") + " (" + DegreeSign + ")");
    EXPECT_EQ(w->Combo3->count(), 2);
    EXPECT_EQ(w->Combo6->count(), 100);
    // Entries have two digits, so index and text agree from "00" on.
    EXPECT_EQ(w->Combo6->itemText(7), "07");
    // Tests only how the text begins: rfind from position 0 can match nowhere else.
    EXPECT_EQ(FromQ(w->Label21->text()).rfind(L("Perceba que se a topologia"), 0), 0u);
    // The captions the network report prints are those of the options.
    for (int m = 0; m < 4; ++m) EXPECT_EQ(FromQ(w->Option2(m)->text()), NetStatModeName(m));
    EXPECT_EQ(FromQ(w->Option3(7)->text()), L("Tamperado marítimo sobre o mar"));
    EXPECT_EQ(FromQ(w->Option1(1)->text()), L("Vertical"));

    // A cluster after a cluster: the relay box follows the network.
    w->Edit.Tables.Nets[3].Flags = 2;
    // Written to the copy directly, behind the window's back; only the change of row below brings
    // it into the box.
    w->Edit.Tables.Nets[3].MaxHops = 7;
    w->List1->setCurrentRow(2);
    EXPECT_EQ(w->Text11->text(), "7");
    w->Command3_Click();
    // The remembered unit and page are kept even when the window is cancelled.
    EXPECT_EQ(NetEditorUnit, 2);
    EXPECT_EQ(NetEditorPage, 0);
}

TEST(FrmNet, NumberNamesFollowTheOptionCaptions) {
    EXPECT_EQ(NetPolarizationName(0), L("Horizontal"));
    EXPECT_EQ(NetPolarizationName(1), L("Vertical"));
    // The hundreds are dropped first, so 203 is read as 3; 9 is then held at the last mode and -5
    // at the first.
    EXPECT_EQ(NetStatModeName(203), L("Radiodifusão"));
    EXPECT_EQ(NetStatModeName(9), L("Radiodifusão"));
    EXPECT_EQ(NetStatModeName(-5), L("Ponto"));
    EXPECT_EQ(NetClimateName(0), L("Equatorial"));
    EXPECT_EQ(NetClimateName(5), L("Temperado continental"));
    // Numbers past the end take the last climate, the caption of option 7.
    EXPECT_EQ(NetClimateName(12), L("Tamperado marítimo sobre o mar"));
}

TEST(FrmNet, LandCoverHidesTheAdditionalLossFrame) {
    NetScope scope;
    LandcoverOn = true;
    auto w = Open();
    EXPECT_TRUE(w->Frame7->isHidden());
    LandcoverOn = false;
    // The setting is read when the window is built, so a new one is needed to see the change.
    w = Open();
    EXPECT_FALSE(w->Frame7->isHidden());
}

TEST(FrmNet, OnTheSystemAndStylePagesTheTopRowDoesNothing) {
    for (int page : {3, 4}) {
        SCOPED_TRACE(page);
        NetScope scope;
        auto w = Open();
        w->List1->setCurrentRow(1);
        QTest::mouseClick(w->Command5, Qt::LeftButton);  // copy network 2
        w->List1->setCurrentRow(0);
        w->Command4_Click(page);
        EXPECT_TRUE(w->List1->isHidden());
        EXPECT_EQ(w->List5->isHidden(), page != 3);
        const NetworkTables before = w->Edit.Tables;
        // An edit that either button would overwrite: the defaults set 144 and pasting network 2
        // would bring 450.5.
        w->Edit.Tables.Nets[1].MinFx = 99;
        const NetworkTables edited = w->Edit.Tables;
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QTest::mouseClick(w->Command6, Qt::LeftButton);
        // Both buttons get real clicks while the network list is hidden, and the copy has to stay
        // exactly as edited.
        EXPECT_EQ(w->Edit.Tables, edited);
        w->Command4_Click(0);
        EXPECT_FALSE(w->List1->isHidden());
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        EXPECT_FLOAT_EQ(w->Edit.Tables.Nets[1].MinFx, 144) << "defaults on the parameters page";
        EXPECT_EQ(w->Edit.Tables.Nets[1].Flags, NetVisibleFlag);
        (void)before;
    }
}

TEST(FrmNet, TheLastPageAndSystemAreShownAgainAndAnUnknownUnitLeavesNoEntry) {
    NetScope scope;
    NetEditorPage = 4;
    // There are only four units, so this remembered number matches no entry.
    NetEditorUnit = 9;
    NetEditorSystem = 2;
    auto w = Open();
    EXPECT_FALSE(w->tabframe(4)->isHidden());
    EXPECT_TRUE(w->tabframe(0)->isHidden());
    EXPECT_TRUE(w->Command4(4)->font().bold());
    EXPECT_FALSE(w->Command4(0)->font().bold());
    EXPECT_EQ(w->List2->currentRow(), -1);
    EXPECT_EQ(w->List5->currentRow(), 1);
    w->close();
    // With no row chosen, closing stores 0 in place of the unknown 9.
    EXPECT_EQ(NetEditorUnit, 0);
}

TEST(FrmNet, CtrlAOnTheMembersPageTogglesEveryMark) {
    NetScope scope;
    auto w = Open();
    w->show();
    w->Command4_Click(2);
    // Starts from a list with at least one mark, so the first press has to fill the rest, not just
    // invert each entry.
    w->List2->item(1)->setCheckState(Qt::Checked);
    w->List2->setCurrentRow(2);
    auto marks = [&] {
        int n = 0;
        for (int i = 0; i < w->List2->count(); ++i) n += w->List2->item(i)->checkState() == Qt::Checked;
        return n;
    };
    QTest::keyClick(w->List2, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(marks(), 4);
    // Toggling the marks must not move the current row, because the fields beside the list belong
    // to it.
    EXPECT_EQ(w->List2->currentRow(), 2);
    QTest::keyClick(w->List2, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(marks(), 0);
    // With Shift held it is another key combination, so the cleared marks stay cleared.
    QTest::keyClick(w->List2, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(marks(), 0);
    w->Command4_Click(0);
    // The shortcut belongs to the members page; on the parameters page it must not reach the
    // hidden list.
    QTest::keyClick(w->Text1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(marks(), 0);
}

TEST(FrmNet, TheSetMasterSettingIsReadAndWritten) {
    NetScope scope;
    SaveSettingValue("SetMaster", "True");
    auto w = Open();
    EXPECT_EQ(CheckValue(w->Check2), 1);
    SetCheckValue(w->Check2, 0);
    w->Command3_Click();
    // The setting is kept as the word "True" or "False" and is written even though the window was
    // cancelled, as it is not part of the working copy.
    EXPECT_EQ(GetSettingValue("SetMaster", ""), "False");
}

TEST(FrmNet, TheMenuCommandRunsTheWindowModallyThenRedrawsOrClears) {
    NetScope scope;
    int shown = 0;
    // Stands in for the modal loop, which would otherwise wait for a user: it edits and presses
    // OK, then returns the dialog's result as the loop would.
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmNet*>(&d);
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(w->isModal());
        ++shown;
        Type(w->Text1, "Pelo menu");
        w->Command1_Click();
        return int(d.result());
    });
    ShowNetworkProperties(nullptr, false);
    // Runs the command with both values of its second argument; the window must be shown each
    // time.
    ShowNetworkProperties(nullptr, true);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(TrimText(Nets[1].Name), "Pelo menu");
}

// ---- Screenshots ------------------------------------------------------------------------------------

TEST(FrmNet, ScreenshotsOfTheFivePages) {
    NetScope scope;
    Nets[1].MinFx = 15;  // yellow ground
    auto w = Open();
    w->show();
    // Starts as a null image, so the first page also passes the comparison with its predecessor.
    QImage previous;
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(page);
        w->Command4_Click(page);
        // One fixed pixel format makes the pages comparable and the colours read below exact.
        const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(QString::fromStdString(test::ArtifactDir() + "/frmNet_page" + std::to_string(page) + ".png")));
        EXPECT_EQ(img.width(), w->width());
        EXPECT_NE(img, previous) << "each page shows something else";
        previous = img;
        if (page == 0) {
            // A point near the right end at half height, clear of the short text, so the box's
            // ground is sampled and not a digit.
            const QPoint inBox = w->Text2->mapTo(w.get(), QPoint(w->Text2->width() - 6, w->Text2->height() / 2));
            EXPECT_EQ(QColor(img.pixel(inBox)), kYellow) << "15 MHz lies outside 20..20000";
        }
        if (page == 4) {
            const struct {
                int index;
                QColor colour;
            } rows[3] = {{1, QColor(255, 128, 128)}, {2, QColor(255, 255, 128)}, {3, QColor(128, 255, 128)}};
            for (const auto& r : rows) {
                QCheckBox* c = w->Check3(r.index);
                // Three pixels from the right edge, beyond the caption, where only the row's
                // colour is painted.
                const QPoint right = c->mapTo(w.get(), QPoint(c->width() - 3, c->height() / 2));
                EXPECT_EQ(QColor(img.pixel(right)), r.colour) << r.index;
            }
        }
    }
}

TEST(FrmNet, CtrlAInATextBoxOfTheMembersPageSelectsItsTextOnly) {
    NetScope scope;
    auto w = Open();
    w->show();
    w->Command4_Click(2);
    w->List2->item(1)->setCheckState(Qt::Checked);
    w->List2->setCurrentRow(1);
    // Keeps the state of every row, not a count, so marks that merely swapped places would be
    // noticed.
    std::vector<Qt::CheckState> before;
    for (int i = 0; i < w->List2->count(); ++i) before.push_back(w->List2->item(i)->checkState());
    auto marks = [&] {
        std::vector<Qt::CheckState> now;
        for (int i = 0; i < w->List2->count(); ++i) now.push_back(w->List2->item(i)->checkState());
        return now;
    };
    for (QLineEdit* box : {w->Text17, w->Text24, w->Text25}) {
        SCOPED_TRACE(FromQ(box->objectName()));
        // A disabled box takes no keys, and the chosen member's settings may have disabled it.
        box->setEnabled(true);
        box->setText(QStringLiteral("36"));
        // Leaves the cursor at the start with nothing selected, so the selection checked below can
        // only come from Ctrl+A.
        box->setCursorPosition(0);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(marks(), before);
        EXPECT_EQ(box->selectedText(), QStringLiteral("36"));
    }
    // The list keeps the toggle.
    QTest::keyClick(w->List2, Qt::Key_A, Qt::ControlModifier);
    for (Qt::CheckState m : marks()) EXPECT_EQ(m, Qt::Checked);
}

}  // namespace
