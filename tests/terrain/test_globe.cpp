// GLOBE extraction: tile letters and size classes, the interpolation of one tile onto the grid,
// and the tiles a map reads. Tiles are sparse files written from the published layout
// (little-endian signed 16-bit, 10800 columns, rows from the north); unwritten samples read as 0.
#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "terrain/elevmap.h"
#include "terrain/globeextract.h"
#include "gdalplane.h"
#include "testsupport.h"

namespace vantrel {
namespace {

constexpr int16_t kUntouched = 11111;
constexpr int64_t kRowBytes = 21600;

std::string CreateTile(const std::string& path, int64_t bytes) {
    test::WriteFileBytes(path, "");
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.resize(bytes));
    return path;
}

// Writes sample(row, col) for rows r0..r1 and columns c0..c1, low byte first.
void PutSamples(const std::string& path, int r0, int r1, int c0, int c1, const std::function<int(int, int)>& sample) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    for (int r = r0; r <= r1; ++r) {
        std::string row;
        for (int c = c0; c <= c1; ++c) {
            const auto u = static_cast<uint16_t>(static_cast<int16_t>(sample(r, c)));
            row += static_cast<char>(u & 0xFF);
            row += static_cast<char>(u >> 8);
        }
        f.seek(r * kRowBytes + 2LL * c0);
        f.write(row.data(), static_cast<qint64>(row.size()));
    }
}

int Plane(int r, int c) { return 100 + 10 * r + c; }

// Cell by column and grid row counted from the north edge.
int16_t FromNorth(int x, int rowFromNorth) { return ElevGrid.At(x, ElevGrid.UBoundY() - rowFromNorth); }

class GlobeTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ScriptedUi().Clear();
        IgnoreMissingFiles = false;
        BusyState = 0;
        dir = test::TempDir() + "/globe/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    }
    void TearDown() override { BusyState = 0; }
    static void Grid(int w, int h) {
        ElevGrid.Resize(w, h);
        ElevGrid.Fill(kUntouched);
    }
    // A w x h map centred at lon, lat (degrees), sizeKm north-south.
    static void Map(int w, int h, float lon, float lat, float sizeKm) {
        Grid(w, h);
        MapHeader = MapHeaderRecord{};
        MapHeader.MapCenterLon = lon;
        MapHeader.MapCenterLat = lat;
        MapHeader.MapSizeKm = sizeKm;
    }
    std::string dir;
};

TEST(GlobeTiles, LettersAndSizes) {
    EXPECT_EQ(GlobeTileLetter(0, 0), 'A');
    EXPECT_EQ(GlobeTileLetter(0, 3), 'D');
    EXPECT_EQ(GlobeTileLetter(1, 0), 'E');
    EXPECT_EQ(GlobeTileLetter(2, 2), 'K');
    EXPECT_EQ(GlobeTileLetter(3, 3), 'P');
    EXPECT_EQ(GlobeTileLetter(0, -1), 'D');  // west of 180W: the column of 90E
    EXPECT_EQ(GlobeTileLetter(1, -1), 'H');
    EXPECT_EQ(GlobeTileLetter(2, 4), 'I');   // east of 180E: the column of 180W
    EXPECT_EQ(GlobeTileLetter(3, 4), 'M');
    EXPECT_EQ(GlobeRowsForSize(99'999'999), 0);
    EXPECT_EQ(GlobeRowsForSize(100'000'000), 4800);
    EXPECT_EQ(GlobeRowsForSize(103'680'000), 4800);
    EXPECT_EQ(GlobeRowsForSize(110'000'000), 4800);
    EXPECT_EQ(GlobeRowsForSize(110'000'001), 6000);
    EXPECT_EQ(GlobeRowsForSize(129'600'000), 6000);
}

// Half a sample per grid step: odd steps land on sample centres, even ones between two; the first
// grid row and column take the first tile row and column alone.
TEST_F(GlobeTest, InterpolatesFromTheNorthWestCorner) {
    const std::string path = CreateTile(dir + "a10g", 4800 * kRowBytes);
    auto sample = [](int r, int c) {
        if (r == 6 && c == 6) return -500;  // sea
        if (r == 2 && c == 7) return -499;  // land below sea level
        return Plane(r, c);
    };
    PutSamples(path, 0, 12, 0, 12, sample);
    Grid(16, 12);
    BusyState = 16;
    ReadGlobeTile(path, 0, 0, 0.5f, 0.5f);
    EXPECT_EQ(FromNorth(0, 0), 100);
    EXPECT_EQ(FromNorth(1, 0), 100);
    EXPECT_EQ(FromNorth(2, 0), 100);  // 100.5 -> 100
    EXPECT_EQ(FromNorth(4, 0), 102);  // 101.5 -> 102
    EXPECT_EQ(FromNorth(3, 3), Plane(1, 1));
    EXPECT_EQ(FromNorth(3, 2), 106);  // (101 + 111) / 2
    EXPECT_EQ(FromNorth(15, 5), -499);
    EXPECT_EQ(FromNorth(15, 4), (Plane(1, 7) - 499) / 2);
    // Cells whose four samples include the sea sample keep their value.
    for (int x = 11; x <= 14; ++x) EXPECT_EQ(FromNorth(x, 11), kUntouched) << x;
    EXPECT_EQ(FromNorth(10, 11), 154);  // (154 + 155) / 2 = 154.5 -> 154
}

// With half the tile a step, three grid rows and columns reach it: the first sample alone, the
// middle pair, the last sample alone on the tile's edges; the next row and column are not read.
TEST_F(GlobeTest, TileEdgesEndTheTile) {
    const std::string path = CreateTile(dir + "e10g", 6000 * kRowBytes);
    auto sample = [](int r, int c) { return (r == 0 ? 10 : r == 5999 ? 30 : 20) + (c == 0 ? 1 : c == 10799 ? 3 : 2); };
    for (int r : {0, 2999, 3000, 5999}) PutSamples(path, r, r, 0, 10799, sample);
    Grid(6, 6);
    BusyState = 16;
    ReadGlobeTile(path, 0, 0, 5400.0f, 3000.0f);
    EXPECT_EQ(FromNorth(0, 0), 11);
    EXPECT_EQ(FromNorth(1, 1), 22);
    EXPECT_EQ(FromNorth(2, 2), 33);
    EXPECT_EQ(FromNorth(2, 0), 13);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(FromNorth(3, k), kUntouched) << k;
        EXPECT_EQ(FromNorth(k, 3), kUntouched) << k;
    }
}

// Steps and placements past the argument checks that put every grid cell far beyond the tile's
// edges: nothing is written (the positions once overflowed their conversion to int and landed on
// the tile's first column or row, filling the whole grid).
TEST_F(GlobeTest, TilesFarOffTheGridWriteNothing) {
    const std::string path = CreateTile(dir + "f10g", 4800 * kRowBytes);
    PutSamples(path, 0, 3, 0, 3, Plane);
    struct Case {
        float x0, y0, colsPerStep, rowsPerStep;
    };
    const Case cases[] = {{-9e8f, 0, 5.0f, 1.0f}, {0, -9e8f, 1.0f, 5.0f}, {-9e8f, -9e8f, 5.0f, 5.0f}};
    for (const Case& c : cases) {
        Grid(4, 4);
        BusyState = 16;
        ReadGlobeTile(path, c.x0, c.y0, c.colsPerStep, c.rowsPerStep);
        for (int x = 0; x <= ElevGrid.UBoundX(); ++x)
            for (int y = 0; y <= ElevGrid.UBoundY(); ++y) EXPECT_EQ(ElevGrid.At(x, y), kUntouched) << c.x0 << " " << c.y0;
    }
    // A huge step keeps the first column, on the tile's first samples, and writes nothing east of it.
    Grid(4, 4);
    BusyState = 16;
    ReadGlobeTile(path, 0, 0, 1e30f, 1.0f);
    for (int x = 0; x <= ElevGrid.UBoundX(); ++x)
        for (int y = 0; y <= ElevGrid.UBoundY(); ++y) EXPECT_EQ(FromNorth(x, y) != kUntouched, x == 0) << x << "," << y;
}

TEST_F(GlobeTest, SmallFilesAndCancelStopTheTile) {
    const std::string small = CreateTile(dir + "b10g", 99'999'999);
    PutSamples(small, 0, 3, 0, 3, Plane);
    Grid(4, 4);
    BusyState = 16;
    ReadGlobeTile(small, 0, 0, 1.0f, 1.0f);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) EXPECT_EQ(ElevGrid.At(x, y), kUntouched);
    ReadGlobeTile(dir + "nothing", 0, 0, 1.0f, 1.0f);

    const std::string path = CreateTile(dir + "c10g", 4800 * kRowBytes);
    PutSamples(path, 0, 3, 0, 3, Plane);
    BusyState = 0;  // cancelled: the callback answers 0 after the first grid row
    ReadGlobeTile(path, 0, 0, 1.0f, 1.0f);
    EXPECT_NE(FromNorth(0, 0), kUntouched);
    EXPECT_EQ(FromNorth(0, 1), kUntouched);
}

// A map straddling 0 degrees at 25N reads tiles F (90W..0) and G (0..90E) of the second row.
TEST_F(GlobeTest, ExtractReadsTheTilesOfTheMap) {
    const std::string f = CreateTile(dir + "f10g", 6000 * kRowBytes);
    const std::string g = CreateTile(dir + "G10G", 6000 * kRowBytes);
    test::WriteFileBytes(dir + "f00.hdr", "not a tile");  // has an extension: never taken for F
    test::WriteFileBytes(dir + "f10g.hdr", "not a tile");
    PutSamples(f, 2950, 3050, 10700, 10799, [](int, int) { return 100; });
    PutSamples(g, 2950, 3050, 0, 100, [](int, int) { return 200; });
    Map(41, 41, 0, 25, 20);
    EXPECT_TRUE(ExtractGlobe(dir));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(ElevGrid.At(0, 20), 100);
    EXPECT_EQ(ElevGrid.At(40, 20), 200);
    EXPECT_EQ(ElevGrid.At(40, 0), 200);
    EXPECT_EQ(ElevGrid.At(0, 40), 100);
    EXPECT_EQ(BusyState, 0);
}

// Four tiles meeting at 50N 0E (B, C above, F, G below) hold one plane; every cell of a map of
// about three samples a cell, whose edges and tile boundaries fall between cells, agrees with GDAL
// (which reads each tile through a header written beside it, a name with an extension that the
// tile search passes over).
TEST_F(GlobeTest, PlaneTilesAgreeWithGdalAtEveryCell) {
    if (!gdalplane::GdalPresent()) GTEST_SKIP() << "gdallocationinfo (gdal-bin) is not installed";
    struct Tile {
        const char* name;
        int west, north, rows;
    };
    const Tile tiles[] = {{"b10g", -90, 90, 4800}, {"c10g", 0, 90, 4800}, {"f10g", -90, 50, 6000}, {"g10g", 0, 50, 6000}};
    std::vector<std::string> files;
    for (const Tile& t : tiles) {
        const std::string path = CreateTile(dir + t.name, t.rows * kRowBytes);
        // Sample (row, column) lies (west / 90)·10800 + column samples east of the first one east
        // of 0E and (north - 50)·120 - row north of the first one south of 50N.
        const int rowFrom = t.north == 90 ? t.rows - 150 : 0, colFrom = t.west < 0 ? 10800 - 150 : 0;
        const int west = t.west, north = t.north;
        PutSamples(path, rowFrom, rowFrom + 149, colFrom, colFrom + 149, [west, north](int r, int c) {
            return gdalplane::PlaneValue(west / 90 * 10800 + c, (north - 50) * 120 - r);
        });
        char hdr[400];
        std::snprintf(hdr, sizeof hdr,
                      "BYTEORDER I\nLAYOUT BIL\nNROWS %d\nNCOLS 10800\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
                      "ULXMAP %.15f\nULYMAP %.15f\nXDIM 0.008333333333333\nYDIM 0.008333333333333\n",
                      t.rows, t.west + 1 / 240.0, t.north - 1 / 240.0);
        ASSERT_TRUE(test::WriteFileBytes(path + ".hdr", hdr));
        files.push_back(path);
    }
    Map(61, 41, 0.0013f, 50.0013f, 111.1f);
    ASSERT_TRUE(ExtractGlobe(dir));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
    gdalplane::ExpectGridAgreesWithGdal(files);
}

// The tiles asked for, in order, for maps at the tile seams (all missing, each answered Ignore).
TEST_F(GlobeTest, MissingTilesAskedInOrder) {
    struct Case {
        float lon, lat;
        std::vector<std::string> letters;
    };
    const std::vector<Case> cases = {
        {-100, 55, {"A"}},          // north of 50N: the first row
        {-100, 49.5f, {"A", "E"}},  // across 50N
        {10, 0, {"G", "K"}},        // across the equator
        {-179.95f, 25, {"H", "E"}}, // west of 180W: the column of 90E first
        {179.95f, 25, {"H", "E"}},  // east of 180E: then the column of 180W
        {-100, -70, {"M"}},         // the last row
    };
    for (const Case& c : cases) {
        test::ScriptedUi().Clear();
        test::ScriptedUi().msgAnswers = std::vector<int>(c.letters.size(), mb::Ignore);
        Grid(21, 21);
        MapHeader = MapHeaderRecord{};
        MapHeader.MapCenterLon = c.lon;
        MapHeader.MapCenterLat = c.lat;
        MapHeader.MapSizeKm = 150;
        EXPECT_TRUE(ExtractGlobe(dir + "Empty"));
        const auto& prompts = test::ScriptedUi().prompts;
        ASSERT_EQ(prompts.size(), c.letters.size()) << c.lon << " " << c.lat;
        for (size_t k = 0; k < prompts.size(); ++k) {
            EXPECT_EQ(LangToUtf8(prompts[k].text), "Arquivo GLOBE não encontrado.\n" + dir + "Empty/" + c.letters[k] + "*");
            EXPECT_EQ(prompts[k].flags, mb::AbortRetryIgnore | mb::Exclamation);
        }
    }
    test::ScriptedUi().Clear();
    test::ScriptedUi().msgAnswers = {mb::Abort};
    EXPECT_FALSE(ExtractGlobe(dir + "Empty"));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
}

}  // namespace
}  // namespace vantrel
