// Web map tiles that give nothing or decode with damage, served by the loopback HTTP server: an
// empty answer is a tile left out ("vazio"), a JPEG cut short with its end marker glued on is cut
// ("cortado") though the decoder hands back a picture; neither is drawn or cached, the others are,
// and the merge ends with its count and the keep question. A merge that drew nothing says so and
// asks nothing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "geo/georef.h"
#include "internet/webtiles.h"
#include "loopback.h"
#include "mapworld.h"
#include "pictools/webtilemerge.h"
#include "pictures/frmPic.h"
#include "pictures/pixelbuffer.h"
#include "pictures/tileimage.h"
#include "scriptedkeep.h"
#include "testsupport.h"
#include "tileplaces.h"

namespace vantrel {
namespace {

using namespace vantrel::test;

constexpr int kZoom = 10;

// The NationalMap settings a test changes, restored at the end.
struct NationalMapScope {
    std::string host = NationalMapHost, folder = NationalMapFolder;
    int16_t mode = NationalMapMode;
    NationalMapScope() { MergeContrast = MergeBrightness = 1; }
    ~NationalMapScope() { NationalMapHost = host, NationalMapFolder = folder, NationalMapMode = mode; }
};

std::string NewFolder(const std::string& name) {
    const std::string f = TempDir() + "/Área de Trabalho/" + name + "/";
    QDir(PathToQ(f)).removeRecursively();
    QDir().mkpath(PathToQ(f));
    return f;
}

QRgb TileColour(size_t i) {
    static const QRgb kColours[] = {qRgb(200, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 200), qRgb(200, 200, 40),
                                    qRgb(200, 40, 200), qRgb(40, 200, 200)};
    return kColours[i % 6];
}

// A 256 x 256 JPEG of one colour with a band of detail, written by Qt's own JPEG writer.
std::string JpegTile(QRgb colour) {
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(colour);
    for (int y = 0; y < 256; y += 16)
        for (int x = 0; x < 256; ++x) img.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The served path of a NationalMap topographic tile.
std::string Served(const std::string& root, const TileAt& t) {
    return root + "arcgis/rest/services/USGSTopo/MapServer/tile/" + std::to_string(kZoom) + "/" + std::to_string(t.y) +
           "/" + std::to_string(t.x);
}

std::string Cached(const std::string& root, const TileAt& t) {
    return root + "r/" + std::to_string(kZoom) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y) + ".jpg";
}

// The first half of a whole JPEG with FF D9 glued on: it ends as a whole JPEG does.
std::string CutJpeg(const std::string& whole) { return whole.substr(0, whole.size() / 2) + "\xFF\xD9"; }

struct Fixture {
    PictureEnv env;
    ScriptedKeep keep;
    NationalMapScope scope;
    std::string www = NewFolder("ladrilhos vazios/servidor");
    std::string cache = NewFolder("ladrilhos vazios/cache");
    LoopbackServer server;
    frmPic* pic = nullptr;
    std::vector<TileAt> tiles;
    bool Start() {
        if (!server.Start(PythonWith(""), {"http", PathToQ(www), PathToQ(www + "../pedidos.log")})) return false;
        NationalMapHost = server.Base();
        NationalMapFolder = cache;
        NationalMapMode = 1;
        return true;
    }
    Fixture() {
        // A white map picture about 47.2° to 46.8° W, 22.63° to 22.37° S.
        pic = BoxPicture(-47.195, -46.805, -22.63, -22.37, 240, 180, pictype::Map, 0xFFFFFF);
        pic->Source = "Mapa";
        CurrentPicture = pic;
        tiles = TilesOver(*pic, kZoom);
    }
};

}  // namespace

TEST(TileMergeFaults, AnEmptyTileAndACutJpegAreCountedNotDrawnNotCachedAndTheMergeAsksToKeep) {
    Fixture f;
    ASSERT_GE(f.tiles.size(), 4u);
    for (size_t i = 0; i < f.tiles.size(); ++i) {
        const std::string path = Served(f.www, f.tiles[i]);
        QDir().mkpath(PathToQ(path.substr(0, path.rfind('/'))));
        ASSERT_TRUE(WriteFileBytes(path, JpegTile(TileColour(i))));
    }
    // Tile 0 answers 200 with nothing; tile 1 is cut, ending in FF D9.
    ASSERT_TRUE(WriteFileBytes(Served(f.www, f.tiles[0]), ""));
    const std::string cut = CutJpeg(ReadFileBytes(Served(f.www, f.tiles[1])));
    ASSERT_TRUE(WriteFileBytes(Served(f.www, f.tiles[1]), cut));
    // What a decoder alone makes of the cut tile: a picture of the right size, and a warning.
    PixelBuffer decoded;
    EXPECT_EQ(DecodeTilePixels(cut, 256, decoded), TileFault::Cut);
    if (!f.Start()) GTEST_SKIP() << "no python3 for the loopback server";

    ScriptedUi().Clear();
    MergeWebTiles(0, 15, f.pic, kZoom);
    const std::string counted = "2 de " + std::to_string(f.tiles.size()) + " ladrilhos não incluídos: 1 cortado, 1 vazio";
    ASSERT_EQ(f.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(f.keep.questions[0]), "Manter NationalMap na imagem ?");
    ASSERT_GE(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), counted);
    EXPECT_NE(LangToUtf8(StatusText()).find(counted), std::string::npos) << LangToUtf8(StatusText());
    EXPECT_EQ(LangToUtf8(StatusText()).find("Falha"), std::string::npos) << LangToUtf8(StatusText());
    for (size_t i = 0; i < f.tiles.size(); ++i) {
        SCOPED_TRACE(i);
        const TileAt& t = f.tiles[i];
        EXPECT_EQ(IsFile(Cached(f.cache, t)), i > 1);
        if (i <= 1) {
            EXPECT_EQ(ShownAt(*f.pic, t.lon, t.lat), 0xFFFFFFu) << "left out, the picture shows through";
        } else {
            EXPECT_TRUE(Near(ShownAt(*f.pic, t.lon, t.lat), TileColour(i) & 0xFFFFFF));
        }
    }
    EXPECT_FALSE(GrabAndSave(*f.pic, "tilemerge-empty-and-cut-window.png").isNull());
    // The picture itself: the two tiles left out stay white.
    const QImage picture = f.pic->Picture1->screenImage(false);
    EXPECT_TRUE(SaveArtifact(picture, "tilemerge-empty-and-cut.png"));
    const QRgb white = qRgb(255, 255, 255);
    int whites = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) whites += (picture.pixel(x, y) | 0xFF000000) == white;
    EXPECT_GT(whites, 0);
    EXPECT_LT(whites, picture.width() * picture.height());
}

// What the tile reader makes of whole and cut tiles: a decoder's warning of missing data makes a
// tile cut though the decoder handed back a picture, and a warning is never carried over to the
// next tile.
TEST(TileMergeFaults, ADecoderWarningMakesATileCut) {
    QImage img(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) img.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255));
    QByteArray png;
    QBuffer pngBuf(&png);
    pngBuf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&pngBuf, "PNG"));
    const std::string wholePng(png.constData(), size_t(png.size()));
    const std::string wholeJpeg = JpegTile(qRgb(40, 200, 40));
    const std::string iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    struct Case {
        const char* what;
        std::string bytes;
        TileFault fault;
    };
    const std::vector<Case> cases = {
        {"whole JPEG", wholeJpeg, TileFault::None},
        {"JPEG cut in half, FF D9 glued on", CutJpeg(wholeJpeg), TileFault::Cut},
        {"JPEG cut after its first quarter, FF D9 glued on",
         wholeJpeg.substr(0, wholeJpeg.size() / 4) + "\xFF\xD9", TileFault::Cut},
        {"whole JPEG after a cut one", wholeJpeg, TileFault::None},
        {"whole PNG", wholePng, TileFault::None},
        {"PNG cut in half, IEND glued on", wholePng.substr(0, wholePng.size() / 2) + iend, TileFault::Cut},
        {"empty", "", TileFault::NotImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PixelBuffer decoded;
        EXPECT_EQ(DecodeTilePixels(c.bytes, 256, decoded), c.fault);
        EXPECT_EQ(decoded.Empty(), c.fault != TileFault::None);
    }
    EXPECT_EQ(LangToUtf8(TileFaultText(TileFault::Empty)), "vazio");
    EXPECT_EQ(LangToUtf8(TileFaultText(TileFault::Empty, true)), "vazia");
}

TEST(TileMergeFaults, AMergeThatDrewNothingSaysSoAndAsksNothing) {
    Fixture f;
    ASSERT_GE(f.tiles.size(), 1u);
    for (const TileAt& t : f.tiles) {
        const std::string path = Served(f.www, t);
        QDir().mkpath(PathToQ(path.substr(0, path.rfind('/'))));
        ASSERT_TRUE(WriteFileBytes(path, ""));
    }
    if (!f.Start()) GTEST_SKIP() << "no python3 for the loopback server";
    ScriptedUi().Clear();
    MergeWebTiles(0, 15, f.pic, kZoom);
    EXPECT_TRUE(f.keep.questions.empty());
    const std::string n = std::to_string(f.tiles.size());
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(),
              "Nenhum ladrilho foi desenhado na imagem.\r\n" + n + " de " + n + " ladrilhos não incluídos: " + n + " vazio");
    EXPECT_EQ(BusyState, 0);
    for (const TileAt& t : f.tiles) EXPECT_EQ(ShownAt(*f.pic, t.lon, t.lat), 0xFFFFFFu);
}

}  // namespace vantrel
