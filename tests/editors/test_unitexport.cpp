// Unit export: the three formats against lines written by hand from the format, the header
// written once, the skipped (0, 0) units, the existing-file checks, a failed write leaving the old
// file, and the save dialog's proposal.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"
#include "editors/unitexport.h"
#include "network/nettables.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// Three units: a plain one, one named "A,B" with a two-line description and a style, one at (0, 0).
NetworkTables Units3() {
    // Units are indexed from 1. Unit 3 gets a name but no position, so ExportedUnits drops it as
    // standing at (0, 0). Unit 4 has both coordinates between -1 and 1, for the labels format's
    // way of writing fractions.
    NetworkTables t = MakeNetTables(1, 4, 1);
    t.Units[1].Name = FixedWidthText("Torre", UnitNameWidth);
    t.Units[1].Lat = -23.5f;
    t.Units[1].Lon = -46.25f;
    t.Units[1].Elev = 812;
    t.Units[1].ForeColor = 0xFFFFFF;
    t.Units[1].BackColor = 0;
    t.Units[2].Name = FixedWidthText("A,B", UnitNameWidth);
    // Latitude 0 with longitude 10 is a real place on the equator. The filter drops a unit when
    // both coordinates are 0, so this one has to survive it.
    t.Units[2].Lat = 0;
    t.Units[2].Lon = 10;
    t.Units[2].Elev = 0.5f;
    t.Units[2].Flags = 0;
    t.Units[2].Style = 2;
    t.Units[2].ForeColor = 0x0000FF;
    t.Units[2].BackColor = 0x00FF00;
    t.UnitIconByte[2] = 255;  // no icon
    // The line break here is a lone CR. The text export writes it as the two characters \n and the
    // KML export as CR LF, where the angle brackets must be escaped too.
    t.UnitText[2] = "linha 1\rlinha <2>";
    t.Units[3].Name = FixedWidthText("Limpa", UnitNameWidth);
    t.Units[4].Name = FixedWidthText("Quarta", UnitNameWidth);
    t.Units[4].Lat = 0.5f;
    t.Units[4].Lon = -0.25f;
    return t;
}

// The static counter gives each call a new folder, so a test that calls it twice gets two folders
// and must keep the result to put files side by side. The name returned ends in a slash, ready for
// a file name. Its blanks and accents send every path through PathToQ's conversion.
std::string Dir() {
    static int n = 0;
    const std::string d = test::TempDir() + "/Área de Trabalho/export" + std::to_string(++n) + "/";
    QDir().mkpath(PathToQ(d));
    return d;
}

TEST(UnitExport, UnitTextFileAsWrittenByHand) {
    const NetworkTables t = Units3();
    const std::string path = Dir() + "estações.txt";
    std::string error;
    // The marks are indexed by unit number and entry 0 is unused, so {0, 1, 1, 1, 0} asks for
    // units 1, 2 and 3. Unit 3 falls out for its position, and unit 4 was not asked for.
    const std::vector<int> units = ExportedUnits(t, {0, 1, 1, 1, 0});
    EXPECT_EQ(units, (std::vector<int>{1, 2})) << "(0, 0) is skipped, (0, 10) kept";
    ASSERT_EQ(ExportUnitFile(path, t, units, error), ExportResult::Written) << error;
    const std::string deg = DegreeSign;
    // Colours are hexadecimal without leading zeros: 0x0000FF becomes FF and 0x00FF00 becomes
    // FF00. Unit 2's icon byte 255 comes out as icon 0. The line of a unit without a description
    // still ends in a tab, so its last field is present but empty.
    const std::string expected = "Unit name\tEnabled\tLatitude(" + deg + ")\tLongitude(" + deg +
                                 ")\tElevation(m)\tIcon\tForecolor\tStyle\tBackcolor\tText\r\n"
                                 "Torre\t1\t-23.5\t-46.25\t812\t1\tFFFFFF\t0\t0\t\r\n"
                                 "A,B\t0\t0\t10\t0.5\t0\tFF\t2\tFF00\tlinha 1\\nlinha <2>\r\n";
    EXPECT_EQ(test::ReadFileBytes(path), expected);
    // A second export extends the file: one header, both sets of lines.
    ASSERT_EQ(ExportUnitFile(path, t, {1}, error), ExportResult::Written);
    EXPECT_EQ(test::ReadFileBytes(path), expected + "Torre\t1\t-23.5\t-46.25\t812\t1\tFFFFFF\t0\t0\t\r\n");
    // "TXT" in capitals is the same format; no selection writes the header alone.
    const std::string upper = Dir() + "E.TXT";
    ASSERT_EQ(ExportUnitFile(upper, t, {}, error), ExportResult::Written);
    // The position of the first CR LF plus 2 cuts the expected text just after the header line,
    // line end included.
    EXPECT_EQ(test::ReadFileBytes(upper), expected.substr(0, expected.find("\r\n") + 2));
}

TEST(UnitExport, LabelsFileAsWrittenByHand) {
    const NetworkTables t = Units3();
    const std::string path = Dir() + "rotulos.dat";
    std::string error;
    ASSERT_EQ(ExportUnitFile(path, t, {1, 2, 4}, error), ExportResult::Written) << error;
    // The comma in "A,B" becomes a full stop, since a comma would split the name into two fields.
    // Unit 2 has Style 2 and ends in 0,-1 instead of its back colour 00FF00. Fractions lose their
    // leading zero here, .5 and -.25, where the text format writes 0.5.
    EXPECT_EQ(test::ReadFileBytes(path), "Vantrel Labels\r\n"
                                         "FFFFFF,-23.5,-46.25,Torre,0,0\r\n"
                                         "FF,0,10,A.B,0,-1\r\n"
                                         "FFFFFF,.5,-.25,Quarta,0,0\r\n");
    EXPECT_EQ(LabelNumberText(45.123456f), "45.12346");
    EXPECT_EQ(UnitFileFormatOf("x.csv"), UnitFileFormat::Labels);
}

TEST(UnitExport, KmlDocumentAsWrittenByHand) {
    NetworkTables t = Units3();
    t.Units[1].Name = FixedWidthText("Pico", UnitNameWidth);
    const std::string path = Dir() + "u.kml";
    std::string error;
    ASSERT_EQ(ExportUnitFile(path, t, {1, 2}, error), ExportResult::Written) << error;
    // Coordinates are longitude, latitude, elevation, the reverse of the other two formats. Names
    // keep their padding to 20 characters, visibility is 0 for the unit whose Flags are 0, and a
    // unit without a text gets no description element at all.
    const std::string expected =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
        "<Document>\r\n<Folder>\r\n<name>Units</name>\r\n"
        "<Placemark>\r\n<name>Pico                </name>\r\n<visibility>1</visibility>\r\n<Point>\r\n"
        "<extrude>1</extrude>\r\n<altitudeMode>absolute</altitudeMode>\r\n"
        "<coordinates>-46.25,-23.5,812 </coordinates>\r\n</Point>\r\n</Placemark>\r\n"
        "<Placemark>\r\n<name>A,B                 </name>\r\n"
        "<description>linha 1\r\nlinha &lt;2&gt;</description>\r\n<visibility>0</visibility>\r\n<Point>\r\n"
        "<extrude>1</extrude>\r\n<altitudeMode>absolute</altitudeMode>\r\n"
        "<coordinates>10,0,0.5 </coordinates>\r\n</Point>\r\n</Placemark>\r\n"
        "</Folder>\r\n</Document>\r\n</kml>\r\n";
    EXPECT_EQ(test::ReadFileBytes(path), expected);
    if (!QStandardPaths::findExecutable("xmllint").isEmpty()) {
        EXPECT_EQ(QProcess::execute("xmllint", {"--noout", PathToQ(path)}), 0);
    }
    // No unit: the frame alone.
    ASSERT_EQ(ExportUnitFile(path, t, {}, error), ExportResult::Written);
    // The path already held two placemarks. Finding none shows that a KML export replaces the
    // file, where the text format adds to it.
    EXPECT_EQ(test::ReadFileBytes(path).find("<Placemark>"), std::string::npos);
}

TEST(UnitExport, ExistingFilesAreCheckedAndAFailedWriteLeavesThemWhole) {
    const NetworkTables t = Units3();
    const std::string d = Dir();
    std::string error;
    struct Case {
        const char* what;
        const char* name;
        std::string old;
        ExportResult result;
    };
    // The header test ignores letter case and surrounding blanks, so "UNIT NAME" and "  vantrel
    // labels " are accepted and extended. A file with another beginning must come back byte for
    // byte.
    const Case cases[] = {
        {"a text file beginning UNIT", "a.txt", "UNIT NAME\tX\r\n", ExportResult::Written},
        {"a text file of another kind", "b.txt", "Name\tX\r\n", ExportResult::InvalidFile},
        {"a labels file", "c.dat", "  vantrel labels \r\n", ExportResult::Written},
        {"a network file under a labels name", "d.csv", "$Version,3\r\n", ExportResult::InvalidFile},
        {"an empty file counts as new", "e.dat", "", ExportResult::Written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = d + c.name;
        ASSERT_TRUE(test::WriteFileBytes(path, c.old));
        EXPECT_EQ(ExportUnitFile(path, t, {1}, error), c.result);
        if (c.result == ExportResult::InvalidFile) {
            EXPECT_EQ(test::ReadFileBytes(path), c.old);
        } else {
            // rfind(x, 0) == 0 means "begins with x". An accepted file must still begin with its
            // old content, and the empty one must now begin with the labels header.
            EXPECT_EQ(test::ReadFileBytes(path).rfind(c.old.empty() ? "Vantrel" : c.old, 0), 0u);
        }
    }
    // A folder that does not exist: the message names the path.
    const std::string missing = d + "no/such/folder/x.kml";
    EXPECT_EQ(ExportUnitFile(missing, t, {1}, error), ExportResult::Failed);
    EXPECT_EQ(error.rfind(L("Impossível gravar "), 0), 0u);
    // A full disk: the old file stays whole.
    const std::string path = d + "a.txt";
    const std::string before = test::ReadFileBytes(path);
    {
        // The limit leaves 8 bytes beyond the old size, too few for two unit lines, so the write
        // fails part way. The braces end the limit's life before the rest of the test runs.
        test::ScopedFileSizeLimit limit(before.size() + 8);
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(ExportUnitFile(path, t, {1, 2}, error), ExportResult::Failed);
    }
    EXPECT_EQ(test::ReadFileBytes(path), before);
}

// An export that cannot be written names the path and the cause: a folder, a FIFO, a file too
// large to read, a full disk, in every format; nothing is replaced.
TEST(UnitExport, FailuresNameThePathAndTheCause) {
    const NetworkTables t = Units3();
    const std::string d = Dir() + "Łódź/";
    ASSERT_TRUE(QDir().mkpath(PathToQ(d)));
    // The text export has to read the old file to test its header and extend it. The case below
    // puts "UNIT" in front of these 20 MB, so the header passes and the size alone makes the
    // export fail.
    const std::string big(20 * 1000 * 1000, 'x');
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const std::string&)> make;
        std::string cause;
    } cases[] = {
        {"a folder (text)", "pasta.txt", [](const std::string& p) { QDir().mkpath(PathToQ(p)); },
         LangToUtf8(SystemErrorText(EISDIR))},
        {"a folder (kml)", "pasta.kml", [](const std::string& p) { QDir().mkpath(PathToQ(p)); },
         LangToUtf8(SystemErrorText(EISDIR))},
        {"a FIFO", "fila.dat", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "não é um arquivo comum"},
        {"a FIFO (kml)", "fila.kml", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "não é um arquivo comum"},
        {"a 20 MB file", "grande.txt", [&big](const std::string& p) { ASSERT_TRUE(test::WriteFileBytes(p, "UNIT\r\n" + big)); },
         "arquivo grande demais"},
        {"a full disk", "cheio.txt", [](const std::string& p) { ASSERT_TRUE(test::WriteFileBytes(p, "UNIT NAME\r\n")); },
         LangToUtf8(SystemErrorText(EFBIG))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = d + c.name;
        c.make(path);
        const QFileInfo before(PathToQ(path));
        // A FIFO has no bytes to compare, and opening one for reading would wait for a writer. The
        // 20 MB file is compared by its size alone.
        const std::string bytes = before.isFile() && before.size() < 1000 ? test::ReadFileBytes(path) : "";
        std::string error;
        ExportResult result;
        // The limit must cover this one call and not the preparation of the file. "UNIT NAME" with
        // its CR LF is 11 bytes, so writing stops at 19. Passing a process's file size limit gives
        // EFBIG, which is why that case expects EFBIG as its cause.
        if (std::string(c.what) == "a full disk") {
            test::ScopedFileSizeLimit limit(bytes.size() + 8);
            ASSERT_TRUE(limit.ok());
            result = ExportUnitFile(path, t, {1, 2}, error);
        } else {
            result = ExportUnitFile(path, t, {1, 2}, error);
        }
        EXPECT_EQ(result, ExportResult::Failed);
        const std::string said = LangToUtf8(error);
        EXPECT_EQ(said.rfind("Impossível gravar " + LangToUtf8(PathShown(path)) + "\n", 0), 0u) << said;
        EXPECT_NE(said.find(c.cause), std::string::npos) << said;
        // QFileInfo keeps what it has read about a file, so the state after the export needs a
        // second object.
        const QFileInfo after(PathToQ(path));
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.size(), before.size());
        if (!bytes.empty()) {
            EXPECT_EQ(test::ReadFileBytes(path), bytes);
        }
    }
}

TEST(UnitExport, TheProposalAndTheFilterOrder) {
    UnitExportProposal p = UnitExportProposalFor(L("Estações"));
    EXPECT_EQ(p.name, L("Estações"));
    EXPECT_EQ(p.extension, "kml");
    EXPECT_EQ(p.filters[0].second, "*.kml");
    p = UnitExportProposalFor("/home/u/dados.2020/Estações");
    EXPECT_EQ(p.name, "/home/u/dados.2020/Estações");
    EXPECT_EQ(p.extension, "kml");
    p = UnitExportProposalFor("/x/r.DAT");
    EXPECT_EQ(p.extension, "dat");
    EXPECT_EQ(p.filters[0].second, "*.dat");
    EXPECT_EQ(p.filters[1].second, "*.kml");
    p = UnitExportProposalFor("/x/r.txt");
    EXPECT_EQ(p.filters[0].second, "*.txt");
    EXPECT_EQ(p.filters[2].second, "*.dat");
}

}  // namespace

#include <QListWidget>
#include <QPushButton>

#include "core/settings.h"
#include "core/text.h"
#include "editors/frmUnit.h"

namespace {

TEST(UnitExport, TheUnitWindowsButtonExportsTheSelectedUnits) {
    InitNetTables(1, 3, 1);
    for (int u = 1; u <= 3; ++u) {
        Units[size_t(u)].Name = FixedWidthText("U" + std::to_string(u), UnitNameWidth);
        Units[size_t(u)].Lat = float(u);
        Units[size_t(u)].Lon = float(-u);
    }
    CurrentUnit = 1;
    SaveSettingValue("UnitFile", L("Estações"));
    frmUnit w;
    // Row 2 is unit 3, as rows count from 0. Unit 1 is in the file too: it is the unit CurrentUnit
    // names.
    w.List1->item(2)->setSelected(true);  // units 1 and 3
    const std::string path = Dir() + "sel.dat";
    test::ScriptedUi().Clear();
    test::ScriptedUi().fileAnswers = {path};
    w.Command14->click();
    ASSERT_EQ(test::ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(test::ScriptedUi().prompts[0].kind, "save");
    EXPECT_EQ(test::ScriptedUi().prompts[0].title, L("Exportar estações"));
    EXPECT_EQ(test::ReadFileBytes(path), "Vantrel Labels\r\nFFFFFF,1,-1,U1,0,0\r\nFFFFFF,3,-3,U3,0,0\r\n");
    // A successful export stores its path in the setting as file text, so it has to be turned back
    // into a path before the comparison.
    EXPECT_EQ(PathFromFileText(GetSettingValue("UnitFile", "")), path);

    // An existing file of another kind: one message, the file as it was.
    const std::string other = Dir() + "outra.txt";
    ASSERT_TRUE(test::WriteFileBytes(other, "hello\r\n"));
    test::ScriptedUi().Clear();
    test::ScriptedUi().fileAnswers = {other};
    w.Command14->click();
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), "Arquivo de estações inválido");
    EXPECT_EQ(test::ScriptedUi().prompts.back().flags, 48);
    EXPECT_EQ(test::ReadFileBytes(other), "hello\r\n");
    w.reject();
}

}  // namespace
