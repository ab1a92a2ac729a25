// gettopo30 through the loaded support library, on GTOPO30 tiles written from the published
// layout (big-endian signed 16-bit, rows from the north, -9999 ocean; 4800 x 6000 or 7200 x 3600
// samples). Tiles are sparse files: only the samples a test uses are written, the rest read as 0.
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/supportlib.h"
#include "terrain/dtedextract.h"
#include "terrain/elevmap.h"
#include "test_entries_support.h"
#include "testsupport.h"
#include "vnwdlx32/readers.h"
#include "vnwdlx32/vnwdlx32.h"

namespace vantrel {
namespace {

using vnwdlx32::GetTopo30Fn;
using vnwdlx32::testing::Entry;

constexpr int16_t kUntouched = 11111;

struct Tile {
    int columns, rows;
};
constexpr Tile kTile40{4800, 6000};
constexpr Tile kTile60{7200, 3600};

// Creates a sparse tile of the given shape (columns x rows x 2 + extraBytes bytes, all 0).
std::string CreateTile(const std::string& name, Tile t, int64_t extraBytes = 0) {
    const std::string path = test::TempDir() + "/gtopo/" + name;
    test::WriteFileBytes(path, "");
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.resize(2LL * t.columns * t.rows + extraBytes));
    return path;
}

// Writes sample(row, col) for rows r0..r1 and columns c0..c1, high byte first.
void PutSamples(const std::string& path, Tile t, int r0, int r1, int c0, int c1,
                const std::function<int(int, int)>& sample) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    for (int r = r0; r <= r1; ++r) {
        std::string row;
        for (int c = c0; c <= c1; ++c) {
            const auto u = static_cast<uint16_t>(static_cast<int16_t>(sample(r, c)));
            row += static_cast<char>(u >> 8);
            row += static_cast<char>(u & 0xFF);
        }
        f.seek((static_cast<int64_t>(r) * t.columns + c0) * 2);
        f.write(row.data(), static_cast<qint64>(row.size()));
    }
}

std::string WriteTile(const std::string& name, Tile t, int r0, int r1, int c0, int c1,
                      const std::function<int(int, int)>& sample, int64_t extraBytes = 0) {
    const std::string path = CreateTile(name, t, extraBytes);
    PutSamples(path, t, r0, r1, c0, c1, sample);
    return path;
}

struct Grid {
    int width, height;
    std::vector<int16_t> cells;
    Grid(int w, int h) : width(w), height(h), cells(static_cast<size_t>(w) * h + 64, kUntouched) {}
    // Cell by grid column and grid row counted from the north edge.
    int16_t fromNorth(int x, int rowFromNorth) const {
        return cells[static_cast<size_t>(height - 1 - rowFromNorth) * width + x];
    }
    bool GuardIntact() const {
        for (size_t k = static_cast<size_t>(width) * height; k < cells.size(); ++k)
            if (cells[k] != kUntouched) return false;
        return true;
    }
};

GetTopo30Fn GetTopo() {
    auto fn = Entry<GetTopo30Fn>("gettopo30");
    EXPECT_NE(fn, nullptr);
    return fn;
}

using CallbackFn = int32_t (*)(VnProgressCallback);
void Register(VnProgressCallback cb) { Entry<CallbackFn>("callback")(cb); }
int32_t AlwaysGoOn(int32_t) { return 1; }
std::vector<int32_t> g_reports;
int32_t StopAtOnce(int32_t n) {
    g_reports.push_back(n);
    return 0;
}

int Plane(int r, int c) { return 100 + 10 * r + c; }

class GetTopo30Test : public ::testing::Test {
protected:
    void SetUp() override { Register(&AlwaysGoOn); }
};

// Half a sample per grid step from the tile's north-west corner: odd grid steps land on sample
// centres, even ones halfway between (halves to even); the first grid row and column, outside
// the first sample centres, take the first row and column alone.
TEST_F(GetTopo30Test, SampleCentresAndHalfSteps) {
    const std::string path = WriteTile("w100n40.dem", kTile40, 0, 9, 0, 9, Plane);
    Grid g(8, 6);
    const int32_t n = GetTopo()(g.cells.data(), 8, 6, path.c_str(), 0.0, 0.0, 0.5, 0.5, 0);
    EXPECT_EQ(n, 48);
    EXPECT_EQ(g.fromNorth(0, 0), 100);
    EXPECT_EQ(g.fromNorth(1, 0), 100);
    EXPECT_EQ(g.fromNorth(2, 0), 100);  // (100 + 101) / 2 = 100.5 -> 100
    EXPECT_EQ(g.fromNorth(3, 0), 101);
    EXPECT_EQ(g.fromNorth(4, 0), 102);  // 101.5 -> 102
    EXPECT_EQ(g.fromNorth(3, 3), Plane(1, 1));
    EXPECT_EQ(g.fromNorth(5, 5), Plane(2, 2));
    EXPECT_EQ(g.fromNorth(3, 2), 106);  // (101 + 111) / 2
    EXPECT_TRUE(g.GuardIntact());
}

TEST_F(GetTopo30Test, OffsetsOceanAndNegativeAltitudes) {
    auto sample = [](int r, int c) {
        if (r == 7 && c == 6) return -9999;  // ocean
        if (r == 3 && c == 4) return -407;
        return Plane(r, c);
    };
    const std::string path = WriteTile("e020n40.dem", kTile40, 0, 20, 0, 20, sample);
    Grid g(12, 10);
    // The tile begins 3.5 grid steps west and 2.5 north of the grid's corner (x0 = -3, y0 = -2 at
    // one sample a step put the first centre at e = 2.5).
    GetTopo()(g.cells.data(), 12, 10, path.c_str(), -3.0, -2.0, 1.0, 1.0, 0);
    // Cell (x, rowFromNorth) lies at tile position (row + 1.5, x + 2.5).
    auto expected = [&](int x, int y) {
        const double e = x + 2.5, c = y + 1.5;
        const int f = static_cast<int>(std::floor(e)), d = static_cast<int>(std::floor(c));
        const int s[4] = {sample(d, f), sample(d, f + 1), sample(d + 1, f), sample(d + 1, f + 1)};
        for (int v : s)
            if (v == -9999) return static_cast<int>(kUntouched);
        const double v = 0.5 * (0.5 * s[0] + 0.5 * s[1]) + 0.5 * (0.5 * s[2] + 0.5 * s[3]);
        return static_cast<int>(std::nearbyint(v));
    };
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 10; ++y) EXPECT_EQ(g.fromNorth(x, y), expected(x, y)) << x << "," << y;
    EXPECT_EQ(g.fromNorth(3, 5), kUntouched);  // needs the ocean sample (7, 6)
    EXPECT_LT(g.fromNorth(1, 1), 0);           // next to -407
}

// The Antarctic kind: 7200 x 3600. With half the tile a step, three grid rows and columns reach
// it: the first alone, the middle pair, and the last alone (on the tile's edges); nothing beyond.
TEST_F(GetTopo30Test, TileEdgesEndTheTile) {
    auto sample = [](int r, int c) { return (r == 0 ? 10 : r == 3599 ? 30 : 20) + (c == 0 ? 1 : c == 7199 ? 3 : 2); };
    const std::string path = CreateTile("w000s60.dem", kTile60);
    for (int r : {0, 1799, 1800, 3599}) PutSamples(path, kTile60, r, r, 0, 7199, sample);
    Grid g(6, 6);
    GetTopo()(g.cells.data(), 6, 6, path.c_str(), 0.0, 0.0, 3600.0, 1800.0, 1);
    EXPECT_EQ(g.fromNorth(0, 0), 11);
    EXPECT_EQ(g.fromNorth(1, 1), 22);
    EXPECT_EQ(g.fromNorth(2, 2), 33);
    EXPECT_EQ(g.fromNorth(2, 0), 13);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(g.fromNorth(3, k), kUntouched) << k;
        EXPECT_EQ(g.fromNorth(k, 3), kUntouched) << k;
    }
}

// Steps and placements the argument checks let through but that put every grid cell far beyond
// the tile's edges: such a tile writes nothing (the positions once overflowed their conversion to
// int and landed on the tile's first column or row).
TEST_F(GetTopo30Test, TilesFarOffTheGridWriteNothing) {
    const std::string path = WriteTile("e060n40.dem", kTile40, 0, 3, 0, 3, Plane);
    struct Case {
        double x0, y0, colStep, rowStep;
    };
    const Case cases[] = {
        {0.0, 0.0, 1e30, 1.0},   // the second grid column lies 1e30 samples east
        {0.0, 0.0, 1.0, 1e30},   // the second grid row lies 1e30 samples south
        {-9e8, 0.0, 5.0, 1.0},   // the tile begins 9e8 grid steps west of the grid
        {0.0, -9e8, 1.0, 5.0},   // and 9e8 steps north
    };
    for (const Case& c : cases) {
        Grid g(4, 4);
        const int32_t n = GetTopo()(g.cells.data(), 4, 4, path.c_str(), c.x0, c.y0, c.colStep, c.rowStep, 0);
        SCOPED_TRACE(testing::Message() << c.x0 << " " << c.y0 << " " << c.colStep << " " << c.rowStep);
        if (c.x0 < 0 || c.y0 < 0) {
            EXPECT_EQ(n, 0);
            for (int16_t v : g.cells) EXPECT_EQ(v, kUntouched);
        } else {
            // Only the first column or row, which lies on the tile's first samples, is written.
            EXPECT_EQ(n, 4);
            EXPECT_EQ(g.fromNorth(0, 0), 100);
            for (int x = 0; x < 4; ++x)
                for (int y = 0; y < 4; ++y)
                    EXPECT_EQ(g.fromNorth(x, y) != kUntouched, c.colStep > 1 ? x == 0 : y == 0) << x << "," << y;
            EXPECT_TRUE(g.GuardIntact());
        }
    }
}

TEST_F(GetTopo30Test, HeaderBesideTheTile) {
    struct Case {
        const char* text;
        int32_t result;  // cells written, or the error
    };
    const std::vector<Case> cases = {
        {"BYTEORDER      M\nLAYOUT       BIL\nNROWS         6000\nNCOLS         4800\nNBANDS        1\n"
         "NBITS         16\nNODATA        -9999\n",
         6},
        {"NROWS 6000\r\nNCOLS 4801\r\n", vnwdlx32::kReadBadHeader},
        {"BYTEORDER I\n", vnwdlx32::kReadBadHeader},
        {"NBITS 8\n", vnwdlx32::kReadBadHeader},
        {"nodata 5\n", 2},  // the header's own no-data value: sample (0, 0) is 5
    };
    for (const Case& c : cases) {
        const std::string path =
            WriteTile("hdr/W140N90.DEM", kTile40, 0, 3, 0, 3, [](int r, int col) { return r + 5 + 10 * col; });
        ASSERT_TRUE(test::WriteFileBytes(test::TempDir() + "/gtopo/hdr/W140N90.HDR", c.text));
        Grid g(3, 2);
        EXPECT_EQ(GetTopo()(g.cells.data(), 3, 2, path.c_str(), 0.0, 0.0, 1.0, 1.0, 0), c.result) << c.text;
    }
}

TEST_F(GetTopo30Test, RefusesShortFilesAndBadArguments) {
    const std::string shortTile = WriteTile("short.dem", kTile40, 0, 0, 0, 0, Plane, -2);
    Grid g(4, 4);
    EXPECT_EQ(GetTopo()(g.cells.data(), 4, 4, shortTile.c_str(), 0.0, 0.0, 1.0, 1.0, 0), vnwdlx32::kReadTruncated);
    // An Antarctic tile (7200 x 3600) handed over as a 40 x 50 degree one is too short for it.
    const std::string antarctic = WriteTile("w060s60.dem", kTile60, 0, 0, 0, 0, Plane);
    EXPECT_EQ(GetTopo()(g.cells.data(), 4, 4, antarctic.c_str(), 0.0, 0.0, 1.0, 1.0, 0), vnwdlx32::kReadTruncated);
    EXPECT_EQ(GetTopo()(g.cells.data(), 4, 4, (antarctic + "x").c_str(), 0.0, 0.0, 1.0, 1.0, 1), vnwdlx32::kReadCannotOpen);
    EXPECT_EQ(GetTopo()(g.cells.data(), 4, 4, antarctic.c_str(), 0.0, 0.0, 1.0, 1.0, 2), vnwdlx32::kReadBadArguments);
    EXPECT_EQ(GetTopo()(g.cells.data(), 4, 4, antarctic.c_str(), 0.0, 0.0, -1.0, 1.0, 1), vnwdlx32::kReadBadArguments);
    EXPECT_EQ(GetTopo()(g.cells.data(), 4, 4, antarctic.c_str(), NAN, 0.0, 1.0, 1.0, 1), vnwdlx32::kReadBadArguments);
    EXPECT_EQ(GetTopo()(g.cells.data(), -4, 4, antarctic.c_str(), 0.0, 0.0, 1.0, 1.0, 1), vnwdlx32::kReadBadArguments);
    for (int16_t v : g.cells) ASSERT_EQ(v, kUntouched);
    // Placed wholly off the grid: nothing written, and no write outside it.
    EXPECT_EQ(GetTopo()(g.cells.data(), 4, 4, antarctic.c_str(), 10.0, 0.0, 1.0, 1.0, 1), 0);
    EXPECT_EQ(GetTopo()(g.cells.data(), 4, 4, antarctic.c_str(), 0.0, 7.0, 1.0, 1.0, 1), 0);
    EXPECT_EQ(GetTopo()(g.cells.data(), 4, 4, antarctic.c_str(), -1e8, -1e8, 1.0, 1.0, 1), 0);
    EXPECT_TRUE(g.GuardIntact());
}

TEST_F(GetTopo30Test, ReportsRowsAndStops) {
    const std::string path = WriteTile("stop.dem", kTile40, 0, 3, 0, 3, Plane);
    g_reports.clear();
    Register(&StopAtOnce);
    Grid g(3, 3);
    GetTopo()(g.cells.data(), 3, 3, path.c_str(), 0.0, 0.0, 1.0, 1.0, 0);
    Register(&AlwaysGoOn);
    EXPECT_EQ(g_reports, std::vector<int32_t>{1});
    EXPECT_NE(g.fromNorth(0, 0), kUntouched);
    EXPECT_EQ(g.fromNorth(0, 1), kUntouched);
}

// The main program's GTOPO30 extraction over the real entry: a map at 80W 30N inside W100N40.
TEST(ExtractGtopo30Library, FillsTheMapFromATile) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    auto plane = [](int r, int c) { return 1000 + r - c; };
    const std::string folder = test::TempDir() + "/gtopo";
    WriteTile("W100N40/W100N40.DEM", kTile40, 1150, 1250, 2300, 2500, plane);
    ElevGrid.Resize(51, 41);
    ElevGrid.Fill(kUntouched);
    MapHeader = MapHeaderRecord{};
    MapHeader.MapCenterLon = -80.0f;
    MapHeader.MapCenterLat = 30.0f;
    MapHeader.MapSizeKm = 50;
    IgnoreMissingFiles = true;
    EXPECT_TRUE(ExtractGtopo30(folder));
    IgnoreMissingFiles = false;
    const double west = MapCorners.lon1, north = MapCorners.lat1;
    const double dLon = (MapCorners.lon3 - west) / 50, dLat = (north - MapCorners.lat3) / 40;
    for (int x = 0; x <= 50; x += 5) {
        for (int y = 0; y <= 40; y += 5) {
            const double col = (west + x * dLon + 100) * 120 - 0.5;
            const double row = (40 - (north - (40 - y) * dLat)) * 120 - 0.5;
            // Within half a grid step of placement (about half a sample here) and the rounding.
            EXPECT_NEAR(ElevGrid.At(x, y), 1000 + row - col, 1.5) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace vantrel
