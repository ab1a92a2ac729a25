#pragma once
// The mouse on a picture window's picture area: a press places the geographic cursor (and ends a
// selection), a drag draws the selection box with its size, great-circle distance and azimuth, a
// Ctrl-drag scrolls the picture, a right press inside a selection of a map picture offers a zoom
// into a new picture, the moving mouse writes its position to the status text, and a double click
// opens the map properties dialog centred on the cursor.
//
// Positions are pixels of Picture1 (x right, y down); button 1 left, 2 right, 4 middle; shift
// bits 1 Shift, 2 Ctrl, 4 Alt.
#include <cstdint>
#include <string>

namespace vantrel {

class frmPic;

// The one unit whose cartesian-coverage flags are not 0 when exactly one unit has such flags,
// otherwise 0 (recomputed after every Shift-click on a unit).
extern int16_t SoleSelectedUnit;

// Connects the handlers below to the window's Picture1 callbacks.
void ConnectPictureMouse(frmPic& pic);

// Picture1 MouseDown: cursor placement, selection from the sole selected unit (Shift), the zoom
// question (right button inside the selection), stereo marks; LastClick = button * 10 + shift.
void PicMouseDown(frmPic& pic, int button, int shift, float x, float y);
// Picture1 MouseMove: Ctrl-drag scrolling, the selection drag, the moving-mouse readout.
void PicMouseMove(frmPic& pic, int button, int shift, float x, float y);
// Picture1 MouseUp: ends a Ctrl-drag.
void PicMouseUp(frmPic& pic, int button, int shift, float x, float y);
// Picture1 DblClick: after a plain left press (and without object-point picking), the map
// properties dialog centred on the cursor, modeless.
void PicDblClick(frmPic& pic);

// The selection's status text for a drag from (fromX, fromY) to (toX, toY) on the picture:
// " Seleção Largura=<|dx|> Altura=<|dy|>", then, when both ends have positions,
// " Distância=<km, 3 decimals>km Az=<degrees, 1 decimal>°" (great circle on a sphere of 6367 km,
// azimuth from the start, 0 <= azimuth < 360). Language text.
std::string SelectionMeasure(const frmPic& pic, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);

// The moving-mouse readout at pixel (x, y) from the fields of CursLabel (bit 0 degrees-minutes-
// seconds, 1 grid text, 2 pixel X and Y counted from the bottom row, 3 map altitude); "" when the
// pixel has no position or the position is the one shown last. Updates LastShownLon/Lat.
std::string MouseReadoutText(frmPic& pic, float x, float y);

// A press on unit i's name label at (x, y) pixels from the label's top left: Ctrl picks the link
// ends (left A, right B; the second Ctrl-click opens the link window), Shift toggles the unit's
// fixed-station bit, left or middle shows the unit's information label (with Alt also a press on
// the picture there), right offers to move the unit to the cursor. LastClick is set.
void UnitLabelMouseDown(frmPic& pic, int16_t unit, int button, int shift, float x, float y);
// A press on unit i's icon at (x, y) pixels from the icon's top left: the same press on its label.
void UnitIconMouseDown(frmPic& pic, int16_t unit, int button, int shift, float x, float y);
// The unit whose label or icon lies under pixel (x, y) of the picture (the one drawn last wins),
// 0 when none; onLabel tells which was hit.
int16_t UnitMarkAt(const frmPic& pic, float x, float y, bool& onLabel);

// Zoom of the selection box into a new picture window (Pictype 2, "Zoom de <file>"); the box is
// widened or made taller about its centre to the new picture's proportions. Returns the window.
frmPic* ZoomSelection(frmPic& pic);

}  // namespace vantrel
