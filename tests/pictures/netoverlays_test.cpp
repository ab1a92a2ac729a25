#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/picopen.h"
#include "pichost.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr int kW = 300, kH = 200;

// A white map picture of 300 x 200 pixels over 10..13 E, 49..51 N.
frmPic* MapPicture(int16_t kind = pictype::Map, const std::string& source = "") {
    frmPic* win = OpenPicture("", kind, false);
    win->Pictype = kind;
    win->Source = source;
    win->Picture1->SetPictureSize(kW, kH);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->SetBackColor(0xFFFFFF);
    win->Picture1->Cls();
    win->PicSet();
    win->lon1 = 10, win->lat1 = 51, win->lon2 = 13, win->lat2 = 51;
    win->lon3 = 13, win->lat3 = 49, win->lon4 = 10, win->lat4 = 49;
    return win;
}

QImage SolidIcon(QColor c) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// Units and icons shared by the tests, with the overlay hooks installed.
struct NetEnv : PictureEnv {
    std::vector<QImage> icons{SolidIcon(Qt::blue), SolidIcon(Qt::magenta)};
    NetEnv() {
        NetOverlays() = NetOverlayHooks{};
        NetOverlays().icons = &icons;
        InstallNetOverlays();
        ShowMemberUnitsOnly = 0;
        AprsLog = 0;
        AprsMode = 0;
        UnitFontLarge = 0;
        InitNetTables(2, 8, 1);
        NetStyle = {175, 181, 129};
        // Unit u at 10.5 + 0.3 (u - 1) E, 50 N; styles by unit.
        const char* names[] = {"", "Centro", "Direita", "Esquerda", "Sete", "Sem nome", "A&B", "Icone", "Origem"};
        for (int u = 1; u <= 8; ++u) {
            Units[u].Lon = 10.5f + 0.3f * float(u - 1);
            Units[u].Lat = u % 2 ? 50.5f : 49.5f;
            Units[u].Name = FixedWidthText(L(names[u]), UnitNameWidth);
            Units[u].ForeColor = 0x000000;
            Units[u].BackColor = 0x00FFFF;   // yellow labels
            SetUnitIcon(static_cast<int16_t>(u), 0);   // a cross, no icon
        }
        Units[1].Style = 0 << 1;
        Units[2].Style = 1 << 1;
        Units[3].Style = 2 << 1;
        Units[4].Style = 7 << 1 | 1;   // any other position: at the point; transparent
        Units[5].Style = 0x80;         // no label
        Units[7].Style = 1 << 1;
        SetUnitIcon(7, 200);           // beyond the list: the last icon
        Units[8].Lon = 0;              // exactly (0, 0): never shown
        Units[8].Lat = 0;
    }
    ~NetEnv() {
        NetOverlays() = NetOverlayHooks{};
        SetClearOverlaysHook({});
    }
};

QPoint PixelOf(frmPic* w, int u) {
    float x = 0, y = 0;
    EXPECT_TRUE(LatLonToPixel(w->Georef(), Units[u].Lon, Units[u].Lat, x, y));
    return QPoint(int(x), int(y));
}

QRgb At(frmPic* w, QPoint p) { return w->Picture1->image().pixel(p) & 0xFFFFFF; }

void SaveArtifact(frmPic* w, const std::string& name) {
    EXPECT_TRUE(w->Picture1->screenImage(true).save(QString::fromStdString(ArtifactDir() + "/" + name)));
}

}  // namespace

TEST(NetOverlays, LabelsAndIconsSitWhereTheStyleBitsSay) {
    NetEnv env;
    frmPic* w = MapPicture();
    DrawUnits(0, 0);
    SaveArtifact(w, "netoverlays_units.png");
    const std::vector<UnitMark>& m = UnitMarksOf(*w);
    ASSERT_EQ(m.size(), Units.size());
    const QPoint p1 = PixelOf(w, 1), p2 = PixelOf(w, 2), p3 = PixelOf(w, 3), p4 = PixelOf(w, 4);
    // Centred, right, left, and position 7 at the point; labels start at the point without icon.
    EXPECT_TRUE(m[1].labelShown);
    EXPECT_LE(std::abs(m[1].labelRect.center().x() - p1.x()), 1);
    EXPECT_EQ(m[1].labelRect.top(), p1.y());
    EXPECT_EQ(m[2].labelRect.left(), p2.x());
    EXPECT_EQ(m[3].labelRect.left() + m[3].labelRect.width(), p3.x());
    EXPECT_EQ(m[4].labelRect.left(), p4.x());
    EXPECT_TRUE(m[1].opaque);
    EXPECT_FALSE(m[4].opaque);
    // No label, but its cross.
    EXPECT_FALSE(m[5].labelShown);
    EXPECT_EQ(At(w, PixelOf(w, 5) + QPoint(2, 0)), 0u);
    // "&" stays one character.
    EXPECT_EQ(m[6].caption, QStringLiteral("A&B"));
    // Icon centred on the point, label just under it, icon number clamped to the last icon.
    const QPoint p7 = PixelOf(w, 7);
    EXPECT_TRUE(m[7].iconShown);
    EXPECT_EQ(m[7].iconIndex, 1);
    EXPECT_EQ(m[7].iconTopLeft, p7 - QPoint(8, 8));
    EXPECT_EQ(m[7].labelRect.top(), p7.y() + 8);
    EXPECT_EQ(At(w, p7), QColor(Qt::magenta).rgb() & 0xFFFFFF);
    // Never at (0, 0).
    EXPECT_FALSE(m[8].labelShown || m[8].iconShown);
    // The opaque label background is painted into the picture (its bottom row: "Direita" has no descender).
    EXPECT_EQ(At(w, QPoint(m[2].labelRect.left() + 1, m[2].labelRect.bottom())), 0xFFFF00u);
    // The overlay shows the same marks over a clean picture.
    w->PicCls();
    EXPECT_EQ(At(w, QPoint(m[2].labelRect.left() + 1, m[2].labelRect.bottom())), 0xFFFFFFu);
    const QImage shown = w->Picture1->screenImage(true);
    EXPECT_EQ(shown.pixel(m[2].labelRect.left() + 1, m[2].labelRect.bottom()) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(shown.pixel(p7) & 0xFFFFFF, QColor(Qt::magenta).rgb() & 0xFFFFFF);
}

TEST(NetOverlays, ModesPaintCircleOrNothing) {
    NetEnv env;
    frmPic* w = MapPicture();
    const QImage before = w->Picture1->image().copy();
    DrawUnits(0, 3);
    EXPECT_EQ(w->Picture1->image(), before);     // marks only
    EXPECT_TRUE(UnitMarksOf(*w)[2].labelShown);
    DrawUnits(0, 2);
    const QPoint p1 = PixelOf(w, 1);
    EXPECT_EQ(At(w, p1), 0xFFFF00u);                 // filled with BackColor (yellow)
    EXPECT_EQ(At(w, p1 + QPoint(2, 0)), 0u);         // outlined in ForeColor
    EXPECT_EQ(At(w, p1 + QPoint(4, 0)), 0xFFFFFFu);  // radius 2
    // The label background is not painted in mode 2.
    const UnitMark& m2 = UnitMarksOf(*w)[2];
    EXPECT_EQ(At(w, QPoint(m2.labelRect.left() + 4, m2.labelRect.top() + 1)), 0xFFFFFFu);
    // Mode 1 clears first: the circles go, leaving what mode 0 paints on a clean picture.
    w->PicCls();
    DrawUnits(0, 0);
    const QImage painted = w->Picture1->image().copy();
    DrawUnits(0, 2);
    DrawUnits(0, 1);
    EXPECT_EQ(w->Picture1->image(), painted);
}

TEST(NetOverlays, MemberFilterAndPictureKinds) {
    NetEnv env;
    frmPic* map = MapPicture();
    frmPic* corners = MapPicture(pictype::FourCorners);
    frmPic* stereo = MapPicture(pictype::Map, "Stereo left");
    frmPic* view = MapPicture(pictype::View3D);
    ShowMemberUnitsOnly = 1;
    Nets[2].Flags = 0;
    NetRole(1, 1) = 0x80;   // member of visible network 1
    NetRole(2, 2) = 0x80;   // member of hidden network 2 only
    DrawUnits(0, 3);
    EXPECT_TRUE(UnitMarksOf(*map)[1].labelShown);
    EXPECT_FALSE(UnitMarksOf(*map)[2].labelShown);
    EXPECT_TRUE(UnitMarksOf(*corners)[1].labelShown);
    EXPECT_TRUE(UnitMarksOf(*stereo).empty());
    EXPECT_TRUE(UnitMarksOf(*view).empty());
    // One unit by number is never filtered, and the others keep their marks.
    DrawUnits(2, 3);
    EXPECT_TRUE(UnitMarksOf(*map)[2].labelShown);
    EXPECT_TRUE(UnitMarksOf(*map)[1].labelShown);
}

TEST(NetOverlays, ClearRemovesMarksControlsAndDrawing) {
    NetEnv env;
    frmPic* w = MapPicture();
    frmPic* bare = OpenPicture("", 1, false);   // no bitmap
    bare->Picture1->SetPictureSize(50, 50);
    DrawUnits(0, 0);
    w->Line1().visible = true;
    w->Shape1(3).visible = true;
    w->Line4(2).visible = true;
    const QPoint p5 = PixelOf(w, 5);
    ASSERT_EQ(At(w, p5 + QPoint(2, 0)), 0u);
    // Entering busy mode clears through the installed hook.
    ASSERT_TRUE(BeginTask(1));
    EndTask();
    EXPECT_TRUE(UnitMarksOf(*w).empty());
    EXPECT_FALSE(w->Line1().visible || w->Shape1(3).visible || w->Line4(2).visible);
    EXPECT_EQ(At(w, p5 + QPoint(2, 0)), 0xFFFFFFu);
    ClearNetOverlays();   // a window without a bitmap is passed over quietly
    EXPECT_TRUE(PicHooks().paintUnits && PicHooks().clearNetOverlays);
}

TEST(NetOverlays, ShowNetworkDrawsLinkClassesAndEmptiesTheStatus) {
    NetEnv env;
    frmPic* w = MapPicture();
    int evaluations = 0;
    NetOverlays().evaluateLinks = [&](int16_t allNets) {
        EXPECT_EQ(allNets, 0);
        ++evaluations;
        BeginTask(20);
        LinkStatus.Create(2, 8);
        LinkStatus.Set(1, 2, 1, 60);   // 1-2 green wide in network 1 ...
        LinkStatus.Set(2, 2, 1, 40);   // ... red in network 2, red switched off: stays green
        LinkStatus.Set(1, 4, 3, 50);   // 3-4 yellow dotted
    };
    NetStyle[0] &= 0x7F;
    double now = 100;
    SetBusyClock([&] { return now; });
    int autoOff = 0;
    NetOverlays().autoRedrawOff = [&] { ++autoOff; };
    ShowNetwork(0);
    SaveArtifact(w, "netoverlays_network.png");
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(LinkStatus.Nets(), 0);
    EXPECT_EQ(autoOff, 0);
    const QPoint a = PixelOf(w, 1), b = PixelOf(w, 2), c = PixelOf(w, 3), d = PixelOf(w, 4);
    const QPoint mid = (a + b) / 2, mid34 = (c + d) / 2;
    EXPECT_EQ(At(w, mid), 0x00FF00u);
    // Yellow on the dotted line near its middle (one of two neighbours).
    const bool yellow = At(w, mid34) == 0xFFFF00u || At(w, mid34 + QPoint(1, 0)) == 0xFFFF00u ||
                        At(w, mid34 + QPoint(0, 1)) == 0xFFFF00u;
    EXPECT_TRUE(yellow);
    // Units are drawn over the links.
    EXPECT_TRUE(UnitMarksOf(*w)[1].labelShown);
    // Mode 2: links only, marks hidden; a drawing longer than 15 s switches the redraw off.
    NetOverlays().evaluateLinks = [&](int16_t) {
        BeginTask(20);
        now += 16;
    };
    ShowNetwork(2);
    EXPECT_TRUE(UnitMarksOf(*w).empty());
    EXPECT_EQ(autoOff, 1);
    EXPECT_EQ(BusyState, 0);
    SetBusyClock(nullptr);
}

TEST(NetOverlays, StopDuringTheEvaluationDrawsNoUnits) {
    NetEnv env;
    frmPic* w = MapPicture();
    NetOverlays().evaluateLinks = [](int16_t) {
        BeginTask(20);
        BusyState = 0;   // the user pressed Stop
    };
    ShowNetwork(0);
    EXPECT_TRUE(UnitMarksOf(*w).empty());
    EXPECT_EQ(BusyState, 0);
}
