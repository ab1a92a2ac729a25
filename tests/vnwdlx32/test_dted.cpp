// getdted through the loaded support library, on DTED cells written byte by byte; and the DTED
// extraction of the main program driving the real entry.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/supportlib.h"
#include "dted_fixture.h"
#include "terrain/dtedextract.h"
#include "terrain/elevmap.h"
#include "test_entries_support.h"
#include "testsupport.h"
#include "vnwdlx32/readers.h"
#include "vnwdlx32/vnwdlx32.h"

namespace vantrel {
namespace {

using testing::CrossCheckElevation;
using testing::DtedCell;
using testing::DtedSpec;
using vnwdlx32::GetDtedFn;
using vnwdlx32::testing::Entry;

constexpr int16_t kUntouched = 11111;
constexpr int kGuard = 64;  // cells past the grid that must never be written

std::string WriteCell(const std::string& name, const std::string& bytes) {
    const std::string path = test::TempDir() + "/dtedlib/" + name;
    EXPECT_TRUE(test::WriteFileBytes(path, bytes));
    return path;
}

// A grid of width x height cells followed by a guard zone, all kUntouched.
struct Grid {
    int width, height;
    std::vector<int16_t> cells;
    Grid(int w, int h) : width(w), height(h), cells(static_cast<size_t>(w) * h + kGuard, kUntouched) {}
    int16_t at(int x, int y) const { return cells[static_cast<size_t>(y) * width + x]; }
    bool GuardIntact() const {
        for (size_t k = static_cast<size_t>(width) * height; k < cells.size(); ++k)
            if (cells[k] != kUntouched) return false;
        return true;
    }
};

GetDtedFn GetDted() {
    auto fn = Entry<GetDtedFn>("getdted");
    EXPECT_NE(fn, nullptr);
    return fn;
}

using CallbackFn = int32_t (*)(VnProgressCallback);
void Register(VnProgressCallback cb) { Entry<CallbackFn>("callback")(cb); }

int g_calls = 0;
int g_stopAfter = 0;
int32_t CountingCallback(int32_t) { return ++g_calls < g_stopAfter ? 1 : 0; }
int32_t AlwaysGoOn(int32_t) { return 1; }

class GetDtedTest : public ::testing::Test {
protected:
    void SetUp() override { Register(&AlwaysGoOn); }
};

// Level 0 at 45N: 121 x 121 posts of 30". lonStep 10 level-1 samples = 1/120 degree = one post.
TEST_F(GetDtedTest, Level0PostsLandOnTheirCells) {
    DtedSpec s;
    s.lonLines = 121;
    s.latPoints = 121;
    s.level = 0;
    auto elev = [](int line, int post) {
        if (line == 50 && post == 60) return -32767;  // void
        return line * 10 - post * 3 - 150;           // negatives in signed magnitude
    };
    const std::string path = WriteCell("e012/n45.dt0", DtedCell(s, elev));
    Grid g(121, 121);
    const int32_t n = GetDted()(g.cells.data(), g.width, g.height, path.c_str(), 0, 0, 0, 10.0f, 10.0f);
    EXPECT_EQ(n, 121 * 121 - 4);
    for (int x = 0; x < 121; ++x) {
        for (int y = 0; y < 121; ++y) {
            // A void post leaves the four cells whose interpolation square it belongs to.
            const bool nearVoid = (x == 49 || x == 50) && (y == 59 || y == 60);
            EXPECT_EQ(g.at(x, y), nearVoid ? kUntouched : elev(x, y)) << x << "," << y;
        }
    }
    EXPECT_TRUE(g.GuardIntact());
}

// Placement: the cell's west edge at column -10, its south edge at row 5 of a 30 x 20 grid.
TEST_F(GetDtedTest, PlacementOffsetsAndBounds) {
    DtedSpec s;
    s.lonLines = 121;
    s.latPoints = 121;
    s.level = 0;
    auto elev = [](int line, int post) { return line * 100 + post; };
    const std::string path = WriteCell("e012/n45b.dt0", DtedCell(s, elev));
    Grid g(30, 20);
    GetDted()(g.cells.data(), g.width, g.height, path.c_str(), 0, -10, 5, 10.0f, 10.0f);
    for (int x = 0; x < 30; ++x) {
        for (int y = 0; y < 20; ++y) EXPECT_EQ(g.at(x, y), y < 5 ? kUntouched : elev(x + 10, y - 5)) << x << "," << y;
    }
    EXPECT_TRUE(g.GuardIntact());
    // A cell lying wholly off the grid writes nothing.
    Grid off(30, 20);
    EXPECT_EQ(GetDted()(off.cells.data(), 30, 20, path.c_str(), 0, 40, 0, 10.0f, 10.0f), 0);
    EXPECT_EQ(GetDted()(off.cells.data(), 30, 20, path.c_str(), 0, -200, 0, 10.0f, 10.0f), 0);
    EXPECT_EQ(GetDted()(off.cells.data(), 30, 20, path.c_str(), -1, 0, 25, 10.0f, 10.0f), 0);
    for (int16_t v : off.cells) EXPECT_EQ(v, kUntouched);
}

// Half a post per grid step: every second cell is the mean of two posts, halves to even.
TEST_F(GetDtedTest, BilinearBetweenPosts) {
    DtedSpec s;
    s.lonLines = 121;
    s.latPoints = 121;
    s.level = 0;
    auto elev = [](int line, int post) { return line * 3 + post * 5; };
    const std::string path = WriteCell("e012/n45c.dt0", DtedCell(s, elev));
    Grid g(9, 9);
    GetDted()(g.cells.data(), 9, 9, path.c_str(), 0, 0, 0, 5.0f, 5.0f);
    EXPECT_EQ(g.at(0, 0), 0);
    EXPECT_EQ(g.at(1, 0), 2);   // (0 + 3) / 2 = 1.5 -> 2
    EXPECT_EQ(g.at(3, 0), 4);   // (3 + 6) / 2 = 4.5 -> 4
    EXPECT_EQ(g.at(0, 1), 2);   // (0 + 5) / 2 = 2.5 -> 2
    EXPECT_EQ(g.at(1, 1), 4);   // (0 + 3 + 5 + 8) / 4 = 4
    EXPECT_EQ(g.at(8, 8), 4 * 3 + 4 * 5);
}

// Zones: at 60N a level-1 cell has 601 lines of 6"; lonStep is given in the zone's own samples
// (600 a degree), so 2 samples per step is two lines. The southern cell S50 lies in the first
// zone (1201 lines of 3").
TEST_F(GetDtedTest, LongitudeZones) {
    auto elev = [](int line, int post) { return line * 2 + post; };
    DtedSpec north;
    north.latDeg = 60;
    north.lonLines = 601;
    const std::string p1 = WriteCell("e012/n60.dt1", DtedCell(north, elev));
    Grid g(50, 50);
    GetDted()(g.cells.data(), 50, 50, p1.c_str(), 0, 0, 0, 2.0f, 2.0f);
    EXPECT_EQ(g.at(7, 9), elev(14, 18));
    DtedSpec south;
    south.latDeg = -50;
    south.lonDeg = -1;
    const std::string p2 = WriteCell("w001/s50.dt1", DtedCell(south, elev));
    Grid h(50, 50);
    GetDted()(h.cells.data(), 50, 50, p2.c_str(), 0, 0, 0, 2.0f, 2.0f);
    EXPECT_EQ(h.at(7, 9), elev(14, 18));
}

TEST_F(GetDtedTest, Level2CellReadWithLevel1Steps) {
    DtedSpec s;
    s.lonLines = 3601;
    s.latPoints = 3601;
    s.level = 2;
    auto elev = [](int line, int post) { return (line + 2 * post) % 3000; };
    const std::string path = WriteCell("e012/n45.dt2", DtedCell(s, elev));
    Grid g(40, 40);
    // One level-1 sample per step = three level-2 posts.
    GetDted()(g.cells.data(), 40, 40, path.c_str(), 0, 0, 0, 1.0f, 1.0f);
    EXPECT_EQ(g.at(0, 0), 0);
    EXPECT_EQ(g.at(5, 7), elev(15, 21));
    EXPECT_EQ(g.at(39, 39), elev(117, 117));
    QFile::remove(QString::fromStdString(path));
}

// Files that are not DTED cells, or shorter than their header says, are not read at all.
TEST_F(GetDtedTest, RejectsBadHeadersAndShortFiles) {
    DtedSpec s;
    s.lonLines = 121;
    s.latPoints = 121;
    s.level = 0;
    auto elev = [](int, int) { return 7; };
    const std::string good = DtedCell(s, elev);
    struct Case {
        const char* name;
        std::string bytes;
        int32_t code;
    };
    auto patched = [&good](size_t off, const std::string& with) {
        std::string b = good;
        b.replace(off, with.size(), with);
        return b;
    };
    const std::vector<Case> cases = {
        {"no UHL sentinel", patched(0, "VOL1"), vnwdlx32::kReadBadHeader},
        {"no DSI", patched(80, "XXX"), vnwdlx32::kReadBadHeader},
        {"no ACC", patched(728, "ACX"), vnwdlx32::kReadBadHeader},
        {"interval disagrees with count", patched(20, "0250"), vnwdlx32::kReadBadHeader},
        {"count is text", patched(47, "01x1"), vnwdlx32::kReadBadHeader},
        {"DSI count disagrees", patched(80 + 285, "0061"), vnwdlx32::kReadBadHeader},
        {"hemisphere letter", patched(11, "X"), vnwdlx32::kReadBadHeader},
        {"truncated data", good.substr(0, good.size() - 10), vnwdlx32::kReadTruncated},
        {"headers only", good.substr(0, 3428), vnwdlx32::kReadTruncated},
        {"shorter than the headers", good.substr(0, 100), vnwdlx32::kReadBadHeader},
        {"empty", std::string(), vnwdlx32::kReadBadHeader},
    };
    for (const Case& c : cases) {
        const std::string path = WriteCell("bad.dt0", c.bytes);
        Grid g(20, 20);
        EXPECT_EQ(GetDted()(g.cells.data(), 20, 20, path.c_str(), 0, 0, 0, 10.0f, 10.0f), c.code) << c.name;
        for (int16_t v : g.cells) ASSERT_EQ(v, kUntouched) << c.name;
    }
    Grid g(20, 20);
    const std::string path = WriteCell("ok.dt0", good);
    EXPECT_EQ(GetDted()(g.cells.data(), 20, 20, (path + "x").c_str(), 0, 0, 0, 10.0f, 10.0f), vnwdlx32::kReadCannotOpen);
    EXPECT_EQ(GetDted()(nullptr, 20, 20, path.c_str(), 0, 0, 0, 10.0f, 10.0f), vnwdlx32::kReadBadArguments);
    EXPECT_EQ(GetDted()(g.cells.data(), 0, 20, path.c_str(), 0, 0, 0, 10.0f, 10.0f), vnwdlx32::kReadBadArguments);
    EXPECT_EQ(GetDted()(g.cells.data(), 20, 20, path.c_str(), 3, 0, 0, 10.0f, 10.0f), vnwdlx32::kReadBadArguments);
    EXPECT_EQ(GetDted()(g.cells.data(), 20, 20, path.c_str(), 0, 0, 0, 0.0f, 10.0f), vnwdlx32::kReadBadArguments);
    for (int16_t v : g.cells) ASSERT_EQ(v, kUntouched);
    // Layout -1 reads like 0.
    EXPECT_EQ(GetDted()(g.cells.data(), 20, 20, path.c_str(), -1, 0, 0, 10.0f, 10.0f), 400);
}

// A record with a wrong checksum or sentinel counts as void.
TEST_F(GetDtedTest, DamagedRecordIsVoid) {
    DtedSpec s;
    s.lonLines = 121;
    s.latPoints = 121;
    s.level = 0;
    auto elev = [](int line, int) { return line; };
    std::string bytes = DtedCell(s, elev);
    const size_t record = 12 + 2 * 121;
    bytes[3428 + 5 * record + 20] ^= 0x01;  // a post of line 5: checksum no longer matches
    bytes[3428 + 9 * record] = 0x55;         // sentinel of line 9
    const std::string path = WriteCell("damaged.dt0", bytes);
    Grid g(12, 3);
    GetDted()(g.cells.data(), 12, 3, path.c_str(), 0, 0, 0, 10.0f, 10.0f);
    for (int x = 0; x < 12; ++x) {
        const bool near = x == 4 || x == 5 || x == 8 || x == 9;
        EXPECT_EQ(g.at(x, 1), near ? kUntouched : x) << x;
    }
}

TEST_F(GetDtedTest, StopsWhenTheCallbackSaysSo) {
    DtedSpec s;
    s.lonLines = 121;
    s.latPoints = 121;
    s.level = 0;
    const std::string path = WriteCell("stop.dt0", DtedCell(s, [](int, int) { return 5; }));
    g_calls = 0;
    g_stopAfter = 3;
    Register(&CountingCallback);
    Grid g(50, 4);
    GetDted()(g.cells.data(), 50, 4, path.c_str(), 0, 0, 0, 10.0f, 10.0f);
    Register(&AlwaysGoOn);
    EXPECT_EQ(g_calls, 3);
    for (int x = 0; x < 50; ++x) EXPECT_EQ(g.at(x, 0), x < 3 ? 5 : kUntouched) << x;
}

// Cross-check against GDAL's reading of the same two cells (tests/vnwdlx32/data/dted_gdal.txt).
// Each line of that table is "file gx gy value": the value GDAL gives at the position of grid
// cell (gx, gy) when the cell is read with the steps below. Made once with
//   gdallocationinfo -valonly -wgs84 <file> <lon> <lat>
// over the fixtures this test writes to test-artifacts/dted/ (level 1 at 12E 45N, two posts a
// step: lon = 12 + 2 gx / 1200, lat = 45 + 2 gy / 1200; level 0 at 1W 61S, 60 lines of 60" and
// 121 posts of 30", one post a step: lon = -1 + gx / 60, lat = -61 + gy / 120).
TEST_F(GetDtedTest, AgreesWithGdal) {
    DtedSpec l1;  // 12E 45N level 1
    DtedSpec l0;
    l0.lonDeg = -1;
    l0.latDeg = -61;
    l0.lonLines = 61;
    l0.latPoints = 121;
    l0.level = 0;
    const std::string art = test::ArtifactDir() + "/dted/";
    ASSERT_TRUE(test::WriteFileBytes(art + "e012/n45.dt1", DtedCell(l1, CrossCheckElevation)));
    ASSERT_TRUE(test::WriteFileBytes(art + "w001/s61.dt0", DtedCell(l0, CrossCheckElevation)));
    Grid g1(601, 601), g0(61, 121);
    GetDted()(g1.cells.data(), 601, 601, (art + "e012/n45.dt1").c_str(), 0, 0, 0, 2.0f, 2.0f);
    // 1/60 degree a step in the 600-a-degree zone of 61S (band 60..61): lonStep 10; 1/120 degree
    // of latitude: latStep 10.
    GetDted()(g0.cells.data(), 61, 121, (art + "w001/s61.dt0").c_str(), 0, 0, 0, 10.0f, 10.0f);
    std::ifstream table(std::string(VANTREL_TEST_DATA) + "/dted_gdal.txt");
    ASSERT_TRUE(table.good());
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string file;
        int gx = 0, gy = 0, value = 0;
        in >> file >> gx >> gy >> value;
        const Grid& g = file == "n45.dt1" ? g1 : g0;
        EXPECT_EQ(g.at(gx, gy), value) << file << " " << gx << "," << gy;
        ++rows;
    }
    EXPECT_GT(rows, 500);
}

// The main program's DTED extraction over the real entry: a map inside 12E..13E, 45N..46N.
TEST(ExtractDtedLibrary, FillsTheMapFromACell) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    DtedSpec s;
    auto plane = [](int line, int post) { return 200 + line + post; };  // m
    const std::string folder = test::TempDir() + "/dtedlayer";
    ASSERT_TRUE(test::WriteFileBytes(folder + "/dted/E012/N45.DT1", DtedCell(s, plane)));
    ElevGrid.Resize(101, 81);
    ElevGrid.Fill(kUntouched);
    MapHeader = MapHeaderRecord{};
    MapHeader.MapCenterLon = 12.5f;
    MapHeader.MapCenterLat = 45.5f;
    MapHeader.MapSizeKm = 40;
    IgnoreMissingFiles = true;
    EXPECT_TRUE(ExtractDted(folder));
    IgnoreMissingFiles = false;
    // Where the cell lies: line 0 at the fractional column x0 = (12 - west) / lonExtent * W, post
    // 0 at the fractional row y0 (the cell's edges fall between grid cells).
    const double west = MapCorners.lon1, south = MapCorners.lat3;
    const double lonExtent = MapCorners.lon3 - MapCorners.lon1, latExtent = MapCorners.lat1 - MapCorners.lat3;
    const int W = 100, H = 80;
    const double x0 = (12 - west) / lonExtent * W;
    const double y0 = (45 - south) / latExtent * H;
    const double linesPerStep = static_cast<float>(lonExtent) * 1200.0f / W;
    const double postsPerStep = static_cast<float>(latExtent) * 1200.0f / H;
    for (int x = 0; x <= W; x += 10) {
        for (int y = 0; y <= H; y += 10) {
            const double line = (x - x0) * linesPerStep, post = (y - y0) * postsPerStep;
            const double expected = 200 + line + post;  // the plane, bilinear-exact within 0.5 m
            EXPECT_NEAR(ElevGrid.At(x, y), expected, 0.51) << x << "," << y;
        }
    }
    EXPECT_EQ(BusyState, 0);
}

}  // namespace
}  // namespace vantrel
