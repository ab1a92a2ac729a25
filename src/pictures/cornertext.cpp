/*
 * Prints a picture's four corner positions into its own picture box. Each corner's texts are built
 * from LatDmsTenths and LonDmsTenths, its four lines are measured, a two-tone box of that size is
 * filled against the picture's edges, and the lines are printed over it. The scale, font and pen
 * settings made here stay on the box afterwards.
 */
#include "pictures/cornertext.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/lang.h"
#include "core/oldsem.h"
#include "geo/postext.h"
#include "pictures/frmPic.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

constexpr uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r + 256 * g + 65536 * b); }

}  // namespace

void DrawCornerCoordinates(frmPic& picture) {
    if (!picture.Picture1) return;
    PictureBox& box = *picture.Picture1;
    if (box.ScaleMode() != scalemode::Pixels) box.ScalePixels();
    box.SetForeColor(0);
    box.SetFont(UiFontName, UiFontSize, false, false);
    box.SetDrawStyle(draw::Solid);
    box.SetDrawMode(draw::CopyPen);
    box.SetDrawWidth(1);
    struct Corner {
        float lat, lon;
        bool left, top;
    } corners[4] = {{picture.lat1, picture.lon1, true, true},
                    {picture.lat2, picture.lon2, false, true},
                    {picture.lat3, picture.lon3, false, false},
                    {picture.lat4, picture.lon4, true, false}};
    for (const Corner& c : corners) {
        // Called for what they leave in LatDmsTenths and LonDmsTenths; those are copied at once
        // because the next corner overwrites them.
        LatToDms(c.lat);
        LonToDms(c.lon);
        const std::string t1 = LatDmsTenths, t2 = LonDmsTenths;
        float lon = c.lon;
        // One turn is added or taken before the sign is dropped: 190 becomes -170 and prints as
        // 170.00000.
        if (lon < -180)
            lon += 360;
        else if (lon >= 180)
            lon -= 360;
        const std::string lastLat = t1.empty() ? std::string() : t1.substr(t1.size() - 1);
        const std::string lastLon = t2.empty() ? std::string() : t2.substr(t2.size() - 1);
        const std::string lines[4] = {t1, t2, FormatNumber(std::fabs(c.lat), "00.00000") + DegreeSign + lastLat,
                                      FormatNumber(std::fabs(lon), "000.00000") + lastLon};
        double w = 0, h = 0;
        for (const std::string& t : lines) {
            w = std::max(w, RoundHalfEven(box.TextWidth(t)));
            h += RoundHalfEven(box.TextHeight(t));
        }
        const double x = c.left ? 0 : box.ScaleWidth() - 1 - w;
        const double y = c.top ? 0 : box.ScaleHeight() - 1 - h;
        box.Line(x, y + h / 2, x + w, y + h, Rgb(250, 255, 200), lineflag::BoxFilled);
        box.Line(x, y, x + w, y + h / 2, Rgb(200, 255, 220), lineflag::BoxFilled);
        box.SetCurrentX(x);
        box.SetCurrentY(y);
        for (const std::string& t : lines) {
            // An x below 1 means a left corner, or a right one whose box fills the picture's
            // width. CurrentX is set again for each line because right alignment depends on that
            // line's own width.
            box.SetCurrentX(x < 1 ? 0 : x + w - box.TextWidth(t));
            box.Print(t);
        }
    }
    box.Refresh();
}

}  // namespace vantrel
