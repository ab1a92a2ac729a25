#pragma once
// Unit icons and labels on one map picture. For every unit of a range the layout gives its place on
// the picture (a pixel from the picture's georeference), the floating marks shown over the picture
// (the unit's icon and its name label in the unit's colours, placed by the Style bits) and, by
// drawing mode, what is painted into the picture itself (cross, label background, name, icon, or a
// small circle). The marks of all units of a picture are painted in one pass over the picture.
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

#include "geo/georef.h"

class QPainter;

namespace vantrel {

// The drawing modes of DrawUnits.
namespace unitmode {
constexpr int Paint = 0;      // cross, label background, name and icon painted, marks shown
constexpr int Repaint = 1;    // as Paint, the picture cleared first (by the caller)
constexpr int Dot = 2;        // a small filled circle painted, marks shown
constexpr int MarksOnly = 3;  // nothing painted, marks shown
}  // namespace unitmode

// What floats over the picture for one unit: its icon and its label.
struct UnitMark {
    bool iconShown = false;
    int iconIndex = -1;       // element of the icon list
    QPoint iconTopLeft;       // pixels
    bool labelShown = false;
    QString caption;          // the trimmed name
    QRect labelRect;          // pixels, the label's automatic size
    bool bold = false;
    bool opaque = false;      // background in back, else transparent
    uint32_t fore = 0, back = 0;  // red + 256 green + 65536 blue
};

// How units are drawn on one picture.
struct UnitDrawContext {
    QFont font;                                   // the label font (boldness is set per unit)
    int mode = unitmode::Paint;
    bool aprsQuiet = false;                       // APRS logging on: no cross, background or name painted
    const std::vector<QImage>* icons = nullptr;   // icon number i shows element i - 1; null: no icons
};

// Units first..last (a unit number within the table: that unit; any other value: every unit) and
// the drawn flag of each: enabled (bit 0 of Flags) and, when showMemberOnly is set and the range
// holds more than one unit, a member (bit 7 of NetRole) of a visible network. Element u of the
// result belongs to unit u (element 0 unused); units outside the range are 0.
std::vector<uint8_t> UnitDrawnFlags(int16_t unit, bool showMemberOnly, int& first, int& last);

// Lays out and paints unit u at pixel (x, y): the mark over the picture and, into `into` (may be
// null) by ctx.mode, the painted items. A unit without a name shown (Style bit 7, or a blank name)
// gets no label.
UnitMark DrawUnitAt(QPainter* into, const UnitDrawContext& ctx, int16_t u, float x, float y);

// Draws the range of units on a picture of kind 1 or 2: marks is resized to the unit table and its
// elements of the range are replaced (a unit not placed on the picture: a mark with nothing shown);
// painted items go into `into` (may be null). Units at exactly (0, 0) are never placed. Returns the
// number of units placed.
int DrawUnitsOnPicture(const PictureGeoref& geo, int16_t unit, bool showMemberOnly, const UnitDrawContext& ctx,
                       QPainter* into, std::vector<UnitMark>& marks);

// Paints the marks over the picture: icons, then labels (a label's background in back when opaque,
// its caption in fore). Marks wholly outside the painter's device are skipped.
void PaintUnitMarks(QPainter& p, const std::vector<UnitMark>& marks, const QFont& font,
                    const std::vector<QImage>* icons);

}  // namespace vantrel
