#pragma once
// Three tools that colour the map picture by the altitude under each pixel: strata (a band of
// altitudes in one colour), flood (the connected cells at or below a water level from the cursor)
// and contour lines at an interval. Pixel (c, r) of the map picture shows the elevation cell
// (c - 1, UB2 - (r - 1)): row 1 is the grid's northern row.
//
// The engines work on a PixelBuffer and an elevation grid and know nothing of windows or tasks;
// the *Picture calls run them on CurrentPicture as long tasks (code 18) ending with the keep prompt.
#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

class ElevationGrid;
class PixelBuffer;

// Picture rows top..bottom and columns left..right (0-based, inclusive) that a tool works on.
struct PixelRange {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Empty() const { return right < left || bottom < top; }
};

// The whole grid, or the selection box (left, top, width, height in picture pixels) clamped to
// it when `selection` is true.
PixelRange ToolRange(const ElevationGrid& grid, bool selection, int left, int top, int width, int height);

// Called on the calling thread after each picture row, in order (row counted from 0 at the top);
// false stops the tool.
using RowDone = std::function<bool(int row)>;

// Colour operations of the flood and the contours on one byte: add gives the mean, multiply
// p * k / 255, both rounded to the nearest with a half to the even neighbour.
uint8_t AddByte(uint8_t p, uint8_t k);
uint8_t MultiplyByte(uint8_t p, uint8_t k);

// The strata: every cell of range with minM <= altitude <= maxM gets the colour (RGB value:
// red = low byte) with solid, else its red, green and blue ANDed with it. Rows on all cores,
// pixels identical to one thread. False (pixels unchanged only when nothing was drawn yet: the
// caller discards them) when done stopped it or the picture is smaller than the grid.
bool StratifyPixels(PixelBuffer& pixels, const ElevationGrid& grid, const PixelRange& range, float minM, float maxM,
                    uint32_t colour, bool solid, const RowDone& done);

// The flood marks (grid cells, x + y * width, 1 in the region): the 8-connected region of cells
// that qualify (altitude <= level when height >= 0, else == the start's altitude) grown from the
// start cell (x0, y0), which is always marked. progress(count of cells done) is asked now and
// then; false stops the fill and the result is empty.
std::vector<uint8_t> FloodMarks(const ElevationGrid& grid, int x0, int y0, float height,
                                const std::function<bool(int64_t)>& progress = {});
// The same region by serpentine sweeps over the bounding box of the cells added so far, ending
// after the sweeps reached both ends of the row range without an addition (slow on winding
// regions: kept to check the fill against).
std::vector<uint8_t> FloodMarksBySweeps(const ElevationGrid& grid, int x0, int y0, float height);

// Colours the marked cells' pixels by mode (1 add, 2 multiply, else copy); the start cell's pixel
// is copied whatever the mode. False when the picture is smaller than the grid.
bool PaintFlood(PixelBuffer& pixels, const ElevationGrid& grid, const std::vector<uint8_t>& marks, int x0, int y0,
                uint32_t colour, int mode);

// Contour lines of intervalM (> 0) in range: a pixel is a line pixel when its cell's band
// floor(z / interval) differs from its west or its south neighbour's (the cell itself at the
// edge). Where lines of the interval would lie closer than contour::kMinSpacingPx pixels, only the
// levels of 5 (then 25) times the interval are drawn. The line pixel becomes the mean (add) or the
// product / 255 of picture and colour; bold writes the same pixel also up and to the left (each
// coordinate kept within the picture). Rows on all cores, pixels identical to one thread. False
// when the interval is outside contour::IntervalAllowed (0.5 m up to, not including, 100,000 m),
// done stopped it or the picture is smaller than the grid.
bool ContourPixels(PixelBuffer& pixels, const ElevationGrid& grid, const PixelRange& range, float intervalM,
                   uint32_t colour, bool add, bool bold, const RowDone& done);
// True makes ContourPixels use its portable loops where the processor has AVX2 ones (the two
// draw the same pixels), for tests and timings that compare them; false goes back to the choice
// by processor.
void UsePortableContourLoops(bool portable);

// The tools on CurrentPicture (the map picture of ElevGrid) as long tasks with the keep prompt;
// the selection box counts while it is visible. A stopped or failed run leaves the picture as it
// was and asks nothing. StratifyPicture reads the solid flag (bit 2 of Plot.Area).
void StratifyPicture(float minAltitude, float maxAltitude, uint32_t colour);
// Makes the map picture current itself (FindMapPicture) and floods from the cursor's cell.
void FloodPicture(uint32_t colour, float height, int16_t mode);
void DrawContours(float interval, uint32_t colour, bool add, bool bold);

}  // namespace vantrel
