// Sources made of pieces, one table through every merge that lays pieces over a
// picture (CADRG frames, the image files of a folder, Canadian map sheets, ADRG
// distributions, web tiles), in "Adicionar" and "Multiplicar": pieces that overlap, and
// pieces side by side whose shared edge falls on a picture pixel's centre. Each
// picture pixel takes the operation once, from the later piece: inside the
// later piece the result is that of a merge of the later piece alone, west of
// it that of the earlier piece alone, and no column on the seam is anything
// else.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <functional>
#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "mapworld.h"
#include "adrg_fixture.h"
#include "adrgcadrg_fixture.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "pictools/adrg.h"
#include "pictools/adrgcadrg.h"
#include "pictools/mapsheetmerge.h"
#include "pictools/picmerge.h"
#include "pictools/webtilemerge.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "scriptedkeep.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

std::string NewFolder(const std::string& what) {
    static int run = 0;
    const std::string f = TempDir() + "/Área de Trabalho/peças " + what + " " + std::to_string(++run);
    QDir(PathToQ(f)).removeRecursively();
    QDir().mkpath(PathToQ(f));
    return f;
}

frmPic* Picture(int w, int h, float lonW, float lonE, float latS, float latN, int16_t kind = pictype::FourCorners) {
    frmPic* win = BoxPicture(lonW, lonE, latS, latN, w, h, kind, 0x9C7850);
    win->Source = "Mapa";
    return win;
}

vnwdlx32::GetAdrgFn AdrgEntry() {
    if (!Support().IsLoaded()) Support().Load(std::string(VANTREL_BIN_DIR) + "/");
    return reinterpret_cast<vnwdlx32::GetAdrgFn>(Support().Entry("getadrg"));
}

// The globals the merges read, put back afterwards.
struct PieceEnv {
    PictureEnv pics;
    ScriptedKeep keep;
    std::string adrg = AdrgFolder, mergePath = MergePath, mergeFilter = MergeFilter, topo = ToporamaFolder;
    std::string osm = OpenStreetMapFolder;
    int16_t topoMode = ToporamaMode, topoIndex = ToporamaIndex, osmMode = OpenStreetMapMode;
    bool white = PngWhiteTransparent;
    PieceEnv() {
        MergeContrast = MergeBrightness = 1;
        PngWhiteTransparent = false;
        SetGetAdrgEntry(AdrgEntry());
    }
    ~PieceEnv() {
        AdrgFolder = adrg, MergePath = mergePath, MergeFilter = mergeFilter, ToporamaFolder = topo;
        ToporamaMode = topoMode, ToporamaIndex = topoIndex, PngWhiteTransparent = white;
        OpenStreetMapFolder = osm, OpenStreetMapMode = osmMode;
        SetGetAdrgEntry(nullptr);
    }
};

// An image file of one colour with its side file of kind 2 (corners: its corner
// pixels' centres).
void ImageFile(const std::string& folder, const std::string& name, QRgb colour, double west, double east, double south,
               double north) {
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(PathToQ(folder + "/" + name + ".png")));
    auto corner = [](double lon, double lat) { return std::to_string(lon) + "," + std::to_string(lat) + "\r\n"; };
    ASSERT_TRUE(WriteFileBytes(
        folder + "/" + name + ".dat",
        "2\r\n" + corner(west, north) + corner(east, north) + corner(east, south) + corner(west, south) + "peça\r\n"));
}

cadrg::Frame CadrgFrame(double west, double east, int shift) {
    cadrg::Frame f;
    f.south = -23, f.north = -22.75, f.west = west, f.east = east;
    // Codes 0..3: colour table entries, no transparent pixel.
    f.code = [shift](int k, int, int, int) { return (k + shift) % 4; };
    return f;
}

adrg::Distribution AdrgPiece(const std::string& lso, int shift) {
    adrg::Distribution d;
    d.lso = lso;
    d.colour = [shift](int k, int r, int c) {
        return adrg::Distribution::TileColour(k + shift) ^ uint32_t((r / 32 + c / 32) * 9);
    };
    return d;
}

// One source of pieces: the picture it is merged into, where the later piece
// begins and ends (longitude; every piece covers the picture's latitudes), and
// the merge of the pieces chosen (bit 0 the first piece, bit 1 the later one),
// each written to a folder of its own.
struct PieceSource {
    const char* name;
    int w, h;
    float lonW, lonE, latS, latN;
    double laterWest, laterEast;
    std::function<void(unsigned which, int16_t mode, frmPic* pic)> merge;
    int16_t kind = pictype::FourCorners;   // of the picture merged into
};

std::vector<PieceSource> Sources() {
    std::vector<PieceSource> s;
    auto cadrg = [](double aw, double ae, double bw, double be) {
        return [=](unsigned which, int16_t mode, frmPic* pic) {
            const std::string folder = NewFolder("cadrg");
            if (which & 1) {
                ASSERT_TRUE(WriteFileBytes(folder + "/a.i21", CadrgFrame(aw, ae, 0).Bytes()));
            }
            if (which & 2) {
                ASSERT_TRUE(WriteFileBytes(folder + "/b.i21", CadrgFrame(bw, be, 2).Bytes()));
            }
            AdrgFolder = folder;
            MergeCadrg(mode, pic);
        };
    };
    s.push_back({"CADRG frames of two series overlapping", 101, 41, -46.95f, -46.70f, -22.99f, -22.76f, -46.875,
                 -46.625, cadrg(-47, -46.75, -46.875, -46.625)});
    s.push_back({"CADRG frames side by side", 121, 31, -46.90f, -46.60f, -22.99f, -22.76f, -46.75, -46.5,
                 cadrg(-47, -46.75, -46.75, -46.5)});
    auto files = [](double aw, double ae, double bw, double be) {
        return [=](unsigned which, int16_t mode, frmPic* pic) {
            const std::string folder = NewFolder("arquivos");
            if (which & 1) {
                ImageFile(folder, "a", qRgb(200, 40, 60), aw, ae, -23, -22.75);
            }
            if (which & 2) {
                ImageFile(folder, "b", qRgb(40, 90, 210), bw, be, -23, -22.75);
            }
            MergePath = folder;
            MergeFilter = "*.png";
            MergeImageFiles(pic, mode);
        };
    };
    s.push_back({"image files overlapping", 101, 41, -46.95f, -46.70f, -22.99f, -22.76f, -46.875, -46.625,
                 files(-47, -46.75, -46.875, -46.625)});
    s.push_back({"image files side by side", 121, 31, -46.90f, -46.60f, -22.99f, -22.76f, -46.75, -46.5,
                 files(-47, -46.75, -46.75, -46.5)});
    // Sheets 031f (78° to 76° W) and 031g (76° to 74° W) of the 1:250 000 series,
    // local files; a column's centre lies on 76° W.
    s.push_back({"map sheets side by side", 201, 21, -77.9f, -74.1f, 45.1f, 45.9f, -76, -74,
                 [](unsigned which, int16_t mode, frmPic* pic) {
                     const std::string cache = NewFolder("folhas") + "/";
                     ASSERT_TRUE(QDir().mkpath(PathToQ(cache + "images/b250k/03")));
                     QImage f(80, 40, QImage::Format_RGB32), g(80, 40, QImage::Format_RGB32);
                     f.fill(qRgb(220, 30, 30));
                     g.fill(qRgb(30, 200, 40));
                     if (which & 1) {
                         ASSERT_TRUE(f.save(PathToQ(cache + "images/b250k/03/031f.png"), "PNG"));
                     }
                     if (which & 2) {
                         ASSERT_TRUE(g.save(PathToQ(cache + "images/b250k/03/031g.png"), "PNG"));
                     }
                     // The merge takes a sheet's JPEG: the same pixels, written losslessly
                     // first.
                     for (const char* n : {"031f", "031g"}) {
                         const std::string png = cache + "images/b250k/03/" + n + ".png";
                         if (!IsFile(png)) continue;
                         QImage i(PathToQ(png));
                         ASSERT_TRUE(i.save(PathToQ(cache + "images/b250k/03/" + n + ".jpg"), "JPEG", 100));
                     }
                     ToporamaFolder = cache;
                     ToporamaMode = 2;
                     ToporamaIndex = 0;
                     MergeMapSheets(mode, 0, pic);
                 }});
    // Two distributions of 2 x 2 tiles at 256 pixels a degree: d1 from 47° W, d2
    // from 46.5° W.
    s.push_back({"ADRG distributions overlapping", 101, 41, -46.9f, -46.1f, -22.9f, -22.1f, -46.5, -45.5,
                 [](unsigned which, int16_t mode, frmPic* pic) {
                     const std::string folder = NewFolder("adrg");
                     if (which & 1) {
                         ASSERT_TRUE(AdrgPiece("-0470000.00", 0).Write(folder + "/d1"));
                     }
                     if (which & 2) {
                         ASSERT_TRUE(AdrgPiece("-0463000.00", 5).Write(folder + "/d2"));
                     }
                     AdrgFolder = folder;
                     MergeAdrg(mode, pic);
                 }});
    // Web tiles of zoom 3, columns 2 (90° to 45° W) and 3 (45° W to 0°) of row 3, over a map
    // picture: a column's centre lies on 45° W.
    s.push_back({"web tiles side by side over a map picture", 141, 31, -80.0f, -10.0f, 5.0f, 35.0f, -45, 0,
                 [](unsigned which, int16_t mode, frmPic* pic) {
                     const std::string cache = NewFolder("ladrilhos") + "/";
                     for (int x : {2, 3}) {
                         if (!(which & (x == 2 ? 1u : 2u))) continue;
                         QImage tile(256, 256, QImage::Format_RGB32);
                         tile.fill(x == 2 ? qRgb(200, 40, 60) : qRgb(40, 90, 210));
                         ASSERT_TRUE(QDir().mkpath(PathToQ(cache + "3/" + std::to_string(x))));
                         ASSERT_TRUE(tile.save(PathToQ(cache + "3/" + std::to_string(x) + "/3.png"), "PNG"));
                     }
                     OpenStreetMapFolder = cache;
                     OpenStreetMapMode = 2;
                     MergeWebTiles(mode, 6, pic, 3);
                 },
                 pictype::Map});
    // The same tiles over a four-corner picture, whose corners are its corner pixels' centres: a
    // column's centre lies on 45° W there too.
    PieceSource fourCorners = s.back();
    fourCorners.name = "web tiles side by side over a four-corner picture";
    fourCorners.kind = pictype::FourCorners;
    s.push_back(fourCorners);
    fourCorners.name = "web tiles side by side over a larger four-corner picture";
    fourCorners.w = 1401, fourCorners.h = 61;  // 0.05° a pixel: 45° W on column 700
    s.push_back(fourCorners);
    return s;
}

QImage Merged(const PieceSource& src, unsigned which, int16_t mode, const std::string& artifact = "") {
    frmPic* pic = Picture(src.w, src.h, src.lonW, src.lonE, src.latS, src.latN, src.kind);
    src.merge(which, mode, pic);
    if (!artifact.empty()) GrabAndSave(*pic->Picture1, artifact);
    return pic->Picture1->screenImage(false).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(PieceMerge, EachPixelTakesTheOperationOnceFromTheLaterPiece) {
    PieceEnv env;
    int n = 0;
    for (const PieceSource& src : Sources()) {
        ++n;
        for (int16_t mode : {int16_t(0), int16_t(1), int16_t(2), int16_t(3)}) {
            static const char* const modes[] = {", Copiar", ", Adicionar", ", Multiplicar", ", E"};
            SCOPED_TRACE(std::string(src.name) + modes[mode]);
            const QImage both =
                Merged(src, 3, mode, "piecemerge_" + std::to_string(n) + "_" + std::to_string(mode) + ".png");
            const QImage first = Merged(src, 1, mode);
            const QImage later = Merged(src, 2, mode);
            ASSERT_EQ(both.size(), QSize(src.w, src.h));
            const double step = double(src.lonE - src.lonW) / (src.w - 1);
            int inside = 0, west = 0, seam = 0, wrong = 0, wrongSeam = 0;
            for (int x = 0; x < src.w; ++x) {
                const double lon = src.lonW + step * x;
                // Two picture pixels off the later piece's edges is inside it or
                // outside it whatever the sampling does at its edge.
                const bool inLater = lon > src.laterWest + 2 * step && lon < src.laterEast - 2 * step;
                const bool westOf = lon < src.laterWest - 2 * step;
                for (int y = 0; y < src.h; ++y) {
                    const QRgb b = both.pixel(x, y), l = later.pixel(x, y), f = first.pixel(x, y);
                    if (inLater) {
                        ++inside;
                        if (b != l && wrong++ < 3)
                            ADD_FAILURE() << "inside " << x << "," << y << std::hex << " both " << b << " later " << l
                                          << " first " << f;
                    } else if (westOf) {
                        ++west;
                        if (b != f && wrong++ < 3)
                            ADD_FAILURE() << "west " << x << "," << y << std::hex << " both " << b << " later " << l
                                          << " first " << f;
                    } else {
                        ++seam;
                        wrongSeam += b != l && b != f;
                    }
                }
            }
            EXPECT_GT(inside, 100);
            EXPECT_GT(west, 100);
            EXPECT_GT(seam, 0);
            EXPECT_EQ(wrong, 0) << "pixels that are not the merge of the one piece over them";
            EXPECT_EQ(wrongSeam, 0) << "seam pixels merged from both pieces";
            // The later piece alone changed the picture there: the check means
            // something.
            const QImage untouched = Picture(src.w, src.h, src.lonW, src.lonE, src.latS, src.latN)
                                         ->Picture1->screenImage(false)
                                         .convertToFormat(QImage::Format_RGB32);
            const int xl = int((src.laterWest - src.lonW) / step) + 4;
            if (xl < src.w) {
                EXPECT_NE(later.pixel(xl, src.h / 2), untouched.pixel(xl, src.h / 2));
            }
        }
    }
}
