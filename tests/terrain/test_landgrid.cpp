#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/tileresolver.h"
#include "internet/download.h"
#include "../internet/loopback.h"
#include "core/uiservices.h"
#include "dbfixtures.h"
#include "transferends.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landgrid.h"
#include "testsupport.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// A one-degree class tile: samples x samples bytes, rows north to south; class of (col, row).
std::string TileBytes(int samples, int (*cls)(int col, int row)) {
    std::string s(static_cast<size_t>(samples) * samples, '\0');
    for (int row = 0; row < samples; ++row)
        for (int col = 0; col < samples; ++col) s[static_cast<size_t>(row) * samples + col] = static_cast<char>(cls(col, row));
    return s;
}
std::string Uniform(int samples, int cls) { return std::string(static_cast<size_t>(samples) * samples, static_cast<char>(cls)); }

// A zip archive of (name, bytes) entries.
bool WriteZip(const std::string& zipPath, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& [entry, bytes] : entries) {
        void* copy = malloc(bytes.size() + 1);
        memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* src = zip_source_buffer(z, copy, bytes.size(), 1);
        if (!src || zip_file_add(z, entry.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}
bool WriteZip(const std::string& zipPath, const std::string& entry, const std::string& bytes) {
    return WriteZip(zipPath, {{entry, bytes}});
}

class LandGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDatabaseReaders();
        root_ = test::TempDir() + "/landgrid/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        fs::remove_all(root_);
        fs::create_directories(root_);
        savedPath_ = LandCoverPath;
        LcvInternetMode = 2;
        LcvInternetSource.clear();
        LcvLocalFolder = root_ + "downloads/";
        fs::create_directories(LcvLocalFolder);
        LandcoverOn = true;
        BusyState = 0;
    }
    void TearDown() override {
        ResetDatabaseReaders();
        LandCoverPath = savedPath_;
        LandGrid.Resize(1, 1);
    }
    // A map of 101 x 101 cells centred at (lat, lon), 1 degree north to south.
    static void MakeMap(float lat, float lon) {
        ElevGrid.Resize(101, 101);
        MapHeader = MapHeaderRecord{};
        MapHeader.MapCenterLat = lat;
        MapHeader.MapCenterLon = lon;
        MapHeader.MapSizeKm = static_cast<float>(6367.0 * 3.14159265358979 / 180.0);
        ComputeMapCorners(MapHeader);
    }
    // The map at (45, -74) with three of its tiles here and N44W075 only at the source, in www
    // under the served fault (none served for ""): the folder made under root_ with that name.
    std::string LayTilesWithOneAtTheSource(const std::string& name, const std::string& fault) const {
        MakeMap(45.0f, -74.0f);
        const std::string www = root_ + name + "/";
        fs::create_directories(www);
        EXPECT_TRUE(dbfix::WriteBytes(root_ + "lc/N45W075.lcv", Uniform(121, 1)));
        EXPECT_TRUE(dbfix::WriteBytes(root_ + "lc/N45W074.lcv", Uniform(121, 2)));
        EXPECT_TRUE(dbfix::WriteBytes(root_ + "lc/N44W074.lcv", Uniform(121, 4)));
        fs::remove(LcvLocalFolder + "N44W075.lcv");
        if (!fault.empty()) {
            EXPECT_TRUE(WriteZip(www + "N44W075.lcv.zip", "N44W075.lcv", Uniform(121, 3)));
            EXPECT_TRUE(test::WriteFileBytes(www + "N44W075.lcv.zip.fault", fault));
        }
        return www;
    }
    // The extraction pointed at the server as its window does (false: no python3 to serve).
    bool ServeFrom(test::LoopbackServer& server, const std::string& www) const {
        if (!server.Start(test::PythonWith(""), {"http", QString::fromStdString(www), QString::fromStdString(www + "log")}))
            return false;
        LandCoverPath = root_ + "lc/N45W075.lcv";
        LcvInternetSource = server.Base() + "/";
        LcvInternetMode = 1;
        test::ScriptedUi().Clear();
        return true;
    }
    std::string root_, savedPath_;
};

}  // namespace

TEST(LandGridNames, TileNames) {
    const struct {
        float lat, lon;
        const char* name;
    } cases[] = {
        {45.2f, -74.7f, "N45W075.lcv"}, {-0.5f, 180.2f, "S01W180.lcv"}, {0.f, 0.f, "N00E000.lcv"},
        {44.9f, 179.5f, "N44E179.lcv"}, {-12.f, -180.f, "S12W180.lcv"}, {10.f, -181.f, "N10E179.lcv"},
        {89.5f, 180.f, "N89W180.lcv"},
    };
    for (const auto& c : cases) EXPECT_EQ(LandCoverTileName(c.lat, c.lon), c.name) << c.lat << " " << c.lon;
}

TEST_F(LandGridTest, TileGeometryBySizeAndPointLookup) {
    // 1201 samples a side (1,442,401 bytes): 1200 per degree.
    const std::string big = root_ + "tiles/N45W074.lcv";
    ASSERT_TRUE(dbfix::WriteBytes(big, TileBytes(1201, [](int col, int row) { return (col / 100 + row / 100) % 15; })));
    EXPECT_EQ(fs::file_size(big), 1442401u);
    LandCoverPath = big;
    ASSERT_TRUE(SetLandCoverGeometry());
    EXPECT_EQ(LandCoverColumns, 1201);
    EXPECT_EQ(LandCoverRows, 1201);
    EXPECT_DOUBLE_EQ(LandCoverCellsX, 1200);
    EXPECT_DOUBLE_EQ(LandCoverCellsY, -1200);
    EXPECT_DOUBLE_EQ(LandCoverNorth, 46);
    EXPECT_DOUBLE_EQ(LandCoverWest, -74);
    // Column floor((lon + 74) * 1200) = 350, row floor((46 - lat) * 1200) = 730.
    EXPECT_EQ(GetLandCoverClass(46 - 730.5f / 1200, -74 + 350.5f / 1200), (3 + 7) % 15);

    // 121 samples a side (14,641 bytes): 120 per degree, in the same folder.
    const std::string small = root_ + "tiles/s01w180.lcv";  // stored in lower case
    ASSERT_TRUE(dbfix::WriteBytes(small, TileBytes(121, [](int col, int) { return col % 15; })));
    EXPECT_EQ(fs::file_size(small), 14641u);
    // Longitude 180.2 is looked up as -179.8; the tile is found whatever its letter case.
    EXPECT_EQ(GetLandCoverClass(-0.5f, 180.3f), 36 % 15);
    EXPECT_EQ(LandCoverColumns, 121);
    EXPECT_DOUBLE_EQ(LandCoverNorth, 0);
    EXPECT_DOUBLE_EQ(LandCoverWest, -180);
    // A point whose tile does not exist: 15.
    EXPECT_EQ(GetLandCoverClass(30.5f, 10.5f), 15);
    // And the file stays open while queries stay on one tile.
    EXPECT_EQ(GetLandCoverClass(45.5f, -73.5f), (6 + 6) % 15);
    const std::string open = LandCoverTileFilePath();
    EXPECT_EQ(GetLandCoverClass(45.6f, -73.6f), (4 + 4) % 15);
    EXPECT_EQ(LandCoverTileFilePath(), open);
    EXPECT_TRUE(LandCoverTileOpen());
    EXPECT_EQ(LandCoverTileUsed, kTileUsedSinceCheck);
    EXPECT_EQ(CloseIdleTerrainTiles(1000), 0);  // the marked use taken as now
    EXPECT_EQ(CloseIdleTerrainTiles(1006), 1);
    EXPECT_FALSE(LandCoverTileOpen());
}

TEST_F(LandGridTest, TileLocationWithLatitudeSubFolders) {
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "lc/N44/N44W075.lcv", Uniform(121, 4)));
    LandCoverPath = root_ + "lc/N44/N44W075.lcv";
    // Without a N45 sub-folder beside N44 the tile is looked for in the parent folder.
    EXPECT_EQ(LandCoverTilePath("N45W075.lcv"), root_ + "lc/N45W075.lcv");
    fs::create_directories(root_ + "lc/n45");
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "lc/n45/N45W075.lcv", Uniform(121, 9)));
    LandCoverPath = root_ + "lc/N44/N44W075.lcv";
    EXPECT_EQ(LandCoverTilePath("N45W075.lcv"), root_ + "lc/n45/N45W075.lcv");
    EXPECT_EQ(GetLandCoverClass(45.2f, -74.7f), 9);
    EXPECT_EQ(LandCoverPath, root_ + "lc/n45/N45W075.lcv");  // the last tile used
    EXPECT_EQ(GetLandCoverClass(44.2f, -74.7f), 4);
    // A tile kept only in the download folder does not serve the point lookup.
    ASSERT_TRUE(dbfix::WriteBytes(LcvLocalFolder + "N30E010.lcv", Uniform(121, 2)));
    EXPECT_EQ(GetLandCoverClass(30.5f, 10.5f), 15);
}

TEST_F(LandGridTest, AMissingTileIsRememberedUntilTheMissExpires) {
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "lc/N44/N44W075.lcv", Uniform(121, 4)));
    LandCoverPath = root_ + "lc/N44/N44W075.lcv";
    EXPECT_EQ(GetLandCoverClass(45.2f, -74.7f), 15);
    const std::string after = LandCoverPath;  // what the lookup leaves in LandCoverPath
    EXPECT_EQ(after, root_ + "lc/N45W075.lcv");
    // Asked again from elsewhere: the remembered miss leaves the same path behind.
    EXPECT_EQ(GetLandCoverClass(44.2f, -74.7f), 4);
    EXPECT_EQ(GetLandCoverClass(45.7f, -74.2f), 15);
    EXPECT_EQ(LandCoverPath, after);
    // A tile copied in (in another case) is found once the miss has expired.
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "lc/n45w075.LCV", Uniform(121, 6)));
    EXPECT_EQ(GetLandCoverClass(45.2f, -74.7f), 15);
    ASSERT_TRUE(AnyTileMisses());
    CloseIdleTerrainTiles(OldestTileMiss() + 5.5);
    EXPECT_EQ(GetLandCoverClass(45.2f, -74.7f), 6);
    EXPECT_EQ(LandCoverPath, root_ + "lc/n45w075.LCV");
}

TEST_F(LandGridTest, BadTilesAndInput) {
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "x/foo.lcv", Uniform(121, 3)));
    LandCoverPath = root_ + "x/foo.lcv";
    EXPECT_FALSE(SetLandCoverGeometry());
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "x/N10E010.lcv", std::string(100, '\x05')));  // far too short
    LandCoverPath = root_ + "x/N10E010.lcv";
    EXPECT_EQ(GetLandCoverClass(10.995f, 10.01f), 5);  // first row inside the bytes given
    EXPECT_EQ(GetLandCoverClass(10.5f, 10.5f), 15);   // beyond the end
    EXPECT_EQ(GetLandCoverClass(std::nanf(""), 10.5f), 15);
    EXPECT_EQ(GetLandCoverClass(10.5f, INFINITY), 15);
    LandCoverPath = root_ + "missing.img";
    EXPECT_FALSE(SetLandCoverGeometry());
    EXPECT_EQ(GetLandCoverClass(10.5f, 10.5f), 15);
}

TEST_F(LandGridTest, GlobalRaster) {
    // 43200 x 21600 one-byte classes from 180W 90N, 120 per degree (sparse file).
    const std::string img = root_ + "UMD1km_L.IMG";
    ASSERT_TRUE(dbfix::WriteSparse(img, 43200LL * 21600));
    // 45.5N 73.5W: row (90 - 45.5) * 120 = 5340, column (180 - 73.5) * 120 = 12780.
    for (int64_t row = 5339; row <= 5341; ++row) ASSERT_TRUE(dbfix::PutAt(img, row * 43200 + 12779, "\x0b\x0b\x0b"));
    LandCoverPath = root_ + "umd1km_l.img";  // any letter case
    ASSERT_TRUE(SetLandCoverGeometry());
    EXPECT_EQ(LandCoverColumns, 43200);
    EXPECT_EQ(GetLandCoverClass(45.5f - 0.001f, -73.5f + 0.001f), 11);
    EXPECT_EQ(GetLandCoverClass(45.5f + 0.02f, -73.5f + 0.001f), 0);

    // The grid of a map over that point takes the raster's classes.
    MakeMap(45.5f, -73.5f);
    ASSERT_TRUE(ExtractLandCover());
    EXPECT_EQ(LandGrid.Width(), 101);
    float x, y, e;
    uint8_t cls;
    LatLonToGridCell(-73.5f + 0.001f, 45.5f - 0.001f, x, y, e, 1, cls);
    EXPECT_EQ(LandGrid.At(static_cast<int>(x), static_cast<int>(y)), 11);
    EXPECT_EQ(LandCoverPath, root_ + "umd1km_l.img");
}

TEST_F(LandGridTest, ExtractionReadsTilesInOrderAndDownloadsMissingOnes) {
    // Map from 44.5N to 45.5N, 74.7W to 73.3W.
    MakeMap(45.0f, -74.0f);
    const auto degrees = LandCoverDegrees();
    ASSERT_EQ(degrees.size(), 4u);
    std::vector<std::string> names;
    for (const auto& [lat, lon] : degrees) names.push_back(LandCoverTileName(static_cast<float>(lat), static_cast<float>(lon)));
    EXPECT_EQ(names, (std::vector<std::string>{"N45W075.lcv", "N45W074.lcv", "N44W075.lcv", "N44W074.lcv"}));

    ASSERT_TRUE(dbfix::WriteBytes(root_ + "lc/N45/N45W075.lcv", Uniform(121, 1)));
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "lc/N45/N45W074.lcv", Uniform(121, 2)));
    // N44W075 only as an archive at the tile source; N44W074 nowhere.
    fs::create_directories(root_ + "source");
    ASSERT_TRUE(WriteZip(root_ + "source/N44W075.lcv.zip", "N44W075.lcv", Uniform(121, 3)));
    LandCoverPath = root_ + "lc/N45/N45W075.lcv";
    const std::string kept = LandCoverPath;
    LcvInternetSource = root_ + "source";

    auto classAt = [](float lat, float lon) {
        float x, y, e;
        uint8_t c;
        LatLonToGridCell(lon, lat, x, y, e, 1, c);
        return static_cast<int>(LandGrid.At(static_cast<int>(x), static_cast<int>(y)));
    };
    // Local files only: the archive is not fetched.
    ASSERT_TRUE(ExtractLandCover());

    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(classAt(45.2f, -74.5f), 1);
    EXPECT_EQ(classAt(45.2f, -73.5f), 2);
    EXPECT_EQ(classAt(44.7f, -74.5f), 0);
    EXPECT_EQ(classAt(44.7f, -73.5f), 0);
    EXPECT_FALSE(fs::exists(LcvLocalFolder + "N44W075.lcv"));

    LcvInternetMode = 1;
    ASSERT_TRUE(ExtractLandCover());
    EXPECT_EQ(classAt(44.7f, -74.5f), 3);
    EXPECT_EQ(classAt(44.7f, -73.5f), 0);  // neither found nor downloaded
    EXPECT_EQ(classAt(45.2f, -73.5f), 2);
    EXPECT_TRUE(fs::exists(LcvLocalFolder + "N44W075.lcv"));
    EXPECT_EQ(LandCoverPath, kept);
    EXPECT_EQ(BusyState, 0);

    // Land cover off: a single cell, no work.
    LandcoverOn = false;
    EXPECT_FALSE(ExtractLandCover());
    EXPECT_EQ(LandGrid.Width(), 1);
    // RefreshLandCover extracts when the grids differ in size.
    LandcoverOn = true;
    int hidden = 0;
    SetHideNetworkOverlaysHook([&] { ++hidden; });
    RefreshLandCover(false);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(LandGrid.Width(), ElevGrid.Width());
    RefreshLandCover(false);
    EXPECT_EQ(hidden, 1);
    RefreshLandCover(true);
    EXPECT_EQ(hidden, 2);
    SetHideNetworkOverlaysHook(nullptr);
}

TEST_F(LandGridTest, DownloadedArchiveChangesNothingButTheExpectedTile) {
    MakeMap(45.0f, -74.0f);
    LandCoverPath = root_ + "lc/N45W075.lcv";
    ASSERT_TRUE(dbfix::WriteBytes(LandCoverPath, Uniform(121, 1)));
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "lc/N45W074.lcv", Uniform(121, 2)));
    // Already downloaded earlier: N44W074 in the download folder.
    ASSERT_TRUE(dbfix::WriteBytes(LcvLocalFolder + "N44W074.lcv", Uniform(121, 4)));
    // The archive of N44W075 also carries files named like the other tiles, and a stray one.
    fs::create_directories(root_ + "source");
    ASSERT_TRUE(WriteZip(root_ + "source/N44W075.lcv.zip", {{"N44W075.lcv", Uniform(121, 3)},
                                                            {"N44W074.lcv", Uniform(121, 13)},
                                                            {"sub/N45W074.lcv", Uniform(121, 13)},
                                                            {"readme.txt", "stray"}}));
    LcvInternetSource = root_ + "source";
    LcvInternetMode = 1;
    ASSERT_TRUE(ExtractLandCover());
    EXPECT_EQ(test::ReadFileBytes(LcvLocalFolder + "N44W075.lcv"), Uniform(121, 3));
    EXPECT_EQ(test::ReadFileBytes(LcvLocalFolder + "N44W074.lcv"), Uniform(121, 4));
    EXPECT_EQ(test::ReadFileBytes(root_ + "lc/N45W074.lcv"), Uniform(121, 2));
    std::vector<std::string> downloads;
    for (const auto& e : fs::directory_iterator(LcvLocalFolder)) downloads.push_back(e.path().filename().string());
    std::sort(downloads.begin(), downloads.end());
    EXPECT_EQ(downloads, (std::vector<std::string>{"N44W074.lcv", "N44W075.lcv"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "lc"), fs::directory_iterator{}), 2);
}

TEST_F(LandGridTest, WithoutASourceTheDownloadIsSkippedAndSaidOnce) {
    MakeMap(45.0f, -74.0f);
    LandCoverPath = root_ + "lc/N45W075.lcv";
    ASSERT_TRUE(dbfix::WriteBytes(LandCoverPath, Uniform(121, 1)));
    LcvInternetMode = 1;
    LcvInternetSource.clear();
    // Records what the status line shows.
    struct StatusHost final : BusyHost {
        std::vector<std::string> shown;
        void LockUi(bool) override {}
        void ShowStatus(const std::string& text) override { shown.push_back(LangToUtf8(text)); }
        void ShowReadout(const std::string&) override {}
        void ShowProgressBar(int) override {}
        void HideProgressBar() override {}
        bool StatusBarVisible() const override { return true; }
    } host;
    SetBusyHost(&host);
    test::ScriptedUi().Clear();
    const bool ok = ExtractLandCover();
    SetBusyHost(nullptr);
    ASSERT_TRUE(ok);
    // Three tiles are missing; it is said once.
    EXPECT_EQ(std::count(host.shown.begin(), host.shown.end(), "Nenhuma fonte de cobertura terrestre configurada"), 1);
    EXPECT_TRUE(fs::is_empty(LcvLocalFolder));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    float x, y, e;
    uint8_t c;
    LatLonToGridCell(-74.5f, 45.2f, x, y, e, 1, c);
    EXPECT_EQ(LandGrid.At(static_cast<int>(x), static_cast<int>(y)), 1);
}

namespace {

// A land-cover tile the server could not give now is asked about with the download engine's
// cause and asked again on "Tentar novamente"; one the server does not have is left out quietly.
TEST_F(LandGridTest, ATileTheServerCouldNotGiveIsAskedAboutWithWhatHappened) {
    struct Case {
        std::string what, fault, cause;
        bool missing, retried;
    };
    std::vector<Case> cases;
    for (const test::TransferEndCase& c : test::TransferEndCases()) cases.push_back({c.what, c.fault, c.cause, c.missing, false});
    cases.push_back({"unavailable once, then there", "503 once", "127.0.0.1 respondeu 503", false, true});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string www = LayTilesWithOneAtTheSource("www" + std::to_string(++n), c.fault);
        test::LoopbackServer server;
        if (!ServeFrom(server, www)) GTEST_SKIP() << "no python3 for the loopback server";
        test::ScriptedUi().msgAnswers = {c.retried ? mb::Retry : mb::Ignore};
        ASSERT_TRUE(ExtractLandCover());
        EXPECT_EQ(BusyState, 0);
        EXPECT_EQ(fs::exists(LcvLocalFolder + "N44W075.lcv"), c.retried);
        if (c.missing) {
            EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
            continue;
        }
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), "Arquivo de cobertura terrestre não baixado\n" + server.Base() +
                                                            "/N44W075.lcv.zip\n" + c.cause);
    }
}

}  // namespace

namespace {

// The question after a land-cover tile download over the table of retry ends: a page in place of
// the archive is asked about as SRTM asks (only a tile the server does not have is left out
// quietly); "Tentar novamente" while the host's wait runs waits it out or says it is too early.
TEST_F(LandGridTest, ARetryDuringAHoldWaitsItOutAndARefusedBodyIsAskedAbout) {
    SetDownloadClock([] { return int64_t{7000000}; });
    int n = 0;
    for (const test::RetryEndCase& c : test::RetryEndCases(mb::Retry, mb::Ignore)) {
        SCOPED_TRACE(c.what);
        CloseInternetSession();
        const std::string www = LayTilesWithOneAtTheSource("espera" + std::to_string(++n), c.fault);
        test::LoopbackServer server;
        if (!ServeFrom(server, www)) GTEST_SKIP() << "no python3 for the loopback server";
        test::ScriptedUi().msgAnswers = c.answers;
        bool ok = false;
        {
            test::HoldWaitWatch watch;
            ok = ExtractLandCover();
            test::ExpectRetryEnd(c, "Arquivo de cobertura terrestre não baixado\n" + server.Base() + "/N44W075.lcv.zip\n",
                                 watch.named);
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(BusyState, 0);
        EXPECT_EQ(fs::exists(LcvLocalFolder + "N44W075.lcv"), c.fetched);
    }
    SetDownloadClock(nullptr);
    CloseInternetSession();
}

}  // namespace
