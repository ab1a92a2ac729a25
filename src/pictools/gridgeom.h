#pragma once
// The geometry of the latitude-longitude and locator grids drawn on map pictures: the spacing of
// each choice, the lines from the floored start with their bold ones, the label texts, and the
// rule that keeps turned longitude labels out of the column of latitude labels, and the labels
// that stay clear of each other. No windows here.
#include <string>
#include <vector>

#include "geo/georef.h"
#include "pictools/overlaygeom.h"

namespace vantrel {

// Label kinds of a spacing.
enum class GridLabel { DegreesMinutes, DegreesMinutesSeconds, Tenths, Hundredths };

struct GridSpacing {
    double latStep = 1, lonStep = 1;  // degrees
    int latBold = 0, lonBold = 0;     // a line k steps from 0 is bold when k is a multiple (0: none)
    GridLabel label = GridLabel::DegreesMinutes;
};

// The spacing of choice index (0 10°, 1 1°, 2 15', 3 1', 4 0.1°, 5 0.01°, 6 the locator grid:
// fine at 1 degree of latitude or less, else coarse); other indexes: 1°.
GridSpacing GridSpacingAt(int index, double latSpan);

struct GridLine {
    double value = 0;
    bool bold = false;
};

// The lines from floor(least / step) x step by step up to greatest (a line exactly at greatest
// included); empty for a step that is no positive number or a span of more than maxLines lines.
std::vector<GridLine> GridLines(double least, double greatest, double step, int boldEvery, double maxLines = 1e6);

// The label of a line: the degrees-minutes-seconds text, that text without its seconds (its last
// four characters, the hemisphere letter put back), or the value with one or two decimals and
// the degree sign.
std::string GridLabelText(double value, bool latitude, GridLabel kind);

// A turned longitude label with right edge r and width (its text height) h is placed only clear
// of the latitude label column left..right.
bool LongitudeLabelClear(double r, double h, double columnLeft, double columnRight);

// A pixel of the picture, kept finite and within reach of the painter.
void ClampedPixel(const PictureGeoref& geo, double lon, double lat, float& x, float& y);

// One grid label as drawn: latitude labels upright, at the left edge on map pictures (else
// centred on the middle meridian), longitude labels turned a quarter turn clockwise, at the top
// edge on map pictures (else centred on the middle parallel). anchorX, anchorY: the pixel of the
// label's line on the middle meridian or parallel; box: the pixels it covers.
struct GridLabelPlace {
    double value = 0;
    bool latitude = true;
    std::string text;
    double anchorX = 0, anchorY = 0;
    LabelBox box;
};
// The labels drawn for the lines: every parallel's and meridian's label whose box meets no label
// kept before it on its axis (latitude, longitude) is kept, longitude labels also only clear of the
// column of the last latitude label kept. measure gives the upright text's width and height.
std::vector<GridLabelPlace> GridLabels(const PictureGeoref& geo, const std::vector<GridLine>& parallels,
                                       const std::vector<GridLine>& meridians, GridLabel kind,
                                       const TextMeasure& measure);

}  // namespace vantrel
