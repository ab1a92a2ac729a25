// Composition of the map picture into picture windows: the target chosen, the window's members,
// the overlays committed into its bitmap, the white draw mode without the library, the library
// leaving no bitmap, and the map picture of a freshly made map.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QWidget>
#include <cmath>

#include "core/busy.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "pichost.h"
#include "picturetest.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/legend.h"
#include "pictures/mapcolors.h"
#include "terrain/elevmap.h"
#include "toolkit/raster.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr uint32_t kRed = 0x0000FF;   // window-system colour, red in the lowest byte

// What the fake library entry saw and does.
struct FakeLibrary {
    int calls = 0;
    bool writeFile = true;
    std::string path;
} g_lib;

// A w x h 24-bit BMP written by hand (bottom-up rows padded to 4 bytes): a grey ramp from west
// to east, darker to the south.
std::string RampBmp(int w, int h) {
    return Bmp24(w, h, [w, h](int x, int row) {  // file row 0 is the southern row
        return static_cast<uint32_t>(60 + (x * 150) / w + (row * 40) / h) * 0x010101u;
    });
}

int32_t FakeFastDraw(uint8_t*, const int16_t*, int32_t w, int32_t h, const char* path, int32_t, int32_t, int16_t,
                     int16_t, const int16_t*, const int16_t*, const int16_t*, const int16_t*, int16_t, float) {
    ++g_lib.calls;
    g_lib.path = path;
    if (g_lib.writeFile) WriteFileBytes(path, RampBmp(w, h));
    return 0;
}

std::string Folder(const std::string& name) {
    const std::string f = TempPath(name);
    QDir().mkpath(QString::fromStdString(f));
    return f + "/";
}

// A 60 x 40 map over 44..42 W, 23..22 S with a labels file of one red label in its object folder.
struct MapScope {
    PictureEnv env;
    MapScope() {
        g_lib = FakeLibrary();
        SetFastDrawEntry(&FakeFastDraw);
        ElevGrid.Resize(60, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) ElevGrid.At(x, y) = static_cast<int16_t>(x * 20 + y * 10);
        MapHeader = MapHeaderRecord();
        MapHeader.MapDrawMode = 2;
        MapHeader.MapColorMinElev = 0;
        MapHeader.MapColorMaxElev = 1600;
        MapHeader.MapMinElev = 0;
        MapHeader.MapMaxElev = 1570;
        MapHeader.MapMeanElev = 785;
        MapHeader.MapContours = 2;
        MapCorners = MapCornersRecord();
        MapCorners.lon1 = MapCorners.lon4 = -44;
        MapCorners.lon2 = MapCorners.lon3 = -42;
        MapCorners.lat1 = MapCorners.lat2 = -22;
        MapCorners.lat3 = MapCorners.lat4 = -23;
        MapFileName = TempPath("serra.map");
        MapColors = BuiltinMapColors();
        DrawToNewPicture = false;
        DrawObjects = true;
        DrawTransparent = true;
        DrawFontName = "Arial";
        DrawFontSize = 8;
        MapLegendPos = 0;
        ObjectFolder = Folder("drawmap/object");
        WriteFileBytes(ObjectFolder + "spot.dat", "Vantrel Labels\r\n0000FF,-22.5,-43,Pico,0,-1\r\n");
        CurrentPicture = nullptr;
    }
    ~MapScope() {
        SetFastDrawEntry(nullptr);
        DrawToNewPicture = false;
        DrawObjects = false;
        ObjectFolder.clear();
        MapLegendPos = 1;
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
        MapFileName.clear();
        ElevGrid.Resize(1, 1);
    }
};

// Pixels of a window's bitmap in window-system colours.
uint32_t DibAt(frmPic& w, int x, int y) { return QRgbToVbColor(BitmapToImage(w.dib).pixel(x, y)) & 0xFFFFFF; }

// True when a red pixel lies within 8 pixels to the right of and below (x, y) in the bitmap.
bool RedNear(frmPic& w, int x, int y) {
    const QImage img = BitmapToImage(w.dib);
    for (int dy = -1; dy < 10; ++dy)
        for (int dx = -1; dx < 14; ++dx)
            if (img.valid(x + dx, y + dy) && (QRgbToVbColor(img.pixel(x + dx, y + dy)) & 0xFFFFFF) == kRed) return true;
    return false;
}

}  // namespace

TEST(DrawMapPicture, RendersTheMapWithItsOverlaysIntoANewCentredWindow) {
    MapScope s;
    SetFastDrawEntry(nullptr);
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    // 320 x 220 cells of synthetic relief: two hills and a valley, shown in rainbow colours.
    const int w = 320, h = 220;
    ElevGrid.Resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double ax = (x - 210) / 55.0, ay = (y - 140) / 45.0, bx = (x - 90) / 40.0, by = (y - 70) / 35.0;
            ElevGrid.At(x, y) = static_cast<int16_t>(std::lround(
                100 + 1400 * std::exp(-(ax * ax + ay * ay)) + 900 * std::exp(-(bx * bx + by * by)) + 40 * std::sin(x / 9.0)));
        }
    MapHeader.MapDrawMode = 5;
    MapHeader.MapColorMinElev = 0;
    MapHeader.MapColorMaxElev = 1500;
    MapHeader.MapContours = 4;
    MapColorScale = 0;
    PrepareMapColors();
    MapLegendPos = 1;
    LastLegendKind = 0;
    QWidget notAPicture;

    EXPECT_TRUE(DrawMapPicture(&notAPicture));
    ASSERT_EQ(PictureWindows().size(), 1u);
    frmPic& win = *PictureWindows()[0];
    EXPECT_EQ(CurrentPicture.data(), &win);
    EXPECT_TRUE(DrawToNewPicture);
    EXPECT_EQ(BusyState, 0);
    EXPECT_TRUE(win.Picture1->isEnabled());
    ASSERT_NE(win.dib, nullptr);
    EXPECT_EQ(BitmapWidth(win.dib), w);
    EXPECT_EQ(BitmapHeight(win.dib), h);
    // Members of a map picture.
    EXPECT_EQ(win.Pictype, 1);
    EXPECT_EQ(win.Source, MapFileName);
    EXPECT_EQ(win.Mapmode, 5);
    EXPECT_EQ(win.lon1, -44.f);
    EXPECT_EQ(win.lat3, -23.f);
    EXPECT_EQ(win.maxx, 1500.f);
    EXPECT_EQ(win.c1, 4);
    EXPECT_TRUE(win.PicIsNew);
    // The legend and the label were drawn and made part of the bitmap.
    EXPECT_EQ(LastLegendKind, 1);
    EXPECT_TRUE(RedNear(win, w / 2, h / 2));
    EXPECT_EQ(BitmapToImage(win.dib).convertToFormat(QImage::Format_RGB32),
              win.Picture1->image().convertToFormat(QImage::Format_RGB32));
    // Centred in its 370 x 167 window: the visible bar half way (halves to even); the picture
    // is narrower than the window, so only the vertical bar shows.
    EXPECT_TRUE(win.HScroll1->isHidden());
    ASSERT_FALSE(win.VScroll1->isHidden());
    EXPECT_EQ(win.VScroll1->maximum(), h - win.InnerHeight());
    EXPECT_EQ(win.VScroll1->value(), int(RoundHalfEven(win.VScroll1->maximum() / 2.0)));
    EXPECT_TRUE(win.Picture1->image().save(QString::fromStdString(ArtifactDir() + "/drawmap_rainbow_picture.png")));
    EXPECT_TRUE(win.Frame()->grab().save(QString::fromStdString(ArtifactDir() + "/drawmap_picture_window.png")));
}

TEST(DrawMapPicture, TargetWindowByDrawToNewPicture) {
    MapScope s;
    frmPic* first = nullptr;
    ASSERT_TRUE(DrawMapPicture(nullptr));
    ASSERT_EQ(PictureWindows().size(), 1u);
    first = PictureWindows()[0];
    EXPECT_EQ(g_lib.calls, 1);
    // The temporary bitmap went to the private temporary folder and was deleted after loading.
    EXPECT_NE(g_lib.path.find("vntmp"), std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(g_lib.path)));

    struct Case {
        bool toNew;
        size_t windowsAfter;
    };
    const Case cases[] = {{false, 1}, {true, 2}};
    for (const Case& c : cases) {
        DrawToNewPicture = c.toNew;
        MapHeader.MapDrawMode = c.toNew ? 0 : 3;
        ASSERT_TRUE(DrawMapPicture(first)) << c.toNew;
        EXPECT_EQ(PictureWindows().size(), c.windowsAfter) << c.toNew;
        frmPic* drawn = CurrentPicture.data();
        EXPECT_EQ(drawn == first, !c.toNew);
        EXPECT_EQ(drawn->Mapmode, MapHeader.MapDrawMode);
        EXPECT_EQ(DrawToNewPicture, c.toNew);   // set for a new window, never cleared
        EXPECT_EQ(DibAt(*drawn, 0, 0), 60u * 0x010101u + 39u * 0x010101u);   // the ramp's north-west pixel
    }
}

TEST(DrawMapPicture, WhiteModeNeedsNoLibraryAndStillGetsTheObjects) {
    MapScope s;
    MapHeader.MapDrawMode = 6;
    SetFastDrawEntry(nullptr);
    Support().Unload();   // not even a library to call
    ASSERT_TRUE(DrawMapPicture(nullptr));
    frmPic& win = *CurrentPicture;
    ASSERT_NE(win.dib, nullptr);
    EXPECT_EQ(BitmapWidth(win.dib), 60);
    EXPECT_EQ(BitmapHeight(win.dib), 40);
    EXPECT_EQ(win.Mapmode, 6);
    EXPECT_EQ(win.lon2, -42.f);
    EXPECT_EQ(DibAt(win, 59, 0), 0xFFFFFFu);
    EXPECT_EQ(DibAt(win, 0, 39), 0xFFFFFFu);
    EXPECT_TRUE(RedNear(win, 30, 20));   // the label at 43 W, 22.5 S
    EXPECT_EQ(g_lib.calls, 0);
}

TEST(DrawMapPicture, NoBitmapFromTheLibraryStopsTheTask) {
    MapScope s;
    g_lib.writeFile = false;
    MapLegendPos = 1;
    MapHeader.MapDrawMode = 5;
    LastLegendKind = 0;
    EXPECT_FALSE(DrawMapPicture(nullptr));
    EXPECT_EQ(g_lib.calls, 1);
    EXPECT_EQ(StatusText(), L("Cancelado pelo usuário"));
    EXPECT_EQ(BusyState, 0);
    frmPic& win = *CurrentPicture;
    // Stamped with the map all the same, but empty: no overlays, nothing committed.
    EXPECT_EQ(win.Pictype, 1);
    EXPECT_EQ(win.lat1, -22.f);
    EXPECT_EQ(win.Source, MapFileName);
    EXPECT_EQ(win.dib, nullptr);
    EXPECT_EQ(LastLegendKind, 0);
    EXPECT_TRUE(win.Picture1->isEnabled());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(g_lib.path)));
}

TEST(ShowMapPicture, MakesTheNamedWindowOnceAndComposesIntoItAgain) {
    MapScope s;
    const std::string picture = TempPath("serra.bmp");   // no such file: the window stays for drawing
    DrawToNewPicture = true;
    ShowMapPicture(picture);
    ASSERT_EQ(PictureWindows().size(), 1u);
    frmPic& win = *PictureWindows()[0];
    EXPECT_EQ(win.Caption(), "..\\serra.bmp");
    EXPECT_EQ(CurrentPicture.data(), &win);
    EXPECT_FALSE(DrawToNewPicture);
    EXPECT_EQ(win.Pictype, 1);
    ASSERT_NE(win.dib, nullptr);

    // A new map made inside the extraction's task: the same window, found by its name in any case.
    DrawToNewPicture = true;
    MapHeader.MapDrawMode = 6;
    ASSERT_TRUE(BeginTask(4));
    ShowMapPicture(TempPath("SERRA.BMP"));
    // A step of the extraction: the extraction's task goes on, and the extraction ends it.
    EXPECT_NE(BusyState, 0);
    EXPECT_NE(LangToUtf8(StatusText()), "Finalizado.");
    EndTask();
    EXPECT_EQ(LangToUtf8(StatusText()), "Finalizado.");
    ASSERT_EQ(PictureWindows().size(), 1u);
    EXPECT_EQ(CurrentPicture.data(), &win);
    EXPECT_EQ(win.Mapmode, 6);
    EXPECT_FALSE(DrawToNewPicture);
    EXPECT_EQ(g_lib.calls, 1);
}
