// A map extracted over the sample tile's void block: the extraction counts and tells the cells it
// left without data and keeps them with the map, in its file too (an older file reads without
// them, a damaged block is refused with one message); the link window over those cells gives no
// level, from the map as from the database: "sem dados" and the count, in red.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "internet/zipextract.h"
#include "link/frmLink.h"
#include "link/linkeval.h"
#include "network/nettables.h"
#include "link/pointlink.h"
#include "link/propagation.h"
#include "linkwindow.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/extractmap.h"
#include "terrain/mapfile.h"
#include "terrain/maphistory.h"
#include "testpaths.h"
#include "testsupport.h"
#include "network/moveunit.h"
#include "voidtable.h"

namespace vantrel {
namespace {

int32_t VoidMapLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    PropagationRecord r = test::LinearPathLoss(profile, pathLoss, rec, 100, 0.05);
    r.FreeSpaceLoss = 90;
    test::PackInto(r, rec);
    return 0;
}
double NoDeclination(double, double, double) { return 1000; }

struct VoidMapTest : test::LinkWindowFixture {
    std::string folder, tiles;
    std::array<int16_t, 5> types{};
    std::array<std::string, 5> folders;
    int16_t mode = 0;
    void SetUp() override {
        StartLinkWorld(&VoidMapLRnew, &NoDeclination);
        folder = test::TempDir() + "/Área de Trabalho/vazio/";
        tiles = folder + "srtm/";
        QDir().mkpath(PathToQ(tiles));
        const std::string zip = std::string(testpaths::SourceDir()) + "/data/samples/srtm/S23W043.hgt.zip";
        QFile::remove(PathToQ(tiles + "S23W043.hgt.zip"));
        ASSERT_TRUE(QFile::copy(PathToQ(zip), PathToQ(tiles + "S23W043.hgt.zip")));
        for (int i = 0; i < 5; ++i) types[static_cast<size_t>(i)] = SourceTypes[i], folders[static_cast<size_t>(i)] = SourceFolders[i];
        mode = ElevDataMode;
        ElevDataMode = 0;
        LandcoverOn = false;
        test::TwoUnitNetwork(450, 3, 1);
        Units[3].Name = FixedWidthText("Charlie", UnitNameWidth);
        Units[3].Flags = 1;
        NetRole(1, 3) = 0x80;
        NetSystem(1, 3) = 1;
        LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
        BusyState = 0;
        test::ScriptedUi().Clear();
    }
    void TearDown() override {
        for (int i = 0; i < 5; ++i) SourceTypes[i] = types[static_cast<size_t>(i)], SourceFolders[i] = folders[static_cast<size_t>(i)];
        ElevDataMode = mode;
        ResetDatabaseReaders();
        ExtractHooks() = {};
        ElevGrid.Resize(1, 1);
        MapNoData = 0;
        test::LinkWindowFixture::TearDown();
    }
    // Extracts 200 x 200 cells over 20 km around the tile's void block (42.5 W, 22.5 S).
    bool Extract() {
        ExtractHooks() = {};
        ClearMapHistory();
        SrtmInternetMode = 2;
        MapNoData = 0;
        MapHeaderCopy = MapHeaderRecord{};
        MapHeaderCopy.MapCenterLon = -42.5f;
        MapHeaderCopy.MapCenterLat = -22.5f;
        MapHeaderCopy.MapSizeKm = 20;
        MapHeaderCopy.MapDrawMode = 5;
        ExtractRequest r;
        r.types = {1, 0, 0, 0, 0};
        r.folders[0] = tiles;
        r.width = 200;
        r.height = 200;
        return ExtractMap(r);
    }
    // Unit u at grid cell (gx, gy) with the map's altitude.
    static void Place(int u, double gx, double gy) { test::PlaceUnit(u, gx, gy); }
    // The link window's note after a redraw of the link between units a and b.
    std::string NoteOf(frmLink* w, int16_t a, int16_t b) {
        LinkUnitA = a, LinkUnitB = b;
        SetListIndex(w->Combo1(0), a - 1);
        SetListIndex(w->Combo1(1), b - 1);
        w->menu2_Click(1);
        return w->VoidProfileNotice;
    }
};

}  // namespace

TEST_F(VoidMapTest, ExtractionCountsTheCellsWithoutDataAndTheMapKeepsThem) {
    ASSERT_TRUE(Extract()) << test::ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
    ASSERT_EQ(ElevGrid.Width(), 200);
    const int64_t voids = ElevGrid.VoidCount();
    // The 20 x 20 void samples span 19 sample intervals of 1/1200 degree (1.76 km): 17 to 19 cells
    // of 0.1 km a side each way lean on them.
    EXPECT_GE(voids, 15 * 15);
    EXPECT_LE(voids, 21 * 21);
    EXPECT_EQ(StatusText(), L("Finalizado.") + " " + L("Células sem dados: ") + std::to_string(voids) + " (S23W043)");
    // The void cells hold the no-data altitude; none of their neighbours outside the block does.
    int64_t atNoData = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            if (ElevGrid.IsVoid(x, y)) {
                EXPECT_EQ(ElevGrid.At(x, y), MapNoData);
            }
            atNoData += ElevGrid.At(x, y) == MapNoData;
        }
    EXPECT_EQ(atNoData, voids);  // the plateau around stands well above 0 m

    // The link window on the map: a link over the block gives no level and says so in red; one
    // beside it says nothing.
    Place(1, 40, 100);
    Place(2, 160, 100);
    Place(3, 40, 170);
    frmLink* w = Open();
    ASSERT_TRUE(w);
    const std::string across = NoteOf(w, 1, 2);
    const int32_t samples = PathVoidSamples;
    EXPECT_GT(samples, 10);
    EXPECT_EQ(across, L("Rx relativo=") + NoDataLevelText(samples));
    EXPECT_FALSE(w->LinkEnd.path);
    EXPECT_EQ(LinkDetail4.find(L("Perda total de propagação é ")), std::string::npos) << LinkDetail4;
    SaveShot(w, "voidmap_link_over_void_cells.png");
    EXPECT_EQ(NoteOf(w, 1, 3), "");
    EXPECT_EQ(PathVoidSamples, 0);

    // Saved in an accented folder and opened again: the same cells, the same note.
    const std::string map = folder + "mapa com vazio.map";
    SaveMapFile(map);
    const std::vector<uint8_t> mask = ElevGrid.VoidMask();
    const std::string bytes = test::ReadFileBytes(map);
    ElevGrid.Resize(1, 1);
    ASSERT_TRUE(OpenMapFile(map));
    EXPECT_EQ(ElevGrid.VoidCount(), voids);
    EXPECT_TRUE(ElevGrid.VoidMask() == mask);
    EXPECT_EQ(NoteOf(w, 1, 2), L("Rx relativo=") + NoDataLevelText(samples));
    // Saved again: the same bytes.
    SaveMapFile(map);
    EXPECT_TRUE(test::ReadFileBytes(map) == bytes);

    // From the database instead: the same path gives no level at all.
    SourceTypes.fill(0);
    SourceTypes[0] = 1;
    SourceFolders[0] = tiles;
    ResetDatabaseReaders();
    ElevDataMode = 1;
    const std::string refused = NoteOf(w, 1, 2);
    EXPECT_GT(PathVoidSamples, 10);
    EXPECT_EQ(refused, L("Rx relativo=") + NoDataLevelText(PathVoidSamples));
    EXPECT_FALSE(w->LinkEnd.path);
    SaveShot(w, "voidmap_link_database_void.png");
    // Its details tell the count, no loss.
    EXPECT_EQ(LinkDetail4.find(L("Perda total de propagação é ")), std::string::npos) << LinkDetail4;
    EXPECT_NE(LinkDetail4.find(NoDataLevelText(PathVoidSamples)), std::string::npos) << LinkDetail4;
    ElevDataMode = 0;
}

TEST_F(VoidMapTest, OlderMapFilesReadWithoutVoidsAndADamagedBlockIsRefused) {
    ASSERT_TRUE(Extract());
    const int64_t voids = ElevGrid.VoidCount();
    ASSERT_GT(voids, 0);
    const std::string map = folder + "mapa.map";
    SaveMapFile(map);
    const std::string bytes = test::ReadFileBytes(map);
    // Header 96 bytes, the grid, the land-cover sizes and its one byte (no land cover), the block.
    const size_t withoutBlock = 96 + 2 * 200 * 200 + 8 + 1;
    ASSERT_GT(bytes.size(), withoutBlock);
    ASSERT_EQ(bytes.substr(withoutBlock, 4), "VOID");

    // The file as written before maps kept their voids: read, with none.
    const std::string older = folder + "mapa antigo.map";
    ASSERT_TRUE(test::WriteFileBytes(older, bytes.substr(0, withoutBlock)));
    ASSERT_TRUE(OpenMapFile(older));
    EXPECT_FALSE(ElevGrid.HasVoids());
    EXPECT_EQ(ElevGrid.Width(), 200);

    ASSERT_TRUE(OpenMapFile(map));
    ASSERT_EQ(ElevGrid.VoidCount(), voids);
    const std::string mapName = MapFileName;
    // Damaged blocks: each refused with the one message, the map in memory as it was.
    auto put32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    const size_t b = withoutBlock;
    struct Case {
        const char* what;
        std::function<void(std::string&)> harm;
    } cases[] = {
        {"cut short", [](std::string& s) { s.resize(s.size() - 3); }},
        {"tag alone", [](std::string& s) { s.resize(b + 4); }},
        {"other width", [&](std::string& s) { put32(s, b + 8, 199); }},
        {"length off", [&](std::string& s) { put32(s, b + 4, 13); }},
        {"no runs", [&](std::string& s) { put32(s, b + 16, 0); }},
        {"huge run count", [&](std::string& s) { put32(s, b + 16, 0xFFFFFFF0u); }},
        {"runs short of the grid", [&](std::string& s) { put32(s, b + 20, 5); }},
        {"a run past the grid", [&](std::string& s) { put32(s, b + 20, 200 * 200 + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string harmed = bytes;
        c.harm(harmed);
        const std::string path = folder + "mapa danificado.map";
        ASSERT_TRUE(test::WriteFileBytes(path, harmed));
        test::ScriptedUi().Clear();
        bool said = false;
        EXPECT_FALSE(OpenMapFile(path, &said));
        EXPECT_TRUE(said);
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find("Bloco de células sem dados danificado"), std::string::npos)
            << test::ScriptedUi().LastMessageUtf8();
        EXPECT_EQ(ElevGrid.VoidCount(), voids);
        EXPECT_EQ(MapFileName, mapName);
    }
    // The user's file is left as it was.
    EXPECT_TRUE(test::ReadFileBytes(map) == bytes);
}

}  // namespace vantrel

namespace vantrel {

// The sample void's table (tests/support/voidtable.h) through the link window and the network's
// link status: a unit on each case linked from the plateau north-west of the void gives a level
// where the map has terrain under it and "sem dados" (no level, no link status entry, the count at
// the end of the evaluation) where it has none.
TEST_F(VoidMapTest, EveryCaseOfTheTableThroughTheLinkWindowAndTheLinkStatus) {
    ASSERT_TRUE(test::ExtractSampleVoidMap(folder)) << test::ScriptedUi().LastMessageUtf8();
    const std::vector<test::VoidCase> table = test::VoidTable();
    ASSERT_FALSE(table.empty());
    Units[1].Lon = -42.62f, Units[1].Lat = -22.45f;
    float elev = 0;
    ASSERT_TRUE(MapTerrainAt(Units[1].Lon, Units[1].Lat, elev));
    Units[1].Elev = elev;
    Units[3].Flags = 0;  // out of the evaluation
    frmLink* w = Open();
    ASSERT_TRUE(w);
    for (const test::VoidCase& c : table) {
        SCOPED_TRACE(c.what);
        Units[2].Lon = c.lon, Units[2].Lat = c.lat;
        Units[2].Elev = c.altitude;  // the placeholder's 0 m on the void, as a file may hold it
        Units[2].NoGround = false;
        const std::string note = NoteOf(w, 1, 2);
        EXPECT_EQ(w->LinkEnd.path, c.ground) << note;
        if (c.ground) {
            EXPECT_EQ(note, "");
        } else {
            EXPECT_EQ(note, L("Rx relativo=") + NoDataLevelText(PathVoidSamples));
            EXPECT_NE(LinkDetail4.find(NoDataLevelText(PathVoidSamples)), std::string::npos) << LinkDetail4;
        }
        // The same end moved there by the user: without ground the window says so in the
        // cursor's words, in place of a level.
        CurrentUnit = 2;
        MoveUnit(c.lon, c.lat);
        ASSERT_EQ(Units[2].NoGround, !c.ground);
        const std::string moved = NoteOf(w, 1, 2);
        EXPECT_EQ(w->LinkEnd.path, c.ground) << moved;
        EXPECT_EQ(moved, c.ground ? std::string() : UnitNoGroundText(2));
        EvaluateLinks(1);
        EndTask();
        const uint8_t status = LinkStatus.Get(1, 2, 1);
        if (c.ground) {
            EXPECT_NE(status, 0);
            EXPECT_EQ(StatusText().find(L("sem dados")), std::string::npos) << StatusText();
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(StatusText(), L("Finalizado.") + " " + L("Enlaces sem dados de elevação no perfil (sem nível): ") + "1");
        }
    }
    SaveShot(w, "voidtable_link_window.png");
}

}  // namespace vantrel
