// The stereo picture: the parallax scale, the marks' placement, parallax limits and hiding on
// other windows, and a whole stereo picture made from a map picture by the support library
// (new window, corners, source text, the red/blue drawing shown and kept, never taken as a map
// picture); a picture the library did not draw or that was stopped is not kept.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <string>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/supportlib.h"
#include "core/supportoverride.h"
#include "core/text.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"
#include "view3d/mappicture.h"
#include "view3d/stereo.h"
#include "vnwdlx32/draw.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

TEST(Stereo, ParallaxScaleOfTheColourScale) {
    EXPECT_FLOAT_EQ(StereoScale(100, 1100), 0.01f);
    EXPECT_FLOAT_EQ(StereoScale(1100, 100), 0.01f);
    EXPECT_FLOAT_EQ(StereoScale(250, 250), 10.0f);
    EXPECT_FLOAT_EQ(StereoScale(0, 0.5f), 10.0f);
}

// The centre of a mark: its left and top plus half its side (9 or 11 pixels).
int CentreX(const ShapeControl& s) { return s.left + s.width / 2; }
int CentreY(const ShapeControl& s) { return s.top + s.height / 2; }

TEST(Stereo, MarksStandPApartAroundThePointAndFollowTheKeys) {
    test::PictureEnv env;
    frmPic* pic = OpenPicture("", 1, false);
    pic->Source = "Stereo - " + L("Visão estereoscópica (Vermelho e Azul)");
    struct Case {
        float parallax;
        int redDx, cyanDx;
    } cases[] = {{0, 0, 0}, {5, 3, -2}, {-3, -1, 2}, {4, 2, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parallax);
        StereoMarks = StereoMarkState{0, 0, c.parallax};
        MoveStereoMarks(*pic, 40, 30, 0, false);
        EXPECT_EQ(StereoMarks.parallax, c.parallax);  // an absolute move keeps the parallax
        EXPECT_EQ(CentreX(pic->Shape1(0)), 40 + c.redDx);
        EXPECT_EQ(CentreX(pic->Shape1(1)), 40 + c.cyanDx);
        EXPECT_EQ(CentreX(pic->Shape1(3)), CentreX(pic->Shape1(1)));  // each framed by the other colour
        EXPECT_EQ(CentreX(pic->Shape1(2)), CentreX(pic->Shape1(0)));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(CentreY(pic->Shape1(i)), 30) << i;
            EXPECT_TRUE(pic->Shape1(i).visible) << i;
        }
    }
    // The keypad keys step the parallax within -10 .. 30; a relative move shifts the point.
    StereoMarks = StereoMarkState{10, 10, 29};
    MoveStereoMarks(*pic, 0, 0, 1, true);
    MoveStereoMarks(*pic, 0, 0, 1, true);
    EXPECT_EQ(StereoMarks.parallax, 30);
    StereoMarks.parallax = -9;
    MoveStereoMarks(*pic, 2, -3, -1, true);
    MoveStereoMarks(*pic, 0, 0, -1, true);
    EXPECT_EQ(StereoMarks.parallax, -10);
    EXPECT_EQ(StereoMarks.x, 12);
    EXPECT_EQ(StereoMarks.y, 7);

    // Any other window: the marks go away and the state stays.
    frmPic* other = OpenPicture("", 1, false);
    other->Source = "mapa.map";
    for (int i = 0; i < 4; ++i) other->Shape1(i).visible = true;
    MoveStereoMarks(*other, 99, 99, 0, false);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(other->Shape1(i).visible) << i;
    EXPECT_EQ(StereoMarks.x, 12);
}

// A 121 x 81 grid of 12 km with a ridge across it and a checkered map picture fitting it, the
// active window; the support library loaded.
struct StereoMap {
    test::PictureEnv env;
    frmPic* map = nullptr;
    StereoMap() {
        EXPECT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
        ElevGrid.Resize(121, 81);
        for (int y = 0; y < 81; ++y)
            for (int x = 0; x < 121; ++x)
                ElevGrid.At(x, y) = static_cast<int16_t>(200 + 600 * std::exp(-std::pow((x - 60) / 12.0, 2)));
        MapHeader = MapHeaderRecord();
        MapHeader.MapCenterLon = -43;
        MapHeader.MapCenterLat = -22;
        MapHeader.MapSizeKm = 12;
        MapHeader.MapColorMinElev = 200;
        MapHeader.MapColorMaxElev = 800;
        ComputeMapCorners(MapHeader);
        map = OpenPicture("", 1, false);
        map->Pictype = 1;
        map->lon1 = MapCorners.lon1, map->lat1 = MapCorners.lat1;
        map->lon2 = MapCorners.lon2, map->lat2 = MapCorners.lat2;
        map->lon3 = MapCorners.lon3, map->lat3 = MapCorners.lat3;
        map->lon4 = MapCorners.lon4, map->lat4 = MapCorners.lat4;
        map->Source = "serra.map";
        map->Picture1->SetPictureSize(ElevGrid.UBoundX(), ElevGrid.UBoundY());
        QImage& drawn = map->Picture1->image();
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                drawn.setPixel(x, y, (x / 10 + y / 10) % 2 ? qRgb(230, 230, 230) : qRgb(40, 40, 40));
        env.host.area.setActiveSubWindow(map->SubWindow());
    }
    ~StereoMap() {
        ClearSupportEntryOverrides();
        test::ScriptedUi().yieldAction = nullptr;
        ElevGrid.Resize(1, 1);
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
    }
};

// The window as the user sees it, and where the picture box's pixel (0, 0) lies in it.
QImage Grab(frmPic& w, QPoint& boxOrigin) {
    boxOrigin = w.Picture1->mapTo(&w, QPoint(0, 0));
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(Stereo, PictureOfTheMapInANewWindow) {
    StereoMap m;
    frmPic* map = m.map;
    const QImage& drawn = map->Picture1->image();

    StereoPicture();
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(StatusText(), L("Finalizado."));
    frmPic* stereo = CurrentPicture.data();
    ASSERT_NE(stereo, nullptr);
    ASSERT_NE(stereo, map);
    EXPECT_EQ(stereo->Source, "Stereo - " + L("Visão estereoscópica (Vermelho e Azul)"));
    EXPECT_TRUE(IsStereoPicture(*stereo));
    EXPECT_EQ(stereo->lon2, map->lon2);
    EXPECT_EQ(stereo->lat4, map->lat4);
    // Kept as the window's picture and shown.
    ASSERT_NE(stereo->dib, nullptr) << "the drawing is the window's picture";
    EXPECT_FALSE(stereo->Picture1->isHidden());
    const QImage shown = stereo->Picture1->image();
    ASSERT_EQ(shown.size(), drawn.size());
    // On the ridge the eyes see different things (red against cyan); on the plain at the base
    // altitude they see the same grey. Read from the window itself.
    QPoint at;
    const QImage seen = Grab(*stereo, at);
    int apart = 0;
    for (int x = 50; x <= 70; ++x) {
        const QRgb p = seen.pixel(at + QPoint(x, 40));
        apart += qRed(p) != qGreen(p);
        EXPECT_EQ(qGreen(p), qBlue(p)) << x;
        EXPECT_EQ(p, shown.pixel(x, 40)) << x;
    }
    EXPECT_GT(apart, 4);
    const QRgb plain = seen.pixel(at + QPoint(2, 40));
    EXPECT_EQ(qRed(plain), qGreen(plain));
    EXPECT_EQ(qGreen(plain), qBlue(plain));
    ASSERT_TRUE(shown.save(QString::fromStdString(test::ArtifactDir() + "/view3d_stereo.png")));

    // A click's marks: a red and a cyan square around the point, drawn over the picture.
    StereoMarks = StereoMarkState{0, 0, 6};
    MoveStereoMarks(*stereo, 25, 45, 0, false);
    const QImage marked = Grab(*stereo, at);
    ASSERT_TRUE(marked.save(QString::fromStdString(test::ArtifactDir() + "/view3d_stereo_marks.png")));
    const ShapeControl& red = stereo->Shape1(0);
    const ShapeControl& cyan = stereo->Shape1(1);
    const QRgb onRed = marked.pixel(at + QPoint(red.left + red.width - 1, red.top + 4));
    const QRgb onCyan = marked.pixel(at + QPoint(cyan.left, cyan.top + 4));
    EXPECT_EQ(qRed(onRed), 255);
    EXPECT_EQ(qGreen(onCyan), 255);
    EXPECT_EQ(qBlue(onCyan), 255);
    EXPECT_NE(marked, seen);

    // The stereo window is never the map picture, even when active.
    m.env.host.area.setActiveSubWindow(stereo->SubWindow());
    EXPECT_TRUE(FindMapPicture());
    EXPECT_EQ(CurrentPicture.data(), map);
}

int32_t Top3dFails(const int16_t*, int32_t, int32_t, const uint32_t*, int32_t, int32_t, int32_t, uint32_t*, int32_t,
                   int32_t, int32_t, float, float) {
    return vnwdlx32::kDrawBadArguments;
}
int32_t Top3dOutOfMemory(const int16_t*, int32_t, int32_t, const uint32_t*, int32_t, int32_t, int32_t, uint32_t*,
                         int32_t, int32_t, int32_t, float, float) {
    return vnwdlx32::kDrawNoMemory;
}

TEST(Stereo, APictureNotDrawnIsNotKeptAndTheStatusSaysWhy) {
    struct Case {
        const char* what;
        QFunctionPointer entry;
        std::string status;
    } cases[] = {
        {"no top3d in the library", nullptr,
         L("Imagem estéreo não desenhada: função top3d não encontrada na VNWDLX32.DLL")},
        {"refused arguments", reinterpret_cast<QFunctionPointer>(&Top3dFails),
         L("Imagem estéreo não desenhada: erro -1 da VNWDLX32.DLL")},
        {"no memory", reinterpret_cast<QFunctionPointer>(&Top3dOutOfMemory),
         L("Imagem estéreo não desenhada: memória insuficiente")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StereoMap m;
        OverrideSupportEntry(Support(), "top3d", c.entry);
        StereoPicture();
        EXPECT_EQ(BusyState, 0);
        frmPic* stereo = CurrentPicture.data();
        ASSERT_NE(stereo, nullptr);
        ASSERT_NE(stereo, m.map);
        EXPECT_EQ(stereo->dib, nullptr);
        EXPECT_EQ(StatusText(), c.status);
    }
}

TEST(Stereo, AStoppedPictureStaysOnScreenUnkept) {
    StereoMap m;
    test::ScriptedUi().yieldAction = [] {
        if (BusyState == 12) BusyState = 0;
    };
    StereoPicture();
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(StatusText(), L("Cancelado pelo usuário"));
    frmPic* stereo = CurrentPicture.data();
    ASSERT_NE(stereo, m.map);
    EXPECT_EQ(stereo->dib, nullptr);
    EXPECT_FALSE(stereo->Picture1->isHidden());
}

TEST(Stereo, NoMapPictureMakesNoWindow) {
    test::PictureEnv env;
    ElevGrid.Resize(31, 31);
    MapHeader = MapHeaderRecord();
    MapHeader.MapSizeKm = 5;
    ComputeMapCorners(MapHeader);
    ScriptedUi().msgAnswers = {mb::No};  // "Compor uma ?" - no
    const size_t before = PictureWindows().size();
    SetStatusText(L("Pronto"));
    const int tasks = TopLevelTaskSerial();
    StereoPicture();
    EXPECT_EQ(PictureWindows().size(), before);
    EXPECT_EQ(BusyState, 0);
    // No task began, and none ends: no "Cancelado pelo usuário" for a question answered No.
    EXPECT_EQ(TopLevelTaskSerial(), tasks);
    EXPECT_EQ(StatusText(), L("Pronto"));
    ElevGrid.Resize(1, 1);
    MapHeader = MapHeaderRecord();
    MapCorners = MapCornersRecord();
}

}  // namespace
}  // namespace vantrel
