// Canadian map sheets merged into pictures: sheet archives (a zip of a TIFF written here from the
// TIFF 6.0 baseline description) served by the loopback HTTP server, kept in an accented cache
// folder and taken from there the next time; CanImage sheets on both sides of a UTM zone border;
// an archive without a TIFF; the cache-only mode; the sheet index labels; Stop.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../internet/loopback.h"
#include "../internet/zipfixtures.h"
#include "../pictures/pichost.h"
#include "mapworld.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "internet/mapsheets.h"
#include "pictools/keepresult.h"
#include "pictools/mapsheetmerge.h"
#include "pictools/mergefetch.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "scriptedkeep.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

struct SheetScope {
    std::string host = MapSheetHost, folder = ToporamaFolder;
    int16_t mode = ToporamaMode, index = ToporamaIndex;
    SheetScope() { MergeContrast = MergeBrightness = 1; }
    ~SheetScope() {
        MapSheetHost = host, ToporamaFolder = folder, ToporamaMode = mode, ToporamaIndex = index;
        ScriptedUi().yieldAction = nullptr;
    }
};

std::string NewFolder(const std::string& name) {
    static int run = 0;
    const std::string f = TempDir() + "/Área de Trabalho/" + name + " " + std::to_string(++run) + "/";
    QDir(PathToQ(f)).removeRecursively();
    QDir().mkpath(PathToQ(f));
    return f;
}

void Le16(std::string& s, uint32_t v) { zipfix::Le16(s, v); }
void Le32(std::string& s, uint32_t v) { zipfix::Le32(s, v); }

// A baseline TIFF of one colour (0xRRGGBB): little-endian, one strip of uncompressed 8-bit RGB.
std::string Tiff(int w, int h, uint32_t c) {
    std::string pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            pixels += static_cast<char>((c >> 16) & 0xFF);
            pixels += static_cast<char>((c >> 8) & 0xFF);
            pixels += static_cast<char>(c & 0xFF);
        }
    const uint32_t bitsAt = 8, dataAt = 8 + 6;
    const uint32_t ifdAt = dataAt + static_cast<uint32_t>(pixels.size());
    std::string t = "II";
    Le16(t, 42);
    Le32(t, ifdAt);
    Le16(t, 8), Le16(t, 8), Le16(t, 8);  // BitsPerSample values
    t += pixels;
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const std::vector<Entry> entries = {
        {256, 4, 1, uint32_t(w)},  {257, 4, 1, uint32_t(h)}, {258, 3, 3, bitsAt}, {259, 3, 1, 1},
        {262, 3, 1, 2},            {273, 4, 1, dataAt},      {277, 3, 1, 3},      {278, 4, 1, uint32_t(h)},
        {279, 4, 1, uint32_t(pixels.size())}, {284, 3, 1, 1},
    };
    Le16(t, static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        Le16(t, e.tag);
        Le16(t, e.type);
        Le32(t, e.count);
        if (e.type == 3 && e.count == 1) {
            Le16(t, e.value);
            Le16(t, 0);
        } else {
            Le32(t, e.value);
        }
    }
    Le32(t, 0);
    return t;
}

constexpr uint32_t kGreen = 0x1EA05A, kBlue = 0x2040C8, kRed = 0xC83228;

bool Near(QRgb a, uint32_t rgb, int tolerance = 24) {
    return std::abs(qRed(a) - int((rgb >> 16) & 0xFF)) <= tolerance &&
           std::abs(qGreen(a) - int((rgb >> 8) & 0xFF)) <= tolerance &&
           std::abs(qBlue(a) - int(rgb & 0xFF)) <= tolerance;
}

frmPic* Picture(int w, int h, float lonW, float lonE, float latS, float latN) {
    frmPic* win = BoxPicture(lonW, lonE, latS, latN, w, h, pictype::FourCorners, 0x808080);
    win->Source = "Mapa";
    return win;
}

// A picture over sheets 031f08 (76.5° to 76° W, left) and 031g05 (76° to 75.5° W, right).
frmPic* OverTwoSheets() { return Picture(100, 80, -76.45f, -75.55f, 45.28f, 45.47f); }

// The loopback server of the sheet archives.
struct SheetServer {
    std::string dir = NewFolder("servidor de folhas");
    std::string log = dir.substr(0, dir.size() - 1) + " pedidos.log";
    LoopbackServer server;
    bool Start() { return server.Start(PythonWith(""), {"http", PathToQ(dir), PathToQ(log)}); }
    std::string Base() const { return server.Base(); }
    int Requests() const {
        const std::string text = ReadFileBytes(log);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    // Starts the server as the sheets' host, with a new cache folder of that name kept by the
    // merge (mode 1, no index labels); false without python3.
    bool StartWithCache(const std::string& cacheName) {
        if (!Start()) return false;
        MapSheetHost = Base();
        ToporamaFolder = NewFolder(cacheName);
        ToporamaMode = 1;
        ToporamaIndex = 0;
        ScriptedUi().Clear();
        return true;
    }
    // The archive of a sheet (kind 1 or 2) holding the given entries.
    void Put(int16_t kind, const std::string& sheet, const std::vector<zipfix::RawEntry>& entries) {
        const std::string address = MapSheetArchiveAddress(kind, sheet);
        const std::string path = address.substr(address.find("/pub/") + 1);
        ASSERT_TRUE(WriteFileBytes(dir + path, zipfix::BuildZip(entries))) << path;
    }
};

// Nothing the merge made is left in the temporary folder.
bool TemporaryFolderClean() {
    for (const QString& e : QDir(PathToQ(TempFolder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        if (e.endsWith(".zip") || e.startsWith("031")) return false;
    return true;
}

}  // namespace

TEST(MapSheetMerge, ToporamaSheetFetchedKeptInTheCacheAndTakenFromThereNextTime) {
    PictureEnv env;
    ScriptedKeep keep;
    SheetScope scope;
    SheetServer srv;
    srv.Put(1, "031g05.gif", {{"leia-me.txt", "Toporama"}, {"toporama_031g05_utm.tif", Tiff(120, 60, kGreen)}});
    if (!srv.Start()) GTEST_SKIP() << "no python3 for the loopback server";
    MapSheetHost = srv.Base();
    const std::string cache = NewFolder("Toporama");
    ToporamaFolder = cache.substr(0, cache.size() - 1);
    ToporamaMode = 1;
    ToporamaIndex = 0;
    // Inside sheet 031g05 (45.25 to 45.5° N, 76° to 75.5° W).
    frmPic* pic = Picture(100, 80, -75.95f, -75.55f, 45.28f, 45.47f);
    MergeMapSheets(0, 1, pic);
    ASSERT_EQ(keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(keep.questions[0]), "Manter Toporama na imagem ?");
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(srv.Requests(), 1);
    EXPECT_TRUE(IsFile(cache + "images/b50k/03/031g05.jpg"));
    EXPECT_TRUE(TemporaryFolderClean());
    const QImage shown = pic->Picture1->screenImage(false);
    EXPECT_TRUE(Near(shown.pixel(50, 40), kGreen)) << std::hex << shown.pixel(50, 40);
    GrabAndSave(*pic, "mapsheets_toporama.png");

    // The next time the cache serves it.
    frmPic* again = Picture(100, 80, -75.95f, -75.55f, 45.28f, 45.47f);
    MergeMapSheets(0, 1, again);
    EXPECT_EQ(srv.Requests(), 1);
    EXPECT_TRUE(Near(again->Picture1->screenImage(false).pixel(50, 40), kGreen));
    EXPECT_EQ(keep.questions.size(), 2u);
}

TEST(MapSheetMerge, CanImageSheetsEachInTheZoneOfTheirMiddleLongitude) {
    PictureEnv env;
    ScriptedKeep keep;
    SheetScope scope;
    SheetServer srv;
    // 78° W is the border of UTM zones 17 and 18: the sheet west of it lies in 17, east in 18.
    std::string f1, s1, p1, f2, s2, p2;
    const std::string west = NtsSheetName(45.25, -78.5, 2, f1, s1, p1);
    const std::string east = NtsSheetName(45.25, -78.0, 2, f2, s2, p2);
    ASSERT_FALSE(west.empty());
    ASSERT_NE(west, east);
    srv.Put(2, west, {{"canimage_w.tif", Tiff(100, 50, kRed)}});
    srv.Put(2, east, {{"canimage_e.tif", Tiff(100, 50, kBlue)}});
    if (!srv.Start()) GTEST_SKIP() << "no python3 for the loopback server";
    MapSheetHost = srv.Base();
    const std::string cache = NewFolder("CanImage");
    ToporamaFolder = cache;
    ToporamaMode = 1;
    frmPic* pic = Picture(200, 60, -78.4f, -77.6f, 45.3f, 45.45f);
    MergeMapSheets(0, 2, pic);
    ASSERT_EQ(keep.questions.size(), 1u);
    EXPECT_EQ(srv.Requests(), 2);
    EXPECT_TRUE(IsFile(cache + "orthoimages/o50k/" + p1 + "/" + west.substr(0, 6) + ".jpg"));
    EXPECT_TRUE(IsFile(cache + "orthoimages/o50k/" + p2 + "/" + east.substr(0, 6) + ".jpg"));
    const QImage shown = pic->Picture1->screenImage(false);
    EXPECT_TRUE(Near(shown.pixel(50, 30), kRed)) << std::hex << shown.pixel(50, 30);
    EXPECT_TRUE(Near(shown.pixel(150, 30), kBlue)) << std::hex << shown.pixel(150, 30);
    GrabAndSave(*pic, "mapsheets_canimage_zones.png");
}

// A merge that drew no sheet has nothing to keep: it says so (with the count) and asks nothing.
TEST(MapSheetMerge, AnArchiveWithoutATiffOrACacheOnlyModeMergesNothingAndSaysSo) {
    PictureEnv env;
    ScriptedKeep keep;
    SheetScope scope;
    SheetServer srv;
    srv.Put(1, "031g05.gif", {{"leia-me.txt", "sem imagem"}});
    if (!srv.Start()) GTEST_SKIP() << "no python3 for the loopback server";
    MapSheetHost = srv.Base();
    const std::string cache = NewFolder("Toporama sem tif");
    ToporamaFolder = cache;
    ToporamaMode = 1;
    ToporamaIndex = 0;
    const std::string nothing = "Nenhuma folha foi desenhada na imagem.";
    auto toldNothing = [&](const std::string& counts) {
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(), counts.empty() ? nothing : nothing + "\r\n" + counts);
        ScriptedUi().Clear();
    };
    ScriptedUi().Clear();
    frmPic* pic = Picture(100, 80, -75.95f, -75.55f, 45.28f, 45.47f);
    const QImage before = pic->Picture1->screenImage(false);
    MergeMapSheets(0, 1, pic);
    EXPECT_TRUE(keep.questions.empty());
    toldNothing("1 de 1 folhas não incluídas: 1 não é imagem");
    EXPECT_EQ(srv.Requests(), 1);
    EXPECT_EQ(pic->Picture1->screenImage(false), before);
    EXPECT_FALSE(FileExists(cache + "images/b50k/03/031g05.jpg"));
    EXPECT_TRUE(QDir(PathToQ(cache + "images/b50k/03")).exists()) << "mode 1 makes the cache folders";
    EXPECT_TRUE(TemporaryFolderClean());

    // Cache only: nothing is fetched.
    ToporamaMode = 2;
    MergeMapSheets(0, 1, pic);
    EXPECT_EQ(srv.Requests(), 1);
    EXPECT_TRUE(keep.questions.empty());
    toldNothing("1 de 1 folhas não incluídas: 1 fora do cache");

    // No cache folder at all: nothing is made anywhere but the temporary folder.
    ToporamaFolder.clear();
    ToporamaMode = 1;
    MergeMapSheets(0, 1, pic);
    EXPECT_EQ(srv.Requests(), 2);
    EXPECT_FALSE(FileExists("/images/b50k/03"));
    EXPECT_TRUE(TemporaryFolderClean());
    toldNothing("1 de 1 folhas não incluídas: 1 não é imagem");

    // Outside the covered area: nothing is looked for, and that is said.
    frmPic* south = Picture(50, 50, -60, -59, -10, -9);
    MergeMapSheets(0, 1, south);
    EXPECT_TRUE(keep.questions.empty());
    toldNothing("");
    EXPECT_EQ(srv.Requests(), 2);
    EXPECT_EQ(BusyState, 0);
}

TEST(MapSheetMerge, LocalSheetsTheIndexLabelsAndStop) {
    PictureEnv env;
    ScriptedKeep keep;
    SheetScope scope;
    const std::string cache = NewFolder("Toporama local");
    ToporamaFolder = cache;
    ToporamaMode = 2;
    // Two 1:250 000 sheets side by side, only as local files: 031g (76° to 74° W) and 031f (78° to
    // 76° W). Without a GIF the JPEG of the same name serves.
    QImage g(80, 40, QImage::Format_RGB32), f(80, 40, QImage::Format_RGB32);
    g.fill(QRgb(0xFF000000u | kGreen));
    f.fill(QRgb(0xFF000000u | kRed));
    ASSERT_TRUE(QDir().mkpath(PathToQ(cache + "images/b250k/03")));
    ASSERT_TRUE(g.save(PathToQ(cache + "images/b250k/03/031g.jpg"), "JPEG"));
    ASSERT_TRUE(f.save(PathToQ(cache + "images/b250k/03/031f.jpg"), "JPEG"));
    frmPic* pic = Picture(200, 50, -77.9f, -74.1f, 45.1f, 45.9f);
    MergeMapSheets(0, 0, pic);
    ASSERT_EQ(keep.questions.size(), 1u);
    QImage shown = pic->Picture1->screenImage(false);
    EXPECT_TRUE(Near(shown.pixel(40, 25), kRed)) << std::hex << shown.pixel(40, 25);
    EXPECT_TRUE(Near(shown.pixel(160, 25), kGreen)) << std::hex << shown.pixel(160, 25);

    // With the index, each sheet's name is labelled on yellow at its south-west corner.
    ToporamaIndex = 1;
    frmPic* labelled = Picture(200, 50, -77.9f, -74.1f, 45.1f, 45.9f);
    MergeMapSheets(0, 0, labelled);
    shown = labelled->Picture1->screenImage(false);
    int yellow = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) yellow += (shown.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
    EXPECT_GT(yellow, 20);
    GrabAndSave(*labelled, "mapsheets_index.png");

    // Stop after the first sheet: it stays, no question.
    ToporamaIndex = 0;
    frmPic* stopped = Picture(200, 50, -77.9f, -74.1f, 45.1f, 45.9f);
    int sheets = 0;
    ScriptedUi().yieldAction = [&sheets] {
        if (BusyState != 0 && StatusText().find("031") != std::string::npos && ++sheets == 1) StopTask();
    };
    MergeMapSheets(0, 0, stopped);
    ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(keep.questions.size(), 2u);
    EXPECT_EQ(BusyState, 0);
}

// An archive whose first TIFF is a link (stored as its target's name) still gives the sheet from
// the next one; an archive without a TIFF leaves the sheet out, and the status line and the
// message before the keep question say so.
TEST(MapSheetMerge, EachTiffOfTheArchiveIsTriedAndALeftOutSheetIsCounted) {
    PictureEnv env;
    ScriptedKeep keep;
    SheetScope scope;
    SheetServer srv;
    srv.Put(1, "031g05.gif",
            {{"aaa_link.tif", "toporama_031g05_utm.tif"}, {"toporama_031g05_utm.tif", Tiff(120, 60, kGreen)}});
    srv.Put(1, "031f08.gif", {{"leia-me.txt", "sem imagem"}});
    if (!srv.StartWithCache("Toporama com link")) GTEST_SKIP() << "no python3 for the loopback server";
    frmPic* pic = OverTwoSheets();
    MergeMapSheets(0, 1, pic);
    ASSERT_EQ(keep.questions.size(), 1u);
    EXPECT_EQ(srv.Requests(), 2);
    EXPECT_TRUE(IsFile(ToporamaFolder + "images/b50k/03/031g05.jpg"));
    EXPECT_TRUE(Near(pic->Picture1->screenImage(false).pixel(90, 40), kGreen));
    const std::string counted = "1 de 2 folhas não incluídas: 1 não é imagem";
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), counted);
    EXPECT_NE(LangToUtf8(StatusText()).find(counted), std::string::npos) << LangToUtf8(StatusText());
}

// A sheet the server answers 503 is left out and counted, the merge goes on with the other and
// asks to keep; then with the site refusing every connection, the sheet the cache holds is still
// drawn, the other is counted with the failure that stopped the fetching, and the keep question
// comes again.
TEST(MapSheetMerge, ABusyOrRefusingSiteLeavesSheetsOutAndTheCachedOnesAreStillDrawn) {
    PictureEnv env;
    ScriptedKeep keep;
    SheetScope scope;
    SheetServer srv;
    srv.Put(1, "031g05.gif", {{"toporama_031g05_utm.tif", Tiff(120, 60, kGreen)}});
    srv.Put(1, "031f08.gif", {{"toporama_031f08_utm.tif", Tiff(120, 60, kBlue)}});
    const std::string busy = MapSheetArchiveAddress(1, "031f08.gif");
    ASSERT_TRUE(WriteFileBytes(srv.dir + busy.substr(busy.find("/pub/") + 1) + ".fault", "503"));
    if (!srv.StartWithCache("Toporama ocupado")) GTEST_SKIP() << "no python3 for the loopback server";
    frmPic* pic = OverTwoSheets();
    MergeMapSheets(0, 1, pic);
    ASSERT_EQ(keep.questions.size(), 1u);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "1 de 2 folhas não incluídas: 1 erro 503");
    EXPECT_TRUE(Near(pic->Picture1->screenImage(false).pixel(90, 40), kGreen));
    EXPECT_EQ(pic->Picture1->screenImage(false).pixel(10, 40) & 0xFFFFFF, 0x808080u);

    MapSheetHost = "http://127.0.0.1:1";
    ScriptedUi().Clear();
    frmPic* again = OverTwoSheets();
    MergeMapSheets(0, 1, again);
    ASSERT_EQ(keep.questions.size(), 2u);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "1 de 2 folhas não incluídas: 1 sem conexão\r\n*** Falha de conexão à "
                                              "internet: conexão recusada por 127.0.0.1 ***");
    EXPECT_TRUE(Near(again->Picture1->screenImage(false).pixel(90, 40), kGreen)) << "from the cache";
    EXPECT_EQ(BusyState, 0);
}

// A piece the disk would not take is counted by the system's reason, never as "sem conexão",
// and does not stop the fetching of the others.
TEST(MapSheetMerge, APieceThatCouldNotBeWrittenIsCountedByItsReason) {
    MergeFetching fetching;
    fetching.feminine = true;
    MergeFetched f;
    f.outcome.end = TransferEnd::LocalWrite;
    f.outcome.reason = Utf8ToLang("Não há espaço livre no disco");
    f.outcome.cause = Utf8ToLang("Impossível gravar /tmp/Área de Trabalho/f.zip: Não há espaço livre no disco");
    f.named = TransferBrief(f.outcome, fetching.feminine);
    fetching.Count(f);
    fetching.Count(f);
    EXPECT_FALSE(fetching.Stopped());
    EXPECT_EQ(LangToUtf8(fetching.Told("folhas")),
              "2 de 2 folhas não incluídas: 2 não gravada (Não há espaço livre no disco)");
}
