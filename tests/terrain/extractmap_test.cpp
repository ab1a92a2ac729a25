// Map extraction: layers read lowest first with each higher layer overwriting the cells it has
// data for, the no-data fill, the statistics, the hooks called after the readers, the settings
// saved, the SRTM folder warning, and a cancel anywhere leaving the previous map in memory.
// The DTED and GTOPO30 readers run for real over touched files, with fakes in place of the
// support library's entries that write a known pattern.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/busy.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "terrain/dtedextract.h"
#include "terrain/elevmap.h"
#include "terrain/extractmap.h"
#include "terrain/voidcells.h"
#include "terrain/maphistory.h"
#include "testsupport.h"

namespace vantrel {
namespace {

constexpr int kW = 10, kH = 6;
// The DTED fake covers columns 0..5, the GTOPO30 fake columns 4..9; neither the top row.
constexpr int kDtedLastCol = 5, kTopoFirstCol = 4;
int DtedValue(int x) { return 100 + x; }
int TopoValue(int x) { return 200 + x; }

int32_t FakeDted(int16_t* grid, int32_t w, int32_t h, const char*, int32_t, double, double, float, float) {
    for (int y = 0; y < h - 1; ++y)
        for (int x = 0; x <= kDtedLastCol && x < w; ++x) grid[y * w + x] = static_cast<int16_t>(DtedValue(x));
    return 1;
}
int32_t FakeTopo(int16_t* grid, int32_t w, int32_t h, const char*, double, double, double, double, uint8_t) {
    for (int y = 0; y < h - 1; ++y)
        for (int x = kTopoFirstCol; x < w; ++x) grid[y * w + x] = static_cast<int16_t>(TopoValue(x));
    return 1;
}

// Statistics fake: lowest and highest cell other than noData; records its arguments.
struct StatCall {
    int32_t width = 0, height = 0;
    int16_t noData = 0;
    float minIn = 0, maxIn = 0;
    int calls = 0;
};
StatCall g_stat;
bool g_statWrites = true;
float F32(const uint8_t* b) {
    uint32_t u = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
void PutF32(uint8_t* b, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
}
int32_t FakeStat(uint8_t* block, int16_t* grid, int32_t w, int32_t h, int16_t noData) {
    g_stat.width = w, g_stat.height = h, g_stat.noData = noData;
    g_stat.minIn = F32(block + 40), g_stat.maxIn = F32(block + 44);
    ++g_stat.calls;
    if (!g_statWrites) return 0;
    int mn = 32767, mx = -32768, n = 0;
    for (int k = 0; k < w * h; ++k) {
        if (grid[k] == noData) continue;
        mn = std::min<int>(mn, grid[k]);
        mx = std::max<int>(mx, grid[k]);
        ++n;
    }
    if (n == 0) mn = mx = noData;
    PutF32(block + 40, static_cast<float>(mn));
    PutF32(block + 44, static_cast<float>(mx));
    PutF32(block + 48, 1.5f);
    return n;
}

void Touch(const std::string& path) { ASSERT_TRUE(test::WriteFileBytes(path, "x")); }

class ExtractMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDtedEntryForTest(&FakeDted);
        SetGtopo30EntryForTest(&FakeTopo);
        SetMapStatEntryForTest(&FakeStat);
        g_stat = StatCall{};
        g_statWrites = true;
        test::ScriptedUi().Clear();
        test::ScriptedUi().yieldAction = nullptr;
        BusyState = 0;
        MapNoData = 0;
        SrtmLocalFolder.clear();
        SrtmInternetMode = 2;
        LandcoverOn = false;
        ClearMapHistory();
        root = test::TempDir() + "/extract_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Touch(root + "/dted/E012/N45.DT1");
        Touch(root + "/W020N90/W020N90.DEM");
        // The map in memory before the extraction.
        ElevGrid.Resize(3, 2);
        for (int k = 0; k < 6; ++k) ElevGrid.Data()[k] = static_cast<int16_t>(k * 11 - 7);
        LandGrid.Resize(3, 2);
        LandGrid.At(1, 1) = 9;
        MapHeader = MapHeaderRecord{};
        MapHeader.MapCenterLon = -43;
        MapHeader.MapCenterLat = -22;
        MapHeader.MapSizeKm = 30;
        MapHeader.MapMinElev = -7;
        ComputeMapCorners(MapHeader);
        MapModified = false;
        MapFileName = "/maps/serra.map";
        old.grid = ElevGrid;
        old.land = LandGrid;
        old.header = MapHeader;
        old.corners = MapCorners;
        // The dialog's working copy: a 2 km map inside DTED cell E012/N45 and GTOPO30 W020N90.
        MapHeaderCopy = MapHeaderRecord{};
        MapHeaderCopy.MapCenterLon = 12.5f;
        MapHeaderCopy.MapCenterLat = 45.5f;
        MapHeaderCopy.MapSizeKm = 2;
        MapHeaderCopy.MapDrawMode = 2;
        IgnoreMissingFiles = false;
        hooks = ExtractMapHooks{};
        hooks.hideDialog = [this] { log += "hide;"; };
        hooks.closeDialog = [this] { log += "close;"; };
        hooks.showDataSourceOptions = [this](int page) { log += "options" + std::to_string(page) + ";"; };
        hooks.adjustUnitAltitudes = [this] { log += "units;"; };
        hooks.prepareMapColors = [this] {
            log += "colors;";
            colorMin = MapHeader.MapColorMinElev;
            colorMax = MapHeader.MapColorMaxElev;
        };
        hooks.drawMapPicture = [this](const std::string& name) { log += "picture " + name + ";"; };
        hooks.mergePictures = [this] { log += "merge;"; };
        hooks.greyCurrentPicture = [this] { log += "grey;"; };
        hooks.redrawNetworks = [this] { log += "redraw;"; };
        ExtractHooks() = hooks;
    }
    void TearDown() override {
        SetDtedEntryForTest(nullptr);
        SetGtopo30EntryForTest(nullptr);
        SetMapStatEntryForTest(nullptr);
        ExtractHooks() = {};
        test::ScriptedUi().yieldAction = nullptr;
        IgnoreMissingFiles = false;
        MapNoData = 0;
        SrtmInternetMode = 0;
        BusyState = 0;
    }
    ExtractRequest Request(std::array<int, 5> types) const {
        ExtractRequest r;
        r.types = types;
        for (int i = 0; i < 5; ++i) r.folders[i] = "  " + root + "  ";
        r.width = kW;
        r.height = kH;
        r.ignoreMissingFiles = true;
        return r;
    }
    void ExpectOldMap() const {
        ASSERT_EQ(ElevGrid.Width(), 3);
        ASSERT_EQ(ElevGrid.Height(), 2);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(ElevGrid.Data()[k], old.grid.Data()[k]) << k;
        ASSERT_EQ(LandGrid.Width(), 3);
        EXPECT_EQ(LandGrid.At(1, 1), 9);
        EXPECT_EQ(MapHeader.MapCenterLon, old.header.MapCenterLon);
        EXPECT_EQ(MapHeader.MapSizeKm, old.header.MapSizeKm);
        EXPECT_EQ(MapHeader.MapMinElev, old.header.MapMinElev);
        EXPECT_EQ(MapHeader.MapOptions, old.header.MapOptions);
        EXPECT_EQ(MapCorners.lon1, old.corners.lon1);
        EXPECT_EQ(MapCorners.lat3, old.corners.lat3);
        EXPECT_FALSE(MapModified);
        EXPECT_EQ(MapHistoryList.size(), 1u);  // element 0 only: nothing recorded
        EXPECT_EQ(BusyState, 0);
    }
    struct {
        ElevationGrid grid;
        LandCoverGrid land;
        MapHeaderRecord header;
        MapCornersRecord corners;
    } old;
    ExtractMapHooks hooks;
    std::string root, log;
    float colorMin = 0, colorMax = 0;
};

TEST_F(ExtractMapTest, HigherLayersOverwriteAndTheFillShowsWhereNoLayerHasData) {
    struct Case {
        std::array<int, 5> types;
        int16_t noData;
        int overlap;  // 2 DTED wins the shared columns, 3 GTOPO30
    };
    const Case cases[] = {
        {{2, 3, 0, 0, 0}, 0, 3},
        {{3, 2, 0, 0, 0}, -500, 2},
        {{0, 2, 0, 0, 3}, 7, 3},   // type 0 layers skipped
        {{2, 0, 0, 0, 0}, -32768, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.types[0]) + std::to_string(c.types[1]) + " fill " + std::to_string(c.noData));
        MapNoData = c.noData;
        const bool hasTopo = std::find(c.types.begin(), c.types.end(), 3) != c.types.end();
        ASSERT_TRUE(ExtractMap(Request(c.types)));
        ASSERT_EQ(ElevGrid.Width(), kW);
        ASSERT_EQ(ElevGrid.Height(), kH);
        int64_t unwritten = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                int want = c.noData;
                bool written = false;
                if (y < kH - 1) {
                    const bool inDted = x <= kDtedLastCol, inTopo = hasTopo && x >= kTopoFirstCol;
                    written = inDted || inTopo;
                    if (inDted && inTopo) want = c.overlap == 2 ? DtedValue(x) : TopoValue(x);
                    else if (inDted) want = DtedValue(x);
                    else if (inTopo) want = TopoValue(x);
                }
                EXPECT_EQ(ElevGrid.At(x, y), want) << x << "," << y;
                // The cells no layer wrote are the map's cells without data.
                EXPECT_EQ(ElevGrid.IsVoid(x, y), !written) << x << "," << y;
                unwritten += written ? 0 : 1;
            }
        EXPECT_EQ(ElevGrid.VoidCount(), unwritten);
        EXPECT_EQ(StatusText().rfind(L("Finalizado.") + " " + L("Células sem dados: ") + std::to_string(unwritten) + " (", 0), 0u)
            << StatusText();
        EXPECT_TRUE(MapModified);
        EXPECT_EQ(BusyState, 0);
        // Statistics from the library fake, which got the grid with the cells without data
        // standing out (no real cell holds that altitude) and got them back filled afterwards.
        EXPECT_EQ(g_stat.width, kW);
        EXPECT_EQ(g_stat.height, kH);
        EXPECT_EQ(g_stat.noData, kUnwrittenCell);
        EXPECT_EQ(g_stat.minIn, 9999.0f);
        EXPECT_EQ(g_stat.maxIn, -999.0f);
        const float lowest = 100.0f;  // fill cells (also 0) are not counted
        EXPECT_EQ(MapHeader.MapMinElev, lowest);
        EXPECT_EQ(MapHeader.MapMaxElev, hasTopo ? 209.0f : 105.0f);
        EXPECT_EQ(MapHeader.MapColorMinElev, lowest);
        EXPECT_EQ(colorMin, lowest);
        EXPECT_EQ(colorMax, MapHeader.MapMaxElev);
        // The working copy went into the header; the corners are the new map's.
        EXPECT_EQ(MapHeader.MapCenterLon, 12.5f);
        EXPECT_EQ(MapHeader.MapDrawMode, 2);
        EXPECT_GT(MapCorners.lon1, 12.0f);
        EXPECT_LT(MapCorners.lon3, 13.0f);
    }
    // Every extraction was recorded in the history.
    EXPECT_EQ(MapHistoryList.size(), 5u);
    EXPECT_EQ(MapHistoryList.back().width, kW);
}

TEST_F(ExtractMapTest, AGridWithoutDataGetsTheFillAltitudeAsBothLimits) {
    g_statWrites = false;  // the library leaves the start values
    MapNoData = -500;
    ASSERT_TRUE(ExtractMap(Request({4, 0, 0, 0, 0})));  // GLOBE without tiles (skipped)
    EXPECT_EQ(MapHeader.MapMinElev, -500.0f);
    EXPECT_EQ(MapHeader.MapMaxElev, -500.0f);
    for (size_t k = 0; k < ElevGrid.Size(); ++k) EXPECT_EQ(ElevGrid.Data()[k], -500);
}

TEST_F(ExtractMapTest, HooksRunAfterTheReadersAsTheOptionsSay) {
    ExtractRequest r = Request({2, 0, 0, 0, 0});
    r.adjustUnitAltitudes = true;
    r.forceGrey = true;
    SaveSettingValue("PicExt", "jpg");
    MapFileName = "c:\\maps\\serra.map";
    ExtractHooks().autoRedrawOn = [] { return true; };
    ExtractHooks().unitsUpperBound = [] { return 50; };
    int cellSeenByUnits = 0;
    ExtractHooks().adjustUnitAltitudes = [&] {
        log += "units;";
        cellSeenByUnits = ElevGrid.At(0, 0);
    };
    ASSERT_TRUE(ExtractMap(r));
    // The extracted map is a new map beside the old one: "Novo.map", its picture "Novo.jpg".
    EXPECT_EQ(log, "hide;close;units;colors;picture c:/maps/Novo.jpg;grey;redraw;");
    EXPECT_EQ(cellSeenByUnits, DtedValue(0));
    EXPECT_EQ(MapHeader.MapOptions, 5);
    EXPECT_EQ(MapHeaderCopy.MapOptions, 5);
    EXPECT_EQ(MapFileName, "c:/maps/Novo.map");  // saved later under the name the user gives it

    // Merge only; a network of 51 units is not redrawn.
    log.clear();
    r = Request({2, 0, 0, 0, 0});
    r.mergePictures = true;
    ExtractHooks().unitsUpperBound = [] { return 51; };
    ASSERT_TRUE(ExtractMap(r));
    EXPECT_EQ(log, "hide;close;colors;picture c:/maps/Novo.jpg;merge;");
    EXPECT_EQ(MapHeader.MapOptions, 2);
    SaveSettingValue("PicExt", "bmp");
}

TEST_F(ExtractMapTest, UnitAltitudesFollowTheTerrainRules) {
    // A 3 x 2 map whose cells (0, 0) and (1, 0) hold -3 and -4 m, (2, 0) 95 m.
    ElevGrid.Resize(3, 2);
    ElevGrid.At(0, 0) = -3;
    ElevGrid.At(1, 0) = -4;
    ElevGrid.At(2, 0) = 95;
    ElevGrid.At(2, 1) = 95;
    ElevGrid.At(1, 1) = -4;
    ElevGrid.At(0, 1) = -3;
    MapCorners.lon1 = MapCorners.lon4 = 10, MapCorners.lon2 = MapCorners.lon3 = 12;
    MapCorners.lat3 = MapCorners.lat4 = 40, MapCorners.lat1 = MapCorners.lat2 = 41;
    struct Case {
        float lon, lat, altitude;
        uint8_t locked;
        float want;
    } cases[] = {
        {10.2f, 40.0f, 0, 0, -3.2f},     // at 0: takes the map altitude, negative too
        {12.0f, 40.5f, 120, 0, 120},     // above the cell: keeps its own
        {12.0f, 40.5f, 60, 0, 95},       // below the cell: lifted
        {12.0f, 40.5f, 0, 255, 0},       // locked: never changed
        {13.5f, 40.5f, 10, 0, 10},       // off the map: never changed
        {12.5f, 40.5f, 10, 0, 10},       // half a cell past the last column: off the map too
        {11.0f, 41.2f, 0, 0, 0},         // a fifth of a cell past the last row
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AdjustedUnitAltitude(c.lon, c.lat, c.altitude, c.locked), c.want) << c.lon << " " << c.altitude;
}

TEST_F(ExtractMapTest, SettingsOfTheLayersAreSaved) {
    SaveSettingValue("DRV4", "untouched");
    MapNoData = -12;
    ExtractRequest r = Request({2, 0, 0, 3, 0});
    r.folders[3] = "  /Dados/GTOPO  ";
    r.ignoreMissingFiles = true;
    ASSERT_TRUE(ExtractMap(r));
    EXPECT_EQ(GetSettingValue("DRV0", ""), root);
    EXPECT_EQ(GetSettingValue("DRV3", ""), "/Dados/GTOPO");  // trimmed, case kept
    EXPECT_EQ(SourceFolders[3], "/Dados/GTOPO");
    EXPECT_EQ(GetSettingValue("DRV4", ""), root);
    EXPECT_EQ(GetSettingValue("DATASOURCE0", ""), "2");
    EXPECT_EQ(GetSettingValue("DATASOURCE1", ""), "0");
    EXPECT_EQ(GetSettingValue("DATASOURCE3", ""), "3");
    EXPECT_EQ(GetSettingValue("IGNMIS", ""), "True");
    EXPECT_EQ(GetSettingValue("mapNoData", ""), "-12");
    EXPECT_EQ(SourceTypes[3], 3);
    EXPECT_TRUE(IgnoreMissingFiles);
    r = Request({2, 0, 0, 0, 0});
    r.ignoreMissingFiles = false;
    ASSERT_TRUE(ExtractMap(r));
    EXPECT_EQ(GetSettingValue("IGNMIS", ""), "False");
}

TEST_F(ExtractMapTest, NoLayerChosenDoesNothing) {
    SaveSettingValue("DATASOURCE0", "5");
    ExtractRequest r = Request({0, 0, 0, 0, 0});
    EXPECT_FALSE(ExtractMap(r));
    EXPECT_EQ(log, "");
    EXPECT_EQ(GetSettingValue("DATASOURCE0", ""), "5");
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    ExpectOldMap();
    // A size the grid cannot take is refused the same way.
    r = Request({2, 0, 0, 0, 0});
    r.width = 0;
    EXPECT_FALSE(ExtractMap(r));
    r.width = 12001;
    EXPECT_FALSE(ExtractMap(r));
    EXPECT_EQ(log, "");
    ExpectOldMap();
}

TEST_F(ExtractMapTest, CancelAtAnyLayerOrInTheFillLeavesThePreviousMap) {
    struct Case {
        const char* what;
        std::array<int, 5> types;
        int cancelCode;  // task code during which Stop is pressed
    };
    const Case cases[] = {
        {"fill", {2, 0, 0, 0, 0}, 4},      {"SRTM", {2, 1, 0, 0, 0}, 14}, {"DTED", {2, 0, 0, 0, 0}, 6},
        {"GTOPO30", {2, 3, 0, 0, 0}, 2},   {"GLOBE", {2, 4, 0, 0, 0}, 16}, {"BIL", {2, 0, 0, 0, 5}, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        MapNoData = -9;
        SaveSettingValue("DATASOURCE1", "9");
        test::ScriptedUi().yieldAction = [&c] {
            // The fill's code is also the extraction's own at its start: Stop only once the new
            // grid exists.
            if (BusyState == c.cancelCode && (c.cancelCode != 4 || ElevGrid.Width() == kW)) StopTask();
        };
        EXPECT_FALSE(ExtractMap(Request(c.types)));
        test::ScriptedUi().yieldAction = nullptr;
        ExpectOldMap();
        EXPECT_EQ(log, "hide;close;");  // nothing after the readers ran
        EXPECT_EQ(g_stat.calls, 0);
        // The settings were saved before the readers.
        EXPECT_EQ(GetSettingValue("DATASOURCE1", ""), std::to_string(c.types[1]));
    }
}

// Stop pressed as soon as the SRTM reader starts (so that no tile is ever looked for on the
// internet); counts the readers that started.
int g_srtmStarted = 0;
void StopInSrtm() {
    if (BusyState == 14) {
        ++g_srtmStarted;
        StopTask();
    }
}

TEST_F(ExtractMapTest, SrtmFolderWarningListsOtherFoldersAndCancelOpensTheOptions) {
    SrtmLocalFolder = "/data/srtm/";
    SrtmInternetMode = 1;
    ExtractRequest r = Request({1, 2, 1, 0, 0});
    r.folders[0] = "/other/srtm/";
    r.folders[2] = "/DATA/srtm/";  // the local folder in another case: matches
    ExtractHooks().optionsMenuCaption = [] { return L(" &Opções "); };
    ExtractHooks().internetItemCaption = [] { return std::string("&Internet"); };
    // One matching SRTM layer is enough: no warning, the readers start.
    g_srtmStarted = 0;
    test::ScriptedUi().yieldAction = StopInSrtm;
    EXPECT_FALSE(ExtractMap(r));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(g_srtmStarted, 1);
    ExpectOldMap();

    // Without a matching layer: the warning, then Cancel opens the SRTM page of the options.
    r.folders[2] = "/data/srtm";  // folder part "/data/": no match
    log.clear();
    test::ScriptedUi().Clear();
    test::ScriptedUi().msgAnswers = {mb::Cancel};
    EXPECT_FALSE(ExtractMap(r));
    ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), "Opções - Internet - SRTM\n/other/srtm/\n/data/\n<>\n/data/srtm/");
    EXPECT_EQ(test::ScriptedUi().prompts.back().flags, mb::OKCancel | mb::Exclamation);
    EXPECT_EQ(log, "hide;close;options2;");
    EXPECT_EQ(GetSettingValue("DRV0", ""), "/other/srtm/");  // settings of the layers saved
    EXPECT_EQ(GetSettingValue("DATASOURCE2", ""), "1");
    ExpectOldMap();

    // OK goes on and extracts (downloads not permitted, missing tiles skipped).
    log.clear();
    test::ScriptedUi().Clear();
    test::ScriptedUi().msgAnswers = {mb::OK};
    EXPECT_TRUE(ExtractMap(r));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ElevGrid.At(0, 0), DtedValue(0));
    EXPECT_TRUE(MapModified);
    EXPECT_EQ(log, "hide;close;colors;picture /maps/Novo.bmp;");
}

TEST_F(ExtractMapTest, SrtmFolderWarningCases) {
    struct Case {
        const char* local;
        int mode;
        const char* layer;
        bool warned;
    };
    const Case cases[] = {
        {"/data/srtm/", 2, "/other/", false},      // local only: never a warning
        {"/data/srtm/", 1, "/other/", true},
        {"/data/srtm/", 0, "/other/", true},
        {"", 0, "/other/", false},                 // no local folder, tiles used once
        {"", 1, "/other/", true},
        {"c:\\srtm\\", 1, "c:\\srtm", true},       // the folder part of c:\srtm is c:\ .
        {"c:\\srtm\\", 1, "C:\\SRTM\\", false},
        {"c:\\srtm\\", 1, "c:/srtm/", false},      // either separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.local) + " " + std::to_string(c.mode) + " " + c.layer);
        SrtmLocalFolder = c.local;
        SrtmInternetMode = static_cast<int16_t>(c.mode);
        ExtractRequest r = Request({1, 0, 0, 0, 0});
        r.folders[0] = c.layer;
        test::ScriptedUi().Clear();
        test::ScriptedUi().msgAnswers = {mb::Cancel};
        test::ScriptedUi().yieldAction = StopInSrtm;
        g_srtmStarted = 0;
        EXPECT_FALSE(ExtractMap(r));
        EXPECT_EQ(test::ScriptedUi().MessageCount(), c.warned ? 1 : 0);
        EXPECT_EQ(g_srtmStarted, c.warned ? 0 : 1);
        ExpectOldMap();
    }
}

}  // namespace
}  // namespace vantrel
