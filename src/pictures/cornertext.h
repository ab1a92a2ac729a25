#pragma once
// The corner coordinates of a georeferenced picture printed into its four corners: degrees,
// minutes and seconds with tenths, and decimal degrees, on a two-tone box.
namespace vantrel {

class frmPic;

// Draws, into the picture's Picture1 in black with the UI font, each corner's latitude and
// longitude (LatDmsTenths, LonDmsTenths, then "00.00000" + degree sign + hemisphere and
// "000.00000" + hemisphere) on a box whose lower half is RGB(250, 255, 200) and upper half
// RGB(200, 255, 220); left corners left-aligned, right corners right-aligned.
void DrawCornerCoordinates(frmPic& picture);

}  // namespace vantrel
