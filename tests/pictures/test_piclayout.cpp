/*
 * Drives real picture windows through opening, layout, cloning, overlays and the world map, then
 * reads back their geometry, members and pixels. The windows come from OpenPicture or
 * WorldMapWindow, and LayoutPictureWindow places the picture box and scroll bars from the window
 * and picture sizes. Much of the result travels through shared state: the window list, the current
 * picture, the world map mode, the PNG settings and the program folder. The program folder has to
 * be set before a world map is asked for and is cleared again afterwards. Some tests also save
 * pictures for viewing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

#include "core/supportlib.h"
#include "pichost.h"
#include "picturetest.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A top-level picture window with an inner area of w x h and a picture box of pw x ph.
frmPic* Sized(int w, int h, int pw, int ph, bool withBitmap = true) {
    // The sizes and the bitmap have to be in place before the layout call, which works from them.
    // Without a bitmap the bars stay hidden even when the picture is too large, so withBitmap lets
    // a test look at that case alone.
    frmPic* win = OpenPicture("", 1, false);
    win->resize(w, h);
    win->Picture1->SetPictureSize(pw, ph);
    if (withBitmap) win->dib = AllocBitmap(pw, ph);
    LayoutPictureWindow(*win);
    return win;
}

// A synthetic map picture: graded relief with a river and a road.
QImage SyntheticMap(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A slope that starts again at 0 after 255. The divisions keep the colours in range:
            // the largest values are 90 + 85, 140 + 63 and 70 + 51, so no channel exceeds 255.
            const int v = (x * 3 + y * 2) % 256;
            img.setPixel(x, y, qRgb(90 + v / 3, 140 + v / 4, 70 + v / 5));
        }
    QPainter p(&img);
    p.setPen(QPen(QColor(40, 90, 220), 4));
    p.drawLine(0, h / 3, w, h / 2);
    p.setPen(QPen(QColor(200, 40, 40), 2));
    p.drawLine(w / 4, 0, w / 2, h);
    return img;
}

}  // namespace

TEST(Layout, ViewportBarsAndCornerBox) {
    PictureEnv env(false);
    // The picture fits, so no bar is needed and it is centred: (1000 - 800) / 2 = 100 and (700 -
    // 600) / 2 = 50.
    frmPic* a = Sized(1000, 700, 800, 600);
    EXPECT_TRUE(a->HScroll1->isHidden());
    EXPECT_TRUE(a->VScroll1->isHidden());
    EXPECT_TRUE(a->Picture2->isHidden());
    EXPECT_EQ(a->Picture1->pos(), QPoint(100, 50));

    // The picture is too large both ways. Each bar takes 17 pixels, leaving a view of 683 x 483,
    // and the scroll range is what remains hidden: 800 - 683 = 117 and 600 - 483 = 117. The corner
    // box fills the 17 x 17 square where the bars would meet.
    frmPic* b = Sized(700, 500, 800, 600);
    EXPECT_FALSE(b->HScroll1->isHidden());
    EXPECT_FALSE(b->VScroll1->isHidden());
    EXPECT_EQ(b->HScroll1->geometry(), QRect(0, 483, 683, 17));
    EXPECT_EQ(b->VScroll1->geometry(), QRect(683, 0, 17, 483));
    EXPECT_EQ(b->HScroll1->maximum(), 117);
    EXPECT_EQ(b->VScroll1->maximum(), 117);
    EXPECT_EQ(b->HScroll1->pageStep(), 10);
    EXPECT_FALSE(b->Picture2->isHidden());
    EXPECT_EQ(b->Picture2->geometry(), QRect(683, 483, 17, 17));
    EXPECT_EQ(PictureWindowState, 0);

    // Only the horizontal bar: a scrolled-in left edge stays, the top is centred above the bar.
    frmPic* c = Sized(700, 600, 800, 300);
    c->Picture1->move(-30, 0);
    LayoutPictureWindow(*c);
    EXPECT_FALSE(c->HScroll1->isHidden());
    EXPECT_TRUE(c->VScroll1->isHidden());
    EXPECT_TRUE(c->Picture2->isHidden());
    EXPECT_EQ(c->Picture1->pos(), QPoint(-30, 142));   // (583 - 300) / 2 = 141.5, halves to even
    // Scrolling moves the picture box the opposite way, so the value 50 puts its left edge at -50.
    c->HScroll1->setValue(50);
    EXPECT_EQ(c->Picture1->x(), -50);

    // Without a bitmap the bars get their geometry but stay hidden.
    frmPic* d = Sized(700, 500, 800, 600, false);
    EXPECT_TRUE(d->HScroll1->isHidden());
    EXPECT_TRUE(d->VScroll1->isHidden());
    // The range is worked out as for a window with a bitmap; only the showing of the bars depends
    // on it.
    EXPECT_EQ(d->HScroll1->maximum(), 117);
}

TEST(Layout, CloneAndOverlay) {
    PictureEnv env;
    frmPic* src = OpenPicture("", 1, false);
    src->Source = "mapa.map";
    src->filename = "/maps/area.bmp";
    src->lon1 = -44, src->lat1 = -22, src->lon2 = -43, src->lat2 = -22;
    src->lon3 = -43, src->lat3 = -23, src->lon4 = -44, src->lat4 = -23;
    src->Mapmode = 4;
    // Each member gets a value of its own, so that a copy into the wrong member shows up below.
    src->minx = 300, src->maxx = 1200, src->light = 90, src->con = 40, src->bri = 60;
    src->c1 = 2, src->adjust = 1, src->city = 1, src->hmin = 280, src->hmax = 1300, src->hmoy = 700;
    src->ObjDrive = "/objetos/";
    src->amplx = 3;
    src->Picture1->SetPictureSize(120, 80);

    frmPic* c = ClonePicture(*src);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(CurrentPicture.data(), c);
    EXPECT_EQ(c->Source, "mapa.map");
    EXPECT_EQ(c->Pictype, 1);
    EXPECT_EQ(c->lat3, -23.0f);
    // How the map was drawn goes with the clone, so that its side file recomposes the same map;
    // the object folder and the 3D members do not.
    EXPECT_EQ(c->Mapmode, 4);
    EXPECT_EQ(c->minx, 300.f);
    EXPECT_EQ(c->maxx, 1200.f);
    EXPECT_EQ(c->light, 90.f);
    EXPECT_EQ(c->con, 40.f);
    EXPECT_EQ(c->bri, 60.f);
    EXPECT_EQ(c->c1, 2);
    EXPECT_EQ(c->adjust, 1);
    EXPECT_EQ(c->city, 1);
    EXPECT_EQ(c->hmin, 280.f);
    EXPECT_EQ(c->hmax, 1300.f);
    EXPECT_EQ(c->hmoy, 700.f);
    EXPECT_EQ(c->ObjDrive, "");
    EXPECT_EQ(c->amplx, 0.f);
    // A clone of a clone: the same values.
    frmPic* cc = ClonePicture(*c);
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->Mapmode, 4);
    EXPECT_EQ(cc->maxx, 1200.f);
    EXPECT_EQ(cc->c1, 2);
    EXPECT_TRUE(c->PicIsNew);
    // The clone has a bitmap of its own, sized after the source's picture box, although the source
    // was never given one here.
    EXPECT_EQ(BitmapWidth(c->dib), 120);
    EXPECT_EQ(BitmapHeight(c->dib), 80);
    EXPECT_EQ(c->Picture1->Point(60, 40), 0x00FFFFFF);
    EXPECT_NE(c->filename, src->filename);

    // Set to the opposite of what an overlay needs, so that the checks below prove that
    // NewOverlayPicture changes them.
    PngWhiteTransparent = false;
    PngOpacity = 10;
    frmPic* o = NewOverlayPicture(*src);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(CurrentPicture.data(), o);
    // The name is built from the source's file name: the folder goes, "W_" comes in front and the
    // extension becomes png. With several dots everything after the first is dropped, so
    // "map.old.bmp" gives "W_map.png".
    EXPECT_EQ(o->filename, "W_area.png");
    EXPECT_EQ(o->Caption(), "W_area.png");
    EXPECT_EQ(o->Pictype, 1);
    EXPECT_EQ(o->lon2, -43.0f);
    EXPECT_TRUE(PngWhiteTransparent);
    EXPECT_EQ(PngOpacity, 255);
    EXPECT_FALSE(PngOptimizePalette);
    EXPECT_EQ(env.pngShown, 1);
    EXPECT_EQ(OverlayName("map.old.bmp"), "W_map.png");
    EXPECT_EQ(OverlayName("noext"), "W_noext.png");

    const size_t before = PictureWindows().size();
    // Pictures of kinds 3 and 4 get no overlay. The window count is compared as well, because a
    // refusal must not leave a half-made window in the list.
    for (int16_t kind : {3, 4}) {
        src->Pictype = kind;
        EXPECT_EQ(NewOverlayPicture(*src), nullptr);
    }
    EXPECT_EQ(PictureWindows().size(), before);
}

TEST(WorldMap, BuiltInShowFocusAndSwap) {
    PictureEnv env;
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");
    // The count is compared with its value beforehand, since other tests may have opened windows
    // already.
    const int n = NewPictureCount;
    WorldMapWindow(false);
    ASSERT_EQ(PictureWindows().size(), 1u);
    frmPic* w = PictureWindows()[0];
    EXPECT_EQ(NewPictureCount, n + 1);
    EXPECT_EQ(w->Caption(), WorldMapTitle());
    EXPECT_EQ(w->filename, WorldMapTitle());
    EXPECT_EQ(w->Source, WorldMapTitle());
    EXPECT_EQ(w->Pictype, 1);
    EXPECT_EQ(w->lon1, -180.0f);
    EXPECT_EQ(w->lat3, -90.0f);
    EXPECT_EQ(BitmapWidth(w->dib), kWorldWidth);
    EXPECT_EQ(BitmapHeight(w->dib), kWorldHeight);
    EXPECT_TRUE(w->Picture1->Picture().isNull());
    EXPECT_FALSE(env.host.swapEnabled);

    // Shown again while minimised: restored, nothing new opened.
    w->SubWindow()->showMinimized();
    WorldMapWindow(false);
    EXPECT_EQ(PictureWindows().size(), 1u);
    EXPECT_FALSE(w->IsMinimised());

    // Swap without a world map file: the built-in picture opens again.
    WorldMapMode = 1;
    WorldMapWindow(true);
    // Qt destroys a widget released with deleteLater only when this event is delivered, and no
    // event loop runs here. After that w may point to a destroyed window, so it is only compared
    // as an address.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(PictureWindows().size(), 1u);
    EXPECT_NE(PictureWindows()[0], w);
    EXPECT_EQ(WorldMapMode, 1);
    EXPECT_FALSE(env.host.swapEnabled);

    // With wmap.jpg in the program folder the swap opens the file, captioned as the world map.
    const std::string prog = TempPath("wmapprog/");
    QDir().mkpath(QString::fromStdString(prog));
    // The small size identifies the file: a width of 72 in the new window's bitmap cannot come
    // from the built-in map.
    ASSERT_TRUE(SyntheticMap(72, 36).save(QString::fromStdString(prog + "wmap.jpg")));
    SetProgramFolder(prog);
    WorldMapWindow(true);
    SetProgramFolder("");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(PictureWindows().size(), 1u);
    frmPic* f = PictureWindows()[0];
    EXPECT_EQ(WorldMapMode, 2);
    EXPECT_TRUE(env.host.swapEnabled);
    EXPECT_EQ(f->Caption(), WorldMapTitle());
    EXPECT_EQ(f->filename, prog + "wmap.jpg");
    // The built-in map has Pictype 1, while the same view opened from a file has 0, even though
    // both carry the world map's title.
    EXPECT_EQ(f->Pictype, 0);
    EXPECT_EQ(BitmapWidth(f->dib), 72);
}

TEST(WorldMap, BuiltInPictureHasLandAndWaterWhereTheyAre) {
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");
    EXPECT_EQ(BuiltInWorldPictureWarning(), "");
    const QImage img = BuiltInWorldPicture();
    // Cleared before the first assertion that can leave the test, so the folder does not stay set
    // for later tests.
    SetProgramFolder("");
    ASSERT_EQ(img.size(), QSize(kWorldWidth, kWorldHeight));
    // Half a degree a pixel, pixel centres on the half-degree grid from 180 W and 90 N. Probes lie
    // off the graticule (every 15 degrees) and the tropics, well inside the land or water named.
    const struct {
        const char* what;
        double lon, lat;
        bool land;
    } probes[] = {
        {"Sicily", 14.2, 37.5, true},        {"Sardinia", 9.0, 40.0, true},
        {"Corsica", 9.1, 42.2, true},        {"Cyprus", 33.0, 35.0, true},
        {"Taiwan", 121.0, 23.8, true},       {"Hainan", 109.7, 19.2, true},
        {"Sakhalin", 142.8, 50.5, true},     {"Newfoundland", -56.0, 48.7, true},
        {"Sulawesi", 120.2, -2.0, true},     {"Jamaica", -77.5, 18.0, true},
        {"Italy near Rome", 13.0, 42.5, true}, {"Sweden", 16.0, 64.0, true},
        {"Korea", 127.5, 37.0, true},        {"Indochina", 104.0, 15.5, true},
        {"Antarctica", 40.0, -80.0, true},   {"the South Pole", 10.0, -89.5, true},
        {"Rio de Janeiro's hinterland", -43.5, -22.5, true},
        {"Lake Victoria", 33.0, -1.0, false}, {"Lake Superior", -87.5, 47.6, false},
        {"Lake Baikal", 108.0, 53.3, false}, {"Caspian Sea", 51.0, 42.0, false},
        {"Tyrrhenian Sea", 12.0, 40.0, false}, {"Gulf of Bothnia", 20.5, 62.5, false},
        {"Yellow Sea", 123.5, 36.0, false},  {"Adriatic Sea", 15.5, 43.0, false},
        {"Gulf of Thailand", 101.5, 10.0, false}, {"Sea of Japan", 134.0, 40.0, false},
        {"Taiwan Strait", 119.5, 24.0, false}, {"Atlantic", -32.0, 31.0, false},
        {"Pacific", -140.0, 2.0, false},     {"Indian Ocean", 80.0, -20.0, false},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.what);
        // Two pixels per degree, counted from 180 W and 90 N. Sicily at 14.2 E, 37.5 N gives x =
        // 388.4, rounded to 388, and y = 105.
        const int x = static_cast<int>(std::lround((p.lon + 180) * 2)), y = static_cast<int>(std::lround((90 - p.lat) * 2));
        const QRgb c = img.pixel(x, y);
        // Land is green (more green than blue), water blue.
        EXPECT_EQ(qGreen(c) > qBlue(c), p.land) << qRed(c) << "," << qGreen(c) << "," << qBlue(c);
    }
    EXPECT_TRUE(img.save(QString::fromStdString(ArtifactDir() + "/world_map_builtin.png")));
}

TEST(Screenshots, MapPictureAndWorldMap) {
    PictureEnv env;
    env.host.area.resize(900, 640);
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");

    frmPic* map = OpenPicture("", 1, false);
    map->SetCaption("..\\synthetic.bmp");
    map->Picture1->SetPictureSize(520, 380);
    map->Picture1->SetPicture(SyntheticMap(520, 380));
    map->PicSet();
    // Smaller than the 520 x 380 picture, so both scroll bars appear in the saved image.
    map->SubWindow()->setGeometry(10, 10, 420, 300);
    // The two lines end at 379 and 519, the last row and column of the picture, and so cross it
    // completely.
    map->Line1() = LineControl{200, 0, 200, 379, 0x000000FF, 1, draw::Dot, draw::CopyPen, true};
    map->Line2() = LineControl{0, 150, 519, 150, 0x000000FF, 1, draw::Dot, draw::CopyPen, true};
    map->Picture1->UpdateOverlays();
    LayoutPictureWindow(*map);
    map->PicCentre();

    WorldMapWindow(false);
    frmPic* world = PictureWindows().back();
    world->SubWindow()->setGeometry(60, 120, 760, 420);
    // Lets the pending layout and paint events run first, or the grab below could catch windows
    // that are not finished.
    QCoreApplication::processEvents();

    const QImage area = env.host.area.grab().toImage();
    ASSERT_FALSE(area.isNull());
    EXPECT_TRUE(area.save(QString::fromStdString(ArtifactDir() + "/picture_windows.png")));
    // Taken from the picture box itself, so its width is that of the whole world map and not of
    // the part the window shows.
    const QImage worldOnly = world->Picture1->screenImage(true);
    EXPECT_EQ(worldOnly.width(), kWorldWidth);
    EXPECT_TRUE(worldOnly.save(QString::fromStdString(ArtifactDir() + "/world_map.png")));
    const QImage mapOnly = map->grab().toImage();
    EXPECT_TRUE(mapOnly.save(QString::fromStdString(ArtifactDir() + "/map_picture_window.png")));
    SetProgramFolder("");
}
