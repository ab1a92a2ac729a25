// Land cover painted into pictures: the land grid on the map's own picture, the data files for
// other pictures (and for a grid holding only water and no data), the global raster at its east
// and south edges, the legend in each corner, Stop, and the pictures left alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "mapworld.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "pictools/keepresult.h"
#include "pictools/landcoverpic.h"
#include "pictools/mergetarget.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "scriptedkeep.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "terrain/landgrid.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

QRgb Rgb(uint32_t programColour) {
    return qRgb(programColour & 0xFF, (programColour >> 8) & 0xFF, (programColour >> 16) & 0xFF);
}

struct LandEnv {
    PictureEnv pics;
    ScriptedKeep keep;
    std::string savedPath = LandCoverPath;
    bool savedOn = LandcoverOn;
    std::string folder;
    LandEnv() {
        InitLandCoverClasses();
        MergeContrast = MergeBrightness = 1;
        static int run = 0;
        folder = TempDir() + "/Área de Trabalho/lcv" + std::to_string(++run);
        QDir().mkpath(PathToQ(folder));
        LandCoverPath = folder + "/" + LandCoverTileName(-23, -47);
    }
    ~LandEnv() {
        LandCoverPath = savedPath;
        LandcoverOn = savedOn;
        CloseLandCoverTile();
        ScriptedUi().yieldAction = nullptr;
        ElevGrid.Resize(1, 1);
        LandGrid.Resize(1, 1);
    }
    // A 121-cell tile of the degree with south-west corner (a, o), every cell of class cls.
    void Tile(int a, int o, uint8_t cls, int cells = 121) {
        QFile f(PathToQ(folder + "/" + LandCoverTileName(float(a), float(o))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::string bytes(static_cast<size_t>(cells) * cells, static_cast<char>(cls));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
};

// A picture of w x h grey pixels over the corners.
frmPic* Picture(int16_t kind, int w, int h, float lonW, float lonE, float latS, float latN) {
    frmPic* win = BoxPicture(lonW, lonE, latS, latN, w, h, kind, 0x808080);
    win->Source = "Mapa";
    return win;
}

QRgb At(frmPic* w, int x, int y) { return w->Picture1->screenImage(false).pixel(x, y) & 0xFFFFFF; }

// The map of the current network: 41 x 31 cells around 47 W, 22.5 S, and its own picture.
frmPic* MapAndItsPicture() {
    ElevGrid.Resize(41, 31);
    LandGrid.Resize(41, 31);
    MapHeader = MapHeaderRecord{};
    MapHeader.MapCenterLon = -46.8f;
    MapHeader.MapCenterLat = -22.4f;
    MapHeader.MapSizeKm = 20;
    ComputeMapCorners(MapHeader);
    const MapCornersRecord& c = MapCorners;
    frmPic* w = Picture(pictype::Map, 41, 31, c.lon1, c.lon2, c.lat3, c.lat1);
    return w;
}

}  // namespace

TEST(LandCoverPicture, MapPictureTakesTheLandGridAndNoDataIsWhite) {
    LandEnv env;
    LandcoverOn = true;
    frmPic* w = MapAndItsPicture();
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 41; ++x) LandGrid.At(x, y) = x < 20 ? 3 : 15;
    env.Tile(-23, -47, 7);
    DrawLandCoverPicture(0, w, 0);
    EXPECT_EQ(At(w, 5, 5), Rgb(GetLandCoverColor(3)) & 0xFFFFFF);
    EXPECT_EQ(At(w, 30, 5), qRgb(255, 255, 255) & 0xFFFFFF) << "class 15 is white";
    ASSERT_EQ(env.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(env.keep.questions[0]), "Manter Cobertura terrestre na imagem ?");
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(CurrentPicture.data(), w);
    EXPECT_EQ(MergeTargetBox.data(), w->Picture1);

    // Only water and no data on the grid: the files are read (the tile says class 7).
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 41; ++x) LandGrid.At(x, y) = x < 20 ? 0 : 15;
    DrawLandCoverPicture(0, w, 0);
    EXPECT_EQ(At(w, 5, 5), Rgb(GetLandCoverColor(7)) & 0xFFFFFF);

    // A stereo source, in any case, reads the files as well.
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 41; ++x) LandGrid.At(x, y) = 3;
    env.Tile(-23, -47, 12);
    w->Source = "STEREO esquerda";
    DrawLandCoverPicture(0, w, 0);
    EXPECT_EQ(At(w, 5, 5), Rgb(GetLandCoverColor(12)) & 0xFFFFFF);
    // A land grid of another size than the altitude grid is not read.
    w->Source = "Mapa";
    LandGrid.Resize(10, 10);
    DrawLandCoverPicture(0, w, 0);
    EXPECT_EQ(At(w, 5, 5), Rgb(GetLandCoverColor(12)) & 0xFFFFFF);
}

TEST(LandCoverPicture, TilesMissingShortOrForeignAreSkipped) {
    struct Case {
        const char* what;
        int cells;    // 0: no tile
    } cases[] = {{"missing", 0}, {"empty", -1}, {"short", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LandEnv env;
        LandcoverOn = false;
        frmPic* w = Picture(pictype::FourCorners, 60, 40, -46.9f, -46.1f, -22.8f, -22.2f);
        if (c.cells < 0) {
            QFile f(PathToQ(env.folder + "/" + LandCoverTileName(-23, -47)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        } else if (c.cells > 0) {
            env.Tile(-23, -47, 5, c.cells);
        }
        DrawLandCoverPicture(0, w, 0);
        EXPECT_EQ(At(w, 30, 20), qRgb(128, 128, 128) & 0xFFFFFF) << "the picture keeps its pixels";
    }
}

TEST(LandCoverPicture, GlobalRasterEastEdgePaintedSouthEdgeNot) {
    LandEnv env;
    const std::string img = TempDir() + "/global.img";
    {
        QFile f(PathToQ(img));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(int64_t{43200} * 21600));  // sparse: all class 0
        // The first cell of the degree 179 E .. 180 E, 0 .. 1 N: class 9.
        ASSERT_TRUE(f.seek(int64_t{89 * 120} * 43200 + 43080));
        const char nine = 9;
        f.write(&nine, 1);
    }
    LandCoverPath = img;
    PixelBuffer b;
    ASSERT_TRUE(ReadLandCoverColors(b, 0, 179));
    EXPECT_EQ(b.Width(), 121);
    EXPECT_EQ(b(1, 1), SwapRgb(GetLandCoverColor(9)));
    EXPECT_EQ(b(2, 1), SwapRgb(GetLandCoverColor(0)));
    EXPECT_FALSE(ReadLandCoverColors(b, -90, 0)) << "90 S .. 89 S lies past the raster";
    EXPECT_TRUE(ReadLandCoverColors(b, -89, 0));
    EXPECT_EQ(LandCoverPath, img) << "the path comes back";
    // A raster shorter than its geometry is skipped.
    {
        QFile f(PathToQ(img));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(int64_t{43200} * 21000));
    }
    EXPECT_FALSE(ReadLandCoverColors(b, 0, 179));
    EXPECT_EQ(LandCoverPath, img);
    QFile::remove(PathToQ(img));
}

TEST(LandCoverPicture, LegendInEachCornerOnTheSample) {
    LandEnv env;
    LandcoverOn = false;
    for (int a = -23; a <= -23; ++a)
        for (int o = -48; o <= -47; ++o) env.Tile(a, o, static_cast<uint8_t>(o == -47 ? 9 : 0));
    const std::string sample = std::string(VANTREL_BIN_DIR) + "/samples/sample.bmp";
    for (int op : {0, 2}) {
        for (int16_t position = 1; position <= 4; ++position) {
            SCOPED_TRACE(position);
            frmPic* w = OpenPicture(sample, 2, false);
            ASSERT_NE(w, nullptr);
            DrawLandCoverPicture(static_cast<int16_t>(op), w, position);
            const QImage shot = w->Picture1->screenImage(false);
            shot.save(PathToQ(ArtifactDir() + "/landcover_" + (op == 0 ? "copy" : "multiply") + "_legend" +
                              std::to_string(position) + ".png"));
            const int W = shot.width(), H = shot.height();
            // The black outline of the legend: 4 px from the right edge at the top for position 2.
            if (position == 2) {
                EXPECT_EQ(shot.pixel(W - 4, 10) & 0xFFFFFF, 0u);
                EXPECT_EQ(shot.pixel(W - 5, 10) & 0xFFFFFF, 0xFFFFFFu) << "the white inner outline";
                EXPECT_EQ(shot.pixel(W - 30, 2) & 0xFFFFFF, 0u);
            }
            if (position == 1) {
                EXPECT_EQ(shot.pixel(2, 10) & 0xFFFFFF, 0u);
            } else if (position == 3) {
                EXPECT_EQ(shot.pixel(W - 4, H - 10) & 0xFFFFFF, 0u);
            } else if (position == 4) {
                EXPECT_EQ(shot.pixel(2, H - 10) & 0xFFFFFF, 0u);
            }
            w->CloseWindow();
        }
    }
}

TEST(LandCoverPicture, LegendTextColourAndEntries) {
    LandEnv env;
    PictureBox box;
    box.SetPictureSize(400, 400);
    box.SetAutoRedraw(true);
    box.SetBackColor(0x808080);
    box.Cls();
    DrawLandCoverLegend(box, 1);
    const QImage img = box.screenImage(false);
    const double h = box.TextHeight(std::string("Fj")) + 4;
    // Entry k spans rows k h + 4 .. (k + 1) h + 4: water (class 0) holds white text pixels,
    // low shrubs (class 9) black ones.
    auto count = [&](int k, QRgb colour) {
        int n = 0;
        const int top = static_cast<int>(k * h + 4) + 1, bottom = static_cast<int>((k + 1) * h + 4) - 1;
        for (int y = top; y < bottom; ++y)
            for (int x = 6; x < 300; ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    EXPECT_GT(count(0, qRgb(255, 255, 255)), 5);
    EXPECT_GT(count(9, qRgb(0, 0, 0)), 5);
    EXPECT_GT(count(14, qRgb(255, 0, 0)), 50) << "the fifteenth entry, whatever occurs";
    EXPECT_EQ(img.pixel(10, static_cast<int>(15 * h + 4) + 4) & 0xFFFFFF, 0x808080u) << "no sixteenth entry";
}

TEST(LandCoverPicture, StopAndPicturesLeftAlone) {
    LandEnv env;
    LandcoverOn = false;
    env.Tile(-23, -47, 5);
    frmPic* w = Picture(pictype::FourCorners, 60, 40, -46.9f, -46.1f, -22.8f, -22.2f);
    ScriptedUi().yieldAction = [] {
        if (BusyState > 0) StopTask();
    };
    DrawLandCoverPicture(0, w, 3);
    EXPECT_EQ(At(w, 30, 20), qRgb(128, 128, 128) & 0xFFFFFF) << "the box as it was";
    EXPECT_TRUE(env.keep.questions.empty());
    EXPECT_EQ(BusyState, 0);
    ScriptedUi().yieldAction = nullptr;
    for (int16_t kind : {pictype::View3D, pictype::UnitView}) {
        frmPic* v = Picture(kind, 60, 40, -46.9f, -46.1f, -22.8f, -22.2f);
        DrawLandCoverPicture(0, v, 1);
        EXPECT_EQ(At(v, 30, 20), qRgb(128, 128, 128) & 0xFFFFFF);
    }
    DrawLandCoverPicture(0, nullptr, 1);
    EXPECT_TRUE(env.keep.questions.empty());
}
