// Web map tiles merged into pictures: synthetic tiles showing their zoom/column/row served by the
// loopback HTTP server over the sample map's picture, the cache (policies 0, 1 and 2, the cache
// test, a flat tile moved in, a folder that is a file or read-only), a picture across 180° and one
// at a pole, Stop between tiles, a refused connection and the tiles the engine refuses.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QBuffer>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../internet/loopback.h"
#include "../internet/tileplaces.h"
#include "../pictures/pichost.h"
#include "mapworld.h"
#include "core/busy.h"
#include "internet/download.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "geo/georef.h"
#include "internet/webtiles.h"
#include "pictools/keepresult.h"
#include "pictools/webtilemerge.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "pictures/tileimage.h"
#include "scriptedkeep.h"
#include "testsupport.h"
#include "transferends.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// The OpenStreetMap settings and merge values a test changes, restored at the end.
struct OsmScope {
    std::string host = OpenStreetMapHost, folder = OpenStreetMapFolder, ve = VirtualEarthUrl;
    int16_t mode = OpenStreetMapMode;
    ~OsmScope() {
        OpenStreetMapHost = host, OpenStreetMapFolder = folder, OpenStreetMapMode = mode, VirtualEarthUrl = ve;
        ScriptedUi().yieldAction = nullptr;
    }
    OsmScope() { MergeContrast = MergeBrightness = 1; }
};

std::string NewFolder(const std::string& name) {
    static int run = 0;
    const std::string f = TempDir() + "/Área de Trabalho/" + name + " " + std::to_string(++run) + "/";
    QDir(PathToQ(f)).removeRecursively();
    QDir().mkpath(PathToQ(f));
    return f;
}

// A new cache folder as the OpenStreetMap folder, read under policy 2 (the cache alone).
std::string CacheOnly(const std::string& name) {
    OpenStreetMapFolder = NewFolder(name);
    OpenStreetMapMode = 2;
    return OpenStreetMapFolder;
}

// A distinct colour per tile, far apart in every channel from its neighbours.
QRgb TileColour(int64_t x, int64_t y) {
    static const QRgb kColours[] = {qRgb(200, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 200),
                                    qRgb(200, 200, 40), qRgb(200, 40, 200), qRgb(40, 200, 200)};
    return kColours[(x * 3 + y) % 6];
}

// A 256 x 256 PNG of one colour with its "z/x/y" written near the top-left corner in a shade
// close to it.
void WriteTile(const std::string& path, int zoom, int64_t x, int64_t y, QRgb colour) {
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.setPen(QColor(colour ^ 0x202020));
    p.drawText(8, 20, QString("%1/%2/%3").arg(zoom).arg(x).arg(y));
    p.end();
    QDir().mkpath(PathToQ(path.substr(0, path.rfind('/'))));
    ASSERT_TRUE(img.save(PathToQ(path), "PNG")) << path;
}

// The loopback HTTP server over a folder, with its request log.
struct TileServer {
    std::string dir = NewFolder("servidor de mapas");
    std::string log = dir + "../" + GetName() + ".log";
    LoopbackServer server;
    static std::string GetName() {
        static int n = 0;
        return "pedidos" + std::to_string(++n);
    }
    bool Start() { return server.Start(PythonWith(""), {"http", PathToQ(dir), PathToQ(log)}); }
    std::string Base() const { return server.Base(); }
    int Requests() const {
        const std::string text = ReadFileBytes(log);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
};

// A picture of w x h grey pixels over the corners, of the kind given.
frmPic* Picture(int16_t kind, int w, int h, float lonW, float lonE, float latS, float latN) {
    frmPic* win = BoxPicture(lonW, lonE, latS, latN, w, h, kind, 0x808080);
    win->Source = "Mapa";
    return win;
}

constexpr int kZoom = 10;

// The sample map's picture of the program folder (about 47.2° to 46.8° W, 22.37° to 22.63° S,
// 240 x 180 pixels) opened as a map-aligned picture, the keep question scripted.
struct SamplePicture {
    PictureEnv env;
    ScriptedKeep keep;
    frmPic* pic = nullptr;
    std::string failed;
    SamplePicture() {
        const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
        SetProgramFolder(bin);
        pic = OpenPicture(bin + "samples/sample.bmp", 2, false);
        if (!pic || pic->Picture1->PixelWidth() != 240 || std::fabs(pic->lon1 + 47.195f) > 0.01f) {
            failed = "samples/sample.bmp with its corners";
            return;
        }
        pic->Pictype = pictype::Map;
        CurrentPicture = pic;
    }
    ~SamplePicture() { SetProgramFolder(""); }
};

}  // namespace

TEST(WebTileMerge, OpenStreetMapTilesFromTheLoopbackServerOverTheSampleMapThenFromTheCache) {
    SamplePicture sample;
    ASSERT_EQ(sample.failed, "");
    OsmScope scope;
    TileServer srv;
    frmPic* pic = sample.pic;
    const std::vector<TileAt> tiles = TilesOver(*pic, kZoom);
    ASSERT_GE(tiles.size(), 4u);
    for (const TileAt& t : tiles)
        WriteTile(srv.dir + std::to_string(kZoom) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y) + ".png",
                  kZoom, t.x, t.y, TileColour(t.x, t.y));
    if (!srv.Start()) GTEST_SKIP() << "no python3 for the loopback server";

    const std::string cache = NewFolder("cache osm");
    // An older flat cache holds the first tile, in a colour of its own.
    const QRgb flatColour = qRgb(250, 250, 250);
    WriteTile(cache + std::to_string(tiles[0].y) + ".png", kZoom, tiles[0].x, tiles[0].y, flatColour);
    OpenStreetMapHost = srv.Base();
    OpenStreetMapFolder = cache;
    OpenStreetMapMode = 1;
    sample.keep.answer = 0;
    MergeWebTiles(0, 6, pic, kZoom);

    ASSERT_EQ(sample.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(sample.keep.questions[0]), "Manter OpenStreetMap na imagem ?");
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(srv.Requests(), int(tiles.size()) - 1) << "the flat tile is not fetched";
    for (size_t i = 0; i < tiles.size(); ++i) {
        const TileAt& t = tiles[i];
        SCOPED_TRACE(std::to_string(t.x) + "/" + std::to_string(t.y));
        const QRgb want = i == 0 ? flatColour : TileColour(t.x, t.y);
        EXPECT_TRUE(Near(ShownAt(*pic, t.lon, t.lat), want)) << std::hex << ShownAt(*pic, t.lon, t.lat);
        EXPECT_TRUE(IsFile(cache + std::to_string(kZoom) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y) +
                           ".png"));
    }
    EXPECT_FALSE(FileExists(cache + std::to_string(tiles[0].y) + ".png")) << "moved into its zoom/column folder";

    // The window as the user sees it shows the tiles (made large enough to show all of the picture).
    pic->Frame()->resize(pic->Frame()->width() + 200, pic->Frame()->height() + 200);
    QCoreApplication::processEvents();
    const QImage shot = GrabAndSave(*pic, "webtiles_osm_sample.png");
    ASSERT_FALSE(shot.isNull());
    std::map<QRgb, int> seen;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            for (const TileAt& t : tiles)
                if (Near(shot.pixel(x, y) & 0xFFFFFF, TileColour(t.x, t.y), 8)) ++seen[TileColour(t.x, t.y)];
    for (size_t i = 1; i < tiles.size(); ++i) EXPECT_GT(seen[TileColour(tiles[i].x, tiles[i].y)], 100) << i;

    // A second run takes every tile from the cache.
    const int before = srv.Requests();
    MergeWebTiles(0, 6, pic, kZoom);
    EXPECT_EQ(srv.Requests(), before);
    EXPECT_EQ(sample.keep.questions.size(), 2u);
}

TEST(WebTileMerge, PoliciesAndTheCacheTest) {
    SamplePicture sample;
    ASSERT_EQ(sample.failed, "");
    OsmScope scope;
    TileServer srv;
    frmPic* pic = sample.pic;
    const std::vector<TileAt> tiles = TilesOver(*pic, kZoom);
    auto tilePath = [&](const std::string& root, const TileAt& t) {
        return root + std::to_string(kZoom) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y) + ".png";
    };
    for (const TileAt& t : tiles) WriteTile(tilePath(srv.dir, t), kZoom, t.x, t.y, TileColour(t.x, t.y));
    // The first tile is cut to 300 bytes: it passes the engine's first-bytes check, never the cache.
    ASSERT_TRUE(WriteFileBytes(tilePath(srv.dir, tiles[0]), ReadFileBytes(tilePath(srv.dir, tiles[0])).substr(0, 300)));
    // The second answers an HTML page: the engine refuses it.
    ASSERT_TRUE(WriteFileBytes(tilePath(srv.dir, tiles[1]), "<html><body>no tile here</body></html>"));
    if (!srv.Start()) GTEST_SKIP() << "no python3 for the loopback server";
    OpenStreetMapHost = srv.Base();
    const QImage original = pic->Picture1->screenImage(false);

    // Policy 0: the folders are made, nothing is stored.
    std::string cache = NewFolder("cache zero");
    OpenStreetMapFolder = cache;
    OpenStreetMapMode = 0;
    sample.keep.answer = 3;
    MergeWebTiles(0, 6, pic, kZoom);
    EXPECT_EQ(sample.keep.questions.size(), 1u);
    EXPECT_EQ(srv.Requests(), int(tiles.size()));
    for (const TileAt& t : tiles) {
        EXPECT_TRUE(QDir(PathToQ(cache + std::to_string(kZoom) + "/" + std::to_string(t.x))).exists());
        EXPECT_FALSE(FileExists(tilePath(cache, t)));
    }

    // Policy 1: stored only when it decodes whole; the refused and the cut tile are left out.
    cache = NewFolder("cache um");
    OpenStreetMapFolder = cache;
    OpenStreetMapMode = 1;
    sample.keep.answer = 0;
    MergeWebTiles(0, 6, pic, kZoom);
    EXPECT_EQ(sample.keep.questions.size(), 2u);
    EXPECT_FALSE(FileExists(tilePath(cache, tiles[0])));
    EXPECT_FALSE(FileExists(tilePath(cache, tiles[1])));
    for (size_t i = 2; i < tiles.size(); ++i) {
        EXPECT_TRUE(IsFile(tilePath(cache, tiles[i]))) << i;
        EXPECT_TRUE(Near(ShownAt(*pic, tiles[i].lon, tiles[i].lat), TileColour(tiles[i].x, tiles[i].y)));
    }
    for (size_t i = 0; i < 2; ++i) {
        float x = 0, y = 0;
        LatLonToPixel(pic->Georef(), tiles[i].lon, tiles[i].lat, x, y);
        EXPECT_EQ(ShownAt(*pic, tiles[i].lon, tiles[i].lat), original.pixel(int(x), int(y)) & 0xFFFFFF) << i;
    }

    // Policy 2 with an empty cache: nothing fetched, nothing drawn, and that is said without a
    // keep question.
    OpenStreetMapFolder = NewFolder("cache vazio");
    OpenStreetMapMode = 2;
    const int before = srv.Requests();
    frmPic* fresh = Picture(pictype::Map, 120, 90, pic->lon1, pic->lon2, pic->lat3, pic->lat1);
    const QImage freshBefore = fresh->Picture1->screenImage(false);
    ScriptedUi().Clear();
    MergeWebTiles(0, 6, fresh, kZoom);
    EXPECT_EQ(srv.Requests(), before);
    EXPECT_EQ(sample.keep.questions.size(), 2u);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8().rfind("Nenhum ladrilho foi desenhado na imagem.\r\n", 0), 0u)
        << ScriptedUi().LastMessageUtf8();
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("fora do cache"), std::string::npos);
    EXPECT_EQ(fresh->Picture1->screenImage(false), freshBefore);

    // A refused connection stops the fetching; with nothing drawn there is no keep question.
    OpenStreetMapMode = 0;
    OpenStreetMapHost = "http://127.0.0.1:1";
    ScriptedUi().Clear();
    MergeWebTiles(0, 6, fresh, kZoom);
    EXPECT_EQ(sample.keep.questions.size(), 2u);
    EXPECT_EQ(BusyState, 0);
    // Named with its host in a message, after the count, and in the status line, which keeps it.
    const std::string refused = "*** Falha de conexão à internet: conexão recusada por 127.0.0.1 ***";
    const std::string n = std::to_string(tiles.size());
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Nenhum ladrilho foi desenhado na imagem.\r\n" + n + " de " + n +
                                                  " ladrilhos não incluídos: " + n + " sem conexão\r\n" + refused);
    EXPECT_EQ(LangToUtf8(StatusText()).rfind(refused, 0), 0u) << LangToUtf8(StatusText());
    EXPECT_EQ(fresh->Picture1->screenImage(false), freshBefore);
}

TEST(WebTileMerge, ACacheFolderThatIsAFileOrReadOnlyStoresNothingAndTheMergeGoesOn) {
    SamplePicture sample;
    ASSERT_EQ(sample.failed, "");
    OsmScope scope;
    TileServer srv;
    frmPic* pic = sample.pic;
    const std::vector<TileAt> tiles = TilesOver(*pic, kZoom);
    for (const TileAt& t : tiles)
        WriteTile(srv.dir + std::to_string(kZoom) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y) + ".png",
                  kZoom, t.x, t.y, TileColour(t.x, t.y));
    if (!srv.Start()) GTEST_SKIP() << "no python3 for the loopback server";
    OpenStreetMapHost = srv.Base();
    OpenStreetMapMode = 1;

    const std::string root = NewFolder("cache arquivo");
    ASSERT_TRUE(WriteFileBytes(root + "osm", "a file, not a folder"));
    OpenStreetMapFolder = root + "osm";
    MergeWebTiles(0, 6, pic, kZoom);
    EXPECT_EQ(sample.keep.questions.size(), 1u);
    EXPECT_EQ(ReadFileBytes(root + "osm"), "a file, not a folder");
    EXPECT_TRUE(Near(ShownAt(*pic, tiles[0].lon, tiles[0].lat), TileColour(tiles[0].x, tiles[0].y)));

    const std::string locked = NewFolder("cache só leitura");
    OpenStreetMapFolder = locked;
    {
        ReadOnlyFolder ro(locked);
        if (!ro.Binds()) GTEST_SKIP() << "the mode bits do not bind here";
        MergeWebTiles(0, 6, pic, kZoom);
    }
    EXPECT_EQ(sample.keep.questions.size(), 2u);
    EXPECT_TRUE(QDir(PathToQ(locked)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_EQ(srv.Requests(), 2 * int(tiles.size()));
}

TEST(WebTileMerge, ZoomLevelsAtTheEdgesOfTheGrid) {
    SamplePicture sample;
    ASSERT_EQ(sample.failed, "");
    OsmScope scope;
    frmPic* pic = sample.pic;
    const QImage before = pic->Picture1->screenImage(false);

    // Zoom 0 with a quadkey service: every key is empty, nothing is fetched, nothing drawn: said,
    // and no keep question.
    VirtualEarthUrl = NewFolder("virtualearth");
    ScriptedUi().Clear();
    MergeWebTiles(0, 3, pic, 0);
    EXPECT_TRUE(sample.keep.questions.empty());
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8().rfind("Nenhum ladrilho foi desenhado na imagem.", 0), 0u);

    // Zoom 1 and a cache-only source: one tile looked for, none there.
    OpenStreetMapFolder = NewFolder("cache zoom um");
    OpenStreetMapMode = 2;
    MergeWebTiles(0, 6, pic, 1);
    EXPECT_TRUE(sample.keep.questions.empty());
    EXPECT_TRUE(QDir(PathToQ(OpenStreetMapFolder + "1/0")).exists());

    // Zoom 30: about 10^10 tiles; Stop after a few ends it without the question.
    int tilesSeen = 0;
    ScriptedUi().yieldAction = [&tilesSeen] {
        if (BusyState != 0 && TaskFileIndex >= 5) StopTask();
        tilesSeen = TaskFileIndex;
    };
    MergeWebTiles(0, 6, pic, 30);
    ScriptedUi().yieldAction = nullptr;
    EXPECT_TRUE(sample.keep.questions.empty());
    EXPECT_EQ(BusyState, 0);
    EXPECT_LE(tilesSeen, 6);
    EXPECT_GT(TaskTotal, 1e9f);

    // Past the grid's deepest level: nothing at all.
    MergeWebTiles(0, 6, pic, 31);
    MergeWebTiles(0, 6, pic, -1);
    EXPECT_TRUE(sample.keep.questions.empty());
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(pic->Picture1->screenImage(false), before);
}

namespace {

// A new cache folder (the OpenStreetMap folder, mode 2) with the four zoom-3 tiles either side of
// the 180th meridian at the equator: column 7 spans 135° to 180° E, column 8 (wrapped 0) 180° to
// 225° E, rows 3 and 4 meet at the equator. The 200 x 100 picture over 170..190 E, 10 S..10 N.
frmPic* TilesAcross180(const std::string& folderName) {
    const std::string cache = CacheOnly(folderName);
    for (int64_t x : {7, 0})
        for (int64_t y : {3, 4})
            WriteTile(cache + "3/" + std::to_string(x) + "/" + std::to_string(y) + ".png", 3, x, y, TileColour(x, y));
    return Picture(pictype::FourCorners, 200, 100, 170, 190, -10, 10);
}

}  // namespace

TEST(WebTileMerge, APictureAcross180DegreesUsesWrappedColumnsOnItsOwnSide) {
    PictureEnv env;
    ScriptedKeep keep;
    OsmScope scope;
    frmPic* pic = TilesAcross180("cache 180");
    MergeWebTiles(0, 6, pic, 3);
    ASSERT_EQ(keep.questions.size(), 1u);
    const QImage shown = pic->Picture1->screenImage(false);
    EXPECT_TRUE(Near(shown.pixel(50, 25) & 0xFFFFFF, TileColour(7, 3)));
    EXPECT_TRUE(Near(shown.pixel(50, 75) & 0xFFFFFF, TileColour(7, 4)));
    EXPECT_TRUE(Near(shown.pixel(150, 25) & 0xFFFFFF, TileColour(0, 3)));
    EXPECT_TRUE(Near(shown.pixel(150, 75) & 0xFFFFFF, TileColour(0, 4)));
}

TEST(WebTileMerge, APictureAtAPoleSkipsTheRowsBeyondTheGrid) {
    PictureEnv env;
    ScriptedKeep keep;
    OsmScope scope;
    CacheOnly("cache polo");
    frmPic* pic = Picture(pictype::FourCorners, 100, 100, -20, 20, 80, 90);
    MergeWebTiles(0, 6, pic, 2);
    EXPECT_TRUE(keep.questions.empty()) << "the cache holds none of them: nothing drawn, nothing to keep";
    EXPECT_LT(float(TaskFileIndex), TaskTotal) << "rows north of the grid take no progress step";
    EXPECT_GT(TaskFileIndex, 0);
}

TEST(WebTileMerge, StopBetweenTilesKeepsTheRowsDrawnAndAsksNothing) {
    PictureEnv env;
    ScriptedKeep keep;
    OsmScope scope;
    frmPic* pic = TilesAcross180("cache parar");
    // Stop pressed once three tiles are done: the fourth ends the task at its progress step.
    ScriptedUi().yieldAction = [] {
        if (BusyState != 0 && TaskFileIndex >= 3) StopTask();
    };
    MergeWebTiles(0, 6, pic, 3);
    ScriptedUi().yieldAction = nullptr;
    EXPECT_TRUE(keep.questions.empty());
    EXPECT_EQ(BusyState, 0);
    const QImage shown = pic->Picture1->screenImage(false);
    EXPECT_TRUE(Near(shown.pixel(50, 25) & 0xFFFFFF, TileColour(7, 3))) << "the first row stays on screen";
    EXPECT_EQ(shown.pixel(50, 75) & 0xFFFFFF, 0x808080u) << "the second row was never drawn";
}

TEST(WebTileMerge, RefusedTilesAreLeftOutAndTheMergeGoesOn) {
    PictureEnv env;
    ScriptedKeep keep;
    OsmScope scope;
    TileServer srv;
    frmPic* pic = Picture(pictype::FourCorners, 200, 100, 170, 190, -10, 10);
    // 20000 x 20000 pixels announced by a PNG header (larger than any picture), an empty answer,
    // and two good tiles.
    std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x02\0\0\0", 29);
    huge += std::string("\x2f\x3f\x5a\x25", 4) + std::string(4000, '\0');
    ASSERT_TRUE(WriteFileBytes(srv.dir + "3/7/3.png", huge));
    ASSERT_TRUE(WriteFileBytes(srv.dir + "3/7/4.png", ""));
    WriteTile(srv.dir + "3/0/3.png", 3, 0, 3, TileColour(0, 3));
    WriteTile(srv.dir + "3/0/4.png", 3, 0, 4, TileColour(0, 4));
    if (!srv.Start()) GTEST_SKIP() << "no python3 for the loopback server";
    OpenStreetMapHost = srv.Base();
    OpenStreetMapFolder.clear();
    OpenStreetMapMode = 0;
    ScriptedUi().Clear();
    MergeWebTiles(0, 6, pic, 3);
    const QImage shown = pic->Picture1->screenImage(false);
    EXPECT_EQ(shown.pixel(50, 25) & 0xFFFFFF, 0x808080u) << "the oversized tile is left out";
    EXPECT_EQ(shown.pixel(50, 75) & 0xFFFFFF, 0x808080u) << "the empty tile is left out";
    EXPECT_TRUE(Near(shown.pixel(150, 25) & 0xFFFFFF, TileColour(0, 3)));
    EXPECT_TRUE(Near(shown.pixel(150, 75) & 0xFFFFFF, TileColour(0, 4)));
    // An empty answer is a tile the server does not have: counted, and the merge goes on to the
    // count and the keep question.
    EXPECT_EQ(srv.Requests(), 4);
    ASSERT_EQ(keep.questions.size(), 1u);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "2 de 4 ladrilhos não incluídos: 1 tamanho errado, 1 vazio");
    EXPECT_EQ(BusyState, 0);
}

TEST(WebTileMerge, ALowZoomOverADetailedMapPictureKeepsEachPixelsPlaceInTheTile) {
    PictureEnv env;
    ScriptedKeep keep;
    OsmScope scope;
    const std::string cache = CacheOnly("cache zoom baixo");
    // Zoom 2, column 2 (0° to 90° E), row 1 (66.5° N to the equator): red counts the tile's
    // columns, green its rows.
    QImage img(256, 256, QImage::Format_RGB32);
    for (int j = 0; j < 256; ++j)
        for (int i = 0; i < 256; ++i) img.setPixel(i, j, qRgb(i, j, 100));
    QDir().mkpath(PathToQ(cache + "2/2"));
    ASSERT_TRUE(img.save(PathToQ(cache + "2/2/1.png"), "PNG"));
    // 200 x 100 pixels over a thousandth of a degree: the tile's corners lie millions of pixels
    // away, far beyond 16 bits.
    frmPic* pic = Picture(pictype::Map, 200, 100, 30.0f, 30.001f, 45.0f, 45.0005f);
    MergeWebTiles(0, 6, pic, 2);
    ASSERT_EQ(keep.questions.size(), 1u);
    const WebTileBox b = WebTileEdges(2, 1, 2);
    const double sx = 255 * (30.0005 - b.west) / b.width;                   // about 85
    const double sy = 255 * (b.south + b.height - 45.00025) / b.height;     // about 82
    const QRgb shown = pic->Picture1->screenImage(false).pixel(100, 50);
    EXPECT_NEAR(qRed(shown), sx, 1.5) << std::hex << shown;
    EXPECT_NEAR(qGreen(shown), sy, 1.5) << std::hex << shown;
    EXPECT_EQ(qBlue(shown), 100);
}

namespace {

// A keep chooser that also notes how many messages had been shown when the question came.
struct KeepAfterMessages final : KeepChooser {
    std::vector<std::string> questions;
    std::vector<int> messagesBefore;
    std::vector<std::string> messageTexts;
    KeepAfterMessages() {
        SetKeepChooser(this);
        KeepSilently = false;
    }
    ~KeepAfterMessages() override { SetKeepChooser(nullptr); }
    void Choose(const std::string& question) override {
        questions.push_back(question);
        messagesBefore.push_back(ScriptedUi().MessageCount());
        messageTexts.push_back(ScriptedUi().MessageCount() ? ScriptedUi().LastMessageUtf8() : "");
        KeepMode = 0;
    }
};

// The sample picture with the keep chooser above.
struct CountingPicture {
    PictureEnv env;
    KeepAfterMessages keep;
    frmPic* pic = nullptr;
    CountingPicture() {
        const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
        SetProgramFolder(bin);
        pic = OpenPicture(bin + "samples/sample.bmp", 2, false);
        if (pic) pic->Pictype = pictype::Map;
        CurrentPicture = pic;
        ScriptedUi().Clear();
    }
    ~CountingPicture() { SetProgramFolder(""); }
};

std::string Status() { return LangToUtf8(StatusText()); }

// A 256 x 256 JPEG of one colour.
std::string JpegTile(QRgb colour) {
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// A PNG of w x h pixels of one colour.
std::string PngOf(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// A PNG that announces w x h pixels in its header and ends as a whole PNG does, with little in
// between: decoding it would allocate the whole announced picture.
std::string AnnouncingPng(uint32_t w, uint32_t h) {
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {w, h})
        for (int shift : {24, 16, 8, 0}) png += char((v >> shift) & 0xFF);
    png += std::string("\x08\x02\0\0\0\0\0\0\0", 9);  // bit depth, colour type, ..., a CRC
    png += std::string(41000, '\0');
    png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png;
}

}  // namespace

// A cut PNG (300 bytes, OpenStreetMap) and a cut JPEG (1200 bytes, NationalMap) are never cached;
// once the server has them whole, a second merge fetches just those and draws them. A cut tile
// put into the cache is fetched again under policy 1, and under policy 2 it stays and is counted.
TEST(WebTileMerge, CutTilesAreNeitherCachedNorKeptAndHealOnTheNextMerge) {
    CountingPicture sample;
    ASSERT_NE(sample.pic, nullptr);
    OsmScope scope;
    const std::string nmHost = NationalMapHost, nmFolder = NationalMapFolder;
    const int16_t nmMode = NationalMapMode;
    TileServer srv;
    frmPic* pic = sample.pic;
    const std::vector<TileAt> tiles = TilesOver(*pic, kZoom);
    ASSERT_GE(tiles.size(), 4u);
    auto osmPath = [&](const std::string& root, const TileAt& t) {
        return root + std::to_string(kZoom) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y) + ".png";
    };
    auto nmServed = [&](const TileAt& t) {
        return srv.dir + "arcgis/rest/services/USGSTopo/MapServer/tile/" + std::to_string(kZoom) + "/" +
               std::to_string(t.y) + "/" + std::to_string(t.x);
    };
    auto nmCached = [&](const std::string& root, const TileAt& t) {
        return root + "r/" + std::to_string(kZoom) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y) + ".jpg";
    };
    for (const TileAt& t : tiles) {
        WriteTile(osmPath(srv.dir, t), kZoom, t.x, t.y, TileColour(t.x, t.y));
        QDir().mkpath(PathToQ(nmServed(t).substr(0, nmServed(t).rfind('/'))));
        ASSERT_TRUE(WriteFileBytes(nmServed(t), JpegTile(TileColour(t.x, t.y))));
    }
    const std::string wholePng = ReadFileBytes(osmPath(srv.dir, tiles[1]));
    const std::string wholeJpeg = ReadFileBytes(nmServed(tiles[2]));
    ASSERT_GT(wholePng.size(), 300u);
    ASSERT_GT(wholeJpeg.size(), 1200u);
    ASSERT_TRUE(WriteFileBytes(osmPath(srv.dir, tiles[1]), wholePng.substr(0, 300)));
    ASSERT_TRUE(WriteFileBytes(nmServed(tiles[2]), wholeJpeg.substr(0, 1200)));
    if (!srv.Start()) GTEST_SKIP() << "no python3 for the loopback server";
    OpenStreetMapHost = NationalMapHost = srv.Base();
    const std::string osmCache = NewFolder("cache cortado osm"), nmCache = NewFolder("cache cortado nm");
    OpenStreetMapFolder = osmCache;
    NationalMapFolder = nmCache;
    OpenStreetMapMode = NationalMapMode = 1;
    const std::string counted = "1 de " + std::to_string(tiles.size()) + " ladrilhos não incluídos: 1 cortado";

    struct Source {
        int16_t code;
        size_t cut;
        std::function<std::string(const TileAt&)> cached;
        std::function<void()> heal;
    };
    const std::vector<Source> sources = {
        {6, 1, [&](const TileAt& t) { return osmPath(osmCache, t); },
         [&] { ASSERT_TRUE(WriteFileBytes(osmPath(srv.dir, tiles[1]), wholePng)); }},
        {15, 2, [&](const TileAt& t) { return nmCached(nmCache, t); },
         [&] { ASSERT_TRUE(WriteFileBytes(nmServed(tiles[2]), wholeJpeg)); }},
    };
    for (const Source& src : sources) {
        SCOPED_TRACE(src.code);
        const size_t asked = sample.keep.questions.size();
        int requests = srv.Requests();
        MergeWebTiles(0, src.code, pic, kZoom);
        ASSERT_EQ(sample.keep.questions.size(), asked + 1);
        EXPECT_EQ(srv.Requests() - requests, int(tiles.size()));
        EXPECT_NE(Status().find(counted), std::string::npos) << Status();
        EXPECT_EQ(sample.keep.messageTexts.back(), counted);
        for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(IsFile(src.cached(tiles[i])), i != src.cut) << i;

        // Healed on the server: the next merge asks for that tile alone and draws it.
        src.heal();
        requests = srv.Requests();
        ScriptedUi().Clear();
        MergeWebTiles(0, src.code, pic, kZoom);
        EXPECT_EQ(srv.Requests() - requests, 1);
        EXPECT_TRUE(IsFile(src.cached(tiles[src.cut])));
        EXPECT_TRUE(Near(ShownAt(*pic, tiles[src.cut].lon, tiles[src.cut].lat),
                         TileColour(tiles[src.cut].x, tiles[src.cut].y)));
        EXPECT_EQ(ScriptedUi().MessageCount(), 0) << "nothing left out";
    }

    // A cut tile in the cache: fetched again with policy 1, kept and counted with policy 2.
    const std::string cachedCut = osmPath(osmCache, tiles[0]);
    ASSERT_TRUE(WriteFileBytes(cachedCut, ReadFileBytes(cachedCut).substr(0, 300)));
    int requests = srv.Requests();
    MergeWebTiles(0, 6, pic, kZoom);
    EXPECT_EQ(srv.Requests() - requests, 1);
    EXPECT_EQ(ReadFileBytes(cachedCut), ReadFileBytes(osmPath(srv.dir, tiles[0])));
    ASSERT_TRUE(WriteFileBytes(cachedCut, ReadFileBytes(cachedCut).substr(0, 300)));
    OpenStreetMapMode = 2;
    requests = srv.Requests();
    MergeWebTiles(0, 6, pic, kZoom);
    EXPECT_EQ(srv.Requests(), requests);
    EXPECT_EQ(ReadFileBytes(cachedCut).size(), 300u);
    EXPECT_NE(Status().find(counted), std::string::npos) << Status();
    NationalMapHost = nmHost, NationalMapFolder = nmFolder, NationalMapMode = nmMode;
}

// Tiles announcing another size than 256 x 256, served or cached, are refused before any decode
// and counted; the count and its causes come in one message before the keep question.
TEST(WebTileMerge, TilesOfAnotherSizeAreRefusedUndecodedAndEveryCauseIsCounted) {
    CountingPicture sample;
    ASSERT_NE(sample.pic, nullptr);
    OsmScope scope;
    TileServer srv;
    frmPic* pic = sample.pic;
    const int zoom = kZoom + 1;
    const std::vector<TileAt> tiles = TilesOver(*pic, zoom);
    ASSERT_GE(tiles.size(), 6u);
    auto path = [&](const std::string& root, const TileAt& t) {
        return root + std::to_string(zoom) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y) + ".png";
    };
    for (const TileAt& t : tiles) WriteTile(path(srv.dir, t), zoom, t.x, t.y, TileColour(t.x, t.y));
    ASSERT_TRUE(WriteFileBytes(path(srv.dir, tiles[0]), AnnouncingPng(12000, 12000)));
    ASSERT_TRUE(WriteFileBytes(path(srv.dir, tiles[1]), PngOf(257, 256, qRgb(1, 2, 3))));
    ASSERT_TRUE(QFile::remove(PathToQ(path(srv.dir, tiles[2]))));  // 404
    ASSERT_TRUE(WriteFileBytes(path(srv.dir, tiles[3]), "<html><body>no tile</body></html>"));
    if (!srv.Start()) GTEST_SKIP() << "no python3 for the loopback server";
    OpenStreetMapHost = srv.Base();
    const std::string cache = NewFolder("cache tamanho");
    OpenStreetMapFolder = cache;
    OpenStreetMapMode = 1;

    const int64_t decodes = TileDecodeCount();
    MergeWebTiles(0, 6, pic, zoom);
    const size_t sound = tiles.size() - 4;
    EXPECT_EQ(TileDecodeCount() - decodes, int64_t(sound)) << "only the sound tiles were decoded";
    const std::string counted = "4 de " + std::to_string(tiles.size()) +
                                " ladrilhos não incluídos: 1 não encontrado, 1 não é imagem, 2 tamanho errado";
    ASSERT_EQ(sample.keep.questions.size(), 1u);
    EXPECT_EQ(sample.keep.messagesBefore[0], 1) << "one message, before the keep question";
    EXPECT_EQ(sample.keep.messageTexts[0], counted);
    EXPECT_NE(Status().find(counted), std::string::npos) << Status();
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(FileExists(path(cache, tiles[i]))) << i;

    // The same two put into the cache (policy 2): refused undecoded, counted, left in place.
    ASSERT_TRUE(WriteFileBytes(path(cache, tiles[0]), AnnouncingPng(12000, 12000)));
    ASSERT_TRUE(WriteFileBytes(path(cache, tiles[1]), PngOf(257, 256, qRgb(1, 2, 3))));
    OpenStreetMapMode = 2;
    const int64_t again = TileDecodeCount();
    MergeWebTiles(0, 6, pic, zoom);
    EXPECT_EQ(TileDecodeCount() - again, int64_t(sound));
    EXPECT_NE(Status().find("2 tamanho errado"), std::string::npos) << Status();
    EXPECT_NE(Status().find("2 fora do cache"), std::string::npos) << Status();
    EXPECT_TRUE(IsFile(path(cache, tiles[0])));
}

// The tile reader: a 16-bit and an interlaced (Adam7, written by python's zlib) 256 x 256 PNG
// are sound; empty, cut, wrong-size, too large files and a folder are refused with their causes.
TEST(WebTileMerge, TheTileReaderOnPngsOfEveryKind) {
    PictureEnv env;
    const std::string dir = NewFolder("ladrilhos");
    QImage deep(256, 256, QImage::Format_RGBX64);
    deep.fill(QColor(10, 200, 30));
    ASSERT_TRUE(deep.save(PathToQ(dir + "deep.png"), "PNG"));
    ASSERT_EQ(ReadFileBytes(dir + "deep.png")[24], 16) << "a 16-bit PNG";
    const QString py = PythonWith("zlib");
    const char* script = R"(import sys, zlib, struct, binascii
w = h = 256
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', binascii.crc32(t + d) & 0xffffffff)
raw = b''
for x0, y0, dx, dy in ((0,0,8,8),(4,0,8,8),(0,4,4,8),(2,0,4,4),(0,2,2,4),(1,0,2,2),(0,1,1,2)):
    pw, ph = (w - x0 + dx - 1) // dx, (h - y0 + dy - 1) // dy
    for r in range(ph): raw += b'\0' + bytes((10, 200, 30)) * pw
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 1))
png += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png))";
    const std::string laced = dir + "entrelaçado.png";
    if (!py.isEmpty()) {
        QProcess p;
        p.start(py, {"-c", script, PathToQ(laced)});
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0);
    }
    const std::string whole = PngOf(256, 256, qRgb(10, 200, 30));
    ASSERT_TRUE(WriteFileBytes(dir + "vazio.png", ""));
    ASSERT_TRUE(WriteFileBytes(dir + "cortado.png", whole.substr(0, whole.size() - 20)));
    ASSERT_TRUE(WriteFileBytes(dir + "largo.png", PngOf(256, 257, 0)));
    ASSERT_TRUE(WriteFileBytes(dir + "grande.png", std::string(kMaxTileFileBytes + 1, 'x')));
    ASSERT_TRUE(WriteFileBytes(dir + "pagina.png", "<html></html>"));
    ASSERT_TRUE(WriteFileBytes(dir + "cortado.jpg", JpegTile(0).substr(0, 1100)));
    ASSERT_TRUE(WriteFileBytes(dir + "inteiro.jpg", JpegTile(qRgb(10, 200, 30))));
    QDir().mkpath(PathToQ(dir + "pasta.png"));
    struct Case {
        std::string file;
        TileFault fault;
    };
    std::vector<Case> cases = {{"deep.png", TileFault::None},      {"vazio.png", TileFault::NotImage},
                               {"cortado.png", TileFault::Cut},     {"largo.png", TileFault::WrongSize},
                               {"grande.png", TileFault::TooLarge}, {"pagina.png", TileFault::NotImage},
                               {"cortado.jpg", TileFault::Cut},     {"inteiro.jpg", TileFault::None},
                               {"pasta.png", TileFault::NotImage},  {"ausente.png", TileFault::NotFound}};
    if (!py.isEmpty()) cases.push_back({"entrelaçado.png", TileFault::None});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PixelBuffer tile;
        EXPECT_EQ(LoadTilePixels(dir + c.file, 256, tile), c.fault);
        if (c.fault == TileFault::None) {
            ASSERT_EQ(tile.Width(), 256);
            ASSERT_EQ(tile.Height(), 256);
            const uint32_t px = tile(128, 128);
            EXPECT_TRUE(Near(px, qRgb(10, 200, 30) & 0xFFFFFF, 6)) << std::hex << px;
        } else {
            EXPECT_TRUE(tile.Empty());
        }
    }
}

// A chunk's tiles are drawn together on all cores, straight into the box: on 1, 2 and all threads
// the kept picture holds the very pixels of the tiles warped one after another over the whole
// picture (a four-corner picture, slightly turned, wider than a chunk of columns), and a
// map-aligned picture gets the same pixels on every count.
TEST(WebTileMerge, AnyNumberOfThreadsKeepsThePixelsOfTheTilesWarpedInTurn) {
    PictureEnv env;
    ScriptedKeep keep;
    OsmScope scope;
    const std::string cache = CacheOnly("cache fios");
    constexpr int zoom = 12;
    constexpr int64_t column0 = 2100, row0 = 1400;
    const int columns = std::max(4, 2 * ThreadBudget()) + 3, rows = 3;
    auto tilePath = [&](int64_t x, int64_t y) {
        return cache + std::to_string(zoom) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
    };
    for (int64_t y = row0; y < row0 + rows; ++y)
        for (int64_t x = column0; x < column0 + columns; ++x) {
            QImage img(256, 256, QImage::Format_RGB32);
            for (int j = 0; j < 256; ++j)
                for (int i = 0; i < 256; ++i)
                    img.setPixel(i, j, qRgb(int((x * 37 + i) & 255), int((y * 53 + j) & 255), int((i ^ j ^ x) & 255)));
            QDir().mkpath(PathToQ(cache + std::to_string(zoom) + "/" + std::to_string(x)));
            ASSERT_TRUE(img.save(PathToQ(tilePath(x, y)), "PNG"));
        }
    const WebTileBox nw = WebTileEdges(double(column0), double(row0), zoom);
    const WebTileBox se = WebTileEdges(double(column0 + columns - 1), double(row0 + rows - 1), zoom);
    const float west = nw.west, north = nw.south + nw.height, east = se.west + se.width, south = se.south;
    const float e = nw.width / 3, f = nw.height / 3;
    auto fourCorners = [&] {
        frmPic* pic = Picture(pictype::FourCorners, 61 * columns, 170, west, east, south, north);
        pic->lon1 = west + e, pic->lat1 = north - f;
        pic->lon2 = east - e, pic->lat2 = north - 2 * f;
        pic->lon3 = east - 2 * e, pic->lat3 = south + f;
        pic->lon4 = west + 2 * e, pic->lat4 = south + 2 * f;
        return pic;
    };
    auto kept = [](frmPic* pic) {
        PixelBuffer out;
        EXPECT_TRUE(BitmapToPixels(pic->dib, out));
        return out;
    };
    auto same = [](const PixelBuffer& a, const PixelBuffer& b) {
        return a.Width() == b.Width() && a.Height() == b.Height() &&
               std::memcmp(a.Data(), b.Data(), size_t(a.Width()) * a.Height() * 4) == 0;
    };

    // The reference: every tile over the whole picture, one after another, on one thread.
    frmPic* first = fourCorners();
    const PixelBuffer base = kept(first);
    PixelBuffer reference = base;
    {
        ScopedWorkerSlots one(1);
        BusyState = 1;
        const float lons[4] = {first->lon1, first->lon2, first->lon3, first->lon4};
        const float lats[4] = {first->lat1, first->lat2, first->lat3, first->lat4};
        for (int64_t y = row0; y < row0 + rows; ++y)
            for (int64_t x = column0; x < column0 + columns; ++x) {
                PixelBuffer tile;
                ASSERT_TRUE(LoadImagePixels(tilePath(x, y), tile));
                const WebTileBox b = WebTileEdges(double(x), double(y), zoom);
                float sx[4], sy[4];
                for (int k = 0; k < 4; ++k) {
                    sx[k] = 255 * (lons[k] - b.west) / b.width;
                    sy[k] = 255 * (1 - (lats[k] - b.south) / b.height);
                }
                WarpPixels(reference, 0, 0, reference.Width(), reference.Height(), tile, sx[0], sy[0], sx[1], sy[1],
                           sx[2], sy[2], sx[3], sy[3], 0, 1, 1, true, false, false);
            }
        BusyState = 0;
    }
    ASSERT_FALSE(same(reference, base));

    PixelBuffer mapOnOne;
    for (int threads : {1, 2, 0}) {
        SCOPED_TRACE(threads ? std::to_string(threads) + " threads" : "all threads");
        ScopedWorkerSlots workers(threads);
        frmPic* pic = threads == 1 ? first : fourCorners();
        MergeWebTiles(0, 6, pic, zoom);
        EXPECT_TRUE(same(kept(pic), reference));

        frmPic* map = Picture(pictype::Map, 47 * columns, 160, west + e, east - e, south + f, north - f);
        MergeWebTiles(0, 6, map, zoom);
        if (threads == 1) {
            mapOnOne = kept(map);
            ASSERT_EQ(mapOnOne.Width(), 47 * columns);
            EXPECT_NE(mapOnOne(mapOnOne.Width() / 2, 80), 0x808080u) << "the tiles are drawn";
        } else {
            EXPECT_TRUE(same(kept(map), mapOnOne));
        }
    }
    EXPECT_EQ(keep.questions.size(), 6u);

    // A box wider than its bitmap gets the bitmap with the tiles in a buffer of its own: the same
    // pixels where the bitmap lies, the box's extra column as it was.
    frmPic* wider = fourCorners();
    wider->Picture1->SetPictureSize(reference.Width() + 1, reference.Height());
    wider->Picture1->image().fill(0xFF0000FFu);
    MergeWebTiles(0, 6, wider, zoom);
    const PixelBuffer shown = kept(wider);
    ASSERT_EQ(shown.Width(), reference.Width() + 1);
    bool inside = true;
    for (int y = 1; y <= reference.Height(); ++y) {
        inside = inside && std::memcmp(shown.Row(y), reference.Row(y), size_t(reference.Width()) * 4) == 0;
        EXPECT_EQ(shown(shown.Width(), y), 0x0000FFu);
    }
    EXPECT_TRUE(inside);
}

namespace {

// A map picture over 5 x 4 tiles of zoom 4 (columns 6 to 10, rows 6 to 9), grey, tiles in order.
constexpr int kBusyZoom = 4;
struct TwentyTiles {
    PictureEnv env;
    ScriptedKeep keep;
    OsmScope scope;
    frmPic* pic = Picture(pictype::Map, 220, 160, -44, 66, -40, 40);
    std::vector<TileAt> tiles = TilesOver(*pic, kBusyZoom);
    std::string Tile(const std::string& root, const TileAt& t) const {
        return root + std::to_string(kBusyZoom) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y) + ".png";
    }
};

// The stall window of the download engine, cut short for a test.
struct StallWindow {
    int32_t saved = DownloadLowSpeedSeconds;
    explicit StallWindow(int32_t seconds) { DownloadLowSpeedSeconds = seconds; }
    ~StallWindow() { DownloadLowSpeedSeconds = saved; }
};

}  // namespace

// A busy tile server that keeps its connections open: one tile answered 429 without a
// Retry-After, one 503, one cut, one stalled, and one 429 with a Retry-After of 1 s that comes
// through when asked again. The merge goes on to its end: 16 tiles drawn and cached, the count
// with every cause, the keep question.
TEST(WebTileMerge, TilesABusyServerRefusesCutsOrStallsOnAreCountedAndTheMergeGoesOn) {
    TwentyTiles f;
    ASSERT_EQ(f.tiles.size(), 20u);
    TileServer srv;
    for (const TileAt& t : f.tiles) WriteTile(f.Tile(srv.dir, t), kBusyZoom, t.x, t.y, TileColour(t.x, t.y));
    const char* faults[] = {"429", "503", "cut", "stall", "429 retry=1 once"};
    for (size_t i = 0; i < 5; ++i) ASSERT_TRUE(WriteFileBytes(f.Tile(srv.dir, f.tiles[i]) + ".fault", faults[i]));
    if (!srv.server.Start(PythonWith(""), {"http", PathToQ(srv.dir), PathToQ(srv.log), "keepalive"}))
        GTEST_SKIP() << "no python3 for the loopback server";
    StallWindow stall(2);
    const std::string cache = NewFolder("cache ocupado");
    OpenStreetMapHost = srv.Base();
    OpenStreetMapFolder = cache;
    OpenStreetMapMode = 1;
    ScriptedUi().Clear();
    MergeWebTiles(0, 6, f.pic, kBusyZoom);

    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(srv.Requests(), 21) << "every tile asked once, the short Retry-After twice";
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    const std::string counted =
        "4 de 20 ladrilhos não incluídos: 1 cortado, 1 limite do servidor (429), 1 erro 503, 1 parou de responder";
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), counted);
    ASSERT_EQ(f.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(f.keep.questions[0]), "Manter OpenStreetMap na imagem ?");
    EXPECT_NE(LangToUtf8(StatusText()).find(counted), std::string::npos) << LangToUtf8(StatusText());
    for (size_t i = 0; i < f.tiles.size(); ++i) {
        SCOPED_TRACE(i);
        const TileAt& t = f.tiles[i];
        const bool drawn = i >= 4;
        EXPECT_EQ(IsFile(f.Tile(cache, t)), drawn);
        if (drawn) EXPECT_TRUE(Near(ShownAt(*f.pic, t.lon, t.lat), TileColour(t.x, t.y)));
        else EXPECT_EQ(ShownAt(*f.pic, t.lon, t.lat), 0x808080u);
    }
    EXPECT_FALSE(GrabAndSave(*f.pic, "webtiles_busy_server.png").isNull());
}

// The merge over the table of a host's waits: a redirect to a limited host holds that host, not
// the one asked; one 503 with a Retry-After leaves out its tile alone, a second holds the host and
// the tiles then not asked are counted apart with the wait; a page in place of a tile is no
// image. The engine's clock stands still.
TEST(WebTileMerge, EveryHoldOfTheTableIsTheAnsweringHostsAndCountedApart) {
    SetDownloadClock([] { return int64_t{1000000}; });
    for (const test::MergeHoldCase& c : test::MergeHoldCases()) {
        SCOPED_TRACE(c.what);
        CloseInternetSession();
        TwentyTiles f;
        ASSERT_EQ(f.tiles.size(), 20u);
        TileServer srv, other;
        for (const TileAt& t : f.tiles) WriteTile(f.Tile(srv.dir, t), kBusyZoom, t.x, t.y, TileColour(t.x, t.y));
        WriteTile(other.dir + "limited.png", kBusyZoom, 0, 0, 0xff0000);
        ASSERT_TRUE(WriteFileBytes(other.dir + "limited.png.fault", "429 retry=120"));
        if (!srv.server.Start(PythonWith(""), {"http", PathToQ(srv.dir), PathToQ(srv.log), "keepalive"}) ||
            !other.Start())
            GTEST_SKIP() << "no python3 for the loopback server";
        for (size_t i = 0; i < c.faults.size(); ++i) {
            std::string fault = c.faults[i];
            const size_t at = fault.find("{other}");
            if (at != std::string::npos) fault.replace(at, 7, other.Base());
            ASSERT_TRUE(WriteFileBytes(f.Tile(srv.dir, f.tiles[i]) + ".fault", fault));
        }
        OpenStreetMapHost = srv.Base();
        OpenStreetMapFolder = NewFolder(std::string("cache ") + c.what);
        OpenStreetMapMode = 1;
        ScriptedUi().Clear();
        MergeWebTiles(0, 6, f.pic, kBusyZoom);
        EXPECT_EQ(BusyState, 0);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(), c.told);
        int drawn = 0;
        for (const TileAt& t : f.tiles) drawn += IsFile(f.Tile(OpenStreetMapFolder, t)) ? 1 : 0;
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(HostHeldSeconds(srv.Base() + "/x.png"), c.heldTileServer);
        EXPECT_EQ(HostHeldSeconds(other.Base() + "/x.png"), c.heldOther);
    }
    SetDownloadClock(nullptr);
    CloseInternetSession();
}

// A server that answers every tile 429 with a Retry-After: the wait is the host's, not the
// tile's. A short one is waited once and the host asked again; then every other tile is counted
// unasked while the host's wait runs. A long one is never waited. The engine's clock stands
// still, so the server's wait never runs out during the merge.
TEST(WebTileMerge, AServerThatLimitsEveryTileCostsOneWaitNotOnePerTile) {
    struct Case {
        const char* retry;
        int requests;  // what the server is asked in all
        int waits;     // tenths of a second slept waiting for it
    };
    const Case cases[] = {{"1", 2, 10}, {"5", 2, 50}, {"6", 1, 0}};
    SetDownloadClock([] { return int64_t{1000000}; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retry);
        CloseInternetSession();
        TwentyTiles f;
        ASSERT_EQ(f.tiles.size(), 20u);
        TileServer srv;
        for (const TileAt& t : f.tiles) {
            WriteTile(f.Tile(srv.dir, t), kBusyZoom, t.x, t.y, TileColour(t.x, t.y));
            ASSERT_TRUE(WriteFileBytes(f.Tile(srv.dir, t) + ".fault", std::string("429 retry=") + c.retry));
        }
        if (!srv.server.Start(PythonWith(""), {"http", PathToQ(srv.dir), PathToQ(srv.log), "keepalive"}))
            GTEST_SKIP() << "no python3 for the loopback server";
        OpenStreetMapHost = srv.Base();
        OpenStreetMapFolder = NewFolder(std::string("cache limitado ") + c.retry);
        OpenStreetMapMode = 1;
        ScriptedUi().Clear();
        int sleeps = 0;
        ScriptedUi().sleepAction = [&sleeps](int ms) { sleeps += ms / 100; };
        MergeWebTiles(0, 6, f.pic, kBusyZoom);
        ScriptedUi().sleepAction = nullptr;

        EXPECT_EQ(BusyState, 0);
        EXPECT_EQ(srv.Requests(), c.requests);
        EXPECT_EQ(sleeps, c.waits);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        // The tiles the hold kept from being asked are counted apart, with the wait.
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(),
                  "Nenhum ladrilho foi desenhado na imagem.\r\n20 de 20 ladrilhos não incluídos: 1 limite do servidor "
                  "(429), 19 não pedidos: 127.0.0.1 pediu espera de " + std::string(c.retry) + " s");
    }
    SetDownloadClock(nullptr);
    CloseInternetSession();
}

// A Retry-After of exactly the longest a merge waits for (5 s) is waited once, in tenths that let
// window events through, and the tile asked again comes through and is drawn; Stop during that
// wait ends the merge at once: nothing is asked after it, and nothing is kept.
TEST(WebTileMerge, ARetryAfterOfFiveSecondsIsWaitedOnceAndStopEndsTheWait) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Stop during the wait" : "waited to its end");
        TwentyTiles f;
        ASSERT_EQ(f.tiles.size(), 20u);
        TileServer srv;
        for (const TileAt& t : f.tiles) WriteTile(f.Tile(srv.dir, t), kBusyZoom, t.x, t.y, TileColour(t.x, t.y));
        ASSERT_TRUE(WriteFileBytes(f.Tile(srv.dir, f.tiles[0]) + ".fault", stop ? "429 retry=5" : "429 retry=5 once"));
        if (!srv.Start()) GTEST_SKIP() << "no python3 for the loopback server";
        const std::string cache = NewFolder(stop ? "cache espera parada" : "cache espera");
        OpenStreetMapHost = srv.Base();
        OpenStreetMapFolder = cache;
        OpenStreetMapMode = 1;
        ScriptedUi().Clear();
        int sleeps = 0, askedAtStop = -1;
        if (stop) {
            // Stop at the third tenth of the wait, counted from the first 429.
            ScriptedUi().sleepAction = [&](int) {
                if (askedAtStop < 0 && srv.Requests() >= 1 && ++sleeps == 3) {
                    askedAtStop = srv.Requests();
                    StopTask();
                }
            };
        }
        MergeWebTiles(0, 6, f.pic, kBusyZoom);
        ScriptedUi().sleepAction = nullptr;
        EXPECT_EQ(BusyState, 0);
        const TileAt& t = f.tiles[0];
        if (!stop) {
            EXPECT_GE(ScriptedUi().sleptMs, 5000) << "the 5 s were waited";
            EXPECT_EQ(srv.Requests(), 21) << "every tile asked once, the one with the Retry-After twice";
            EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
            EXPECT_TRUE(IsFile(f.Tile(cache, t)));
            EXPECT_TRUE(Near(ShownAt(*f.pic, t.lon, t.lat), TileColour(t.x, t.y)));
            EXPECT_EQ(f.keep.questions.size(), 1u);
        } else {
            ASSERT_GT(askedAtStop, 0) << "the wait was reached";
            EXPECT_EQ(srv.Requests(), askedAtStop) << "nothing asked after the Stop";
            EXPECT_LT(ScriptedUi().sleptMs, 5000) << "the wait ended at the Stop";
            EXPECT_FALSE(IsFile(f.Tile(cache, t)));
            EXPECT_TRUE(f.keep.questions.empty());
        }
    }
}

// The site refuses every connection and the cache holds 18 of the 20 tiles: the 18 are drawn,
// the two others are counted with the failure that stopped the fetching, and the keep question
// is asked.
TEST(WebTileMerge, ASiteThatRefusesEveryConnectionStillHasTheCachedTilesDrawnAndKept) {
    TwentyTiles f;
    ASSERT_EQ(f.tiles.size(), 20u);
    const std::string cache = NewFolder("cache sem site");
    for (size_t i = 2; i < f.tiles.size(); ++i)
        WriteTile(f.Tile(cache, f.tiles[i]), kBusyZoom, f.tiles[i].x, f.tiles[i].y, TileColour(f.tiles[i].x, f.tiles[i].y));
    OpenStreetMapHost = "http://127.0.0.1:1";
    OpenStreetMapFolder = cache;
    OpenStreetMapMode = 1;
    ScriptedUi().Clear();
    MergeWebTiles(0, 6, f.pic, kBusyZoom);

    EXPECT_EQ(BusyState, 0);
    const std::string refused = "*** Falha de conexão à internet: conexão recusada por 127.0.0.1 ***";
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "2 de 20 ladrilhos não incluídos: 2 sem conexão\r\n" + refused);
    ASSERT_EQ(f.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(StatusText()).rfind(refused, 0), 0u) << LangToUtf8(StatusText());
    for (size_t i = 0; i < f.tiles.size(); ++i) {
        SCOPED_TRACE(i);
        const TileAt& t = f.tiles[i];
        if (i >= 2) EXPECT_TRUE(Near(ShownAt(*f.pic, t.lon, t.lat), TileColour(t.x, t.y)));
        else EXPECT_EQ(ShownAt(*f.pic, t.lon, t.lat), 0x808080u);
    }
}
