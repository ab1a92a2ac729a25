// The void rule through the map picture's owners, over the map extracted from the sample tiles
// (tests/support/voidtable.h): the picture's own readout (mouse move), the status line's readout
// and the altitude matrix (a click through the cursor readout) and the map's colours give every
// case of the table the same verdict; the hypsometric picture shows the void in its own colour,
// named in its legend.
#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>
#include <string>

#include "core/paths.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "pichost.h"
#include "pictures/cursorreadout.h"
#include "pictures/drawmap.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "pictures/picmouse.h"
#include "toolkit/raster.h"
#include "voidtable.h"

namespace vantrel {
namespace {

constexpr QRgb kVoidRgb = qRgb(kVoidCellColor & 0xFF, (kVoidCellColor >> 8) & 0xFF, (kVoidCellColor >> 16) & 0xFF);

// The sample void map extracted and composed by the support library's fastdraw into a new map
// picture, rainbow colours with the altitude legend in the lower-left corner.
struct VoidPictureScope {
    test::PictureEnv env;
    std::string folder;
    frmPic* pic = nullptr;
    bool ok = false;
    int16_t curs = 0, legendPos = 0;
    bool objects = false;
    VoidPictureScope() {
        static int run = 0;
        folder = test::TempDir() + "/Área de Trabalho/vazio" + std::to_string(++run) + "/";
        curs = CursLabel, legendPos = MapLegendPos, objects = DrawObjects;
        const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
        if (!Support().Load(bin)) return;
        SetFastDrawEntry(nullptr);
        if (!test::ExtractSampleVoidMap(folder)) return;
        MapHeader.MapDrawMode = 5;
        MapColors.fill(0);
        PrepareMapColors();
        MapLegendPos = 3;
        DrawObjects = false;
        DrawToNewPicture = false;
        CurrentPicture = nullptr;
        BusyState = 0;
        if (!DrawMapPicture(nullptr)) return;
        pic = CurrentPicture.data();
        CursLabel = 1 | 8;  // position and altitude
        ok = pic != nullptr && pic->dib != nullptr && !test::VoidTable().empty();
    }
    ~VoidPictureScope() {
        CursLabel = curs, MapLegendPos = legendPos, DrawObjects = objects;
        ReadoutHooks() = CursorReadoutHooks{};
        ExtractHooks() = {};
        CurrentPicture = nullptr;
        MapNoData = 0;
        DrawToNewPicture = false;
        ElevGrid.Resize(1, 1);
    }
};

}  // namespace

// Every case of the table: the picture's readout, the status line's readout, the matrix's centre
// cell and the map's colour say "sem dados" ("s/d", the void colour) where the table has no
// ground, the cell's altitude (and a scale colour) where it has.
TEST(VoidTable, ReadoutsMatrixAndColoursOfEveryCase) {
    VoidPictureScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    std::string field;
    ElevationMatrixTexts matrix;
    ReadoutHooks().setField = [&](int f, const std::string& text) {
        if (f == readoutfield::Label1) field = text;
    };
    ReadoutHooks().elevationMatrixOn = [] { return true; };
    ReadoutHooks().showElevationMatrix = [&](const ElevationMatrixTexts& t) { matrix = t; };
    const QImage map = BitmapToImage(s.pic->dib);
    const int H = ElevGrid.Height();
    for (const test::VoidCase& c : test::VoidTable()) {
        SCOPED_TRACE(c.what);
        float px = 0, py = 0;
        ASSERT_TRUE(LatLonToPixel(s.pic->Georef(), c.lon, c.lat, px, py));
        // The mouse over the cell: the picture's own readout in the status line.
        s.pic->LastShownLon = s.pic->LastShownLat = NAN;
        SetStatusText("");
        PicMouseMove(*s.pic, 0, 0, px, py);
        const std::string shown = StatusText();
        // A click there: the cursor readout and the matrix.
        field.clear();
        matrix = ElevationMatrixTexts{};
        CursorReadout(c.lon, c.lat, false);
        const std::string altitude = std::to_string(static_cast<int>(c.altitude));
        if (c.ground) {
            EXPECT_NE(shown.find(" " + altitude), std::string::npos) << shown;
            EXPECT_EQ(shown.find(L("sem dados")), std::string::npos) << shown;
            EXPECT_NE(field.find(" Mapa= " + altitude + "m"), std::string::npos) << field;
            EXPECT_EQ(matrix.cells[12], altitude);
            EXPECT_NE(map.pixel(c.x, H - 1 - c.y) | 0xFF000000u, kVoidRgb | 0xFF000000u);
        } else {
            EXPECT_NE(shown.find(" " + L("sem dados")), std::string::npos) << shown;
            EXPECT_EQ(shown.find(altitude + "m"), std::string::npos) << shown;
            EXPECT_NE(field.find(" Mapa= " + L("sem dados")), std::string::npos) << field;
            EXPECT_EQ(matrix.cells[12], L("s/d"));
            EXPECT_EQ(map.pixel(c.x, H - 1 - c.y) | 0xFF000000u, kVoidRgb | 0xFF000000u);
        }
        // The matrix's other cells follow their own cells.
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) {
                const int x = c.x + i, y = c.y - j;
                const std::string& cell = matrix.cells[static_cast<size_t>(5 * j + i + 12)];
                if (!ElevGrid.Inside(x, y)) EXPECT_EQ(cell, "-");
                else if (ElevGrid.IsVoid(x, y)) EXPECT_EQ(cell, L("s/d"));
                else EXPECT_EQ(cell, std::to_string(ElevGrid.At(x, y)));
            }
    }
}

// The hypsometric picture as the window shows it: every cell without data in the void colour
// (none of the scale's), every other cell in a scale colour, and the legend in the lower-left
// corner with a cell of that colour beside the altitude classes.
TEST(VoidTable, TheHypsometricPictureShowsTheVoidInItsOwnColour) {
    VoidPictureScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    s.pic->show();
    QApplication::processEvents();
    const QImage shown = s.pic->Picture1->image().copy();
    test::SaveArtifact(s.pic->grab().toImage(), "voidtable_hypsometric_window.png");
    ASSERT_TRUE(test::SaveArtifact(shown, "voidtable_hypsometric.png"));
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);
    // The legend's rows at the bottom: the cells above them are the map's alone.
    const int legendTop = H - 110;
    int64_t voidPainted = 0, voidCells = 0, otherMagenta = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int py = H - 1 - y;
            if (py >= legendTop) continue;
            const bool magenta = (shown.pixel(x, py) | 0xFF000000u) == (kVoidRgb | 0xFF000000u);
            if (ElevGrid.IsVoid(x, y)) {
                ++voidCells;
                voidPainted += magenta;
            } else {
                otherMagenta += magenta;
            }
        }
    EXPECT_GT(voidCells, 100);
    EXPECT_EQ(voidPainted, voidCells);
    EXPECT_EQ(otherMagenta, 0);
    // The legend west of the missing tile's strip: its void cell is the only magenta there.
    int64_t legendMagenta = 0;
    for (int py = legendTop; py < H; ++py)
        for (int x = 0; x < W; ++x) {
            float lon = 0, lat = 0;
            if (!PixelToLatLon(s.pic->Georef(), static_cast<float>(x), static_cast<float>(py), lon, lat) || lon > -42.1f) continue;
            if (ElevGrid.IsVoid(x, H - 1 - py)) continue;
            legendMagenta += (shown.pixel(x, py) | 0xFF000000u) == (kVoidRgb | 0xFF000000u);
        }
    EXPECT_GT(legendMagenta, 20);
}

// In every draw mode the cells without data keep the void colour: the grey modes too (their
// bitmap is given 24 bits), and without the altitude legend (only the rainbow mode draws one) a
// key in the legend's corner names it "sem dados".
TEST(VoidTable, EveryDrawModeKeepsTheVoidDistinctAndNamesIt) {
    VoidPictureScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    for (const int16_t mode : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(mode);
        MapHeader.MapDrawMode = mode;
        PrepareMapColors();
        BusyState = 0;
        DrawToNewPicture = false;  // into the same window each time
        ASSERT_TRUE(DrawMapPicture(s.pic));
        ASSERT_EQ(CurrentPicture.data(), s.pic);
        const QImage shown = s.pic->Picture1->image().copy();
        if (mode == 0) {
            ASSERT_TRUE(test::SaveArtifact(shown, "voidtable_grey_mode.png"));
        }
        const int legendTop = H - 110;
        int64_t voidCells = 0, voidPainted = 0, grey = 0, terrain = 0, otherMagenta = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int py = H - 1 - y;
                if (py >= legendTop) continue;
                const QRgb p = shown.pixel(x, py);
                const bool magenta = (p | 0xFF000000u) == (kVoidRgb | 0xFF000000u);
                if (ElevGrid.IsVoid(x, y)) {
                    ++voidCells;
                    voidPainted += magenta;
                } else {
                    ++terrain;
                    otherMagenta += magenta;
                    grey += qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
                }
            }
        EXPECT_GT(voidCells, 100);
        EXPECT_EQ(voidPainted, voidCells);
        EXPECT_EQ(otherMagenta, 0);
        if (mode == 0) {
            EXPECT_EQ(grey, terrain) << "the grey mode's terrain stays grey";
        }
        // The void named in the lower-left corner: the altitude legend's column in the rainbow
        // mode, the key otherwise.
        int64_t named = 0;
        for (int py = legendTop; py < H; ++py)
            for (int x = 0; x < W / 2; ++x) {
                if (ElevGrid.IsVoid(x, H - 1 - py)) continue;
                named += (shown.pixel(x, py) | 0xFF000000u) == (kVoidRgb | 0xFF000000u);
            }
        EXPECT_GT(named, 20);
    }
}

}  // namespace vantrel

namespace vantrel {

// A map whose every cell is without data: every readout of every case says "sem dados", the
// matrix "s/d" in all its cells, and the picture composed again is the void's colour wherever
// the legend does not cover it.
TEST(VoidTable, AMapWithoutAnyDataSaysSemDadosEverywhere) {
    VoidPictureScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    const std::vector<test::VoidCase> table = test::VoidTable();
    for (int y = 0; y < ElevGrid.Height(); ++y)
        for (int x = 0; x < ElevGrid.Width(); ++x) {
            ElevGrid.At(x, y) = MapNoData;
            ElevGrid.MarkVoid(x, y);
        }
    BusyState = 0;
    DrawToNewPicture = false;  // composed again into the same window
    ASSERT_TRUE(DrawMapPicture(s.pic));
    ASSERT_EQ(CurrentPicture.data(), s.pic);
    std::string field;
    ElevationMatrixTexts matrix;
    ReadoutHooks().setField = [&](int f, const std::string& text) {
        if (f == readoutfield::Label1) field = text;
    };
    ReadoutHooks().elevationMatrixOn = [] { return true; };
    ReadoutHooks().showElevationMatrix = [&](const ElevationMatrixTexts& t) { matrix = t; };
    for (const test::VoidCase& c : table) {
        SCOPED_TRACE(c.what);
        float px = 0, py = 0;
        ASSERT_TRUE(LatLonToPixel(s.pic->Georef(), c.lon, c.lat, px, py));
        s.pic->LastShownLon = s.pic->LastShownLat = NAN;
        SetStatusText("");
        PicMouseMove(*s.pic, 0, 0, px, py);
        EXPECT_NE(StatusText().find(" " + L("sem dados")), std::string::npos) << StatusText();
        CursorReadout(c.lon, c.lat, false);
        EXPECT_NE(field.find(" Mapa= " + L("sem dados")), std::string::npos) << field;
        for (const std::string& cell : matrix.cells) EXPECT_TRUE(cell == L("s/d") || cell == "-") << cell;
    }
    const QImage map = BitmapToImage(s.pic->dib);
    int64_t other = 0;
    for (int y = 0; y < map.height() - 125; ++y)  // the legend's rows at the bottom
        for (int x = 0; x < map.width(); ++x) other += (map.pixel(x, y) | 0xFF000000u) != (kVoidRgb | 0xFF000000u);
    EXPECT_EQ(other, 0);
    test::SaveArtifact(map, "voidtable_all_void.png");
}

}  // namespace vantrel
