// DTED and GTOPO30 extraction: which files are looked for, in what order, and the placement
// values handed to the support library, recorded by fakes installed in place of its entries; then
// the real library on plane tiles checked against GDAL, and damaged files named.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/oldsem.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "terrain/dbelev.h"
#include "terrain/dtedextract.h"
#include "terrain/elevmap.h"
#include "dbfixtures.h"
#include "gdalplane.h"
#include "testsupport.h"

namespace vantrel {
namespace {

struct DtedCall {
    std::string path;
    int32_t layout;
    double x0, y0;
    float lonStep, latStep;
    int32_t width, height;
};
struct TopoCall {
    std::string path;
    double x0, y0, colStep, rowStep;
    int kind;
};
std::vector<DtedCall> g_dted;
std::vector<TopoCall> g_topo;

int32_t FakeDted(int16_t*, int32_t w, int32_t h, const char* path, int32_t layout, double x0, double y0, float lonStep,
                 float latStep) {
    g_dted.push_back({path, layout, x0, y0, lonStep, latStep, w, h});
    return 0;
}
int32_t FakeTopo(int16_t*, int32_t, int32_t, const char* path, double x0, double y0, double colStep, double rowStep,
                 uint8_t kind) {
    g_topo.push_back({path, x0, y0, colStep, rowStep, kind});
    return 0;
}

void Touch(const std::string& path) { ASSERT_TRUE(test::WriteFileBytes(path, "x")); }

class ExtractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDtedEntryForTest(&FakeDted);
        SetGtopo30EntryForTest(&FakeTopo);
        g_dted.clear();
        g_topo.clear();
        test::ScriptedUi().Clear();
        IgnoreMissingFiles = false;
        BusyState = 0;
        root = test::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override {
        SetDtedEntryForTest(nullptr);
        SetGtopo30EntryForTest(nullptr);
        IgnoreMissingFiles = false;
    }
    static void SetMap(float lon, float lat, float sizeKm, int width, int height) {
        ElevGrid.Resize(width, height);
        MapHeader = MapHeaderRecord{};
        MapHeader.MapCenterLon = lon;
        MapHeader.MapCenterLat = lat;
        MapHeader.MapSizeKm = sizeKm;
        ComputeMapCorners(MapHeader);
    }
    std::string root;
};

// The values of the DTED call for cell (lam, phi), from the current corners: x0 and y0 where the
// cell's edges fall (fractional), steps as 32-bit floats.
DtedCall ExpectedDted(int lam, int phi, int zone) {
    const float west = MapCorners.lon1, south = MapCorners.lat3;
    const float lonExtent = MapCorners.lon3 - MapCorners.lon1, latExtent = MapCorners.lat1 - MapCorners.lat3;
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    DtedCall c{};
    c.x0 = (lam - static_cast<double>(west)) / lonExtent * W;
    c.y0 = (phi - static_cast<double>(south)) / latExtent * H;
    c.lonStep = lonExtent * static_cast<float>(zone) / static_cast<float>(W);
    c.latStep = latExtent * 1200.0f / static_cast<float>(H);
    return c;
}

TEST_F(ExtractionTest, DtedCellsNameFormsAndPlacement) {
    // 44.70N..45.50N, 11.46E..13.75E: cells 11..13 x 44..45.
    SetMap(12.6f, 45.1f, 90, 201, 101);
    const std::string d = root + "/dted/";
    Touch(d + "E011/N44.DT0");
    Touch(d + "E0110000/N450000.DT1");
    Touch(d + "E012/N44.DT2");
    Touch(d + "E012/N44.DT1");
    Touch(d + "E012/n45.dt1");  // names matched without regard to case
    Touch(d + "E013/N44.DT1");
    Touch(d + "E013/N45.DT0");
    Touch(d + "E013/N45.DT2");
    EXPECT_TRUE(ExtractDted(root)) << test::ScriptedUi().LastMessageUtf8() << " " << MapCorners.lon1 << " "
                                   << MapCorners.lon3 << " " << MapCorners.lat3 << " " << MapCorners.lat1;
    struct Want {
        int lam, phi;
        const char* file;
        int layout;
    };
    const Want want[] = {{11, 44, "E011/N44.DT0", 0}, {11, 45, "E0110000/N450000.DT1", -1}, {12, 44, "E012/N44.DT2", 0},
                         {12, 45, "E012/n45.dt1", 0}, {13, 44, "E013/N44.DT1", 0},          {13, 45, "E013/N45.DT2", 0}};
    ASSERT_EQ(g_dted.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        const DtedCall& got = g_dted[k];
        const DtedCall e = ExpectedDted(want[k].lam, want[k].phi, 1200);
        EXPECT_EQ(got.path, d + want[k].file) << k;
        EXPECT_EQ(got.layout, want[k].layout) << k;
        EXPECT_EQ(got.x0, e.x0) << k;
        EXPECT_EQ(got.y0, e.y0) << k;
        EXPECT_EQ(got.lonStep, e.lonStep) << k;
        EXPECT_EQ(got.latStep, e.latStep) << k;
        EXPECT_EQ(got.width, 201);
        EXPECT_EQ(got.height, 101);
    }
    // The first cells begin west and south of the map; the column of 12E lies inside.
    EXPECT_LT(g_dted[0].x0, 0);
    EXPECT_LT(g_dted[0].y0, 0);
    EXPECT_GT(g_dted[3].y0, 0);
    EXPECT_GT(g_dted[2].x0, 0);
    EXPECT_NEAR(g_dted[0].latStep, 0.81f * 1200 / 100, 0.1);
    EXPECT_EQ(TaskFileCount, 6);
    EXPECT_EQ(TaskFileIndex, 6);
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(BusyState, 0);
}

TEST_F(ExtractionTest, DtedFolderGivenWithItsDtedPart) {
    SetMap(12.5f, 45.5f, 20, 51, 51);
    Touch(root + "/maps/dted/E012/N45.DT1");
    for (const std::string& folder : {root + "/maps", root + "/maps/", root + "/maps/dted/", root + "/maps/DTED"}) {
        g_dted.clear();
        EXPECT_TRUE(ExtractDted(folder));
        ASSERT_EQ(g_dted.size(), 1u) << folder;
        EXPECT_EQ(g_dted[0].path, root + "/maps/dted/E012/N45.DT1") << folder;
    }
}

TEST(DtedZones, LongitudeSamplesByLatitudeBand) {
    // Southern cells take the band they lie in: S50 spans 50S..49S.
    const std::pair<int, int> cases[] = {{0, 1200},   {49, 1200},  {50, 600},   {69, 600},   {70, 400}, {74, 400},
                                         {75, 300},   {79, 300},   {80, 200},   {89, 200},   {-1, 1200}, {-50, 1200},
                                         {-51, 600},  {-70, 600},  {-71, 400},  {-75, 400},  {-76, 300}, {-80, 300},
                                         {-81, 200},  {-90, 200}};
    for (const auto& [lat, samples] : cases) EXPECT_EQ(DtedLonZoneSamples(lat), samples) << lat;
}

TEST_F(ExtractionTest, DtedZonesReachTheCalls) {
    Touch(root + "/dted/E012/N49.DT1");
    Touch(root + "/dted/E012/N50.DT1");
    Touch(root + "/dted/E012/S51.DT1");
    Touch(root + "/dted/E012/S50.DT1");
    SetMap(12.5f, 50.0f, 60, 41, 41);  // cells 49 and 50
    EXPECT_TRUE(ExtractDted(root));
    ASSERT_EQ(g_dted.size(), 2u);
    EXPECT_EQ(g_dted[0].lonStep, ExpectedDted(12, 49, 1200).lonStep);
    EXPECT_EQ(g_dted[1].lonStep, ExpectedDted(12, 50, 600).lonStep);
    SetMap(12.5f, -50.0f, 60, 41, 41);  // cells -51 (50S..51S) and -50 (49S..50S)
    EXPECT_TRUE(ExtractDted(root));
    ASSERT_EQ(g_dted.size(), 4u);
    EXPECT_EQ(g_dted[2].path, root + "/dted/E012/S51.DT1");
    EXPECT_EQ(g_dted[2].lonStep, ExpectedDted(12, -51, 600).lonStep);
    EXPECT_EQ(g_dted[3].lonStep, ExpectedDted(12, -50, 1200).lonStep);
    EXPECT_FLOAT_EQ(g_dted[2].lonStep * 2, g_dted[3].lonStep);
}

TEST_F(ExtractionTest, DtedMissingCellAsks) {
    SetMap(12.5f, 45.5f, 20, 51, 51);  // one cell, missing
    test::ScriptedUi().msgAnswers = {mb::Retry, mb::Ignore};
    EXPECT_TRUE(ExtractDted(root + "/Maps"));
    ASSERT_EQ(test::ScriptedUi().MessageCount(), 2);
    // The path keeps the case it was typed in.
    const std::string text = "Arquivo DTED não encontrado.\n" + root + "/Maps/dted/E012/N45.DT0/1/2";
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), text);
    EXPECT_EQ(test::ScriptedUi().prompts[0].flags, mb::AbortRetryIgnore | mb::Exclamation);
    EXPECT_TRUE(g_dted.empty());
    EXPECT_EQ(TaskFileIndex, 1);

    // Abort ends the extraction at once, with the result false.
    test::ScriptedUi().Clear();
    SetMap(12.5f, 45.0f, 20, 51, 51);  // cells 44 and 45
    test::ScriptedUi().msgAnswers = {mb::Abort};
    EXPECT_FALSE(ExtractDted(root));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(BusyState, 0);

    // Skipped without a question when missing files are ignored.
    test::ScriptedUi().Clear();
    IgnoreMissingFiles = true;
    EXPECT_TRUE(ExtractDted(root));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
}

TEST_F(ExtractionTest, DtedAntimeridianAndPoles) {
    IgnoreMissingFiles = true;
    SetMap(179.9f, 10.5f, 30, 41, 41);  // 179.76E .. 180.04E
    Touch(root + "/dted/E179/N10.DT1");
    Touch(root + "/dted/W180/N10.DT1");
    EXPECT_TRUE(ExtractDted(root));
    ASSERT_EQ(g_dted.size(), 2u);
    EXPECT_EQ(g_dted[1].path, root + "/dted/W180/N10.DT1");
    EXPECT_EQ(g_dted[1].x0, ExpectedDted(180, 10, 1200).x0);  // positions keep running east
    EXPECT_GT(g_dted[1].x0, g_dted[0].x0);

    SetMap(12.5f, 89.9f, 40, 41, 41);  // north edge beyond 90: cells up to 89 only
    ASSERT_GT(MapCorners.lat1, 90.0f);
    ExtractDted(root);
    const int lonCells = static_cast<int>(std::floor(MapCorners.lon3)) - static_cast<int>(std::floor(MapCorners.lon1)) + 1;
    EXPECT_EQ(TaskFileCount, 1 * lonCells);

    SetMap(12.5f, -89.9f, 40, 41, 41);  // south edge beyond -90: starts at -90
    Touch(root + "/dted/E012/S90.DT0");
    g_dted.clear();
    ExtractDted(root);
    ASSERT_LT(MapCorners.lat3, -90.0f);
    ASSERT_LT(MapCorners.lat1, -89.0f);
    EXPECT_EQ(TaskFileCount, 1 * (static_cast<int>(std::floor(MapCorners.lon3)) -
                                  static_cast<int>(std::floor(MapCorners.lon1)) + 1));
    bool sawS90 = false;
    for (const DtedCall& c : g_dted) sawS90 = sawS90 || c.path == root + "/dted/E012/S90.DT0";
    EXPECT_TRUE(sawS90);
}

// The values of the GTOPO30 call for a tile, from the current corners.
TopoCall ExpectedTopo(int tileWest, int rowNorth) {
    const double west = MapCorners.lon1, east = MapCorners.lon3, north = MapCorners.lat1, south = MapCorners.lat3;
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    TopoCall c{};
    c.x0 = (tileWest - west) * W / (east - west);
    c.y0 = (north - rowNorth) * H / (north - south);
    c.colStep = (east - west) / W * 120;
    c.rowStep = (north - south) / H * 120;
    return c;
}

TEST(Gtopo30Names, TileNames) {
    EXPECT_EQ(Gtopo30MapTileName(-180, 90), "W180N90");
    EXPECT_EQ(Gtopo30MapTileName(-20, -10), "W020S10");
    EXPECT_EQ(Gtopo30MapTileName(20, 40), "E020N40");
    EXPECT_EQ(Gtopo30MapTileName(0, -60), "W000S60");
    EXPECT_EQ(Gtopo30MapTileName(120, -60), "E120S60");
}

TEST_F(ExtractionTest, Gtopo30TilesAcrossTileRows) {
    SetMap(-100.0f, 40.0f, 200, 101, 81);  // 39.1N..40.9N, about 101.3W..98.7W
    for (const char* t : {"W140N90", "W100N90", "W140N40", "W100N40"})
        Touch(root + "/" + t + "/" + t + ".DEM");
    EXPECT_TRUE(ExtractGtopo30(root + "/"));
    const struct {
        const char* tile;
        int west, north;
    } want[] = {{"W140N90", -140, 90}, {"W100N90", -100, 90}, {"W140N40", -140, 40}, {"W100N40", -100, 40}};
    ASSERT_EQ(g_topo.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        const TopoCall e = ExpectedTopo(want[k].west, want[k].north);
        EXPECT_EQ(g_topo[k].path, root + "/" + want[k].tile + "/" + want[k].tile + ".DEM") << k;
        EXPECT_EQ(g_topo[k].x0, e.x0) << k;
        EXPECT_EQ(g_topo[k].y0, e.y0) << k;
        EXPECT_EQ(g_topo[k].colStep, e.colStep) << k;
        EXPECT_EQ(g_topo[k].rowStep, e.rowStep) << k;
        EXPECT_EQ(g_topo[k].kind, 0) << k;
    }
    EXPECT_LT(g_topo[0].x0, -1000);      // 40 degrees west of the map
    EXPECT_LT(g_topo[0].y0, -2000);      // 49 degrees north of it
    EXPECT_GT(g_topo[2].y0, 0);          // 40N lies inside the map
    EXPECT_NEAR(g_topo[0].rowStep, 1.8 / 80 * 120, 0.01);
}

TEST_F(ExtractionTest, Gtopo30AntarcticRowAndAntimeridian) {
    IgnoreMissingFiles = true;
    SetMap(0.0f, -62.0f, 600, 101, 101);  // 59.3S..64.7S, about 5.8W..5.8E
    for (const char* t : {"W020S10", "W060S60", "W000S60"}) Touch(root + "/" + t + "/" + t + ".dem");
    EXPECT_TRUE(ExtractGtopo30(root));
    ASSERT_EQ(g_topo.size(), 3u);
    EXPECT_EQ(g_topo[0].path, root + "/W020S10/W020S10.dem");
    EXPECT_EQ(g_topo[0].kind, 0);
    EXPECT_EQ(g_topo[1].path, root + "/W060S60/W060S60.dem");
    EXPECT_EQ(g_topo[1].kind, 1);
    EXPECT_EQ(g_topo[2].path, root + "/W000S60/W000S60.dem");
    EXPECT_EQ(g_topo[2].x0, ExpectedTopo(0, -60).x0);
    EXPECT_EQ(g_topo[2].y0, ExpectedTopo(0, -60).y0);

    g_topo.clear();
    SetMap(179.5f, 20.0f, 200, 51, 51);  // across 180: west edges 140 and 180 (named W180)
    Touch(root + "/E140N40/E140N40.dem");
    Touch(root + "/W180N40/W180N40.dem");
    EXPECT_TRUE(ExtractGtopo30(root));
    ASSERT_EQ(g_topo.size(), 2u);
    EXPECT_EQ(g_topo[1].path, root + "/W180N40/W180N40.dem");
    EXPECT_EQ(g_topo[1].x0, ExpectedTopo(180, 40).x0);
    EXPECT_GT(g_topo[1].x0, 0);
}

TEST_F(ExtractionTest, Gtopo30MissingTileAsks) {
    SetMap(-80.0f, 30.0f, 50, 41, 41);  // inside W100N40
    test::ScriptedUi().msgAnswers = {mb::Retry, mb::Abort};
    EXPECT_FALSE(ExtractGtopo30(root + "/Data"));
    ASSERT_EQ(test::ScriptedUi().MessageCount(), 2);
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(),
              "Arquivo GTOPO30 não encontrado.\n" + root + "/Data/W100N40/W100N40.dem");
    EXPECT_EQ(BusyState, 0);
    EXPECT_TRUE(g_topo.empty());
}

// The support library's own readers, loaded from the program folder.
class RealReaders : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        SetDtedEntryForTest(nullptr);
        SetGtopo30EntryForTest(nullptr);
        ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    }
    void TearDown() override {
        Support().Unload();
        ExtractionTest::TearDown();
    }
};

// A GTOPO30 tile file, sparse, with samples written only near the corner the test maps (rows
// rowFrom..rowTo, columns colFrom..colTo), and its text header beside it.
void WriteGtopo30Tile(const std::string& dem, int west, int north, int rowFrom, int rowTo, int colFrom, int colTo,
                      const std::function<int(int, int)>& sample) {
    ASSERT_TRUE(dbfix::WriteSparse(dem, 4800LL * 6000 * 2));
    for (int r = rowFrom; r <= rowTo; ++r) {
        std::string row;
        for (int c = colFrom; c <= colTo; ++c) row += dbfix::BE16(sample(r, c));
        ASSERT_TRUE(dbfix::PutAt(dem, (static_cast<int64_t>(r) * 4800 + colFrom) * 2, row));
    }
    char hdr[400];
    std::snprintf(hdr, sizeof hdr,
                  "BYTEORDER M\nLAYOUT BIL\nNROWS 6000\nNCOLS 4800\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
                  "NODATA -9999\nULXMAP %.15f\nULYMAP %.15f\nXDIM 0.008333333333333\nYDIM 0.008333333333333\n",
                  west + 1 / 240.0, north - 1 / 240.0);
    ASSERT_TRUE(test::WriteFileBytes(dem.substr(0, dem.size() - 3) + "HDR", hdr));
}

// Four DTED level-1 cells meeting at 45N 13E hold one plane; every cell of a map of four to six
// posts a cell, whose edges and cell boundaries fall between grid cells, agrees with GDAL.
TEST_F(RealReaders, DtedPlaneCellsAgreeWithGdalAtEveryCell) {
    if (!gdalplane::GdalPresent()) GTEST_SKIP() << "gdallocationinfo (gdal-bin) is not installed";
    std::vector<std::string> files;
    for (int lon : {12, 13})
        for (int lat : {44, 45}) {
            const std::string path =
                root + "/dted/" + DtedLonFolderName(lon) + "/" + (lat < 0 ? "S" : "N") + dbfix::Num(lat, 2) + ".DT1";
            // Line l (from the west) lies (lon - 13)·1200 + l posts east of 13E, post p (from the
            // south) (lat - 45)·1200 + p north of 45N.
            ASSERT_TRUE(dbfix::WriteBytes(path, dbfix::DtedCellBytes(lat, lon, 10, 120, [lat, lon](int l, int p) {
                return gdalplane::PlaneValue((lon - 13) * 1200 + l, (lat - 45) * 1200 + p);
            })));
            files.push_back(path);
        }
    SetMap(13.0013f, 45.0013f, 14.8f, 61, 41);
    ElevGrid.Fill(-7);
    ASSERT_TRUE(ExtractDted(root));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
    gdalplane::ExpectGridAgreesWithGdal(files);
}

// The same for the four GTOPO30 tiles meeting at 40N 100W.
TEST_F(RealReaders, Gtopo30PlaneTilesAgreeWithGdalAtEveryCell) {
    if (!gdalplane::GdalPresent()) GTEST_SKIP() << "gdallocationinfo (gdal-bin) is not installed";
    std::vector<std::string> files;
    for (int north : {90, 40})
        for (int west : {-140, -100}) {
            const std::string tile = Gtopo30MapTileName(west, north);
            const std::string dem = root + "/" + tile + "/" + tile + ".DEM";
            // Sample (row, column) lies (west + 100)·120 + column samples east of the first one
            // east of 100W, (north - 40)·120 - row north of the first one south of 40N.
            const int rowFrom = north == 90 ? 5850 : 0, colFrom = west == -140 ? 4650 : 0;
            WriteGtopo30Tile(dem, west, north, rowFrom, rowFrom + 149, colFrom, colFrom + 149,
                             [west, north](int r, int c) {
                                 return gdalplane::PlaneValue((west + 100) * 120 + c, (north - 40) * 120 - r);
                             });
            files.push_back(dem);
        }
    SetMap(-99.9987f, 40.0013f, 111.1f, 61, 41);
    ElevGrid.Fill(-7);
    ASSERT_TRUE(ExtractGtopo30(root));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
    gdalplane::ExpectGridAgreesWithGdal(files);
}

// Files the library refuses are named once each with the reason, under the rule of missing
// files; "Finalizado." only after Ignore (or with the option set), never after Abort.
TEST_F(RealReaders, DamagedFilesAreNamedWithTheReason) {
    std::string cell = dbfix::DtedCellBytes(45, 12, 1, 120);
    std::string zeroInterval = cell;
    zeroInterval.replace(20, 4, "0000");  // UHL longitude interval
    std::string badHeader = cell;
    badHeader.replace(0, 4, "XHL1");
    struct Case {
        const char* what;
        bool dted;
        std::string bytes;  // DTED cell bytes; for GTOPO30 the tile is one byte short
        const char* reason;
    };
    const Case cases[] = {
        {"DTED bad header", true, badHeader, "o cabeçalho não é do formato"},
        {"DTED zero interval", true, zeroInterval, "o cabeçalho não é do formato"},
        {"DTED one byte short", true, cell.substr(0, cell.size() - 1), "o arquivo é mais curto do que o formato exige"},
        {"GTOPO30 one byte short", false, "", "o arquivo é mais curto do que o formato exige"},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string dir = root + "/" + std::to_string(n++);
        const std::string path = k.dted ? dir + "/dted/E012/N45.DT0" : dir + "/W100N40/W100N40.DEM";
        if (k.dted) ASSERT_TRUE(dbfix::WriteBytes(path, k.bytes));
        else ASSERT_TRUE(dbfix::WriteSparse(path, 4800LL * 6000 * 2 - 1));
        auto extract = [&] {
            if (k.dted) SetMap(12.5f, 45.5f, 20, 51, 51);  // inside N45 E012 alone
            else SetMap(-80.0f, 30.0f, 50, 41, 41);       // inside W100N40 alone
            ElevGrid.Fill(-7);
            return k.dted ? ExtractDted(dir) : ExtractGtopo30(dir);
        };
        const std::string kind = k.dted ? "DTED" : "GTOPO30";
        const std::string text = "Arquivo " + kind + " danificado: " + k.reason + ".\n" + path;

        test::ScriptedUi().Clear();
        test::ScriptedUi().msgAnswers = {mb::Retry, mb::Ignore};
        EXPECT_TRUE(extract());
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 2);  // asked again after Retry, then ignored
        EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), text);
        EXPECT_EQ(test::ScriptedUi().prompts[0].flags, mb::AbortRetryIgnore | mb::Exclamation);
        EXPECT_EQ(LangToUtf8(StatusText()), "Finalizado.");
        EXPECT_EQ(ElevGrid.At(20, 20), -7);

        test::ScriptedUi().Clear();
        test::ScriptedUi().msgAnswers = {mb::Abort};
        EXPECT_FALSE(extract());
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(LangToUtf8(StatusText()), "Cancelado pelo usuário");

        test::ScriptedUi().Clear();
        IgnoreMissingFiles = true;
        EXPECT_TRUE(extract());
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
        EXPECT_EQ(LangToUtf8(StatusText()), "Finalizado.");
        IgnoreMissingFiles = false;
    }
}

}  // namespace
}  // namespace vantrel
