#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <array>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/startsettings.h"
#include "network/moveunit.h"
#include "network/nettables.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "voidtable.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A map of 3 x 2 cells over 10..12 E, 50..51 N: cells (1, 0) 100, (2, 0) 200, (1, 1) 300,
// (2, 1) 500 m; 11.5 E 50.5 N lies half way between those four (275 m by bilinear interpolation).
void MakeMap() {
    ElevGrid.Resize(3, 2);
    ElevGrid.Fill(0);
    ElevGrid.At(1, 0) = 100;
    ElevGrid.At(2, 0) = 200;
    ElevGrid.At(1, 1) = 300;
    ElevGrid.At(2, 1) = 500;
    MapCorners = MapCornersRecord{};
    MapCorners.lon1 = MapCorners.lon4 = 10;
    MapCorners.lon2 = MapCorners.lon3 = 12;
    MapCorners.lat1 = MapCorners.lat2 = 51;
    MapCorners.lat3 = MapCorners.lat4 = 50;
}

// SRTM tile N00E000 of 1201 x 1201 big-endian posts, all 812 m: the sparse file's zero posts are
// set row by row.
std::string WriteUniformSrtm(int value) {
    const std::string folder = TempDir() + "/mvsrtm";
    QDir().mkpath(QString::fromStdString(folder));
    QFile f(QString::fromStdString(folder + "/N00E000.hgt"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray row;
    for (int i = 0; i < 1201; ++i) {
        row.append(char((value >> 8) & 0xFF));
        row.append(char(value & 0xFF));
    }
    for (int j = 0; j < 1201; ++j) f.write(row);
    return folder;
}

struct MoveEnv {
    std::vector<std::pair<int16_t, int>> drawn;
    std::vector<int16_t> sent;
    int moved = 0;
    MoveEnv() {
        InitNetTables(1, 3, 1);
        CurrentUnit = 2;
        MakeMap();
        MapNoData = -9999;
        ElevDataMode = 0;
        GPSstatus = 0;
        SourceTypes = {};
        SourceFolders = {};
        ResetDatabaseReaders();
        MoveHooks() = MoveUnitHooks{};
        MoveHooks().drawUnits = [this](int16_t u, int mode) { drawn.emplace_back(u, mode); };
        MoveHooks().markUnitsMoved = [this] { ++moved; };
        MoveHooks().sendPosition = [this](int16_t u) { sent.push_back(u); };
    }
    ~MoveEnv() {
        MoveHooks() = MoveUnitHooks{};
        SourceTypes = {};
        ResetDatabaseReaders();
        ElevDataMode = 0;
        GPSstatus = 0;
    }
};

}  // namespace

TEST(MoveUnit, ElevationFromGridOrDatabase) {
    MoveEnv env;
    const std::string srtm = WriteUniformSrtm(812);
    struct Case {
        int16_t dataMode;
        bool withLayer;
        float lon, lat;
        float wantElev;
    };
    const Case cases[] = {
        {0, true, 11.5f, 50.5f, 275},    // the map, interpolated (the database is not asked)
        {0, false, 13.5f, 50.5f, 0},     // off the map: 0, not MapNoData
        {1, true, 0.5f, 0.5f, 812},      // the database tile
        {2, true, 0.5f, 0.5f, 812},
        {1, true, 11.5f, 50.5f, 0},      // no layer answers there: 0, not the map's 275
        {1, false, 0.5f, 0.5f, 0},       // no layer at all
    };
    for (const Case& c : cases) {
        ElevDataMode = c.dataMode;
        SourceTypes[1] = c.withLayer ? 1 : 0;
        SourceFolders[1] = c.withLayer ? srtm : "";
        Units[2].Elev = 77;
        MoveUnit(c.lon, c.lat);
        EXPECT_FLOAT_EQ(Units[2].Lon, c.lon);
        EXPECT_FLOAT_EQ(Units[2].Lat, c.lat);
        EXPECT_FLOAT_EQ(Units[2].Elev, c.wantElev) << "mode " << c.dataMode << " at " << c.lon << ", " << c.lat;
    }
    EXPECT_FLOAT_EQ(Units[1].Lon, 0) << "only CurrentUnit moves";
    EXPECT_FLOAT_EQ(Units[3].Elev, 0);
}

// A unit dropped where the map's altitude rests on a cell without data finds no ground there:
// 0, as off the map, never the interpolation over the placeholder that cell holds.
TEST(MoveUnit, NoGroundOverCellsWithoutData) {
    MoveEnv env;
    ElevGrid.At(2, 1) = MapNoData;
    ElevGrid.MarkVoid(2, 1);
    Units[2].Elev = 77;
    MoveUnit(11.5f, 50.5f);  // half on the void cell
    EXPECT_FLOAT_EQ(Units[2].Elev, 0);
    EXPECT_TRUE(Units[2].NoGround);
    EXPECT_TRUE(UnitWithoutGround(2));
    MoveUnit(10.5f, 50.0f);  // between cells (0, 0) and (1, 0): 50 m
    EXPECT_FLOAT_EQ(Units[2].Elev, 50);
    EXPECT_FALSE(Units[2].NoGround);
    ElevGrid.ClearVoids();
}

// A unit dragged onto each case of the sample void's table (tests/support/voidtable.h): the
// cell's terrain where the map has it, none (0) on the void, its edge and the missing tile.
TEST(MoveUnit, TheSampleVoidTable) {
    MoveEnv env;
    ASSERT_TRUE(test::ExtractSampleVoidMap(TempDir() + "/Área de Trabalho/mover/"));
    for (const test::VoidCase& c : test::VoidTable()) {
        SCOPED_TRACE(c.what);
        Units[2].Elev = 77;
        MoveUnit(c.lon, c.lat);
        EXPECT_EQ(Units[2].NoGround, !c.ground);
        if (c.ground) {
            EXPECT_NEAR(Units[2].Elev, c.altitude, 0.11);
        } else {
            EXPECT_FLOAT_EQ(Units[2].Elev, 0);
            // The status line says so, in the cursor's words.
            EXPECT_NE(StatusText().find(NoGroundMessage()), std::string::npos) << StatusText();
        }
    }
    ExtractHooks() = {};
    MapNoData = 0;
    ElevGrid.Resize(1, 1);
}

TEST(MoveUnit, RedrawMarkAndSend) {
    MoveEnv env;
    MoveUnit(11.5f, 50.5f);
    EXPECT_EQ(env.drawn, (std::vector<std::pair<int16_t, int>>{{2, 1}}));
    EXPECT_EQ(env.moved, 1);
    EXPECT_TRUE(env.sent.empty()) << "sharing bit clear";

    GPSstatus = 8 | 0x20;   // other live-position bits only
    MoveUnit(11.0f, 50.5f);
    EXPECT_TRUE(env.sent.empty());
    EXPECT_EQ(env.moved, 2);

    GPSstatus = 0x10;
    CurrentUnit = 3;
    MoveUnit(11.0f, 50.5f);
    EXPECT_EQ(env.sent, std::vector<int16_t>{3});
    EXPECT_EQ(env.drawn.back(), std::make_pair(int16_t(3), 1));
    EXPECT_EQ(env.moved, 3);

    // Without hooks the unit still moves.
    MoveHooks() = MoveUnitHooks{};
    MoveUnit(10.5f, 50.0f);
    EXPECT_FLOAT_EQ(Units[3].Lon, 10.5f);
}

TEST(MoveUnit, NoUnitSelected) {
    MoveEnv env;
    const std::vector<UnitRecord> before = Units;
    for (int16_t u : {int16_t(0), int16_t(-1), int16_t(4), int16_t(32767)}) {
        CurrentUnit = u;
        MoveUnit(11.5f, 50.5f);
    }
    EXPECT_EQ(Units, before);
    EXPECT_TRUE(env.drawn.empty());
    EXPECT_EQ(env.moved, 0);
}
