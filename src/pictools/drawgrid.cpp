/*
 * Draws a latitude and longitude grid over a georeferenced picture. The extent of the four corners
 * gives the spacing and the two lists of lines; these are drawn first, then the latitude labels
 * directly, then the longitude labels by way of a scratch box that turns them. One flag, complete,
 * links the stages: once a step reports a stop, the later stages are skipped and the result is not
 * offered for keeping.
 */
#include "pictools/drawgrid.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/busy.h"
#include "core/lang.h"
#include "pictools/gridgeom.h"
#include "pictools/keepresult.h"
#include "pictools/overlaygeom.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/objects.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"

namespace vantrel {

namespace {

// Pending events run before BusyState is read, so a stop requested during the last step is seen at
// once; false tells the caller to leave its loop.
bool GoOn() {
    DoEvents();
    JobYield();
    return BusyState != 0;
}

}  // namespace

void DrawGrid(frmPic& pic, float index, uint32_t colour, int16_t options) {
    if ((pic.Pictype != pictype::Map && pic.Pictype != pictype::FourCorners) || !pic.Picture1) return;
    // Taken once, before any events run, so all lines and labels use the same corners.
    const PictureGeoref geo = pic.Georef();
    PictureBox& box = *pic.Picture1;
    colour &= 0xFFFFFF;
    const uint32_t text = ContrastColour(colour);

    const NetDrawingHold netDrawing;  // the network drawing, given back when the grid ends
    const float lons[] = {geo.lon1, geo.lon2, geo.lon3, geo.lon4};
    const float lats[] = {geo.lat1, geo.lat2, geo.lat3, geo.lat4};
    const double lonMin = *std::min_element(lons, lons + 4), lonMax = *std::max_element(lons, lons + 4);
    const double latMin = *std::min_element(lats, lats + 4), latMax = *std::max_element(lats, lats + 4);
    // Halves round to the even number under the default rounding mode, so 2.5 gives choice 2; a
    // NaN or infinite index falls back to choice 1.
    const int choice = std::isfinite(index) ? static_cast<int>(std::nearbyint(index)) : 1;
    const GridSpacing sp = GridSpacingAt(choice, latMax - latMin);
    const std::vector<GridLine> parallels = GridLines(latMin, latMax, sp.latStep, sp.latBold);
    const std::vector<GridLine> meridians = GridLines(lonMin, lonMax, sp.lonStep, sp.lonBold);
    // Parallels start at the first listed meridian and meridians at the first listed parallel, not
    // at the picture's edge; the minimum limit stands in when the other list is empty.
    const double startLon = meridians.empty() ? lonMin : meridians.front().value;
    const double startLat = parallels.empty() ? latMin : parallels.front().value;

    box.SetDrawMode(draw::CopyPen);
    box.SetDrawStyle(0);
    box.SetDrawWidth(1);
    box.SetFontName(UiFontName);
    box.SetFontSize(UiFontSize);
    box.SetFontItalic(false);
    box.SetFontCharset(UiCharset);
    box.SetFillStyle(0);
    box.SetFillColor(colour);
    box.SetForeColor(text);
    const TaskBegin task = BeginTask(1);
    if (task.refused()) return;
    bool complete = true;

    // Geographic ends become pixels through ClampedPixel. The width goes back to 1 after each line
    // because the scratch box later copies it.
    auto line = [&](double lonA, double latA, double lonB, double latB, bool bold) {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ClampedPixel(geo, lonA, latA, x1, y1);
        ClampedPixel(geo, lonB, latB, x2, y2);
        box.SetDrawWidth(bold ? 2 : 1);
        DrawGdiLine(box, x1, y1, x2, y2, colour);
        box.SetDrawWidth(1);
        return GoOn();
    };
    // The assignment inside the condition is intended: it carries a stop out of the loop to the
    // stages below.
    for (const GridLine& p : parallels)
        if (!(complete = line(startLon, p.value, lonMax, p.value, p.bold))) break;
    if (complete)
        for (const GridLine& m : meridians)
            if (!(complete = line(m.value, startLat, m.value, latMax, m.bold))) break;
    box.Refresh();

    const bool labels = (options & gridopt::Labels) != 0, transparent = (options & gridopt::Transparent) != 0;
    std::vector<GridLabelPlace> places;
    // Label sizes are measured with the font set on the box above, so that setup has to come
    // first.
    if (complete && labels)
        places = GridLabels(geo, parallels, meridians, sp.label, [&box](const std::string& t, double& w, double& h) {
            w = box.TextWidth(t);
            h = box.TextHeight(t);
        });
    if (complete && labels) {
        for (const GridLabelPlace& l : places) {
            if (!l.latitude) continue;
            if (!transparent) box.Line(l.box.left, l.box.top, l.box.right - 1, l.box.bottom - 1, colour, lineflag::BoxFilled);
            box.SetForeColor(text);
            box.SetCurrentX(l.box.left);
            box.SetCurrentY(l.box.top);
            box.Print(l.text, true);
            if (!(complete = GoOn())) break;
        }
    }
    if (complete && labels && pic.Picture3) {
        // Each longitude label is drawn upright in the scratch box, then copied turned a quarter
        // turn clockwise (reading downward): image column i goes to picture row T + i + 1, image
        // row j to picture column R - j + 1.
        PictureBox& aux = *pic.Picture3;
        aux.SetFont(box.FontName(), box.FontSize(), box.FontBold(), box.FontItalic());
        aux.SetFontCharset(box.FontCharset());
        aux.SetDrawMode(box.DrawMode());
        aux.SetDrawStyle(box.DrawStyle());
        aux.SetDrawWidth(box.DrawWidth());
        aux.SetFillStyle(box.FillStyle());
        aux.SetFillColor(box.FillColor());
        aux.SetForeColor(text);
        aux.SetAutoRedraw(true);
        const QRgb textRgb = VbColorToQRgb(text) & 0xFFFFFF;
        for (const GridLabelPlace& l : places) {
            if (l.latitude) continue;
            // Width and height swap because the label is turned: a place 12 wide and 50 high needs
            // 50 by 12 upright.
            const int w = static_cast<int>(l.box.bottom - l.box.top), h = static_cast<int>(l.box.right - l.box.left);
            // The scratch box only grows, so it may be larger than the current label; the copy
            // loops are therefore bounded by w and h too.
            if (aux.PixelWidth() < w || aux.PixelHeight() < h)
                aux.SetPictureSize(std::max(aux.PixelWidth(), w), std::max(aux.PixelHeight(), h));
            // Covers what the previous label left in the reused scratch box, which would otherwise
            // be copied along.
            aux.Line(0, 0, w, h, colour, lineflag::BoxFilled);
            aux.SetForeColor(text);
            aux.SetCurrentX(0);
            aux.SetCurrentY(0);
            aux.Print(l.text, true);
            // With left 10, right 22, top 40 and bottom 90, r is 21 and top is 38: image pixel (1,
            // 1) lands on (21, 40) and pixel (50, 12) on (10, 89), exactly filling the place.
            const double r = l.box.right - 1, top = l.box.top - 2;
            const QImage img = aux.image().convertToFormat(QImage::Format_RGB32);
            if (img.isNull()) {
                complete = false;
                break;
            }
            for (int i = 1; i <= w && i <= img.width(); ++i)
                for (int j = 1; j <= h && j <= img.height(); ++j) {
                    const QRgb px = img.pixel(i - 1, j - 1) & 0xFFFFFF;
                    // Only exact matches of the text colour are copied, so the picture shows
                    // through everywhere else.
                    if (transparent && px != textRgb) continue;
                    // Qt keeps red in the high byte, the box's colours keep it in the low one:
                    // 0x112233 becomes 0x332211.
                    const uint32_t c = qRed(px) | (qGreen(px) << 8) | (qBlue(px) << 16);
                    box.PSet(r - j + 1, top + i + 1, c);
                }
            box.Refresh();
            if (!(complete = GoOn())) break;
        }
    }
    // A grid whose lines all miss the picture (a spacing wider than the picture, away from its
    // multiples) drew nothing: nothing to keep.
    const bool drawnAny =
        std::any_of(parallels.begin(), parallels.end(), [&](const GridLine& g) { return g.value >= latMin && g.value <= latMax; }) ||
        std::any_of(meridians.begin(), meridians.end(), [&](const GridLine& g) { return g.value >= lonMin && g.value <= lonMax; });
    if (complete && drawnAny) KeepResult(box, L("grade"));
    // Ends the task only if this call started it.
    if (task.started()) EndTask();
}

}  // namespace vantrel
