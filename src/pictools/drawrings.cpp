/*
 * Draws distance rings, radials and their labels on a map picture, centre by centre. The centres
 * come from the shared CurrentUnit, Units and UnitCombFlags or from the cursor position, so those
 * must be set before the call. For one centre the dot and the radials go down first, then places
 * for its labels are chosen, then the rings follow. The label texts wait until the last centre is
 * finished. Events are let through between shapes, and a BusyState of 0 found there stops the
 * rest.
 */
#include "pictools/drawrings.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/lang.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictools/mergetarget.h"
#include "pictools/overlaygeom.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

// A point to draw around, with two 24-bit colours: ring paints the dot, the lines and the label
// boxes, label the text.
struct Centre {
    double lat = 0, lon = 0;
    uint32_t ring = 0, label = 0;
};

// A vertex with its pen up is set as a single pixel, so nothing joins it to the stretch before.
// The first vertex is treated the same way, having no predecessor.
void DrawPolyline(PictureBox& box, const std::vector<PolyVertex>& points, uint32_t colour) {
    for (size_t i = 0; i < points.size(); ++i) {
        const PolyVertex& v = points[i];
        if (v.penDown && i > 0)
            box.Line(points[i - 1].x, points[i - 1].y, v.x, v.y, colour);
        else
            box.PSet(v.x, v.y, colour);
    }
}

// Lets events through; false when Stop or Esc ended the task.
bool GoOn() {
    // BusyState is read after the events have run, since Stop or Esc can only take effect while
    // they are handled.
    DoEvents();
    JobYield();
    return BusyState != 0;
}

}  // namespace

void DrawRings(frmPic& pic, int16_t unit, float step, int16_t options, uint32_t colour, float maximum) {
    if ((pic.Pictype != pictype::Map && pic.Pictype != pictype::FourCorners) || !pic.Picture1) return;
    // With a step of 0 the ring loop below would never get past the reach.
    if (!std::isfinite(step) || !(step > 0)) return;
    const PictureGeoref geo = pic.Georef();
    PictureBox& box = *pic.Picture1;
    const LengthUnit lu = LengthUnitAt(unit);

    // The centres: one unit, every unit (those checked), or the cursor.
    std::vector<Centre> centres;
    // Units are numbered from 1, so n is the last unit's index; an empty table gives -1 and no
    // unit is added.
    const int n = static_cast<int>(Units.size()) - 1;
    const bool transparent = (options & ringopt::Transparent) != 0;
    auto addUnit = [&](int k) {
        const UnitRecord& u = Units[static_cast<size_t>(k)];
        Centre c;
        c.lat = u.Lat;
        c.lon = u.Lon;
        c.ring = static_cast<uint32_t>(u.BackColor) & 0xFFFFFF;
        // With Transparent no box is painted behind the text, so the text takes the colour the box
        // would have had.
        c.label = static_cast<uint32_t>(transparent ? u.BackColor : u.ForeColor) & 0xFFFFFF;
        centres.push_back(c);
    };
    if (CurrentUnit > 0) {
        if (CurrentUnit <= n) addUnit(CurrentUnit);
    } else if (CurrentUnit < 0) {
        for (int k = 1; k <= n; ++k) {
            // The flags may be shorter than Units, hence the size test before the lookup. A lone
            // unit is drawn even when unchecked.
            const bool checked = static_cast<size_t>(k) < UnitCombFlags.size() && (UnitCombFlags[k] & 1);
            if (checked || n == 1) addUnit(k);
        }
    } else {
        Centre c;
        c.lat = CursorLat;
        c.lon = CursorLon;
        c.ring = colour & 0xFFFFFF;
        c.label = ContrastColour(c.ring);
        centres.push_back(c);
    }

    // The unit labels and icons on the picture: ring labels give way to them, and they are shown
    // again once the rings are drawn.
    std::vector<LabelBox> taken;
    for (const UnitMark& m : UnitMarksOf(pic)) {
        // QRect's right() and bottom() name the last pixel inside, while a LabelBox ends one past
        // it: left 10 and width 5 give right() 14 and a stored edge of 15.
        if (m.labelShown && !m.labelRect.isEmpty())
            taken.push_back({double(m.labelRect.left()), double(m.labelRect.top()), double(m.labelRect.right()) + 1,
                             double(m.labelRect.bottom()) + 1});
        if (m.iconShown) {
            const std::vector<QImage>* icons = NetOverlays().icons;
            // 16 by 16 is assumed when there is no icon list or the index falls outside it.
            QSize size(16, 16);
            if (icons && m.iconIndex >= 0 && static_cast<size_t>(m.iconIndex) < icons->size())
                size = (*icons)[static_cast<size_t>(m.iconIndex)].size();
            taken.push_back({double(m.iconTopLeft.x()), double(m.iconTopLeft.y()),
                             double(m.iconTopLeft.x() + size.width()), double(m.iconTopLeft.y() + size.height())});
        }
    }
    const NetDrawingHold netDrawing;  // the network drawing, given back when the rings end
    const TaskBegin task = BeginTask(1);
    if (task.refused()) return;
    bool complete = true;
    struct PlacedLabel {
        RingLabel label;
        uint32_t ring, text;
    };
    std::vector<PlacedLabel> placed;
    // Step and maximum become metres here; RingLabels still gets the step in the chosen unit for
    // its texts. A maximum that is infinite, negative or no number becomes 0, meaning none.
    const double stepM = static_cast<double>(step) * lu.metres;
    const double maximumM = std::isfinite(maximum) && maximum > 0 ? static_cast<double>(maximum) * lu.metres : 0;
    for (const Centre& c : centres) {
        if (!complete) break;
        float cx = 0, cy = 0;
        // A centre that yields no usable pixel is skipped whole, labels included, and the next one
        // is tried.
        if (!LatLonToPixel(geo, static_cast<float>(c.lon), static_cast<float>(c.lat), cx, cy)) continue;
        const double reach = RingReachM(PictureReachM(geo, c.lon, c.lat), stepM, maximumM);

        box.SetDrawMode(13);
        box.SetDrawStyle(0);
        box.SetDrawWidth(1);
        box.SetForeColor(c.ring);
        box.SetFillColor(c.ring);
        box.SetFillStyle(0);
        // The font must be set before RingLabels, which measures its texts on this box.
        box.SetFont(UiFontName, UiFontSize, false, false);
        box.SetFontCharset(UiCharset);
        box.Circle(cx, cy, 3, c.ring);

        if (options & ringopt::Radials) {
            const double s = RadialSpacingM(reach, stepM);
            // Azimuths run from 0 to 360 degrees in steps of 22.5, so i = 3 gives 67.5.
            for (int i = 0; i <= 16 && complete; ++i) {
                DrawPolyline(box, RadialPolyline(geo, c.lat, c.lon, i * 22.5, reach, s), c.ring);
                complete = GoOn();
            }
        }
        // The labels that stay clear of each other, of the earlier centres' and of the units'.
        if (options & ringopt::Labels) {
            const std::vector<RingLabel> labels = RingLabels(
                geo, c.lat, c.lon, stepM, reach, step, lu.suffix,
                [&box](const std::string& t, double& w, double& h) {
                    w = box.TextWidth(t);
                    h = box.TextHeight(t);
                },
                taken);
            for (const RingLabel& l : labels) {
                // Recording the box here makes the labels of later centres keep clear of it.
                taken.push_back(l.box);
                placed.push_back({l, c.ring, c.label});
            }
        }
        // Each radius is multiplied out from k, so rounding does not build up. With a step of 10
        // km and a reach of 35 km, rings fall at 10, 20 and 30, and k = 4 ends the loop.
        for (int64_t k = 1; complete; ++k) {
            const double r = static_cast<double>(k) * stepM;
            if (!(r <= reach)) break;
            if (options & ringopt::Rings) DrawPolyline(box, RingPolyline(geo, c.lat, c.lon, r), c.ring);
            complete = GoOn();
        }
    }
    // Every centre's labels over every centre's rings and radials, so that no line crosses one
    // (the unit labels come back above them once the rings are kept).
    for (const PlacedLabel& p : complete ? placed : std::vector<PlacedLabel>()) {
        const RingLabel& l = p.label;
        // The box's right and bottom edges lie one past its last pixel, hence the - 1 on both.
        if (!transparent) box.Line(l.box.left, l.box.top, l.box.right - 1, l.box.bottom - 1, p.ring, lineflag::BoxFilled);
        box.SetForeColor(p.text);
        box.SetCurrentX(l.box.left);
        box.SetCurrentY(l.box.top);
        box.Print(l.text, true);
        box.SetForeColor(p.ring);
    }
    // A stopped drawing skips both the labels and the keep question; the task is still ended below
    // if this call started it.
    if (complete) KeepResult(box, L("anéis"));
    if (task.started()) EndTask();
}

}  // namespace vantrel
