#pragma once
// The colour legend drawn into a corner of a picture: a light grey box with a caption, a line of
// value labels and a row of colour cells, for the altitude scale, the signal-level and coverage
// percentage scales and the three link classes.
#include <cstdint>
#include <string>

namespace vantrel {

class PictureBox;

// Kind of the last legend drawn plus 1; 0 before the first.
extern int16_t LastLegendKind;

// Colour (as the colour tables hold it, red in the low byte) of the map the signal and coverage
// cells were painted over with the mask pen, so that the legend shows each colour as it appears
// there (its bitwise AND); 0xFFFFFF (the default): the colours as they are.
extern uint32_t LegendOverColour;

// Where a legend went, in the box's pixels: upper-left corner (x0, y0), text height H, cell width
// W, number of columns C, laid out in `rows` rows of K columns (one row of K = C unless the
// picture is too narrow for it; then the legend wraps). The frame spans (x0, y0) ..
// (x0 + K W + 3, y0 + (1 + 2 rows) H): the caption line, then a label line and a cell line a row.
struct LegendLayout {
    int16_t x0 = 0, y0 = 0, H = 0, W = 0, C = 0;
    int16_t kind = 0;
    int16_t K = 0, rows = 1;
};

// Draws the legend of kind CovColorStyle (0 altitude, 1 signal levels, 2 coverage percentage,
// 3 and above link classes) into the corner MapLegendPos (kind 0) or CovLegendPos (1 top-left,
// 2 top-right, 3 bottom-left, 4 bottom-right, any other value as 1). bri is the picture's
// brightness (percent) that shades the altitude colours; a 0 is first replaced by MapBrightness.
// Sets LastLegendKind to the kind + 1 and CovColorStyle to 0; leaves the box's drawing attributes
// as the legend set them. Returns the layout used.
LegendLayout DrawLegend(PictureBox& box, float& bri);

// Where a map with cells without data is drawn without its altitude legend (a draw mode without
// one, or MapLegendPos 0): a key of one cell naming their colour "sem dados", in the corner
// MapLegendPos (bottom-left when 0). Nothing for a map without such cells.
LegendLayout DrawVoidKey(PictureBox& box);

// The label of a signal or coverage legend value: rounded to 3 decimals for the microvolt unit
// (thresholdMode 2), to 1 otherwise, in the system's number format without trailing zeros.
std::string LegendValueText(double value, int16_t thresholdMode);

}  // namespace vantrel
