#include <gtest/gtest.h>

#include <QProcess>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "core/oldsem.h"
#include "core/sysprobe.h"
#include "core/tileresolver.h"
#include "dbfixtures.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "testsupport.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kSrtm3Bytes = 1201LL * 1201 * 2;
constexpr int64_t kSrtm1Bytes = 3601LL * 3601 * 2;

class DbElev : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDatabaseReaders();
        SourceTypes.fill(0);
        SourceFolders.fill("");
        MapNoData = 0;
        root_ = test::TempDir() + "/dbelev/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { ResetDatabaseReaders(); }

    // A sparse 3" tile with the given samples (col, row from the north) set.
    std::string SparseSrtm(const std::string& rel, int samples, std::initializer_list<std::array<int, 3>> set,
                           int64_t size = -1) {
        const std::string path = root_ + rel;
        EXPECT_TRUE(dbfix::WriteSparse(path, size < 0 ? 2LL * samples * samples : size));
        for (const auto& s : set) EXPECT_TRUE(dbfix::PutAt(path, dbfix::SrtmOffset(samples, s[0], s[1]), dbfix::BE16(s[2])));
        return path;
    }
    std::string root_;
};

// Equal samples on columns col-1..col+1 and rows row-1..row+1: every interpolation around
// (col, row) gives exactly v, whichever way a position at a post rounds.
std::vector<std::array<int, 3>> Square(int col, int row, int v) {
    std::vector<std::array<int, 3>> s;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) s.push_back({col + dc, row + dr, v});
    return s;
}

void PutSamples(const std::string& path, int samples, const std::vector<std::array<int, 3>>& set) {
    for (const auto& s : set) ASSERT_TRUE(dbfix::PutAt(path, dbfix::SrtmOffset(samples, s[0], s[1]), dbfix::BE16(s[2])));
}

}  // namespace

TEST(DbElevNames, TileAndCellNames) {
    EXPECT_EQ(SrtmTileName(45, -74), "N45W074");
    EXPECT_EQ(SrtmTileName(-1, 0), "S01E000");
    EXPECT_EQ(SrtmTileName(0, -180), "N00W180");
    EXPECT_EQ(SrtmLatName(-7), "S07");
    EXPECT_EQ(SrtmSubTileName(45, -74, 'T', 3, 5), "N45W074T35");
    EXPECT_EQ(SrtmSubTileName(45, -74, 'P', 1, 2), "N45W074P12");
    EXPECT_EQ(DtedLonFolderName(-74), "W074");
    EXPECT_EQ(DtedLonFolderName(10), "E010");
    EXPECT_EQ(DtedCellFileName(45, 1), "N45.dt1");
    EXPECT_EQ(DtedCellFileName(-66, 0), "S66.dt0");
    EXPECT_EQ(Gtopo30TileName(-100, 40), "W100N40");
    EXPECT_EQ(Gtopo30TileName(20, -10), "E020S10");
    EXPECT_EQ(Gtopo30TileName(-180, -60), "W180S60");
    EXPECT_EQ(LayerFolderPath("  /data\\srtm "), "/data/srtm/");
    EXPECT_EQ(LayerFolderPath("/data/srtm/"), "/data/srtm/");
    EXPECT_EQ(LayerFolderPath("d"), "/");
    EXPECT_EQ(LayerFolderPath("D:\\"), "/");
}

TEST(DbElevNames, SizeRules) {
    const struct {
        int64_t bytes;
        int srtm, dted;
        bool gtopo;
    } cases[] = {
        {2500000, 0, 10, false},    {2500001, 1201, 10, false}, {kSrtm3Bytes, 1201, 10, false},
        {3000000, 0, 10, false},    {kSrtm1Bytes, 3601, 30, false}, {30000000, 0, 30, false},
        {6000, 0, 0, false},        {34162, 0, 1, false},       {40000, 0, 0, false},
        {600000, 0, 0, false},      {57600000, 0, 0, true},     {51840000, 0, 0, true},
        {60000000, 0, 0, false},    {0, 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SrtmSamplesForSize(c.bytes), c.srtm) << c.bytes;
        EXPECT_EQ(DtedLevelFactorForSize(c.bytes), c.dted) << c.bytes;
        EXPECT_EQ(Gtopo30SizeOk(c.bytes), c.gtopo) << c.bytes;
    }
    // Zones by the latitude band of the cell, north and south alike.
    const int zones[][2] = {{0, 120}, {49, 120}, {50, 60}, {65, 60}, {-66, 60}, {-50, 120}, {-51, 60},
                            {70, 40}, {-71, 40}, {75, 30}, {80, 20}, {-81, 20}, {89, 20}};
    for (const auto& z : zones) EXPECT_EQ(DtedZoneIntervals(z[0]), z[1]) << z[0];
}

TEST_F(DbElev, SrtmBilinearAndTwoDecimals) {
    // Point at column 100 + 1/3, row 200 + 1/2 of N45W074 (3").
    const std::string path = SparseSrtm("srtm/N45W074.hgt", 1201, {});
    PutSamples(path, 1201, {{100, 200, 100}, {101, 200, 101}, {100, 201, 200}, {101, 201, 203}});
    SourceTypes[0] = 1;
    SourceFolders[0] = root_ + "srtm";
    const double lon = -74 + (100 + 1.0 / 3) / 1200, lat = 46 - 200.5 / 1200;
    float alt = 0;
    EXPECT_EQ(GetDatabaseElevation(lat, lon, alt), 0);
    // top 100.333.., bottom 201, halfway 150.666.. -> 150.67
    EXPECT_FLOAT_EQ(alt, 150.67f);
    // The reader itself answers unrounded.
    EXPECT_TRUE(SrtmPointElevation(lat, lon, alt, SourceFolders[0]));
    EXPECT_NEAR(alt, 150.6667, 1e-3);
    // 1" tile: 3600 intervals a degree.
    const std::string one = SparseSrtm("srtm1/S13E036.hgt", 3601, {});
    PutSamples(one, 3601, Square(1800, 900, -12));
    EXPECT_TRUE(SrtmPointElevation(-13 + 1 - 900.5 / 3600, 36 + 1800.5 / 3600, alt, root_ + "srtm1"));
    EXPECT_FLOAT_EQ(alt, -12.f);
}

TEST_F(DbElev, SrtmEastEdgeBelongsToTheNextTile) {
    const std::string w074 = SparseSrtm("N45W074.hgt", 1201, {});
    const std::string w073 = SparseSrtm("N45W073.hgt", 1201, {});
    PutSamples(w073, 1201, Square(0, 600, 777));
    PutSamples(w074, 1201, {{1199, 600, 10}, {1200, 600, 20}, {1199, 601, 10}, {1200, 601, 20}});
    float alt;
    ASSERT_TRUE(SrtmPointElevation(45.5, -73.0, alt, root_));
    EXPECT_FLOAT_EQ(alt, 777.f);
    EXPECT_NE(SrtmTileFilePath().find("N45W073"), std::string::npos);
    // A fraction just below 1 reads the last interval of its own tile.
    ASSERT_TRUE(SrtmPointElevation(45.5, -73.0000001, alt, root_));
    EXPECT_NE(SrtmTileFilePath().find("N45W074"), std::string::npos);
    EXPECT_GT(alt, 19.9f);
    EXPECT_LE(alt, 20.f);
}

TEST_F(DbElev, SubTilesNamesAndOrder) {
    const std::string base = SparseSrtm("N45W074.hgt", 1201, {});
    PutSamples(base, 1201, Square(600, 866, 5));
    PutSamples(base, 1201, Square(300, 300, 5));
    // Ninth sub-tile row 3, column 5 (rows from the south) in the latitude sub-folder.
    const std::string t35 = SparseSrtm("N45/N45W074T35.hgt", 1201, {});
    PutSamples(t35, 1201, Square(600, 600, 35));
    const std::string t53 = SparseSrtm("N45W074T53.hgt", 1201, {});
    PutSamples(t53, 1201, Square(600, 600, 53));
    float alt;
    // Sub-tiles are looked for before the base tile.
    ASSERT_TRUE(SrtmPointElevation(45 + 2.5 / 9, -74 + 4.5 / 9, alt, root_));
    EXPECT_FLOAT_EQ(alt, 35.f);
    EXPECT_NE(SrtmTileFilePath().find("N45W074T35.hgt"), std::string::npos);
    ASSERT_TRUE(SrtmPointElevation(45 + 4.5 / 9, -74 + 2.5 / 9, alt, root_));
    EXPECT_FLOAT_EQ(alt, 53.f);
    EXPECT_NE(SrtmTileFilePath().find("N45W074T53.hgt"), std::string::npos);

    // With the base tile open, a point whose ninth sub-tile exists is still read from the base.
    ResetDatabaseReaders();
    ASSERT_TRUE(SrtmPointElevation(46 - 300.5 / 1200, -74 + 300.5 / 1200, alt, root_));  // no sub-tile there
    EXPECT_FLOAT_EQ(alt, 5.f);
    EXPECT_NE(SrtmTileFilePath().find("N45W074.hgt"), std::string::npos);
    ASSERT_TRUE(SrtmPointElevation(45 + 2.5 / 9, -74 + 4.5 / 9, alt, root_));
    EXPECT_FLOAT_EQ(alt, 5.f);
    EXPECT_NE(SrtmTileFilePath().find("N45W074.hgt"), std::string::npos);
    CloseSrtmTile();
    ASSERT_TRUE(SrtmPointElevation(45 + 2.5 / 9, -74 + 4.5 / 9, alt, root_));
    EXPECT_FLOAT_EQ(alt, 35.f);

    // Third sub-tile P12 (row 1, column 2).
    const std::string p12 = SparseSrtm("N44W074P12.hgt", 1201, {});
    PutSamples(p12, 1201, Square(600, 600, 12));
    ASSERT_TRUE(SrtmPointElevation(44 + 0.5 / 3, -74 + 1.5 / 3, alt, root_));
    EXPECT_FLOAT_EQ(alt, 12.f);
}

TEST_F(DbElev, FirstFileFoundIsUsedEvenWhenUnusable) {
    PutSamples(SparseSrtm("N45W074.hgt", 1201, {}), 1201, Square(600, 600, 99));
    ASSERT_TRUE(dbfix::WriteSparse(root_ + "N45W074T55.hgt", 1000));  // wrong size
    float alt = 1;
    EXPECT_FALSE(SrtmPointElevation(45.5, -73.5, alt, root_));
    EXPECT_FLOAT_EQ(alt, -5000.f);
    EXPECT_TRUE(SrtmPointElevation(45.1, -73.9, alt, root_));  // outside that sub-tile
    // The same for DTED: a ".dt2" of the wrong size hides a good ".dt1".
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "W074/N45.dt1", dbfix::DtedCellBytes(45, -74, 10, 120)));
    EXPECT_TRUE(DtedPointElevation(45.5, -73.5, alt, root_));
    ResetDatabaseReaders();
    ASSERT_TRUE(dbfix::WriteSparse(root_ + "W074/N45.dt2", 100000));
    EXPECT_FALSE(DtedPointElevation(45.5, -73.5, alt, root_));
}

TEST_F(DbElev, VoidsAndBadTilesFallThroughToLowerLayers) {
    // Layer 2 SRTM: a void under the point; layer 1 SRTM: a truncated tile; layer 0 DTED answers.
    const std::string voids = SparseSrtm("top/N45W074.hgt", 1201, {});
    PutSamples(voids, 1201, Square(600, 1150, 50));
    PutSamples(voids, 1201, {{601, 1151, -32768}});
    SparseSrtm("mid/N45W074.hgt", 1201, {}, 2600000);  // in the size range, but short
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "low/dted/W074/N45.dt0",
                                  dbfix::DtedCellBytes(45, -74, 1, 120, [](int, int) { return 321; })));
    SourceTypes = {2, 1, 1, 0, 0};
    SourceFolders = {root_ + "low", root_ + "mid", root_ + "top", "", ""};
    float alt;
    // Row 1150 lies beyond the end of the short tile.
    EXPECT_EQ(GetDatabaseElevation(46 - 1150.5 / 1200, -73.5 + 0.5 / 1200, alt), 0);
    EXPECT_FLOAT_EQ(alt, 321.f);
    // Where the top tile has data it answers.
    EXPECT_EQ(GetDatabaseElevation(46 - 1149.25 / 1200, -73.5 + 0.25 / 1200, alt), 2);
    EXPECT_FLOAT_EQ(alt, 50.f);
    // The short tile answers in its northern rows (inside the file), not beyond its end.
    SourceTypes = {0, 1, 0, 0, 0};
    EXPECT_EQ(GetDatabaseElevation(45.99, -73.5, alt), 1);
    EXPECT_FLOAT_EQ(alt, 0.f);
    EXPECT_EQ(GetDatabaseElevation(45.01, -73.5, alt), -1);
}

TEST_F(DbElev, LayerOrderAndNoData) {
    PutSamples(SparseSrtm("srtm/N10E020.hgt", 1201, {}), 1201, Square(600, 600, 42));
    SourceTypes = {0, 0, 0, 1, 4};  // layer 4 GLOBE is not read point by point
    SourceFolders = {"", "", "", root_ + "srtm", root_ + "srtm"};
    float alt;
    EXPECT_EQ(GetDatabaseElevation(10.5 - 0.5 / 1200, 20.5 + 0.5 / 1200, alt), 3);
    EXPECT_FLOAT_EQ(alt, 42.f);
    // Longitudes outside [-180, 180) are wrapped.
    EXPECT_EQ(GetDatabaseElevation(10.5 - 0.5 / 1200, 380.5 + 0.5 / 1200, alt), 3);
    MapNoData = -7;
    EXPECT_EQ(GetDatabaseElevation(-30, 20.5, alt), -1);
    EXPECT_FLOAT_EQ(alt, -7.f);
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        EXPECT_EQ(GetDatabaseElevation(bad, 20.5, alt), -1);
        EXPECT_EQ(GetDatabaseElevation(10.5, bad, alt), -1);
    }
    GetDatabaseElevation(1e300, 1e300, alt);  // answers at once
    GetDatabaseElevation(10.5, -1e300, alt);
    EXPECT_EQ(GetDatabaseElevation(95, 20.5, alt), -1);
}

TEST_F(DbElev, NamesInAnotherCaseAndBackslashFolders) {
    PutSamples(SparseSrtm("Data/SRTM/n45/n45w074.HGT", 1201, {}), 1201, Square(600, 600, 61));
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "Data/Dted/DTED/w074/n45.DT0",
                                  dbfix::DtedCellBytes(45, -74, 1, 120, [](int, int) { return 62; })));
    std::string winFolder = root_ + "data\\srtm\\";
    float alt;
    EXPECT_TRUE(SrtmPointElevation(45.5 - 0.5 / 1200, -73.5 + 0.5 / 1200, alt, winFolder));
    EXPECT_FLOAT_EQ(alt, 61.f);
    EXPECT_TRUE(DtedPointElevation(45.5, -73.5, alt, root_ + "data/dted"));
    EXPECT_FLOAT_EQ(alt, 62.f);
}

TEST_F(DbElev, DtedAddressingAndZones) {
    // Level 0 below 50N: 121 lines of 121 posts; posts south to north, lines west to east.
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "W074/N45.dt0", dbfix::DtedCellBytes(45, -74, 1, 120,
                                                                           [](int line, int post) {
                                                                               return line * 10 - post;
                                                                           })));
    float alt;
    // Line 30 + 1/4, post 60 + 1/2: ((1-fy)*s(i,j) + fy*s(i,j+1))*(1-fx) + fx*(...)
    ASSERT_TRUE(DtedPointElevation(45 + 60.5 / 120, -74 + 30.25 / 120, alt, root_));
    EXPECT_NEAR(alt, 302.5 - 60.5, 1e-3);
    // At 65N and 65S a level-0 cell has 60 intervals a degree (61 lines).
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "E010/N65.dt0",
                                  dbfix::DtedCellBytes(65, 10, 1, 60, [](int line, int) { return line; })));
    ASSERT_TRUE(DtedPointElevation(65.5, 10.5, alt, root_));
    EXPECT_FLOAT_EQ(alt, 30.f);
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "dted/W071/S66.dt0",
                                  dbfix::DtedCellBytes(-66, -71, 1, 60, [](int line, int) { return -line; })));
    ASSERT_TRUE(DtedPointElevation(-65.25, -70.25, alt, root_));
    EXPECT_FLOAT_EQ(alt, -45.f);
    // Level 1 at 65N: 600 intervals a degree.
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "E011/N65.dt1",
                                  dbfix::DtedCellBytes(65, 11, 10, 60, [](int line, int) { return line; })));
    ASSERT_TRUE(DtedPointElevation(65.5, 11.5, alt, root_));
    EXPECT_FLOAT_EQ(alt, 300.f);
    // The cell just south of 49S lies in the first band: 120 intervals.
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "E020/S50.dt0",
                                  dbfix::DtedCellBytes(-50, 20, 1, 120, [](int line, int) { return line; })));
    ASSERT_TRUE(DtedPointElevation(-49.5, 20.5, alt, root_));
    EXPECT_FLOAT_EQ(alt, 60.f);
}

TEST_F(DbElev, DtedBadCellsAnswerNoData) {
    std::string good = dbfix::DtedCellBytes(45, -74, 1, 120, [](int, int) { return 5; });
    float alt;
    // Truncated inside the last record (size still in the level-0 range).
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "a/W074/N45.dt0", good.substr(0, good.size() - 100)));
    EXPECT_FALSE(DtedPointElevation(45.99, -73.01, alt, root_ + "a"));
    EXPECT_FALSE(DtedPointElevation(45.01, -73.99, alt, root_ + "a"));
    // A header that lies about the number of lines.
    std::string lying = good;
    lying.replace(47, 4, "0061");
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "b/W074/N45.dt0", lying));
    EXPECT_FALSE(DtedPointElevation(45.5, -73.5, alt, root_ + "b"));
    // No user header label at all.
    std::string noUhl = good;
    noUhl.replace(0, 3, "XXX");
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "c/W074/N45.dt0", noUhl));
    EXPECT_FALSE(DtedPointElevation(45.5, -73.5, alt, root_ + "c"));
    EXPECT_FLOAT_EQ(alt, -5000.f);
    // The good cell answers, and a void post (-32767) does not.
    std::string voids = dbfix::DtedCellBytes(45, -74, 1, 120, [](int line, int) { return line == 60 ? -32767 : 5; });
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "d/W074/N45.dt0", voids));
    EXPECT_TRUE(DtedPointElevation(45.5, -73.9, alt, root_ + "d"));
    EXPECT_FALSE(DtedPointElevation(45.5, -73.5, alt, root_ + "d"));
}

TEST_F(DbElev, Gtopo30TilesAndEdges) {
    // W100N40: 4800 x 6000 samples, 120 per degree, centres half a spacing inside the edges.
    const std::string north = root_ + "W100N40/W100N40.dem";
    ASSERT_TRUE(dbfix::WriteSparse(north, 4800LL * 6000 * 2));
    auto put = [](const std::string& p, int cols, int i, int j, int v) {
        ASSERT_TRUE(dbfix::PutAt(p, (static_cast<int64_t>(j) * cols + i) * 2, dbfix::BE16(v)));
    };
    // lat 35.5, lon -80.25: X = 2369.5, Y = 539.5.
    put(north, 4800, 2369, 539, 100);
    put(north, 4800, 2370, 539, 200);
    put(north, 4800, 2369, 540, 300);
    put(north, 4800, 2370, 540, 400);
    put(north, 4800, 2369, 0, 1000);
    put(north, 4800, 2370, 0, 1000);
    SourceTypes[1] = 3;
    SourceFolders[1] = root_;
    float alt;
    EXPECT_EQ(GetDatabaseElevation(35.5, -80.25, alt), 1);
    EXPECT_FLOAT_EQ(alt, 250.f);
    // Latitude 40 lies in the tile whose north edge is 40 (first row, clamped).
    EXPECT_EQ(GetDatabaseElevation(40.0, -80.25, alt), 1);
    EXPECT_FLOAT_EQ(alt, 1000.f);
    EXPECT_NE(Gtopo30TileFilePath().find("W100N40.dem"), std::string::npos);
    // -70 lies in the 60-degree tiles with north edge -60: W060S60, 7200 x 3600.
    const std::string south = root_ + "w060s60/W060S60.DEM";
    ASSERT_TRUE(dbfix::WriteSparse(south, 7200LL * 3600 * 2));
    for (int dj = 0; dj < 2; ++dj)
        for (int di = 0; di < 2; ++di) put(south, 7200, 3599 + di, 1199 + dj, -20);
    EXPECT_EQ(GetDatabaseElevation(-70, -30, alt), 1);
    EXPECT_FLOAT_EQ(alt, -20.f);
    // A tile of the other shape's size is too short for this layout and is not used.
    ASSERT_TRUE(dbfix::WriteSparse(root_ + "E000S60/E000S60.dem", 50000001));
    EXPECT_EQ(GetDatabaseElevation(-70, 30, alt), -1);
}

TEST_F(DbElev, IdleFilesAreClosedAfterFiveSeconds) {
    PutSamples(SparseSrtm("N45W074.hgt", 1201, {}), 1201, Square(600, 600, 3));
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "W074/N45.dt0", dbfix::DtedCellBytes(45, -74, 1, 120)));
    float alt;
    ASSERT_TRUE(SrtmPointElevation(45.5, -73.5, alt, root_));
    ASSERT_TRUE(DtedPointElevation(45.5, -73.5, alt, root_));
    ASSERT_TRUE(SrtmTileOpen());
    ASSERT_TRUE(DtedTileOpen());
    // A read marks its use without reading the clock; the idle check takes its own time for it.
    EXPECT_EQ(SrtmTileUsed, kTileUsedSinceCheck);
    EXPECT_EQ(DtedTileUsed, kTileUsedSinceCheck);
    EXPECT_EQ(CloseIdleTerrainTiles(1000), 0);
    EXPECT_EQ(SrtmTileUsed, 1000);
    DtedTileUsed = SrtmTileUsed - 3;
    EXPECT_EQ(CloseIdleTerrainTiles(SrtmTileUsed + 5.0), 1);  // DTED idle 8 s, SRTM exactly 5 s
    EXPECT_TRUE(SrtmTileOpen());
    EXPECT_FALSE(DtedTileOpen());
    EXPECT_EQ(CloseIdleTerrainTiles(SrtmTileUsed - 5.5), 1);  // used "after" now: just before midnight
    EXPECT_FALSE(SrtmTileOpen());
    // The next query opens the file again.
    ASSERT_TRUE(SrtmPointElevation(45.5, -73.5, alt, root_));
    EXPECT_TRUE(SrtmTileOpen());
    EXPECT_EQ(CloseIdleTerrainTiles(SrtmTileUsed), 0);
}

TEST_F(DbElev, EachLayerKeepsItsOwnOpenTile) {
    // Layer 4 lacks the path's tile (it holds another one); layer 0 has it.
    PutSamples(SparseSrtm("top/N11E020.hgt", 1201, {}), 1201, Square(600, 600, 9));
    const std::string low = SparseSrtm("low/N10E020.hgt", 1201, {});
    PutSamples(low, 1201, Square(600, 600, 42));
    PutSamples(low, 1201, Square(300, 300, 43));
    SourceTypes = {1, 0, 0, 0, 1};
    SourceFolders = {root_ + "low", "", "", "", root_ + "top"};
    float alt;
    ASSERT_EQ(GetDatabaseElevation(10.5, 20.5, alt), 0);
    EXPECT_FLOAT_EQ(alt, 42.f);
    ASSERT_EQ(GetDatabaseElevation(11.5, 20.5, alt), 4);  // the top layer's own file
    EXPECT_FLOAT_EQ(alt, 9.f);
    ASSERT_EQ(GetDatabaseElevation(10.5, 20.5, alt), 0);
    // The lower layer's file stays open while the top layer is asked first: the tile answers
    // even after it left the folder.
    fs::remove(low);
    ASSERT_EQ(GetDatabaseElevation(11 - 300.5 / 1200, 20 + 300.5 / 1200, alt), 0);
    EXPECT_FLOAT_EQ(alt, 43.f);
    EXPECT_NE(SrtmTileFilePath().find("N10E020.hgt"), std::string::npos);
    EXPECT_EQ(CloseIdleTerrainTiles(1000), 0);  // the marked use taken as now
    EXPECT_EQ(CloseIdleTerrainTiles(1006), 1);  // one reader kind, every layer
    EXPECT_FALSE(SrtmTileOpen());
    EXPECT_EQ(GetDatabaseElevation(10.5, 20.5, alt), -1);
}

TEST_F(DbElev, ATileCopiedInIsFoundOnceTheMissExpires) {
    SourceTypes = {0, 0, 0, 2, 1};
    SourceFolders = {"", "", "", root_ + "dted", root_ + "srtm"};
    fs::create_directories(root_ + "srtm");
    fs::create_directories(root_ + "dted");
    float alt;
    const double before = TimerSeconds();
    ASSERT_EQ(GetDatabaseElevation(45.5, -73.5, alt), -1);
    const double after = TimerSeconds();
    EXPECT_TRUE(AnyTileMisses());
    const double missed = OldestTileMiss();
    // The miss is stamped with the time of the look-up (the time of day, which may pass midnight).
    if (after >= before) {
        EXPECT_GE(missed, before);
        EXPECT_LE(missed, after);
    }
    // Copied in while the program runs, in another letter case than the name asked for.
    PutSamples(SparseSrtm("srtm/n45w074.HGT", 1201, {}), 1201, Square(600, 600, 71));
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "dted/W074/N45.dt0",
                                  dbfix::DtedCellBytes(45, -74, 1, 120, [](int, int) { return 72; })));
    // Remembered: the next points of the path are not searched again ...
    EXPECT_EQ(GetDatabaseElevation(45.5, -73.5, alt), -1);
    EXPECT_EQ(CloseIdleTerrainTiles(missed + 4.9), 0);
    EXPECT_EQ(GetDatabaseElevation(45.5, -73.5, alt), -1);
    // ... until the poll timer's 5 s have passed.
    CloseIdleTerrainTiles(missed + 5.5);
    EXPECT_FALSE(AnyTileMisses());
    ASSERT_EQ(GetDatabaseElevation(45.5, -73.5, alt), 4);
    EXPECT_FLOAT_EQ(alt, 71.f);
    SourceTypes[4] = 0;
    ASSERT_EQ(GetDatabaseElevation(45.5, -73.5, alt), 3);
    EXPECT_FLOAT_EQ(alt, 72.f);
    // Closing a reader forgets its misses at once.
    SourceTypes[4] = 1;
    EXPECT_EQ(GetDatabaseElevation(46.5, -73.5, alt), -1);
    PutSamples(SparseSrtm("srtm/N46W074.hgt", 1201, {}), 1201, Square(600, 600, 73));
    EXPECT_EQ(GetDatabaseElevation(46.5, -73.5, alt), -1);
    CloseSrtmTile();
    EXPECT_EQ(GetDatabaseElevation(46.5, -73.5, alt), 4);
    EXPECT_FLOAT_EQ(alt, 73.f);
}

// ---- Cross-check against GDAL ----
//
// tests/terrain/data/gdal_crosscheck.txt holds, for 50 random posts of the SRTM fixtures and 50
// of the DTED fixtures below, the value GDAL's gdallocationinfo reports. It was made once with
//   test_terrain --gtest_also_run_disabled_tests --gtest_filter=DbElevGdal.DISABLED_MakeTable
// which writes the fixtures and runs "gdallocationinfo -valonly -geoloc FILE" on each (GDAL 3.6.2,
// Debian gdal-bin), coordinates on standard input. The check regenerates the same fixtures.

namespace {

struct GdalFixture {
    const char* rel;  // path below the fixture root
    bool srtm;
    int lat, lon, samples, zone;  // samples a side (SRTM), or level-0 zone (DTED level 0)
};
const GdalFixture kGdalFixtures[] = {
    {"srtm/N45W074.hgt", true, 45, -74, 1201, 0},
    {"srtm/S13E036.hgt", true, -13, 36, 3601, 0},
    {"dted/W074/N45.dt0", false, 45, -74, 0, 120},
    {"dted/E010/N65.dt0", false, 65, 10, 0, 60},
    {"dted/W071/S34.dt0", false, -34, -71, 0, 120},
};

void WriteGdalFixtures(const std::string& root) {
    for (const auto& f : kGdalFixtures) {
        const std::string bytes = f.srtm ? dbfix::SrtmTileBytes(f.samples, f.lat, f.lon)
                                         : dbfix::DtedCellBytes(f.lat, f.lon, 1, f.zone);
        ASSERT_TRUE(dbfix::WriteBytes(root + f.rel, bytes));
    }
}

std::string CrossCheckTable() { return std::string(VANTREL_TEST_DATA) + "/gdal_crosscheck.txt"; }

}  // namespace

TEST(DbElevGdal, DISABLED_MakeTable) {
    const std::string root = test::TempDir() + "/gdalmake/";
    WriteGdalFixtures(root);
    std::mt19937 rng(20240611u);
    std::ostringstream table;
    table << "# Values GDAL's gdallocationinfo reports at posts of the generated SRTM and DTED fixtures.\n"
             "# Made by test_terrain --gtest_also_run_disabled_tests --gtest_filter=DbElevGdal.DISABLED_MakeTable\n"
             "# (gdallocationinfo -valonly -geoloc FILE, GDAL 3.6.2); checked by DbElevGdal.ReadersAgree.\n"
             "# fixture longitude latitude value\n";
    const int counts[] = {25, 25, 17, 17, 16};
    int k = 0;
    for (const auto& f : kGdalFixtures) {
        std::ostringstream points;
        std::vector<std::pair<double, double>> pts;
        for (int p = 0; p < counts[k]; ++p) {
            double lon, lat;
            if (f.srtm) {
                const int n = f.samples - 1;
                const int col = static_cast<int>(rng() % n), row = 1 + static_cast<int>(rng() % (n - 1));
                lon = f.lon + static_cast<double>(col) / n;
                lat = f.lat + 1 - static_cast<double>(row) / n;
            } else {
                const int line = static_cast<int>(rng() % f.zone), post = static_cast<int>(rng() % 120);
                lon = f.lon + static_cast<double>(line) / f.zone;
                lat = f.lat + post / 120.0;
            }
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.12f %.12f", lon, lat);
            points << buf << "\n";
            pts.emplace_back(lon, lat);
        }
        QProcess gdal;
        gdal.start("gdallocationinfo", {"-valonly", "-geoloc", QString::fromStdString(root + f.rel)});
        ASSERT_TRUE(gdal.waitForStarted());
        gdal.write(QByteArray::fromStdString(points.str()));
        gdal.closeWriteChannel();
        ASSERT_TRUE(gdal.waitForFinished(60000));
        std::istringstream out(gdal.readAllStandardOutput().toStdString());
        std::istringstream in(points.str());
        std::string line, value;
        for (const auto& pt : pts) {
            ASSERT_TRUE(std::getline(in, line));
            ASSERT_TRUE(static_cast<bool>(out >> value)) << f.rel << ": GDAL gave no value";
            table << f.rel << " " << line << " " << value << "\n";
            (void)pt;
        }
        ++k;
    }
    fs::create_directories(fs::path(CrossCheckTable()).parent_path());
    std::ofstream outFile(CrossCheckTable(), std::ios::binary);
    outFile << table.str();
    ASSERT_TRUE(outFile.good());
}

TEST(DbElevGdal, ReadersAgree) {
    ResetDatabaseReaders();
    const std::string root = test::TempDir() + "/gdalcheck/";
    WriteGdalFixtures(root);
    std::ifstream table(CrossCheckTable());
    ASSERT_TRUE(table.good()) << CrossCheckTable();
    std::string line;
    int srtm = 0, dted = 0;
    // Each kind's positions and GDAL's values, for the profile reads below.
    std::vector<double> lats[2], lons[2], values[2];
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string rel;
        double lon, lat, expected;
        ASSERT_TRUE(static_cast<bool>(ls >> rel >> lon >> lat >> expected)) << line;
        const bool isSrtm = rel.rfind("srtm/", 0) == 0;
        float alt = 0;
        const bool found = isSrtm ? SrtmPointElevation(lat, lon, alt, root + "srtm")
                                  : DtedPointElevation(lat, lon, alt, root + "dted");
        ASSERT_TRUE(found) << line;
        EXPECT_DOUBLE_EQ(Round(alt, 2), expected) << line;
        (isSrtm ? srtm : dted)++;
        lats[isSrtm].push_back(lat), lons[isSrtm].push_back(lon), values[isSrtm].push_back(expected);
    }
    EXPECT_EQ(srtm, 50);
    EXPECT_EQ(dted, 50);

    // The same positions as a profile's samples through a worker's readers (the SRTM ones a batch
    // at a time, four at once where the processor can; the second pass finds their blocks read):
    // GDAL's values again.
    const auto types = SourceTypes;
    const auto folders = SourceFolders;
    for (int kind : {1, 0}) {
        for (int lanes : {8, 4, 1}) {
            SCOPED_TRACE(::testing::Message() << (kind ? "srtm" : "dted") << ", " << lanes << " at a time");
            ResetDatabaseReaders();
            if (UseDatabaseReadLanes(lanes) != lanes) continue;  // not on this processor
            SourceTypes.fill(0);
            SourceFolders.fill("");
            SourceTypes[0] = kind ? 1 : 2;
            SourceFolders[0] = root + (kind ? "srtm" : "dted");
            DatabaseReaders readers;
            const DatabaseReaderUse use(readers);
            const int count = static_cast<int>(lats[kind].size());
            std::vector<float> got(static_cast<size_t>(count));
            std::unique_ptr<bool[]> found(new bool[static_cast<size_t>(count)]);
            for (int pass = 0; pass < 2; ++pass) {
                GetDatabaseElevations(lats[kind].data(), lons[kind].data(), count, got.data(), found.get());
                for (int k = 0; k < count; ++k) {
                    EXPECT_TRUE(found[k]) << "pass " << pass << ", " << k;
                    EXPECT_DOUBLE_EQ(got[static_cast<size_t>(k)], static_cast<float>(values[kind][static_cast<size_t>(k)]))
                        << "pass " << pass << ", " << k;
                }
            }
        }
    }
    UseDatabaseReadLanes(8);
    SourceTypes = types;
    SourceFolders = folders;
    ResetDatabaseReaders();
}

// A profile's samples read through a worker's readers (four at a time where the processor can,
// and one at a time) give, bit for bit, what the program's own point reader gives at each
// position: whole tiles of both sizes, ninth and third sub-tiles, voids that fall through to a
// lower layer, a missing tile, positions on posts and tile edges and off the map.
TEST_F(DbElev, ProfileReadsGiveThePointReadersAltitudes) {
    // Top layer: a 3" tile with a void block, a 1" tile (its posts set around the paths), a
    // ninth and a third sub-tile; N46W074 is missing there. Lower layer: a 3" tile under the void.
    const std::string top = root_ + "Área de Trabalho/top/", low = root_ + "low/";
    fs::create_directories(top + "N44");
    fs::create_directories(low);
    ASSERT_TRUE(dbfix::WriteBytes(top + "N45W074.hgt", dbfix::SrtmTileBytes(1201, 45, -74)));
    for (int row = 500; row < 540; ++row)
        for (int col = 300; col < 340; ++col) ASSERT_TRUE(dbfix::PutAt(top + "N45W074.hgt", dbfix::SrtmOffset(1201, col, row), dbfix::BE16(-32768)));
    ASSERT_TRUE(dbfix::WriteBytes(low + "N45W074.hgt", dbfix::SrtmTileBytes(1201, 7, 7)));
    ASSERT_TRUE(dbfix::WriteSparse(top + "N47W074.hgt", kSrtm1Bytes));
    {
        std::string rows;
        for (int row = 1500; row < 2100; ++row) {
            rows.clear();
            for (int col = 0; col < 3601; ++col) rows += dbfix::BE16(dbfix::SrtmSample(47, -74, col, row));
            ASSERT_TRUE(dbfix::PutAt(top + "N47W074.hgt", dbfix::SrtmOffset(3601, 0, row), rows));
        }
    }
    ASSERT_TRUE(dbfix::WriteBytes(top + "N44/N44W074T35.hgt", dbfix::SrtmTileBytes(1201, 1, 2)));
    ASSERT_TRUE(dbfix::WriteBytes(top + "N44W073P12.hgt", dbfix::SrtmTileBytes(1201, 3, 4)));
    ASSERT_TRUE(dbfix::WriteBytes(top + "N00E000.hgt", dbfix::SrtmTileBytes(1201, 5, 6)));
    SourceTypes = {1, 0, 0, 0, 1};
    SourceFolders = {low, "", "", "", top};
    MapNoData = -9999;

    // Paths as a profile walks them (sample after sample along a line), jumps between tiles, and
    // single positions on posts, edges and outside every tile.
    std::vector<double> lats, lons;
    std::mt19937 rng(119);
    std::uniform_real_distribution<double> u(0, 1);
    auto line = [&](double la0, double lo0, double la1, double lo1, int n) {
        for (int i = 0; i <= n; ++i) {
            lats.push_back(la0 + (la1 - la0) * i / n);
            lons.push_back(lo0 + (lo1 - lo0) * i / n);
        }
    };
    line(45.2, -73.9, 45.9, -73.1, 3000);             // through the void block (rows 500-540)
    line(45.6, -73.78, 45.5, -73.68, 700);            // inside the void block's rows and columns
    line(45.5, -73.5, 46.5, -73.5, 600);              // into the missing N46
    line(47 + 1.0 / 3, -73.9, 47 + 0.5, -73.2, 2500); // the 1" tile's set rows
    line(44 + 2.05 / 9, -74 + 4.05 / 9, 44 + 2.95 / 9, -74 + 4.95 / 9, 900);  // the ninth sub-tile
    line(44.01, -73 + 1.01 / 3, 44.32, -73 + 1.99 / 3, 900);                   // the third sub-tile
    line(44 + 2.5 / 9, -74 + 3.5 / 9, 44 + 2.5 / 9, -74 + 5.5 / 9, 400);       // across the ninth's edges
    // Along the equator and the prime meridian with both zeros, in N00E000: the zero's sign
    // changes nothing.
    for (int i = 0; i <= 300; ++i) {
        const double along = i / 600.0, zero = i % 3 == 0 ? 0.0 : -0.0;
        lats.push_back(zero), lons.push_back(along);
        lats.push_back(along), lons.push_back(zero);
    }
    for (int k = 0; k < 4000; ++k) {
        lats.push_back(44 + 4 * u(rng));
        lons.push_back(-74.2 + 1.4 * u(rng));
    }
    for (double la : {45.0, 45.5, 46.0, 44 + 3.0 / 9, 47 + 1.0 / 3})
        for (double lo : {-74.0, -73.0, -73.5, -74 + 4.0 / 9, -73 + 1.0 / 3, -180.0, 179.99999, 180.0})
            lats.push_back(la), lons.push_back(lo);
    for (double bad : {std::nan(""), 1e9, -2000.0}) lats.push_back(bad), lons.push_back(-73.5);
    lats.push_back(45.5), lons.push_back(-433.5);  // longitude off its range: wrapped by the reader
    const int count = static_cast<int>(lats.size());

    std::vector<float> want(count);
    std::vector<bool> wantFound(count);
    int byLayer[6] = {};  // none, layer 0 .. 4
    for (int k = 0; k < count; ++k) {
        const int16_t layer = GetDatabaseElevation(lats[k], lons[k], want[k]);
        wantFound[k] = layer >= 0;
        ++byLayer[layer + 1];
    }
    // The cases are there: samples from the top layer, through its void from the lower one, none.
    ASSERT_GT(byLayer[5], count / 2);
    ASSERT_GT(byLayer[1], 100);
    ASSERT_GT(byLayer[0], 100);

    for (int lanes : {8, 4, 1}) {
        if (UseDatabaseReadLanes(lanes) != lanes) continue;  // not on this processor
        DatabaseReaders readers;
        const DatabaseReaderUse use(readers);
        std::vector<float> got(count, 1234.5f);
        std::unique_ptr<bool[]> gotFound(new bool[count]);
        // In the walkers' batches of 64, and in one batch with an odd tail.
        for (int first = 0; first < count; first += 64)
            GetDatabaseElevations(lats.data() + first, lons.data() + first, std::min(64, count - first), got.data() + first,
                                  gotFound.get() + first);
        int wrong = 0;
        for (int k = 0; k < count; ++k) {
            const bool same = gotFound[k] == wantFound[k] && std::memcmp(&got[k], &want[k], sizeof(float)) == 0;
            if (!same && ++wrong <= 5)
                ADD_FAILURE() << lanes << " at a time: sample " << k << " at " << lats[k]
                              << ", " << lons[k] << ": " << got[k] << (gotFound[k] ? "" : " (none)") << ", the point reader "
                              << want[k] << (wantFound[k] ? "" : " (none)");
        }
        EXPECT_EQ(wrong, 0) << lanes << " at a time";
    }
    UseDatabaseReadLanes(8);

    // Eight workers of one run, each with its readers, sharing the run's tile blocks: each reads
    // every position from its own starting point on, while the others load the same blocks.
    const auto share = std::make_shared<DatabaseTileShare>();
    std::vector<std::unique_ptr<DatabaseReaders>> readers;
    for (int t = 0; t < 8; ++t) readers.push_back(std::make_unique<DatabaseReaders>(share));
    std::vector<int> wrongs(8, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            const DatabaseReaderUse use(*readers[t]);
            std::vector<float> got(count);
            std::unique_ptr<bool[]> gotFound(new bool[count]);
            const int batches = (count + 63) / 64;
            for (int b = 0; b < batches; ++b) {
                const int first = (b + batches * t / 8) % batches * 64, n = std::min(64, count - first);
                GetDatabaseElevations(lats.data() + first, lons.data() + first, n, got.data() + first, gotFound.get() + first);
            }
            for (int k = 0; k < count; ++k)
                if (gotFound[k] != wantFound[k] || std::memcmp(&got[k], &want[k], sizeof(float)) != 0) ++wrongs[t];
        });
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(wrongs[t], 0) << "worker " << t;
}
