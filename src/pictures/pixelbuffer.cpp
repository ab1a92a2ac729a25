#include "pictures/pixelbuffer.h"

#include <QRect>

#include <FreeImage.h>

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/busy.h"
#include "core/parallel.h"
#include "core/uiservices.h"
#include "pictures/imagefile.h"

namespace vantrel {

namespace {

// A ternary raster operation on 32-bit words, with the pattern taken as a white brush.
inline uint32_t ApplyRop(uint32_t code, uint32_t s, uint32_t d) {
    switch (code) {
    case rop::SrcCopy: return s;
    case rop::SrcAnd: return s & d;
    case rop::SrcPaint: return s | d;
    case rop::SrcInvert: return s ^ d;
    default: break;
    }
    const uint32_t index = (code >> 16) & 0xFF;
    const uint32_t p = 0xFFFFFFFFu;
    uint32_t r = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        if (!((index >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

QImage AsRgb32(const QImage& image) {
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

bool SizePixels(PixelBuffer& buffer, int width, int height) {
    if (width < 1 || width > MaxPixelSide || height < 1 || height > MaxPixelSide) return false;
    try {
        RawVector<uint32_t> px(static_cast<size_t>(width) * static_cast<size_t>(height));
        buffer.px_.swap(px);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    buffer.width_ = width;
    buffer.height_ = height;
    return true;
}

namespace {
// Pixels a piece of the buffer set-up and conversions works on at once.
constexpr size_t kPixelChunk = 1 << 16;
}  // namespace

bool AllocPixels(PixelBuffer& buffer, int width, int height) {
    if (!SizePixels(buffer, width, height)) return false;
    uint32_t* px = buffer.Data();
    RunChunks(static_cast<size_t>(width) * static_cast<size_t>(height), kPixelChunk,
              [px](size_t from, size_t to) { std::fill(px + from, px + to, 0u); });
    return true;
}

uint32_t SwapRgb(uint32_t colour) {
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

bool PictureToPixels(const QImage& surface, PixelBuffer& buffer, bool bottomUp) {
    if (surface.isNull()) return false;
    const QImage rgb = AsRgb32(surface);
    const int w = rgb.width(), h = rgb.height();
    if (!SizePixels(buffer, w, h)) return false;
    RunChunks(static_cast<size_t>(h), std::max<size_t>(1, kPixelChunk / static_cast<size_t>(w)),
              [&](size_t from, size_t to) {
                  for (size_t row = from; row < to; ++row) {
                      const int y = static_cast<int>(row) + 1;
                      const auto* src =
                          reinterpret_cast<const uint32_t*>(rgb.constScanLine(bottomUp ? h - y : y - 1));
                      uint32_t* dst = buffer.Row(y);
                      for (int x = 0; x < w; ++x) dst[x] = src[x] & 0x00FFFFFFu;
                  }
              });
    return true;
}

bool PixelsToPicture(QImage& surface, const PixelBuffer& buffer, int32_t& rasterOp) {
    if (rasterOp == 0) rasterOp = rop::SrcCopy;
    if (buffer.Empty() || surface.isNull()) return false;
    if (surface.format() != QImage::Format_RGB32) surface = surface.convertToFormat(QImage::Format_RGB32);
    const int w = std::min(buffer.Width(), surface.width());
    const int h = std::min(buffer.Height(), surface.height());
    const uint32_t code = static_cast<uint32_t>(rasterOp);
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = buffer.Row(y + 1);
        auto* dst = reinterpret_cast<uint32_t*>(surface.scanLine(y));
        if (code == static_cast<uint32_t>(rop::SrcCopy)) {
            for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
        } else {
            for (int x = 0; x < w; ++x) dst[x] = ApplyRop(code, src[x], dst[x]) | 0xFF000000u;
        }
    }
    return true;
}

namespace {

// The bitmap's pixels over rows of its own size (checked by the caller), spare in the top byte.
bool CopyBitmapRows(FIBITMAP* bitmap, PixelRows rows, bool bottomUp, uint32_t spare) {
    const int iw = rows.width, ih = rows.height;
    // FreeImage keeps its scan lines bottom-up: line 0 is the bottom row.
    auto lineOf = [&](FIBITMAP* b, int y) { return FreeImage_GetScanLine(b, bottomUp ? y - 1 : ih - y); };
    auto rowOf = [&](int y) { return rows.data + static_cast<size_t>(y - 1) * static_cast<size_t>(iw); };
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    if (FreeImage_GetImageType(bitmap) == FIT_BITMAP && (bpp == 24 || bpp == 32)) {
        // True-colour bitmaps are read straight, rows on all cores.
        const size_t step = bpp / 8;
        RunChunks(static_cast<size_t>(ih), std::max<size_t>(1, kPixelChunk / static_cast<size_t>(iw)),
                  [&](size_t from, size_t to) {
                      for (size_t row = from; row < to; ++row) {
                          const int y = static_cast<int>(row) + 1;
                          const BYTE* src = lineOf(bitmap, y);
                          uint32_t* dst = rowOf(y);
                          for (int x = 0; x < iw; ++x, src += step)
                              dst[x] = spare | (uint32_t{src[FI_RGBA_RED]} << 16) |
                                       (uint32_t{src[FI_RGBA_GREEN]} << 8) | uint32_t{src[FI_RGBA_BLUE]};
                      }
                  });
        return true;
    }
    BitmapPtr standard;
    FIBITMAP* from = bitmap;
    if (FreeImage_GetImageType(bitmap) != FIT_BITMAP) {
        standard.reset(FreeImage_ConvertToStandardType(bitmap, TRUE));
        if (!standard) return false;
        from = standard.get();
    }
    BitmapPtr b32(FreeImage_ConvertTo32Bits(from));
    if (!b32) return false;
    for (int y = 1; y <= ih; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(lineOf(b32.get(), y));
        uint32_t* dst = rowOf(y);
        for (int x = 0; x < iw; ++x) dst[x] = (src[x] & 0x00FFFFFFu) | spare;
    }
    return true;
}

// The bitmap's sides when it has pixels and they lie within 1..MaxPixelSide.
bool BitmapSides(FIBITMAP* bitmap, int& width, int& height) {
    if (!bitmap || !FreeImage_HasPixels(bitmap)) return false;
    const unsigned w = FreeImage_GetWidth(bitmap), h = FreeImage_GetHeight(bitmap);
    if (w < 1 || h < 1 || w > MaxPixelSide || h > MaxPixelSide) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

bool BitmapToPixels(FIBITMAP* bitmap, PixelBuffer& buffer, bool bottomUp) {
    int w = 0, h = 0;
    if (!BitmapSides(bitmap, w, h)) return false;
    // The conversions of other depths are made before the buffer is touched.
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    if (FreeImage_GetImageType(bitmap) == FIT_BITMAP && (bpp == 24 || bpp == 32)) {
        if (!SizePixels(buffer, w, h)) return false;
        return CopyBitmapRows(bitmap, RowsOf(buffer), bottomUp, 0);
    }
    PixelBuffer converted;
    if (!SizePixels(converted, w, h) || !CopyBitmapRows(bitmap, RowsOf(converted), bottomUp, 0)) return false;
    buffer = std::move(converted);
    return true;
}

bool BitmapToRows(FIBITMAP* bitmap, PixelRows rows, uint32_t spare) {
    int w = 0, h = 0;
    if (rows.Empty() || !BitmapSides(bitmap, w, h) || w != rows.width || h != rows.height) return false;
    return CopyBitmapRows(bitmap, rows, false, spare);
}

bool LoadImagePixels(const std::string& path, PixelBuffer& buffer) {
    BitmapPtr bitmap(LoadImageFile(path, MaxPixelSide));
    if (!bitmap) return false;
    return BitmapToPixels(bitmap.get(), buffer, false);
}

bool BitmapToPicture(QImage& surface, FIBITMAP* bitmap, uint32_t backColour) {
    QImage image = BitmapToImage(bitmap);
    if (image.isNull()) {
        if (!surface.isNull()) surface.fill(backColour | 0xFF000000u);
        return false;
    }
    surface = std::move(image);
    return true;
}

FIBITMAP* PictureToBitmap(const QImage& surface, FIBITMAP* toFree, int x, int y, int width, int height) {
    UnloadBitmap(toFree);
    if (height == 0) {
        x = y = 0;
        width = surface.width();
        height = surface.height();
    }
    return ImageToBitmap(surface, x, y, width, height);
}

// ---------------------------------------------------------------------------------------------
// Warp

namespace {

struct WarpSetup {
    uint32_t* dst = nullptr;        // destination pixels
    size_t dstWidth = 0;
    const uint8_t* src = nullptr;   // source bytes
    int srcW = 0, srcH = 0;
    int64_t left = 0, top = 0, width = 0, height = 0;
    int xFirst = 0, xLast = 0, yFirst = 0, yLast = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    double contrast = 1, offset = 0, weight = 0;
    // The corners' shift into buffer positions and the inside bounds of those positions: the
    // floor placement takes 1 and 1..Ws; the centred placement 1.5 and 1..Ws + 1 for the nearest
    // pixel (edge positions), 1 and 0.5..Ws + 0.5 between centres (centre positions).
    double shift = 1;
    float lo = 1, hiX = 0, hiY = 0;
    bool quiet = false;
    std::vector<double> u;          // column fractions, indexed by x - xFirst
};

// A channel value clamped to 0..255 and rounded to the nearest integer, halves to even.
inline uint32_t StoreChannel(double v) {
    v = v > 0.0 ? v : 0.0;   // NaN becomes 0
    v = v < 255.0 ? v : 255.0;
    // Adding and removing 1.5 x 2^52 leaves v rounded in the current (nearest, halves to even)
    // rounding mode without a library call.
    constexpr double magic = 6755399441055744.0;
    return static_cast<uint32_t>((v + magic) - magic);
}

template <int Op>
inline uint32_t Merge(double s, uint32_t d, double weight) {
    if constexpr (Op == 1) {
        return StoreChannel(d * (1.0 - weight) + s * weight);
    } else if constexpr (Op == 2) {
        return StoreChannel(d * s / 255.0);
    } else if constexpr (Op == 3) {
        return StoreChannel(s) & d;
    } else {
        return StoreChannel(s);
    }
}

// The spare byte a written pixel keeps: the target's, or kCoveredPixel when the warp marks what it
// writes.
template <bool Mark>
inline uint32_t WrittenSpare(uint32_t d) {
    return Mark ? kCoveredPixel : d & 0xFF000000u;
}

// One row (drow: its pixel at column xFirst): returns true when it held an inside point.
// Centred: the sample index is kept on the source (the outer half of an edge pixel); Masked:
// source pixels whose spare byte is 0 are no source (nearest leaves the target, bilinear weighs
// the covered ones only); Mark: each pixel written takes kCoveredPixel as its spare byte.
template <int Op, bool Nearest, bool SkipWhite, bool Centred, bool Masked, bool Mark = false>
bool WarpRow(const WarpSetup& w, uint32_t* drow, double lx, double ly, double dx, double dy) {
    const float lo = w.lo, hx = w.hiX, hy = w.hiY;
    const size_t srcStride = static_cast<size_t>(w.srcW) * 4;
    bool rowEmpty = true;
    for (int x = w.xFirst; x <= w.xLast; ++x) {
        const double u = w.u[x - w.xFirst];
        const float sx = static_cast<float>(lx + dx * u);
        const float sy = static_cast<float>(ly + dy * u);
        if (!(sx >= lo && sx <= hx && sy >= lo && sy <= hy)) {
            if (!rowEmpty) break;
            continue;
        }
        rowEmpty = false;
        // Between centres the first half pixel reads the first pixel alone (its position taken at
        // that centre); the nearest pixel's bounds stop short of Ws + 1, so no index leaves the
        // source.
        const float px = Centred && !Nearest ? std::max(sx, 1.0f) : sx;
        const float py = Centred && !Nearest ? std::max(sy, 1.0f) : sy;
        const int ix = static_cast<int>(px);   // px >= 1: truncation is the floor
        const int iy = static_cast<int>(py);
        const uint8_t* p00 = w.src + static_cast<size_t>(iy - 1) * srcStride + static_cast<size_t>(ix - 1) * 4;
        if constexpr (Masked && Nearest) {
            if (p00[3] == 0) continue;
        }
        if constexpr (SkipWhite) {
            if (p00[0] >= 253 && p00[1] >= 253 && p00[2] >= 253) continue;
        }
        uint32_t& out = drow[x - w.xFirst];
        const uint32_t d = out;
        if constexpr (Nearest && (Op < 1 || Op > 3)) {
            out = WrittenSpare<Mark>(d) | (*reinterpret_cast<const uint32_t*>(p00) & 0x00FFFFFFu);
            continue;
        } else if constexpr (Nearest && Op == 3) {
            out = WrittenSpare<Mark>(d) | (d & *reinterpret_cast<const uint32_t*>(p00) & 0x00FFFFFFu);
            continue;
        } else if constexpr (Nearest && Op == 2) {
            // d x s / 255 never lies halfway between integers: floor((2 d s + 255) / 510) is the
            // nearest one.
            uint32_t r = WrittenSpare<Mark>(d);
            for (int c = 0; c < 3; ++c) {
                const uint32_t dc = (d >> (8 * c)) & 0xFF;
                r |= ((2 * dc * p00[c] + 255) / 510) << (8 * c);
            }
            out = r;
            continue;
        }
        double s[3];
        if constexpr (Nearest) {
            s[0] = p00[0];
            s[1] = p00[1];
            s[2] = p00[2];
        } else {
            const double fx = static_cast<double>(px) - ix, fy = static_cast<double>(py) - iy;
            const int ix1 = std::min(ix + 1, w.srcW), iy1 = std::min(iy + 1, w.srcH);
            const uint8_t* p10 = p00 + static_cast<ptrdiff_t>(ix1 - ix) * 4;
            const uint8_t* p01 = p00 + static_cast<ptrdiff_t>(iy1 - iy) * static_cast<ptrdiff_t>(srcStride);
            const uint8_t* p11 = p01 + static_cast<ptrdiff_t>(ix1 - ix) * 4;
            bool whole = true;
            if constexpr (Masked) {
                const bool c00 = p00[3] != 0, c10 = p10[3] != 0, c01 = p01[3] != 0, c11 = p11[3] != 0;
                whole = c00 && c10 && c01 && c11;
                if (!whole) {
                    const double w00 = c00 ? (1.0 - fx) * (1.0 - fy) : 0.0, w10 = c10 ? fx * (1.0 - fy) : 0.0;
                    const double w01 = c01 ? (1.0 - fx) * fy : 0.0, w11 = c11 ? fx * fy : 0.0;
                    const double sum = w00 + w10 + w01 + w11;
                    if (!(sum > 0)) continue;
                    for (int c = 0; c < 3; ++c)
                        s[c] = (p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11) / sum * w.contrast + w.offset;
                }
            }
            if (whole) {
                for (int c = 0; c < 3; ++c) {
                    s[c] = ((p11[c] * fx + p01[c] * (1.0 - fx)) * fy + (p10[c] * fx + p00[c] * (1.0 - fx)) * (1.0 - fy)) *
                               w.contrast +
                           w.offset;
                }
            }
        }
        const uint32_t b = Merge<Op>(s[0], d & 0xFF, w.weight);
        const uint32_t g = Merge<Op>(s[1], (d >> 8) & 0xFF, w.weight);
        const uint32_t r = Merge<Op>(s[2], (d >> 16) & 0xFF, w.weight);
        out = WrittenSpare<Mark>(d) | (r << 16) | (g << 8) | b;
    }
    return !rowEmpty;
}

// The two ends of row y in the source, as 1-based buffer positions.
inline void RowEnds(const WarpSetup& w, int y, double& lx, double& ly, double& dx, double& dy) {
    const double hm1 = w.height > 1 ? static_cast<double>(w.height - 1) : 0.0;
    const double v = hm1 > 0 ? static_cast<double>(y - w.top - 1) / hm1 : 0.0;
    lx = w.x1 + (w.x4 - w.x1) * v + w.shift, ly = w.y1 + (w.y4 - w.y1) * v + w.shift;
    const double rx = w.x2 + (w.x3 - w.x2) * v + w.shift, ry = w.y2 + (w.y3 - w.y2) * v + w.shift;
    dx = rx - lx;
    dy = ry - ly;
}

// True when row y holds an inside point: the inside test of WarpRow, with its arithmetic.
bool RowHits(const WarpSetup& w, int y) {
    double lx, ly, dx, dy;
    RowEnds(w, y, lx, ly, dx, dy);
    for (int x = w.xFirst; x <= w.xLast; ++x) {
        const double u = w.u[x - w.xFirst];
        const float sx = static_cast<float>(lx + dx * u);
        const float sy = static_cast<float>(ly + dy * u);
        if (sx >= w.lo && sx <= w.hiX && sy >= w.lo && sy <= w.hiY) return true;
    }
    return false;
}

// Rows handed to one thread at a time, and the fewest rows worth more than one thread.
constexpr int kWarpRowGrain = 16;
constexpr int kWarpMinParallelRows = 64;

// WarpRow for one operation, sampling and placement.
using RowWarp = bool (*)(const WarpSetup&, uint32_t*, double, double, double, double);

template <int Op, bool Centred, bool Masked, bool Mark = false>
RowWarp PickRow(bool nearest, bool skipWhite) {
    if (nearest)
        return skipWhite ? &WarpRow<Op, true, true, Centred, Masked, Mark>
                         : &WarpRow<Op, true, false, Centred, Masked, Mark>;
    return skipWhite ? &WarpRow<Op, false, true, Centred, Masked, Mark>
                     : &WarpRow<Op, false, false, Centred, Masked, Mark>;
}

template <int Op>
RowWarp PickRow(bool nearest, bool skipWhite, WarpStyle style) {
    if (style.place == WarpPlace::Floor) return PickRow<Op, false, false>(nearest, skipWhite);
    if (style.masked) return PickRow<Op, true, true>(nearest, skipWhite);
    return PickRow<Op, true, false>(nearest, skipWhite);
}

RowWarp PickRow(int16_t operation, bool nearest, bool skipWhite, WarpStyle style) {
    // Marked warps copy (the composites of pieces) and are centred.
    if (style.mark && style.place == WarpPlace::Centred && (operation < 1 || operation > 3))
        return style.masked ? PickRow<0, true, true, true>(nearest, skipWhite)
                            : PickRow<0, true, false, true>(nearest, skipWhite);
    switch (operation) {
    case 1: return PickRow<1>(nearest, skipWhite, style);
    case 2: return PickRow<2>(nearest, skipWhite, style);
    case 3: return PickRow<3>(nearest, skipWhite, style);
    default: return PickRow<0>(nearest, skipWhite, style);
    }
}

// The last row the one-thread loop visits: the one before the first row without inside points
// after rows with them (hits[i]: row yFirst + i holds one), else yLast.
int VisitedRowsEnd(const std::vector<uint8_t>& hits, int yFirst, int yLast) {
    bool reached = false;
    for (size_t i = 0; i < hits.size(); ++i) {
        if (hits[i]) {
            reached = true;
        } else if (reached) {
            return yFirst + static_cast<int>(i) - 1;
        }
    }
    return yLast;
}

// The rows of w, warped with row; window: this is the window's thread (progress, events, Stop).
void WarpRows(const WarpSetup& w, RowWarp row, bool window) {
    const int rows = w.yLast - w.yFirst + 1;
    if (!window || WorkerSlots() <= 1 || rows < kWarpMinParallelRows) {
        bool reached = false;
        for (int y = w.yFirst; y <= w.yLast; ++y) {
            double lx, ly, dx, dy;
            RowEnds(w, y, lx, ly, dx, dy);
            uint32_t* drow = w.dst + static_cast<size_t>(y - 1) * w.dstWidth + (w.xFirst - 1);
            const bool rowHit = row(w, drow, lx, ly, dx, dy);
            if (rowHit) reached = true;
            if (window && y % 32 == 0) {
                if (!w.quiet) TaskProgressCallback(y);
                Ui().Yield();
                if (BusyState == 0) return;
            }
            if (!rowHit && reached) return;
        }
        return;
    }
    // On all cores. The rows the one-thread loop visits are known first. Each row is warped into a
    // scratch copy and put in place in row order by the calling thread, so Stop leaves every later
    // row untouched.
    std::vector<uint8_t> hits(static_cast<size_t>(rows), 0);
    RunItemsInOrder(
        rows, kWarpMinParallelRows, 16, [&](int item, int) { hits[static_cast<size_t>(item)] = RowHits(w, w.yFirst + item); },
        [](int) { return true; });
    // One past the last visited row: the rows of the loop below are counted from yFirst.
    const int yEnd = std::min(VisitedRowsEnd(hits, w.yFirst, w.yLast) + 1, w.yLast);
    // Pieces in flight are at most PiecesAheadOfDone() past the last one put in place: a ring of
    // one more than that never hands a piece's rows to the next before they are in place.
    const size_t span = static_cast<size_t>(w.xLast - w.xFirst + 1);
    const size_t ring = static_cast<size_t>(PiecesAheadOfDone()) + 2;
    std::vector<uint32_t> scratch(ring * kWarpRowGrain * span);
    auto scratchRow = [&](int item) {
        const size_t piece = static_cast<size_t>(item / kWarpRowGrain) % ring;
        return scratch.data() + (piece * kWarpRowGrain + static_cast<size_t>(item % kWarpRowGrain)) * span;
    };
    RunItemsInOrder(
        yEnd - w.yFirst + 1, kWarpMinParallelRows, kWarpRowGrain,
        [&](int item, int) {
            const int y = w.yFirst + item;
            if (!hits[static_cast<size_t>(item)]) return;  // nothing inside: nothing written
            double lx, ly, dx, dy;
            RowEnds(w, y, lx, ly, dx, dy);
            uint32_t* r = scratchRow(item);
            std::memcpy(r, w.dst + static_cast<size_t>(y - 1) * w.dstWidth + (w.xFirst - 1), span * 4);
            row(w, r, lx, ly, dx, dy);
        },
        [&](int item) {
            const int y = w.yFirst + item;
            if (hits[static_cast<size_t>(item)])
                std::memcpy(w.dst + static_cast<size_t>(y - 1) * w.dstWidth + (w.xFirst - 1), scratchRow(item), span * 4);
            if (y % 32 != 0) return true;
            if (!w.quiet) TaskProgressCallback(y);
            Ui().Yield();
            return BusyState != 0;
        });
}

// The shift of the corners into buffer positions and the inside bounds of those positions.
void PlaceBounds(WarpPlace place, bool nearest, int srcW, int srcH, double& shift, double& lo, double& hiX, double& hiY) {
    if (place == WarpPlace::Floor) {
        shift = 1, lo = 1, hiX = srcW, hiY = srcH;
    } else if (nearest) {
        // The far edge itself belongs to the last pixel: the largest float below Ws + 1.
        shift = 1.5, lo = 1;
        hiX = std::nextafter(static_cast<float>(srcW + 1), 0.0f);
        hiY = std::nextafter(static_cast<float>(srcH + 1), 0.0f);
    } else {
        shift = 1, lo = 0.5, hiX = srcW + 0.5, hiY = srcH + 0.5;
    }
}

// The contrast, offset and add weight of an operation's samples.
void SetUpLevels(WarpSetup& w, int16_t operation, float contrast, float brightness) {
    w.contrast = contrast;
    if (operation == 1) {
        w.offset = 128.0 * (1.0 - static_cast<double>(contrast));
        w.weight = std::clamp(static_cast<double>(brightness) / 2.0, 0.0, 1.0);
    } else {
        w.offset = 128.0 * (static_cast<double>(brightness) - static_cast<double>(contrast));
    }
}

// Sets w up for the warp of source onto the rectangle (left, top, width, height) of destination,
// limited to clip when given; false when it visits no pixel.
bool SetUpWarp(WarpSetup& w, PixelRows destination, const PixelBuffer& source, int32_t left, int32_t top,
               int32_t width, int32_t height, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
               float y4, int16_t operation, float contrast, float brightness, bool quiet, bool nearest,
               const QRect* clip, WarpPlace place) {
    if (destination.Empty() || source.Empty() || width < 1 || height < 1) return false;
    w.dst = destination.data;
    w.dstWidth = static_cast<size_t>(destination.width);
    w.src = reinterpret_cast<const uint8_t*>(source.Data());
    w.srcW = source.Width();
    w.srcH = source.Height();
    w.left = left;
    w.top = top;
    w.width = width;
    w.height = height;
    int64_t xf = std::max<int64_t>(1, w.left + 1), xl = std::min<int64_t>(destination.width, w.left + w.width);
    int64_t yf = std::max<int64_t>(1, w.top + 1), yl = std::min<int64_t>(destination.height, w.top + w.height);
    if (clip) {
        if (clip->isEmpty()) return false;
        xf = std::max<int64_t>(xf, clip->left());
        xl = std::min<int64_t>(xl, clip->right());
        yf = std::max<int64_t>(yf, clip->top());
        yl = std::min<int64_t>(yl, clip->bottom());
    }
    if (xf > xl || yf > yl) return false;
    w.xFirst = static_cast<int>(xf);
    w.xLast = static_cast<int>(xl);
    w.yFirst = static_cast<int>(yf);
    w.yLast = static_cast<int>(yl);
    w.x1 = x1, w.y1 = y1, w.x2 = x2, w.y2 = y2, w.x3 = x3, w.y3 = y3, w.x4 = x4, w.y4 = y4;
    double lo, hiX, hiY;
    PlaceBounds(place, nearest, w.srcW, w.srcH, w.shift, lo, hiX, hiY);
    w.lo = static_cast<float>(lo), w.hiX = static_cast<float>(hiX), w.hiY = static_cast<float>(hiY);
    SetUpLevels(w, operation, contrast, brightness);
    w.quiet = quiet;
    // Column fractions once for the whole warp.
    w.u.resize(static_cast<size_t>(w.xLast - w.xFirst + 1));
    const double wm1 = w.width > 1 ? static_cast<double>(w.width - 1) : 0.0;
    for (int x = w.xFirst; x <= w.xLast; ++x)
        w.u[static_cast<size_t>(x - w.xFirst)] = wm1 > 0 ? static_cast<double>(x - w.left - 1) / wm1 : 0.0;
    return true;
}

QRect ReachIn(int destinationWidth, int destinationHeight, const PixelBuffer& source, int32_t left, int32_t top,
              int32_t width, int32_t height, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
              float y4, WarpPlace place, bool nearest) {
    if (destinationWidth < 1 || destinationHeight < 1 || source.Empty() || width < 1 || height < 1) return {};
    const int64_t xf = std::max<int64_t>(1, int64_t{left} + 1), xl = std::min<int64_t>(destinationWidth, int64_t{left} + width);
    const int64_t yf = std::max<int64_t>(1, int64_t{top} + 1), yl = std::min<int64_t>(destinationHeight, int64_t{top} + height);
    if (xf > xl || yf > yl) return {};
    // The inside test of the warp, widened a little so that rounding in its float arithmetic
    // cannot reach a pixel outside the bounds found here.
    constexpr double eps = 1e-3;
    double shift, lo0, hiX, hiY;
    PlaceBounds(place, nearest, source.Width(), source.Height(), shift, lo0, hiX, hiY);
    const double lo = lo0 - eps, wsHi = hiX + eps, hsHi = hiY + eps;
    const double wm1 = width > 1 ? static_cast<double>(width - 1) : 0.0;
    const double hm1 = height > 1 ? static_cast<double>(height - 1) : 0.0;
    // u range [ua, ub] where lo <= a + d u <= hi; false when empty.
    auto clipAxis = [](double a, double d, double low, double high, double& ua, double& ub) {
        if (d == 0) return a >= low && a <= high;
        double p = (low - a) / d, q = (high - a) / d;
        if (p > q) std::swap(p, q);
        ua = std::max(ua, p);
        ub = std::min(ub, q);
        return ua <= ub;
    };
    int64_t minX = xl + 1, maxX = xf - 1, minY = yl + 1, maxY = yf - 1;
    const double uFirst = wm1 > 0 ? static_cast<double>(xf - left - 1) / wm1 : 0.0;
    const double uLast = wm1 > 0 ? static_cast<double>(xl - left - 1) / wm1 : 0.0;
    for (int64_t y = yf; y <= yl; ++y) {
        const double v = hm1 > 0 ? static_cast<double>(y - top - 1) / hm1 : 0.0;
        const double lx = x1 + (double(x4) - x1) * v + shift, ly = y1 + (double(y4) - y1) * v + shift;
        const double rx = x2 + (double(x3) - x2) * v + shift, ry = y2 + (double(y3) - y2) * v + shift;
        double ua = uFirst, ub = uLast;
        if (!clipAxis(lx, rx - lx, lo, wsHi, ua, ub) || !clipAxis(ly, ry - ly, lo, hsHi, ua, ub)) continue;
        int64_t xa = xf, xb = xl;
        if (wm1 > 0) {
            xa = std::max<int64_t>(xf, static_cast<int64_t>(std::floor(left + 1 + ua * wm1)) - 1);
            xb = std::min<int64_t>(xl, static_cast<int64_t>(std::ceil(left + 1 + ub * wm1)) + 1);
        }
        if (xa > xb) continue;
        minX = std::min(minX, xa);
        maxX = std::max(maxX, xb);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (minX > maxX || minY > maxY) return {};
    minY = std::max(yf, minY - 1);
    maxY = std::min(yl, maxY + 1);
    return QRect(QPoint(static_cast<int>(minX), static_cast<int>(minY)), QPoint(static_cast<int>(maxX), static_cast<int>(maxY)));
}

// n pixels of a row of MergePixelOnPixel: out from under and src, as WarpRow writes them where
// the sample position is the very centre of the source pixel (a bilinear sample is then that
// pixel's value, with the contrast and offset of w).
#if defined(__SSE2__)
// The nearest copy, multiply and AND of MergeRow four pixels at a time (SSE2, part of every x86-64
// processor), with the scalar path's bytes; returns how many pixels it did (a multiple of 4).
template <int Op, bool Masked>
int MergeFourAtATime(uint32_t* out, const uint32_t* under, const uint32_t* src, int n) {
    const __m128i spare = _mm_set1_epi32(int(0xFF000000u)), zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i r;
        if constexpr (Op == 3) {
            r = _mm_and_si128(d, _mm_or_si128(p, spare));
        } else if constexpr (Op == 2) {
            // Each byte pair: t = d x s + 128, (t + t / 256) / 256, in 16-bit lanes (no lane
            // passes 65535).
            auto times = [&](__m128i a, __m128i b) {
                const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), half);
                return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
            };
            const __m128i lo = times(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(p, zero));
            const __m128i hi = times(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(p, zero));
            r = _mm_or_si128(_mm_andnot_si128(spare, _mm_packus_epi16(lo, hi)), _mm_and_si128(d, spare));
        } else {
            r = _mm_or_si128(_mm_andnot_si128(spare, p), _mm_and_si128(d, spare));
        }
        if constexpr (Masked) {
            // Source pixels with a spare byte of 0 leave the pixel below.
            const __m128i none = _mm_cmpeq_epi32(_mm_and_si128(p, spare), zero);
            r = _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, r));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
    }
    return i;
}
#endif

template <int Op, bool Nearest, bool Masked>
void MergeRow(const WarpSetup& w, uint32_t* out, const uint32_t* under, const uint32_t* src, int n) {
    int first = 0;
#if defined(__SSE2__)
    constexpr int kOp = (Op < 1 || Op > 3) ? 0 : Op;
    if constexpr (Nearest && kOp != 1) first = MergeFourAtATime<kOp, Masked>(out, under, src, n);
#endif
    for (int i = first; i < n; ++i) {
        const uint32_t d = under[i], p = src[i];
        if (Masked && (p >> 24) == 0) {
            out[i] = d;
            continue;
        }
        if constexpr (Nearest && (Op < 1 || Op > 3)) {
            out[i] = (d & 0xFF000000u) | (p & 0x00FFFFFFu);
            continue;
        } else if constexpr (Nearest && Op == 3) {
            out[i] = d & (p | 0xFF000000u);
            continue;
        } else if constexpr (Nearest && Op == 2) {
            // The nearest integer to t / 255 for t = d x s (never halfway) without a division:
            // the warp's floor((2 t + 255) / 510) for every pair of bytes.
            auto times = [](uint32_t a, uint32_t b) {
                const uint32_t t = a * b + 128;
                return (t + (t >> 8)) >> 8;
            };
            out[i] = (d & 0xFF000000u) | times(d & 0xFF, p & 0xFF) | (times((d >> 8) & 0xFF, (p >> 8) & 0xFF) << 8) |
                     (times((d >> 16) & 0xFF, (p >> 16) & 0xFF) << 16);
            continue;
        }
        double s[3];
        for (int c = 0; c < 3; ++c) {
            const double v = static_cast<double>((p >> (8 * c)) & 0xFF);
            s[c] = Nearest ? v : v * w.contrast + w.offset;
        }
        const uint32_t b = Merge<Op>(s[0], d & 0xFF, w.weight);
        const uint32_t g = Merge<Op>(s[1], (d >> 8) & 0xFF, w.weight);
        const uint32_t r = Merge<Op>(s[2], (d >> 16) & 0xFF, w.weight);
        out[i] = (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
}

using RowMerge = void (*)(const WarpSetup&, uint32_t*, const uint32_t*, const uint32_t*, int);

template <int Op>
RowMerge PickMerge(bool nearest, bool masked) {
    if (nearest) return masked ? &MergeRow<Op, true, true> : &MergeRow<Op, true, false>;
    return masked ? &MergeRow<Op, false, true> : &MergeRow<Op, false, false>;
}

RowMerge PickMerge(int16_t operation, bool nearest, bool masked) {
    switch (operation) {
    case 1: return PickMerge<1>(nearest, masked);
    case 2: return PickMerge<2>(nearest, masked);
    case 3: return PickMerge<3>(nearest, masked);
    default: return PickMerge<0>(nearest, masked);
    }
}

// Rows of destination a band of WarpPixelsInOrder takes, and the most pixel visits between two
// looks at window events.
constexpr int kWarpBandRows = 8;
constexpr int64_t kWarpVisitsPerRun = int64_t{1} << 21;

}  // namespace

PixelRows RowsOf(PixelBuffer& buffer) { return {buffer.Data(), buffer.Width(), buffer.Height()}; }

PixelRows RowsOf(QImage& surface) {
    if (surface.isNull() || surface.format() != QImage::Format_RGB32 ||
        surface.bytesPerLine() != static_cast<qsizetype>(surface.width()) * 4)
        return {};
    return {reinterpret_cast<uint32_t*>(surface.bits()), surface.width(), surface.height()};
}

void WarpPixels(PixelBuffer& destination, int32_t left, int32_t top, int32_t width, int32_t height,
                const PixelBuffer& source, float x1, float y1, float x2, float y2, float x3, float y3,
                float x4, float y4, int16_t operation, float contrast, float brightness, bool quiet,
                bool nearest, bool skipWhite, const QRect* clip, WarpStyle style) {
    WarpSetup w;
    if (!SetUpWarp(w, RowsOf(destination), source, left, top, width, height, x1, y1, x2, y2, x3, y3, x4, y4, operation,
                   contrast, brightness, quiet, nearest, clip, style.place))
        return;
    WarpRows(w, PickRow(operation, nearest, skipWhite, style), OnWindowThread());
}

bool WarpPixelsInOrder(PixelRows destination, const std::vector<WarpJob>& jobs, int16_t operation, float contrast,
                       float brightness, bool nearest, bool skipWhite, WarpStyle style, int alongsideCount,
                       const std::function<void(int item)>& alongside) {
    if (!alongside) alongsideCount = 0;
    const RowWarp warpRow = PickRow(operation, nearest, skipWhite, style);
    const bool window = OnWindowThread();
    // Items on all cores from the window's thread; on any other thread, one after another there.
    auto run = [window](int count, const std::function<void(int)>& work) {
        if (!window) {
            for (int i = 0; i < count; ++i) work(i);
            return;
        }
        RunOwnItemsInOrder(count, 2, 1, [&](int item, int) { work(item); }, [](int) { return true; });
    };
    struct Prepared {
        WarpSetup w;
        std::vector<uint8_t> hits;  // row yFirst + i holds an inside point
        int yEnd = 0;               // the last row the warp visits
    };
    // Each job set up on the threads: its reach, its columns and which of its rows hold inside
    // points. Jobs that visit nothing are dropped, the others keep their order.
    std::vector<Prepared> warps(jobs.size());
    std::vector<uint8_t> used(jobs.size(), 0);
    run(static_cast<int>(jobs.size()), [&](int k) {
        const WarpJob& job = jobs[static_cast<size_t>(k)];
        if (!job.source || destination.Empty()) return;
        QRect reach;
        if (job.clipToReach) {
            reach = ReachIn(destination.width, destination.height, *job.source, job.left, job.top, job.width,
                            job.height, job.x1, job.y1, job.x2, job.y2, job.x3, job.y3, job.x4, job.y4, style.place,
                            nearest);
            if (reach.isEmpty()) return;
        }
        Prepared& p = warps[static_cast<size_t>(k)];
        if (!SetUpWarp(p.w, destination, *job.source, job.left, job.top, job.width, job.height, job.x1, job.y1, job.x2,
                       job.y2, job.x3, job.y3, job.x4, job.y4, operation, contrast, brightness, true, nearest,
                       job.clipToReach ? &reach : nullptr, style.place))
            return;
        if (job.endOpen) {
            p.w.hiX = std::nextafter(p.w.hiX, -std::numeric_limits<float>::infinity());
            p.w.hiY = std::nextafter(p.w.hiY, -std::numeric_limits<float>::infinity());
        }
        p.hits.resize(static_cast<size_t>(p.w.yLast - p.w.yFirst + 1));
        for (int y = p.w.yFirst; y <= p.w.yLast; ++y) p.hits[static_cast<size_t>(y - p.w.yFirst)] = RowHits(p.w, y);
        p.yEnd = VisitedRowsEnd(p.hits, p.w.yFirst, p.w.yLast);
        used[static_cast<size_t>(k)] = 1;
    });
    size_t kept = 0;
    for (size_t k = 0; k < warps.size(); ++k)
        if (used[k]) {
            if (kept != k) warps[kept] = std::move(warps[k]);
            ++kept;
        }
    warps.resize(kept);
    // Nothing to warp: the work alongside by itself.
    auto alone = [&] {
        run(alongsideCount, alongside);
        return true;
    };
    if (warps.empty()) return alone();
    int top = destination.height, bottom = 1;
    for (const Prepared& p : warps) {
        top = std::min(top, p.w.yFirst);
        bottom = std::max(bottom, p.yEnd);
    }
    if (top > bottom) return alone();

    // Bands of rows of the destination: each takes the warps in their order, so that every pixel
    // meets them as it does in one thread, and writes rows of its own. The bands go in runs of at
    // most kWarpVisitsPerRun pixel visits; between runs window events come through. The work
    // alongside goes first in the first run.
    auto bandRows = [&](int band, int& first, int& last) {
        first = top + band * kWarpBandRows;
        last = std::min(bottom, first + kWarpBandRows - 1);
    };
    const int bands = (bottom - top) / kWarpBandRows + 1;
    std::vector<int> runStarts{0};
    int64_t visits = 0;
    for (int b = 0; b < bands; ++b) {
        int first, last;
        bandRows(b, first, last);
        int64_t cost = 0;
        for (const Prepared& p : warps) {
            const int y0 = std::max(first, p.w.yFirst), y1 = std::min(last, p.yEnd);
            if (y0 <= y1) cost += int64_t{y1 - y0 + 1} * (p.w.xLast - p.w.xFirst + 1);
        }
        if (visits > 0 && visits + cost > kWarpVisitsPerRun) {
            runStarts.push_back(b);
            visits = 0;
        }
        visits += cost;
    }
    runStarts.push_back(bands);
    for (size_t r = 0; r + 1 < runStarts.size(); ++r) {
        if (r > 0 && window) {
            Ui().Yield();
            if (BusyState == 0) return false;
        }
        const int from = runStarts[r];
        const int extra = r == 0 ? alongsideCount : 0;
        run(runStarts[r + 1] - from + extra, [&](int item) {
            if (item < extra) {
                alongside(item);
                return;
            }
            item -= extra;
            int first, last;
            bandRows(from + item, first, last);
            for (const Prepared& p : warps) {
                const int y1 = std::min(last, p.yEnd);
                for (int y = std::max(first, p.w.yFirst); y <= y1; ++y) {
                    if (!p.hits[static_cast<size_t>(y - p.w.yFirst)]) continue;
                    double lx, ly, dx, dy;
                    RowEnds(p.w, y, lx, ly, dx, dy);
                    warpRow(p.w, destination.data + static_cast<size_t>(y - 1) * p.w.dstWidth + (p.w.xFirst - 1), lx,
                            ly, dx, dy);
                }
            }
        });
    }
    return true;
}

QRect WarpReach(const PixelBuffer& destination, int32_t left, int32_t top, int32_t width, int32_t height,
                const PixelBuffer& source, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                float y4, WarpPlace place, bool nearest) {
    return ReachIn(destination.Width(), destination.Height(), source, left, top, width, height, x1, y1, x2, y2, x3, y3,
                   x4, y4, place, nearest);
}

void MergePixelOnPixel(PixelBuffer& destination, const PixelBuffer& source, const QRect& area, int16_t operation,
                       float contrast, float brightness, bool nearest, bool masked, const PixelBuffer* under) {
    const int w = destination.Width(), h = destination.Height();
    if (w < 1 || source.Width() != w || source.Height() != h) return;
    if (under && (under->Width() != w || under->Height() != h)) return;
    const QRect r = area.intersected(QRect(1, 1, w, h));
    if (r.isEmpty()) return;
    WarpSetup levels;
    SetUpLevels(levels, operation, contrast, brightness);
    // Values kept as they are (contrast 1, no offset) merge as nearest samples do: a bilinear
    // sample that is a whole pixel value gives the same bytes in every operation.
    const bool asIs = levels.contrast == 1.0 && levels.offset == 0.0;
    const RowMerge merge = PickMerge(operation, nearest || asIs, masked);
    const PixelBuffer& below = under ? *under : destination;
    auto rows = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            const int y = r.top() + static_cast<int>(k);
            const size_t x0 = static_cast<size_t>(r.left() - 1);
            merge(levels, destination.Row(y) + x0, below.Row(y) + x0, source.Row(y) + x0, r.width());
        }
    };
    const size_t count = static_cast<size_t>(r.height());
    if (OnWindowThread())
        RunChunks(count, kWarpRowGrain, rows);
    else
        rows(0, count);
}

// ---------------------------------------------------------------------------------------------
// Surfaces and the clipboard

void StretchPicture(const QImage& source, QImage& destination, int sx, int sy, int sw, int sh, int dx,
                    int dy, int dw, int dh, int32_t rasterOp) {
    if (source.isNull() || destination.isNull() || sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
    if (destination.format() != QImage::Format_RGB32)
        destination = destination.convertToFormat(QImage::Format_RGB32);
    const QImage src = AsRgb32(source);
    const uint32_t code = static_cast<uint32_t>(rasterOp == 0 ? rop::SrcCopy : rasterOp);
    // Only the part of the destination rectangle that lies on the destination is visited.
    const int jFirst = static_cast<int>(std::max<int64_t>(0, -int64_t{dy}));
    const int jLast = static_cast<int>(std::min<int64_t>(dh, int64_t{destination.height()} - dy));
    const int iFirst = static_cast<int>(std::max<int64_t>(0, -int64_t{dx}));
    const int iLast = static_cast<int>(std::min<int64_t>(dw, int64_t{destination.width()} - dx));
    for (int j = jFirst; j < jLast; ++j) {
        const int ty = dy + j;
        const int64_t fy = sy + (static_cast<int64_t>(j) * sh) / dh;
        if (fy < 0 || fy >= src.height()) continue;
        const auto* srow = reinterpret_cast<const uint32_t*>(src.constScanLine(static_cast<int>(fy)));
        auto* drow = reinterpret_cast<uint32_t*>(destination.scanLine(ty));
        for (int i = iFirst; i < iLast; ++i) {
            const int tx = dx + i;
            const int64_t fx = sx + (static_cast<int64_t>(i) * sw) / dw;
            if (fx < 0 || fx >= src.width()) continue;
            drow[tx] = ApplyRop(code, srow[fx], drow[tx]) | 0xFF000000u;
        }
    }
}

void CommitPicture(const QImage& drawn, QImage& background, const std::function<void()>& picSet) {
    if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Ui().Yield();
    if (picSet) {
        picSet();
    } else {
        background = drawn;
    }
    if (qGuiApp) QGuiApplication::restoreOverrideCursor();
}

QImage ClipboardRegion(const QImage& surface, int x, int y, int width, int height) {
    if (surface.isNull()) return {};
    if (height == 0) {
        x = y = 0;
        width = surface.width();
        height = surface.height();
    }
    if (width < 1 || height < 1 || width > 32767 || height > 32767) return {};
    return AsRgb32(surface).copy(x, y, width, height);
}

void CopyPictureToClipboard(const QImage& surface, int x, int y, int width, int height) {
    if (!qGuiApp) return;
    const QImage part = ClipboardRegion(surface, x, y, width, height);
    if (part.isNull()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData;
    // The bitmap joins what is already there (text, for example); only earlier pictures give way.
    if (const QMimeData* old = clipboard->mimeData()) {
        for (const QString& format : old->formats()) {
            if (format.startsWith(QLatin1String("image/")) || format == QLatin1String("application/x-qt-image"))
                continue;
            data->setData(format, old->data(format));
        }
    }
    data->setImageData(part);
    clipboard->setMimeData(data);
}

bool PasteClipboardPicture(QImage& surface, const std::function<void()>& picSet,
                           const std::function<void()>& picCls) {
    if (!qGuiApp) return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage()) return false;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) return false;
    surface = image.convertToFormat(QImage::Format_RGB32);
    if (picSet) picSet();
    if (picCls) picCls();
    return true;
}

void PaintIcon(QImage& surface, const QImage& icon, int x, int y) {
    if (surface.isNull() || icon.isNull()) return;
    QPainter painter(&surface);
    painter.drawImage(x, y, icon);
}

}  // namespace vantrel
