// Web map tiles merged into pictures: synthetic tiles showing their zoom/column/row served by the
// loopback HTTP server over the sample map's picture, the cache (policies 0, 1 and 2, the cache
// test, a flat tile moved in, a folder that is a file or read-only), a picture across 180° and one
// at a pole, Stop between tiles, a refused connection and the tiles the engine refuses.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../internet/loopback.h"
#include "../pictures/pichost.h"
#include "mapworld.h"
#include "core/busy.h"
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
#include "scriptedkeep.h"
#include "testsupport.h"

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

struct TileAt {
    int64_t x, y;
    float lon, lat;  // a place inside both the tile and the picture
};

// The tiles of zoom over the picture's box, each with the middle of its overlap with the picture.
std::vector<TileAt> TilesOver(const frmPic& pic, int zoom) {
    const float w = std::min(pic.lon1, pic.lon4), e = std::max(pic.lon2, pic.lon3);
    const float s = std::min(pic.lat3, pic.lat4), n = std::max(pic.lat1, pic.lat2);
    const WebTileSpan r = WebTileRange(w, s, e, n, zoom);
    std::vector<TileAt> tiles;
    for (int64_t y = int64_t(r.firstRow); y <= int64_t(r.lastRow); ++y)
        for (int64_t x = int64_t(r.firstColumn); x <= int64_t(r.lastColumn); ++x) {
            const WebTileBox b = WebTileEdges(double(x), double(y), zoom);
            const float lo = std::max(w, b.west), hi = std::min(e, b.west + b.width);
            const float so = std::max(s, b.south), no = std::min(n, b.south + b.height);
            tiles.push_back({x, y, (lo + hi) / 2, (so + no) / 2});
        }
    return tiles;
}

// The colour the box shows at a place (0x00RRGGBB).
QRgb ShownAt(const frmPic& pic, float lon, float lat) {
    float x = 0, y = 0;
    LatLonToPixel(pic.Georef(), lon, lat, x, y);
    return pic.Picture1->screenImage(false).pixel(int(x), int(y)) & 0xFFFFFF;
}

bool Near(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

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
    // The first tile is a PNG signature and little else: it passes the engine, not the cache test.
    ASSERT_TRUE(WriteFileBytes(tilePath(srv.dir, tiles[0]), std::string("\x89PNG\r\n\x1a\n", 8) + "tiny"));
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

    // Policy 1: stored only when over 50 bytes and a PNG; the refused and the tiny tile are left out.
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

    // Policy 2 with an empty cache: nothing fetched, nothing drawn, the keep question still asked.
    OpenStreetMapFolder = NewFolder("cache vazio");
    OpenStreetMapMode = 2;
    const int before = srv.Requests();
    frmPic* fresh = Picture(pictype::Map, 120, 90, pic->lon1, pic->lon2, pic->lat3, pic->lat1);
    const QImage freshBefore = fresh->Picture1->screenImage(false);
    MergeWebTiles(0, 6, fresh, kZoom);
    EXPECT_EQ(srv.Requests(), before);
    EXPECT_EQ(sample.keep.questions.size(), 3u);
    EXPECT_EQ(fresh->Picture1->screenImage(false), freshBefore);

    // A refused connection ends the merge without the keep question.
    OpenStreetMapMode = 0;
    OpenStreetMapHost = "http://127.0.0.1:1";
    MergeWebTiles(0, 6, fresh, kZoom);
    EXPECT_EQ(sample.keep.questions.size(), 3u);
    EXPECT_EQ(BusyState, 0);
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

    // Zoom 0 with a quadkey service: every key is empty, nothing is fetched, the keep question comes.
    VirtualEarthUrl = NewFolder("virtualearth");
    MergeWebTiles(0, 3, pic, 0);
    EXPECT_EQ(sample.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(sample.keep.questions.back()), "Manter VirtualEarth na imagem ?");

    // Zoom 1 and a cache-only source: one tile looked for, none there.
    OpenStreetMapFolder = NewFolder("cache zoom um");
    OpenStreetMapMode = 2;
    MergeWebTiles(0, 6, pic, 1);
    EXPECT_EQ(sample.keep.questions.size(), 2u);
    EXPECT_TRUE(QDir(PathToQ(OpenStreetMapFolder + "1/0")).exists());

    // Zoom 30: about 10^10 tiles; Stop after a few ends it without the question.
    int tilesSeen = 0;
    ScriptedUi().yieldAction = [&tilesSeen] {
        if (BusyState != 0 && TaskFileIndex >= 5) StopTask();
        tilesSeen = TaskFileIndex;
    };
    MergeWebTiles(0, 6, pic, 30);
    ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(sample.keep.questions.size(), 2u);
    EXPECT_EQ(BusyState, 0);
    EXPECT_LE(tilesSeen, 6);
    EXPECT_GT(TaskTotal, 1e9f);

    // Past the grid's deepest level: nothing at all.
    MergeWebTiles(0, 6, pic, 31);
    MergeWebTiles(0, 6, pic, -1);
    EXPECT_EQ(sample.keep.questions.size(), 2u);
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(pic->Picture1->screenImage(false), before);
}

namespace {

// A new cache folder (the OpenStreetMap folder, mode 2) with the four zoom-3 tiles either side of
// the 180th meridian at the equator: column 7 spans 135° to 180° E, column 8 (wrapped 0) 180° to
// 225° E, rows 3 and 4 meet at the equator. The 200 x 100 picture over 170..190 E, 10 S..10 N.
frmPic* TilesAcross180(const std::string& folderName) {
    const std::string cache = NewFolder(folderName);
    OpenStreetMapFolder = cache;
    OpenStreetMapMode = 2;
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
    OpenStreetMapFolder = NewFolder("cache polo");
    OpenStreetMapMode = 2;
    frmPic* pic = Picture(pictype::FourCorners, 100, 100, -20, 20, 80, 90);
    MergeWebTiles(0, 6, pic, 2);
    EXPECT_EQ(keep.questions.size(), 1u);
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
    MergeWebTiles(0, 6, pic, 3);
    const QImage shown = pic->Picture1->screenImage(false);
    EXPECT_EQ(shown.pixel(50, 25) & 0xFFFFFF, 0x808080u) << "the oversized tile is left out";
    // The empty answer is what the engine counts as a failed connection: the merge ends there.
    EXPECT_TRUE(keep.questions.empty());
    EXPECT_EQ(srv.Requests(), 3);
    EXPECT_EQ(BusyState, 0);
}

TEST(WebTileMerge, ALowZoomOverADetailedMapPictureKeepsEachPixelsPlaceInTheTile) {
    PictureEnv env;
    ScriptedKeep keep;
    OsmScope scope;
    const std::string cache = NewFolder("cache zoom baixo");
    OpenStreetMapFolder = cache;
    OpenStreetMapMode = 2;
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
