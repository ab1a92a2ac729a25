/*
 * Checks how stored setting text becomes the working values used at start-up: a table row supplies
 * the key and its default, the settings store supplies the text, and the result lands in the
 * variable bound to that row. The fixture empties the system store and clears IniPath, so stored
 * text goes there unless a test switches to portable mode. Tests either apply a single row or read
 * a whole batch, which matters where one key depends on another or where order counts. Bindings
 * must be in place before reading, and both they and the working values outlive a test, so several
 * tests preset a value that a skipped write would leave visible.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <string>
#include <vector>

#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "test_lang_support.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Working values that other subsystems define, bound to locals of the test.
int32_t gMaxProfilePoints = 0;
int gPngOpacity = 0;
std::string gLandHeightPath;
int16_t gMapNoData = 0;
// Shares its index with gSourceFolders: DATASOURCEn fills entry n here and DRVn the folder of the
// same layer. The type decides what a bare drive letter in DRVn turns into, for example type 1
// takes the local SRTM folder when one is set.
std::array<int16_t, 5> gSourceTypes{};
std::array<std::string, 5> gSourceFolders;
bool gLandcoverOn = false;
float gSu2 = 0;

// Binds table rows to variables at namespace scope rather than to members, because the bindings
// are not undone in TearDown and the targets must still exist when a later test reads the table.
class StartSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSystemStore();
        // Kept before clearing so TearDown can put back the mode the process was in; with IniPath
        // empty, SaveSettingValue and GetSettingValue work on the system store.
        savedIni_ = IniPath;
        IniPath.clear();
        ASSERT_TRUE(BindStartSetting("MaxPflPts", &gMaxProfilePoints));
        ASSERT_TRUE(BindStartSetting("PngTransparency", &gPngOpacity));
        ASSERT_TRUE(BindStartSetting("LandHeightFile", &gLandHeightPath));
        ASSERT_TRUE(BindStartSetting("mapNoData", &gMapNoData));
        ASSERT_TRUE(BindStartSetting("UseLandCover", &gLandcoverOn));
        ASSERT_TRUE(BindStartSetting("SU2", &gSu2));
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(BindStartSetting("DATASOURCE" + std::to_string(i), &gSourceTypes[i]));
            ASSERT_TRUE(BindStartSetting("DRV" + std::to_string(i), &gSourceFolders[i]));
        }
        // A key without a table row is refused, which is what gives the ASSERT_TRUE checks above
        // their worth: a misspelled key would stop the set-up instead of leaving a variable that
        // is never filled.
        EXPECT_FALSE(BindStartSetting("NoSuchKey", &gMapNoData));
    }
    void TearDown() override {
        IniPath = savedIni_;
        ClearSystemStore();
    }
    // Reads one key through its table row.
    static void Read(const std::string& key) {
        // The match on the row key is exact, unlike the store's lookup, which ignores case. The
        // return leaves at the first match, so FAIL is reached only when no row has this key.
        for (const StartSetting& row : StartSettingsTable())
            if (row.key == key) return ApplyStartSetting(row, GetSettingValue(row.key, StartSettingDefault(row)));
        FAIL() << "no row " << key;
    }
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with the value
    // missing from the store but is still marked as failed.
    static void Store(const std::string& key, const std::string& value) { ASSERT_TRUE(SaveSettingValue(key, value)); }

    std::string savedIni_;
};

TEST_F(StartSettingsTest, EmptyStoreGivesEveryDefault) {
    ProgramFolderGuard folder("startdefaults");
    // Values that differ from the expected defaults, so the checks below prove that the rows wrote
    // them and did not merely find them there.
    ElevDataMode = 9;
    DownloadLowSpeedBps = DownloadLowSpeedSeconds = DownloadMaxSeconds = UnzipMaxMegabytes = 7;
    for (auto b : {SettingsBatch::Main, SettingsBatch::Gps, SettingsBatch::Aprs, SettingsBatch::Late})
        ReadStartSettings(b);
    EXPECT_FLOAT_EQ(HomeLat, 45.5f);
    EXPECT_FLOAT_EQ(HomeLon, -73.5f);
    EXPECT_FLOAT_EQ(HomeSize, 50.0f);
    EXPECT_EQ(CursLabel, 61);
    EXPECT_EQ(gMaxProfilePoints, 2000);
    // Derived from the same key as gMaxProfilePoints: one more than the setting, held within 3 to
    // 2000. The default 2000 gives 2001, cut back to 2000.
    EXPECT_EQ(ExportRecords, 2000);
    EXPECT_EQ(HttpUserAgent, "Mozilla/5.0 (compatible: Vantrel)");
    EXPECT_EQ(NetFileName, "Default.net");
    EXPECT_EQ(gLandHeightPath, folder.Folder() + "landheight.dat");
    EXPECT_EQ(TerrainColorFile, folder.Folder() + "colors.dat");
    // MergePath is held without the closing slash that Folder() carries, hence the slash added for
    // the comparison.
    EXPECT_EQ(MergePath + "/", folder.Folder());
    EXPECT_EQ(MergeFilter, "*.png");
    EXPECT_FLOAT_EQ(MergeContrast, 1.0f);
    EXPECT_FLOAT_EQ(MergeBrightness, 1.0f);
    EXPECT_EQ(DrawFontName, "MS Sans Serif");
    EXPECT_EQ(DrawFontSize, 8);
    EXPECT_TRUE(DrawFontbold);
    EXPECT_FALSE(DrawFontItalic);
    EXPECT_TRUE(gLandcoverOn);
    EXPECT_EQ(gPngOpacity, 255);
    EXPECT_TRUE(UpdateSite1);
    EXPECT_TRUE(UpdateSite2);
    EXPECT_FALSE(UpdateAtStart);
    EXPECT_EQ(FtpFlags, 3);
    EXPECT_EQ(DownloadLowSpeedBps, 1024);
    EXPECT_EQ(DownloadLowSpeedSeconds, 30);
    EXPECT_EQ(DownloadMaxSeconds, 1800);
    EXPECT_EQ(UnzipMaxMegabytes, 400);
    EXPECT_EQ(ElevDataMode, 0);
    EXPECT_EQ(gSourceTypes[0], 1);
    EXPECT_EQ(gSourceTypes[4], 0);
    // The data folders: the home folder, never a drive letter.
    const std::string home = PathFromQ(QDir::homePath());
    // Layer 0 has type 1, yet its folder is the home folder too, because no local SRTM folder is
    // stored in this test.
    for (const std::string& f : gSourceFolders) EXPECT_EQ(f, home);
    EXPECT_EQ(AdrgFolder, home);
    EXPECT_EQ(ObjectFolder, home);
    EXPECT_EQ(SrtmInternetMode, 1);
    EXPECT_EQ(WmapMode, 1);
    EXPECT_EQ(GPSspeed, 4800);
    EXPECT_EQ(GPSudp, "231.31.31.31");
    EXPECT_FLOAT_EQ(GPStx, 60.0f);
    EXPECT_EQ(LocalGPSport, 2222);
    EXPECT_EQ(AprsServerFilter, "t/p");
    EXPECT_EQ(AprsMinUnit, 10);
    EXPECT_EQ(MapLegendPos, 1);
    EXPECT_EQ(CovLegendPos, 2);
    EXPECT_EQ(RainbowColorCount, 12);
    EXPECT_EQ(CombCellSize, 5);
    EXPECT_EQ(CovOptions, 32);
    EXPECT_FLOAT_EQ(NetAltitude, 2000.0f);
    EXPECT_FLOAT_EQ(gSu2, 6.0f);
}

struct Conversion {
    const char* key;
    const char* stored;
    const char* watch;  // which working value
    double expected;
};

// Maps a name from the case table to the live variable, widened to double so that flags, integers
// and floats fit one comparison. An unknown name is recorded with ADD_FAILURE, since the fatal
// macros cannot be used in a function that returns a value; the -1 only completes the return.
double Watched(const std::string& w) {
    if (w == "CursLabel") return CursLabel;
    if (w == "ExportRecords") return ExportRecords;
    if (w == "MaxProfilePoints") return gMaxProfilePoints;
    if (w == "OpenStreetMapMode") return OpenStreetMapMode;
    if (w == "RainbowColorCount") return RainbowColorCount;
    if (w == "PngOpacity") return gPngOpacity;
    if (w == "GPSstatus") return GPSstatus;
    if (w == "GPSserial") return GPSserial;
    if (w == "GPSspeed") return GPSspeed;
    if (w == "ElevDataMode") return ElevDataMode;
    if (w == "DrawFontbold") return DrawFontbold;
    if (w == "HomeLat") return HomeLat;
    if (w == "ToporamaIndex") return ToporamaIndex;
    if (w == "DrawFontSize") return DrawFontSize;
    if (w == "CombCellSize") return CombCellSize;
    ADD_FAILURE() << w;
    return -1;
}

// A folder stored as the old default (a bare drive letter) reads as the folder it stands for
// here: the local SRTM folder for an SRTM layer when one is set, else the home folder; any other
// text stays as stored.
TEST_F(StartSettingsTest, DriveLettersReadAsTheDataFolderDefault) {
    ProgramFolderGuard folder("drives");
    const std::string home = PathFromQ(QDir::homePath());
    const std::string srtm = test::TempDir() + "/Área de Trabalho/srtm";
    Store("SRTMlocalPath", srtm);
    Store("DATASOURCE0", "1");
    Store("DRV0", "C");
    Store("DATASOURCE1", "2");
    Store("DRV1", "C:");
    Store("DATASOURCE2", "1");
    Store("DRV2", "d:\\");
    Store("DRV3", "/dados/dted");
    Store("DRV4", "");
    Store("AdrgDrive", " c ");
    Store("ObjectDrive", "/mapas/objetos");
    // The whole batch is read because a DRV row's result also rests on the layer's DATASOURCE and
    // on SRTMlocalPath. DRV2 holds "d:\" and its layer has type 1, so it becomes the SRTM folder;
    // DRV1 holds "C:" with type 2 and becomes the home folder.
    ReadStartSettings(SettingsBatch::Main);
    EXPECT_EQ(gSourceFolders[0], srtm) << "an SRTM layer: the local SRTM folder";
    EXPECT_EQ(gSourceFolders[1], home) << "a DTED layer: the home folder";
    EXPECT_EQ(gSourceFolders[2], srtm);
    EXPECT_EQ(gSourceFolders[3], "/dados/dted");
    EXPECT_EQ(gSourceFolders[4], home);
    EXPECT_EQ(AdrgFolder, home);
    EXPECT_EQ(ObjectFolder, "/mapas/objetos");
    struct Case {
        const char* text;
        bool bare;
    };
    // Blank text counts as bare, as does one letter with an optional colon and a slash of either
    // kind after it. A second letter, a digit, a lone slash or anything after the slash makes it a
    // real path that must be kept.
    for (const Case& c : {Case{"C", true}, Case{"C:", true}, Case{"c:/", true}, Case{"C:\\", true}, Case{"", true},
                          Case{"  ", true}, Case{"CD", false}, Case{"C:/x", false}, Case{"/", false}, Case{"1", false}})
        EXPECT_EQ(IsBareDriveText(c.text), c.bare) << "'" << c.text << "'";
}

TEST_F(StartSettingsTest, ConversionsClampsAndDerivedValues) {
    // Worked cases: CursLabel 3 | 56 = 59, while 61 and 32 already hold bit 32 and stay. MaxPflPts
    // 100 gives 101 export records, 1 gives 2 and is raised to 3, and 2147483647 must still end at
    // 2000, so adding one may not overflow. RainbowNbCol "7.9abc" uses the leading 7.9 and rounds
    // to 8.
    const Conversion cases[] = {
        {"CursLabel", "3", "CursLabel", 59},            // 56 or-ed in: bit 32 clear
        {"CursLabel", "61", "CursLabel", 61},
        {"CursLabel", "32", "CursLabel", 32},
        {"MaxPflPts", "100", "ExportRecords", 101},
        {"MaxPflPts", "1", "ExportRecords", 3},
        {"MaxPflPts", "5000", "ExportRecords", 2000},
        {"MaxPflPts", "5000", "MaxProfilePoints", 5000},
        {"MaxPflPts", "2147483647", "ExportRecords", 2000},
        {"OpenStreetMapSave", "7", "OpenStreetMapMode", 2},
        {"OpenStreetMapSave", "-1", "OpenStreetMapMode", 0},
        {"OpenStreetMapSave", "1.5", "OpenStreetMapMode", 2},  // ties to even after the clamp
        {"OpenStreetMapSave", "0.5", "OpenStreetMapMode", 0},
        {"OpenStreetMapSave", "word", "OpenStreetMapMode", 0},
        {"ToporamaGrid", "5", "ToporamaIndex", 1},
        {"RainbowNbCol", "20", "RainbowColorCount", 12},
        {"RainbowNbCol", "1", "RainbowColorCount", 3},
        {"RainbowNbCol", "7.9abc", "RainbowColorCount", 8},
        {"PngTransparency", "0", "PngOpacity", 1},
        {"PngTransparency", "300", "PngOpacity", 255},
        {"GPSstatus", "6", "GPSstatus", 4},
        {"GPSstatus", "5", "GPSstatus", 5},
        {"GPSserial", "word", "GPSserial", 0},
        {"GPSspeed", "115200", "GPSspeed", 115200},
        {"DrawFontbold", "False", "DrawFontbold", 0},
        {"DrawFontbold", "true", "DrawFontbold", 1},
        {"DrawFontbold", "false", "DrawFontbold", 0},
        {"DrawFontbold", "-1", "DrawFontbold", 1},
        {"DrawFontbold", "0", "DrawFontbold", 0},
        {"DrawFontbold", "True", "DrawFontbold", 1},
        {"HomeLat", "-12.25", "HomeLat", -12.25},
        {"DrawFontSize", "10.5", "DrawFontSize", 10},   // locale number, halves to even
        {"CombSize", " 7 px", "CombCellSize", 7},       // leading number, blanks skipped
        {"CombSize", "99999", "CombCellSize", 50},      // cells of 1..50 pixels
        {"CombSize", "0", "CombCellSize", 1},
        {"CombSize", "-3", "CombCellSize", 1},
    };
    // Each case overwrites its key and applies only that row, so earlier cases do not disturb it.
    // The expected fractions, such as -12.25, are exact in float, which lets a float pass the
    // double comparison.
    for (const Conversion& c : cases) {
        Store(c.key, c.stored);
        Read(c.key);
        EXPECT_DOUBLE_EQ(Watched(c.watch), c.expected) << c.key << " = " << c.stored;
    }
}

TEST_F(StartSettingsTest, TextThatDoesNotConvertKeepsTheValue) {
    // Differs from the default of 0, so a fall back to the default would show as well as a
    // conversion to zero. Rows such as GPSserial behave differently: there "word" does give 0.
    ElevDataMode = 2;
    Store("SRTMuse", "word");
    Read("SRTMuse");
    EXPECT_EQ(ElevDataMode, 2);
    DrawFontSize = 12;
    // 70000 exceeds 32767, the top of a signed 16-bit value; the row must reject it rather than
    // wrap it to 4464, and the 12 set above stays.
    Store("DrawFontSize", "70000");  // outside 16 bits
    Read("DrawFontSize");
    EXPECT_EQ(DrawFontSize, 12);
    HomeLat = 1.0f;
    Store("HomeLat", "north");
    Read("HomeLat");
    EXPECT_FLOAT_EQ(HomeLat, 1.0f);
    DrawObjects = true;
    Store("DrawObject", "maybe");
    Read("DrawObject");
    EXPECT_TRUE(DrawObjects);
}

TEST_F(StartSettingsTest, KeysInAnotherCaseAreFound) {
    // Written straight to the store in a case other than the table's, so only a lookup that
    // ignores case finds it. The two keys sit in different batches, hence the two reads.
    ASSERT_TRUE(SaveSystemSettingValue("drawfontbold", "False"));
    ASSERT_TRUE(SaveSystemSettingValue("APRSSERVERFILTER", "r/45/-73/50"));
    DrawFontbold = true;
    ReadStartSettings(SettingsBatch::Main);
    ReadStartSettings(SettingsBatch::Aprs);
    EXPECT_FALSE(DrawFontbold);
    EXPECT_EQ(AprsServerFilter, "r/45/-73/50");
}

TEST_F(StartSettingsTest, HooksRunAfterTheirKeyInReadingOrder) {
    std::vector<std::string> seen;
    StartSettingsHooks hooks;
    hooks["LandCoverFile"] = [&] { seen.push_back("geometry"); };
    hooks["LandCoverIcon"] = [&] { seen.push_back("classes"); };
    // The path must already be applied when this hook runs. The last 14 characters are the length
    // of "landheight.dat", cutting off the program folder, which varies; a path shorter than that
    // would make substr throw.
    hooks["LandHeightFile"] = [&] {
        seen.push_back("clutter:" + gLandHeightPath.substr(gLandHeightPath.size() - 14));
        NetFileName = "net1.net";  // the start-up network, replaced by LastProject next
    };
    Store("LastProject", "/data/Rede Norte.net");
    ReadStartSettings(SettingsBatch::Main, hooks);
    // Proves the hooks follow the table's order, not the order in which they were added or sorted.
    EXPECT_EQ(seen, (std::vector<std::string>{"geometry", "classes", "clutter:landheight.dat"}));
    EXPECT_EQ(NetFileName, "/data/Rede Norte.net");
}

TEST_F(StartSettingsTest, BatchesHoldTheirKeysInOrder) {
    std::vector<std::string> late, aprs;
    for (const StartSetting& row : StartSettingsTable()) {
        if (row.batch == SettingsBatch::Late) late.push_back(row.key);
        if (row.batch == SettingsBatch::Aprs) aprs.push_back(row.key);
    }
    EXPECT_EQ(late, (std::vector<std::string>{"StratLegend", "StratLegendCov", "RainbowNbCol", "CombSize",
                                              "KeepChoice", "UnitShowIfMember", "NetHeight", "SU1", "SU2", "SU3",
                                              "SU4", "CombSav"}));
    EXPECT_EQ(aprs, (std::vector<std::string>{"AprsHost", "AprsPort", "AprsMode", "AprsMinUnit",
                                              "APRSserverFilter", "AprsLog", "AprsAcceptCalls", "AprsServerKind",
                                              "AprsHeardLimit"}));
    EXPECT_EQ(StartSettingsTable().front().key, "HomeLat");
    size_t mainCount = 0;
    // The comparison adds 0 or 1 for each row. Adding or removing a Main row means changing the
    // expected count below.
    for (const StartSetting& row : StartSettingsTable()) mainCount += row.batch == SettingsBatch::Main;
    EXPECT_EQ(mainCount, 74u);
}

TEST_F(StartSettingsTest, LanguageIndexComesFromTheSystemStoreEvenInPortableMode) {
    ProgramFolderGuard folder("startlang");
    // The file holds 4 and the system store 2.6, so a result of 3 can only be the store's value
    // rounded; 4 would mean the file had been read.
    ASSERT_TRUE(WriteFileBytes(folder.Folder() + "vnw.ini", "LangueIndex\t4\r\nCoor\tUTM"));
    InitSettingsStore();
    ASSERT_TRUE(SaveSystemSettingValue("LangueIndex", "2.6"));
    const int16_t saved = LanguageIndex;
    ReadLanguageIndex();
    EXPECT_EQ(LanguageIndex, 3);
    // LanguageIndex is process-wide and would carry over into later tests. The check above is an
    // EXPECT, so this line runs even when it fails.
    LanguageIndex = saved;
}

}  // namespace

// Stricter than the leading-number rows: "12abc" is refused as a whole, though blanks around a
// number are allowed and "12.4" rounds to 12. An empty stored value counts as invalid and earns a
// notice, whereas an absent one takes the default silently.
TEST_F(StartSettingsTest, HeardLimitOutOfRangeOrNotANumberGivesTheDefaultAndOneNotice) {
    int32_t limit = -1;
    ASSERT_TRUE(BindStartSetting("AprsHeardLimit", &limit));
    const struct {
        const char* stored;
        int32_t value;
        bool notice;
    } cases[] = {{"0", 20000, true},       {"-5", 20000, true},     {"abc", 20000, true},     {"", 20000, true},
                 {"1000001", 20000, true}, {"12abc", 20000, true},  {"1", 1, false},          {"1000000", 1000000, false},
                 {" 250 ", 250, false},    {"12.4", 12, false},     {"20000", 20000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Outside the accepted range, so a read that leaves the target untouched cannot pass for a
        // valid result of the previous case.
        limit = -1;
        Store("AprsHeardLimit", c.stored);
        ReadStartSettings(SettingsBatch::Aprs);
        EXPECT_EQ(limit, c.value);
        // Taking the notice also removes it, which the second call below confirms by getting an
        // empty text; the notice quotes the stored text as it was written.
        const std::string notice = TakeSettingNotice("AprsHeardLimit");
        if (c.notice) {
            EXPECT_EQ(LangToUtf8(notice), std::string("Configuração AprsHeardLimit = \"") + c.stored +
                                              "\" inválida (de 1 a 1000000): usado 20000");
        } else {
            EXPECT_EQ(notice, "");
        }
        EXPECT_EQ(TakeSettingNotice("AprsHeardLimit"), "") << "said once";
    }
    // No stored value: the default, no notice.
    ClearSystemStore();
    ReadStartSettings(SettingsBatch::Aprs);
    EXPECT_EQ(limit, 20000);
    EXPECT_EQ(SettingNotice("AprsHeardLimit"), "");
    // Replaces the binding to the local variable before it goes out of scope; otherwise a later
    // read of the Aprs batch would write through a dangling pointer.
    BindStartSetting("AprsHeardLimit", SettingTarget());
}
