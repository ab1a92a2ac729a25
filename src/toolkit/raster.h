#pragma once
// Pixel-exact drawing on RGB32 images with the drawing model of the old picture boxes: the
// sixteen binary raster operations (draw modes), cosmetic dash patterns, hatch brushes and the
// ternary raster operations of bitmap copies. Every primitive touches each of its pixels once,
// so drawing the same thing twice with the XOR pen restores the picture.
//
// All coordinates here are device pixels; integer coordinates are pixel centres.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vantrel {

// Colours as the program stores them: red + 256 * green + 65536 * blue. Values with the top bit
// set (0x800000nn) name a system colour (nn: 0x0F button face, 0x12 button text, 0x05 window ...),
// resolved through a fixed table of the classic desktop scheme.
QRgb VbColorToQRgb(uint32_t colour);
uint32_t QRgbToVbColor(QRgb rgb);
constexpr uint32_t VbRgb(int r, int g, int b) {
    return static_cast<uint32_t>(r & 255) | (static_cast<uint32_t>(g & 255) << 8) |
           (static_cast<uint32_t>(b & 255) << 16);
}

namespace draw {
// DrawMode values: binary raster operation of pen P over destination D.
constexpr int Blackness = 1, NotMergePen = 2, MaskNotPen = 3, NotCopyPen = 4, MaskPenNot = 5,
              Invert = 6, XorPen = 7, NotMaskPen = 8, MaskPen = 9, NotXorPen = 10, Nop = 11,
              MergeNotPen = 12, CopyPen = 13, MergePenNot = 14, MergePen = 15, Whiteness = 16;
// DrawStyle values. Dash styles apply to pens one pixel wide; wider pens draw them solid.
constexpr int Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, TransparentPen = 5,
              InsideSolid = 6;
// FillStyle values. Hatches are 8-pixel patterns aligned on the box's pixel (0, 0) and leave the
// pixels between their lines untouched.
constexpr int FillSolid = 0, FillTransparent = 1, HorizontalLine = 2, VerticalLine = 3,
              UpwardDiagonal = 4, DownwardDiagonal = 5, Cross = 6, DiagonalCross = 7;
// Ternary raster operations of bitmap copies (source S, destination D, brush P).
constexpr uint32_t SrcCopy = 0x00CC0020, SrcPaint = 0x00EE0086, SrcAnd = 0x008800C6,
                   SrcInvert = 0x00660046, SrcErase = 0x00440328, NotSrcCopy = 0x00330008,
                   NotSrcErase = 0x001100A6, MergeCopy = 0x00C000CA, MergePaint = 0x00BB0226,
                   PatCopy = 0x00F00021, PatPaint = 0x00FB0A09, PatInvert = 0x005A0049,
                   DstInvert = 0x00550009, BlacknessRop = 0x00000042, WhitenessRop = 0x00FF0062;
}  // namespace draw

// One binary raster operation (draw mode 1..16) on RGB bits; the result is opaque. Modes outside
// 1..16 copy the pen.
uint32_t ApplyRop2(int mode, uint32_t dst, uint32_t pen);
// One ternary raster operation (only bits 16..23, the operation index, are used); result opaque.
uint32_t ApplyRop3(uint32_t rop, uint32_t dst, uint32_t src, uint32_t brush);
// True where the dash pattern of a one-pixel pen of that style is on at step `pos` along the line.
bool DashOn(int style, int64_t pos);
// True where the hatch of fill style 2..7 covers device pixel (x, y).
bool HatchOn(int fillStyle, int x, int y);

struct RasterPen {
    QRgb colour = 0xff000000u;
    int mode = draw::CopyPen;
    int width = 1;
    int style = draw::Solid;
};
struct RasterBrush {
    QRgb colour = 0xff000000u;
    int style = draw::FillTransparent;
};

// A drawing target. Plain: device pixel (x, y) is pixel (x - origin.x, y - origin.y) of `image`.
// Layered: `image` is a layer over `under` (same size, origin 0): a pixel not yet written in
// the layer (mask 0) reads from `under`; every written pixel is marked in the mask.
class RasterSurface {
public:
    explicit RasterSurface(QImage& image, QPoint origin = {});
    RasterSurface(QImage& layer, const QImage& under, std::vector<uint8_t>& mask);

    // Device rectangle covered by the target (empty for a null image).
    const QRect& Clip() const { return clip_; }
    // Applies the raster operation to pixels x0..x1 (inclusive) of row y; clipped.
    void Span(int y, int x0, int x1, QRgb colour, int mode);
    // The same for the pixels of the row that a brush covers (solid or hatch).
    void BrushSpan(int y, int x0, int x1, const RasterBrush& brush, int mode);
    void Pixel(int x, int y, QRgb colour, int mode);
    // What the target shows at a device pixel (0 outside).
    QRgb Read(int x, int y) const;
    // Writes a pixel with a ternary operation (bitmap copies).
    void Rop3Pixel(int x, int y, uint32_t rop, QRgb src, QRgb brush);

private:
    // The image's rows are reached through its bits, taken (and detached) once per surface.
    uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(bits_ + qsizetype(y - origin_.y()) * stride_); }
    QImage* image_;
    uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
    const QImage* under_ = nullptr;
    uint8_t* mask_ = nullptr;
    QPoint origin_;
    QRect clip_;
};

// Straight line with the pen: one-pixel pens follow the Bresenham pixels (the end point only with
// includeLast), wider pens cover the pixels whose centres lie within width / 2 of the segment
// (round ends, so the end point is covered).
void RasterLine(RasterSurface& s, int x1, int y1, int x2, int y2, const RasterPen& pen, bool includeLast);
// Rectangle spanning x1..x2 and y1..y2 inclusive (corners in any order): the outline with the pen
// (centred on the edges, or inside them with InsideSolid) and the interior with the brush.
void RasterBox(RasterSurface& s, int x1, int y1, int x2, int y2, const RasterPen& pen,
               const RasterBrush& brush);
// Solid rectangle x1..x2, y1..y2 inclusive (corners in any order), extended by the pen's outline
// width when the pen is wider than one pixel (unless InsideSolid or transparent).
void RasterFilledBox(RasterSurface& s, int x1, int y1, int x2, int y2, const RasterPen& pen, QRgb colour);
// Ellipse around (cx, cy) with horizontal and vertical radii rx, ry in pixels (rounded to whole
// pixels; the outline reaches cx - rx .. cx + rx). Without an arc
// (hasArc false) the whole ellipse; with one, from angle `start` counter-clockwise to `end`
// (radians, screen y up); pie closes the arc with two radii and fills only the pie.
struct ArcSpec {
    bool hasArc = false;
    double start = 0, end = 0;
    bool radiusAtStart = false, radiusAtEnd = false;
};
void RasterEllipse(RasterSurface& s, int cx, int cy, double rx, double ry, const RasterPen& pen,
                   const RasterBrush& brush, const ArcSpec& arc = {});
// Closed polygon: interior by the alternate (even-odd) rule with left and top edges in and right
// and bottom edges out, outline with the pen through every vertex.
void RasterPolygon(RasterSurface& s, const QPoint* pts, int count, const RasterPen& pen,
                   const RasterBrush& brush);
// A solid polygon's fill taken apart, so that it can be worked out away from the target and
// painted later: the interior runs RasterPolygon with a transparent pen fills (clipped to `clip`),
// each with `colour`, appended to `out`; PaintRasterSpans paints them with a draw mode, pixel for
// pixel what RasterPolygon would have drawn with that mode and a solid brush of each colour.
struct RasterSpan {
    int y, x0, x1;
    QRgb colour;
};
void PolygonFillSpans(const QPoint* pts, int count, const QRect& clip, QRgb colour, std::vector<RasterSpan>& out);
void PaintRasterSpans(RasterSurface& s, const RasterSpan* spans, size_t n, int mode);
// The same for a line: the spans RasterLine paints with the pen, each with the pen's colour.
void LineSpans(int x1, int y1, int x2, int y2, const RasterPen& pen, bool includeLast, const QRect& clip,
               std::vector<RasterSpan>& out);
// Open polyline with the pen, each pixel once; the last point is drawn with includeLast.
void RasterPolyline(RasterSurface& s, const QPoint* pts, int count, const RasterPen& pen, bool includeLast);
// Copies src's rectangle srcRect onto device rectangle (x, y, w, h) with nearest-pixel
// stretching; a negative w or h mirrors the picture into x + w .. x - 1 (y + h .. y - 1), so
// (width, 0, -width, height) flips a picture within a box of that width. The operation index of rop decides how
// source, destination and brush combine.
void RasterStretch(RasterSurface& s, int x, int y, int w, int h, const QImage& src, QRect srcRect,
                   uint32_t rop, QRgb brush);
// Paints `colour` (copy) at the pixels where `coverage`'s alpha is at least 128; the coverage's
// pixel (0, 0) lands on device pixel `at`. With blend, every covered pixel instead takes `colour`
// in the share its alpha gives over what it showed (smoothed text).
void RasterCoverage(RasterSurface& s, const QImage& coverage, QPoint at, QRgb colour, bool blend = false);

}  // namespace vantrel
