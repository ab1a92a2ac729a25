#pragma once
// Pixel buffers: 32-bit pixels (bytes blue, green, red, spare), x fastest, top row first, and the
// transfers between picture surfaces (QImage in Format_RGB32), FreeImage bitmaps, buffers and the
// clipboard; WarpPixels resamples a quadrilateral of one buffer onto a rectangle of another.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/rawvector.h"

class QImage;
class QRect;
struct FIBITMAP;

namespace vantrel {

class PictureBox;

// Raster operations of the bitmap copies (ternary codes: destination from source, pattern, destination).
namespace rop {
constexpr int32_t SrcCopy = 0x00CC0020;     // 13369376
constexpr int32_t SrcPaint = 0x00EE0086;    // source OR destination
constexpr int32_t SrcAnd = 0x008800C6;      // source AND destination
constexpr int32_t SrcInvert = 0x00660046;   // source XOR destination
constexpr int32_t SrcErase = 0x00440328;    // source AND NOT destination
constexpr int32_t NotSrcCopy = 0x00330008;  // NOT source
constexpr int32_t NotSrcErase = 0x001100A6; // NOT (source OR destination)
constexpr int32_t MergePaint = 0x00BB0226;  // NOT source OR destination
constexpr int32_t DstInvert = 0x00550009;   // NOT destination
constexpr int32_t Blackness = 0x00000042;
constexpr int32_t Whiteness = 0x00FF0062;
}  // namespace rop

// Largest side of a pixel buffer, in pixels.
constexpr int MaxPixelSide = 12000;

// A two-dimensional array of 32-bit pixels indexed (x, y) from 1: x = 1..Width() varies fastest,
// row 1 is the top row (unless a transfer was asked to fill it bottom-up). Read as a number a pixel
// is 0x00RRGGBB; its bytes in memory are blue, green, red and a spare byte. Sized only by AllocPixels.
class PixelBuffer {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0; }
    // Pixel (x, y), 1-based; the caller keeps x in 1..Width() and y in 1..Height().
    uint32_t& operator()(int x, int y) { return px_[Index(x, y)]; }
    uint32_t operator()(int x, int y) const { return px_[Index(x, y)]; }
    // First pixel of row y (1-based); rows follow each other without gaps.
    uint32_t* Row(int y) { return px_.data() + static_cast<size_t>(y - 1) * static_cast<size_t>(width_); }
    const uint32_t* Row(int y) const {
        return px_.data() + static_cast<size_t>(y - 1) * static_cast<size_t>(width_);
    }
    uint32_t* Data() { return px_.data(); }
    const uint32_t* Data() const { return px_.data(); }
    // Row length in bytes (Width() x 4).
    size_t Stride() const { return static_cast<size_t>(width_) * 4; }

private:
    size_t Index(int x, int y) const {
        return static_cast<size_t>(y - 1) * static_cast<size_t>(width_) + static_cast<size_t>(x - 1);
    }
    int width_ = 0;
    int height_ = 0;
    RawVector<uint32_t> px_;
    friend bool AllocPixels(PixelBuffer& buffer, int width, int height);
// The same with the pixel values left unset, for a caller that writes every one.
bool SizePixels(PixelBuffer& buffer, int width, int height);
    friend bool SizePixels(PixelBuffer& buffer, int width, int height);
};

// Pixels held elsewhere seen as a buffer's rows: width x height 32-bit pixels, row after row
// without gaps, pixel (x, y) (1-based) at data[(y - 1) x width + x - 1]. A Format_RGB32 surface
// of rows width x 4 bytes long has such rows.
struct PixelRows {
    uint32_t* data = nullptr;
    int width = 0, height = 0;
    bool Empty() const { return !data || width < 1 || height < 1; }
};
// The buffer's own pixels.
PixelRows RowsOf(PixelBuffer& buffer);
// The surface's own pixels (detached here, on this thread); empty unless it is Format_RGB32 with
// rows of width x 4 bytes. They stay valid until the surface is changed other than through them.
PixelRows RowsOf(QImage& surface);

// Sizes the buffer to width x height pixels, all 0. False (buffer unchanged) when a side lies
// outside 1..12000 or memory is short.
bool AllocPixels(PixelBuffer& buffer, int width, int height);

// A window-system colour 0x00BBGGRR to a pixel value 0x00RRGGBB and back: the lowest and third
// bytes exchanged, the top byte cleared.
uint32_t SwapRgb(uint32_t colour);

// Copies the whole surface into the buffer, sized to the surface; the spare byte becomes 0.
// bottomUp: row 1 is the bottom row. False when a side is outside 1..12000.
bool PictureToPixels(const QImage& surface, PixelBuffer& buffer, bool bottomUp = false);
// Draws the buffer at (0, 0) of the surface (clipped to it) with a raster operation; a rasterOp of
// 0 stands for rop::SrcCopy and is written back. False when the buffer or surface is empty.
bool PixelsToPicture(QImage& surface, const PixelBuffer& buffer, int32_t& rasterOp);

// Reads an image file into the buffer, row 1 at the top. False (see LastImageError) when the file
// is missing, not a recognised image, damaged, or has a side above 12000.
bool LoadImagePixels(const std::string& path, PixelBuffer& buffer);
// Copies a FreeImage bitmap of any depth into the buffer (bitmap left untouched). bottomUp: row 1
// is the bottom row. False when there is no bitmap or a side is outside 1..12000.
bool BitmapToPixels(FIBITMAP* bitmap, PixelBuffer& buffer, bool bottomUp = false);
// Copies a FreeImage bitmap of any depth over rows of its own size, row 1 at the top, each pixel's
// spare byte taken from spare (0 or 0xFF000000 for a surface): the pixels BitmapToPixels gives
// with spare in their top byte. False, rows unchanged, when there is no bitmap or the sizes differ.
bool BitmapToRows(FIBITMAP* bitmap, PixelRows rows, uint32_t spare);
// Makes the surface exactly the bitmap's size and draws the bitmap into it. False (surface
// cleared to backColour, 0x00RRGGBB) when there is no bitmap or it has no pixels.
bool BitmapToPicture(QImage& surface, FIBITMAP* bitmap, uint32_t backColour = 0x00FFFFFF);
// Frees toFree (when not null), then returns a new 24-bit bitmap holding the rectangle (x, y,
// width, height) of the surface; height 0 takes the whole surface. Parts of the rectangle outside
// the surface stay white. Null when the bitmap cannot be made.
FIBITMAP* PictureToBitmap(const QImage& surface, FIBITMAP* toFree, int x, int y, int width, int height);

// Where WarpPixels takes its source positions.
//   Floor: positions count from the upper-left corner of the source's first pixel; a sample is
//     the pixel at the floor of the position and the source holds positions 0..Ws - 1 (the last
//     pixel's far half is outside). Web tiles and older results rely on it.
//   Centred: positions are pixel centres (pixel i covers i - 0.5 .. i + 0.5, fractions allowed),
//     so that a corner position names the centre of the picture's corner pixel. Inside is a
//     pixel's own extent, -0.5 .. Ws - 0.5; nearest takes the pixel whose centre is nearest;
//     bilinear weighs the four nearest centres, the edge pixels filling the outer half pixel.
// masked (with Centred only): a source pixel whose spare byte is 0 is not covered. Nearest
// samples of it leave the target as it was; bilinear samples weigh only the covered pixels among
// the four and leave the target when none is covered.
// mark (a copy, operation 0, with Centred only): each pixel the warp writes takes kCoveredPixel
// as its spare byte, the sample and its cover in one pass; the pixels it leaves keep theirs.
enum class WarpPlace : uint8_t { Floor, Centred };
struct WarpStyle {
    WarpPlace place = WarpPlace::Floor;
    bool masked = false;
    bool mark = false;
};
// The spare byte a covered pixel of a masked warp's source holds.
constexpr uint32_t kCoveredPixel = 0xFF000000u;

// Resamples the quadrilateral (x1, y1) upper-left, (x2, y2) upper-right, (x3, y3) lower-right,
// (x4, y4) lower-left of source (pixel coordinates from 0, fractions allowed) onto the rectangle
// of destination whose first pixel is (left + 1, top + 1) and whose size is width x height.
// operation: 0 copy, 1 add (blend weight brightness / 2), 2 multiply, 3 bitwise AND; any other
// value copies. Bilinear samples (nearest false) become contrast x (p - 128) + 128 x brightness
// (operation 1: + 128); nearest samples are taken unchanged. skipWhite: samples whose blue, green
// and red are all 253 or more are not written. Results are clamped to 0..255 and rounded halves
// to even; the spare byte of the destination stays. Every 32 rows the progress is reported (unless
// quiet), window events are let through, and the warp stops when BusyState is 0. A row ends at its
// first outside point after inside ones; the warp ends at the first row without inside points
// after rows with them. A rectangle 1 pixel wide (high) samples along the left (top) edge only.
// The rows run on all cores (WorkerSlots) with the very bytes, progress and events of one thread:
// the rows one thread would visit are found first, and no other row is written. Called on any
// thread but the window's (OnWindowThread), the warp runs on that thread alone and neither
// reports progress, lets events through nor looks at BusyState.
// clip, when given, limits the pixels visited to that rectangle of destination (1-based pixel
// coordinates; the mapping stays that of the whole rectangle): with a clip holding every pixel
// the quadrilateral reaches (WarpReach) the result is the same as without it.
void WarpPixels(PixelBuffer& destination, int32_t left, int32_t top, int32_t width, int32_t height,
                const PixelBuffer& source, float x1, float y1, float x2, float y2, float x3, float y3,
                float x4, float y4, int16_t operation, float contrast, float brightness, bool quiet,
                bool nearest, bool skipWhite, const QRect* clip = nullptr, WarpStyle style = {});
// One warp of WarpPixelsInOrder: the source, rectangle and corners of a WarpPixels call;
// clipToReach limits it to the pixels the quadrilateral reaches (WarpReach with the batch's
// placement and sampling), which gives the same pixels with fewer visits.
struct WarpJob {
    const PixelBuffer* source = nullptr;
    int32_t left = 0, top = 0, width = 0, height = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    bool clipToReach = false;
    // The source's extent half-open: a position on its far column or row edge (right, bottom) is
    // outside, so that a seam a later job begins on is taken once, by that job.
    bool endOpen = false;
};
// The jobs applied to destination one after another, leaving exactly the pixels of WarpPixels
// (quiet, no clip but the reach, a task running) called on each in turn with the operation,
// contrast, brightness, sampling and style given, for any number of threads. The destination's rows are cut
// in bands spread over the worker slots, each band taking the jobs in order; no row is written by
// two threads. From the window's thread window events are let through between runs of bands
// (about two million pixel visits each), and the batch ends there when BusyState is 0: false, the
// jobs then partly applied. On another thread everything runs there, with no events.
// alongside(0 .. alongsideCount - 1), when given, are items of other work run on the threads with
// the first run (all of them, whatever else happens; they must touch nothing the warps read or
// write), so that no thread waits on the warps alone: the decoding of the next tiles.
bool WarpPixelsInOrder(PixelRows destination, const std::vector<WarpJob>& jobs, int16_t operation, float contrast,
                       float brightness, bool nearest, bool skipWhite, WarpStyle style = {}, int alongsideCount = 0,
                       const std::function<void(int item)>& alongside = {});
// The smallest rectangle (1-based pixel coordinates of destination) holding every pixel the same
// WarpPixels call could write: the pixels whose source position falls inside source, found row by
// row from the same mapping (with a margin for its rounding); empty when there is none. place and
// nearest: those of the WarpPixels call.
QRect WarpReach(const PixelBuffer& destination, int32_t left, int32_t top, int32_t width, int32_t height,
                const PixelBuffer& source, float x1, float y1, float x2, float y2, float x3, float y3,
                float x4, float y4, WarpPlace place = WarpPlace::Floor, bool nearest = true);

// The warp of source onto destination pixel on pixel (both of one size, the corners the corner
// pixels' centres: WarpPixels(destination, 0, 0, W, H, source, 0, 0, W - 1, 0, W - 1, H - 1, 0,
// H - 1, ..., area, {WarpPlace::Centred, masked})) over area (1-based pixels) alone, pixel by
// pixel without the mapping: the very bytes that warp writes. under, when given (of the same
// size; it may be destination itself), gives destination's pixels in area first, so that there
// destination becomes under merged with source. On all cores from the window's thread, on that
// thread alone from another; no progress, events or Stop. Nothing happens when a size differs.
void MergePixelOnPixel(PixelBuffer& destination, const PixelBuffer& source, const QRect& area, int16_t operation,
                       float contrast, float brightness, bool nearest, bool masked,
                       const PixelBuffer* under = nullptr);

// One stretched copy of a rectangle of source onto a rectangle of destination (nearest pixel),
// combined by a raster operation; parts outside either surface are ignored.
void StretchPicture(const QImage& source, QImage& destination, int sx, int sy, int sw, int sh, int dx,
                    int dy, int dw, int dh, int32_t rasterOp);

// Makes what was drawn on a surface permanent. picSet: the picture window's rebuild of its bitmap
// from the box (given only for the Picture1 of a picture window); otherwise the drawn surface
// becomes the permanent background. Shows the busy pointer meanwhile.
void CommitPicture(const QImage& drawn, QImage& background, const std::function<void()>& picSet = {});

// Puts the rectangle (x, y, width, height) of the surface on the clipboard as a bitmap; height 0
// copies the whole surface. Other formats already on the clipboard stay.
void CopyPictureToClipboard(const QImage& surface, int x, int y, int width, int height);
// The rectangle of the surface a clipboard copy takes (height 0: all of it), 32-bit; null when
// the rectangle has a side below 1 or above 32767.
QImage ClipboardRegion(const QImage& surface, int x, int y, int width, int height);
// When the clipboard holds a bitmap: the surface becomes that bitmap (its size), then picSet (the
// picture window rebuilds its bitmap) and picCls (it redraws the box) run. False, nothing changed,
// when the clipboard holds no bitmap.
bool PasteClipboardPicture(QImage& surface, const std::function<void()>& picSet = {},
                           const std::function<void()>& picCls = {});

// Paints an icon into the surface at (x, y) pixels, at its own size.
void PaintIcon(QImage& surface, const QImage& icon, int x, int y);

// ---- The same transfers on a toolkit picture box (pixelbufferbox.cpp). Each sets the box to the
// pixel scale and leaves its persistent image (AutoRedraw) on. ----

// The box's drawing area (what its device context shows) into the buffer.
bool PictureToPixels(PictureBox& box, PixelBuffer& buffer, bool bottomUp = false);
// The buffer into the box's persistent image at (0, 0); the box is not refreshed.
bool PixelsToPicture(PictureBox& box, const PixelBuffer& buffer, int32_t& rasterOp);
// The box becomes exactly the bitmap's size and shows it; on failure the box is cleared.
bool BitmapToPicture(PictureBox& box, FIBITMAP* bitmap);
// The box becomes width x height pixels, all white: what BitmapToPicture shows of a white bitmap
// of that size (AllocBitmap), without making one. On failure the box is cleared (false).
bool WhitePicture(PictureBox& box, int width, int height);
// A new 24-bit bitmap of a rectangle of the box (height 0: all of it); toFree is freed first.
FIBITMAP* PictureToBitmap(PictureBox& box, FIBITMAP* toFree, int x, int y, int width, int height);
// The whole box written over a 24-bit bitmap of its size, in place; false (bitmap unchanged) when
// the sizes differ.
bool PictureOverBitmap(PictureBox& box, FIBITMAP* bitmap);
// One stretched copy between two boxes' drawing areas.
void StretchPicture(PictureBox& source, PictureBox& destination, int sx, int sy, int sw, int sh, int dx, int dy,
                    int dw, int dh, int32_t rasterOp);
// Makes the drawing permanent: picSet (the Picture1 of a picture window: its PicSet) or else the
// persistent image becomes the box's background picture.
void CommitPicture(PictureBox& box, const std::function<void()>& picSet = {});
// The rectangle of the box (height 0: all of it) onto the clipboard as a bitmap; text stays.
void CopyPictureToClipboard(PictureBox& box, int x, int y, int width, int height);
// With a bitmap on the clipboard: the box takes its size and shows it, then picSet (the window's
// PicSet) and picCls (its PicCls) run. False, nothing changed, without a bitmap.
bool PasteClipboardPicture(PictureBox& box, const std::function<void()>& picSet = {},
                           const std::function<void()>& picCls = {});
// An icon painted into the box at (x, y) in the box's scale units, at its own size.
void PaintIcon(PictureBox& box, const QImage& icon, double x, double y);

}  // namespace vantrel
