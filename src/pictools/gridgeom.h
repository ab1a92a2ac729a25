#pragma once
// The geometry of the latitude-longitude and locator grids drawn on map pictures: the spacing of
// each choice, the lines from the floored start with their bold ones, the label texts, and the
// rule that keeps turned longitude labels out of the column of latitude labels. No windows here.
#include <string>
#include <vector>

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

}  // namespace vantrel
