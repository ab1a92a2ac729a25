#pragma once
// The geometry behind the distance overlays drawn on map pictures: units of length, the contrast
// colour of label texts, the reach of distance rings over a picture, the pixel polylines of rings
// and radials (great circles on the 6367 km sphere, the pen lifted across the 180th meridian),
// the label places, and the distance scale's proposal and box corner. No windows here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geo/georef.h"

namespace vantrel {

// A unit of length of the ring and scale dialogs, by option index 1..5 (metre, kilometre,
// nautical mile, foot, mile of 1609 m); any other index gives metres per unit 1 and no suffix.
struct LengthUnit {
    double metres = 1;     // metres per unit
    std::string suffix;    // label suffix: "m", "km", "NM", "'", "mi"
};
LengthUnit LengthUnitAt(int index);

// Each of red, green and blue 255 when below 128, else 0 (red + 256 green + 65536 blue).
uint32_t ContrastColour(uint32_t colour);

// Ground distance (m) from (lon, lat) to the farthest extent of the picture: the bounding box of
// its four corners, the longitude reach scaled by the cosine of the mean corner latitude.
double PictureReachM(const PictureGeoref& pic, double lon, double lat);

// The reach of the rings: the picture reach, cut to the larger of one step and the maximum
// (maximum above 0 only; metres + 0.01), and never beyond 20 000 km. 0 for inputs that are no
// numbers.
double RingReachM(double pictureReachM, double stepM, double maximumM);

// One vertex of a polyline in picture pixels; penDown false: the pen was lifted before it (the
// vertex is only set as a pixel).
struct PolyVertex {
    float x = 0, y = 0;
    bool penDown = false;
};

// The ring of radius radiusM around (lat, lon): destination points at azimuths 0, 1 .. 360.
std::vector<PolyVertex> RingPolyline(const PictureGeoref& pic, double lat, double lon, double radiusM);
// The radial of azimuth az from (lat, lon): points at 0, s, 2s .. up to reachM (s as given).
std::vector<PolyVertex> RadialPolyline(const PictureGeoref& pic, double lat, double lon, double azimuthDeg,
                                       double reachM, double spacingM);
// Spacing of a radial's points: the smaller of reach / 100 and half a ring step.
double RadialSpacingM(double reachM, double stepM);

// The label text of ring k: k x step as a single-precision product in the user's general number
// format, the suffix right after it ("10km").
std::string RingLabelText(int64_t ring, float step, const std::string& suffix);

// Where the ring of radius radiusM around (lat, lon) is labelled: the pixels at azimuths 0, 90,
// 180 and 270 that lie on the picture.
std::vector<PolyVertex> RingLabelPoints(const PictureGeoref& pic, double lat, double lon, double radiusM);

// A label's box in picture pixels: left and top inside, right and bottom just outside.
struct LabelBox {
    double left = 0, top = 0, right = 0, bottom = 0;
};
// True when the two boxes share a pixel (boxes that only touch do not meet).
bool BoxesMeet(const LabelBox& a, const LabelBox& b);
// Which labels of a row are drawn: each one whose box meets no box kept before it on its axis
// (axis[i] of box i; an empty axis list puts every box on one axis). The first fixed boxes are
// kept whatever they meet (what is already on the picture: the others give way to them).
std::vector<bool> KeepClearLabels(const std::vector<LabelBox>& boxes, const std::vector<int>& axis = {},
                                  size_t fixed = 0);

// Width and height in pixels of a label text as the drawing prints it.
using TextMeasure = std::function<void(const std::string& text, double& width, double& height)>;

// One ring label: ring k (1..) and its azimuth (0, 90, 180, 270), its text and box (the text
// centred on the ring's point at that azimuth).
struct RingLabel {
    int64_t ring = 0;
    int azimuth = 0;
    std::string text;
    LabelBox box;
};
// The labels of the rings k·stepM (k = 1.. while within reachM) around (lat, lon) that are drawn:
// at each azimuth whose point lies on the picture, a label, moved inside the picture where its box
// would cross an edge; one whose box meets a label kept before it or one of taken (what the
// drawing already placed: the labels of earlier centres, the unit labels on the picture) is left
// out.
std::vector<RingLabel> RingLabels(const PictureGeoref& pic, double lat, double lon, double stepM, double reachM,
                                  float step, const std::string& suffix, const TextMeasure& measure,
                                  const std::vector<LabelBox>& taken = {});

// The distance scale's proposal from the ground length (km) of the 50 centre pixels: with a saved
// unit below 3 the metric unit (1 metres below 0.75 km, else 2) and the first of 1, 2, 5 .. 2000
// above 1.5 x the length in it (5000 when none); otherwise the saved unit and the saved value
// rounded to a whole number.
struct ScaleProposal {
    int unit = 2;
    double value = 1;
};
ScaleProposal ProposeScale(double lengthKm, int savedUnit, double savedValue);

// Kilometres per unit of the scale (the mile 1.609 km); 0 for an index outside 1..5.
double ScaleKmPerUnit(int index);

// Ground length (km) between two positions on the sphere of the scale (flat approximation at
// the mean latitude, as the scale is measured over 50 pixels).
double ScaleSpanKm(double lonA, double latA, double lonB, double latB);

// Top-left corner of the scale box of length L and text height h on a W x H picture for corner
// 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right, 8 pixels from the edges; (0, 0) for any
// other corner.
void ScaleBoxCorner(int corner, double W, double H, double L, double h, double& x, double& y);

}  // namespace vantrel
