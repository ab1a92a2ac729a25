/*
 * Checks how choosing a coordinate grid sets the shared grid state: its name, the ellipsoid axes,
 * the row offset, the false easting and northing, and the series constants. Each test selects a
 * grid by name or through the saved setting, then reads those globals back. For user grids, the
 * fixture first makes a folder of its own the program folder, and the test writes a grid file
 * there before selecting it. Refused files and names are also judged by the message that the
 * scripted user interface collects. The state outlives each test, so the order of write, clear,
 * select and check matters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <string>

#include "core/settings.h"
#include "core/supportlib.h"
#include "geo/grids.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// A program folder of its own holding one grid file.
class GridFileTest : public ::testing::Test {
protected:
    // The old folder is removed first because file lookup ignores case: a leftover "geosys.dat"
    // from an earlier test would be found as "GEOSYS.DAT". Clearing the messages lets tests count
    // from zero.
    void SetUp() override {
        folder_ = test::TempDir() + "/gridprog/";
        QDir(QString::fromStdString(folder_)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder_));
        SetProgramFolder(folder_);
        test::ScriptedUi().Clear();
    }
    // The selected grid is global, so UTM is chosen again to keep a user grid's axes and offsets
    // out of later tests.
    void TearDown() override {
        SetProgramFolder("");
        SelectGridSystem("UTM");
    }
    // A failed ASSERT returns from this helper only; the calling test still carries on.
    void WriteGrid(const std::string& bytes, const std::string& fileName = "GEOSYS.DAT") {
        ASSERT_TRUE(test::WriteFileBytes(folder_ + fileName, bytes));
    }
    std::string folder_;
};

}  // namespace

TEST(GridSelectTest, EmptyNameBecomesQraAndIsWrittenBack) {
    std::string name;
    SelectGridSystem(name);
    EXPECT_EQ(name, "QRA");
    EXPECT_EQ(GridName, "QRA");
    std::string mgrs = "MGRS";
    SelectGridSystem(mgrs);
    EXPECT_EQ(GridName, "MGRS");
    std::string lower = "utm";   // names compare with their case
    test::ScriptedUi().Clear();
    SelectGridSystem(lower);
    EXPECT_EQ(GridName, "QRA");
    // Unlike the empty name, an unknown name stays as the caller wrote it, although the grid in
    // force is QRA.
    EXPECT_EQ(lower, "utm");
}

TEST(GridSelectTest, Wgs84Constants) {
    SelectGridSystem("UTM");
    EXPECT_EQ(EllipsoidA, 6378137.0);
    EXPECT_EQ(EllipsoidB, 6356752.314);
    // Published WGS84 values: e² = 0.00669437999, n = 0.00167922039, rectifying radius 6367449.146 m.
    EXPECT_NEAR(GridSeries.e2, 0.00669437999, 1e-10);
    EXPECT_NEAR(GridSeries.ep2, 0.00673949674, 1e-10);
    EXPECT_NEAR(GridSeries.n, 0.00167922039, 1e-10);
    EXPECT_NEAR(GridSeries.A, 6367449.146, 0.002);
    // The meridian arc to 45 degrees: 4984944.378 m on WGS84.
    const double phi = 45 * kDegToRad;
    // At 45 degrees the four sines are 1, 0, -1 and 0, so the sum is A times pi/4, less B, plus D.
    // The first term gives about 5000982.9 m, and the other two must take off about 16038.5 m.
    const double s = GridSeries.A * phi - GridSeries.B * std::sin(2 * phi) + GridSeries.C * std::sin(4 * phi) -
                     GridSeries.D * std::sin(6 * phi) + GridSeries.E * std::sin(8 * phi);
    EXPECT_NEAR(s, 4984944.378, 0.005);
}

TEST(GridSelectTest, FromTheCoorSetting) {
    SaveSettingValue("Coor", "MGRS");
    SelectGridFromSettings();
    EXPECT_EQ(GridName, "MGRS");
    // A second, different value shows that the setting is read at each call, and leaves UTM
    // selected.
    SaveSettingValue("Coor", "UTM");
    SelectGridFromSettings();
    EXPECT_EQ(GridName, "UTM");
}

TEST_F(GridFileTest, LineFourForms) {
    struct Case {
        std::string line4;
        int row;
        double falseE, falseN;
    };
    // A false easting counts only with a northing beside it: "10", TAB, "500" expects 0, not 500.
    const Case cases[] = {
        {"0", 0, 0, 0},
        {"10\t0\t10000000", 10, 0, 10000000},
        {"10\t500", 10, 0, 0},
        {"2,5\t1000,5\t-20", 2, 1000.5, -20},   // commas as decimal points; 2.5 halves to even
        {"3.5 rows", 4, 0, 0},                   // without a TAB only the leading number counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line4);
        // This file has CRLF line ends, a decimal comma in the second axis and a fifth line that
        // must have no effect.
        WriteGrid("Córrego Alegre\r\n6378388\r\n6356911,946\r\n" + c.line4 + "\r\nignored\r\n");
        SelectGridSystem("GEOSYS.DAT");
        EXPECT_EQ(GridName, "Córrego Alegre");
        EXPECT_EQ(EllipsoidA, 6378388.0);
        EXPECT_EQ(EllipsoidB, 6356911.946);
        EXPECT_EQ(GridRowOffset, c.row);
        EXPECT_EQ(GridFalseEasting, c.falseE);
        EXPECT_EQ(GridFalseNorthing, c.falseN);
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    }
    // International 1924 ellipsoid: e² = 0.00672267.
    EXPECT_NEAR(GridSeries.e2, 0.00672267, 1e-8);
}

TEST_F(GridFileTest, FoundWithoutRegardToCase) {
    WriteGrid("SAD69\n6378160\n6356774.719\n0\n", "geosys.dat");
    std::string name = "GEOSYS.DAT";
    SelectGridSystem(name);
    EXPECT_EQ(GridName, "SAD69");
    EXPECT_EQ(name, "GEOSYS.DAT");
    EXPECT_EQ(GridRowOffset, 0);
}

TEST_F(GridFileTest, UtmAfterUserGridRestoresDefaults) {
    WriteGrid("X\n6378388\n6356911.946\n3\t100\t200\n");
    SelectGridSystem("GEOSYS.DAT");
    // Proves that the user grid took hold; without this the checks below could pass on defaults
    // that never changed.
    ASSERT_EQ(GridFalseNorthing, 200);
    SelectGridSystem("UTM");
    EXPECT_EQ(GridName, "UTM");
    EXPECT_EQ(EllipsoidA, 6378137.0);
    EXPECT_EQ(EllipsoidB, 6356752.314);
    EXPECT_EQ(GridRowOffset, 10);
    EXPECT_EQ(GridFalseEasting, 0);
    EXPECT_EQ(GridFalseNorthing, 0);
    EXPECT_NEAR(GridSeries.e2, 0.00669437999, 1e-10);
}

TEST_F(GridFileTest, BadFilesGiveQraAndAMessage) {
    struct Case {
        std::string bytes;
        double a, b;   // axes left in force
        std::string says;
    };
    const Case cases[] = {
        {"Three lines\n6378388\n6356911.946\n", 6378388, 6356911.946, "linha 4"},
        {"Text row offset\n6378388\n6356911.946\nten\t0\t0\n", 6378388, 6356911.946, "linha 4"},
        {"No row number\n6378388\n6356911.946\nabc\n", 6378388, 6356911.946, "linha 4"},
        {"Huge row\n6378388\n6356911.946\n99999\n", 6378388, 6356911.946, "linha 4"},
        {"No axis\nabc\n6356911.946\n10\n", 6378137, 6356752.314, "semieixos"},
        {"Swapped axes\n6356911.946\n6378388\n10\n", 6378137, 6356752.314, "semieixos"},
        {"Infinite offsets\n6378388\n6356911.946\n10\t1e999\t0\n", 6378388, 6356911.946, "linha 4"},
        {"", 6378137, 6356752.314, "linha 1"},
        {"Two lines\n6378388\n", 6378388, 6356752.314, "linha 3"},
        {"Two lines, huge axis\n6e210\n", 6378137, 6356752.314, "linha 3"},
        {"Huge axis\n6e210\n6356911.946\n10\n", 6378137, 6356752.314, "semieixos"},
        {std::string("\0\xff\xfe\n\n\n", 6), 6378137, 6356752.314, "semieixos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says + " / " + c.bytes);
        test::ScriptedUi().Clear();
        WriteGrid(c.bytes);
        std::string name = "GEOSYS.DAT";
        SelectGridSystem(name);
        EXPECT_EQ(GridName, "QRA");
        EXPECT_EQ(EllipsoidA, c.a);
        EXPECT_EQ(EllipsoidB, c.b);
        // Fatal, so the message text is not read when none was shown.
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find(c.says), std::string::npos)
            << test::ScriptedUi().LastMessageUtf8();
        // An axis of 6e210 squared would pass the largest double, about 1.8e308, and spread
        // infinities or NaN through the series.
        for (double v : {GridSeries.e2, GridSeries.ep2, GridSeries.n, GridSeries.A, GridSeries.E})
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST_F(GridFileTest, MissingFileOrPathNameGivesQra) {
    // No grid file is written here. Names with a path get the same "not found" message as a
    // missing file, even where the path exists, as /etc/passwd does on Unix.
    for (const std::string name : {"GEOSYS.DAT", "../GEOSYS.DAT", "/etc/passwd", "sub/GEOSYS.DAT"}) {
        SCOPED_TRACE(name);
        test::ScriptedUi().Clear();
        SelectGridSystem(name);
        EXPECT_EQ(GridName, "QRA");
        EXPECT_EQ(EllipsoidA, 6378137.0);
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find("não encontrado"), std::string::npos);
    }
}

// A grid file of an accented name that cannot be used: the message names it as written.
TEST_F(GridFileTest, AnUnusableGridFileIsNamedAsWritten) {
    WriteGrid("", "Córrego é.grd");
    SelectGridSystem("Córrego é.grd");
    EXPECT_EQ(GridName, "QRA");
    ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
    // The whole text is compared, which also fixes the line number, the reason and the closing
    // sentence about QRA.
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(),
              "Arquivo do sistema de coordenadas inválido: Córrego é.grd, linha 1 (arquivo vazio).\nUsando QRA.");
}
