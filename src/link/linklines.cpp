#include "link/linklines.h"

#include <QPointer>
#include <cmath>
#include <stdexcept>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/objects.h"

namespace vantrel {

namespace {

constexpr double kStrokePx = 30;
constexpr double kStrokeTurnRad = 2.7;

bool ValidUnit(int16_t u) { return u >= 1 && u < static_cast<int>(Units.size()); }

int Px(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(RoundHalfEven(std::clamp(v, -1.0e8, 1.0e8)));
}

void Place(LineControl& l, QPointF a, QPointF b) {
    l.x1 = Px(a.x());
    l.y1 = Px(a.y());
    l.x2 = Px(b.x());
    l.y2 = Px(b.y());
}

bool Project3D(frmPic& pic, float lon, float lat, float alt, float& x, float& y) {
    return NetOverlays().latLonToPixel3D && NetOverlays().latLonToPixel3D(pic, lon, lat, alt, x, y);
}

// Mast from the ground to 1.5 times the network altitude and the name box above it.
void DrawMastAndName(frmPic& pic, const UnitRecord& u) {
    PictureBox& box = *pic.Picture1;
    float gx = 0, gy = 0, tx = 0, ty = 0;
    Project3D(pic, u.Lon, u.Lat, u.Elev, gx, gy);
    Project3D(pic, u.Lon, u.Lat, 1.5f * NetAltitude, tx, ty);
    box.SetDrawStyle(draw::Solid);
    box.SetDrawMode(draw::CopyPen);
    box.SetDrawWidth(3);
    DrawGdiLine(box, gx, gy, tx, ty, static_cast<uint32_t>(u.BackColor));
    box.SetDrawWidth(1);
    const std::string name = TrimText(u.Name);
    const double w = box.TextWidth(name), h = box.TextHeight(name);
    const double left = tx - w / 2, top = ty - h;
    box.Line(left + w, top + h - 1, left, top, static_cast<uint32_t>(u.BackColor), lineflag::BoxFilled);
    box.SetForeColor(static_cast<uint32_t>(u.ForeColor));
    box.SetCurrentX(left);
    box.SetCurrentY(top);
    box.Print(name, true);
}

}  // namespace

LinkArrow LinkArrowGeometry(QPointF a, QPointF b) {
    const double angle = VectorAngle(b.x() - a.x(), a.y() - b.y());
    LinkArrow r;
    r.mid = QPointF((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    r.p1 = QPointF(r.mid.x() + kStrokePx * std::cos(angle - kStrokeTurnRad),
                   r.mid.y() - kStrokePx * std::sin(angle - kStrokeTurnRad));
    r.p2 = QPointF(r.mid.x() + kStrokePx * std::cos(angle + kStrokeTurnRad),
                   r.mid.y() - kStrokePx * std::sin(angle + kStrokeTurnRad));
    return r;
}

void HideLinkLine(QWidget* window) {
    auto* pic = qobject_cast<frmPic*>(window);
    if (!pic || !pic->Picture1) return;
    for (int i = 0; i < 6; ++i) pic->Line4(i).visible = false;
    pic->Picture1->UpdateOverlays();
}

void DrawLinkLine(QWidget* window, int16_t unitA, int16_t unitB, uint32_t colour) {
    auto* pic = qobject_cast<frmPic*>(window);
    if (!pic || !pic->Picture1) return;
    HideLinkLine(pic);
    if (!ValidUnit(unitA) || !ValidUnit(unitB)) return;
    try {
        const UnitRecord& ua = Units[static_cast<size_t>(unitA)];
        const UnitRecord& ub = Units[static_cast<size_t>(unitB)];
        const bool view3d = pic->Pictype == pictype::View3D;
        float xA = 0, yA = 0, xB = 0, yB = 0;
        bool ok;
        if (view3d) {
            ok = Project3D(*pic, ua.Lon, ua.Lat, NetAltitude, xA, yA) && Project3D(*pic, ub.Lon, ub.Lat, NetAltitude, xB, yB);
        } else {
            const PictureGeoref geo = pic->Georef();
            ok = LatLonToPixel(geo, ua.Lon, ua.Lat, xA, yA) && LatLonToPixel(geo, ub.Lon, ub.Lat, xB, yB);
        }
        if (!ok) return;
        const QPointF a(xA, yA), b(xB, yB);
        const LinkArrow arrow = LinkArrowGeometry(a, b);
        Place(pic->Line4(0), a, b);
        Place(pic->Line4(3), a, b);
        Place(pic->Line4(1), arrow.mid, arrow.p1);
        Place(pic->Line4(4), arrow.mid, arrow.p1);
        Place(pic->Line4(2), arrow.mid, arrow.p2);
        Place(pic->Line4(5), arrow.mid, arrow.p2);
        const bool outline = (NetStyle[2] & 1) != 0;
        for (int i = 3; i <= 5; ++i) pic->Line4(i).visible = outline;
        for (int i = 0; i <= 2; ++i) {
            pic->Line4(i).colour = colour;
            pic->Line4(i).visible = true;
            pic->Line4ToFront(i);
        }
        pic->Picture1->UpdateOverlays();
        if (view3d) {
            DrawMastAndName(*pic, ua);
            DrawMastAndName(*pic, ub);
        }
    } catch (const std::exception&) {
        // A failing step ends the drawing on this picture only.
    }
}

void DrawLinkLines(int16_t unitA, int16_t unitB, uint32_t colour) {
    for (frmPic* pic : PictureWindows()) {
        QPointer<frmPic> alive(pic);
        if (alive) DrawLinkLine(pic, unitA, unitB, colour);
    }
    DrawUnits(unitA, 3);
    DrawUnits(unitB, 3);
}

void InstallLinkLines() {
    NetOverlays().hideLinkLine = [](frmPic& pic) { HideLinkLine(&pic); };
}

}  // namespace vantrel
