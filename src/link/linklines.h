#pragma once
// The radio link window's link on the map pictures: a line from unit A to unit B with an arrow
// head at its middle pointing toward B, in the caller's colour, over a black outline when the
// network display asks for dark backgrounds (bit 0 of NetStyle's third byte); on 3D pictures at
// the network altitude, with a mast and a name box for each unit. The line is made of the picture
// window's line controls Line4(0..5), so it stays above the bitmap and survives PicCls.
#include <QPointF>
#include <cstdint>

class QWidget;

namespace vantrel {

class frmPic;

// Pixel geometry of a link line from a to b (picture pixels, y down): the middle and the ends of
// the two arrow strokes, 30 px long, each turned 2.7 rad away from the direction of b.
struct LinkArrow {
    QPointF mid, p1, p2;
};
LinkArrow LinkArrowGeometry(QPointF a, QPointF b);

// DrawLinkLine on every open picture window in the order they were made, then both units drawn
// highlighted on every map picture (DrawUnits mode 3). colour: red + 256 green + 65536 blue.
void DrawLinkLines(int16_t unitA, int16_t unitB, uint32_t colour);
// The link line on one window; windows other than picture windows are left alone. The old line
// is hidden first, so a picture that does not hold both units shows none.
void DrawLinkLine(QWidget* window, int16_t unitA, int16_t unitB, uint32_t colour);
// Hides Line4(0..5) of a picture window; any other window is left alone.
void HideLinkLine(QWidget* window);

// Installs HideLinkLine as the network display's hideLinkLine hook.
void InstallLinkLines();

}  // namespace vantrel
