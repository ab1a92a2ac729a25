#pragma once
// PictureBox: the drawing box of the old forms. It holds a persistent bitmap (QImage, RGB32,
// always the box's size) and the drawing state of the old toolkit: draw mode (raster operation),
// draw style, draw width, fill style and colour, fore and back colours, font, current position,
// the auto-redraw switch and a user scale.
//
// Layers. With AutoRedraw on, drawing goes into the bitmap (image()). With AutoRedraw off it goes
// to a volatile screen layer over the bitmap, which shows until ClearVolatile(), Cls() or a
// Refresh() with AutoRedraw on repaints the box from the bitmap; the bitmap underneath stays as it
// was (and may still be changed, it shows through where the layer holds nothing). screenImage()
// is what the user sees. Line controls, shape controls and an overlay painter are drawn above both
// without touching them.
//
// Pixel rules (device pixels, the pixel at integer coordinates):
//  - Line without flags: the Bresenham pixels from the first point to the last, the last point
//    itself excluded (so joined lines meet without overlap); a zero-length line draws nothing.
//    Lines wider than one pixel have round ends and include both end points.
//  - Box (LineBox): outline on x1..x2 and y1..y2 inclusive, the corners in any order; the interior
//    takes FillStyle / FillColor. Filled box (LineBox | LineFilled, the old "BF"): every pixel
//    x1..x2, y1..y2 inclusive in the line colour. Wide pens centre on the edges (InsideSolid: inside
//    them), so a wide filled box grows by (DrawWidth - 1) / 2 on each side.
//  - Circle: the pixels whose centres lie within radius + 1/2 and that have a 4-neighbour
//    outside (for a whole radius r the outline reaches x - r .. x + r, radius 1 is the ring of 8
//    around the centre); the interior takes FillStyle / FillColor.
//  - Dash styles apply to one-pixel pens only; wider pens draw them solid. Print and PaintPicture
//    ignore the draw mode of the pen (text is copied; pictures use their own raster operation).
//  - Every primitive touches each pixel once, so XOR drawing twice restores the bitmap.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/raster.h"

class QPainter;

namespace vantrel {

// Flags of PictureBox::Line.
namespace lineflag {
constexpr int Plain = 0, Box = 1, Filled = 2, BoxFilled = 3;
}

// ScaleMode values.
namespace scalemode {
constexpr int User = 0, Twips = 1, Points = 2, Pixels = 3, Characters = 4, Inches = 5,
              Millimeters = 6, Centimeters = 7, Himetric = 8;
}

// A line control drawn above the bitmap, in the box's pixels (end point included).
struct LineControl {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t colour = 0;             // program colour (red + 256 green + 65536 blue)
    int width = 1;
    int drawStyle = draw::Solid;     // DrawStyle numbering: 0 solid .. 4 dash-dot-dot, 5 hidden
    int drawMode = draw::CopyPen;
    bool visible = false;
    // Stacking: controls paint from the lowest zOrder up, equal ones in index order.
    int zOrder = 0;
};

// A shape control (rectangle or oval) drawn above the bitmap: left, top, width, height in pixels.
struct ShapeControl {
    int left = 0, top = 0, width = 0, height = 0;
    bool oval = false;
    uint32_t borderColour = 0;
    int borderWidth = 1;
    int borderStyle = draw::Solid;   // DrawStyle numbering
    int drawMode = draw::CopyPen;
    int fillStyle = draw::FillTransparent;
    uint32_t fillColour = 0;
    bool visible = false;
};

class PictureBox : public QWidget {
public:
    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // ---- bitmap and layers ----
    // The persistent bitmap, the box's size, RGB32: scan lines may be written directly (call
    // Refresh() afterwards to show them).
    QImage& image();
    // What the box shows: the bitmap with the volatile layer over it, and with the line and shape
    // controls and the overlay painter when withOverlays is set.
    QImage screenImage(bool withOverlays = false) const;
    // Drops the volatile layer (the box shows the bitmap again).
    void ClearVolatile();
    bool HasVolatile() const { return volatileActive_; }
    // Resizes the box (and the bitmap, keeping its top-left content; new area in BackColor).
    void SetPictureSize(int width, int height);
    int PixelWidth() const;
    int PixelHeight() const;
    // Background picture: painted at (0, 0) over BackColor by Cls; assigning it repaints the
    // bitmap (earlier drawing is lost) and, with AutoSize, sizes the box to it.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on) { autoSize_ = on; }

    // ---- drawing state ----
    int DrawMode() const { return drawMode_; }
    void SetDrawMode(int mode);            // 1..16; other values are ignored
    int DrawStyle() const { return drawStyle_; }
    void SetDrawStyle(int style);          // 0..6
    int DrawWidth() const { return drawWidth_; }
    void SetDrawWidth(int width);          // 1..32767
    int FillStyle() const { return fillStyle_; }
    void SetFillStyle(int style);          // 0..7
    uint32_t FillColor() const { return fillColor_; }
    void SetFillColor(uint32_t c) { fillColor_ = c; }
    uint32_t ForeColor() const { return foreColor_; }
    void SetForeColor(uint32_t c) { foreColor_ = c; }
    uint32_t BackColor() const { return backColor_; }
    // Setting the back colour clears the box as the old toolkit did (bitmap and layer; the
    // current position stays).
    void SetBackColor(uint32_t c);
    bool AutoRedraw() const { return autoRedraw_; }
    void SetAutoRedraw(bool on) { autoRedraw_ = on; }

    // Font (name as a language text, size in points); mapped through the font table.
    const std::string& FontName() const { return fontName_; }
    void SetFontName(const std::string& name);
    double FontSize() const { return fontSize_; }
    void SetFontSize(double points);
    bool FontBold() const { return fontBold_; }
    void SetFontBold(bool on);
    bool FontItalic() const { return fontItalic_; }
    void SetFontItalic(bool on);
    int FontCharset() const { return fontCharset_; }
    void SetFontCharset(int charset) { fontCharset_ = charset; }
    void SetFont(const std::string& name, double points, bool bold, bool italic);
    // Text drawn without its cell background (true, the default) or on BackColor.
    bool FontTransparent() const { return fontTransparent_; }
    void SetFontTransparent(bool on) { fontTransparent_ = on; }
    // The Qt font text is drawn with.
    const QFont& DrawFont() const;

    double CurrentX() const { return currentX_; }
    double CurrentY() const { return currentY_; }
    void SetCurrentX(double x) { currentX_ = x; }
    void SetCurrentY(double y) { currentY_ = y; }

    // ---- scale ----
    // User scale: (x1, y1) is the upper-left corner, (x2, y2) the lower-right one.
    void Scale(double x1, double y1, double x2, double y2);
    // Back to the pixel scale (the old "Scale" without arguments).
    void ScalePixels();
    int ScaleMode() const { return scaleMode_; }
    void SetScaleMode(int mode);           // 0..7; 0 keeps the present scale as a user scale
    double ScaleLeft() const { return scaleLeft_; }
    double ScaleTop() const { return scaleTop_; }
    double ScaleWidth() const;
    double ScaleHeight() const;
    void SetScaleLeft(double v);
    void SetScaleTop(double v);
    void SetScaleWidth(double v);
    void SetScaleHeight(double v);
    // Converts a width / height between scale modes (scalemode::User: this box's scale).
    double ScaleX(double value, int fromMode = scalemode::User, int toMode = scalemode::Pixels) const;
    double ScaleY(double value, int fromMode = scalemode::User, int toMode = scalemode::Pixels) const;
    // Scale position to device pixel (rounded, halves to even) and back.
    QPoint ToDevice(double x, double y) const;
    double ToScaleX(double pixelX) const;
    double ToScaleY(double pixelY) const;

    // ---- drawing, in scale units (colour: program colour; none = ForeColor) ----
    void Line(double x1, double y1, double x2, double y2, std::optional<uint32_t> colour = std::nullopt,
              int flags = lineflag::Plain);
    // Line from the current position (the old "Line -(x, y)").
    void LineFromCurrent(double x2, double y2, std::optional<uint32_t> colour = std::nullopt,
                         int flags = lineflag::Plain);
    // Circle or ellipse; radius in horizontal units. aspect = vertical / horizontal radius (radius
    // is the larger one). start / end: arc angles in radians counter-clockwise from east; a
    // negative angle also draws the radius to it (both negative: a pie, filled).
    void Circle(double x, double y, double radius, std::optional<uint32_t> colour = std::nullopt,
                double start = std::numeric_limits<double>::quiet_NaN(),
                double end = std::numeric_limits<double>::quiet_NaN(), double aspect = 1.0);
    // One pixel (a dot of DrawWidth diameter when wider) with the draw mode; moves the position.
    void PSet(double x, double y, std::optional<uint32_t> colour = std::nullopt);
    // The program colour shown at a point, -1 outside the box.
    int32_t Point(double x, double y) const;
    // Writes text (language text) with its upper-left corner at the current position, in
    // ForeColor. Afterwards CurrentY has moved down by TextHeight and CurrentX is back at
    // ScaleLeft; with stayOnLine (a print ending in ';') CurrentX is at the end of the text and
    // CurrentY unchanged. Line breaks (CR LF or LF) start lines at the first line's x.
    void Print(const std::string& text, bool stayOnLine = false);
    void Print(const QString& text, bool stayOnLine = false);
    // Size of a text as Print draws it, in scale units (widest line; lines x line height).
    double TextWidth(const std::string& text) const;
    double TextHeight(const std::string& text = "X") const;
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;
    int TextWidthPixels(const QString& text) const;
    int TextHeightPixels(const QString& text) const;
    // Fills the bitmap with BackColor (and the background picture), drops the layer, CurrentX/Y 0.
    void Cls();
    // Copies a picture's source rectangle (pixels; sw, sh < 0: to the picture's edge) onto the box
    // at (x, y) with size (w, h) in scale units (NaN: the source size; negative: mirrored), with a
    // ternary raster operation (0: plain copy).
    void PaintPicture(const QImage& picture, double x, double y,
                      double w = std::numeric_limits<double>::quiet_NaN(),
                      double h = std::numeric_limits<double>::quiet_NaN(), int sx = 0, int sy = 0, int sw = -1,
                      int sh = -1, uint32_t rop = draw::SrcCopy);
    // Shows what was drawn; with AutoRedraw on the box is repainted from the bitmap (the volatile
    // layer goes).
    void Refresh();

    // ---- device-context drawing, device pixels, with the box's pen and brush ----
    void GdiMoveTo(int x, int y);
    // Line from the device position to (x, y), end point excluded; the position moves there.
    void GdiLineTo(int x, int y);
    void GdiPolygon(const std::vector<QPoint>& points);
    // Polygon fills worked out beforehand (PolygonFillSpans, against DrawingRect()), painted with
    // a draw mode.
    void GdiPaintSpans(const RasterSpan* spans, size_t n, int mode);
    struct SpanRun {
        const RasterSpan* spans;
        size_t count;
        int mode;
    };
    void GdiPaintSpanRuns(const std::vector<SpanRun>& runs);
    // The device rectangle drawing reaches (the picture's pixels).
    QRect DrawingRect() const;
    // Where scale positions land in device pixels (ToDevice), and the pen Line would draw with
    // now: a copy that work on other threads can use while the scale and state stay as they are.
    struct DeviceMapping {
        double left = 0, top = 0, ppx = 1, ppy = 1;
        QPoint operator()(double x, double y) const;
    };
    DeviceMapping DeviceMap() const;
    RasterPen LinePen(std::optional<uint32_t> colour = std::nullopt) const { return Pen(colour); }
    void GdiPolyline(const std::vector<QPoint>& points);
    QPoint GdiPosition() const { return gdiPos_; }

    // ---- overlays ----
    // Line and shape controls by index (grown on demand); call UpdateOverlays() after changes.
    LineControl& LineCtl(int index);
    ShapeControl& ShapeCtl(int index);
    int LineCtlCount() const { return int(lines_.size()); }
    // Puts a line control above every other one (the old ZOrder 0).
    void BringLineToFront(int index);
    int ShapeCtlCount() const { return int(shapes_.size()); }
    // Painter for anything else drawn above the bitmap (unit icons, labels), in box pixels.
    void SetOverlayPainter(std::function<void(QPainter&)> painter);
    void UpdateOverlays();

    // ---- events (positions in scale units; button and shift bits as in vbkeys.h) ----
    std::function<void(int button, int shift, double x, double y)> onMouseDown, onMouseMove, onMouseUp;
    std::function<void()> onClick, onDblClick, onResize;
    std::function<void(int& keyCode, int shift)> onKeyDown, onKeyUp;
    std::function<void(int& keyAscii)> onKeyPress;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void Sync() const;                       // bitmap follows the widget's size
    RasterSurface Target();                  // bitmap or volatile layer, by AutoRedraw
    RasterPen Pen(std::optional<uint32_t> colour) const;
    RasterBrush Brush() const;
    void Changed();
    void PaintBackground(QImage& img) const;
    QImage Compose(const QRect& r, bool overlays) const;
    void DrawOverlays(QImage& img, QPoint origin) const;
    double UnitsPerPixelX(int mode) const;   // scale units of a mode per pixel
    double UnitsPerPixelY(int mode) const;
    double PixelsPerUnitX() const;
    double PixelsPerUnitY() const;
    void FontChanged();

    mutable QImage bitmap_;
    mutable QImage volatile_;
    mutable std::vector<uint8_t> volatileMask_;
    mutable bool volatileActive_ = false;
    QImage picture_;
    bool autoSize_ = false;

    int drawMode_ = draw::CopyPen;
    int drawStyle_ = draw::Solid;
    int drawWidth_ = 1;
    int fillStyle_ = draw::FillTransparent;
    uint32_t fillColor_ = 0;
    uint32_t foreColor_ = 0x80000012u;   // button text
    uint32_t backColor_ = 0x8000000Fu;   // button face
    bool autoRedraw_ = false;

    std::string fontName_ = "MS Sans Serif";
    double fontSize_ = 8.25;
    bool fontBold_ = false, fontItalic_ = false;
    int fontCharset_ = 0;
    bool fontTransparent_ = true;
    mutable QFont font_;
    mutable bool fontDirty_ = true;

    double currentX_ = 0, currentY_ = 0;
    int scaleMode_ = scalemode::Pixels;
    double scaleLeft_ = 0, scaleTop_ = 0, userWidth_ = 1, userHeight_ = 1;

    QPoint gdiPos_;
    std::vector<LineControl> lines_;
    std::vector<ShapeControl> shapes_;
    std::function<void(QPainter&)> overlayPainter_;
    LineControl scratchLine_;
    ShapeControl scratchShape_;
    bool updatePending_ = false;
    bool doubleClicked_ = false;
};

}  // namespace vantrel
