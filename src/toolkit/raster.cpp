/*
 * Turns lines, boxes, ellipses, polygons, stretched images and coverage images into pixels of a
 * 32-bit image. The geometry helpers cut a shape into horizontal runs in device coordinates, and
 * the runs reach the pixels through RasterSurface::Span, which clips them and applies the raster
 * operation. Shapes whose parts could overlap are gathered in a CoverMask first, because with an
 * operation such as XorPen a pixel painted twice would return to its old colour. PolygonFillSpans
 * and LineSpans stop short of painting: they collect clipped runs, which PaintRasterSpans paints
 * later in the order they were collected.
 */
#include "toolkit/raster.h"

#include <algorithm>
#include <limits>
#include <numbers>

namespace vantrel {

namespace {

// ORed into results because NOT and XOR also act on the top byte: 0xff ^ 0xff would leave an alpha
// of 0.
constexpr uint32_t kOpaque = 0xff000000u;
// Slack for floating-point error, so that a pixel centre lying exactly on a boundary still counts
// as inside.
constexpr double kEps = 1e-9;
constexpr double kTwoPi = 2 * std::numbers::pi;

// The classic desktop colour scheme, indexed by system colour number (0xRRGGBB).
constexpr uint32_t kSystemColours[] = {
    0xD4D0C8, 0x3A6EA5, 0x0A246A, 0x808080, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xD4D0C8, 0xD4D0C8, 0x808080, 0x0A246A, 0xFFFFFF, 0xD4D0C8, 0x808080, 0x808080,
    0x000000, 0xD4D0C8, 0xFFFFFF, 0x404040, 0xD4D0C8, 0x000000, 0xFFFFE1};

// Raster operation over a run of pixels; the switch sits outside the loop.
void ApplyRun(uint32_t* p, int n, uint32_t c, int mode) {
    // The writing cases set the alpha byte again, whatever c holds there. XorPen with c =
    // 0xff00ff00 turns 0xffff0000 into 0xffffff00, and a second pass gives 0xffff0000 back.
    switch (mode) {
    case draw::Blackness: std::fill(p, p + n, kOpaque); break;
    case draw::NotMergePen: for (int i = 0; i < n; ++i) p[i] = ~(p[i] | c) | kOpaque; break;
    case draw::MaskNotPen: for (int i = 0; i < n; ++i) p[i] = (p[i] & ~c) | kOpaque; break;
    case draw::NotCopyPen: std::fill(p, p + n, ~c | kOpaque); break;
    case draw::MaskPenNot: for (int i = 0; i < n; ++i) p[i] = (c & ~p[i]) | kOpaque; break;
    case draw::Invert: for (int i = 0; i < n; ++i) p[i] = ~p[i] | kOpaque; break;
    case draw::XorPen: for (int i = 0; i < n; ++i) p[i] = (p[i] ^ c) | kOpaque; break;
    case draw::NotMaskPen: for (int i = 0; i < n; ++i) p[i] = ~(p[i] & c) | kOpaque; break;
    case draw::MaskPen: for (int i = 0; i < n; ++i) p[i] = (p[i] & c) | kOpaque; break;
    case draw::NotXorPen: for (int i = 0; i < n; ++i) p[i] = ~(p[i] ^ c) | kOpaque; break;
    case draw::Nop: break;
    case draw::MergeNotPen: for (int i = 0; i < n; ++i) p[i] = (p[i] | ~c) | kOpaque; break;
    case draw::MergePenNot: for (int i = 0; i < n; ++i) p[i] = (c | ~p[i]) | kOpaque; break;
    case draw::MergePen: for (int i = 0; i < n; ++i) p[i] = (p[i] | c) | kOpaque; break;
    case draw::Whiteness: std::fill(p, p + n, 0xffffffffu); break;
    // CopyPen has no case of its own and lands here, as does a mode not listed above.
    default: std::fill(p, p + n, c | kOpaque); break;
    }
}

// Whole-pixel value of a coordinate that may be far out or not finite (clamped, 0 for NaN).
int ClampInt(double v) {
    // NaN is the one value unequal to itself; std::clamp would pass it through, and casting it to
    // int is undefined. The limits of 1e8 leave room in an int for adding centres and widths
    // afterwards.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0e8, 1.0e8));
}

// Calls plot(x, y, step) for the Bresenham pixels of (x1, y1)-(x2, y2) inside clip, step counted
// from the first point. The minor coordinate of step i is the major one's exact rational
// position rounded (ties away from the start), so clipping never shifts a pixel.
template <class Plot>
void ThinLinePixels(int x1, int y1, int x2, int y2, bool includeLast, const QRect& clip, Plot&& plot) {
    if (clip.isEmpty()) return;
    // The differences are taken in 64 bits because two ints far apart can differ by more than an
    // int holds.
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int64_t n = std::max(adx, ady);
    // With both ends on one pixel, the first point is also the last, so it is drawn only when the
    // last one is wanted.
    if (n == 0) {
        if (includeLast && clip.contains(x1, y1)) plot(x1, y1, int64_t(0));
        return;
    }
    const bool xMajor = adx >= ady;
    const int64_t amaj = xMajor ? adx : ady, amin = xMajor ? ady : adx;
    const int sMaj = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int sMin = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t m1 = xMajor ? x1 : y1, n1 = xMajor ? y1 : x1;
    const int64_t majLo = xMajor ? clip.left() : clip.top(), majHi = xMajor ? clip.right() : clip.bottom();
    const int64_t minLo = xMajor ? clip.top() : clip.left(), minHi = xMajor ? clip.bottom() : clip.right();
    // Leaving out the last step lets joined segments share a vertex without producing its pixel
    // twice.
    int64_t i0 = 0, i1 = includeLast ? n : n - 1;
    // Steps outside the clip on the major axis are cut off before the loop, so a long hidden
    // stretch costs nothing. A line starting at x = -1000 and going right into a clip that begins
    // at 0 starts at step 1000.
    if (sMaj > 0) {
        i0 = std::max(i0, majLo - m1);
        i1 = std::min(i1, majHi - m1);
    } else {
        i0 = std::max(i0, m1 - majHi);
        i1 = std::min(i1, m1 - majLo);
    }
    if (i0 > i1) return;
    // The minor offset of step i is floor((2 * i * amin + amaj) / (2 * amaj)), computed directly
    // for the first visible step and carried on by addition. From (0, 0) to (4, 2), den is 8: step
    // 0 gives 4 / 8 = 0 and step 1 gives 8 / 8 = 1, a half rounded away from the start.
    const int64_t den = 2 * amaj;
    int64_t num = 2 * i0 * amin + amaj;
    int64_t q = num / den, r = num % den;
    for (int64_t i = i0; i <= i1; ++i) {
        const int64_t minor = n1 + sMin * q;
        // The minor coordinate moves in one direction only. Before reaching the clip the walk must
        // go on without plotting; once past the far side it can never come back, so the loop ends.
        const bool before = sMin > 0 ? minor < minLo : minor > minHi;
        const bool after = sMin > 0 ? minor > minHi : minor < minLo;
        if (after) break;
        if (!before) {
            const int64_t major = m1 + sMaj * i;
            if (xMajor) plot(int(major), int(minor), i);
            else plot(int(minor), int(major), i);
        }
        // amin is at most amaj, so 2 * amin is at most den and a single subtraction brings the
        // remainder back into range.
        r += 2 * amin;
        if (r >= den) {
            r -= den;
            ++q;
        }
    }
}

// Calls span(y, x0, x1) for the pixels whose centres lie within rad of the segment a-b.
// The set is convex, so each row holds one interval.
template <class Span>
void CapsuleSpans(double ax, double ay, double bx, double by, double rad, const QRect& clip, Span&& span) {
    if (clip.isEmpty()) return;
    // Only rows whose centres lie within rad of the segment's vertical extent can hold pixels;
    // ClampInt keeps far-out values castable before they meet the clip.
    const double yLo = std::ceil(std::min(ay, by) - rad - kEps);
    const double yHi = std::floor(std::max(ay, by) + rad + kEps);
    const int y0 = std::max(clip.top(), ClampInt(yLo)), y1 = std::min(clip.bottom(), ClampInt(yHi));
    const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    const double ux = len > 0 ? dx / len : 0, uy = len > 0 ? dy / len : 0;
    const double inf = std::numeric_limits<double>::infinity();
    for (int y = y0; y <= y1; ++y) {
        double lo = inf, hi = -inf;
        // The interval that a round end cap covers on this row. A row that just grazes the circle
        // may give a slightly negative s, which counts as 0 rather than reaching the square root.
        auto disc = [&](double cx, double cy) {
            const double t = y - cy, s = rad * rad - t * t;
            if (s < -kEps) return;
            const double h = std::sqrt(std::max(0.0, s));
            lo = std::min(lo, cx - h);
            hi = std::max(hi, cx + h);
        };
        disc(ax, ay);
        disc(bx, by);
        // Between the caps lies a rectangle: distance along the segment from 0 to len, distance
        // across it from -rad to rad. Each condition is solved for x, and the overlap of the two
        // ranges joins the caps' interval. A segment of zero length has no direction and consists
        // of the cap alone.
        if (len > 0) {
            double bLo = -inf, bHi = inf;
            // mn <= coef * x + c0 <= mx
            auto constrain = [&](double coef, double c0, double mn, double mx) {
                // The condition does not depend on x, as for the across distance of a horizontal
                // segment, so the row meets it everywhere or nowhere. Nowhere is stored as an
                // inverted range, which later calls cannot widen again.
                if (std::fabs(coef) < 1e-12) {
                    if (c0 < mn - kEps || c0 > mx + kEps) { bLo = inf; bHi = -inf; }
                    return;
                }
                double p = (mn - c0) / coef, q = (mx - c0) / coef;
                // A negative coefficient reverses the inequality, so the two bounds change places.
                if (p > q) std::swap(p, q);
                bLo = std::max(bLo, p);
                bHi = std::min(bHi, q);
            };
            constrain(ux, -ax * ux + (y - ay) * uy, 0, len);
            constrain(uy, -ax * uy - (y - ay) * ux, -rad, rad);
            if (bLo <= bHi) {
                lo = std::min(lo, bLo);
                hi = std::max(hi, bHi);
            }
        }
        // The interval is still inverted when neither the caps nor the rectangle touch this row.
        if (lo > hi) continue;
        const int xs = std::max(clip.left(), ClampInt(std::ceil(lo - kEps)));
        const int xe = std::min(clip.right(), ClampInt(std::floor(hi + kEps)));
        if (xs <= xe) span(y, xs, xe);
    }
}

// Centre geometry of a wide pen: odd widths centre on the pixel, even ones half a pixel up-left.
double PenOffset(int width) { return (width % 2 == 0) ? -0.5 : 0.0; }

// Nop counts as invisible because it would leave the pixels as they are, which lets callers skip
// the outline work.
bool PenVisible(const RasterPen& pen) { return pen.style != draw::TransparentPen && pen.mode != draw::Nop; }

// Half-width of the ellipse (a, b) on row dy: the largest dx with (dx/a)^2 + (dy/b)^2 <= 1,
// -1 when the row misses it.
int HalfWidth(double a, double b, int dy) {
    // A negative radius stands for an ellipse that does not exist, such as the missing inner edge
    // of a ring.
    if (a < 0 || b < 0) return -1;
    // A flat ellipse covers one row only; treating it apart avoids a division by zero below.
    if (b <= 1e-12) return dy == 0 ? ClampInt(std::floor(a + kEps)) : -1;
    const double t = dy / b, s = 1 - t * t;
    if (s < -kEps) return -1;
    return ClampInt(std::floor(a * std::sqrt(std::max(0.0, s)) + kEps));
}

// A byte per pixel over a device rectangle, for primitives made of parts that could overlap.
struct CoverMask {
    // Device rectangle that m covers row by row; a byte of m is 0 for untouched, 1 for brush and 2
    // for pen.
    QRect box;
    std::vector<uint8_t> m;
    // An empty rectangle allocates nothing, so callers that paint directly can still declare a
    // mask at no cost.
    explicit CoverMask(const QRect& r) : box(r), m(r.isEmpty() ? 0 : size_t(r.width()) * size_t(r.height()), 0) {}
    // y must lie inside box; the pointer returned belongs to the pixel at box.left().
    uint8_t* Row(int y) { return m.data() + size_t(y - box.top()) * size_t(box.width()); }
    // A later value replaces an earlier one, so marking the brush first and the pen afterwards
    // leaves the pen on top where they meet.
    void Span(int y, int x0, int x1, uint8_t v) {
        if (y < box.top() || y > box.bottom()) return;
        x0 = std::max(x0, box.left());
        x1 = std::min(x1, box.right());
        if (x0 > x1) return;
        uint8_t* r = Row(y) - box.left();
        std::fill(r + x0, r + x1 + 1, v);
    }
    void Pixel(int x, int y, uint8_t v) {
        if (box.contains(x, y)) Row(y)[x - box.left()] = v;
    }
    // Applies pen (value 2) and brush (value 1) to the surface, row by row.
    void Apply(RasterSurface& s, const RasterPen& pen, const RasterBrush& brush) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const uint8_t* r = Row(y);
            int x = 0;
            const int w = box.width();
            while (x < w) {
                const uint8_t v = r[x];
                // Equal neighbours go out as one run, and runs of 0 are skipped. The runs do not
                // overlap, so the raster operation meets each marked pixel once.
                int e = x + 1;
                while (e < w && r[e] == v) ++e;
                if (v == 2) s.Span(y, box.left() + x, box.left() + e - 1, pen.colour, pen.mode);
                else if (v == 1) s.BrushSpan(y, box.left() + x, box.left() + e - 1, brush, pen.mode);
                x = e;
            }
        }
    }
};

// The pen's pixels of one segment, given to span(y, x0, x1).
template <class Span>
void PenSegment(int x1, int y1, int x2, int y2, const RasterPen& pen, bool includeLast, const QRect& clip,
                Span&& span) {
    // Thin pens follow the dash style step by step. Wider ones are drawn solid with round ends
    // whatever their style, and includeLast has no effect on them.
    if (pen.width <= 1) {
        // Neighbouring pixels of one row go out as one run.
        const int style = pen.style;
        const bool solid = style == draw::Solid || style == draw::InsideSolid;
        // A run with runB below runA is empty, which is how the first flush and a repeated one do
        // nothing.
        int runY = 0, runA = 0, runB = -1;
        auto flush = [&] {
            if (runA <= runB) span(runY, runA, runB);
            runB = runA - 1;
        };
        ThinLinePixels(x1, y1, x2, y2, includeLast, clip, [&](int x, int y, int64_t i) {
            // A pixel in a dash gap is dropped without flushing; the next lit pixel is then not
            // adjacent to the run and starts a new one.
            if (!solid && !DashOn(style, i)) return;
            if (runA <= runB && y == runY) {
                if (x == runB + 1) { runB = x; return; }
                // Lines drawn from right to left extend the run at its left end.
                if (x == runA - 1) { runA = x; return; }
            }
            flush();
            runY = y;
            runA = runB = x;
        });
        // The last run has no following pixel to push it out.
        flush();
    } else {
        // A pen of width 2 at (0, 0) is centred on (-0.5, -0.5) with radius 1 and covers pixels -1
        // and 0 both ways. Centred on the pixel itself it would reach from -1 to 1, three pixels
        // wide.
        const double o = PenOffset(pen.width);
        CapsuleSpans(x1 + o, y1 + o, x2 + o, y2 + o, pen.width / 2.0, clip, span);
    }
}

// Needs at least one point. The margin of width / 2 + 2 covers the pen's radius and the half-pixel
// shift of even widths: width 4 reaches 2.5 pixels out and gets a margin of 4.
QRect PenBounds(const QPoint* pts, int count, int width) {
    int x0 = pts[0].x(), x1 = x0, y0 = pts[0].y(), y1 = y0;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, pts[i].x());
        x1 = std::max(x1, pts[i].x());
        y0 = std::min(y0, pts[i].y());
        y1 = std::max(y1, pts[i].y());
    }
    const int m = width / 2 + 2;
    return QRect(QPoint(x0 - m, y0 - m), QPoint(x1 + m, y1 + m));
}

// Angle of (dx, dy) with screen y pointing down, counter-clockwise from east, in [0, 2 pi).
double ScreenAngle(int dx, int dy) {
    // dy is negated because screen rows grow downwards: a point straight above the centre (dx 0,
    // dy -5) gets pi / 2.
    double a = std::atan2(-double(dy), double(dx));
    if (a < 0) a += kTwoPi;
    return a;
}

// The angles must already lie in [0, 2 pi). When end is below start the arc passes through east
// and the two halves are joined: from 3 pi / 2 to pi / 2, angle 0 is inside by the second test.
// Equal angles keep that single direction, not a full turn.
bool AngleWithin(double a, double start, double end) {
    if (end >= start) return a >= start - 1e-12 && a <= end + 1e-12;
    return a >= start - 1e-12 || a <= end + 1e-12;
}

}  // namespace

QRgb VbColorToQRgb(uint32_t colour) {
    // With the top bit set, the low byte is an index into the system colours: 0x80000005 gives
    // white. An index past the end of the table gives black.
    if (colour & 0x80000000u) {
        const uint32_t idx = colour & 0xffu;
        const uint32_t c = idx < std::size(kSystemColours) ? kSystemColours[idx] : 0;
        return kOpaque | c;
    }
    // Red sits in the low byte of the incoming value and in the third byte of a QRgb, so the two
    // outer bytes trade places: 0x00102030 becomes 0xff302010.
    return kOpaque | ((colour & 0xffu) << 16) | (colour & 0xff00u) | ((colour >> 16) & 0xffu);
}

// Alpha is dropped, and a system colour does not return to its number, only to the RGB value it
// was resolved to.
uint32_t QRgbToVbColor(QRgb rgb) {
    return VbRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// Goes through ApplyRun on a local copy, so single pixels and whole runs cannot come to differ.
uint32_t ApplyRop2(int mode, uint32_t dst, uint32_t pen) {
    ApplyRun(&dst, 1, pen, mode);
    return dst;
}

uint32_t ApplyRop3(uint32_t rop, uint32_t d, uint32_t s, uint32_t p) {
    // Only bits 16 to 23 choose the operation; the others are ignored. The cases below are
    // shortcuts that give the same results as the general loop.
    const uint32_t idx = (rop >> 16) & 0xffu;
    switch (idx) {
    case 0xCC: return s | kOpaque;
    case 0x88: return (s & d) | kOpaque;
    case 0xEE: return (s | d) | kOpaque;
    case 0x66: return (s ^ d) | kOpaque;
    case 0x33: return ~s | kOpaque;
    case 0xAA: return d | kOpaque;
    default: break;
    }
    uint32_t r = 0;
    // Bit k of the index tells whether a result bit is set when the pattern, source and
    // destination bits spell k, with weights 4, 2 and 1. Each set bit of the index adds the
    // pixels' bits that match its combination. Index 0xF0 has bits 4 to 7 set, all of them with
    // the pattern bit on, so the result is p.
    for (int k = 0; k < 8; ++k) {
        if (!(idx & (1u << k))) continue;
        r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    return r | kOpaque;
}

bool DashOn(int style, int64_t pos) {
    // On and off runs of the cosmetic dash patterns, in pixels.
    static constexpr int dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6},
                         dashDotDot[] = {9, 3, 3, 3, 3, 3};
    const int* pat = nullptr;
    int n = 0, len = 0;
    switch (style) {
    case draw::Dash: pat = dash; n = 2; len = 24; break;
    case draw::Dot: pat = dot; n = 2; len = 6; break;
    case draw::DashDot: pat = dashDot; n = 4; len = 24; break;
    case draw::DashDotDot: pat = dashDotDot; n = 6; len = 24; break;
    case draw::TransparentPen: return false;
    default: return true;
    }
    // The second remainder keeps negative positions in range: with len 24, position -1 becomes 23.
    int p = int(((pos % len) + len) % len);
    // Even entries are lit and odd ones are gaps. For Dash at position 20, taking off the first 18
    // leaves 2, which falls in the gap of 6.
    for (int i = 0; i < n; ++i) {
        if (p < pat[i]) return (i % 2) == 0;
        p -= pat[i];
    }
    return false;
}

// Hatches repeat every 8 pixels and are tied to device coordinates, not to the shape, so the lines
// of adjoining shapes meet. The bit mask holds for negative coordinates too, as -8 & 7 is 0.
bool HatchOn(int fillStyle, int x, int y) {
    switch (fillStyle) {
    case draw::FillSolid: return true;
    case draw::HorizontalLine: return (y & 7) == 0;
    case draw::VerticalLine: return (x & 7) == 0;
    case draw::UpwardDiagonal: return ((x + y) & 7) == 0;
    case draw::DownwardDiagonal: return ((x - y) & 7) == 0;
    case draw::Cross: return (y & 7) == 0 || (x & 7) == 0;
    case draw::DiagonalCross: return ((x + y) & 7) == 0 || ((x - y) & 7) == 0;
    default: return false;
    }
}

// ---- surface ----

RasterSurface::RasterSurface(QImage& image, QPoint origin) : image_(&image), origin_(origin) {
    // Only an RGB32 image is given a clip and a pixel pointer. The surface keeps a pointer to the
    // image rather than a copy, so the image must outlive it.
    if (!image.isNull() && image.format() == QImage::Format_RGB32) {
        // The clip is in device coordinates: an image 100 pixels wide with origin x = 10 accepts x
        // from 10 to 109.
        clip_ = QRect(origin, image.size());
        bits_ = image.bits();
        stride_ = image.bytesPerLine();
    }
}

RasterSurface::RasterSurface(QImage& layer, const QImage& under, std::vector<uint8_t>& mask)
    : image_(&layer), under_(&under), mask_(mask.data()) {
    // All sizes and formats must agree, because Span and Read use one pair of coordinates for
    // layer, under and mask. The mask needs a byte per layer pixel and, like both images, is used
    // in place.
    if (!layer.isNull() && layer.format() == QImage::Format_RGB32 && under.size() == layer.size() &&
        under.format() == QImage::Format_RGB32 &&
        mask.size() >= size_t(layer.width()) * size_t(layer.height())) {
        clip_ = QRect(QPoint(0, 0), layer.size());
        bits_ = layer.bits();
        stride_ = layer.bytesPerLine();
    } else {
        // The member was set before the checks, so it is cleared here to keep the surface from
        // acting as a layer.
        mask_ = nullptr;
    }
}

void RasterSurface::Span(int y, int x0, int x1, QRgb colour, int mode) {
    if (y < clip_.top() || y > clip_.bottom()) return;
    x0 = std::max(x0, clip_.left());
    x1 = std::min(x1, clip_.right());
    if (x0 > x1) return;
    uint32_t* row = Row(y) - origin_.x();
    // Without a mask the image is its own destination, and the whole run is handled at once.
    if (!mask_) {
        ApplyRun(row + x0, x1 - x0 + 1, colour, mode);
        return;
    }
    const size_t w = size_t(image_->width());
    uint8_t* m = mask_ + size_t(y) * w;
    const uint32_t* u = reinterpret_cast<const uint32_t*>(under_->constScanLine(y));
    for (int x = x0; x <= x1; ++x) {
        // A layer pixel not painted yet takes its destination from the image underneath, so Invert
        // or XorPen acts on what is visible there. Once marked, the layer's own pixel is used, and
        // later operations build on it.
        uint32_t d = m[x] ? row[x] : u[x];
        ApplyRun(&d, 1, colour, mode);
        row[x] = d;
        m[x] = 1;
    }
}

void RasterSurface::BrushSpan(int y, int x0, int x1, const RasterBrush& brush, int mode) {
    // Between the lines of a hatch nothing is painted either; there is no background colour.
    if (brush.style == draw::FillTransparent) return;
    if (brush.style == draw::FillSolid) {
        Span(y, x0, x1, brush.colour, mode);
        return;
    }
    // Clipped before the loop, since a hatch is tested pixel by pixel and a far-reaching run would
    // be walked in full.
    x0 = std::max(x0, clip_.left());
    x1 = std::min(x1, clip_.right());
    for (int x = x0; x <= x1; ++x)
        if (HatchOn(brush.style, x, y)) Span(y, x, x, brush.colour, mode);
}

void RasterSurface::Pixel(int x, int y, QRgb colour, int mode) { Span(y, x, x, colour, mode); }

QRgb RasterSurface::Read(int x, int y) const {
    // Outside the clip there is nothing to read and the result is 0, alpha included.
    if (!clip_.contains(x, y)) return 0;
    const int ix = x - origin_.x(), iy = y - origin_.y();
    // Follows the same rule as Span: an unmarked layer pixel shows the image underneath.
    if (mask_ && !mask_[size_t(iy) * size_t(image_->width()) + size_t(ix)])
        return reinterpret_cast<const uint32_t*>(under_->constScanLine(iy))[ix];
    return reinterpret_cast<const uint32_t*>(image_->constScanLine(iy))[ix];
}

void RasterSurface::Rop3Pixel(int x, int y, uint32_t rop, QRgb src, QRgb brush) {
    if (!clip_.contains(x, y)) return;
    const uint32_t d = Read(x, y);
    const uint32_t v = ApplyRop3(rop, d, src, brush);
    // The operation is already worked out, so the value is stored as a copy; going through Span
    // also marks the pixel in a layer's mask.
    Span(y, x, x, v, draw::CopyPen);
}

// ---- primitives ----

void RasterLine(RasterSurface& s, int x1, int y1, int x2, int y2, const RasterPen& pen, bool includeLast) {
    if (!PenVisible(pen)) return;
    // One segment never yields the same pixel twice, so its runs can go straight to the surface
    // without a mask.
    PenSegment(x1, y1, x2, y2, pen, includeLast, s.Clip(),
               [&](int y, int a, int b) { s.Span(y, a, b, pen.colour, pen.mode); });
}

void RasterBox(RasterSurface& s, int x1, int y1, int x2, int y2, const RasterPen& pen, const RasterBrush& brush) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const QRect& clip = s.Clip();
    if (clip.isEmpty()) return;
    // Far-away edges are pulled in (the perimeter walk of dashed boxes stays short).
    constexpr int kFar = 65536;
    // A side pulled in still lies 65536 pixels outside the clip. A box wholly beyond that distance
    // ends up inverted and is dropped below.
    x1 = std::max(x1, clip.left() - kFar);
    y1 = std::max(y1, clip.top() - kFar);
    x2 = std::min(x2, clip.right() + kFar);
    y2 = std::min(y2, clip.bottom() + kFar);
    if (x1 > x2 || y1 > y2) return;
    const bool visible = PenVisible(pen);
    // Interior rectangle (exclusive of the outline).
    int ix1 = x1, iy1 = y1, ix2 = x2, iy2 = y2;
    // The interior is shrunk by exactly the pixels the outline covers, so brush and pen never
    // paint the same pixel. With no visible pen the brush fills the box up to its edges.
    if (visible) {
        if (pen.width <= 1) {
            ix1 = x1 + 1; iy1 = y1 + 1; ix2 = x2 - 1; iy2 = y2 - 1;
        } else {
            const int w = pen.width;
            const bool inside = pen.style == draw::InsideSolid;
            // lo pixels lie outside the edge and hi inside it, plus the edge itself. With width 4
            // and a left edge at 10, lo is 1 and hi is 2: the outline covers 9 to 12 and the
            // interior starts at 13. An InsideSolid pen has lo 0 and covers 10 to 13.
            const int lo = inside ? 0 : (w - 1) / 2, hi = w - 1 - lo;
            const int ox1 = x1 - lo, oy1 = y1 - lo, ox2 = x2 + lo, oy2 = y2 + lo;
            ix1 = x1 + hi + 1; iy1 = y1 + hi + 1; ix2 = x2 - hi - 1; iy2 = y2 - hi - 1;
            for (int y = std::max(oy1, clip.top()); y <= std::min(oy2, clip.bottom()); ++y) {
                // Rows beside the interior get two bars; the rest, and those of a box too narrow
                // to have an interior, get one full run, so left and right never overlap.
                if (y >= iy1 && y <= iy2 && ix1 <= ix2) {
                    s.Span(y, ox1, ix1 - 1, pen.colour, pen.mode);
                    s.Span(y, ix2 + 1, ox2, pen.colour, pen.mode);
                } else {
                    s.Span(y, ox1, ox2, pen.colour, pen.mode);
                }
            }
        }
    }
    if (brush.style != draw::FillTransparent && ix1 <= ix2 && iy1 <= iy2) {
        for (int y = std::max(iy1, clip.top()); y <= std::min(iy2, clip.bottom()); ++y)
            s.BrushSpan(y, ix1, ix2, brush, pen.mode);
    }
    if (visible && pen.width <= 1) {
        // Perimeter walk, each pixel once, the dash pattern running on around the corners.
        int64_t step = 0;
        auto px = [&](int x, int y) {
            // The step advances in gaps and outside the clip too, which keeps the pattern in phase
            // where the outline comes into view.
            if (DashOn(pen.style, step++)) s.Pixel(x, y, pen.colour, pen.mode);
        };
        const bool dashed = pen.style >= draw::Dash && pen.style <= draw::DashDotDot;
        if (!dashed) {
            // Solid: rows as spans (fast for big boxes).
            s.Span(y1, x1, x2, pen.colour, pen.mode);
            // In a box one row high or one column wide the opposite sides coincide; painting both
            // would undo an Invert or XorPen.
            if (y2 != y1) s.Span(y2, x1, x2, pen.colour, pen.mode);
            for (int y = std::max(y1 + 1, clip.top()); y <= std::min(y2 - 1, clip.bottom()); ++y) {
                s.Pixel(x1, y, pen.colour, pen.mode);
                if (x2 != x1) s.Pixel(x2, y, pen.colour, pen.mode);
            }
            return;
        }
        // Each side begins one pixel after the corner where the previous one ended, and the last
        // stops before the starting corner. A box from (0, 0) to (2, 2) takes 3 + 2 + 2 + 1 = 8
        // steps.
        for (int x = x1; x <= x2; ++x) px(x, y1);
        for (int y = y1 + 1; y <= y2; ++y) px(x2, y);
        if (y2 != y1)
            for (int x = x2 - 1; x >= x1; --x) px(x, y2);
        if (x2 != x1)
            for (int y = y2 - 1; y >= y1 + 1; --y) px(x1, y);
    }
}

void RasterFilledBox(RasterSurface& s, int x1, int y1, int x2, int y2, const RasterPen& pen, QRgb colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Grows the box by the part of a wide outline that lies outside the edge, as in RasterBox:
    // width 3 on 10 to 20 fills 9 to 21. An InsideSolid pen adds nothing.
    if (pen.width > 1 && pen.style != draw::InsideSolid && pen.style != draw::TransparentPen) {
        const int lo = (pen.width - 1) / 2;
        x1 -= lo; y1 -= lo; x2 += lo; y2 += lo;
    }
    const QRect& clip = s.Clip();
    // Outline and interior share one colour, so full rows do for both and each pixel is painted
    // once.
    for (int y = std::max(y1, clip.top()); y <= std::min(y2, clip.bottom()); ++y)
        s.Span(y, x1, x2, colour, pen.mode);
}

void RasterEllipse(RasterSurface& s, int cx, int cy, double rx, double ry, const RasterPen& pen,
                   const RasterBrush& brush, const ArcSpec& arc) {
    const QRect& clip = s.Clip();
    // Written as a negation so that NaN radii are turned away along with negative ones.
    if (clip.isEmpty() || !(rx >= 0) || !(ry >= 0)) return;
    // Radii in whole pixels; pixel centres within the radius plus half a pixel: round outlines
    // without single-pixel tips, reaching exactly cx - r .. cx + r.
    rx = std::nearbyint(std::min(rx, 1.0e7)) + 0.5;
    // A radius of 2 becomes 2.5: rows 0 and 1 then reach 2 pixels to either side and row 2 reaches
    // 1.
    ry = std::nearbyint(std::min(ry, 1.0e7)) + 0.5;
    const bool visible = PenVisible(pen);
    const bool dashed = pen.width <= 1 && pen.style >= draw::Dash && pen.style <= draw::DashDotDot;
    // An arc with at least one radius counts as a pie and may be filled; an open arc is outline
    // only.
    const bool pie = arc.hasArc && (arc.radiusAtStart || arc.radiusAtEnd);
    const bool fill = brush.style != draw::FillTransparent && (!arc.hasArc || pie);
    double start = 0, end = 0;
    if (arc.hasArc) {
        // Brings the angles into the range ScreenAngle returns, which AngleWithin relies on.
        auto norm = [](double a) {
            a = std::fmod(a, kTwoPi);
            if (a < 0) a += kTwoPi;
            return a;
        };
        start = norm(arc.start);
        end = norm(arc.end);
    }
    // Outline ring: outer ellipse minus the inner one.
    double oa = rx, ob = ry, ia = -1, ib = -1;
    // The ring is centred on the radius: width 3 on 10.5 gives an outer radius of 11.5 and an
    // inner one of 8.5, which covers offsets 9 to 11. An InsideSolid pen keeps the outer radius
    // and grows inwards. Without a wide pen the inner radii stay at -1, meaning none.
    if (visible && pen.width > 1) {
        const int w = pen.width;
        const double lo = pen.style == draw::InsideSolid ? 0.0 : (w - 1) / 2.0;
        oa = rx + lo; ob = ry + lo;
        ia = oa - w; ib = ob - w;
    }
    // Turns an angle into an approximate length along the outline, which serves as the position in
    // the dash pattern.
    const double meanR = (rx + ry) / 2;
    // With an arc, a pie or a dash pattern the pixels go through a mask (pen 2, brush 1) so that
    // radii and arc never touch a pixel twice; otherwise straight to the surface.
    const bool viaMask = arc.hasArc || dashed;
    const int B = ClampInt(std::floor(ob + kEps));
    QRect box(QPoint(cx - ClampInt(std::floor(oa + kEps)) - pen.width, cy - B - pen.width),
              QPoint(cx + ClampInt(std::floor(oa + kEps)) + pen.width, cy + B + pen.width));
    box = box.intersected(clip);
    if (box.isEmpty()) return;
    CoverMask mask(viaMask ? box : QRect());
    auto penSpan = [&](int y, int a, int b) {
        if (a > b) return;
        if (!viaMask) {
            s.Span(y, a, b, pen.colour, pen.mode);
            return;
        }
        // Only the pixels inside the box reach the mask: the loop runs over those alone.
        a = std::max(a, box.left());
        b = std::min(b, box.right());
        for (int x = a; x <= b; ++x) {
            const int dx = x - cx, dy = y - cy;
            const double ang = ScreenAngle(dx, dy);
            if (arc.hasArc && !AngleWithin(ang, start, end)) continue;
            // The dash position runs counter-clockwise from east, not from the start of the arc.
            if (dashed && !DashOn(pen.style, int64_t(std::floor(ang * meanR)))) continue;
            mask.Pixel(x, y, 2);
        }
    };
    auto brushSpan = [&](int y, int a, int b) {
        if (a > b || !fill) return;
        if (!viaMask) {
            s.BrushSpan(y, a, b, brush, pen.mode);
            return;
        }
        a = std::max(a, box.left());
        b = std::min(b, box.right());
        for (int x = a; x <= b; ++x) {
            if (arc.hasArc && !AngleWithin(ScreenAngle(x - cx, y - cy), start, end)) continue;
            mask.Pixel(x, y, 1);
        }
    };
    const int yFrom = std::max(box.top(), cy - B), yTo = std::min(box.bottom(), cy + B);
    for (int y = yFrom; y <= yTo; ++y) {
        const int dy = y - cy;
        // With no outline to leave room for, the brush takes the full width of the row.
        if (!visible) {
            const int h = HalfWidth(rx, ry, dy);
            if (h >= 0) brushSpan(y, cx - h, cx + h);
            continue;
        }
        if (pen.width <= 1) {
            const int h = HalfWidth(rx, ry, dy);
            if (h < 0) continue;
            // A pixel belongs to the thin outline when the row above or below does not reach as
            // far, or when it ends its own row. For radius 2, row 0 has h = 2 and neighbours of 2,
            // so inner is 1 and only the offsets of 2 are outline. Row 2 has h = 1 and no row
            // beyond it, so inner is -1 and the whole row is outline.
            const int m = std::min(HalfWidth(rx, ry, dy - 1), HalfWidth(rx, ry, dy + 1));
            const int inner = std::min(m, h - 1);
            if (inner < 0) {
                penSpan(y, cx - h, cx + h);
            } else {
                penSpan(y, cx - h, cx - inner - 1);
                penSpan(y, cx + inner + 1, cx + h);
                brushSpan(y, cx - inner, cx + inner);
            }
        } else {
            const int ho = HalfWidth(oa, ob, dy);
            if (ho < 0) continue;
            // A pen as thick as the radius leaves no inner ellipse, and the row becomes one solid
            // run.
            const int hi = (ia > 0 && ib > 0) ? HalfWidth(ia, ib, dy) : -1;
            if (hi < 0) {
                penSpan(y, cx - ho, cx + ho);
            } else {
                penSpan(y, cx - ho, cx - hi - 1);
                penSpan(y, cx + hi + 1, cx + ho);
                brushSpan(y, cx - hi, cx + hi);
            }
        }
    }
    if (viaMask) {
        if (visible && (arc.radiusAtStart || arc.radiusAtEnd)) {
            // Radii are solid even when the outline is dashed. They are marked after the rows, so
            // they cover brush pixels already in the mask; the sine is subtracted because screen
            // rows grow downwards.
            auto radius = [&](double ang) {
                const int ex = cx + ClampInt(std::nearbyint(rx * std::cos(ang)));
                const int ey = cy - ClampInt(std::nearbyint(ry * std::sin(ang)));
                RasterPen solid = pen;
                solid.style = draw::Solid;
                PenSegment(cx, cy, ex, ey, solid, true, box, [&](int y, int a, int b) { mask.Span(y, a, b, 2); });
            };
            if (arc.radiusAtStart) radius(start);
            if (arc.radiusAtEnd) radius(end);
        }
        mask.Apply(s, pen, brush);
    }
}

namespace {

// The interior rows of a closed polygon by the alternate rule, left and top edges in, right and
// bottom edges out: span(y, x0, x1) for every run of pixels, rows box.top()..box.bottom().
template <class Span>
void PolygonInterior(const QPoint* pts, int count, const QRect& box, Span&& out) {
    // Scan line at each pixel row; an edge counts on rows ymin <= y < ymax.
    struct Edge { double x0, y0, slope; int yMin, yMax; };
    // The two points must lie on different rows, or the slope would divide by zero. Horizontal
    // edges are left out by the callers and add no crossing, since an edge does not count on its
    // last row.
    auto edgeOf = [](QPoint a, QPoint b) {
        const QPoint lo = a.y() < b.y() ? a : b, hi = a.y() < b.y() ? b : a;
        return Edge{double(lo.x()), double(lo.y()), double(hi.x() - lo.x()) / double(hi.y() - lo.y()), lo.y(), hi.y()};
    };
    auto span = [&](int y, double xa, double xb) {
        // The right bound is exclusive: crossings at 1 and 4 fill pixels 1 to 3. Polygons sharing
        // an edge therefore neither overlap there nor leave a gap.
        const int a = ClampInt(std::ceil(xa - kEps)), b = ClampInt(std::ceil(xb - kEps)) - 1;
        if (a <= b) out(y, a, b);
    };
    constexpr int kSmall = 16;
    if (count <= kSmall) {
        // Small polygons (the cells of a coverage): the edges in place, every edge tested on
        // every row and the crossings sorted by insertion; the same crossings and spans as below.
        Edge edges[kSmall];
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const QPoint a = pts[i], b = pts[(i + 1) % count];
            if (a.y() != b.y()) edges[n++] = edgeOf(a, b);
        }
        for (int y = box.top(); y <= box.bottom(); ++y) {
            double xs[kSmall];
            int c = 0;
            for (int k = 0; k < n; ++k) {
                const Edge& e = edges[k];
                // Taking the top row in and the bottom row out counts a vertex the outline passes
                // through once, and a peak twice or not at all. The crossings of a row therefore
                // come in pairs.
                if (e.yMin > y || e.yMax <= y) continue;
                const double x = e.x0 + (y - e.y0) * e.slope;
                int j = c++;
                for (; j > 0 && xs[j - 1] > x; --j) xs[j] = xs[j - 1];
                xs[j] = x;
            }
            // Sorted crossings are taken two by two, which is the alternate rule: 2, 5, 8 and 10
            // fill 2 to 4 and 8 to 9.
            for (int k = 0; k + 1 < c; k += 2) span(y, xs[k], xs[k + 1]);
        }
        return;
    }
    // Kept between calls (per thread): many polygons in a row then allocate nothing.
    thread_local std::vector<Edge> edges;
    // Holds pointers into edges, so edges must be filled and sorted before the first one is taken
    // and must not grow afterwards. The buffers are shared by all calls on a thread, so out must
    // not start another large polygon.
    thread_local std::vector<const Edge*> active;
    thread_local std::vector<double> xs;
    edges.clear();
    active.clear();
    xs.clear();
    edges.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QPoint a = pts[i], b = pts[(i + 1) % count];
        if (a.y() != b.y()) edges.push_back(edgeOf(a, b));
    }
    // Ordered by top row, so that next passes over the edges just once while the rows go down.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yMin < b.yMin; });
    size_t next = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        while (next < edges.size() && edges[next].yMin <= y) active.push_back(&edges[next++]);
        // Drops edges that ended on or above this row, including those that lie wholly above the
        // box.
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->yMax <= y; }),
                     active.end());
        xs.clear();
        for (const Edge* e : active)
            if (e->yMin <= y) xs.push_back(e->x0 + (y - e->y0) * e->slope);
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) span(y, xs[k], xs[k + 1]);
    }
}

// Left edges in, right edges out: a polygon whose vertices share one x fills no pixel.
bool OneColumn(const QPoint* pts, int count) {
    for (int i = 1; i < count; ++i)
        if (pts[i].x() != pts[0].x()) return false;
    return true;
}

}  // namespace

void RasterPolygon(RasterSurface& s, const QPoint* pts, int count, const RasterPen& pen, const RasterBrush& brush) {
    const QRect& clip = s.Clip();
    if (!pts || count <= 0 || clip.isEmpty()) return;
    const bool visible = PenVisible(pen);
    // Fewer than three points enclose no area, though the pen can still draw them.
    const bool fill = brush.style != draw::FillTransparent && count > 2;
    if (!visible && !fill) return;
    if (!visible && OneColumn(pts, count)) return;
    const QRect box = PenBounds(pts, count, pen.width).intersected(clip);
    if (box.isEmpty()) return;
    CoverMask mask(visible ? box : QRect());
    if (fill)
        PolygonInterior(pts, count, box, [&](int y, int a, int b) {
            if (visible) mask.Span(y, a, b, 1);
            else s.BrushSpan(y, a, b, brush, pen.mode);
        });
    if (!visible) return;
    // An edge leaves out its last pixel because the next edge starts there. A single point makes
    // one edge of zero length, which shows up only with its last pixel included. The dash pattern
    // starts afresh on each edge.
    for (int i = 0; i < count; ++i) {
        const QPoint a = pts[i], b = pts[(i + 1) % count];
        PenSegment(a.x(), a.y(), b.x(), b.y(), pen, count == 1, box,
                   [&](int y, int x0, int x1) { mask.Span(y, x0, x1, 2); });
    }
    mask.Apply(s, pen, brush);
}

void PolygonFillSpans(const QPoint* pts, int count, const QRect& clip, QRgb colour, std::vector<RasterSpan>& out) {
    // Applies the fill conditions of RasterPolygon; the runs are appended, and whatever out
    // already holds stays.
    if (!pts || count <= 2 || clip.isEmpty() || OneColumn(pts, count)) return;
    const QRect box = PenBounds(pts, count, 1).intersected(clip);
    if (box.isEmpty()) return;
    PolygonInterior(pts, count, box, [&](int y, int a, int b) {
        // PolygonInterior keeps to the rows of the box but not to its columns, so the runs are cut
        // sideways here.
        a = std::max(a, clip.left());
        b = std::min(b, clip.right());
        if (a <= b) out.push_back(RasterSpan{y, a, b, colour});
    });
}

void LineSpans(int x1, int y1, int x2, int y2, const RasterPen& pen, bool includeLast, const QRect& clip,
               std::vector<RasterSpan>& out) {
    // Gathers the pixels RasterLine would paint. The runs carry the colour but not the pen's mode,
    // which has to be given to PaintRasterSpans.
    if (!PenVisible(pen) || clip.isEmpty()) return;
    PenSegment(x1, y1, x2, y2, pen, includeLast, clip, [&](int y, int a, int b) {
        a = std::max(a, clip.left());
        b = std::min(b, clip.right());
        if (a <= b && y >= clip.top() && y <= clip.bottom()) out.push_back(RasterSpan{y, a, b, pen.colour});
    });
}

void PaintRasterSpans(RasterSurface& s, const RasterSpan* spans, size_t n, int mode) {
    // Later runs go over earlier ones, and Span clips each to this surface, so the runs may have
    // been gathered with a different clip.
    for (size_t k = 0; k < n; ++k) s.Span(spans[k].y, spans[k].x0, spans[k].x1, spans[k].colour, mode);
}

void RasterPolyline(RasterSurface& s, const QPoint* pts, int count, const RasterPen& pen, bool includeLast) {
    if (!pts || count <= 0 || !PenVisible(pen) || s.Clip().isEmpty()) return;
    // Two points make one segment, which cannot cross itself, so the mask is not needed.
    if (count == 2) {
        RasterLine(s, pts[0].x(), pts[0].y(), pts[1].x(), pts[1].y(), pen, includeLast);
        return;
    }
    const QRect box = PenBounds(pts, count, pen.width).intersected(s.Clip());
    if (box.isEmpty()) return;
    CoverMask mask(box);
    // Only the final segment may include its end; inner vertices are drawn as the start of the
    // segment that follows. The mask keeps crossings from being painted twice.
    for (int i = 0; i + 1 < count; ++i)
        PenSegment(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), pen, includeLast && i + 2 == count, box,
                   [&](int y, int x0, int x1) { mask.Span(y, x0, x1, 2); });
    // A lone point has no segment and is drawn as one pixel, whatever the pen's width.
    if (count == 1 && includeLast) mask.Pixel(pts[0].x(), pts[0].y(), 2);
    // The mask holds pen marks only, so the default brush is never used.
    mask.Apply(s, pen, RasterBrush{});
}

void RasterStretch(RasterSurface& s, int x, int y, int w, int h, const QImage& srcImage, QRect srcRect,
                   uint32_t rop, QRgb brush) {
    if (w == 0 || h == 0 || srcImage.isNull()) return;
    // ARGB32 pixels are used without conversion, because their alpha is replaced by 0xff when they
    // are read below.
    const QImage src = srcImage.format() == QImage::Format_RGB32 || srcImage.format() == QImage::Format_ARGB32
                           ? srcImage
                           : srcImage.convertToFormat(QImage::Format_RGB32);
    srcRect = srcRect.intersected(src.rect());
    if (srcRect.isEmpty()) return;
    // A negative size mirrors the image and extends it to the left or upwards: x = 50 with w = -10
    // covers columns 40 to 49.
    const bool flipX = w < 0, flipY = h < 0;
    const int aw = flipX ? -w : w, ah = flipY ? -h : h;
    const int left = flipX ? x + w : x, top = flipY ? y + h : y;
    const QRect dst = QRect(left, top, aw, ah).intersected(s.Clip());
    if (dst.isEmpty()) return;
    const bool plainCopy = ((rop >> 16) & 0xffu) == 0xCC;
    // The source column is the same for every row, so it is worked out once per destination
    // column.
    std::vector<int> colMap(size_t(dst.width()));
    for (int dx = dst.left(); dx <= dst.right(); ++dx) {
        // Counted from the unclipped left edge, so clipping does not shift the picture. The centre
        // of each destination pixel picks the source pixel: 2 columns stretched over 4 give (2 * i
        // + 1) * 2 / 8, which is 0, 0, 1, 1.
        int i = dx - left;
        if (flipX) i = aw - 1 - i;
        colMap[size_t(dx - dst.left())] =
            srcRect.left() + std::min(srcRect.width() - 1, int((int64_t(2 * i + 1) * srcRect.width()) / (2 * int64_t(aw))));
    }
    for (int dy = dst.top(); dy <= dst.bottom(); ++dy) {
        int j = dy - top;
        if (flipY) j = ah - 1 - j;
        const int sy = srcRect.top() +
                       std::min(srcRect.height() - 1, int((int64_t(2 * j + 1) * srcRect.height()) / (2 * int64_t(ah))));
        const uint32_t* srow = reinterpret_cast<const uint32_t*>(src.constScanLine(sy));
        for (int dx = dst.left(); dx <= dst.right(); ++dx) {
            const uint32_t sv = srow[colMap[size_t(dx - dst.left())]] | kOpaque;
            // A plain copy does not depend on the destination, so reading it is skipped.
            if (plainCopy) s.Span(dy, dx, dx, sv, draw::CopyPen);
            else s.Rop3Pixel(dx, dy, rop, sv, brush);
        }
    }
}

void RasterCoverage(RasterSurface& s, const QImage& coverage, QPoint at, QRgb colour, bool blend) {
    if (coverage.isNull()) return;
    // One known format lets the rows be read as 32-bit values; only the alpha is used, and the
    // colour comes from the caller.
    const QImage cov = coverage.format() == QImage::Format_ARGB32_Premultiplied
                           ? coverage
                           : coverage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int cy = 0; cy < cov.height(); ++cy) {
        const int y = at.y() + cy;
        if (y < s.Clip().top() || y > s.Clip().bottom()) continue;
        const uint32_t* r = reinterpret_cast<const uint32_t*>(cov.constScanLine(cy));
        int cx = 0;
        const int w = cov.width();
        if (blend) {
            for (; cx < w; ++cx) {
                const int a = qAlpha(r[cx]), x = at.x() + cx;
                if (a == 0 || x < s.Clip().left() || x > s.Clip().right()) continue;
                const QRgb under = s.Read(x, y);
                // Weighted mean of the new and the old channel, with 127 added to round to
                // nearest. Alpha 255 gives the new colour exactly; alpha 128 of 255 over 0 gives
                // (32640 + 127) / 255 = 128.
                const auto mix = [a](int c, int u) { return (c * a + u * (255 - a) + 127) / 255; };
                s.Pixel(x, y,
                        qRgb(mix(qRed(colour), qRed(under)), mix(qGreen(colour), qGreen(under)),
                             mix(qBlue(colour), qBlue(under))),
                        draw::CopyPen);
            }
            continue;
        }
        while (cx < w) {
            // Without blending a pixel is either painted in full or left alone, the limit being an
            // alpha of 128. Neighbouring painted pixels go out as one run, which Span clips
            // sideways.
            if (qAlpha(r[cx]) < 128) {
                ++cx;
                continue;
            }
            int e = cx + 1;
            while (e < w && qAlpha(r[e]) >= 128) ++e;
            s.Span(y, at.x() + cx, at.x() + e - 1, colour, draw::CopyPen);
            cx = e;
        }
    }
}

}  // namespace vantrel
