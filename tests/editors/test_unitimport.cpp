// Unit import: files written by hand from the formats read back field by field, export then
// import, the skip and field rules, hostile files, and the import window over the unit window's
// copy with its screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "editors/frmUnit.h"
#include "editors/frmUnitEx.h"
#include "toolkit/modalrunner.h"
#include "editors/unitexport.h"
#include "editors/unitimport.h"
#include "network/netfile.h"
#include "network/nettables.h"
#include "gpsbabelkml.h"
#include "kmltable.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// The counter works as a name generator: two calls never give the same folder, so files of one
// name written by different tests cannot meet. A test that needs several files in one folder calls
// this once and keeps the result.
std::string Dir() {
    static int n = 0;
    const std::string d = test::TempDir() + "/Área de Trabalho/import" + std::to_string(++n) + "/";
    QDir().mkpath(PathToQ(d));
    return d;
}

// Each file goes into a folder of its own. The check is an EXPECT because googletest's ASSERT
// macros return without a value and so cannot stand in a function that returns a string.
std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = Dir() + name;
    EXPECT_TRUE(test::WriteFileBytes(path, bytes));
    return path;
}

TEST(UnitImport, UnitTextFileWrittenByHand) {
    // Each row tests one rule. "Oito" has 8 fields, one short of the 9 required, and "Zero" is at
    // (0, 0): both are skipped without being counted. "Vazia" has no latitude and "Fora" has
    // latitude 95: both are skipped and counted. That leaves three entries and the 2 bad lines of
    // the label.
    const std::string path = Write("u.txt",
                                   "Unit name\tEnabled\tLatitude\tLongitude\tElevation(m)\tIcon\tForecolor\tStyle\tBackcolor\tText\r\n"
                                   "Torre Alta de Transmissao\t1\t-23,55\t-46.25\t812\t300\tFF\t130\t-1\tum\\ndois\\x\r\n"
                                   "Oito\t1\t-23\t-46\t0\t1\t0\t0\r\n"
                                   "Nove\t0\t-22\t-45\t\t5\t\t\t\r\n"
                                   "Zero\t1\t0\t0\t5\t1\t0\t0\t0\r\n"
                                   "Vazia\t1\t\t-45\t5\t1\t0\t0\t0\r\n"
                                   "Grande\t99999\t-21\t-44\t1\t99999\t0\t7\t0\r\n"
                                   "Fora\t1\t95\t-44\t1\t1\t0\t0\t0\r\n");
    const ImportRead r = LoadUnit(path);
    EXPECT_FALSE(r.Refused);
    EXPECT_EQ(r.Label, L("u.txt (3 entradas), 2 linhas sem coordenadas ou altitude válidas")) << "Vazia and Fora";
    ASSERT_EQ(r.Entries.size(), 3u);
    const ImportEntry& a = r.Entries[0];
    EXPECT_EQ(a.ShownName, "Torre Alta de Transmissao");
    // The window shows the full name, but the record holds 20 characters, so "Torre Alta de
    // Transmissao" is cut in the middle of its last word. The latitude of this row is written with
    // a decimal comma and must read like one with a point.
    EXPECT_EQ(a.Record.Name, "Torre Alta de Transm");
    EXPECT_FLOAT_EQ(a.Record.Lat, -23.55f);
    EXPECT_FLOAT_EQ(a.Record.Lon, -46.25f);
    EXPECT_FLOAT_EQ(a.Record.Elev, 812);
    // An icon number is stored less 1, split between a byte and a page bit in Flags. For 300, 299
    // is 256 + 43: the byte is 43 and the page is 1. Flags is then 1 for enabled plus 2 for the
    // page, which makes 3.
    EXPECT_EQ(a.Record.Flags, 3) << "enabled, page 1";
    EXPECT_EQ(a.IconByte, 43);
    EXPECT_EQ(a.Record.ForeColor, 0xFF);
    EXPECT_EQ(a.Record.Style, 130);
    EXPECT_EQ(a.Record.BackColor, 0xFFFFFF) << "-1 reads as white";
    // The two characters \n turn into CR LF. A backslash before another letter, as in \x, stays as
    // it was written.
    EXPECT_EQ(a.Text, "um\r\ndois\\x");
    EXPECT_EQ(a.Record.Locked, 0);
    const ImportEntry& b = r.Entries[1];
    EXPECT_EQ(b.ShownName, "Nove") << "8 fields skipped, 9 kept";
    EXPECT_EQ(b.Record.Flags, 0);
    EXPECT_EQ(b.IconByte, 4);
    EXPECT_EQ(b.Text, "");
    const ImportEntry& c = r.Entries[2];
    EXPECT_EQ(c.ShownName, "Grande");
    // 99999 does not fit in 16 bits. The enabled field and the icon field are both read as 0, and
    // the row is kept because its position is valid.
    EXPECT_EQ(c.Record.Flags, 0) << "a 16-bit overflow leaves 0";
    EXPECT_EQ(c.IconByte, 0);
}

TEST(UnitImport, LabelsFileWrittenByHand) {
    // The fields are fore colour in hexadecimal, latitude, longitude, name, box mark and back
    // colour. Quotes keep the comma of "Um, dois" inside the name. The row at (0, 0) and the one
    // with two fields give no entry, so four of the six rows remain.
    const std::string path = Write("r.dat",
                                   "\r\n"
                                   "FF,-23.5,-46.5,\"Um, dois\",0,FF00\r\n"
                                   "FF,-22.5,-45.5,Caixa,1,FF00\r\n"
                                   "FF,-21.5,-44.5,Vazio,0\r\n"
                                   "FF,-20.5,-43.5,Branco,0,-1\r\n"
                                   "FF,0,0,Zero,0,0\r\n"
                                   "FF,-20\r\n");
    const ImportRead r = LoadUnit(path);
    EXPECT_FALSE(r.Refused) << "an empty first line: no header test";
    ASSERT_EQ(r.Entries.size(), 4u);
    EXPECT_EQ(r.Entries[0].ShownName, "Um, dois");
    EXPECT_EQ(r.Entries[0].Record.BackColor, 0xFF00);
    EXPECT_EQ(r.Entries[0].Record.Flags, 1);
    EXPECT_EQ(IconNumber(r.Entries[0].Record.Flags, r.Entries[0].IconByte), 1);
    // A box mark of 1 sets Style 1 and overrides the row's own back colour FF00 with the
    // complement of the fore colour: FFFFFF less 0000FF is FFFF00. A row without a back colour,
    // such as "Vazio", gets the same complement.
    EXPECT_EQ(r.Entries[1].Record.Style, 1);
    EXPECT_EQ(r.Entries[1].Record.BackColor, 0xFFFF00) << "the complement of the fore colour";
    EXPECT_EQ(r.Entries[2].Record.BackColor, 0xFFFF00);
    EXPECT_EQ(r.Entries[3].Record.BackColor, 0xFFFFFF);
}

TEST(UnitImport, KmlFileWrittenByHand) {
    // The placemarks cover a line break inside the coordinates, an entity escaped twice, a missing
    // name and elevation, a byte that is not UTF-8, and tags in capitals. "Zero" stands at (0, 0)
    // and is dropped uncounted in spite of its elevation of 100. "Fora" has latitude -95 and is
    // the one counted.
    const std::string kml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><kml><Document><name>Pasta</name>"
        "<Placemark><name>  Caf\xC3\xA9 &amp;amp; P\xC3\xA3o</name><Point><coordinates>-46.5,\r\n -23.25,812.5"
        "</coordinates></Point></Placemark>"
        "<Placemark><coordinates>-45,-22</coordinates></Placemark>"
        "<Placemark><name>Zero</name><coordinates>0,0,100</coordinates></Placemark>"
        "<Placemark><name>Ruim \xFF</name><coordinates>-44,-21,1</coordinates></Placemark>"
        "<PLACEMARK><NAME>Fora</NAME><COORDINATES>-44,-95,1</COORDINATES></PLACEMARK>"
        "</Document></kml>";
    const std::string path = Write("k.kml", kml);
    const ImportRead r = LoadUnitKml(path);
    EXPECT_EQ(r.Label, L("k.kml (3 entradas), 1 marcador sem coordenadas ou altitude válidas")) << "Fora";
    ASSERT_EQ(r.Entries.size(), 3u);
    EXPECT_EQ(r.Entries[0].ShownName, L("Café & Pão")) << "UTF-8 from the declaration on, entities until none";
    EXPECT_FLOAT_EQ(r.Entries[0].Record.Lon, -46.5f);
    EXPECT_FLOAT_EQ(r.Entries[0].Record.Lat, -23.25f);
    EXPECT_FLOAT_EQ(r.Entries[0].Record.Elev, 812.5f);
    EXPECT_EQ(r.Entries[0].Record.ForeColor, 0xFFFFFF);
    EXPECT_EQ(r.Entries[0].Record.Flags, 1);
    EXPECT_EQ(r.Entries[1].ShownName, "") << "the folder's name was taken by the first placemark";
    EXPECT_EQ(r.Entries[2].ShownName, "Ruim ?") << "invalid UTF-8";
}

TEST(UnitImport, ExportThenImportReturnsWhatEachFormatHolds) {
    NetworkTables t = MakeNetTables(1, 2, 1);
    t.Units[1].Name = FixedWidthText("Alfa, Beta", UnitNameWidth);
    t.Units[1].Lat = -23.125f;
    t.Units[1].Lon = -46.75f;
    t.Units[1].Elev = 640.5f;
    t.Units[1].Flags = 0;
    t.Units[1].ForeColor = 0x12AB34;
    t.Units[1].BackColor = 0x00FF00;
    t.Units[1].Style = 0;
    // The call writes the icon's page into Flags as well as the byte, so it has to come after
    // Flags is set to 0. Set the other way round, page 1 of icon 300 would be lost.
    EncodeIconNumber(300, t.Units[1].Flags, t.UnitIconByte[1]);
    t.UnitText[1] = "linha 1\r\nlinha 2";
    std::string error;
    const std::string d = Dir();
    for (const char* name : {"rt.txt", "rt.dat", "rt.kml"}) {
        SCOPED_TRACE(name);
        const std::string path = d + name;
        ASSERT_EQ(ExportUnitFile(path, t, {1}, error), ExportResult::Written);
        const UnitFileFormat f = UnitFileFormatOf(path);
        const ImportRead r = f == UnitFileFormat::Kml ? LoadUnitKml(path) : LoadUnit(path);
        ASSERT_EQ(r.Entries.size(), 1u);
        const ImportEntry& e = r.Entries[0];
        EXPECT_FLOAT_EQ(e.Record.Lat, t.Units[1].Lat);
        EXPECT_FLOAT_EQ(e.Record.Lon, t.Units[1].Lon);
        // The text format brings back the whole record, the icon and the description, so the
        // records are compared in one go. Labels hold the position, the two colours and a name
        // whose comma turned into a full stop. From KML the name, position and elevation are
        // compared.
        if (f == UnitFileFormat::Text) {
            EXPECT_EQ(e.Record, t.Units[1]);
            EXPECT_EQ(e.IconByte, t.UnitIconByte[1]);
            EXPECT_EQ(e.Text, t.UnitText[1]);
        } else if (f == UnitFileFormat::Labels) {
            EXPECT_EQ(e.ShownName, "Alfa. Beta");
            EXPECT_EQ(e.Record.ForeColor, t.Units[1].ForeColor);
            EXPECT_EQ(e.Record.BackColor, t.Units[1].BackColor);
        } else {
            EXPECT_EQ(e.Record.Name, t.Units[1].Name);
            EXPECT_FLOAT_EQ(e.Record.Elev, t.Units[1].Elev);
        }
    }
}

TEST(UnitImport, HostileFilesGiveARefusalAndNoEntries) {
    const std::string d = Dir();
    struct Case {
        const char* what;
        std::string path;
        bool refused;
        bool missing;
    };
    const std::string fifo = d + "fifo.txt";
    // Nobody writes to this FIFO, so a loader that simply opened it for reading would wait for
    // ever and hang the test. It has to notice the kind of file first.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = d + "big.kml";
    ASSERT_TRUE(test::WriteFileBytes(big, std::string(10'000'001, ' ')));
    // Refused and Missing are separate answers. A folder, a FIFO, a file that is too big or a
    // wrong header is refused; a path with no file is missing; an empty file is neither and just
    // gives no entries.
    const std::vector<Case> cases = {
        {"a folder", d, true, false},
        {"a FIFO", fifo, true, false},
        {"a file of 10 MB", big, true, false},
        {"another header", Write("h.txt", "Name\tx\r\nA\t1\t-1\t-1\t0\t1\t0\t0\t0\r\n"), true, false},
        {"no labels header", Write("h.dat", "Labels\r\nFF,-1,-1,A,0,0\r\n"), true, false},
        {"no file", d + "Estações", false, true},
        {"an empty file", Write("e.txt", ""), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportRead r = UnitFileFormatOf(c.path) == UnitFileFormat::Kml ? LoadUnitKml(c.path) : LoadUnit(c.path);
        EXPECT_TRUE(r.Entries.empty());
        EXPECT_EQ(r.Refused, c.refused);
        EXPECT_EQ(r.Missing, c.missing);
    }
    EXPECT_EQ(LoadUnit(d + "Estações").Label, L("Estações (0 entradas)"));
    // Control characters leave names.
    const ImportRead r = ParseUnitFile("unit\r\nA\x01\x02" "B\t1\t-1\t-1\t0\t1\t0\t0\t0\r\n", false, "x");
    // The literal in the call above is split after \x02 because a hexadecimal escape takes in all
    // the hexadecimal digits that follow, and B is one of them.
    ASSERT_EQ(r.Entries.size(), 1u);
    EXPECT_EQ(r.Entries[0].ShownName, "AB");
}

// ---- The window ---------------------------------------------------------------------------------------

struct ImportScope {
    NetworkTables tables = MakeNetTables(1, 4, 1);
    std::string path;
    // The import window loads the file that the setting UnitFile names as it is constructed. An
    // ImportScope therefore has to exist before the window, and it leaves four unit slots and a
    // file of three entries to work with.
    ImportScope() {
        path = Write("janela.txt", "unit\r\nNovo Um\t1\t-1\t-2\t3\t1\t0\t0\t0\r\nNovo Dois\t1\t-4\t-5\t6\t1\t0\t0\t0\r\n"
                                   "Novo Tres\t1\t-7\t-8\t9\t1\t0\t0\t0\r\n");
        SaveSettingValue("UnitFile", *PathToFileText(path));
        test::ScriptedUi().Clear();
    }
};

TEST(FrmUnitEx, EntriesLaidOverSlotsReachTheCopyOnlyAtOk) {
    ImportScope s;
    const NetworkTables before = s.tables;
    {
        frmUnitEx w(nullptr, s.tables);
        EXPECT_EQ(FromQ(w.windowTitle()), L("Importar estações"));
        ASSERT_EQ(w.List2->count(), 3);
        EXPECT_EQ(FromQ(w.Label2->text()), "janela.txt (3 entradas)");
        // The current row on the left is the first slot to fill, and the entries selected on the
        // right go into consecutive slots from there. Entries 0 and 2 land in rows 2 and 3, which
        // are units 3 and 4; the gap left by entry 1 is closed.
        w.List1->setCurrentRow(2);
        w.List2->item(0)->setSelected(true);
        w.List2->item(2)->setSelected(true);
        EXPECT_TRUE(w.Command2->isEnabled());
        EXPECT_EQ(FromQ(w.Label4->text()), L("2 estações selecionadas para importação"));
        w.Command2_Click();
        EXPECT_EQ(FromQ(w.List1->item(2)->text()), "Novo Um");
        EXPECT_EQ(FromQ(w.List1->item(3)->text()), "Novo Tres");
        w.show();
        EXPECT_TRUE(w.grab().save(QString::fromStdString(test::ArtifactDir() + "/frmUnitEx_laid.png")));
        // Too many for the slots left: the warning and "<-" disabled.
        w.List1->setCurrentRow(3);
        // Both entries are still selected. From row 3 they would need units 4 and 5, and the
        // tables end at 4, so the button goes off until the selection or the row changes.
        EXPECT_FALSE(w.Command2->isEnabled());
        EXPECT_NE(FromQ(w.Label4->text()).find(L("** Seleção de estações deemasiadamente grande ! **")), std::string::npos);
        EXPECT_TRUE(w.grab().save(QString::fromStdString(test::ArtifactDir() + "/frmUnitEx_warning.png")));
        // The window lays entries over its own copy and shows them from there. The caller's tables
        // are written when mnuApply is triggered, which is why the next line comes before the
        // checks on s.tables.
        EXPECT_EQ(s.tables, before) << "nothing before OK";
        w.mnuApply->trigger();
    }
    EXPECT_EQ(TrimText(s.tables.Units[3].Name), "Novo Um");
    EXPECT_FLOAT_EQ(s.tables.Units[4].Lat, -7);
    EXPECT_EQ(s.tables.Units[1], before.Units[1]);
    EXPECT_EQ(s.tables.NetRole, before.NetRole);
}

TEST(FrmUnitEx, CancelExitEscAndTheCloseBoxChangeNothing) {
    const std::vector<std::pair<const char*, std::function<void(frmUnitEx&)>>> ways = {
        {"&Cancelar", [](frmUnitEx& w) { w.mnuCancel->trigger(); }},
        {"&Sair", [](frmUnitEx& w) { w.mnuExit->trigger(); }},
        {"Esc", [](frmUnitEx& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box", [](frmUnitEx& w) { w.close(); }},
    };
    // Each way of leaving gets a new scope and window. An entry is laid over a slot first, so
    // there is a change to throw away; without it the comparison at the end would prove nothing.
    for (const auto& [what, leave] : ways) {
        SCOPED_TRACE(what);
        ImportScope s;
        const NetworkTables before = s.tables;
        frmUnitEx w(nullptr, s.tables);
        w.show();
        w.List2->item(0)->setSelected(true);
        w.Command2_Click();
        leave(w);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(s.tables, before);
    }
}

TEST(FrmUnitEx, AnInvalidFileIsSaidOnceAndLoadsNothing) {
    ImportScope s;
    const std::string bad = Write("ruim.txt", "nada\r\n");
    frmUnitEx w(nullptr, s.tables);
    // The constructor has already loaded the three entries of the scope's file. Clearing here
    // makes the prompts below belong to the load of the bad file alone, and the count of 0 shows
    // that a refused file also empties the list.
    test::ScriptedUi().Clear();
    test::ScriptedUi().fileAnswers = {bad};
    w.mnuLoad_Click();
    EXPECT_EQ(test::ScriptedUi().prompts.front().kind, "open");
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), "Arquivo de estações inválido\r\nruim.txt (cabeçalho desconhecido)");
    EXPECT_EQ(w.List2->count(), 0);
    // A cancelled dialog keeps the entries.
    test::ScriptedUi().Clear();
    w.LoadFile(s.path);
    ASSERT_EQ(w.List2->count(), 3);
    // No file answer is left in the script, which the open dialog takes as a cancel. The entries
    // loaded just above must survive it.
    w.mnuLoad_Click();
    EXPECT_EQ(w.List2->count(), 3);
}

TEST(FrmUnitEx, TheUnitWindowsImportButtonOpensItOverTheCopy) {
    ImportScope s;
    InitNetTables(1, 3, 1);
    CurrentUnit = 1;
    frmUnit unitWindow;
    // The click below opens the import window as a modal dialog, which would wait for a user. This
    // runner takes its place, works the window and returns its result. The lambda returns an int,
    // so a failed check has to be an EXPECT followed by a plain return.
    SetModalRunner([](QDialog& d) {
        auto* w = qobject_cast<frmUnitEx*>(&d);
        EXPECT_NE(w, nullptr);
        if (!w) return int(QDialog::Rejected);
        w->List1->setCurrentRow(1);
        w->List2->item(1)->setSelected(true);
        w->Command2_Click();
        w->mnuApply->trigger();
        return int(d.result());
    });
    unitWindow.Command13->click();
    // The runner is global. Left in place, it would also be handed the dialogs of later tests.
    SetModalRunner(nullptr);
    // An entry passes through three copies: the import window's, the unit window's Edit and the
    // open network's Units. Applying the import fills the second one; the third still has the
    // default name until the unit window's own Command2_Click.
    EXPECT_EQ(TrimText(unitWindow.Edit.Tables.Units[2].Name), "Novo Dois");
    EXPECT_EQ(FromQ(unitWindow.List1->item(1)->text()), "Novo Dois") << "the unit window loads again";
    EXPECT_EQ(TrimText(Units[2].Name), TrimText(DefaultUnitName(2))) << "the open network waits for the unit window's OK";
    unitWindow.Command2_Click();
    EXPECT_EQ(TrimText(Units[2].Name), "Novo Dois");
    // Committing the change marks the open network as modified. The flag is global, so it is put
    // back for the tests that follow.
    NetModified = false;
}

}  // namespace

// ---- Bounds: entity references, hostile values, long texts, line ends -------------------------------

namespace {

// The entity rule as written: one kind after the other, each searched without regard to letter
// case and replaced again until none is left.
std::string EntitiesByTheRule(std::string s) {
    // The order of the kinds matters. With &amp; done first, "&amp;lt;" becomes "&lt;" and then
    // "<". Were it done last, the result would stop at "&lt;".
    const std::pair<std::string, std::string> kinds[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&quot;", "\""}};
    // The search runs on a copy in small letters, which has the same length, so the position found
    // is valid in s. Each replacement shortens the text, so the loop ends. The lowering is
    // repeated for every replacement, which is acceptable for the short texts used here.
    for (const auto& [from, to] : kinds)
        for (size_t at; (at = LowerAscii(s).find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    return s;
}

TEST(UnitImport, EntityReplacementInOnePassEqualsTheRuleOnEveryShortText) {
    const std::string alphabet = "&ampltg;osqu";
    size_t tried = 0;
    std::string s;
    // Every text of up to 5 characters over the letters of the references.
    std::function<void(size_t)> every = [&](size_t left) {
        // The lambda checks the text as it stands, then appends each letter in turn, calls itself
        // with one less to go, and takes the letter off again. s is shared by all the levels, so
        // each push needs its pop.
        ++tried;
        ASSERT_EQ(ReplaceKmlEntities(s), EntitiesByTheRule(s)) << s;
        if (left == 0) return;
        for (char c : alphabet) {
            s.push_back(c);
            every(left - 1);
            s.pop_back();
            // An ASSERT that fails inside a lambda returns from that call alone. Without this test
            // the outer levels would go on and report thousands of further failures.
            if (HasFatalFailure()) return;
        }
    };
    every(5);
    // The alphabet has 12 characters, so texts of 0 to 5 characters number 1 + 12 + 144 + 1728 +
    // 20736 + 248832 = 271453. A changed alphabet or depth needs a new figure here.
    EXPECT_EQ(tried, 271453u);
    // Longer texts made of pieces of references, in both cases (fixed seed).
    const std::vector<std::string> pieces = {"&", "amp;", "AMP;", "lt;", "gt;", "apos;", "quot;", "Quot;",
                                             "a",  "m",    "p",    ";",   "l",   "q",     "&amp",  "&AmP;"};
    uint32_t seed = 12345;
    // The next value comes from unsigned arithmetic, whose wrap-around is defined, so every run
    // sees the same texts. The callers shift down the high bits, as the low bits of such a
    // generator repeat after short periods. The top 4 bits plus 1 give 1 to 16 pieces.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int k = 0; k < 20000; ++k) {
        std::string t;
        const int n = int(next() >> 28) + 1;
        for (int i = 0; i < n; ++i) t += pieces[(next() >> 24) % pieces.size()];
        ASSERT_EQ(ReplaceKmlEntities(t), EntitiesByTheRule(t)) << t;
    }
    // The text shrinks one reference at a time: "&amp;amp;amp;lt;", "&amp;amp;lt;", "&amp;lt;",
    // "&lt;", "<". A single pass that never looked back at the "&" it had just produced would stop
    // after the first step.
    EXPECT_EQ(ReplaceKmlEntities("&amp;amp;amp;lt;"), "<");
    EXPECT_EQ(ReplaceKmlEntities("A &AMP;Quot;B&quot;"), "A \"B\"");
}

TEST(UnitImport, HostileValuesAreSkippedAndCountedNeverStoredAsNumbers) {
    struct Row {
        const char* what;
        std::string lat, lon, elev;
        bool kept;
        float elevM;
    };
    // The limits are those of a float, which is what a unit stores. 1e39 is finite as a double but
    // above the float maximum of about 3.4e38, so it is rejected, while 3e38 fits. 5E-49 and
    // -1e-46 lie below the smallest float and round to 0, so with 0 as the other coordinate they
    // count as no position; 1e-30 is still held.
    const std::vector<Row> rows = {
        {"plain", "-23.5", "-46.5", "800", true, 800},
        {"empty elevation", "-23.5", "-46.5", "", true, 0},
        {"latitude abc", "abc", "-46.5", "1", false, 0},
        {"longitude abc", "-23.5", "abc", "1", false, 0},
        {"latitude nan", "nan", "-46.5", "1", false, 0},
        {"longitude inf", "-23.5", "inf", "1", false, 0},
        {"latitude 1e39", "1e39", "-46.5", "1", false, 0},
        {"empty latitude", "", "-46.5", "1", false, 0},
        {"empty longitude", "-23.5", "", "1", false, 0},
        {"elevation abc", "-23.5", "-46.5", "abc", false, 0},
        {"elevation nan", "-23.5", "-46.5", "nan", false, 0},
        {"elevation inf", "-23.5", "-46.5", "inf", false, 0},
        {"elevation 1e39, finite only as a double", "-23.5", "-46.5", "1e39", false, 0},
        {"elevation -1e39", "-23.5", "-46.5", "-1e39", false, 0},
        {"elevation 3e38 fits a float", "-23.5", "-46.5", "3e38", true, 3e38f},
        {"a point and digits", "-.5", ".25", "1.5", true, 1.5f},
        {"latitude 0 with a longitude", "0", "-46.5", "1", true, 1},
        {"both 0: no position, not counted", "0", "0", "1", false, 0},
        // (0, 0) as the unit stores it, in floats: no position either.
        {"5E-49 and 0, stored at (0, 0): not counted", "5E-49", "0", "1", false, 0},
        {"0 and -1e-46, stored at (0, 0): not counted", "0", "-1e-46", "1", false, 0},
        {"1e-30 and 0, which a float holds", "1e-30", "0", "1", true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Whether a dropped row must be counted is read from its description: "not counted" in the
        // text means BadLines stays 0. The wording of those rows is therefore part of the test and
        // cannot be changed freely.
        const bool counted = !row.kept && std::string(row.what).find("not counted") == std::string::npos;
        // The unit text file: the fields as they stand; the other numeric fields hostile too.
        for (const std::string& other : {std::string("1"), std::string("nan"), std::string("1e39"), std::string("abc"),
                                         std::string("")}) {
            // The enabled, icon, style and colour fields take the values of `other` in turn. A bad
            // value there may neither drop the row nor add to the count; the position and the
            // elevation alone decide.
            const std::string line = "Um\t" + other + "\t" + row.lat + "\t" + row.lon + "\t" + row.elev + "\t" + other +
                                     "\t" + other + "\t" + other + "\t" + other + "\r\n";
            const ImportRead r = ParseUnitFile("unit\r\n" + line, false, "x.txt");
            ASSERT_EQ(r.Entries.size(), row.kept ? 1u : 0u) << line;
            EXPECT_EQ(r.BadLines, counted ? 1 : 0) << line;
            if (row.kept) {
                const UnitRecord& u = r.Entries[0].Record;
                EXPECT_TRUE(std::isfinite(u.Elev) && std::isfinite(u.Lat) && std::isfinite(u.Lon));
                EXPECT_FLOAT_EQ(u.Elev, row.elevM);
                EXPECT_FLOAT_EQ(u.Lat, float(ImportNumber(row.lat)));
            }
        }
        // The same position in a KML placemark.
        const std::string kml = "<kml><Placemark><name>Um</name><coordinates>" + row.lon + "," + row.lat + "," + row.elev +
                                "</coordinates></Placemark></kml>";
        // KML puts the longitude first. An empty elevation leaves a comma at the end of the
        // coordinates, which must read as elevation 0 just as the empty field does in the text
        // file.
        const ImportRead k = ParseUnitKml(kml, "x.kml");
        ASSERT_EQ(k.Entries.size(), row.kept ? 1u : 0u) << kml;
        EXPECT_EQ(k.BadLines, counted ? 1 : 0) << kml;
        if (row.kept) {
            EXPECT_FLOAT_EQ(k.Entries[0].Record.Elev, row.elevM);
        }
    }
    // The labels file takes no elevation; its position fields follow the same rule.
    const ImportRead labels =
        ParseUnitFile("Vantrel Labels\r\nFF,abc,-46,A,0,0\r\nFF,-23,nan,B,0,0\r\nFF,1e39,-46,C,0,0\r\nFF,-23,-46,D,0,0\r\n"
                      "FF,5E-49,0,E,0,0\r\n",
                      true, "r.dat");
    // A, B and C each have a coordinate that is not a finite float, which makes the 3 of the
    // label. E rounds to (0, 0) and is dropped without being counted, so D is left.
    ASSERT_EQ(labels.Entries.size(), 1u);
    EXPECT_EQ(labels.Entries[0].ShownName, "D");
    EXPECT_EQ(labels.Label, L("r.dat (1 entradas), 3 linhas sem coordenadas ou altitude válidas"));
}

TEST(UnitImport, TenMegabytesOfEntityReferencesReadInLinearTime) {
    const std::string head = "<kml><Placemark><name>", tail = "</name><coordinates>-46,-23,5</coordinates></Placemark></kml>";
    // The room is what the limit allows less one byte, the head and the tail. The loop below adds
    // whole references of 5 characters, so the file ends up just under the limit and has to be
    // accepted.
    const size_t room = size_t(kReadWholeFileLimit) - 1 - head.size() - tail.size();
    std::string kml = head;
    kml.reserve(size_t(kReadWholeFileLimit));
    for (size_t i = 0; i + 5 <= room; i += 5) kml += "&amp;";
    kml += tail;
    ASSERT_LT(kml.size(), size_t(kReadWholeFileLimit));
    const std::string path = Write("entidades.kml", kml);
    const auto start = std::chrono::steady_clock::now();
    const ImportRead r = LoadUnitKml(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The time is printed and not checked, as a fixed bound would fail on a slow machine. A
    // replacement that started over after every reference would show as a run without a sensible
    // end.
    std::printf("LoadUnitKml of %zu bytes of \"&amp;\": %.3f s\n", kml.size(), seconds);
    ASSERT_EQ(r.Entries.size(), 1u);
    // Each reference of 5 characters gives one "&", so the name has room / 5 of them. The full
    // name is kept for showing, and the record takes the first UnitNameWidth characters.
    EXPECT_EQ(r.Entries[0].ShownName, std::string((room / 5), '&'));
    EXPECT_EQ(r.Entries[0].Record.Name, std::string(UnitNameWidth, '&'));
    // The window lists the entry and draws.
    {
        NetworkTables tables = MakeNetTables(1, 2, 1);
        const auto shown = std::chrono::steady_clock::now();
        frmUnitEx w(nullptr, tables);
        // The constructor loads whatever file an earlier test left in the setting, so the file is
        // loaded here by name. The count of 1 below shows that a load replaces the entries already
        // listed.
        w.LoadFile(path);
        w.show();
        const QImage shot = w.grab().toImage();
        std::printf("The import window with that entry, loaded and drawn: %.3f s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count());
        ASSERT_EQ(w.List2->count(), 1);
        EXPECT_FALSE(shot.isNull());
    }
    // A name of 1 MB in a unit text file.
    const std::string big(1'000'000, 'N');
    // A unit text file with one enormous field goes through the same cut: the name in the record
    // is UnitNameWidth characters long however much the line holds.
    const ImportRead t = ParseUnitFile("unit\r\n" + big + "\t1\t-23\t-46\t0\t1\t0\t0\t0\r\n", false, "x.txt");
    ASSERT_EQ(t.Entries.size(), 1u);
    EXPECT_EQ(t.Entries[0].Record.Name, std::string(UnitNameWidth, 'N'));
    // One byte more than a file may hold: refused, and the label says why.
    ASSERT_TRUE(test::WriteFileBytes(path, kml + std::string(kReadWholeFileLimit - kml.size(), ' ')));
    const ImportRead big2 = LoadUnitKml(path);
    EXPECT_TRUE(big2.Refused);
    EXPECT_EQ(big2.Reason, L("grande demais"));
    EXPECT_EQ(big2.Label, L("entidades.kml (0 entradas): grande demais"));
}

TEST(UnitImport, ALongDescriptionIsCutToWhatTheNetworkSavesAndTheLabelSaysSo) {
    // 40,000 characters with "\n" escapes: 10,000 lines of "abc" and the escape.
    std::string text;
    // Each turn adds 5 characters, which makes 40,000 in all. The escape's two characters become
    // CR and LF, so the decoded text has the same length, with a line end at every fifth
    // character.
    for (int i = 0; i < 8000; ++i) text += "abc\\n";
    const ImportRead r = ParseUnitFile("unit\r\nLonga\t1\t-23\t-46\t0\t1\t0\t0\t0\t" + text + "\r\nCurta\t1\t-22\t-45\t0\t1\t0\t0\t0\tok\r\n",
                                       false, "d.txt");
    ASSERT_EQ(r.Entries.size(), 2u);
    EXPECT_EQ(r.CutTexts, 1);
    EXPECT_EQ(r.Label, L("d.txt (2 entradas), 1 descrição longa demais cortada"));
    const std::string& cut = r.Entries[0].Text;
    // The cut falls at MaxNetFileText, or one character earlier when it would otherwise part a CR
    // from its LF. That is why two lengths are allowed and the last character may not be CR.
    EXPECT_LE(cut.size(), MaxNetFileText);
    EXPECT_GE(cut.size(), MaxNetFileText - 1);
    EXPECT_NE(cut.back(), '\r') << "never between CR and LF";
    EXPECT_EQ(cut.substr(0, 10), "abc\r\nabc\r\n");
    EXPECT_EQ(r.Entries[1].Text, "ok");

    // Through the window: laid over a slot and OK, the network saves and reads back the cut text.
    NetworkTables tables = MakeNetTables(1, 2, 1);
    const std::string path = Write("d.txt", "unit\r\nLonga\t1\t-23\t-46\t0\t1\t0\t0\t0\t" + text + "\r\n");
    // The setting has to be written before the window is made, because the constructor reads it to
    // choose the file it loads.
    SaveSettingValue("UnitFile", *PathToFileText(path));
    {
        frmUnitEx w(nullptr, tables);
        EXPECT_EQ(FromQ(w.Label2->text()), L("d.txt (1 entradas), 1 descrição longa demais cortada"));
        w.resize(w.size());
        w.show();
        const int lineH = w.Label2->fontMetrics().height();
        EXPECT_GE(w.Label2->height(), 2 * lineH) << "the label wraps";
        EXPECT_GE(w.List2->y(), w.Label2->geometry().bottom()) << "the list starts below the label";
        const QImage shot = w.grab().toImage();
        EXPECT_TRUE(shot.save(QString::fromStdString(test::ArtifactDir() + "/frmUnitEx_cut.png")));
        // The label's second line is drawn: dark text pixels below its first line.
        const QRect second(w.Label2->x(), w.Label2->y() + lineH, w.Label2->width(), lineH);
        // A label can be tall enough and still draw nothing on its second line, so the picture
        // itself is examined. Pixels with a gray value under 100 count as text, and more than 20
        // of them are asked for so that a few stray ones do not pass.
        int dark = 0;
        for (int y = second.top(); y <= second.bottom() && y < shot.height(); ++y)
            for (int x = second.left(); x <= second.right() && x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(dark, 20);
        w.List2->item(0)->setSelected(true);
        w.Command2_Click();
        w.mnuApply->trigger();
    }
    ASSERT_EQ(tables.UnitText[1], cut.substr(0, tables.UnitText[1].size()));
    InitNetTables(1, 2, 1);
    // WriteBinaryNetwork saves the open network, so the tables are put into TheNetwork first. The
    // absence of any message shows that the cut text is within what the writer takes without
    // complaint.
    TheNetwork.Tables = tables;
    const std::string net = Dir() + "cortada.net";
    test::ScriptedUi().Clear();
    EXPECT_TRUE(WriteBinaryNetwork(net));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    // The long description is taken out of the global network again before the next test.
    InitNetTables(1, 2, 1);
}

TEST(UnitImport, NamesWithControlBytesExportAndImportBackInPlace) {
    // Written raw, a tab would shift the fields of a text line and a CR or LF would break the line
    // in two. The name with a NUL is built with its length, 8, because a plain literal would end
    // at the NUL.
    NetworkTables t = MakeNetTables(1, 6, 1);
    const std::vector<std::string> names = {"tab\there", "cr\rhere", "lf\nhere", std::string("nul\0here", 8),
                                            "c1 \x80\x81\x8D\x9F", "crlf\r\nhere"};
    std::vector<int> all;
    for (int u = 1; u <= 6; ++u) {
        // Every unit gets its own position, for example (-21.5, -41.25) for unit 1. A name that
        // split its line or moved its fields would then show as a wrong coordinate as well as a
        // wrong count.
        t.Units[size_t(u)].Name = FixedWidthText(names[size_t(u - 1)], UnitNameWidth);
        t.Units[size_t(u)].Lat = -20.5f - float(u);
        t.Units[size_t(u)].Lon = -40.25f - float(u);
        t.Units[size_t(u)].Elev = 100.0f * float(u);
        t.Units[size_t(u)].Flags = 1;
        all.push_back(u);
    }
    std::string error;
    const std::string d = Dir();
    for (const char* file : {"nomes.txt", "nomes.dat", "nomes.kml"}) {
        SCOPED_TRACE(file);
        const std::string path = d + file;
        ASSERT_EQ(ExportUnitFile(path, t, all, error), ExportResult::Written) << error;
        const ImportRead r = UnitFileFormatOf(path) == UnitFileFormat::Kml ? LoadUnitKml(path) : LoadUnit(path);
        ASSERT_EQ(r.Entries.size(), 6u) << r.Label;
        EXPECT_EQ(r.BadLines, 0);
        for (int u = 1; u <= 6; ++u) {
            const ImportEntry& e = r.Entries[size_t(u - 1)];
            SCOPED_TRACE(u);
            EXPECT_FLOAT_EQ(e.Record.Lat, t.Units[size_t(u)].Lat);
            EXPECT_FLOAT_EQ(e.Record.Lon, t.Units[size_t(u)].Lon);
            // The cast matters where char is signed: bytes from 0x80 up would be negative and fail
            // the comparison although they are allowed. Control characters have become something
            // else by now, as the tab in "tab here" has become a blank.
            for (char c : e.ShownName) EXPECT_GE(static_cast<unsigned char>(c), 32u);
        }
        EXPECT_EQ(TrimText(r.Entries[0].Record.Name), "tab here");
    }
}

TEST(UnitImport, ALoneCrEndsALineAsCrLfAndLfDo) {
    const std::string lines[] = {"unit", "A\t1\t-1\t-2\t0\t1\t0\t0\t0", "B\t1\t-3\t-4\t0\t1\t0\t0\t0",
                                 "C\t1\t-5\t-6\t0\t1\t0\t0\t0"};
    // All the line ends must give the same three entries. The last longitude is checked because it
    // lies in the final line, which is wrong or lost if an earlier line end is missed. On failure
    // the code of the first end character is shown, since the character itself would be invisible.
    for (const char* end : {"\r", "\n", "\r\n"}) {
        std::string bytes;
        for (const std::string& l : lines) bytes += l + end;
        const ImportRead r = ParseUnitFile(bytes, false, "x.txt");
        ASSERT_EQ(r.Entries.size(), 3u) << int(end[0]);
        EXPECT_FLOAT_EQ(r.Entries[2].Record.Lon, -6);
        EXPECT_EQ(r.BadLines, 0);
    }
    // Mixed, without a final line end.
    const ImportRead m = ParseUnitFile(lines[0] + "\r" + lines[1] + "\r\n" + lines[2] + "\n" + lines[3], false, "x.txt");
    // The four lines are joined by CR, CR LF and LF, and the last has no end. It must still be
    // read as an entry.
    EXPECT_EQ(m.Entries.size(), 3u);
}

}  // namespace

// gpsbabel's KML of 3 waypoints, a route and a 500-point track, in each of its output modes: only
// placemarks of one Point are stations, and the Point placemarks gpsbabel adds for each route and
// track point (its "Points" folders under the route's or track's own) are left out and counted,
// with lines or without (lines=0).
TEST(UnitImport, GpsbabelKmlOfEveryOutputModeGivesItsWaypoints) {
    if (!test::gpsbabel::Present()) GTEST_SKIP() << "gpsbabel is not installed (scripts/deps installs it)";
    const std::string folder = test::TempDir() + "/Área de Trabalho/unidades gps/";
    QDir().mkpath(PathToQ(folder));
    for (const std::string& mode : test::gpsbabel::KmlModes()) {
        SCOPED_TRACE(mode);
        const std::string kml = folder + "ronda.kml";
        ASSERT_TRUE(test::gpsbabel::WriteKml(folder + "ronda.gpx", kml, mode, 500));
        const ImportRead r = LoadUnitKml(kml);
        ASSERT_FALSE(r.Refused) << r.Reason;
        std::vector<std::string> names;
        for (const ImportEntry& e : r.Entries) names.push_back(e.ShownName);
        EXPECT_EQ(names, (std::vector<std::string>{"Base", "Morro", "Antena"}));
        // With points=0 gpsbabel writes no placemarks for the route and track points. In the other
        // modes there are 4 from the route and 500 from the track, 504 to be left out and counted.
        const bool pointPlacemarks = mode != "kml,points=0";
        EXPECT_EQ(r.TrackPoints, pointPlacemarks ? 4 + 500 : 0) << r.Label;
        // The lines (route, track) are counted apart.
        EXPECT_EQ(r.Shapes, mode == "kml,lines=0" ? 0 : mode == "kml,track=1" ? 3 : 2) << r.Label;
    }
    // A placemark of a line, of a polygon: no station, each counted; the Points of a MultiGeometry
    // are stations.
    const std::string shapes = folder + "formas.kml";
    // The line and the polygon give no entry and count one shape each. "Duas" holds two Points in
    // one placemark and gives two entries of the same name, so the list has three entries from two
    // placemarks.
    ASSERT_TRUE(test::WriteFileBytes(
        shapes, "<kml><Document>"
                "<Placemark><name>Linha</name><LineString><coordinates>-43,-22 -43.1,-22.1</coordinates></LineString></Placemark>"
                "<Placemark><name>Area</name><Polygon><outerBoundaryIs><LinearRing><coordinates>-43,-22 -43.1,-22 -43,-22.1 -43,-22"
                "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>"
                "<Placemark><name>Duas</name><MultiGeometry><Point><coordinates>-44,-23</coordinates></Point>"
                "<Point><coordinates>-44.1,-23.1</coordinates></Point></MultiGeometry></Placemark>"
                "<Placemark><name>Torre</name><Point><coordinates>-45,-24,700</coordinates></Point></Placemark>"
                "</Document></kml>"));
    const ImportRead r = LoadUnitKml(shapes);
    ASSERT_EQ(r.Entries.size(), 3u);
    EXPECT_EQ(r.Entries[0].ShownName, "Duas");
    EXPECT_EQ(r.Entries[1].ShownName, "Duas");
    EXPECT_EQ(r.Entries[2].ShownName, "Torre");
    EXPECT_EQ(r.Shapes, 2);
    EXPECT_EQ(r.Label, L("formas.kml (3 entradas), 2 linhas, trilhas ou áreas deixadas de fora"));
    // The same shapes as ogr2ogr writes them: the marker standing on the trail's vertex, in the
    // trail's own folder, is a station of the user's like any other.
    const std::string ogr = test::gpsbabel::OgrKml(folder);
    // The skip ends the test at this point. The checks above have already run and count even where
    // ogr2ogr is missing.
    if (ogr.empty()) GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    const ImportRead o = LoadUnitKml(ogr);
    ASSERT_EQ(o.Entries.size(), 4u);
    EXPECT_EQ(o.Entries[0].ShownName, "Torre");
    EXPECT_FLOAT_EQ(o.Entries[0].Record.Elev, 700);
    EXPECT_EQ(o.Entries[1].ShownName, "Marco");
    EXPECT_EQ(o.Entries[2].ShownName, "Duas");
    EXPECT_EQ(o.Entries[3].ShownName, "Duas");
    EXPECT_EQ(o.Shapes, 1) << "the trail";
    EXPECT_EQ(o.BadLines, 0);
}

namespace {

// The waypoints of a GPS user's file through each writer: the waypoints come in each once, in
// the file's order, with their altitudes, and no route or track point does, though the route
// starts and ends on two waypoints and the track passes over the third.
TEST(UnitImport, WaypointsOnRoutesAndTracksComeInOnceThroughEveryWriter) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/rotas gps/";
    QDir().mkpath(PathToQ(folder));
    const std::string gpx = folder + "passeio.gpx";
    ASSERT_TRUE(test::gpsbabel::WriteWaypointRouteGpx(gpx));
    // `made` is false when the tool that writes the file is not there. `altitudes` is set for the
    // gpsbabel files and not for those of ogr2ogr, so the elevation is compared for the former
    // alone.
    struct Writer {
        std::string what;
        bool made;
        bool altitudes;   // the writer keeps the waypoints' elevations in the coordinates
    };
    std::vector<std::pair<Writer, std::string>> files;
    int n = 0;
    // The converter runs while the list is being filled, so all files exist before the first one
    // is read. The files are numbered, and the mode appears in the trace text.
    for (const std::string& mode : test::gpsbabel::EveryKmlMode()) {
        const std::string kml = folder + "gpsbabel " + std::to_string(++n) + ".kml";
        files.push_back({{"gpsbabel -o " + mode, test::gpsbabel::GpxToKml(gpx, kml, mode), true}, kml});
    }
    for (const std::string driver : {"KML", "LIBKML"}) {
        const std::string kml = folder + "ogr " + driver + ".kml";
        files.push_back({{"ogr2ogr -f " + driver, test::gpsbabel::OgrGpxToKml(gpx, kml, driver), false}, kml});
    }
    int made = 0;
    for (const auto& [w, kml] : files) {
        SCOPED_TRACE(w.what);
        if (!w.made) continue;   // the tool is not installed: its cases are not run
        ++made;
        const ImportRead r = LoadUnitKml(kml);
        ASSERT_FALSE(r.Refused) << r.Reason;
        std::vector<std::string> names;
        for (const ImportEntry& e : r.Entries) names.push_back(e.ShownName);
        // Comparing the whole list checks three things at once: no waypoint is missing, none comes
        // twice although the route and track pass over them, and the order is that of the file.
        ASSERT_EQ(names, (std::vector<std::string>{"Base", "Morro", "Antena"})) << r.Label;
        EXPECT_FLOAT_EQ(r.Entries[0].Record.Lat, -22.8996f) << "the latitude is read alone";
        EXPECT_FLOAT_EQ(r.Entries[1].Record.Lon, -43.187f);
        if (w.altitudes) {
            EXPECT_FLOAT_EQ(r.Entries[0].Record.Elev, 601);
        }
        EXPECT_EQ(r.BadLines, 0) << r.Label;
        EXPECT_NE(r.Label.find(L("(3 entradas)")), std::string::npos) << r.Label;
        // The number left out depends on the writer and may be 0. When there are such points, the
        // label has to give the same number that TrackPoints holds.
        if (r.TrackPoints > 0) {
            EXPECT_NE(r.Label.find(std::to_string(r.TrackPoints) + L(" pontos de trilhas ou rotas deixados de fora")),
                      std::string::npos)
                << r.Label;
        }
    }
    // One tool is enough for the test to count as run. It is skipped when neither could write a
    // file.
    if (made == 0) GTEST_SKIP() << "neither gpsbabel nor ogr2ogr is installed";
}

// A gx:Track's coordinates are "lon lat alt" apart by blanks, each tuple one vertex; pins on its
// vertices, in a folder under the track's, are the user's (no writer's mark says otherwise).
TEST(UnitImport, GxCoordSplitsOnBlanks) {
    // The first tuple is parted by blanks and the second by tabs, with one in front. P0 and P1
    // stand exactly on the two vertices, and Torre stands at the same place as P1. An import that
    // dropped points by comparing positions would lose some of the three.
    const std::string kml =
        "<kml><Document><Folder><name>Trilhas</name>"
        "<Placemark><name>Ronda</name><gx:Track><gx:coord>-43.5 -22.8996 601.00</gx:coord>"
        "<gx:coord>\t-43.6\t-22.7 5</gx:coord></gx:Track></Placemark>"
        "<Folder><name>Pontos</name>"
        "<Placemark><name>P0</name><Point><coordinates>-43.5,-22.8996,601</coordinates></Point></Placemark>"
        "<Placemark><name>P1</name><Point><coordinates>-43.6,-22.7,5</coordinates></Point></Placemark>"
        "</Folder></Folder>"
        "<Placemark><name>Torre</name><Point><coordinates>-43.6,-22.7,5</coordinates></Point></Placemark>"
        "</Document></kml>";
    const ImportRead r = ParseUnitKml(kml, "t.kml");
    ASSERT_EQ(r.Entries.size(), 3u) << r.Label;
    EXPECT_EQ(r.Entries[0].ShownName, "P0");
    EXPECT_FLOAT_EQ(r.Entries[0].Record.Lat, -22.8996f);
    EXPECT_EQ(r.Entries[2].ShownName, "Torre");
    // The pins lie under the track's folder and on its vertices, yet nothing marks them as made by
    // a writer, so none may be counted as a track point. The track itself is the one shape named
    // in the label.
    EXPECT_EQ(r.TrackPoints, 0);
    EXPECT_EQ(r.Label, L("t.kml (3 entradas), 1 linha, trilha ou área deixada de fora"));
}

}  // namespace

// The KML table through the unit import: every site once, in the file's order, at its place; the
// lines and the writers' own route and track points left out, each counted in the label.
TEST(UnitImport, KmlTableEverySiteOnceTheLeftOutCounted) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/tabela kml/";
    QDir().mkpath(PathToQ(folder));
    int n = 0, made = 0;
    for (const test::kml::Case& c : test::kml::Cases()) {
        SCOPED_TRACE(c.what);
        const std::string kml = folder + "tabela " + std::to_string(++n) + ".kml";
        // Making the file and finding out whether its tool exists are one step: `make` returns
        // false when the file could not be written, and the case is passed over without counting
        // as made.
        if (!c.make(folder, kml)) continue;  // its tool is not installed
        ++made;
        const ImportRead r = LoadUnitKml(kml);
        ASSERT_FALSE(r.Refused) << r.Reason;
        // The sizes are checked with an ASSERT because the loop below indexes the entries by the
        // number of expected sites and would run past the end of a shorter list.
        ASSERT_EQ(r.Entries.size(), c.sites.size()) << r.Label;
        for (size_t k = 0; k < c.sites.size(); ++k) {
            EXPECT_EQ(r.Entries[k].ShownName, Utf8ToLang(c.sites[k].name));
            // The record holds floats, whose steps near 46 are about 0.000004, so an exact
            // comparison with the table's values would fail. A tolerance of 1e-5 degrees is
            // roughly one metre of latitude.
            EXPECT_NEAR(r.Entries[k].Record.Lat, c.sites[k].lat, 1e-5);
            EXPECT_NEAR(r.Entries[k].Record.Lon, c.sites[k].lon, 1e-5);
        }
        // The case says whether a writer adds points of its own, not how many, so the count is
        // reduced to a yes or no before the comparison.
        EXPECT_EQ(r.TrackPoints > 0, c.writerPoints) << r.Label;
        // A negative `lines` means the case sets no figure for the shapes, and the check is left
        // out.
        if (c.lines >= 0) {
            EXPECT_EQ(r.Shapes, c.lines) << r.Label;
        }
        EXPECT_EQ(r.BadLines, 0) << r.Label;
        // The opening parenthesis is part of the search so that "(3 entradas)" is not found inside
        // "(13 entradas)".
        EXPECT_NE(r.Label.find("(" + std::to_string(c.sites.size()) + L(" entradas)")), std::string::npos) << r.Label;
    }
    if (made == 0) GTEST_SKIP() << "no case could be written";
}
