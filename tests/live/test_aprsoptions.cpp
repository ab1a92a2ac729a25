// The APRS options dialog offscreen: Apply with the feed on and off (the recent servers, the first
// unit, the reconnection against a loopback server of the test), the checked block of units,
// giving a heard station to a unit, Clear, the two filter buttons, and the replay of an APRS log
// from an accented folder, with hostile settings and log lines; a screenshot with heard stations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include "core/busy.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "editors/frmManager.h"
#include "editors/frmUnit.h"
#include "editors/frmUnitEx.h"
#include "live/aprs.h"
#include "live/aprsoptions.h"
#include "live/frmAPRS.h"
#include "live/livestate.h"
#include "livetest.h"
#include "mapworld.h"
#include "network/netfile.h"
#include "network/netopen.h"
#include "scripteddialog.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/controls.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Unit names are stored padded with blanks to 20 characters, so the tests compare them cut. For a
// name of blanks alone find_last_not_of gives npos, npos + 1 wraps to 0, and the result is the
// empty string, which is how an empty unit reads here.
std::string Name(int u) {
    std::string n = Units[static_cast<size_t>(u)].Name;
    return n.substr(0, n.find_last_not_of(' ') + 1);
}

// A station line as the feed delivers it, position on the test map unless told.
std::string Station(const std::string& call, const std::string& pos = "2330.00S/04630.00W>") {
    // The position is degrees and minutes run together: 2330.00S is 23 degrees 30 minutes south,
    // -23.5, and 04630.00W is -46.5, the centre of the map the fixture builds. The character after
    // the W is the station's symbol, so the callers that end the position in - or _ get another
    // icon.
    return call + ">APRS,WIDE1-1:!" + pos + "test\r\n";
}

// A loopback APRS-IS server of the test: accepts the feed and sends it lines.
struct FeedServer {
    QTcpServer server;
    // Declared after the server, so it is destroyed first. Qt makes an accepted socket a child of
    // its QTcpServer; deleting the socket while the server still lives takes it out of the
    // parent's children, and the server does not delete it a second time.
    std::unique_ptr<QTcpSocket> peer;
    // No port is given, so the system picks a free one and Port() tells which. Several of these
    // servers can then run side by side. A failed listen is not reported here: the tests check
    // isListening() before they use the port.
    FeedServer() { server.listen(QHostAddress::LocalHost); }
    int32_t Port() const { return server.serverPort(); }
    // Takes the feed's connection and greets it as an APRS-IS server does.
    bool Accept() {
        if (!PumpUntil([&] { return server.hasPendingConnections(); })) return false;
        // On a second Accept, after an Apply or a hang-up, this drops the earlier connection's
        // socket and keeps the new one, so Send always writes to the connection accepted last.
        peer.reset(server.nextPendingConnection());
        if (!peer) return false;
        peer->write("# test server\r\n");
        peer->flush();
        // The feed moves on only when it is polled, so the wait has to call PollAprs itself;
        // pumping the events alone would not bring the feed to its listening state.
        return PumpUntil([&] {
            PollAprs();
            return AprsListening();
        });
    }
    // Sends the lines and drains the feed until the heard list holds `heard` names.
    bool Send(const std::string& lines, size_t heard) {
        peer->write(lines.data(), static_cast<qint64>(lines.size()));
        peer->flush();
        // The count is that of the whole heard list, not of this batch. A caller with stations
        // already heard passes the present size plus the new ones; a number already reached could
        // end the wait before the lines have arrived.
        return PumpUntil([&] {
            while (PollAprs()) {
            }
            return AprsHeardNames.size() >= heard;
        });
    }
};

// The dialog, the feed and the network tables work on globals, so the fixture puts each one these
// tests lean on into a known state before a test and closes the feed after it. Tests that need
// other values set them before they build a frmAPRS, which reads them when it is constructed.
struct AprsDialog : ::testing::Test, LiveEnv {
    DialogFolder settings{"aprsdlg"};
    AprsDialog() {
        ClearAprsHeard();
        CloseAprs();
        // A line cut short by an earlier test would otherwise be joined to the first bytes of this
        // one.
        AprsLineBuffer = AprsLineBufferRecord{};
        // Mode 2 loads with the feed (Check1) off and the paths (Check4) on. Turning Check1 on and
        // applying gives 3; turning both off gives 0. Tests that want the feed on at load set 3.
        AprsMode = 2;
        AprsLog = 0;
        AprsHost = "127.0.0.1";
        AprsPort = 8000;
        AprsMinUnit = 10;
        AprsServerFilter = "t/p";
        AprsAcceptCalls.clear();
        // Twenty units, numbered from 1: entry 0 of Units is not a unit, so the vector has 21
        // entries and the loops below begin at 1.
        InitNetTables(1, 20, 1);
        for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
        // Units 1 to 5 stand for the user's own network. They lie below AprsMinUnit, which is 10,
        // so whatever the feed does they have to keep name and position.
        for (int u = 1; u <= 5; ++u) {
            Units[static_cast<size_t>(u)].Name = FixedWidthText("Base " + std::to_string(u), 20);
            Units[static_cast<size_t>(u)].Lon = -46.45f;
            Units[static_cast<size_t>(u)].Lat = -23.45f;
        }
        AprsFirstFree = 0;
        // Has to follow both the unit table and AprsMinUnit, since the first free unit depends on
        // them. With units 1 to 5 in use and the range starting at 10 it comes out as 10.
        ComputeAprsFirstFree();
        MapSpec map;
        map.centreLon = -46.5f;
        map.centreLat = -23.5f;
        map.sizeKm = 40;
        BuildMap(map);
        ScriptedUi().Clear();
    }
    // Leaves the feed closed, no map and the program folder empty, because some tests point that
    // folder at a directory of their own and tests outside this fixture share the same globals.
    ~AprsDialog() override {
        CloseAprs();
        ClearMap();
        AprsMode = 0;
        AprsAcceptCalls.clear();
        SetProgramFolder("");
    }
};

std::vector<std::string> ListTexts(const HeardStationsList* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->text(i));
    return out;
}

// Rows count from 0 and units from 1: row r shows unit r + 1. The checked rows 9 to 19 that many
// tests expect are units 10 to 20.
std::vector<int> CheckedRows(const QListWidget* list) {
    std::vector<int> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out.push_back(i);
    return out;
}

// A click on an item's check box, as the user makes it: the check toggles.
void ClickCheck(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    // Setting the state in code makes the list widget emit itemChanged, as a mouse click would, so
    // the dialog's own handler runs and redraws the block. The state set here is therefore not
    // always the one the row ends with.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Both ends are included, so Range(19, 19) is the single row 19.
std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
}

}  // namespace

// Compares the controls with the settings they were loaded from, then follows the enabled state
// through Check1. The state at load differs from the one a click off leaves: at load the host and
// port boxes are enabled although the feed is off, and after clicking on and off again they are
// disabled.
TEST_F(AprsDialog, LoadShowsTheSettingsAndCheck1EnablesTheFeedControls) {
    // These differ from what the fixture sets, so a control that kept a default of its own would
    // fail the comparison.
    AprsServerFilter = "r/-23/-46/50";
    AprsAcceptCalls = "PY2*";
    AprsLog = 1;
    {
        frmAPRS d(nullptr);
        EXPECT_EQ(FromQ(d.windowTitle()), L("Opções APRS"));
        EXPECT_EQ(d.Check1->checkState(), Qt::Unchecked);
        EXPECT_EQ(d.Check4->checkState(), Qt::Checked);
        EXPECT_EQ(d.Check3->checkState(), Qt::Checked);
        EXPECT_EQ(d.combo1->currentText(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(d.Text2->text(), QStringLiteral("8000"));
        EXPECT_EQ(d.Text1->text(), QStringLiteral("r/-23/-46/50"));
        EXPECT_EQ(d.Text3->text(), QStringLiteral("PY2*"));
        // With the feed off at load the table's initial states stay.
        EXPECT_FALSE(d.List1->isEnabled());
        EXPECT_FALSE(d.Command2->isEnabled());
        EXPECT_FALSE(d.Command3->isEnabled());
        EXPECT_TRUE(d.combo1->isEnabled());
        EXPECT_TRUE(d.Text2->isEnabled());
        d.Check1->click();
        for (QWidget* w : std::initializer_list<QWidget*>{d.List1, d.Command2, d.Command3, d.combo1, d.Text2, d.Check3})
            EXPECT_TRUE(w->isEnabled()) << FromQ(w->objectName());
        d.Check1->click();
        for (QWidget* w : std::initializer_list<QWidget*>{d.List1, d.Command2, d.Command3, d.combo1, d.Text2, d.Check3})
            EXPECT_FALSE(w->isEnabled()) << FromQ(w->objectName());
        // The units in unit order, checked from the first unit for stations.
        ASSERT_EQ(d.List2->count(), 20);
        EXPECT_EQ(FromQ(d.List2->item(0)->text()), FixedWidthText("Base 1", 20));
        // Follows from AprsMinUnit = 10: row 9 is unit 10, and the checks run from there to the
        // last of the 20 units.
        EXPECT_EQ(CheckedRows(d.List2), Range(9, 19));
        EXPECT_EQ(d.FirstUnitChoice, 10);
        EXPECT_EQ(d.List2->currentRow(), 0);
        EXPECT_EQ(FromQ(d.Label5->text()), L(" 0 entradas"));
        d.Command5->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    // Set before the second dialog is built: the feed's state is read in the constructor, and
    // changing the mode afterwards would not enable the controls.
    AprsMode = 3;
    frmAPRS on(nullptr);
    EXPECT_TRUE(on.List1->isEnabled()) << "the feed on at load runs Check1's click";
    EXPECT_TRUE(on.Command3->isEnabled());
    CloseAprs();
}

// Fills every field with something new and turns the feed off, then checks which globals moved.
// Host, port, first unit, accepted calls and the list of recent servers have to keep their values,
// while mode, log and server filter take the new ones.
TEST_F(AprsDialog, ApplyWithTheFeedOffChangesOnlyModeLogAndFilterAndClosesTheFeed) {
    FeedServer feed;
    ASSERT_TRUE(feed.server.isListening());
    AprsMode = 3;
    AprsPort = feed.Port();
    // A live connection is needed first, or the check below that Apply closes the feed would hold
    // without Apply doing anything.
    ConnectAprs();
    ASSERT_TRUE(AprsConnected());
    SaveSettingValue("AprsHost1", "rotate.aprs2.net");
    SaveSettingValue("AprsPort1", "14580");
    frmAPRS d(nullptr);
    d.show();
    // Clicked while the feed is still on. Turning Check1 off disables Check3, and click() on a
    // disabled Qt button does nothing, so in the other order the log would stay off.
    d.Check3->click();  // record
    d.Check1->click();  // off
    d.Check4->click();  // no paths
    d.combo1->setEditText(QStringLiteral("other.example"));
    d.Text2->setText(QStringLiteral("9999"));
    // The blanks at both ends have to be gone from the stored filter; the check below compares it
    // exactly.
    d.Text1->setText(QStringLiteral("  r/1/2/3  "));
    d.Text3->setText(QStringLiteral("PY*"));
    d.List2_ItemCheck(14);
    d.Command1->click();
    EXPECT_EQ(AprsMode, 0);
    EXPECT_EQ(AprsLog, 1);
    EXPECT_EQ(AprsServerFilter, "r/1/2/3");
    EXPECT_EQ(AprsHost, "127.0.0.1");
    EXPECT_EQ(AprsPort, feed.Port());
    EXPECT_EQ(AprsMinUnit, 10);
    EXPECT_EQ(AprsAcceptCalls, "");
    EXPECT_FALSE(AprsConnected()) << "the feed is closed";
    // A list with one entry shows that nothing was inserted: the old server is still first and the
    // second place is still empty.
    EXPECT_EQ(GetSettingValue("AprsHost1", ""), "rotate.aprs2.net");
    EXPECT_EQ(GetSettingValue("AprsHost2", ""), "");
    EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
}

// Five places are kept, newest first. The test applies a server that is already in the list, then
// one that is not, and at the end calls RememberAprsServer directly to settle when two entries
// count as the same.
TEST_F(AprsDialog, ApplyWithTheFeedOnRotatesTheRecentServersAndReconnects) {
    FeedServer feed;
    ASSERT_TRUE(feed.server.isListening());
    const std::string port = std::to_string(feed.Port());
    // Five servers listed; the test's own is the third.
    const char* hosts[5] = {"192.0.2.1", "192.0.2.2", "127.0.0.1", "192.0.2.4", "192.0.2.5"};
    for (int n = 1; n <= 5; ++n) {
        SaveSettingValue("AprsHost" + std::to_string(n), hosts[n - 1]);
        SaveSettingValue("AprsPort" + std::to_string(n), n == 3 ? port : std::to_string(14580 + n));
    }
    frmAPRS d(nullptr);
    ASSERT_EQ(d.combo1->count(), 5);
    // Choosing a recent server puts its port in the box.
    d.combo1->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal that fills the port box is sent by hand.
    emit d.combo1->activated(2);
    EXPECT_EQ(FromQ(d.Text2->text()), port);
    d.Check1->click();
    d.Command1->click();
    EXPECT_EQ(AprsMode, 3);
    EXPECT_EQ(AprsPort, feed.Port());
    EXPECT_TRUE(AprsConnected());
    EXPECT_TRUE(feed.Accept());
    EXPECT_EQ(StatusText(), L("Ouvindo nó Packet"));
    // A server already listed keeps the order.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(GetSettingValue("AprsHost" + std::to_string(n), ""), hosts[n - 1]);
    // A sixth pushes the oldest out; port "abc" gives 0.
    d.combo1->setEditText(QStringLiteral(" 192.0.2.6 "));
    // Text that is no number is read as port 0. Apply still stores the host and puts it in the
    // recent list, but no connection is opened and the status line names the port.
    d.Text2->setText(QStringLiteral("abc"));
    d.Command1->click();
    EXPECT_EQ(AprsHost, "192.0.2.6");
    EXPECT_EQ(AprsPort, 0);
    EXPECT_FALSE(AprsConnected());
    EXPECT_EQ(StatusText(), L("Impossível conectar ao nó Packet: porta 0 inválida"));
    // The new host takes place 1, the former entries 1 to 4 move down by one and the fifth drops
    // out. The test's own server goes from place 3 to 4, and its port has to travel with it, which
    // the check of AprsPort4 shows.
    const char* after[5] = {"192.0.2.6", "192.0.2.1", "192.0.2.2", "127.0.0.1", "192.0.2.4"};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(GetSettingValue("AprsHost" + std::to_string(n), ""), after[n - 1]);
    EXPECT_EQ(GetSettingValue("AprsPort1", ""), "0");
    EXPECT_EQ(GetSettingValue("AprsPort4", ""), port);
    EXPECT_EQ(d.combo1->count(), 5);
    EXPECT_EQ(FromQ(d.combo1->itemText(0)), "192.0.2.6");
    EXPECT_EQ(d.combo1->currentText(), QStringLiteral("192.0.2.6"));
    // The same host on another port is another server; the host compares exactly.
    RecentAprsServers list = ReadRecentAprsServers();
    // False means the pair was already listed, true that it was put in front and saved. The next
    // two calls insert, and the entry with port 0 made by the Apply above slides from place 1 to
    // 3, while the entry at place 3 before them ends at place 5.
    EXPECT_FALSE(RememberAprsServer(list, "127.0.0.1", feed.Port()));
    EXPECT_TRUE(RememberAprsServer(list, "192.0.2.6", 14580));
    EXPECT_TRUE(RememberAprsServer(list, "192.0.2.06", 14580));
    EXPECT_EQ(GetSettingValue("AprsHost1", ""), "192.0.2.06");
    EXPECT_EQ(GetSettingValue("AprsHost2", ""), "192.0.2.6");
    EXPECT_EQ(GetSettingValue("AprsPort2", ""), "14580");
    EXPECT_EQ(GetSettingValue("AprsHost3", ""), "192.0.2.6");
    EXPECT_EQ(GetSettingValue("AprsPort3", ""), "0");
    EXPECT_EQ(GetSettingValue("AprsHost5", ""), "192.0.2.2");
}

// Reads the number at the start of the text, rounds it and accepts it only as a possible port. A
// tie goes to the even neighbour, so 8000.5 gives 8000 and 8001.5 gives 8002. What lies outside
// the range, such as -5, 70000 or 1e99, becomes 0 and is not cut to the nearest port.
TEST(AprsPortText, NumbersAndGarbage) {
    struct Case {
        const char* what;
        const char* text;
        int32_t port;
    };
    for (const Case& c : {Case{"plain", "14580", 14580}, Case{"blanks", " 8000 ", 8000},
                          Case{"half to even", "8000.5", 8000}, Case{"half up to even", "8001.5", 8002},
                          Case{"digits then letters", "8000abc", 8000}, Case{"letters", "abc", 0},
                          Case{"empty", "", 0}, Case{"negative", "-5", 0}, Case{"too large", "70000", 0},
                          Case{"huge", "1e99", 0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AprsPortFromText(c.text), c.port);
    }
}

// Each place is judged alone, and a bad one does not disturb the others. A host with a control
// character or of 400 characters is read as empty with port 0, while a good host with an unusable
// port stays, with port 0. An empty host keeps its port of 99 in the list but is not offered in
// the dialog.
TEST_F(AprsDialog, RecentServerSettingsHoldingGarbage) {
    SaveSettingValue("AprsHost1", "");
    SaveSettingValue("AprsPort1", "99");
    SaveSettingValue("AprsHost2", "good.example");
    SaveSettingValue("AprsPort2", "14580");
    SaveSettingValue("AprsHost3", std::string("bad\x01host"));
    SaveSettingValue("AprsPort3", "1e300");
    SaveSettingValue("AprsHost4", std::string(400, 'x'));
    SaveSettingValue("AprsPort4", "-1");
    SaveSettingValue("AprsHost5", "last.example");
    SaveSettingValue("AprsPort5", "text");
    const RecentAprsServers list = ReadRecentAprsServers();
    EXPECT_EQ(list[0], (RecentAprsServer{"", 99}));
    EXPECT_EQ(list[1], (RecentAprsServer{"good.example", 14580}));
    EXPECT_EQ(list[2], (RecentAprsServer{"", 0}));
    EXPECT_EQ(list[3], (RecentAprsServer{"", 0}));
    EXPECT_EQ(list[4], (RecentAprsServer{"last.example", 0}));
    frmAPRS d(nullptr);
    ASSERT_EQ(d.combo1->count(), 2);
    // Each host shown brings its own port, though empty entries lie between them.
    d.combo1->setCurrentIndex(0);
    emit d.combo1->activated(0);
    EXPECT_EQ(d.Text2->text(), QStringLiteral("14580"));
    d.combo1->setCurrentIndex(1);
    emit d.combo1->activated(1);
    EXPECT_EQ(d.Text2->text(), QStringLiteral("0"));
}

// Follows one choice of the first unit from the click, through Apply, to the units on which new
// stations land.
TEST_F(AprsDialog, CheckedBlockAndTheFirstUnitOfNewStations) {
    FeedServer feed;
    ASSERT_TRUE(feed.server.isListening());
    AprsPort = feed.Port();
    AprsFirstFree = 15;  // where the ring stood with an older first unit
    frmAPRS d(nullptr);
    d.Check1->click();
    // The user clicks unit 12 (checked, so it unchecks): 12..20 checked, 1..11 not.
    ClickCheck(d.List2, 11);
    EXPECT_EQ(CheckedRows(d.List2), Range(11, 19));
    EXPECT_EQ(d.FirstUnitChoice, 12);
    // Whatever is clicked, the block runs from it to the end.
    ClickCheck(d.List2, 2);
    EXPECT_EQ(CheckedRows(d.List2), Range(2, 19));
    ClickCheck(d.List2, 19);
    EXPECT_EQ(CheckedRows(d.List2), Range(19, 19));
    ClickCheck(d.List2, 11);
    EXPECT_EQ(CheckedRows(d.List2), Range(11, 19));
    d.Command1->click();
    EXPECT_EQ(AprsMinUnit, 12);
    ASSERT_TRUE(feed.Accept());
    ASSERT_TRUE(feed.Send(Station("PY2AAA") + Station("PY2BBB"), 2));
    // The ring stood at 15, which also lies in the new block 12 to 20. As the units are still
    // empty, the stations start at 12 and not where the ring was.
    EXPECT_EQ(Name(12), "PY2AAA");
    EXPECT_EQ(Name(13), "PY2BBB");
    EXPECT_EQ(Name(10), "");
    // The refresh lists the heard stations.
    d.Command3->click();
    EXPECT_EQ(ListTexts(d.List1), (std::vector<std::string>{"PY2AAA", "PY2BBB"}));
    EXPECT_EQ(FromQ(d.Label5->text()), L(" 2 entradas"));
    EXPECT_EQ(CheckedRows(d.List2), Range(11, 19));
}

// Runs Apply over a table of starting points and looks only at AprsFirstFree afterwards. With the
// first unit unchanged the block begins after the highest unit in use, so a position on unit 16
// gives 17 and one on unit 20 gives 0, for none free. A newly chosen first unit is taken as it is,
// even with a used unit behind it.
TEST_F(AprsDialog, ApplyFindsTheFreeBlockAgainAndANewFirstUnitStartsIt) {
    AprsMode = 3;
    AprsPort = 0;  // connects nowhere
    struct Case {
        const char* what;
        int lastUsed;      // highest unit with a position (0: none)
        int16_t ringBefore;
        int clicked;       // List2 row clicked (-1: none)
        int16_t ringAfter;
    };
    for (const Case& c : {Case{"empty block from the new first unit", 0, 15, 11, 12},
                          Case{"new first unit, a unit in use inside: the block still from it", 16, 18, 11, 12},
                          Case{"new first unit, last unit in use: the block still from it", 20, 13, 11, 12},
                          Case{"first unit unchanged: the block from it", 0, 15, -1, 10},
                          Case{"first unit unchanged: the block begins after units in use", 16, 18, -1, 17},
                          Case{"first unit unchanged, last unit in use: no unit is free", 20, 13, -1, 0}}) {
        SCOPED_TRACE(c.what);
        InitNetTables(1, 20, 1);
        for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
        // A position alone makes the unit count as used; its name stays blank.
        if (c.lastUsed > 0) Units[static_cast<size_t>(c.lastUsed)].Lat = -23;
        // Put back for each case, because Apply in the case before may have stored 12, and against
        // that the click on row 11 would no longer be a new first unit.
        AprsMinUnit = 10;
        AprsFirstFree = c.ringBefore;
        frmAPRS d(nullptr);
        if (c.clicked >= 0) ClickCheck(d.List2, c.clicked);
        d.Command1->click();
        EXPECT_EQ(AprsFirstFree, c.ringAfter);
    }
    CloseAprs();
}

// The feed has filled every unit it may take (10..20) and the user renamed one of them: whatever
// comes next (an "Aplicar" with a field changed, the first unit moved, a reconnect after a
// hang-up, another network opened), new stations are placed on the feed's units, never on a unit
// the user filled, nor below the first unit.
TEST_F(AprsDialog, NewStationsKeepTakingTheFeedsUnitsAfterApplyAndReconnect) {
    // The case that turns the log on writes beside the program, so the program folder has to be
    // the test's own; the fixture's destructor sets it back.
    SetProgramFolder(settings.folder);
    struct Case {
        const char* what;
        // What the user or the link does; returns the server the feed is then connected to.
        std::function<FeedServer&(frmAPRS&, FeedServer&, FeedServer&, LiveEnv&)> change;
        // The units the three new stations land on, in order (empty: any of the feed's).
        std::vector<int> lands = {};
        // The user's units in the range afterwards ("Limpar" counts them): 16, and what the case adds.
        int userUnits = 1;
    };
    // The accented folder the network files of the cases are saved in.
    const std::string netFolder = settings.folder + "Área de Trabalho/";
    QDir().mkpath(PathToQ(netFolder));
    // The unit editor through its window: opened as Ctrl+U (or a double click on unit `on`), what
    // the user does, then OK.
    auto unitEditor = [](int16_t on, const std::function<void(frmUnit&)>& edit) {
        // Set before the window is built, so that the editor opens on that unit. Zero leaves the
        // current unit as it is, for the cases that open the editor from the keyboard.
        if (on > 0) CurrentUnit = on;
        frmUnit w;
        w.show();
        if (edit) edit(w);
        w.Command2->click();
    };
    // Apply closes the old connection and opens a new one, so the server has to accept and greet
    // again before any line can be sent.
    auto apply = [](frmAPRS& d, FeedServer& to) -> FeedServer& {
        d.Command1->click();
        EXPECT_TRUE(to.Accept());
        return to;
    };
    const Case cases[] = {
        {"Aplicar, nothing changed", [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& { return apply(d, a); }},
        {"Aplicar, filter changed",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             d.Text1->setText(QStringLiteral("r/-23.5/-46.5/50"));
             return apply(d, a);
         }},
        {"Aplicar, another server",
         [&](frmAPRS& d, FeedServer&, FeedServer& b, LiveEnv&) -> FeedServer& {
             d.combo1->setEditText(QStringLiteral("localhost"));
             d.Text2->setText(QString::number(b.Port()));
             return apply(d, b);
         }},
        {"Aplicar, accepted calls changed",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             // The three stations sent afterwards are PY2N1 to PY2N3 and match this pattern. A
             // pattern that shut them out would leave them without a unit and fail the case for
             // another reason.
             d.Text3->setText(QStringLiteral("PY2*"));
             return apply(d, a);
         }},
        {"Aplicar, kind and paths changed",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             // The loop starts each case with kind 1 and mode 3, so this changes the kind to 0 and
             // takes the paths out of the mode with the feed still on.
             d.Combo2->setCurrentIndex(0);
             d.Check4->click();
             return apply(d, a);
         }},
        {"Aplicar, everything logged",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             d.Check3->click();
             return apply(d, a);
         }},
        // The ring stood at 10, below the new first unit: it starts the block again, from 12.
        {"Aplicar, first unit moved up to 12",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             ClickCheck(d.List2, 11);
             return apply(d, a);
         },
         {12, 13, 14}},
        // Eight more stations first (10..15, 17, 18: the user's 16 passed over) leave the ring at
        // 19, inside the new block 14..20: it goes on there and wraps to 14 over the feed's units.
        {"Aplicar, first unit moved up to 14 with the ring near the end",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             std::string eight;
             for (int k = 1; k <= 8; ++k) eight += Station("PY2R" + std::to_string(k));
             EXPECT_TRUE(a.Send(eight, AprsHeardNames.size() + 8));
             EXPECT_EQ(Name(17), "PY2R7");
             EXPECT_EQ(Name(18), "PY2R8");
             ClickCheck(d.List2, 13);
             return apply(d, a);
         },
         {19, 20, 14}},
        {"Aplicar, first unit moved down to 8",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             // Row 7 is unit 8. Units 8 and 9 are empty and are filled first; the third station
             // then takes unit 10, the first of those the feed had filled.
             ClickCheck(d.List2, 7);
             return apply(d, a);
         },
         {8, 9, 10}},
        // A unit of the user's between the new first unit and the feed's units is passed over.
        {"Aplicar, first unit moved down to 7 past the user's unit 8",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             // Written straight into the table, as a unit the user filled: it has a name and a
             // position but no mark of the feed. It is the second of the two user units that the
             // count of 2 stands for.
             Units[8].Name = FixedWidthText("Loja", 20);
             Units[8].Lat = -23.3f;
             ClickCheck(d.List2, 6);
             return apply(d, a);
         },
         {7, 9, 10},
         2},
        {"Ler: an APRS log replayed",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             const std::string log = settings.folder + "replay.txt";
             WriteFileBytes(log, "PY2L1\t12:00\t-23.5\t-46.5\t1\r\nPY2L2\t12:00\t-23.5\t-46.5\t1\r\n");
             ScriptedUi().Clear();
             ScriptedUi().fileAnswers = {log};
             // The replay closes the dialog, but the object lives on, so the loop can still press
             // its Clear button at the end.
             d.Command6->click();
             for (const char* call : {"PY2L1", "PY2L2"}) {
                 const int u = FindUnitByName(call);
                 EXPECT_GE(u, 10) << call;
                 EXPECT_NE(u, 16) << call;
             }
             return a;
         }},
        {"the server hung up, the feed reconnected",
         [&](frmAPRS&, FeedServer& a, FeedServer&, LiveEnv& env) -> FeedServer& {
             // The feed learns of the hang-up only while it is polled. It then waits before it
             // tries again, and as that wait is measured on the test's clock, moving env.now
             // forward replaces real seconds.
             a.peer->disconnectFromHost();
             EXPECT_TRUE(PumpUntil([] {
                 PollAprs();
                 return AprsLinkWaiting();
             }));
             env.now += 10;  // past the first wait
             PollAprs();
             EXPECT_TRUE(a.Accept());
             return a;
         }},
        {"unit editor (Ctrl+U), OK with nothing touched",
         [&](frmAPRS&, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             unitEditor(0, nullptr);
             return a;
         }},
        {"unit editor, another unit's altitude changed, OK",
         [&](frmAPRS&, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             unitEditor(0, [](frmUnit& w) {
                 w.List1->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
                 SetText(w.Text2, QStringLiteral("321"));
             });
             // Row 2 of the editor is unit 3. The check shows that OK did write the tables back,
             // so the feed's units are tested after a real change and not after an edit that went
             // nowhere.
             EXPECT_FLOAT_EQ(Units[3].Elev, 321);
             return a;
         }},
        // A feed unit the user renames in the editor is the user's from then on.
        {"unit editor, a feed unit renamed, OK",
         [&](frmAPRS&, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             unitEditor(0, [](frmUnit& w) {
                 w.List1->setCurrentRow(11, QItemSelectionModel::ClearAndSelect);
                 SetText(w.Text1, QStringLiteral("Torre"));
             });
             // Row 11 is unit 12, which held PY2F3. With its name changed it no longer matches
             // what the feed wrote, so new stations pass it over and the user's units become two,
             // 12 and 16.
             EXPECT_EQ(Name(12), "Torre");
             return a;
         },
         {},
         2},
        {"unit editor, a change dropped with Esc",
         [&](frmAPRS&, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             // Built here and not through unitEditor, which ends by pressing OK. After Esc unit 12
             // still has the feed's name and stays one of the feed's units.
             frmUnit w;
             w.show();
             w.List1->setCurrentRow(11, QItemSelectionModel::ClearAndSelect);
             SetText(w.Text1, QStringLiteral("Torre"));
             QTest::keyClick(&w, Qt::Key_Escape);
             EXPECT_EQ(Name(12), "PY2F3");
             return a;
         }},
        {"a double click's editor on a feed unit, OK",
         [&](frmAPRS&, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             unitEditor(14, nullptr);
             return a;
         }},
        {"unit exchange Aplicar, then the editor's OK",
         [&](frmAPRS&, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             unitEditor(0, [](frmUnit& w) {
                 // The exchange window works on the editor's tables, not on the network itself, so
                 // the mark of the feed's units has to survive two steps: the exchange's Apply
                 // into the editor and the editor's OK into the network.
                 frmUnitEx exchange(&w, w.Edit.Tables);
                 exchange.mnuApply->trigger();
             });
             return a;
         }},
        // The new units at the end are the block's first empty ones.
        {"unit table enlarged to 23 units",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             frmManager m;
             m.Text2->setText(QStringLiteral("23"));
             ScriptedUi().Clear();
             ScriptedUi().msgAnswers = {mb::Yes};
             m.Command1->click();
             // 23 units and the unused entry 0 make 24.
             EXPECT_EQ(Units.size(), 24u);
             d.Command3->click();
             return a;
         },
         {21, 22, 23}},
        {"network saved, opened again",
         [&](frmAPRS&, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             const std::string path = netFolder + "rede.net";
             ScriptedUi().Clear();
             EXPECT_TRUE(SaveNetFile(path));
             for (const auto& pr : ScriptedUi().prompts) ADD_FAILURE() << pr.text;
             // Empties the tables between saving and opening, so the units found afterwards can
             // only have come from the file.
             InitNetTables(1, 20, 1);
             EXPECT_TRUE(OpenNetFile(path));
             EXPECT_EQ(Name(16), "Casa");
             return a;
         }},
        {"another network opened, then the first one again",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             const std::string first = netFolder + "primeira.net", other = netFolder + "outra.net";
             EXPECT_TRUE(SaveNetFile(first));
             InitNetTables(1, 20, 1);
             // Unit 12 is the user's in this network and the feed's in the first one. Opening the
             // first again has to bring its own marks back: what belongs to the feed goes with the
             // network, not with the unit number.
             Units[12].Name = FixedWidthText("Outra", 20);
             Units[12].Lat = -23.2f;
             EXPECT_TRUE(SaveNetFile(other));
             EXPECT_TRUE(OpenNetFile(other));
             EXPECT_TRUE(OpenNetFile(first));
             d.Command3->click();
             return apply(d, a);
         }},
        // "Ler" moves the user's unit named like a logged call, which stays the user's.
        {"Ler, the user's unit named like a logged call",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             const std::string log = settings.folder + "casa.txt";
             WriteFileBytes(log, "CASA\t12:00\t-23.4\t-46.4\t1\r\nPY2L1\t12:00\t-23.5\t-46.5\t1\r\n");
             ScriptedUi().Clear();
             ScriptedUi().fileAnswers = {log};
             d.Command6->click();
             // The logged call CASA finds the unit named Casa, so letter case does not matter in
             // the match. The unit takes the logged position and still does not count as the
             // feed's.
             EXPECT_FLOAT_EQ(Units[16].Lat, -23.4f);
             EXPECT_FALSE(AprsFeedFilledUnit(16));
             EXPECT_NE(FindUnitByName("PY2L1"), 16);
             Units[16].Name = FixedWidthText("Casa", 20);  // as the user typed it
             return a;
         }},
        // An object the feed placed, the editor's OK, then the object's kill: its unit is freed and
        // the next station takes it.
        {"an object killed after the unit editor's OK",
         [&](frmAPRS&, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             const std::string at = "2336.00S/04636.00W-";
             EXPECT_TRUE(a.Send("PY2OBM>APRS:;MAPOBJ   *092345z" + at + "\r\n", AprsHeardNames.size() + 1));
             const int u = FindUnitByName("MAPOBJ");
             EXPECT_GE(u, 10);
             unitEditor(0, nullptr);
             // Written directly and not through Send, because a kill adds no name to the heard
             // list and Send would wait for a growth that does not come. The loop waits until the
             // object's unit is gone.
             a.peer->write(("PY2OBM>APRS:;MAPOBJ   _092345z" + at + "\r\n").c_str());
             a.peer->flush();
             EXPECT_TRUE(PumpUntil([] {
                 while (PollAprs()) {
                 }
                 return FindUnitByName("MAPOBJ") < 0;
             }));
             // EXPECT_GE above does not stop the function, so u may still be -1 here, which is no
             // index into Units.
             if (u >= 1) {
                 EXPECT_EQ(Name(u), "");
             }
             return a;
         }},
        {"another network opened, then Aplicar",
         [&](frmAPRS& d, FeedServer& a, FeedServer&, LiveEnv&) -> FeedServer& {
             // Builds a network in which the feed holds nothing: the base units, the user's unit
             // 16 and blanks elsewhere. Whatever the feed remembers of the network before must not
             // be applied to it.
             NetworkData other;
             other.Tables = MakeNetTables(1, 20, 1);
             for (size_t u = 1; u < other.Tables.Units.size(); ++u)
                 other.Tables.Units[u].Name = FixedWidthText(u <= 5 ? "Base " + std::to_string(u) : "", 20);
             for (int u = 1; u <= 5; ++u) other.Tables.Units[static_cast<size_t>(u)].Lat = -23.45f;
             other.Tables.Units[16].Name = FixedWidthText("Casa", 20);
             other.Tables.Units[16].Lat = -23.4f;
             InstallNetwork(std::move(other));
             d.Command3->click();
             return apply(d, a);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same tables, an empty heard list and a ring computed afresh,
        // because the case before may have resized the table, moved the first unit or opened
        // another network.
        InitNetTables(1, 20, 1);
        for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
        for (int u = 1; u <= 5; ++u) {
            Units[static_cast<size_t>(u)].Name = FixedWidthText("Base " + std::to_string(u), 20);
            Units[static_cast<size_t>(u)].Lat = -23.45f;
        }
        ClearAprsHeard();
        CloseAprs();
        AprsLineBuffer = AprsLineBufferRecord{};
        AprsFirstFree = 0;
        AprsMinUnit = 10;
        AprsLog = 0;
        AprsServerKind = 1;
        AprsAcceptCalls.clear();
        AprsServerFilter = "t/p";
        // New servers for each case, so a connection left over from the case before cannot be
        // taken for the new one.
        FeedServer first, second;
        ASSERT_TRUE(first.server.isListening());
        ASSERT_TRUE(second.server.isListening());
        AprsMode = 3;
        AprsHost = "127.0.0.1";
        AprsPort = first.Port();
        frmAPRS d(nullptr);
        d.Command1->click();
        ASSERT_TRUE(first.Accept());
        // The feed fills units 10..20; the user renames unit 16, which makes it the user's.
        std::string fill;
        for (int k = 1; k <= 11; ++k) fill += Station("PY2F" + std::to_string(k));
        ASSERT_TRUE(first.Send(fill, 11));
        // Eleven stations for the eleven units 10 to 20: PY2F1 lands on 10 and PY2F11 on 20. The
        // range is then full, and the three stations sent later have to take over units the feed
        // already holds, unless the case adds empty ones.
        for (int k = 1; k <= 11; ++k) EXPECT_EQ(Name(9 + k), "PY2F" + std::to_string(k));
        // Nothing tells the feed about this change. It recognises its units by comparing them with
        // what it wrote, so a new name is enough to make the unit the user's.
        Units[16].Name = FixedWidthText("Casa", 20);
        FeedServer& now = c.change(d, first, second, *this);
        ASSERT_TRUE(AprsListening());
        std::string more;
        for (int k = 1; k <= 3; ++k) more += Station("PY2N" + std::to_string(k));
        ASSERT_TRUE(now.Send(more, AprsHeardNames.size() + 3));
        std::vector<int> taken;
        for (int k = 1; k <= 3; ++k) {
            const int u = FindUnitByName("PY2N" + std::to_string(k));
            SCOPED_TRACE(k);
            EXPECT_GE(u, AprsMinUnit) << "a new station on one of the feed's units";
            EXPECT_NE(u, 16);
            EXPECT_EQ(std::count(taken.begin(), taken.end(), u), 0) << "each on its own unit";
            taken.push_back(u);
        }
        if (!c.lands.empty()) {
            EXPECT_EQ(taken, c.lands);
        }
        EXPECT_EQ(Name(16), "Casa");
        for (int u = 1; u <= 5; ++u) EXPECT_EQ(Name(u), "Base " + std::to_string(u));
        // Checks the gap between the base units and the range. Where the first unit moved down to
        // 7 only unit 6 is left to check; where it moved up to 12 or 14 the check still ends at 9,
        // since the feed filled unit 10 under the old setting.
        for (int u = 6; u < std::min<int>(10, AprsMinUnit); ++u) EXPECT_EQ(Name(u), "") << u;
        // "Limpar" counts only the user's units, and "Não" empties only the feed's.
        const std::vector<UnitRecord> before = Units;
        ScriptedUi().Clear();
        ScriptedUi().msgAnswers = {mb::No};
        d.Command4->click();
        ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
        // rfind with position 0 matches only at the start of the text, so the message has to begin
        // with the count. The word is cut before its plural ending and fits both forms.
        EXPECT_EQ(ScriptedUi().prompts[0].text.rfind(std::to_string(c.userUnits) + L(" unidade"), 0), 0u)
            << ScriptedUi().prompts[0].text;
        for (size_t u = static_cast<size_t>(AprsMinUnit); u < Units.size(); ++u) {
            SCOPED_TRACE(u);
            const bool feeds = UnitHeldByFeed(before[u]);
            EXPECT_EQ(Units[u].Name, feeds ? FixedWidthText("", 20) : before[u].Name);
            EXPECT_EQ(Units[u].Lat, feeds ? 0.0f : before[u].Lat);
        }
        EXPECT_EQ(Name(16), "Casa");
        EXPECT_EQ(AprsUserUnitsInRange(), c.userUnits);
        CloseAprs();
    }
}

// The feed's units saved with the network come back with it after a new start; a network file of
// an older copy holds none: its units are the user's, and a new station that then finds no unit
// is told so once, on the status line and in the dialog.
TEST_F(AprsDialog, FeedUnitsSavedWithTheNetworkComeBackAfterANewStart) {
    const std::string folder = settings.folder + "Área de Trabalho/";
    QDir().mkpath(PathToQ(folder));
    const std::string path = folder + "rede com estações.net", older = folder + "cópia antiga.net";
    AprsAcceptCalls = "*";
    // Fills the whole range through TakeAprsBytes, without a socket. The line end in front makes
    // the first station start on a line of its own.
    std::string fill;
    for (int k = 1; k <= 11; ++k) fill += Station("PY2F" + std::to_string(k));
    TakeAprsBytes("\r\n" + fill);
    for (int k = 1; k <= 11; ++k) ASSERT_EQ(Name(9 + k), "PY2F" + std::to_string(k));
    Units[16].Name = FixedWidthText("Casa", 20);
    ScriptedUi().Clear();
    ASSERT_TRUE(SaveNetFile(path));
    // What an older copy wrote: the same network without the feed's units; the new file is that
    // file with the feed's section after it, which older copies never read.
    NetworkData released = TheNetwork;
    // The same units with the same names and positions, only no longer marked as the feed's.
    // Serialised with the extras read back from the saved file, any difference from that file is
    // the feed's section alone.
    for (UnitRecord& r : released.Tables.Units) ReleaseFeedHold(r);
    const std::string saved = ReadFileBytes(path);
    NetFileExtras extras;
    {
        BinaryNetworkContents c;
        std::string error;
        ASSERT_TRUE(ParseBinaryNetwork(saved, Plot, RadioSysLib, c, error)) << error;
        extras = c.extras;
        for (int u = 1; u <= 20; ++u)
            EXPECT_EQ(UnitHeldByFeed(c.data.Tables.Units[static_cast<size_t>(u)]), u >= 10 && u != 16) << u;
    }
    const std::string olderBytes = SerializeBinaryNetwork(released, extras);
    ASSERT_LT(olderBytes.size(), saved.size());
    // The older content has to be an exact prefix: the section is only appended, so the bytes
    // before it keep their places. For this network of 20 units the section adds 4 + 20 = 24
    // bytes, and a change to its layout shows up here.
    EXPECT_EQ(saved.substr(0, olderBytes.size()), olderBytes);
    EXPECT_EQ(saved.size(), olderBytes.size() + 4 + 20);
    ASSERT_TRUE(WriteFileBytes(older, olderBytes));

    struct Case {
        const char* what;
        std::string file;
        bool feedsUnits;  // the feed finds its units again
    };
    for (const Case& c : {Case{"saved by this copy", path, true}, Case{"saved by an older copy", older, false}}) {
        SCOPED_TRACE(c.what);
        // A new start: nothing of the run before.
        InitNetTables(1, 20, 1);
        ClearAprsHeard();
        AprsLineBuffer = AprsLineBufferRecord{};
        AprsFirstFree = 0;
        ComputeAprsFirstFree();
        ScriptedUi().Clear();
        ASSERT_TRUE(OpenNetFile(c.file));
        EXPECT_TRUE(ScriptedUi().prompts.empty());
        const std::vector<UnitRecord> before = Units;
        // The range 10 to 20 has eleven units. With the section read, ten are the feed's and only
        // the renamed 16 is the user's; without it all eleven count as the user's and none is free
        // for a station.
        EXPECT_EQ(AprsUserUnitsInRange(), c.feedsUnits ? 1 : 11);
        SetStatusText("");
        TakeAprsBytes("\r\n" + Station("PY2NEW"));
        const int u = FindUnitByName("PY2NEW");
        if (c.feedsUnits) {
            EXPECT_GE(u, 10);
            EXPECT_NE(u, 16);
            EXPECT_EQ(Name(16), "Casa");
            EXPECT_EQ(AprsNoUnitText(), "");
            continue;
        }
        // No unit of the feed's: none changes, and the user is told once what to do.
        EXPECT_EQ(u, -1);
        EXPECT_EQ(Units, before);
        const std::string told = L("APRS: nenhuma unidade livre a partir da 10: use Limpar ou outra primeira unidade");
        EXPECT_EQ(StatusText(), told);
        EXPECT_EQ(AprsNoUnitText(), told);
        EXPECT_NE(SourceNote(livenote::Aprs).find(told), std::string::npos) << "readable in the Rx lamp's tip";
        // The status line still holds the notice from the station before. The next one finds no
        // unit either, but it must not write the notice again, so the line now shows something
        // else while AprsNoUnitText keeps the text for the dialog.
        TakeAprsBytes(Station("PY2NEX"));
        EXPECT_NE(StatusText(), told) << "told once";
        frmAPRS d(nullptr);
        EXPECT_NE(FromQ(d.Label8->text()).find(told), std::string::npos) << FromQ(d.Label8->text());
        // "Limpar" with Sim frees the block: the next station lands on it and the notice goes.
        ScriptedUi().Clear();
        ScriptedUi().msgAnswers = {mb::Yes};
        d.Command4->click();
        EXPECT_EQ(AprsNoUnitText(), "");
        EXPECT_EQ(SourceNote(livenote::Aprs).find(told), std::string::npos);
        TakeAprsBytes(Station("PY2NEY"));
        // Yes emptied the user's units too, so the whole range is free and the first station goes
        // to its start, unit 10.
        EXPECT_EQ(FindUnitByName("PY2NEY"), 10);
    }
}

// Runs Clear through each answer. Yes empties the range, No only the feed's part of it, and Cancel
// leaves the units and the heard list alone. With no unit of the user's in the range there is no
// question. Unit 9, just below the range, has to survive in each case.
TEST_F(AprsDialog, ClearAsksBeforeEmptyingTheUsersUnits) {
    struct Case {
        const char* what;
        bool userUnits;     // units 10 and 14 filled by the user
        // With -1 the question is expected but no answer is scripted, so the default button is
        // taken. With 0 the test requires that no prompt came up.
        int answer;         // to the question (0: none expected)
        bool emptied;       // the range emptied
        bool feedsOnly = false;  // only the feed's units of it
    };
    for (const Case& c : {Case{"user units, Yes: the whole range", true, mb::Yes, true},
                          Case{"user units, Cancel: no unit changes", true, mb::Cancel, false},
                          Case{"user units, No: only the feed's units", true, mb::No, true, true},
                          Case{"user units, no answer (No is the default)", true, -1, true, true},
                          Case{"only the feed's units: no question", false, 0, true}}) {
        SCOPED_TRACE(c.what);
        InitNetTables(1, 20, 1);
        for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
        ClearAprsHeard();
        if (c.userUnits) {
            Units[10].Name = FixedWidthText("Minha", 20);  // not taken by APRS
            Units[10].Lon = -46.4f;
            Units[10].Flags = 1 | 4;
            // A name that looks like a call does not make the unit the feed's; only what the feed
            // itself placed counts.
            Units[14].Name = FixedWidthText("PY2CCC", 20);  // named like a station, by the user
            Units[14].Lat = -23.2f;
            Units[14].Flags = 2;
            UnitIconByte[14] = 9;
        }
        Units[9].Name = FixedWidthText("Keep", 20);
        Units[9].Lat = -23.1f;
        AprsFirstFree = 0;
        // Computed after the user's units are filled. With 14 the highest in use the stations
        // start at 15 and leave 10 and 14 alone; in the case without user units they start at 10.
        ComputeAprsFirstFree();
        AprsAcceptCalls = "*";
        TakeAprsBytes("\r\n" + Station("PY2ZZZ") + Station("PY2YYY", "2320.00S/04620.00W-"));
        ASSERT_EQ(AprsHeardNames.size(), 2u);
        const int zzz = FindUnitByName("PY2ZZZ");
        ASSERT_GE(zzz, 10);
        EXPECT_TRUE(AprsFeedFilledUnit(static_cast<int16_t>(zzz)));
        EXPECT_EQ(AprsUserUnitsInRange(), c.userUnits ? 2 : 0);
        const auto before = Units;
        frmAPRS d(nullptr);
        ScriptedUi().Clear();
        if (c.answer > 0) ScriptedUi().msgAnswers = {c.answer};
        d.Command4->click();
        if (c.answer != 0) {
            ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
            EXPECT_EQ(ScriptedUi().prompts[0].text,
                      L("2 unidades preenchidas por você estão entre as unidades do APRS (10 a 20). Esvaziá-las "
                        "também? (Não: só as unidades do APRS são esvaziadas)"));
            // The lowest three bits of the flags hold the set of buttons, so they are masked
            // before the comparison. The default button is a separate bit and is checked apart.
            EXPECT_EQ(ScriptedUi().prompts[0].flags & 7, mb::YesNoCancel);
            EXPECT_NE(ScriptedUi().prompts[0].flags & mb::DefaultButton2, 0);
        } else {
            EXPECT_TRUE(ScriptedUi().prompts.empty());
        }
        EXPECT_EQ(Name(9), "Keep");
        EXPECT_FLOAT_EQ(Units[9].Lat, -23.1f);
        if (!c.emptied) {
            for (size_t u = 1; u < Units.size(); ++u) {
                SCOPED_TRACE(u);
                EXPECT_EQ(Units[u].Name, before[u].Name);
                EXPECT_EQ(Units[u].Lat, before[u].Lat);
                EXPECT_EQ(Units[u].Lon, before[u].Lon);
                EXPECT_EQ(Units[u].Flags, before[u].Flags);
            }
            EXPECT_EQ(AprsHeardNames.size(), 2u);
            continue;
        }
        EXPECT_TRUE(AprsHeardNames.empty());
        EXPECT_TRUE(AprsHeardInfo.empty());
        if (c.feedsOnly) {
            // The user's units 10 and 14 as they were; the feed's emptied, the block after 14.
            for (int u = 10; u <= 20; ++u) {
                SCOPED_TRACE(u);
                const bool users = u == 10 || u == 14;
                EXPECT_EQ(Units[static_cast<size_t>(u)].Name, users ? before[static_cast<size_t>(u)].Name : FixedWidthText("", 20));
                EXPECT_EQ(Units[static_cast<size_t>(u)].Lat, users ? before[static_cast<size_t>(u)].Lat : 0.0f);
            }
            EXPECT_EQ(AprsUserUnitsInRange(), 2);
            EXPECT_EQ(d.List1->count(), 0);
            continue;
        }
        EXPECT_EQ(AprsFirstFree, 10);
        for (int u = 10; u <= 20; ++u) {
            SCOPED_TRACE(u);
            EXPECT_EQ(Units[static_cast<size_t>(u)].Name, FixedWidthText("", 20));
            EXPECT_FLOAT_EQ(Units[static_cast<size_t>(u)].Lat, 0);
            EXPECT_FLOAT_EQ(Units[static_cast<size_t>(u)].Lon, 0);
            EXPECT_EQ(UnitIconByte[static_cast<size_t>(u)], 0);
        }
        if (c.userUnits) {
            // Clearing drops the bits 2 and 4 of the flags and keeps bit 1: unit 10 goes from 5 to
            // 1, unit 14 from 2 to 0.
            EXPECT_EQ(Units[10].Flags, 1);
            EXPECT_EQ(Units[14].Flags, 0);
        }
        EXPECT_EQ(d.List1->count(), 0);
        // Row 9 is unit 10. The dialog has to show the emptied name at once, without the refresh
        // button.
        EXPECT_EQ(FromQ(d.List2->item(9)->text()), FixedWidthText("", 20));
    }
}

// A unit the feed placed that the user then renamed or moved is the user's: "Limpar" asks
// before emptying it, and No leaves it as the user made it.
TEST_F(AprsDialog, ClearAsksForAFeedUnitTheUserRenamedOrMoved) {
    struct Case {
        const char* what;
        std::function<void(UnitRecord&)> change;
    } cases[] = {
        {"renamed", [](UnitRecord& u) { u.Name = FixedWidthText("Casa", 20); }},
        {"moved north", [](UnitRecord& u) { u.Lat += 0.01f; }},
        {"moved west", [](UnitRecord& u) { u.Lon -= 0.01f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitNetTables(1, 20, 1);
        for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
        ClearAprsHeard();
        AprsFirstFree = 0;
        ComputeAprsFirstFree();
        AprsAcceptCalls = "*";
        TakeAprsBytes("\r\n" + Station("PY2ZZZ"));
        const int zzz = FindUnitByName("PY2ZZZ");
        ASSERT_GE(zzz, 10);
        EXPECT_EQ(AprsUserUnitsInRange(), 0);
        c.change(Units[static_cast<size_t>(zzz)]);
        EXPECT_FALSE(AprsFeedFilledUnit(static_cast<int16_t>(zzz)));
        EXPECT_EQ(AprsUserUnitsInRange(), 1);
        // Copied after the change, so the checks at the end compare with what the user made of the
        // unit and not with what the feed placed.
        const UnitRecord changed = Units[static_cast<size_t>(zzz)];
        frmAPRS d(nullptr);
        ScriptedUi().Clear();
        ScriptedUi().msgAnswers = {mb::No};
        d.Command4->click();
        ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
        EXPECT_EQ(ScriptedUi().prompts[0].text, L("1 unidade preenchida por você está entre as unidades do APRS (10 a 20). "
                                                  "Esvaziá-la também? (Não: só as unidades do APRS são esvaziadas)"));
        EXPECT_EQ(Units[static_cast<size_t>(zzz)].Name, changed.Name);
        EXPECT_EQ(Units[static_cast<size_t>(zzz)].Lat, changed.Lat);
        EXPECT_EQ(Units[static_cast<size_t>(zzz)].Lon, changed.Lon);
    }
}

TEST_F(AprsDialog, OneUserUnitIsNamedInTheSingular) {
    Units[12].Name = FixedWidthText("Repetidora", 20);
    Units[12].Lat = -23.3f;
    frmAPRS d(nullptr);
    ScriptedUi().Clear();
    // No answer is scripted, so the message box returns its default.
    d.Command4->click();
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(ScriptedUi().prompts[0].text,
              L("1 unidade preenchida por você está entre as unidades do APRS (10 a 20). Esvaziá-la também? (Não: só "
                "as unidades do APRS são esvaziadas)"));
    EXPECT_EQ(Name(12), "Repetidora") << "No (only the feed's units) is the default answer";
}

TEST_F(AprsDialog, GiveAStationToAUnitAndShowWhatWasHeard) {
    AprsAcceptCalls = "NONE";  // the feed moves no unit itself
    // Heard in the order BBB, AAA, which lets the check below tell a sorted list from one in order
    // of arrival.
    TakeAprsBytes("\r\n" + Station("PY2BBB", "2320.00S/04620.00W-") + Station("PY2AAA"));
    ASSERT_EQ(AprsHeardNames.size(), 2u);
    AprsMode = 3;
    AprsPort = 0;  // connects nowhere
    frmAPRS d(nullptr);
    ASSERT_TRUE(d.List1->isEnabled());
    EXPECT_EQ(ListTexts(d.List1), (std::vector<std::string>{"PY2AAA", "PY2BBB"})) << "sorted";
    // The station's information below the lists.
    d.List1->setCurrentRow(1);
    const std::string info = FromQ(d.Label5->text());
    EXPECT_NE(info.find("VN:PY2BBB"), std::string::npos) << info;
    EXPECT_NE(info.find("2320.00S/04620.00W-test"), std::string::npos) << info;
    // "->" into unit 12: name, icon, icon page 0, position.
    Units[12].Flags = 1 | 6;
    d.List2->setCurrentRow(11);
    d.Command2->click();
    EXPECT_EQ(CurrentUnit, 12);
    EXPECT_EQ(Name(12), "PY2BBB");
    EXPECT_EQ(UnitIconByte[12], 24);  // symbol "-"
    EXPECT_EQ(Units[12].Flags, 1);
    // 2320.00S is 23 degrees and 20 minutes, so -(23 + 20/60), about -23.333. Taking the minutes
    // for decimals would give -23.2.
    EXPECT_FLOAT_EQ(Units[12].Lat, -(23 + 20.0f / 60));
    EXPECT_FLOAT_EQ(Units[12].Lon, -(46 + 20.0f / 60));
    EXPECT_EQ(FromQ(d.List2->item(11)->text()), "PY2BBB");
    // A new text makes the list emit itemChanged just as a new check does. If the dialog took it
    // for a click on row 11, the block would jump to unit 12.
    EXPECT_EQ(CheckedRows(d.List2), Range(9, 19)) << "a new text is no check";
    // Not into a unit before the checked block, nor without a station chosen.
    d.List2->setCurrentRow(2);
    d.Command2->click();
    EXPECT_EQ(Name(3), "Base 3");
    d.List1->clearSelection();
    d.List2->setCurrentRow(13);
    d.Command2->click();
    EXPECT_EQ(Name(14), "");
    CloseAprs();
}

TEST_F(AprsDialog, FilterButtons) {
    frmAPRS d(nullptr);
    d.Command7->click();
    EXPECT_EQ(d.Text1->text(), QStringLiteral("t/p"));
    struct Case {
        const char* what;
        float lat, lon, sizeKm;
        const char* filter;
    };
    // The radius is the map size rounded, a tie going to the even number, plus 1: 40 gives 41,
    // 10.4 gives 11, 40.5 rounds to 40 and gives 41, 41.5 rounds to 42 and gives 43. The
    // coordinates are written with up to seven significant digits and no trailing zeros, so
    // -22.123456789 becomes -22.12346.
    for (const Case& c : {Case{"whole degrees", -23.5f, -46.5f, 40, "r/-23.5/-46.5/41"},
                          Case{"seven digits", -22.123456789f, 43.98765f, 10.4f, "r/-22.12346/43.98765/11"},
                          Case{"half to even", 1.25f, -0.5f, 40.5f, "r/1.25/-0.5/41"},
                          Case{"half up to even", 0, 0, 41.5f, "r/0/0/43"}}) {
        SCOPED_TRACE(c.what);
        MapHeader.MapCenterLat = c.lat;
        MapHeader.MapCenterLon = c.lon;
        MapHeader.MapSizeKm = c.sizeKm;
        d.Command8->click();
        EXPECT_EQ(FromQ(d.Text1->text()), c.filter);
    }
}

// Replays one log twice: through the dialog with a server filter set, then directly with none. The
// first run shows which unit each line gets, the second that without a filter a station off the
// map is left out.
TEST_F(AprsDialog, ReplayOfALogFromAnAccentedFolder) {
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(PathToQ(folder));
    SetProgramFolder(folder);
    const std::string log = folder + "APRS_log.txt";
    Units[20].Name = FixedWidthText("PY2LCK", 20);  // at 0, 0: the block from unit 12 stays empty
    Units[20].Locked = 255;
    Units[2].Name = FixedWidthText("PY2LOW", 20);  // below the APRS range
    // An icon left over on an empty unit. The station placed there brings icon 5, which has to
    // replace it.
    UnitIconByte[13] = 7;
    WriteFileBytes(log,
                   "PY2AAA\t12:00\t-23.5\t-46.5\t 1\r\n"
                   "PY2OFF\t12:00\t 10.25\t 20.5\t 5\r\n"  // far off the map
                   "PY2LCK\t12:00\t-23.5\t-46.5\t 1\r\n"
                   "PY2LOW\t12:00\t-23.6\t-46.6\t 2\r\n"
                   "PY2AAA\t12:01\t-23.55\t-46.55\t-1\r\n"  // icon left as it is
                   "\r\n"
                   "PY2NOI\t12:00\t-23.4\t-46.4\r\n");      // no icon field: 0
    // Shuts out these calls for the live feed. They are placed all the same, so the replay does
    // not ask this setting.
    AprsAcceptCalls = "NONE";  // not for a log the user chose
    AprsFirstFree = 0;
    ComputeAprsFirstFree();
    ASSERT_EQ(AprsFirstFree, 10);
    {
        frmAPRS d(nullptr);
        // Not applied with the Apply button: the replay takes over the first unit chosen in the
        // dialog itself, as the check of AprsMinUnit below shows.
        ClickCheck(d.List2, 11);  // first unit 12
        ScriptedUi().Clear();
        ScriptedUi().fileAnswers = {log};
        d.Command6->click();
        EXPECT_EQ(d.result(), QDialog::Rejected) << "the dialog closes";
    }
    ASSERT_GE(ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(ScriptedUi().prompts[0].kind, "open");
    EXPECT_EQ(ScriptedUi().prompts[0].args.at(0), folder) << "proposed beside the feed's own log";
    EXPECT_EQ(ScriptedUi().prompts[0].args.at(1), "APRS_log.txt");
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(AprsMinUnit, 12);
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(StatusText(), L("Finalizado."));
    // With the filter "t/p" every station is placed, on the map or off it.
    EXPECT_EQ(Name(12), "PY2AAA");
    EXPECT_FLOAT_EQ(Units[12].Lat, -23.55f);
    EXPECT_EQ(UnitIconByte[12], 1);
    EXPECT_EQ(Name(13), "PY2OFF");
    EXPECT_FLOAT_EQ(Units[13].Lat, 10.25f);
    EXPECT_FLOAT_EQ(Units[13].Elev, MapNoData);
    EXPECT_EQ(UnitIconByte[13], 5);
    // A locked unit stays; a unit below the range is not the station's.
    EXPECT_FLOAT_EQ(Units[20].Lat, 0);
    EXPECT_FLOAT_EQ(Units[20].Lon, 0);
    EXPECT_EQ(FindUnitByName("PY2LCK"), 20);
    EXPECT_FLOAT_EQ(Units[2].Lat, -23.45f);  // as it was
    // Unit 2 has the same name but lies below the range, so the call counts as new and gets the
    // next free unit. PY2LCK used none, as its unit 20 was found and left locked, which is why
    // PY2LOW follows PY2OFF directly.
    EXPECT_EQ(Name(14), "PY2LOW");
    EXPECT_EQ(Name(15), "PY2NOI");
    EXPECT_EQ(UnitIconByte[15], 0);
    EXPECT_NE(Units[15].Elev, MapNoData) << "on the map: its ground elevation";
    EXPECT_TRUE(AprsHeardNames.empty()) << "the heard lists are not touched";

    // Without a filter only stations on the map are placed.
    InitNetTables(1, 20, 1);
    for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
    AprsMinUnit = 10;
    AprsFirstFree = 10;
    AprsServerFilter.clear();
    const AprsReplayOutcome out = ReplayAprsLog(log);
    EXPECT_TRUE(out.opened);
    // Lines are counted, not stations: PY2AAA twice, PY2LCK, PY2LOW and PY2NOI make five. The
    // station off the map and the blank line are in neither count, since passed is for lines that
    // could not be read.
    EXPECT_EQ(out.placed, 5);
    EXPECT_EQ(out.passed, 0);
    EXPECT_EQ(FindUnitByName("PY2OFF"), -1);
    EXPECT_EQ(FindUnitByName("PY2AAA"), 10);
    // The tables are new, so no unit is locked and PY2LCK is placed like the others, second after
    // PY2AAA.
    EXPECT_EQ(FindUnitByName("PY2LCK"), 11);
}

TEST_F(AprsDialog, ReplayOfHostileLogs) {
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(PathToQ(folder));
    std::string fifty = "PY2F50";
    for (int i = 0; i < 49; ++i) fifty += "\t-23.5";
    const std::string log = folder + "ruim.txt";
    // Twelve lines, of which three can be used: the one with 50 fields and the two with a bad
    // icon. The other nine are counted in the message. The last has its length given as 11,
    // because the text holds zero bytes at which a plain C string would end.
    WriteFileBytes(log, "PY2ONE\r\n"                                    // 1 field
                        + fifty + "\r\n"                                // 50 fields: the first five count
                        + "PY2TXT\t12:00\tnorte\t-46.5\t1\r\n"          // text in the numbers
                        + "PY2HLF\t12:00\t-23.5x\t-46.5\t1\r\n"         // number with text after it
                        + "PY2BIG\t12:00\t-95\t-46.5\t1\r\n"            // no latitude
                        + "PY2\x01" "CC\t12:00\t-23.5\t-46.5\t1\r\n"    // control character
                        + "PY2\tTAB\t12:00\t-23.5\t-46.5\t1\r\n"          // TAB in the name
                        + std::string(200, 'X') + "\t12:00\t-23.5\t-46.5\t1\r\n"  // 200 characters
                        + "\t12:00\t-23.5\t-46.5\t1\r\n"                // no name
                        + "PY2ICO\t12:00\t-23.5\t-46.5\tabc\r\n"        // icon of no number: 0
                        + "PY2ICB\t12:00\t-23.5\t-46.5\t300\r\n"        // icon past a byte: 0
                        + std::string("\xff\xfe\0\0garbage", 11));
    // Entries 0 to 9, all of them below the range, kept whole to compare every field after the
    // replay.
    const std::vector<UnitRecord> before(Units.begin(), Units.begin() + 10);
    ScriptedUi().Clear();
    ScriptedUi().fileAnswers = {log};
    {
        frmAPRS d(nullptr);
        d.Command6->click();
    }
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    const std::string message = ScriptedUi().LastMessageUtf8();
    EXPECT_NE(message.find("9 linhas de"), std::string::npos) << message;
    EXPECT_NE(message.find("ruim.txt"), std::string::npos) << message;
    EXPECT_EQ(FindUnitByName("PY2F50"), 10);
    EXPECT_EQ(FindUnitByName("PY2ICO"), 11);
    EXPECT_EQ(UnitIconByte[11], 0);
    EXPECT_EQ(FindUnitByName("PY2ICB"), 12);
    EXPECT_EQ(UnitIconByte[12], 0);
    // PY2 stands for the line with a TAB inside the name. The TAB splits it, so the time lands in
    // the place of the latitude and the line is refused.
    for (const char* bad : {"PY2ONE", "PY2TXT", "PY2HLF", "PY2BIG", "PY2"}) EXPECT_EQ(FindUnitByName(bad), -1) << bad;
    for (int u = 13; u <= 20; ++u) EXPECT_EQ(Name(u), "") << u;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Units.begin())) << "units below the range untouched";

    // A file that is not there: one message, nothing changed.
    ScriptedUi().Clear();
    ScriptedUi().fileAnswers = {folder + "nada.txt"};
    {
        frmAPRS d(nullptr);
        d.Command6->click();
    }
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("nada.txt"), std::string::npos);
    EXPECT_EQ(BusyState, 0);
    // Cancelled picker: nothing happens, the dialog stays.
    ScriptedUi().Clear();
    // The scripted answers were just cleared, so the file picker returns nothing, as if cancelled.
    frmAPRS d(nullptr);
    d.show();
    d.Command6->click();
    EXPECT_FALSE(d.isHidden());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

TEST_F(AprsDialog, StopEndsTheReplay) {
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(PathToQ(folder));
    const std::string log = folder + "longo.txt";
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "PY" + std::to_string(1000 + i) + "\t12:00\t-23.5\t-46.5\t1\r\n";
    WriteFileBytes(log, lines);
    int yields = 0;
    ScriptedUi().Clear();
    // The replay gives way to the program's events while it runs, and this action is called each
    // time. Stopping at the fifth call lands in the middle of the work, as a click on a stop
    // button would.
    ScriptedUi().yieldAction = [&] {
        if (++yields == 5) StopTask();
    };
    const AprsReplayOutcome out = ReplayAprsLog(log);
    // The action refers to the local counter, which is gone when the test returns; left in place
    // it would be called by a later test.
    ScriptedUi().yieldAction = nullptr;
    EXPECT_TRUE(out.stopped);
    EXPECT_LT(out.placed, 200);
    // A stopped replay has to release the busy state as a finished one does.
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(StatusText(), L("Cancelado pelo usuário"));
}

TEST_F(AprsDialog, ScreenshotWithHeardStations) {
    FeedServer feed;
    ASSERT_TRUE(feed.server.isListening());
    AprsMode = 3;
    AprsPort = feed.Port();
    AprsAcceptCalls = "*";
    ConnectAprs();
    ASSERT_TRUE(feed.Accept());
    ASSERT_TRUE(feed.Send(Station("PY2AAA") + Station("PY2BBB", "2320.00S/04620.00W-") +
                              Station("PY2CCC", "2340.00S/04640.00W_"),
                          3));
    frmAPRS d(nullptr);
    d.show();
    d.List1->setCurrentRow(0);
    const QImage shot = GrabAndSave(d, "frmAPRS.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(d.List1->count(), 3);
    EXPECT_EQ(FromQ(d.List2->item(9)->text()), FixedWidthText("PY2AAA", 20));
    // The station's information is written in dark blue.
    const QRect info(d.Label5->mapTo(&d, QPoint(0, 0)), d.Label5->size());
    int blue = 0;
    for (int y = info.top(); y <= info.bottom(); ++y)
        for (int x = info.left(); x <= info.right(); ++x) {
            // The screenshot can have more pixels than the dialog has units on a scaled display,
            // so each dialog coordinate is scaled by the ratio of the two widths and heights.
            const QColor c = shot.pixelColor(x * shot.width() / d.width(), y * shot.height() / d.height());
            if (c.blue() > 120 && c.red() < 80 && c.green() < 80) ++blue;
        }
    EXPECT_GT(blue, 20) << "the information text is drawn";

    // A station with a long path and a long comment without blanks: the dialog keeps its size.
    const QSize size = d.size();
    // Size and height are taken while a short text is shown. An unbroken run of 300 characters
    // cannot be wrapped at a blank and would be the first to push the label or the dialog wider.
    const int labelHeight = d.Label5->height();
    ASSERT_TRUE(feed.Send("PY2LNG>APRS,WIDE1-1,WIDE2-2,qAR,PY2AAA-10,PY2BBB-11,PY2CCC-12:!2330.00S/04630.00W>" +
                              std::string(300, 'z') + "\r\n",
                          4));
    d.Command3_Click();
    // The list is sorted, so PY2LNG comes last, after PY2CCC.
    d.List1->setCurrentRow(d.List1->count() - 1);
    QApplication::processEvents();
    EXPECT_EQ(d.List1->currentText(), "PY2LNG");
    EXPECT_NE(d.Label5->toolTip().indexOf(QString(300, QLatin1Char('z'))), -1) << "the whole text in the tool tip";
    EXPECT_EQ(d.size(), size);
    EXPECT_EQ(d.Label5->height(), labelHeight);
    GrabAndSave(d, "frmAPRS_long.png");
    CloseAprs();
}

TEST_F(AprsDialog, ServerKindIsChosenLoadedAndAppliedWithTheFeedOn) {
    FeedServer feed;
    ASSERT_TRUE(feed.server.isListening());
    AprsServerKind = 2;
    AprsPort = feed.Port();
    frmAPRS d(nullptr);
    ASSERT_EQ(d.Combo2->count(), 3);
    EXPECT_EQ(FromQ(d.Combo2->itemText(0)), L("Automático"));
    EXPECT_EQ(d.Combo2->currentIndex(), 2);
    // Feed off: the kind is left as it was.
    d.Combo2->setCurrentIndex(1);
    d.Command1->click();
    // The chooser was changed but the feed is off, so Apply leaves the kind at 2.
    EXPECT_EQ(AprsServerKind, 2);
    // Feed on: an APRS-IS server gets its login at once, before any greeting.
    d.Check1->click();
    EXPECT_TRUE(d.Combo2->isEnabled());
    d.Command1->click();
    EXPECT_EQ(AprsServerKind, 1);
    // Accept() is not used because it sends a greeting at once. Here the server stays silent, so a
    // login that arrives was sent without waiting for one.
    ASSERT_TRUE(PumpUntil([&] { return feed.server.hasPendingConnections(); }));
    feed.peer.reset(feed.server.nextPendingConnection());
    std::string got;
    ASSERT_TRUE(PumpUntil([&] {
        PollAprs();  // sees the connect through
        // The login can arrive in pieces, so the bytes are gathered until there are as many as the
        // login line has, and only then compared.
        got += feed.peer->readAll().toStdString();
        return got.size() >= AprsLoginLine().size();
    }));
    EXPECT_EQ(got, AprsLoginLine());
    // The server answers the login: the feed listens.
    feed.peer->write("# logresp nocall unverified\r\n");
    feed.peer->flush();
    EXPECT_TRUE(PumpUntil([&] {
        PollAprs();
        return StatusText() == L("Ouvindo nó Packet");
    }));
    d.show();
    const QImage shot = GrabAndSave(d, "frmAPRS_kind.png");
    ASSERT_FALSE(shot.isNull());
    const QRect box(d.Combo2->mapTo(&d, QPoint(0, 0)), d.Combo2->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), d.size()).contains(box)) << "the kind chooser lies inside the dialog";
    CloseAprs();
    // The fixture does not restore the server kind, so the test does it.
    AprsServerKind = 0;
}

// A start setting that cannot be read falls back to the default, and the user is told in the
// dialog's Label8. The notice is used up by the first dialog that shows it, so a second one opened
// later is without it.
TEST_F(AprsDialog, RefusedHeardLimitIsToldByTheFirstOpeningOnly) {
    const int32_t limit = AprsHeardLimit;
    // Ties the table row to the variable, so that applying the setting writes to it. The last
    // lines undo this and put the old limit back, as both outlive the test.
    ASSERT_TRUE(BindStartSetting("AprsHeardLimit", &AprsHeardLimit));
    SaveSettingValue("AprsHeardLimit", "abc");
    for (const StartSetting& row : StartSettingsTable())
        if (row.key == "AprsHeardLimit") ApplyStartSetting(row, GetSettingValue(row.key, StartSettingDefault(row)));
    EXPECT_EQ(AprsHeardLimit, 20000);
    const std::string notice = L("Configuração AprsHeardLimit = \"abc\" inválida (de 1 a 1000000): usado 20000");
    {
        frmAPRS first(nullptr);
        EXPECT_NE(FromQ(first.Label8->text()).find(notice), std::string::npos) << first.Label8->text().toStdString();
    }
    frmAPRS again(nullptr);
    EXPECT_EQ(FromQ(again.Label8->text()).find(notice), std::string::npos) << "said once";
    BindStartSetting("AprsHeardLimit", SettingTarget());
    AprsHeardLimit = limit;
}
