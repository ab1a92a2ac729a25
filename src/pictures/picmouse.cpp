/*
 * Turns mouse input on a picture into selections, panning, status line readouts, unit actions and
 * zoom windows. ConnectPictureMouse installs the handlers and offers each press to the unit marks
 * first; what they do not take goes to PicMouseDown. A press there sets the start of a selection,
 * PicMouseMove stretches and measures it, and a right press inside it can lead to ZoomSelection.
 * The state between events lives in the frmPic: SelFrom and SelTo, the visible flag of Shape2, the
 * pan start, and LastClick, which a press records for the double click that may follow.
 */
#include "pictures/picmouse.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "geo/postext.h"
#include "network/moveunit.h"
#include "network/nettables.h"
#include "pictures/cursorreadout.h"
#include "pictures/netoverlays.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "terrain/frmMapPro.h"

namespace vantrel {

// Index of the selected unit when exactly one is selected, otherwise 0. UnitLabelMouseDown works
// it out on a Shift-press and PicMouseDown measures from that unit.
int16_t SoleSelectedUnit = 0;

namespace {

// Most handlers compare the whole shift value with these, so a combination such as 3 counts as
// neither key.
constexpr int kShiftKey = 1, kCtrlKey = 2;
constexpr int kLeftButton = 1, kRightButton = 2;
constexpr double kEarthRadiusKm = 6367.0;
constexpr double kRadPerDeg = 3.14159265358979323846 / 180.0;

// Readout field bits of CursLabel.
constexpr int kFieldDms = 1, kFieldGrid = 2, kFieldPixel = 4, kFieldAltitude = 8;

// A coordinate rounded to a whole pixel, halves to even, kept inside the 32-bit range.
int32_t WholePixel(double v) {
    // NaN and infinity become 0 here, since the clamp below would let a NaN through to the cast.
    if (!std::isfinite(v)) return 0;
    const double r = RoundHalfEven(v);
    // Clamped before the cast, because converting a double outside the range of int32_t is
    // undefined in C++.
    return int32_t(std::clamp(r, -2147483648.0, 2147483647.0));
}

// A float as its shortest text of up to seven significant digits, "." as separator.
std::string NumberText(double v) {
    return FromQ(QString::number(v, 'g', 7));
}

bool TaskRunning() { return BusyState > 0; }

bool ObjectPicking() { return PicHooks().objectPickMode && PicHooks().objectPickMode(); }

// An installed hook replaces the module's own readout; the two are not both called. Cursor below
// chooses its source in the same way.
void CallCursorReadout(float lon, float lat) {
    if (PicHooks().cursorReadout)
        PicHooks().cursorReadout(lon, lat, false);
    else
        CursorReadout(lon, lat, false);
}

CursorState Cursor() {
    return PicHooks().cursorState ? PicHooks().cursorState() : CurrentCursorState();
}

// Hiding keeps the SelFrom and SelTo coordinates. Shape2's flag also serves as the sign that a
// selection exists, and the caller has to repaint the picture.
void HideSelection(frmPic& pic) {
    pic.Shape2().visible = false;
    pic.Line3().visible = false;
    pic.Line5().visible = false;
}

// The line keeps its direction, from the start point to the moving end, unlike the frame in
// Shape2, which is always stored from its top left corner.
void SetRubberBand(LineControl& line, const frmPic& pic) {
    line.x1 = pic.SelFromX;
    line.y1 = pic.SelFromY;
    line.x2 = pic.SelToX;
    line.y2 = pic.SelToY;
    line.visible = true;
}

// A scroll bar moved by delta when visible; a value outside its range leaves it alone.
void ScrollBy(QScrollBar* bar, double delta) {
    if (!bar || bar->isHidden()) return;
    const int32_t v = WholePixel(bar->value() + delta);
    // An overshoot is dropped rather than cut to the limit: a bar at 5 with minimum 0 and a delta
    // of -8 stays at 5.
    if (v < bar->minimum() || v > bar->maximum()) return;
    bar->setValue(v);
}

// The main window's inner size in pixels (its document area).
QSize MainInnerSize(const frmPic& pic) {
    // Takes the first size available: the document area's viewport, then the main window's
    // contents, and without either the picture's own frame.
    PictureHost* host = GetPictureHost();
    if (host && host->MdiArea()) return host->MdiArea()->viewport()->size();
    if (host && host->MainWindow()) return host->MainWindow()->contentsRect().size();
    return pic.Frame()->size();
}

}  // namespace

void ConnectPictureMouse(frmPic& pic) {
    frmPic* p = &pic;
    // Where the last press was: a double click is hit-tested there, as the press was.
    auto lastPress = std::make_shared<QPointF>();
    pic.Picture1->onMouseDown = [p, lastPress](int b, int s, double x, double y) {
        *lastPress = QPointF(x, y);
        // Unit icons and labels lie above the picture and take their presses first.
        bool onLabel = false;
        const int16_t u = UnitMarkAt(*p, float(x), float(y), onLabel);
        if (u > 0) {
            const UnitMark& m = UnitMarksOf(*p)[size_t(u)];
            if (onLabel)
                UnitLabelMouseDown(*p, u, b, s, float(x) - m.labelRect.left(), float(y) - m.labelRect.top());
            else
                UnitIconMouseDown(*p, u, b, s, float(x) - m.iconTopLeft.x(), float(y) - m.iconTopLeft.y());
            return;
        }
        PicMouseDown(*p, b, s, float(x), float(y));
    };
    pic.Picture1->onMouseMove = [p](int b, int s, double x, double y) { PicMouseMove(*p, b, s, float(x), float(y)); };
    pic.Picture1->onMouseUp = [p](int b, int s, double x, double y) { PicMouseUp(*p, b, s, float(x), float(y)); };
    pic.Picture1->onDblClick = [p, lastPress] {
        bool onLabel = false;
        if (const int16_t u = UnitMarkAt(*p, float(lastPress->x()), float(lastPress->y()), onLabel); u > 0) {
            // A double click on a unit ends here even without a hook, so it does not open the map
            // properties.
            if (PicHooks().unitDoubleClick) PicHooks().unitDoubleClick(u);
            return;
        }
        PicDblClick(*p);
    };
}

std::string SelectionMeasure(const frmPic& pic, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    // Widened to 64 bits, since the difference of two 32-bit coordinates can overflow 32 bits.
    const int64_t dx = int64_t(toX) - fromX, dy = int64_t(toY) - fromY;
    std::string text = L(" Seleção Largura=") + std::to_string(dx < 0 ? -dx : dx) + " Altura=" +
                       std::to_string(dy < 0 ? -dy : dy);
    const PictureGeoref g = pic.Georef();
    float lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
    // Without a position for both ends, only the width and height in pixels are reported.
    if (!PixelToLatLon(g, float(fromX), float(fromY), lon1, lat1)) return text;
    if (!PixelToLatLon(g, float(toX), float(toY), lon2, lat2)) return text;
    // Great-circle angle by the haversine formula, radians.
    const double la1 = lat1 * kRadPerDeg, la2 = lat2 * kRadPerDeg;
    const double lo1 = lon1 * kRadPerDeg, lo2 = lon2 * kRadPerDeg;
    const double sLat = std::sin((la1 - la2) / 2), sLon = std::sin((lo1 - lo2) / 2);
    // The angle d times the earth radius gives kilometres: two points one degree apart have d =
    // 0.0174533, which is 111.125 km.
    const double d = 2 * ArcSin(std::sqrt(sLat * sLat + std::cos(la1) * std::cos(la2) * sLon * sLon));
    // With both ends at the same position there is no direction, and the azimuth would divide by
    // sin(d) = 0.
    if (d > 0) {
        // Azimuth of the end seen from the start, from the spherical triangle with the pole.
        const double c1 = (90.0 - lat1) * kRadPerDeg, c2 = (90.0 - lat2) * kRadPerDeg;
        // The first argument is the cosine of the azimuth and the second its sine. One degree due
        // east along the equator gives 0 and 1, an azimuth of 90 degrees.
        const double az = AngleDeg((std::cos(c2) - std::cos(c1) * std::cos(d)) / std::sin(c1) / std::sin(d),
                                   std::sin(c2) / std::sin(d) * std::sin(lo2 - lo1));
        text += L(" Distância=") + FormatSigned(d * kEarthRadiusKm, "0.000") + "km Az=" +
                FormatSigned(az, "0.0") + DegreeSign;
    }
    return text;
}

std::string MouseReadoutText(frmPic& pic, float x, float y) {
    float lon = 0, lat = 0;
    if (!PixelToLatLon(pic.Georef(), x, y, lon, lat)) return {};
    // Empty text also means that the position is the one shown last, which spares the altitude
    // lookup and lets PicMouseMove leave the status line alone.
    if (lon == pic.LastShownLon && lat == pic.LastShownLat) return {};
    const int fields = CursLabel;
    std::string text;
    if (fields & kFieldDms) text += LatToDms(lat) + " " + LonToDms(lon);
    if (fields & kFieldGrid) text += "  " + PositionText(lon, lat);
    if (fields & kFieldPixel)
        text += "  X=" + NumberText(x) + " Y=" + NumberText(pic.Picture1->ScaleHeight() - 1 - y);
    if (fields & kFieldAltitude) {
        // The interpolated altitude, or "sem dados" where it would rest on a cell without data.
        float elev = 0;
        const Ground g = MapGroundAt(lon, lat, 0, elev);
        if (g == Ground::Terrain) text += " " + NumberText(elev) + "m";
        else if (g == Ground::NoData) text += " " + NoGroundText();
    }
    pic.LastShownLon = lon;
    pic.LastShownLat = lat;
    return text;
}

void PicMouseDown(frmPic& pic, int button, int shift, float x, float y) {
    PictureHooks& hooks = PicHooks();
    pic.inFocus = true;
    // Ctrl only announces a pan, which PicMouseMove starts on the first move. Returning here keeps
    // the selection and LastClick as they were.
    if (shift == kCtrlKey) {
        pic.Picture1->setCursor(Qt::SizeAllCursor);
        return;
    }
    float lon = 0, lat = 0;
    // A press without a position on the map skips the whole selection part but still reaches the
    // stereo marks and LastClick below.
    if (PixelToLatLon(pic.Georef(), x, y, lon, lat)) {
        // A Shift-press measures from the sole selected unit to the press point.
        if (button == kLeftButton && shift == kShiftKey && SoleSelectedUnit > 0 &&
            size_t(SoleSelectedUnit) < Units.size()) {
            const UnitRecord& u = Units[size_t(SoleSelectedUnit)];
            float ux = 0, uy = 0;
            if (LatLonToPixel(pic.Georef(), u.Lon, u.Lat, ux, uy)) {
                pic.SelFromX = WholePixel(ux);
                pic.SelFromY = WholePixel(uy);
                pic.Shape2().visible = true;
                // Borrows the drag code to draw and measure from the unit to the press point.
                // Shift is passed as 0 and the button as left, so the call is treated as an
                // ordinary drag.
                PicMouseMove(pic, kLeftButton, 0, x, y);
                return;
            }
        }
        if (button == kRightButton && pic.Shape2().visible) {
            if (pic.Pictype != pictype::Map && pic.Pictype != pictype::FourCorners) return;
            // With Shift, the right press moves the end of the present selection here and keeps
            // its start.
            if (shift == kShiftKey) {
                PicMouseMove(pic, kLeftButton, 0, x, y);
                return;
            }
            const ShapeControl& box = pic.Shape2();
            // A right press outside the frame, or any answer but yes, leaves the selection
            // standing.
            if (x < box.left || x > box.left + box.width || y < box.top || y > box.top + box.height) return;
            const std::string question = L("Criar um \"zoom\" a partir da seleção ?");
            if (LangMsgBox(question, mb::YesNo) != mb::Yes) return;
            ZoomSelection(pic);
        }
        HideSelection(pic);
        SetStatusText("");
        // Start and end coincide, so a drag that follows measures from this press.
        pic.SelFromX = pic.SelToX = WholePixel(x);
        pic.SelFromY = pic.SelToY = WholePixel(y);
        CallCursorReadout(lon, lat);
        if (ObjectPicking()) pic.putWaypoint();
        pic.Picture1->update();
    }
    if (!TaskRunning() && hooks.moveStereoMarks) hooks.moveStereoMarks(pic, x, y, 0, false);
    // Button and keys in one number: a plain left press gives 10, a right press with Shift gives
    // 21.
    pic.LastClick = int16_t(button * 10 + shift);
}

void PicMouseMove(frmPic& pic, int button, int shift, float x, float y) {
    if (shift == kCtrlKey && button != 0) {
        // The first move with Ctrl only notes where the pan starts. Later moves scroll by start
        // minus present position: from 100 to 90 adds 10 to the horizontal bar.
        if (!pic.Panning) {
            pic.PanFromX = x;
            pic.PanFromY = y;
            pic.Panning = true;
            pic.Picture1->setCursor(Qt::SizeAllCursor);
        } else {
            ScrollBy(pic.HScroll1, double(pic.PanFromX) - x);
            ScrollBy(pic.VScroll1, double(pic.PanFromY) - y);
        }
        return;
    }
    if (pic.Picture1->cursor().shape() == Qt::SizeAllCursor) pic.Picture1->unsetCursor();
    // Cleared on a move without Ctrl or without a button, so the next pan takes a new start
    // instead of jumping from the old one.
    pic.Panning = false;
    if (ObjectPicking()) {
        ObjectEditorAccess* ed = PicHooks().objectEditor ? PicHooks().objectEditor() : nullptr;
        // While objects are picked, a drag may select only if the object editor exists and is
        // minimised.
        pic.SelectAllowed = ed && ed->Minimised();
    } else {
        pic.SelectAllowed = true;
    }

    // inFocus is set by a press on the picture, so a drag that began elsewhere does not select.
    if (button != 0 && pic.inFocus && pic.Pictype < pictype::View3D && !TaskRunning() && pic.SelectAllowed) {
        const double w = pic.Picture1->ScaleWidth(), h = pic.Picture1->ScaleHeight();
        // The end stays within the picture even when the mouse leaves it. The inner max keeps the
        // upper limit from falling below 0, which std::clamp does not allow.
        pic.SelToX = WholePixel(std::clamp(double(WholePixel(x)), 0.0, std::max(0.0, w)));
        pic.SelToY = WholePixel(std::clamp(double(WholePixel(y)), 0.0, std::max(0.0, h)));
        const int32_t dx = pic.SelToX - pic.SelFromX, dy = pic.SelToY - pic.SelFromY;
        // A drag of up to 3 pixels across and 5 down counts as a shaky click and removes the
        // selection; 4 across already draws one.
        if (std::abs(dx) <= 3 && std::abs(dy) <= 5) {
            pic.SelectionText.clear();
            HideSelection(pic);
        } else {
            ShapeControl& box = pic.Shape2();
            // The frame needs its smaller coordinate: a drag from 100 to 60 gives dx = -40, so
            // left is 60 and width 40.
            box.left = dx <= 0 ? pic.SelToX : pic.SelFromX;
            box.top = dy <= 0 ? pic.SelToY : pic.SelFromY;
            box.width = std::abs(dx);
            box.height = std::abs(dy);
            box.visible = true;
            SetRubberBand(pic.Line3(), pic);
            SetRubberBand(pic.Line5(), pic);
            pic.SelectionText = SelectionMeasure(pic, pic.SelFromX, pic.SelFromY, pic.SelToX, pic.SelToY);
        }
        pic.Picture1->update();
    }

    std::string text;
    // Without a hook the readout counts as switched on.
    const bool readoutOn = !PicHooks().mouseCoordinatesOn || PicHooks().mouseCoordinatesOn();
    if (readoutOn) text = MouseReadoutText(pic, x, y);
    // The measure is added even when the readout is empty, so a selection keeps its text on the
    // status line.
    if (pic.Shape2().visible) text += pic.SelectionText;
    if (!text.empty()) SetStatusText(text);
}

void PicMouseUp(frmPic& pic, int /*button*/, int /*shift*/, float /*x*/, float /*y*/) {
    pic.Panning = false;
    if (pic.Picture1->cursor().shape() == Qt::SizeAllCursor) pic.Picture1->unsetCursor();
}

void PicDblClick(frmPic& pic) {
    // 10 is a plain left press as recorded in LastClick, so double clicks with another button or a
    // key are ignored.
    if (pic.LastClick != 10 || ObjectPicking()) return;
    const CursorState c = Cursor();
    frmMapPro* dlg = ShowMapPropertiesAt(c.lon, c.lat);
    if (!dlg) return;
    if (dlg->Text1) dlg->Text1->selectAll();
    if (dlg->Text2) dlg->Text2->selectAll();
}

int16_t UnitMarkAt(const frmPic& pic, float x, float y, bool& onLabel) {
    const std::vector<UnitMark>& marks = UnitMarksOf(pic);
    const std::vector<QImage>* icons = NetOverlays().icons;
    const QPointF pt(x, y);
    // Runs from the highest index down to 1, so of overlapping marks the highest wins. Slot 0 is
    // skipped because 0 means no unit. With an empty list the test fails at once and the wrapped
    // counter is not used.
    for (size_t u = marks.size(); u-- > 1;) {
        const UnitMark& m = marks[u];
        if (m.labelShown && QRectF(m.labelRect).contains(pt)) {
            onLabel = true;
            // The index is returned as int16_t, so it is capped at that type's maximum.
            return int16_t(std::min<size_t>(u, 32767));
        }
        if (m.iconShown) {
            QSize size(16, 16);   // the built-in icons' size
            if (icons && m.iconIndex >= 0 && size_t(m.iconIndex) < icons->size())
                size = (*icons)[size_t(m.iconIndex)].size();
            // onLabel is written only on a hit; a return of 0 leaves the caller's value unchanged.
            if (QRectF(QPointF(m.iconTopLeft), QSizeF(size)).contains(pt)) {
                onLabel = false;
                return int16_t(std::min<size_t>(u, 32767));
            }
        }
    }
    return 0;
}

// Converts the position from icon to label coordinates and hands the press on, so both marks
// behave alike. With the icon at (100, 50) and the label at (90, 70), a press at (3, 4) on the
// icon becomes (13, -16).
void UnitIconMouseDown(frmPic& pic, int16_t unit, int button, int shift, float x, float y) {
    const std::vector<UnitMark>& marks = UnitMarksOf(pic);
    float dx = 0, dy = 0;
    if (unit > 0 && size_t(unit) < marks.size()) {
        dx = float(marks[size_t(unit)].iconTopLeft.x() - marks[size_t(unit)].labelRect.left());
        dy = float(marks[size_t(unit)].iconTopLeft.y() - marks[size_t(unit)].labelRect.top());
    }
    UnitLabelMouseDown(pic, unit, button, shift, x + dx, y + dy);
}

namespace {

// The information text of a unit: with the APRS feed on, its name and what was last heard of it.
std::string UnitInfoText(int16_t unit) {
    PictureHooks& hooks = PicHooks();
    const std::string name = size_t(unit) < Units.size() ? Units[size_t(unit)].Name : std::string();
    if (hooks.aprsFeedOn && hooks.aprsFeedOn()) {
        // Heard names are matched without regard to case or surrounding blanks, and the first
        // match is used.
        const std::string key = LowerAscii(TrimText(name));
        if (hooks.aprsHeard)
            for (const auto& [heard, info] : hooks.aprsHeard())
                if (LowerAscii(TrimText(heard)) == key) return TrimText(name + "\r\n" + info);
        return name + "\r\n" + L("Ainda não recebido");
    }
    return size_t(unit) < UnitText.size() ? UnitText[size_t(unit)] : std::string();
}

void ShowInfoLabel(frmPic& pic, int16_t unit, const std::string& text) {
    QLabel* label = pic.Label1;
    if (text.empty()) {
        label->hide();
        return;
    }
    label->setText(ToQ(text));
    // The label must have its final size before its width is used to place it below.
    label->adjustSize();
    const std::vector<UnitMark>& marks = UnitMarksOf(pic);
    const int unitLeft = size_t(unit) < marks.size() ? marks[size_t(unit)].labelRect.left() : 0;
    const int width = pic.Picture1->width();
    // The text goes to the side away from the unit. In a picture 800 wide, a unit at 500 puts it
    // at 10; a unit at 200 with a label 150 wide puts it at 800 - 150 - 10 = 640.
    const int left = width / 2.0 < unitLeft ? 10 : std::max(0, width - label->width() - 10);
    label->move(left, label->y());
    label->show();
    label->raise();
    if (PicHooks().infoLabelShown) PicHooks().infoLabelShown();
}

}  // namespace

void UnitLabelMouseDown(frmPic& pic, int16_t unit, int button, int shift, float x, float y) {
    PictureHooks& hooks = PicHooks();
    const bool known = unit > 0 && size_t(unit) < Units.size();
    // Set ahead of the branches, so the hooks and MoveUnit called below run with this unit as the
    // current one.
    CurrentUnit = unit;
    if (shift == kCtrlKey) {
        if (button == kLeftButton) LinkUnitA = unit;
        if (button == kRightButton) LinkUnitB = unit;
        // The window needs two Ctrl-presses. Left on unit 3 sets A and arms the pair; right on
        // unit 7 sets B, finds it armed, opens the window for 3 and 7 and disarms it. A pair made
        // of the same unit twice is not shown.
        if (pic.PickPairArmed && LinkUnitA > 0 && LinkUnitB > 0 && LinkUnitA != LinkUnitB && hooks.showLinkWindow)
            hooks.showLinkWindow(LinkUnitA, LinkUnitB);
        pic.PickPairArmed = !pic.PickPairArmed;
    } else if (shift == kShiftKey) {
        if (known && size_t(unit) < UnitCombFlags.size()) {
            int16_t& flags = UnitCombFlags[size_t(unit)];
            // Flips the lowest bit and leaves the others as they are: 2 becomes 3, and 3 becomes 2
            // again.
            flags = int16_t(flags ^ 1);
            const std::string name = TrimText(Units[size_t(unit)].Name);
            SetStatusText(name + ((flags & 1) ? L(" selecionado") : L(" não selecionado")));
            DrawUnits(unit, 1);
        }
        SoleSelectedUnit = 0;
        for (size_t u = 1; u < UnitCombFlags.size(); ++u) {
            if (UnitCombFlags[u] == 0) continue;
            // A second unit with a flag set means there is no sole one: flags at 2 and 5 give 0, a
            // flag at 5 alone gives 5.
            if (SoleSelectedUnit != 0) {
                SoleSelectedUnit = 0;
                break;
            }
            SoleSelectedUnit = int16_t(std::min<size_t>(u, 32767));
        }
    } else if (button == kLeftButton || button == 4) {
        ShowInfoLabel(pic, unit, known ? UnitInfoText(unit) : std::string());
        // The press is also passed on to the picture underneath, with the label's corner added to
        // turn it back into picture coordinates.
        if (shift & 4) {
            const std::vector<UnitMark>& marks = UnitMarksOf(pic);
            QPoint at;
            if (size_t(unit) < marks.size()) at = marks[size_t(unit)].labelRect.topLeft();
            PicMouseDown(pic, button, shift, x + float(at.x()), y + float(at.y()));
        }
    } else if (button == kRightButton && known) {
        if (hooks.closeMatrixAndLinkWindows) hooks.closeMatrixAndLinkWindows();
        const UnitRecord& u = Units[size_t(unit)];
        const std::string nameText = " " + TrimText(u.Name) + " ";
        if (u.Locked != 0) {
            LangMsgBox(nameText + L(" posição travada"), mb::Exclamation);
        } else if (LangMsgBox("Mover" + nameText + "para cursor ?", mb::YesNo | mb::Question) == mb::Yes) {
            // Every picture repainted through the drawing's owner: the network drawn on them comes
            // back once the unit stands at its new place, its links evaluated anew.
            const NetDrawingHold netDrawing;
            const CursorState c = Cursor();
            MoveUnit(c.lon, c.lat);
        }
    }
    pic.LastClick = int16_t(button * 10 + shift);
}

frmPic* ZoomSelection(frmPic& pic) {
    // A copy, so that widening the box below does not change the frame shown in the source
    // picture.
    const ShapeControl box = pic.Shape2();
    int32_t left = box.left, top = box.top, width = box.width, height = box.height;
    // A drag straight across or down gives a frame without height or width, which would divide by
    // zero below.
    if (width <= 0 || height <= 0) return nullptr;
    frmPic* zoom = OpenPicture("", pictype::FourCorners, false);
    if (!zoom) return nullptr;
    const QSize inner = MainInnerSize(pic);
    // At most 99 percent of the main window's inner size and no more than the source's own pixels,
    // but at least 1: an inner width of 1000 and a picture 2000 wide give 990.
    const int nw = std::max(1, int(std::min(0.99 * inner.width(), double(pic.Picture1->PixelWidth()))));
    const int nh = std::max(1, int(std::min(0.99 * inner.height(), double(pic.Picture1->PixelHeight()))));
    // The box takes the new picture's proportions about its centre.
    if (double(height) / width > double(nh) / nw) {
        const double cx = left + width / 2.0;
        const double w = double(nw) * height / nh;
        width = WholePixel(w);
        left = WholePixel(cx - w / 2);
    } else {
        const double cy = top + height / 2.0;
        const double h = double(nh) * width / nw;
        height = WholePixel(h);
        top = WholePixel(cy - h / 2);
    }
    zoom->Picture1->SetPictureSize(nw, nh);
    StretchPicture(*pic.Picture1, *zoom->Picture1, left, top, width, height, 0, 0, nw, nh, int32_t(draw::SrcCopy));
    // The pixels are stretched into the new box first; PicSet is handed over as a callback to run
    // on the finished picture.
    CommitPicture(*zoom->Picture1, [zoom] { zoom->PicSet(); });
    LayoutPictureWindow(*zoom);

    // Corners from this picture's georeference (extrapolated beyond its edges).
    const PictureGeoref g = pic.Georef();
    PixelToLatLon(g, float(left), float(top), zoom->lon1, zoom->lat1);
    // The corners are those of the outermost pixels, hence the - 1: a box 200 wide from column 0
    // ends at column 199.
    PixelToLatLon(g, float(left + width - 1), float(top), zoom->lon2, zoom->lat2);
    PixelToLatLon(g, float(left + width - 1), float(top + height - 1), zoom->lon3, zoom->lat3);
    PixelToLatLon(g, float(left), float(top + height - 1), zoom->lon4, zoom->lat4);
    zoom->Pictype = pictype::FourCorners;
    zoom->Source = L("Zoom de ") + PathShown(GetPathFileName(pic.filename));
    return zoom;
}

}  // namespace vantrel
