// The unit properties window over its working copy: icon numbers, the pasted position texts, the
// load, the selection states and search, the name and altitude boxes, undo across openings, the
// colour buttons, the position panel (copy, paste, lock), Esc and OK with a live source moving a
// unit meanwhile, and screenshots.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "editors/frmUnit.h"
#include "editors/unitpos.h"
#include "geo/frmDMS.h"
#include "toolkit/modalrunner.h"
#include "mainwindow/uniticons.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "voidtable.h"

using namespace vantrel;

namespace {

// Five units at known places, unit 4 disabled; the built-in icons loaded.
struct UnitScope {
    UnitScope() {
        InitNetTables(2, 5, 1);
        // Units are counted from 1, so entry 0 is only a filler.
        const char* names[6] = {"", "Alfa", "Bravo", "Charlie", "Delta", "Eco"};
        for (int u = 1; u <= 5; ++u) {
            // Names are held padded to a fixed width, which is why the tests trim them before
            // comparing.
            Units[size_t(u)].Name = FixedWidthText(names[u], UnitNameWidth);
            // Each unit gets its own values, so data taken from the wrong unit shows. Unit 2, for
            // example, lies near -23.2, -46.2 at 200.
            Units[size_t(u)].Lat = -23.0f - 0.1f * float(u);
            Units[size_t(u)].Lon = -46.0f - 0.1f * float(u);
            Units[size_t(u)].Elev = 100.0f * float(u);
        }
        // Clears the enabled bit and, with it, the icon page bits kept in the same field.
        Units[4].Flags = 0;
        CurrentUnit = 2;
        // The undo record outlives a window, so a unit remembered by an earlier test has to be
        // forgotten here.
        UndoUnit = 0;
        ShowMemberUnitsOnly = 0;
        UnitFontLarge = 0;
        NetModified = false;
        // Without elevation data a pasted position finds ground height 0, which the paste tests
        // count on.
        ElevGrid.Resize(0, 0);
        // The icon list is loaded once and then shared by the tests, so a test that changes an
        // entry has to put it back.
        if (ImgIcons.empty()) LoadBuiltInUnitIcons(std::string(VANTREL_BIN_DIR) + "/icons/");
        test::ScriptedUi().Clear();
    }
    ~UnitScope() { NetModified = false; }
};

// The window takes its working copy of the network when it is built, so tests set up Units and
// CurrentUnit before calling this.
std::unique_ptr<frmUnit> Open() { return std::make_unique<frmUnit>(); }

// Entry 7 of the icon list (icon 8) as a 32 x 32 picture for the test's lifetime.
struct Icon32Scope {
    QImage saved;
    // Reads entry 7 with a checked access, which throws if the list is too short. A UnitScope
    // therefore has to be declared first, as it loads the icons.
    Icon32Scope() {
        saved = ImgIcons.at(7);
        QImage big(32, 32, QImage::Format_ARGB32);
        big.fill(QColor(0, 160, 0));
        ImgIcons[7] = big;
    }
    ~Icon32Scope() { ImgIcons[7] = saved; }
};

// Puts the whole text in at once, as one change, not key by key.
void Type(QLineEdit* box, const char* text) { SetText(box, QString::fromUtf8(text)); }

// ---- Icon numbers ---------------------------------------------------------------------------------

TEST(UnitIcons, NumbersSplitIntoPageAndByteAndReadBack) {
    struct Case {
        int16_t set;
        int page;
        int byte;
        int16_t readBack;
    };
    // The number less one is split into a page of 256 and a byte: 257 gives 256, so page 1 and
    // byte 0. Numbers wrap at 1024, so 1025 reads back as 1. Two cases are special: 0 is kept as
    // page 0 with byte 255, the place 256 would have had, so 256 is kept as page 3 with byte 255,
    // and 1024, which lands there too, reads back as 256.
    const Case cases[] = {{0, 0, 255, 0},     {1, 0, 0, 1},       {255, 0, 254, 255}, {256, 3, 255, 256},
                          {257, 1, 0, 257},   {1023, 3, 254, 1023}, {1024, 3, 255, 256}, {1025, 0, 0, 1},
                          {1280, 0, 255, 0}};
    InitNetTables(1, 2, 1);
    for (const Case& c : cases) {
        for (int16_t enabled : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.set) + " enabled " + std::to_string(enabled));
            Units[1].Flags = enabled;
            SetUnitIcon(1, c.set);
            // Bit 0 of Flags is the enabled bit and the two bits above it hold the page. Icon 257
            // on an enabled unit gives Flags 1 + 2 * 1 = 3, and 3 / 2 is page 1 again.
            EXPECT_EQ((Units[1].Flags / 2) & 3, c.page);
            EXPECT_EQ(UnitIconByte[1], c.byte);
            EXPECT_EQ(Units[1].Flags & 1, enabled) << "the enabled bit is kept";
            EXPECT_EQ(GetUnitIcon(1), c.readBack);
        }
    }
    // Reading the icon also writes: Flags of -1 becomes 1, and byte 4 on page 0 gives icon 5.
    // GetUnitIcon must not be taken for a plain read.
    Units[2].Flags = -1;
    UnitIconByte[2] = 4;
    EXPECT_EQ(GetUnitIcon(2), 5);
    EXPECT_EQ(Units[2].Flags, 1);
    // The table was set up with two units, so 3 lies past its end and 0 before its first unit.
    // Both give icon 1.
    EXPECT_EQ(GetUnitIcon(3), 1) << "outside the table";
    EXPECT_EQ(GetUnitIcon(0), 1);
}

// ---- Position texts -------------------------------------------------------------------------------

TEST(UnitPosition, PastedTextsGiveTheirFields) {
    struct Case {
        const char* what;
        std::string text;
        // 0 is a text not recognised, 1 a placemark, 2 a comma text and 3 a TAB text.
        int kind;
        const char *lat, *lon, *alt, *name;
    };
    // A comma text needs two or three values and a decimal point, so "-23,-46" is refused. It
    // gives altitude "0" when none is there, while a TAB text leaves it empty. Line breaks are
    // taken out of a TAB text, so "-23.", a break and "5" become "-23.5". A placemark lists
    // longitude before latitude: "1,2,3" gives latitude 2 and longitude 1. Its altitude is rounded
    // to one decimal, 812.46 to 812.5.
    const Case cases[] = {
        {"comma text of two", "-23.5,-46.6", 2, "-23.5", "-46.6", "0", ""},
        {"comma text of three", "-23.5,-46.6,812", 2, "-23.5", "-46.6", "812", ""},
        {"comma text of four", "-23.5,-46.6,812,1", 0, "", "", "", ""},
        {"commas without a point", "-23,-46", 0, "", "", "", ""},
        {"one TAB", "-23.5\t-46.6", 3, "-23.5", "-46.6", "", ""},
        {"a line break inside a field", "-23.\r\n5\t-46.6\t7\r\n", 3, "-23.5", "-46.6", "7", ""},
        {"a fourth field is dropped", "1\t2\t3\t4", 3, "1", "2", "3", ""},
        {"no TAB", "-23.5", 0, "", "", "", ""},
        {"named placemark", "<kml><Placemark><name>Serra Alta</name><Point><coordinates> -46.6, -23.5 ,\n812.46"
                            "</coordinates></Point></Placemark></kml>",
         1, "-23.5", "-46.6", "812.5", "Serra Alta"},
        {"the first of two placemarks", "<Placemark><name>A</name><coordinates>1,2,3</coordinates></Placemark>"
                                        "<Placemark><name>B</name><coordinates>4,5,6</coordinates></Placemark>",
         1, "2", "1", "3", "A"},
        {"a placemark without its tags", "<placemark>nothing here</placemark>", 1, "0", "0", "0", ""},
    };
    // Placemark values come back written with the decimal mark in force, so the expected texts are
    // rewritten to match. The mark is taken from the second character of the text for 0.5. Comma
    // and TAB fields are compared exactly as pasted.
    auto local = [](const char* s) {
        std::string t = s;
        const std::string dp = SingleTextExact(0.5f).substr(1, 1);
        for (char& c : t)
            if (c == '.') c = dp[0];
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PastedPosition p = ParsePositionText(c.text);
        EXPECT_EQ(p.kind, c.kind);
        // A refused text is judged by its kind alone; its fields are not looked at.
        if (c.kind == 0) continue;
        EXPECT_EQ(p.lat, c.kind == 1 ? local(c.lat) : c.lat);
        EXPECT_EQ(p.lon, c.kind == 1 ? local(c.lon) : c.lon);
        EXPECT_EQ(p.alt, c.kind == 1 ? local(c.alt) : c.alt);
        EXPECT_EQ(p.name, c.name);
    }
    float lat = 0, lon = 0;
    PastedPosition p;
    p.lat = "91";
    p.lon = "10";
    EXPECT_FALSE(PastedLatLon(p, lat, lon));
    // The longitude is still the valid 10, so only the latitude can cause the refusal. In the next
    // step the latitude is valid and 361 is refused.
    p.lat = "nan";
    EXPECT_FALSE(PastedLatLon(p, lat, lon));
    p.lat = "-23.5";
    p.lon = "361";
    EXPECT_FALSE(PastedLatLon(p, lat, lon));
    p.lon = "-46.25";
    EXPECT_TRUE(PastedLatLon(p, lat, lon));
    EXPECT_FLOAT_EQ(lon, -46.25f);
}

// ---- The window ------------------------------------------------------------------------------------

TEST(FrmUnit, OpeningClampsTheCurrentUnitAndShowsIt) {
    for (const auto& [start, expected] : std::vector<std::pair<int16_t, int16_t>>{{0, 1}, {99, 5}, {3, 3}}) {
        SCOPED_TRACE(start);
        // Made anew in each round, and before CurrentUnit is set, because its constructor sets
        // CurrentUnit to 2.
        UnitScope scope;
        CurrentUnit = start;
        auto w = Open();
        EXPECT_EQ(w->Edit.CurrentUnit, expected);
        // List rows count from 0 and units from 1, so unit 3 is row 2.
        EXPECT_EQ(w->List1->currentRow(), expected - 1);
        EXPECT_EQ(w->List1->selectedItems().size(), 1);
        EXPECT_EQ(FromQ(w->Text1->text()), TrimText(Units[size_t(expected)].Name));
        // Frame1 belongs to a single selected unit and Frame5 to other selections. The window is
        // not shown here, so isVisible would be false for both; isHidden tells what the window
        // itself has set.
        EXPECT_FALSE(w->Frame1->isHidden());
        EXPECT_TRUE(w->Frame5->isHidden());
        EXPECT_FALSE(w->Command7->isEnabled());
    }
}

TEST(FrmUnit, NameAndAltitudeBoxes) {
    UnitScope scope;
    auto w = Open();
    // The blanks in front are dropped before the cut to the name width. The 20 characters left end
    // in the blank after "nome".
    Type(w->Text1, "  Uma estação de nome longo  ");
    EXPECT_EQ(w->Unit()->Name, L("Uma estação de nome "));
    EXPECT_TRUE(w->Command7->isEnabled());
    // The TAB and the control character are dropped, not replaced by a blank, so the two words
    // join.
    Type(w->Text1, "Dois\tnomes\x01");
    EXPECT_EQ(w->Unit()->Name, FixedWidthText("Doisnomes", UnitNameWidth));
    // An empty name is allowed and is stored as blanks over the full width.
    Type(w->Text1, "   ");
    EXPECT_EQ(w->Unit()->Name, std::string(UnitNameWidth, ' '));
    EXPECT_EQ(w->List1->item(1)->text(), "");
    // The value is held at the limit of 9999 while the red text tells the user. An empty box
    // counts as 0 and turns black again.
    Type(w->Text2, "12000");
    EXPECT_FLOAT_EQ(w->Unit()->Elev, 9999);
    EXPECT_EQ(w->Text2->palette().color(QPalette::Text), QColor(255, 0, 0));
    Type(w->Text2, "");
    EXPECT_FLOAT_EQ(w->Unit()->Elev, 0);
    EXPECT_EQ(w->Text2->palette().color(QPalette::Text), QColor(0, 0, 0));
    EXPECT_EQ(TrimText(Units[2].Name), "Bravo") << "the open network is untouched";
}

TEST(FrmUnit, ACtrlClickLeavingAnotherEntryIsNotSingle) {
    UnitScope scope;
    auto w = Open();
    QListWidget* list = w->List1;
    // Select adds row 3 to the selection and also makes it the current row, while row 1 stays
    // selected.
    list->setCurrentRow(3, QItemSelectionModel::Select);  // Ctrl+click unit 4: two selected
    EXPECT_TRUE(w->Frame1->isHidden());
    // Deselect leaves row 3 current although it is no longer selected. Counting the selected rows
    // is therefore not enough to tell a single selection: the one selected row must also be the
    // current one.
    list->setCurrentRow(3, QItemSelectionModel::Deselect);  // Ctrl+click it again: unit 2 stays
    EXPECT_EQ(list->selectedItems().size(), 1);
    EXPECT_TRUE(w->Frame1->isHidden()) << "the selected entry is not the current one";
    EXPECT_FALSE(w->Frame5->isHidden());
    EXPECT_EQ(w->Edit.CurrentUnit, 2) << "the unit last selected alone stays";
    list->setCurrentRow(4, QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(w->Frame1->isHidden());
    EXPECT_EQ(w->Edit.CurrentUnit, 5);
}

TEST(FrmUnit, TheSearchSelectsMatchingNamesAndAnEmptyOneTheNamedUnits) {
    UnitScope scope;
    // Blanking one name lets the empty search be told from selecting the whole list.
    Units[3].Name = std::string(UnitNameWidth, ' ');
    auto w = Open();
    QTest::keyClick(w->List1, Qt::Key_F3);
    EXPECT_FALSE(w->Frame5->isHidden());
    EXPECT_TRUE(w->Frame3->isHidden());
    Type(w->Text3, "A");
    w->Command1_Click();
    std::vector<int> selected;
    for (int i = 0; i < 5; ++i)
        if (w->List1->item(i)->isSelected()) selected.push_back(i + 1);
    // The search ignores case and finds the text anywhere in the name: "A" is found in Alfa, Bravo
    // and Delta. Eco has none, and unit 3 is blank.
    EXPECT_EQ(selected, (std::vector<int>{1, 2, 4}));
    Type(w->Text3, "");
    w->Command1_Click();
    selected.clear();
    for (int i = 0; i < 5; ++i)
        if (w->List1->item(i)->isSelected()) selected.push_back(i + 1);
    // Unit 4 is selected although it is disabled; only the blank name of unit 3 keeps a unit out.
    EXPECT_EQ(selected, (std::vector<int>{1, 2, 4, 5}));
}

TEST(FrmUnit, UndoRestoresTheUnitAsBeforeTheFirstEditAcrossOpenings) {
    UnitScope scope;
    // A copy of the record, taken before the first window edits and installs anything.
    const UnitRecord before = Units[2];
    {
        auto w = Open();
        Type(w->Text1, "Primeira");
        SetCheckValue(w->Check2, 1);
        w->Command2_Click();
    }
    EXPECT_EQ(TrimText(Units[2].Name), "Primeira");
    auto w = Open();
    // The record kept from the first window does not enable the button by itself; an edit in this
    // window has to come first.
    EXPECT_FALSE(w->Command7->isEnabled());
    Type(w->Text2, "55");
    ASSERT_TRUE(w->Command7->isEnabled());
    // This edit is to the same unit, so it does not replace the kept record. Undo goes back past
    // the OK of the first window, to Bravo and not to Primeira.
    w->Command7_Click();
    EXPECT_EQ(*w->Unit(), before);
    EXPECT_EQ(FromQ(w->Text1->text()), "Bravo");
    EXPECT_FALSE(w->Command7->isEnabled());
}

TEST(FrmUnit, ACancelledColourStillEnablesUndo) {
    UnitScope scope;
    auto w = Open();
    // With no answer queued the colour dialog counts as cancelled.
    test::ScriptedUi().colorAnswers.clear();
    w->Command9_Click();
    // The unit is marked for undo even though its colour stays the same.
    EXPECT_TRUE(w->Command7->isEnabled());
    EXPECT_EQ(w->Unit()->ForeColor, Units[2].ForeColor);
    test::ScriptedUi().colorAnswers = {0x0000FF};
    w->Command8_Click();
    EXPECT_EQ(w->Unit()->BackColor, 0x0000FF);
}

TEST(FrmUnit, StyleFieldsWriteTheirBits) {
    UnitScope scope;
    Icon32Scope icon32;
    // 0x80 stands for no label, and the bits above bit 0 hold the label position, here 1. The
    // position is kept while the label is off, which is why its option is still checked.
    Units[2].Style = 0x80 | (1 << 1);
    auto w = Open();
    EXPECT_TRUE(w->Option1(1)->isChecked()) << "a unit without label shows its position";
    EXPECT_TRUE(w->Label4->isHidden());
    SetCheckValue(w->Check5, 0);
    EXPECT_FALSE(w->Label4->isHidden());
    // The sample label is placed from the middle of Check6: position 1 starts there, position 2
    // ends there.
    const int m = w->Check6->x() + w->Check6->width() / 2;
    EXPECT_EQ(w->Label4->x(), m) << "to the right";
    SetOptionValue(w->Option1(2), true);
    // Position 2 shifted by one bit gives 4. Comparing the whole field also shows that 0x80 went
    // away with Check5.
    EXPECT_EQ(w->Unit()->Style, 2 * 2);
    EXPECT_EQ(w->Label4->x(), m - w->Label4->width());
    w->HScroll1->setValue(0);
    EXPECT_EQ(UnitIconOf(w->Edit.Tables, 2), 0);
    EXPECT_EQ(FromQ(w->Label6->text()), L("Sem ícone"));
    EXPECT_EQ(w->Label4->y(), w->Check6->y() + 2 * w->Check6->height());
    // Icon 8 is entry 7 of the list, the one replaced by the 32-pixel picture.
    w->HScroll1->setValue(8);
    EXPECT_EQ(FromQ(w->Label6->text()), L("Ícone 32x32 pixels"));
    SetCheckValue(w->Check1, 0);
    EXPECT_EQ(w->Unit()->Flags & 1, 0);
    EXPECT_TRUE(w->Image1->isHidden());
}

TEST(FrmUnit, EscDropsEveryEditOkInstallsThem) {
    UnitScope scope;
    const NetworkData before = TheNetwork;
    // The same edits are used for Esc, the close box and OK. They change the unit shown at
    // opening, then select unit 5 and move it, so that two units differ from the open network.
    auto edit = [](frmUnit& w) {
        Type(w.Text1, "Novo nome");
        Type(w.Text2, "321");
        SetCheckValue(w.Check2, 1);
        SetCheckValue(w.Check4, 1);
        w.HScroll1->setValue(12);
        SetCheckValue(w.Check3, 1);
        SetCheckValue(w.Check6, 0);
        w.List1->setCurrentRow(4, QItemSelectionModel::ClearAndSelect);
        // A locked unit cannot be moved from the panel, so the lock is off before the position is
        // pasted.
        SetCheckValue(w.Check4, 0);
        w.PasteText("-22.5\t-45.5\t10");
    };
    {
        auto w = Open();
        w->show();
        edit(*w);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    }
    EXPECT_EQ(TheNetwork, before);
    // The choice of unit is not one of the dropped edits: it is carried out of the window even by
    // Esc.
    EXPECT_EQ(CurrentUnit, 5) << "the unit last selected alone";
    EXPECT_EQ(ShowMemberUnitsOnly, 0);
    EXPECT_EQ(UnitFontLarge, 0);
    EXPECT_FALSE(NetModified);
    {
        auto w = Open();
        w->show();
        edit(*w);
        w->close();
    }
    EXPECT_EQ(TheNetwork, before) << "the close box drops the copy too";

    // The earlier windows left unit 5 current. The checks below expect the first edits on unit 2.
    CurrentUnit = 2;
    auto w = Open();
    edit(*w);
    // A live source moves unit 3 while the window is open.
    Units[3].Lat = -20.0f;
    w->Command2_Click();
    EXPECT_TRUE(NetModified);
    EXPECT_EQ(TrimText(Units[2].Name), "Novo nome");
    EXPECT_FLOAT_EQ(Units[2].Elev, 321);
    EXPECT_EQ(Units[2].Style & 1, 1);
    // A set lock is stored as 255, not as 1.
    EXPECT_EQ(Units[2].Locked, 255);
    EXPECT_EQ(GetUnitIcon(2), 12);
    EXPECT_FLOAT_EQ(Units[5].Lat, -22.5f);
    EXPECT_FLOAT_EQ(Units[5].Lon, -45.5f);
    EXPECT_FLOAT_EQ(Units[5].Elev, 10);
    EXPECT_FLOAT_EQ(Units[3].Lat, -20.0f) << "what the live source wrote stays";
    EXPECT_EQ(ShowMemberUnitsOnly, 1);
    EXPECT_EQ(UnitFontLarge, 1);
    EXPECT_EQ(CurrentUnit, 5);
}

TEST(FrmUnit, OkWithoutEditsLeavesTheNetworkUnmarked) {
    UnitScope scope;
    auto w = Open();
    w->Command2_Click();
    // OK alone is not a change, so the user is not asked to save a network that stayed the same.
    EXPECT_FALSE(NetModified);
}

TEST(FrmUnit, APositionCopiedFromOneUnitPastesOntoAnother) {
    UnitScope scope;
    auto w = Open();
    w->Command10_Click();
    const std::string copied = FromQ(QGuiApplication::clipboard()->text());
    // Latitude, longitude and elevation, parted by TABs and closed by a line break: the form that
    // the paste reads as a TAB text.
    EXPECT_EQ(copied, SingleText(Units[2].Lat) + "\t" + SingleText(Units[2].Lon) + "\t" + SingleText(Units[2].Elev) + "\r\n");
    // Moves to unit 1, whose position and elevation differ, so the paste has something to change.
    w->List1->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(w->List1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(w->Unit()->Lat, Units[2].Lat);
    EXPECT_FLOAT_EQ(w->Unit()->Lon, Units[2].Lon);
    EXPECT_FLOAT_EQ(w->Unit()->Elev, Units[2].Elev) << "the elevation comes from the text";
    EXPECT_TRUE(w->Command7->isEnabled());

    // A comma text: no elevation data here, so 0; a third value sets it.
    w->PasteText("-23.25,-46.75");
    EXPECT_FLOAT_EQ(w->Unit()->Lat, -23.25f);
    EXPECT_FLOAT_EQ(w->Unit()->Elev, 0);
    w->PasteText("-23.25,-46.75,640");
    EXPECT_FLOAT_EQ(w->Unit()->Elev, 640);
    // The position differs from the one before, so a paste wrongly accepted would show as -23.1.
    w->PasteText("-23.1,-46.1,640,7");
    EXPECT_FLOAT_EQ(w->Unit()->Lat, -23.25f) << "four values do nothing";
    // A placemark with a name renames the unit; its altitude is taken since the ground gives 0.
    w->PasteText("<Placemark><name>Pico</name><coordinates>-46.5,-23.0,1234.56</coordinates></Placemark>");
    EXPECT_EQ(TrimText(w->Unit()->Name), "Pico");
    EXPECT_FLOAT_EQ(w->Unit()->Elev, 1234.6f);
    EXPECT_EQ(FromQ(w->List1->item(0)->text()), "Pico");
    // Outside the earth: the unit stays, the altitude is still taken.
    w->PasteText("95\t-46.5\t77");
    EXPECT_FLOAT_EQ(w->Unit()->Lat, -23.0f);
    EXPECT_FLOAT_EQ(w->Unit()->Elev, 77);
}

// A position pasted over each case of the sample void's table: without ground the unit has none
// and its altitude field says "sem dados"; a typed (or pasted) altitude gives it one again.
TEST(FrmUnit, APositionOverCellsWithoutDataLeavesTheUnitWithoutGround) {
    UnitScope scope;
    ASSERT_TRUE(test::ExtractSampleVoidMap(test::TempDir() + "/Área de Trabalho/unidade/"));
    const std::vector<test::VoidCase> table = test::VoidTable();
    ASSERT_FALSE(table.empty());
    auto w = Open();
    for (const test::VoidCase& c : table) {
        SCOPED_TRACE(c.what);
        char text[64];
        // No altitude is given, so it has to come from the ground. Six decimals keep the position
        // well within the tolerance checked below.
        std::snprintf(text, sizeof text, "%.6f\t%.6f", static_cast<double>(c.lat), static_cast<double>(c.lon));
        w->PasteText(text);
        ASSERT_NEAR(w->Unit()->Lat, c.lat, 1e-4);
        EXPECT_EQ(w->Unit()->NoGround, !c.ground);
        // Comparing the two truths checks both ways: the text for no data must appear without
        // ground and must not appear with it.
        EXPECT_EQ(FromQ(w->Text2->text()) == NoGroundText(), !c.ground) << FromQ(w->Text2->text());
        if (!c.ground) {
            // The next case is pasted onto the same unit, so the mark also has to be set again
            // after a typed altitude cleared it.
            SetText(w->Text2, QStringLiteral("640"));  // the user types one
            EXPECT_FALSE(w->Unit()->NoGround);
            EXPECT_FLOAT_EQ(w->Unit()->Elev, 640);
        }
    }
    // The map state is global, and later tests count on having no elevation data.
    ExtractHooks() = {};
    MapNoData = 0;
    ElevGrid.Resize(0, 0);
}

TEST(FrmUnit, TheCoordinateEntryMovesTheUnitOnOkOnly) {
    UnitScope scope;
    auto w = Open();
    const float lon = Units[2].Lon, lat = Units[2].Lat;
    float seenLon = 0, seenLat = 0;
    // Replaces the running of modal dialogs: the function gets the dialog, works its controls and
    // returns its result, so nothing waits for a user. The cast holds because Command4 of this
    // window opens frmDMS.
    SetModalRunner([&](QDialog& d) {
        auto& dms = static_cast<frmDMS&>(d);
        seenLon = dms.lon;
        seenLat = dms.lat;
        // A new longitude is entered before the cancel, so a value taken over in spite of it would
        // show.
        SetText(dms.Text3(0), std::string("-40.25"));
        dms.Command4->click();  // Cancel
        return d.result();
    });
    w->Command4_Click();
    EXPECT_FLOAT_EQ(seenLon, lon) << "the dialog opens on the shown unit";
    EXPECT_FLOAT_EQ(seenLat, lat);
    EXPECT_FLOAT_EQ(w->Unit()->Lon, lon);
    EXPECT_FALSE(w->UnitChanged);

    SetModalRunner([](QDialog& d) {
        auto& dms = static_cast<frmDMS&>(d);
        SetText(dms.Text3(0), std::string("-40.25"));
        dms.Command3->click();  // OK
        return d.result();
    });
    w->Command4_Click();
    // Ends the replacement before the test returns, so that later dialogs do not get this
    // function.
    SetModalRunner(nullptr);
    EXPECT_FLOAT_EQ(w->Unit()->Lon, -40.25f);
    EXPECT_FLOAT_EQ(w->Unit()->Lat, lat);
    EXPECT_TRUE(w->UnitChanged);
    EXPECT_EQ(BusyState, 0) << "the state found before the dialog is kept";
    EXPECT_FLOAT_EQ(Units[2].Lon, lon) << "only the window's copy moves";
}

TEST(FrmUnit, ALockedUnitCannotBeMovedFromThePanel) {
    UnitScope scope;
    // Set before the window is built, since the lock is read from the copy made then.
    Units[2].Locked = 255;
    auto w = Open();
    EXPECT_EQ(CheckValue(w->Check4), 1);
    // The controls that change position or altitude are off. Copying stays allowed, as it does not
    // change the unit.
    for (QWidget* c : {static_cast<QWidget*>(w->Command4), static_cast<QWidget*>(w->Command5),
                       static_cast<QWidget*>(w->Command11), static_cast<QWidget*>(w->Text2)})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(w->Command10->isEnabled());
    EXPECT_TRUE(w->Command6->isEnabled());
    QGuiApplication::clipboard()->setText("-20.5\t-40.5\t3");
    // The shortcut does not pass through the disabled paste button, so the lock has to be checked
    // on this way as well.
    QTest::keyClick(w->List1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(w->Unit()->Lat, Units[2].Lat);
    EXPECT_FALSE(w->Command7->isEnabled());
    // A long clipboard text is not read.
    SetCheckValue(w->Check4, 0);
    QGuiApplication::clipboard()->setText(QString("-20.5\t-40.5\t3") + QString(70000, ' '));
    w->Command11_Click();
    EXPECT_FLOAT_EQ(w->Unit()->Lat, Units[2].Lat);
}

TEST(FrmUnit, Screenshots) {
    UnitScope scope;
    Icon32Scope icon32;
    SetUnitIcon(2, 8);  // a 32-pixel icon
    // The low byte is red: 0x00FFFF is yellow and 0xFF0000 is blue.
    Units[2].BackColor = 0x00FFFF;
    Units[2].ForeColor = 0xFF0000;
    auto w = Open();
    w->show();
    const QImage single = w->grab().toImage();
    EXPECT_TRUE(single.save(QString::fromStdString(test::ArtifactDir() + "/frmUnit_single_icon32.png")));
    EXPECT_EQ(w->Image1->pixmap().width(), 32);
    const QPoint inLabel = w->Label4->geometry().center();
    // The middle of the label may fall on a letter or beside one, so the blue of the text and the
    // yellow ground are both accepted.
    EXPECT_EQ(QColor(single.pixel(inLabel)).rgb() == QColor(255, 255, 0).rgb() ||
                  QColor(single.pixel(inLabel)).rgb() == QColor(0, 0, 255).rgb(),
              true)
        << "the sample label on its yellow ground";

    w->HScroll1->setValue(0);
    const QImage noIcon = w->grab().toImage();
    EXPECT_TRUE(noIcon.save(QString::fromStdString(test::ArtifactDir() + "/frmUnit_single_noicon.png")));
    // Compares the drawn pictures, so a changed value that does not reach the screen fails here.
    EXPECT_NE(single, noIcon);

    // Adds unit 4 to the selected unit 2, which takes the single-unit panel away.
    w->List1->setCurrentRow(3, QItemSelectionModel::Select);
    const QImage multiple = w->grab().toImage();
    EXPECT_TRUE(multiple.save(QString::fromStdString(test::ArtifactDir() + "/frmUnit_multiple.png")));
    EXPECT_TRUE(w->Frame1->isHidden());
    EXPECT_NE(noIcon, multiple);
}

}  // namespace
