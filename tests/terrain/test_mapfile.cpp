#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "terrain/elevmap.h"
#include "terrain/mapfile.h"
#include "terrain/maphistory.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

std::string Dir(const std::string& name) {
    const std::string d = test::TempDir() + "/mapfile/" + name + "/";
    QDir().mkpath(QString::fromStdString(d));
    return d;
}

// Little-endian pieces written by hand, independent of the writer under test.
void U8(std::string& b, uint8_t v) { b.push_back(static_cast<char>(v)); }
void I16(std::string& b, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    U8(b, u & 0xFF);
    U8(b, u >> 8);
}
void I32(std::string& b, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8(b, (u >> (8 * i)) & 0xFF);
}
void F32(std::string& b, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    I32(b, static_cast<int32_t>(u));
}
float F32At(const std::string& b, size_t off) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(b[off + i])) << (8 * i);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
int32_t I32At(const std::string& b, size_t off) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(b[off + i])) << (8 * i);
    return static_cast<int32_t>(u);
}
int16_t I16At(const std::string& b, size_t off) {
    return static_cast<int16_t>(static_cast<uint8_t>(b[off]) | (static_cast<uint8_t>(b[off + 1]) << 8));
}

// A 3 x 2 map laid out from the format's description, with a land-cover block when asked.
std::string HandMadeFile(bool withLand) {
    std::string b;
    U8(b, 0x00); U8(b, 0x40); U8(b, 0x9C); U8(b, 0x45);  // 5000.0f
    I32(b, 3);
    I32(b, 2);
    F32(b, -47.5f);   // centre lon
    F32(b, -15.25f);  // centre lat
    F32(b, 12.5f);    // size km
    I16(b, 2);        // draw mode
    F32(b, 31);       // contrast
    F32(b, 71);       // brightness
    F32(b, 100);      // colour min
    F32(b, 900);      // colour max
    F32(b, 315);      // light
    U8(b, 5);         // contours
    U8(b, 3);         // options
    F32(b, 101);      // min
    F32(b, 899);      // max
    F32(b, 450.5f);   // mean
    U8(b, 0xAB);      // spare byte
    U8(b, 'Z');       // spare char
    EXPECT_EQ(b.size(), 62u);
    const float corners[8] = {-47.6f, -47.4f, -47.4f, -47.6f, -15.2f, -15.2f, -15.3f, -15.3f};
    for (float c : corners) F32(b, c);
    I16(b, -1);  // show cities
    EXPECT_EQ(b.size(), 96u);
    // Southern row (y = 0) first, west to east.
    for (int16_t v : {10, 20, 30, -40, 500, 32767}) I16(b, v);
    if (withLand) {
        I32(b, 3);
        I32(b, 2);
        for (uint8_t c : {1, 2, 3, 4, 5, 15}) U8(b, c);
    }
    return b;
}

void MakeTestMap(int w, int h) {
    ElevGrid.Resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ElevGrid.At(x, y) = static_cast<int16_t>((x * 7 + y * 13) % 3000 - 500);
    LandGrid.Resize(1, 1);
    MapHeader = MapHeaderRecord{};
    MapHeader.MapCenterLon = -43.2f;
    MapHeader.MapCenterLat = -22.9f;
    MapHeader.MapSizeKm = 40;
    MapHeader.MapDrawMode = 3;
    MapHeader.MapContours = 6;
    MapHeader.MapOptions = 1;
    MapHeader.MapMeanElev = 321.5f;
    MapHeader.MapSpareByte = 7;
    MapHeader.MapSpareChar = 'q';
    ComputeMapCorners(MapHeader);
    MapCorners.MapShowCities = -1;
}

struct Snapshot {
    std::vector<int16_t> grid;
    int w, h, lw, lh;
    std::vector<uint8_t> land;
    float lon, lat1;
    std::string file;
    bool modified;
};
Snapshot Take() {
    return {std::vector<int16_t>(ElevGrid.Data(), ElevGrid.Data() + ElevGrid.Size()),
            ElevGrid.Width(),
            ElevGrid.Height(),
            LandGrid.Width(),
            LandGrid.Height(),
            std::vector<uint8_t>(LandGrid.Data(), LandGrid.Data() + LandGrid.Size()),
            MapHeader.MapCenterLon,
            MapCorners.lat1,
            MapFileName,
            MapModified};
}
void ExpectSame(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.h, b.h);
    EXPECT_EQ(a.lw, b.lw);
    EXPECT_EQ(a.lh, b.lh);
    EXPECT_TRUE(a.grid == b.grid);
    EXPECT_TRUE(a.land == b.land);
    EXPECT_EQ(a.lon, b.lon);
    EXPECT_EQ(a.lat1, b.lat1);
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.modified, b.modified);
}

class MapFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ScriptedUi().Clear();
        BusyState = 0;
        LandcoverOn = false;
        NetFileName.clear();
        ClearMapHistory();
    }
};

}  // namespace

TEST_F(MapFileTest, RoundTripIsByteForByteAndSizedAsLaidOut) {
    MakeTestMap(400, 300);
    const std::string d = Dir("roundtrip");
    SaveMapFile(d + "a.map");
    EXPECT_FALSE(MapModified);
    EXPECT_EQ(MapFileName, d + "a.map");
    EXPECT_EQ(LangToUtf8(StatusText()), "a.map foi gravado");
    const std::string bytes = test::ReadFileBytes(d + "a.map");
    ASSERT_EQ(bytes.size(), 96u + 240000u + 9u);
    // Spot checks against the layout.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x40\x9C\x45", 4));
    EXPECT_EQ(I32At(bytes, 4), 400);
    EXPECT_EQ(I32At(bytes, 8), 300);
    EXPECT_EQ(F32At(bytes, 12), -43.2f);
    EXPECT_EQ(I16At(bytes, 24), 3);
    EXPECT_EQ(static_cast<uint8_t>(bytes[46]), 6);
    EXPECT_EQ(F32At(bytes, 56), 321.5f);
    EXPECT_EQ(bytes[61], 'q');
    EXPECT_EQ(F32At(bytes, 62), MapCorners.lon1);
    EXPECT_EQ(F32At(bytes, 90), MapCorners.lat4);
    EXPECT_EQ(I16At(bytes, 94), -1);
    EXPECT_EQ(I16At(bytes, 96 + 2 * (1 * 400 + 2)), ElevGrid.At(2, 1));
    EXPECT_EQ(I32At(bytes, 96 + 240000), 1);
    EXPECT_EQ(I32At(bytes, 100 + 240000), 1);

    const Snapshot saved = Take();
    ElevGrid.Resize(5, 5);
    MapHeader = MapHeaderRecord{};
    MapCorners = MapCornersRecord{};
    MapModified = true;
    ASSERT_TRUE(OpenMapFile(d + "a.map"));
    EXPECT_FALSE(MapModified);
    EXPECT_EQ(LangToUtf8(StatusText()), "Finalizado.");
    Snapshot back = Take();
    EXPECT_TRUE(back.grid == saved.grid);
    EXPECT_EQ(MapHeader.MapSpareByte, 7);
    EXPECT_EQ(MapHeader.MapSpareChar, 'q');
    SaveMapFile(d + "b.map");
    EXPECT_EQ(test::ReadFileBytes(d + "b.map"), bytes);
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
}

TEST_F(MapFileTest, HandWrittenFilesReadAsLaidOut) {
    const std::string d = Dir("hand");
    for (bool withLand : {true, false}) {
        SCOPED_TRACE(withLand);
        ASSERT_TRUE(test::WriteFileBytes(d + "old.map", HandMadeFile(withLand)));
        LandGrid.Resize(1, 1);
        LandGrid.At(0, 0) = 9;
        ASSERT_TRUE(OpenMapFile(d + "old.map"));
        ASSERT_EQ(ElevGrid.Width(), 3);
        ASSERT_EQ(ElevGrid.Height(), 2);
        EXPECT_EQ(ElevGrid.At(0, 0), 10);   // south-west
        EXPECT_EQ(ElevGrid.At(2, 0), 30);   // south-east
        EXPECT_EQ(ElevGrid.At(0, 1), -40);  // north-west
        EXPECT_EQ(ElevGrid.At(2, 1), 32767);
        EXPECT_EQ(MapHeader.MapCenterLon, -47.5f);
        EXPECT_EQ(MapHeader.MapCenterLat, -15.25f);
        EXPECT_EQ(MapHeader.MapSizeKm, 12.5f);
        EXPECT_EQ(MapHeader.MapDrawMode, 2);
        EXPECT_EQ(MapHeader.MapContrast, 31);
        EXPECT_EQ(MapHeader.MapLight, 315);
        EXPECT_EQ(MapHeader.MapContours, 5);
        EXPECT_EQ(MapHeader.MapOptions, 3);
        EXPECT_EQ(MapHeader.MapMeanElev, 450.5f);
        EXPECT_EQ(MapHeader.MapSpareByte, 0xAB);
        EXPECT_EQ(MapHeader.MapSpareChar, 'Z');
        // The stored corners are taken as they are, not recomputed.
        EXPECT_EQ(MapCorners.lon1, -47.6f);
        EXPECT_EQ(MapCorners.lat3, -15.3f);
        EXPECT_EQ(MapCorners.MapShowCities, -1);
        if (withLand) {
            ASSERT_EQ(LandGrid.Width(), 3);
            EXPECT_EQ(LandGrid.At(1, 0), 2);
            EXPECT_EQ(LandGrid.At(2, 1), 15);
        } else {
            // No land cover of its own: the previous class does not stay behind.
            EXPECT_EQ(LandGrid.Width(), 1);
            EXPECT_EQ(LandGrid.Height(), 1);
            EXPECT_EQ(LandGrid.At(0, 0), 0);
        }
    }
}

// A map opened after one with land cover, but bringing none itself, is saved without the other
// map's classes: its land-cover block is the single cell of a map without land cover.
TEST_F(MapFileTest, MapWithoutLandCoverDoesNotKeepThePreviousOne) {
    const std::string d = Dir("atob");
    ASSERT_TRUE(test::WriteFileBytes(d + "A.map", HandMadeFile(true)));
    ASSERT_TRUE(test::WriteFileBytes(d + "B.map", HandMadeFile(false)));
    LandcoverOn = false;
    ASSERT_TRUE(OpenMapFile(d + "A.map"));
    ASSERT_EQ(LandGrid.Width(), 3);
    ASSERT_TRUE(OpenMapFile(d + "B.map"));
    SaveMapFile(d + "B2.map");
    const std::string saved = test::ReadFileBytes(d + "B2.map");
    const size_t gridEnd = 96 + 2 * 3 * 2;
    ASSERT_EQ(saved.size(), gridEnd + 8 + 1);
    EXPECT_EQ(I32At(saved, gridEnd), 1);
    EXPECT_EQ(I32At(saved, gridEnd + 4), 1);
    EXPECT_EQ(saved[gridEnd + 8], '\0');
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
}

TEST_F(MapFileTest, LandCoverBlockOfAnotherSizeIsSkipped) {
    // The grid is 3 x 2; each block holds as many class bytes as its sizes announce (at least the
    // grid's 6), so only the sizes can refuse it.
    struct Case { const char* what; int w, h; };
    const Case cases[] = {
        {"smaller both ways", 1, 1}, {"other height", 3, 1}, {"taller", 3, 3},
        {"other width", 2, 2},       {"sides swapped", 2, 3}, {"same cells, one row", 6, 1},
    };
    const std::string d = Dir("land1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = HandMadeFile(false);
        I32(b, c.w);
        I32(b, c.h);
        for (int i = 0; i < std::max(6, c.w * c.h); ++i) U8(b, 4);
        test::WriteFileBytes(d + "m.map", b);
        LandGrid.Resize(1, 1);
        LandGrid.At(0, 0) = 9;
        ASSERT_TRUE(OpenMapFile(d + "m.map"));
        // The block is refused: the land cover is reset (never the previous map's, never the
        // block's classes).
        EXPECT_EQ(LandGrid.Width(), 1);
        EXPECT_EQ(LandGrid.Height(), 1);
        EXPECT_EQ(LandGrid.At(0, 0), 0);
        EXPECT_EQ(ElevGrid.At(1, 0), 20);
    }
}

TEST_F(MapFileTest, CutFilesLeaveTheMapAsItWas) {
    const std::string full = HandMadeFile(true);
    const size_t gridEnd = 96 + 12;
    const std::string d = Dir("cut");
    // Cut inside the magic, the sizes, the header, the corners or the grid: refused.
    for (size_t cut : {size_t(0), size_t(3), size_t(4), size_t(11), size_t(12), size_t(61), size_t(95), size_t(96),
                       size_t(97), gridEnd - 1}) {
        SCOPED_TRACE(cut);
        MakeTestMap(20, 10);
        MapFileName = "before.map";
        MapModified = false;
        const Snapshot before = Take();
        test::ScriptedUi().Clear();
        test::WriteFileBytes(d + "cut.map", full.substr(0, cut));
        bool shown = false;
        EXPECT_FALSE(OpenMapFile(d + "cut.map", &shown));
        EXPECT_TRUE(shown);  // the caller adds no message of its own
        ExpectSame(before, Take());
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find("cut.map"), std::string::npos);
        EXPECT_EQ(test::ScriptedUi().prompts.back().flags, 16);
        EXPECT_NE(LangToUtf8(StatusText()), "Finalizado.");
        EXPECT_EQ(MapHistoryIndex, 0);
    }
    // Cut inside the land-cover block: the grid is read, the land cover is not.
    for (size_t cut : {gridEnd, gridEnd + 5, gridEnd + 8, full.size() - 1}) {
        SCOPED_TRACE(cut);
        LandGrid.Resize(1, 1);
        test::ScriptedUi().Clear();
        test::WriteFileBytes(d + "cut.map", full.substr(0, cut));
        EXPECT_TRUE(OpenMapFile(d + "cut.map"));
        EXPECT_EQ(ElevGrid.Width(), 3);
        EXPECT_EQ(LandGrid.Width(), 1);
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    }
}

TEST_F(MapFileTest, WrongMagicAndImpossibleSizesGiveAMessage) {
    const std::string d = Dir("bad");
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    std::string magic = HandMadeFile(true);
    magic[3] = 0x46;
    cases.push_back({"magic", magic});
    cases.push_back({"text", std::string("this is not a map file at all, just text") + std::string(100, ' ')});
    for (auto [w, h] : {std::pair{100000, 100000}, {-3, 2}, {0, 5}, {12001, 1}, {12000, 12000}, {3, 2000}}) {
        std::string b = HandMadeFile(true);
        std::string s;
        I32(s, w);
        I32(s, h);
        b.replace(4, 8, s);
        cases.push_back({"size", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTestMap(30, 20);
        MapFileName = "keep.map";
        MapModified = true;  // either value must survive
        const Snapshot before = Take();
        test::ScriptedUi().Clear();
        test::WriteFileBytes(d + "x.map", c.bytes);
        EXPECT_FALSE(OpenMapFile(d + "x.map"));
        ExpectSame(before, Take());
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_NE(LangToUtf8(StatusText()), "Finalizado.");
    }
}

TEST_F(MapFileTest, NamesAreUnquotedAndFoundInThreePlaces) {
    const std::string d = Dir("names");
    const std::string bytes = HandMadeFile(false);
    test::WriteFileBytes(d + "Serra.MAP", bytes);

    // Not ending in "map": false, silently, nothing touched.
    SetStatusText("antes");
    MapModified = false;
    EXPECT_FALSE(OpenMapFile(d + "Serra.map.bak"));
    EXPECT_EQ(StatusText(), "antes");
    EXPECT_FALSE(MapModified);

    // Quotes only as the very first and last character; the file is found without regard to case.
    EXPECT_TRUE(OpenMapFile("\"" + d + "serra.map\""));
    EXPECT_EQ(MapFileName, d + "Serra.MAP");
    EXPECT_FALSE(OpenMapFile(" \"" + d + "serra.map\""));

    // Beside the network file, then in the program folder.
    const std::string net = Dir("netfolder");
    test::WriteFileBytes(net + "moved.map", bytes);
    NetFileName = net + "rede.net";
    EXPECT_TRUE(OpenMapFile("/nowhere/at/all/moved.map"));
    EXPECT_EQ(MapFileName, net + "moved.map");

    const std::string saveProgram = ProgramFolder();
    const std::string prog = Dir("program");
    SetProgramFolder(prog);
    test::WriteFileBytes(prog + "only.map", bytes);
    EXPECT_TRUE(OpenMapFile("c:\\maps\\only.map"));
    EXPECT_EQ(MapFileName, prog + "only.map");
    SetProgramFolder(saveProgram);

    // Nowhere: false, no message, the map counts as modified.
    test::ScriptedUi().Clear();
    MapModified = false;
    bool shown = true;
    EXPECT_FALSE(OpenMapFile("/nowhere/missing.map", &shown));
    EXPECT_FALSE(shown);  // the caller's own failure text is the one message
    EXPECT_TRUE(MapModified);
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(MapHistoryIndex, 3);
    EXPECT_EQ(MapHistoryList[3].fileName, "only.map");
}

TEST_F(MapFileTest, LandCoverIsExtractedWhenTheFileHasNone) {
    const std::string d = Dir("lcv");
    test::WriteFileBytes(d + "m.map", HandMadeFile(false));
    LandcoverOn = true;
    LcvInternetMode = 2;
    const std::string keptPath = LandCoverPath;
    LandCoverPath = d + "absent.img";
    LandGrid.Resize(1, 1);
    ASSERT_TRUE(OpenMapFile(d + "m.map"));
    // The land-cover extraction gives the grid its size (classes from whatever data is there).
    EXPECT_EQ(LandGrid.Width(), 3);
    EXPECT_EQ(LandGrid.Height(), 2);
    LandcoverOn = false;
    LandCoverPath = keptPath;
}

TEST_F(MapFileTest, SaveReplacesWholeAndFailureKeepsEverything) {
    const std::string d = Dir("save");
    MakeTestMap(200, 100);
    SaveMapFile(d + "s.map");
    MakeTestMap(10, 10);
    SaveMapFile(d + "s.map");
    EXPECT_EQ(test::ReadFileBytes(d + "s.map").size(), 96u + 200u + 9u);

    // A path that cannot be created: message, names and flags as they were, old file untouched.
    test::WriteFileBytes(d + "plain", "x");
    MapFileName = "old.map";
    MapModified = true;
    test::ScriptedUi().Clear();
    SaveMapFile(d + "plain/sub.map");
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(test::ScriptedUi().prompts.back().flags, 16);
    EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find(d + "plain/sub.map"), std::string::npos)
        << test::ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(MapFileName, "old.map");
    EXPECT_TRUE(MapModified);
    EXPECT_EQ(test::ReadFileBytes(d + "s.map").size(), 96u + 200u + 9u);
    // No stray files beside the saved one.
    EXPECT_EQ(QDir(QString::fromStdString(d)).entryList(QDir::Files).size(), 2);
}

// A full disk while the map is written: one message naming the map, the old file byte-identical,
// names and flags as they were.
TEST_F(MapFileTest, AFullDiskKeepsTheOldMapWhole) {
    const std::string d = Dir("Área de Trabalho/cheio");
    MakeTestMap(20, 10);
    SaveMapFile(d + "m.map");
    const std::string before = test::ReadFileBytes(d + "m.map");
    ASSERT_FALSE(before.empty());
    MakeTestMap(200, 100);
    MapFileName = "old.map";
    MapModified = true;
    test::ScriptedUi().Clear();
    {
        test::ScopedFileSizeLimit limit(before.size() + 64);
        ASSERT_TRUE(limit.ok());
        SaveMapFile(d + "m.map");
    }
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find("m.map"), std::string::npos)
        << test::ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(test::ReadFileBytes(d + "m.map"), before);
    EXPECT_EQ(MapFileName, "old.map");
    EXPECT_TRUE(MapModified);
    EXPECT_EQ(QDir(QString::fromStdString(d)).entryList(QDir::Files).size(), 1);
}

// A map saved into folders with accents opens again by its path, by another letter case of the
// path, and by its bare name next to a network in that folder.
TEST_F(MapFileTest, AccentedFoldersRoundTrip) {
    for (const std::string name : {"Área de Trabalho", "joão", "São Paulo", "ÇÃÕ", "plain"}) {
        SCOPED_TRACE(name);
        test::ScriptedUi().Clear();
        MakeTestMap(40, 30);
        const std::string d = Dir(name);
        const std::string path = d + "Mapa " + name + ".map";
        SaveMapFile(path);
        EXPECT_EQ(MapFileName, path);
        EXPECT_EQ(LangToUtf8(StatusText()), "Mapa " + name + ".map foi gravado");
        const Snapshot saved = Take();
        for (const std::string& asked :
             {path, PathFromQ(PathToQ(path).toLower()), "Mapa " + name + ".map"}) {
            SCOPED_TRACE(asked);
            ElevGrid.Resize(5, 5);
            MapFileName.clear();
            NetFileName = d + "rede.net";
            ASSERT_TRUE(OpenMapFile(asked));
            EXPECT_EQ(MapFileName, path);
            EXPECT_TRUE(Take().grid == saved.grid);
        }
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
        NetFileName.clear();
    }
}

// Opened as a task of its own, the read shows its progress block by block and honours Stop: the
// map in memory, its name and MapModified stay as they were, and the status says the truth.
TEST_F(MapFileTest, StopWhileTheCellsAreReadLeavesTheMapAsItWas) {
    MakeTestMap(600, 400);  // 240000 cells: four blocks
    const std::string d = Dir("Área de Trabalho/parar");
    SaveMapFile(d + "grande.map");
    MakeTestMap(30, 20);
    MapFileName = "antes.map";
    MapModified = true;
    const Snapshot before = Take();
    int percentsSeen = 0, lastPercent = 0;
    bool stopped = false;
    test::ScriptedUi().yieldAction = [&] {
        if (BusyState == 0 || ProgressPercent() <= 1) return;
        if (ProgressPercent() != lastPercent) ++percentsSeen, lastPercent = ProgressPercent();
        if (percentsSeen == 2 && !stopped) {
            stopped = true;
            StopTask();
        }
    };
    bool told = false;
    EXPECT_FALSE(OpenMapFile(d + "grande.map", &told));
    test::ScriptedUi().yieldAction = nullptr;
    EXPECT_TRUE(stopped) << "no progress shown while the cells were read";
    EXPECT_TRUE(told) << "the Stop is told: the open command adds no failure message";
    ExpectSame(before, Take());
    EXPECT_EQ(MapFileName, "antes.map");
    EXPECT_TRUE(MapModified);
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(LangToUtf8(StatusText()), "Cancelado pelo usuário");
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    // Not stopped: the whole map.
    EXPECT_TRUE(OpenMapFile(d + "grande.map"));
    EXPECT_EQ(ElevGrid.Width(), 600);
    EXPECT_EQ(LangToUtf8(StatusText()), "Finalizado.");
}
