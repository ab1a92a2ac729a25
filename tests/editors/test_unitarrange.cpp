// The unit list operations on the unit window's copy: moves and the sort with every table and
// reference renumbered, "Limpar" and "Aplicar estilo" with their questions, and Esc after a sort.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "core/helpers.h"
#include "core/settings.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "core/uiservices.h"
#include "editors/frmUnit.h"
#include "editors/unitarrange.h"
#include "mainwindow/toolwindows.h"
#include "network/nettables.h"
#include "pictures/picmouse.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// Six units in two networks; unit u is aimed at unit 7 - u in network 1, has its own values in
// network 2, and the references name units 3, 5, 6 and 0.
UnitEdit SixUnits() {
    // Fills the open network's globals as well as returning a copy, so the window tests call it
    // only for its effect. Almost each value depends on the unit number, which shows where a unit
    // went after a move.
    InitNetTables(2, 6, 1);
    for (int u = 1; u <= 6; ++u) {
        Units[size_t(u)].Name = FixedWidthText("Unit" + std::to_string(u), UnitNameWidth);
        Units[size_t(u)].Lat = float(u);
        UnitText[size_t(u)] = "text " + std::to_string(u);
        UnitIconByte[size_t(u)] = uint8_t(u);
        UnitCombFlags[size_t(u)] = int16_t(u);
        NetRole(1, u) = uint8_t(0x80 | (u % 3));
        NetSystem(2, u) = int16_t(u);
        NetAntHeight(2, u) = float(10 * u);
        // 10000 + k means aimed at unit k. Unit 1 gets 10006 and unit 3 gets 10004, and such a
        // value must be renumbered when its target moves. A smaller one such as 900 names no unit
        // and stays.
        NetAntAzt(1, u) = int16_t(10000 + 7 - u);
        NetAntElv(2, u) = int16_t(-u);
    }
    NetAntAzt(2, 1) = 900;
    NetAntAzt(2, 2) = 10000 + 9;  // names no unit
    CurrentUnit = 3;
    // The references name different units, so a move shows which ones follow it. 0 stands for no
    // unit and must stay 0.
    LinkUnitA = 5;
    LinkUnitB = 0;
    GPSunit = 6;
    CombMobile = 2;
    // Taken last, because the copy holds what the globals contain at this moment.
    return TakeUnitEdit();
}

// Operation 2 moves the current unit one place towards the end. Units 3 and 4 trade places here,
// and the rows or columns of each table must trade with them.
TEST(UnitArrange, MoveDownTradesTwoUnitsWithEverythingOfThem) {
    UnitEdit e = SixUnits();
    const UnitEdit before = e;
    ASSERT_TRUE(ArrangeUnitEdit(e, 2));
    EXPECT_EQ(e.CurrentUnit, 4);
    EXPECT_EQ(e.Tables.Units[4], before.Tables.Units[3]);
    EXPECT_EQ(e.Tables.Units[3], before.Tables.Units[4]);
    EXPECT_EQ(e.Tables.UnitText[4], "text 3");
    EXPECT_EQ(e.Tables.UnitIconByte[4], 3);
    EXPECT_EQ(e.Tables.UnitCombFlags[4], 3);
    EXPECT_EQ(e.Tables.NetRole(1, 4), before.Tables.NetRole(1, 3));
    EXPECT_EQ(e.Tables.NetSystem(2, 4), 3);
    EXPECT_FLOAT_EQ(e.Tables.NetAntHeight(2, 3), 40);
    EXPECT_EQ(e.Tables.NetAntElv(2, 4), -3);
    // Old unit 3 aimed at 4, now at 3 (where old 4 stands); old 4 aimed at 3, now at 4.
    EXPECT_EQ(e.Tables.NetAntAzt(1, 4), 10003);
    // Two things happen to this cell: the value comes from old unit 4, which aimed at 10003, and
    // its target, old 3, now stands at 4.
    EXPECT_EQ(e.Tables.NetAntAzt(1, 3), 10004);
    EXPECT_EQ(e.Tables.NetAntAzt(1, 1), 10006) << "a unit aimed at one that did not move";
    EXPECT_EQ(e.Tables.NetAntAzt(2, 1), 900);
    EXPECT_EQ(e.Tables.NetAntAzt(2, 2), 10009) << "naming no unit: left as it is";
    // Order is indexed by the new number and gives the number the unit has in the open network.
    EXPECT_EQ(e.Order[4], 3);
    EXPECT_EQ(e.Order[3], 4);
    EXPECT_EQ(e.LinkUnitA, 5);
    EXPECT_EQ(e.LinkUnitB, 0);
    EXPECT_EQ(e.GPSunit, 6);
}

// Operation 3 moves the current unit one place towards the start. The second move works on the
// result of the first, with no fresh copy between them.
TEST(UnitArrange, MoveUpRenumbersTheAimsAndReferences) {
    UnitEdit e = SixUnits();
    e.CurrentUnit = 5;
    ASSERT_TRUE(ArrangeUnitEdit(e, 3));
    EXPECT_EQ(e.CurrentUnit, 4);
    EXPECT_EQ(e.LinkUnitA, 4) << "follows unit 5";
    EXPECT_EQ(e.CombMobile, 2);
    // Old unit 2 aimed at 5 (10005): 5 moved up to 4.
    EXPECT_EQ(e.Tables.NetAntAzt(1, 2), 10004);
    EXPECT_EQ(e.GPSunit, 6);
    e.CurrentUnit = 2;
    ASSERT_TRUE(ArrangeUnitEdit(e, 3));
    EXPECT_EQ(e.CombMobile, 1) << "follows unit 2";
}

// Unit 6 has nothing below it and unit 1 nothing above, and 7 is not an operation. Each returns
// false. Only the tables are compared, since the test itself changes CurrentUnit.
TEST(UnitArrange, MovesOffEitherEndExchangeNothing) {
    UnitEdit e = SixUnits();
    e.CurrentUnit = 6;
    const UnitEdit before = e;
    EXPECT_FALSE(ArrangeUnitEdit(e, 2));
    e.CurrentUnit = 1;
    EXPECT_FALSE(ArrangeUnitEdit(e, 3));
    EXPECT_FALSE(ArrangeUnitEdit(e, 7));
    EXPECT_EQ(e.Tables, before.Tables);
}

TEST(UnitArrange, SortByNameAsTheExchangeSortDoes) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> sorted;
    };
    // In the first case B and b compare equal and stay, then B trades with A at the far end, which
    // leaves b before B. In the last case × and ÷ are D7 and F7 in code page 1252, 0x20 apart like
    // a capital and its small letter. Folded as letters they would be equal, and a before b would
    // reverse the two names.
    const Case cases[] = {
        {"equal but for case can trade places", {"B", "b", "A"}, {"A", "b", "B"}},
        {"blank names last", {"", "z", "  ", "a"}, {"a", "z", "", ""}},
        {"an accented first letter after z", {L("Érica"), "zulu", "Alfa"}, {"Alfa", "zulu", L("Érica")}},
        {"Z after a lower-case a", {"Zeta", "alfa"}, {"alfa", "Zeta"}},
        {"the multiplication sign is no letter", {L("×b"), L("÷a")}, {L("×b"), L("÷a")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitNetTables(1, int16_t(c.names.size()), 1);
        for (size_t i = 0; i < c.names.size(); ++i) Units[i + 1].Name = FixedWidthText(c.names[i], UnitNameWidth);
        UnitEdit e = TakeUnitEdit();
        ArrangeUnitEdit(e, 1);
        for (size_t i = 0; i < c.sorted.size(); ++i) EXPECT_EQ(TrimText(e.Tables.Units[i + 1].Name), c.sorted[i]) << i;
        // The order table still ties each unit to the one it came from.
        for (size_t i = 1; i < e.Order.size(); ++i)
            EXPECT_EQ(e.Tables.Units[i].Name, Units[size_t(e.Order[i])].Name);
    }
}

TEST(UnitArrange, ClearAndStyleTargets) {
    UnitEdit e = SixUnits();
    // 99 is beyond the six units and is passed over, so a list of numbers need not be checked
    // against the table first.
    ClearUnitEntries(e.Tables, {2, 5, 99});
    for (int u : {2, 5}) {
        SCOPED_TRACE(u);
        const UnitRecord& r = e.Tables.Units[size_t(u)];
        EXPECT_EQ(r.Name, std::string(UnitNameWidth, ' '));
        EXPECT_EQ(r.Lat, 0);
        EXPECT_EQ(r.ForeColor, 0xFFFFFF);
        EXPECT_EQ(r.BackColor, 0);
        EXPECT_EQ(r.Flags, 1);
        EXPECT_EQ(IconNumber(r.Flags, e.Tables.UnitIconByte[size_t(u)]), 1);
        EXPECT_EQ(e.Tables.NetRole(1, u), 0);
        EXPECT_EQ(e.Tables.NetSystem(2, u), u) << "system kept";
        EXPECT_EQ(e.Tables.NetAntAzt(1, u), 10000 + 7 - u) << "pointing kept";
    }
    // The arguments are the unit count, the unit giving the style and the selection flags, whose
    // element 0 is unused. If only the source is selected, all the others are targets; otherwise
    // the targets are the selected units without the source.
    EXPECT_EQ(StyleTargets(4, 2, {0, 0, 1, 0, 0}), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(StyleTargets(4, 2, {0, 1, 1, 0, 1}), (std::vector<int>{1, 4}));
    EXPECT_EQ(StyleTargets(4, 4, {0, 0, 0, 0, 1}), (std::vector<int>{1, 2, 3}));
}

TEST(UnitArrange, TheWindowsButtonsAskAndAct) {
    SixUnits();
    CurrentUnit = 2;
    test::ScriptedUi().Clear();
    frmUnit w;
    // Rows count from 0, so row 4 is unit 5. Unit 2 is already selected because it was the current
    // unit when the window opened.
    w.List1->item(4)->setSelected(true);  // units 2 and 5
    test::ScriptedUi().msgAnswers = {mb::No};
    w.Command12->click();
    ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(test::ScriptedUi().prompts[0].text, L("Limpar") + "\r\nUnit2\tUnit5\t");
    EXPECT_EQ(test::ScriptedUi().prompts[0].flags, 36);
    EXPECT_EQ(TrimText(w.Edit.Tables.Units[2].Name), "Unit2") << "No changes nothing";
    test::ScriptedUi().msgAnswers = {mb::Yes};
    w.Command12->click();
    EXPECT_EQ(TrimText(w.Edit.Tables.Units[2].Name), "");
    EXPECT_EQ(TrimText(w.Edit.Tables.Units[5].Name), "");

    // Aplicar estilo with one unit selected: every other unit.
    w.List1->setCurrentRow(3, QItemSelectionModel::ClearAndSelect);
    w.Edit.Tables.Units[4].BackColor = 0x123456;
    // Empties the recorded prompts, so that prompts[0] below is the question of this button.
    test::ScriptedUi().Clear();
    test::ScriptedUi().msgAnswers = {mb::Yes};
    w.Command16->click();
    EXPECT_EQ(test::ScriptedUi().prompts[0].text, L("Aplicar Unit4 estilo a todas as estações ?"));
    EXPECT_EQ(test::ScriptedUi().prompts[0].flags, 4);
    for (int u : {1, 2, 3, 5, 6}) EXPECT_EQ(w.Edit.Tables.Units[size_t(u)].BackColor, 0x123456) << u;

    // A sort and a move, then Esc: the open network and its references as before.
    const NetworkData before = TheNetwork;
    test::ScriptedUi().msgAnswers = {mb::Yes};
    // Units 2 and 5 were cleared above, so the sort puts them last and Unit4 goes to place 3. The
    // move then takes it to 4.
    w.Command15->click();
    EXPECT_EQ(FromQ(w.List1->item(0)->text()), "Unit1");
    w.Command17->click();
    w.reject();
    EXPECT_EQ(TheNetwork, before);
    // The window's numbering is discarded on Esc, so the selected unit has to be translated back
    // to the number it has in the open network.
    EXPECT_EQ(CurrentUnit, 4) << "the unit last selected alone, in the open network's numbering";
    EXPECT_EQ(LinkUnitA, 5);
    EXPECT_EQ(GPSunit, 6);
    EXPECT_EQ(CombMobile, 2);
}

TEST(UnitArrange, OkAfterAMoveInstallsTheNewNumbering) {
    SixUnits();
    CurrentUnit = 3;
    frmUnit w;
    w.Command17->click();  // old 3 is 4
    // The window's copy was taken earlier and still has latitude 6 for this unit. OK must keep the
    // newer 66 instead of putting the old position back.
    Units[6].Lat = 66;     // a live source moves unit 6 meanwhile
    w.Command2_Click();
    EXPECT_EQ(TrimText(Units[4].Name), "Unit3");
    EXPECT_EQ(TrimText(Units[3].Name), "Unit4");
    EXPECT_EQ(CurrentUnit, 4);
    // Old unit 4, now at 3, aimed at old unit 3, now at 4.
    EXPECT_EQ(NetAntAzt(1, 3), 10004);
    EXPECT_FLOAT_EQ(Units[6].Lat, 66);
    EXPECT_TRUE(NetModified);
    // The flag is global, so it is reset for the tests that follow.
    NetModified = false;
}

TEST(UnitArrange, ASortRenumbersTheInterfererItsSettingAndTheSoleSelectedUnit) {
    // Names F..A: the sort reverses the table (old u is 7 - u).
    struct Case {
        int16_t interferer;  // also the setting and the sole selected unit
        int16_t after;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 6}, Case{6, 1}, Case{2, 5}}) {
        SCOPED_TRACE(c.interferer);
        SixUnits();
        // 'G' - u gives F for unit 1 down to A for unit 6.
        for (int u = 1; u <= 6; ++u) Units[size_t(u)].Name = FixedWidthText(std::string(1, char('G' - u)), UnitNameWidth);
        InterferingUnit = c.interferer;
        SoleSelectedUnit = c.interferer;
        SaveSettingValue("IntfUnit", std::to_string(c.interferer));
        // This sort is done on a copy that is never installed, so the window below starts again
        // from the unsorted network.
        UnitEdit e = TakeUnitEdit();
        ASSERT_TRUE(ArrangeUnitEdit(e, 1));
        EXPECT_EQ(e.InterferingUnit, c.after);
        EXPECT_EQ(e.SoleSelectedUnit, c.after);

        // Through the window: "Ordenar", Yes, OK; the windows holding unit lists are closed.
        int closed = 0;
        // Adding 1 and 10 tells the two closers apart: 11 means that each ran once, while 2 or 20
        // would mean one ran twice and the other not at all.
        SetToolWindowCloser(ToolWindow::RadioLink, [&closed] { closed += 1; });
        SetToolWindowCloser(ToolWindow::ElevationMatrix, [&closed] { closed += 10; });
        CurrentUnit = 1;
        {
            frmUnit w;
            test::ScriptedUi().Clear();
            test::ScriptedUi().msgAnswers = {mb::Yes};
            w.Command15->click();
            EXPECT_EQ(closed, 0) << "nothing closes before OK";
            w.Command2_Click();
        }
        // The closers hold a reference to closed, so they must be unregistered before it goes out
        // of scope.
        ClearToolWindowClosers();
        EXPECT_EQ(closed, 11);
        EXPECT_EQ(TrimText(Units[1].Name), "A");
        EXPECT_EQ(InterferingUnit, c.after);
        EXPECT_EQ(SoleSelectedUnit, c.after);
        // The fallback "3" is none of the expected numbers, so a setting that was lost would fail
        // here.
        EXPECT_EQ(GetSettingValue("IntfUnit", "3"), std::to_string(c.after));
        if (c.after >= 1) {
            // The number must still name the same unit: interferer 2 was E, and after the sort E
            // is at 5.
            EXPECT_EQ(TrimText(Units[size_t(c.after)].Name), std::string(1, char('G' - c.interferer)));
        }
    }
    // Without a sort nothing closes and the setting stays.
    SixUnits();
    SaveSettingValue("IntfUnit", "2");
    int closed = 0;
    SetToolWindowCloser(ToolWindow::RadioLink, [&closed] { ++closed; });
    {
        frmUnit w;
        w.Command2_Click();
    }
    ClearToolWindowClosers();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(GetSettingValue("IntfUnit", "3"), "2");
    // Puts the globals changed by the cases back to fixed values for later tests.
    InterferingUnit = 3;
    SoleSelectedUnit = 0;
    NetModified = false;
}

}  // namespace
