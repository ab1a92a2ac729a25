#pragma once
// The altitude colour scale of map pictures (12 colours between 11 levels), the colour scale
// files, the coverage colour scale they can also fill, and the composition of the map picture's
// bitmap through the support library's entry fastdraw.
#include <array>
#include <cstdint>
#include <string>

#include "geo/georef.h"
#include "vnwdlx32/draw.h"

struct FIBITMAP;

namespace vantrel {

// ---- Colour scales ----

// Colours of the altitude scale, window-system colours 0x00BBGGRR; colour 0 lies below level 0,
// colour i (1..11) from level i - 1 upward. All 0 at program start.
extern std::array<int32_t, 12> MapColors;
// Altitudes (m) separating the colours, normally ascending.
extern std::array<int16_t, 11> MapColorLevels;
// 0: relative scale (levels spread over the picture's colour range); other: absolute levels.
extern int16_t MapColorScale;
// Stratified flag of the colour file: 1 solid colour bands, 0 blended.
extern int16_t MapColorBands;
// Interval of the custom contour lines (contour bit value 8), m; 0 until the drawing properties set it.
extern float ContourInterval;

// Everything of the altitude scale a composition reads besides the map header (palette, scale
// mode, banding, levels, custom contour interval): a map picture keeps it, and its side file
// carries it, so that its map can be drawn again as it was.
struct MapScaleValues {
    std::array<int32_t, 12> colors{};
    std::array<int16_t, 11> levels{};
    int16_t scale = 0;
    int16_t bands = 0;
    float contourInterval = 0;
    bool operator==(const MapScaleValues&) const = default;
};
// The scale as the globals above hold it now.
MapScaleValues CurrentMapScale();
// Sets the globals above from kept values.
void UseMapScale(const MapScaleValues& v);

// The coverage colour scale: twelve window-system colours, index 0 the weakest step; pure white
// marks a step that is not drawn. Held here, below the coverage plots, because the colour files
// read here fill it and the legend draws it.
extern std::array<int32_t, 12> RainbowColors;
// Levels labelling the coverage colours (display unit of the coverage), entries 0 and 10 the bounds.
extern std::array<float, 11> RainbowLevels;
// Colour style of the last coverage and kind of the next legend: 0 altitude / one colour,
// 1 signal levels, 2 coverage percentage, 3 or more link classes.
extern int16_t CovColorStyle;
// Path of the coverage colour file (setting ColorFile2): the start-up's working value.
extern std::string& CoverageColorFile;

// The built-in altitude palette: colour 0 RGB(90, 150, 205), colour 11 white, colours 1..10
// red = max(100, (i - 5.5) x 128), green = max(100, (4.5 - |i - 5.5|) x 220),
// blue = max(100, (5.5 - i) x 128), components rounded and capped at 255.
std::array<int32_t, 12> BuiltinMapColors();

// Makes the altitude scale usable after a map was opened or extracted: when colour 10 is 0, loads
// TerrainColorFile or, failing that, sets the relative scale with the built-in palette; then, for
// a relative scale with MapColorMaxElev > MapColorMinElev, spreads the 11 levels over that range in
// ten equal steps (rounded halves to even).
void PrepareMapColors();

// Reads a colour scale file: line 1 "Color File" (any case, blanks around it), line 2 scale mode,
// line 3 stratified flag, lines 4..14 the levels, lines 15..26 the colours as hexadecimal
// 0x00BBGGRR. mode 0 fills the altitude scale (MapColorScale -1 first), any other mode only the
// coverage colours. True when read to line 26 (then TerrainColorFile or CoverageColorFile := path);
// false for a missing file, a wrong first line, a short file or a value beyond 16 bits, with the
// values read before it kept.
bool LoadColorFile(const std::string& path, int16_t mode);

// ---- Composition of the map picture ----

// Colour components of MapColors as the support library receives them, 0..255 each.
struct MapColorComponents {
    std::array<int16_t, 12> red{}, green{}, blue{};
};
MapColorComponents SplitMapColors();

// Replaces the entry used for the library call (tests install a recording fake); null returns to
// the support library's "fastdraw".
void SetFastDrawEntry(vnwdlx32::FastDrawFn entry);

// A fresh path for the library's bitmap in the private temporary folder, extension "bmp".
std::string MapBitmapTempPath();

// Calls fastdraw with MapHeader as its 56-byte block, ElevGrid, the bitmap path, the grid's columns
// and rows, MapColorLevels, the split colours, the blended flag (-1 when MapColorBands <= 0) and
// ContourInterval; copies the block back into MapHeader. False when there is no entry or the grid
// is too large for the library's 16-bit sizes (then nothing is called).
bool CallFastDraw(const std::string& bitmapPath);

// The map picture's bitmap for the current map (a new 24-bit bitmap, the caller frees it):
// draw mode 6 gives a white bitmap of columns x rows with no library call and no file; otherwise
// the library writes a temporary bitmap (a stale file of that name is deleted first), which is
// loaded and deleted. Null when the library left no file or it did not load.
FIBITMAP* DrawMapBitmap();
// DrawMapBitmap as a step of the composition task: null stops the task (it counts as stopped).
FIBITMAP* ComposeMapBitmap();

// The colour of the map's cells without data (a void of the source, a missing tile) in every draw
// mode, outside the altitude scale (window-system colour 0x00BBGGRR, magenta); the legend names it
// "sem dados".
constexpr int32_t kVoidCellColor = 0x00FF00FF;
// Paints the grid's cells without data (terrain/voidcells.h MapCellGround) in kVoidCellColor on a
// map bitmap of the grid's size (pixel column x, scan line y = grid cell (x, y)); a bitmap of
// another size or depth below 24 bits is left as it is. Returns the cells painted.
int64_t PaintVoidCells(FIBITMAP* dib);
// True when the current map is drawn white (draw mode 6): no library call, every pixel white.
bool MapDrawnWhite();

// Georeference of a map picture of the current map: kind 1, columns x rows pixels, the corners of
// MapCorners (1 upper-left, 2 upper-right, 3 lower-right, 4 lower-left).
PictureGeoref MapPictureGeoref();

}  // namespace vantrel
