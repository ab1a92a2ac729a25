#include "pictools/terraintools.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>

#include "core/parallel.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "vnwdlx32/contours.h"

namespace vantrel {

namespace {

constexpr int kRowGrain = 16;

struct Rgb {
    uint8_t r, g, b;
};
Rgb Split(uint32_t colour) {
    return {static_cast<uint8_t>(colour & 255), static_cast<uint8_t>((colour >> 8) & 255),
            static_cast<uint8_t>((colour >> 16) & 255)};
}

// A pixel's bytes: blue low, then green, red and the fourth byte.
uint32_t Pack(uint32_t fourth, uint32_t r, uint32_t g, uint32_t b) { return (fourth & 0xFF000000u) | r << 16 | g << 8 | b; }

// The three per-byte tables of one colour operation (add or multiply) against colour.
struct ByteOp {
    std::array<uint8_t, 256> r{}, g{}, b{};
    ByteOp(uint32_t colour, bool add) {
        const Rgb k = Split(colour);
        for (int p = 0; p < 256; ++p) {
            const auto v = static_cast<uint8_t>(p);
            r[p] = add ? AddByte(v, k.r) : MultiplyByte(v, k.r);
            g[p] = add ? AddByte(v, k.g) : MultiplyByte(v, k.g);
            b[p] = add ? AddByte(v, k.b) : MultiplyByte(v, k.b);
        }
    }
    uint32_t operator()(uint32_t p) const { return Pack(p, r[(p >> 16) & 255], g[(p >> 8) & 255], b[p & 255]); }
};

bool PictureCoversGrid(const PixelBuffer& pixels, const ElevationGrid& grid) {
    return pixels.Width() >= grid.Width() && pixels.Height() >= grid.Height();
}

// Runs rowWork over the rows top..bottom on all cores, done() after each in order; false when
// done stopped it.
bool RunRows(int top, int bottom, const std::function<void(int y)>& rowWork, const RowDone& done) {
    if (bottom < top) return true;
    const int count = bottom - top + 1;
    bool stopped = false;
    RunItemsInOrder(
        count, 2, kRowGrain, [&](int item, int) { rowWork(top + item); },
        [&](int item) {
            if (done && !done(top + item)) {
                stopped = true;
                return false;
            }
            return true;
        });
    return !stopped;
}

}  // namespace

uint8_t AddByte(uint8_t p, uint8_t k) {
    const unsigned s = unsigned{p} + k;
    unsigned q = s >> 1;
    if (s & 1u) q += q & 1u;  // a half goes to the even neighbour
    return static_cast<uint8_t>(q);
}

// p * k / 255 never ends in an exact half (2pk is even, 255 times an odd number is odd).
uint8_t MultiplyByte(uint8_t p, uint8_t k) { return static_cast<uint8_t>((2u * p * k + 255u) / 510u); }

PixelRange ToolRange(const ElevationGrid& grid, bool selection, int left, int top, int width, int height) {
    PixelRange r{0, 0, grid.UBoundX(), grid.UBoundY()};
    if (selection) {
        r.left = std::max(left, 0);
        r.top = std::max(top, 0);
        r.right = static_cast<int>(std::min<int64_t>(int64_t{left} + width - 1, grid.UBoundX()));
        r.bottom = static_cast<int>(std::min<int64_t>(int64_t{top} + height - 1, grid.UBoundY()));
    }
    return r;
}

bool StratifyPixels(PixelBuffer& pixels, const ElevationGrid& grid, const PixelRange& range, float minM, float maxM,
                    uint32_t colour, bool solid, const RowDone& done) {
    if (!PictureCoversGrid(pixels, grid)) return false;
    if (range.Empty()) return true;
    const Rgb k = Split(colour);
    const uint32_t solidBytes = Pack(0, k.r, k.g, k.b);
    const uint32_t andMask = 0xFF000000u | solidBytes;
    // Whole altitudes: the band is every integer from ceil(min) to floor(max).
    const float lo = std::ceil(minM), hi = std::floor(maxM);
    const bool none = !(lo <= hi) || hi < -32768.f || lo > 32767.f;
    const int zlo = none ? 1 : static_cast<int>(std::max(lo, -32768.f));
    const int zhi = none ? 0 : static_cast<int>(std::min(hi, 32767.f));
    const int ub2 = grid.UBoundY();
    const int16_t* cells = grid.Data();
    const int w = grid.Width();
    return RunRows(
        range.top, range.bottom,
        [&](int y) {
            if (none) return;
            const int16_t* row = cells + static_cast<size_t>(ub2 - y) * static_cast<size_t>(w);
            uint32_t* p = pixels.Row(y + 1);
            const auto span = static_cast<unsigned>(zhi - zlo);
            for (int x = range.left; x <= range.right; ++x) {
                if (static_cast<unsigned>(row[x] - zlo) > span) continue;
                p[x] = solid ? (p[x] & 0xFF000000u) | solidBytes : p[x] & andMask;
            }
        },
        done);
}

std::vector<uint8_t> FloodMarks(const ElevationGrid& grid, int x0, int y0, float height,
                                const std::function<bool(int64_t)>& progress) {
    const int w = grid.Width(), h = grid.Height();
    std::vector<uint8_t> marks(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    if (!grid.Inside(x0, y0)) return {};
    const float start = grid.At(x0, y0);
    const bool level = height < 0;
    const float top = start + std::max(height, 0.0f);
    const int16_t* z = grid.Data();
    auto qualifies = [&](size_t i) { return level ? z[i] == start : z[i] <= top; };
    std::vector<int32_t> queue;
    queue.reserve(1024);
    const size_t s = static_cast<size_t>(y0) * w + x0;
    marks[s] = 1;
    queue.push_back(static_cast<int32_t>(s));
    size_t head = 0;
    while (head < queue.size()) {
        const auto c = static_cast<size_t>(queue[head++]);
        if ((head & 0xFFFFF) == 0 && progress && !progress(static_cast<int64_t>(head))) return {};
        const int cx = static_cast<int>(c % w), cy = static_cast<int>(c / w);
        for (int ny = std::max(cy - 1, 0); ny <= std::min(cy + 1, h - 1); ++ny)
            for (int nx = std::max(cx - 1, 0); nx <= std::min(cx + 1, w - 1); ++nx) {
                const size_t n = static_cast<size_t>(ny) * w + nx;
                if (marks[n] || !qualifies(n)) continue;
                marks[n] = 1;
                queue.push_back(static_cast<int32_t>(n));
            }
    }
    if (progress && !progress(static_cast<int64_t>(head))) return {};
    return marks;
}

std::vector<uint8_t> FloodMarksBySweeps(const ElevationGrid& grid, int x0, int y0, float height) {
    const int w = grid.Width(), h = grid.Height();
    if (!grid.Inside(x0, y0)) return {};
    std::vector<uint8_t> marks(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const float start = grid.At(x0, y0);
    const bool level = height < 0;
    const float top = start + std::max(height, 0.0f);
    auto qualifies = [&](int x, int y) { return level ? grid.At(x, y) == start : grid.At(x, y) <= top; };
    auto mark = [&](int x, int y) -> uint8_t& { return marks[static_cast<size_t>(y) * w + x]; };
    mark(x0, y0) = 1;
    int sx = x0, sy = y0, dx = 1, dy = 1, minX = w - 1, maxX = 0, minY = h - 1, maxY = 0, q = 0;
    while (q < 2) {
        for (;;) {
            if (mark(sx, sy)) {
                for (int nx = std::max(sx - 1, 0); nx <= std::min(sx + 1, w - 1); ++nx)
                    for (int ny = std::max(sy - 1, 0); ny <= std::min(sy + 1, h - 1); ++ny) {
                        if (mark(nx, ny) || !qualifies(nx, ny)) continue;
                        mark(nx, ny) = 1;
                        q = 0;
                        minX = std::min(minX, nx), maxX = std::max(maxX, nx);
                        minY = std::min(minY, ny), maxY = std::max(maxY, ny);
                    }
            }
            sx += dx;
            if (sx < minX) {
                dx = 1, sx = minX;
                break;
            }
            if (sx > maxX) {
                dx = -1, sx = maxX;
                break;
            }
        }
        sy += dy;
        if (sy < minY) dy = 1, sy = minY, ++q;
        if (sy > maxY) dy = -1, sy = maxY, ++q;
    }
    return marks;
}

bool PaintFlood(PixelBuffer& pixels, const ElevationGrid& grid, const std::vector<uint8_t>& marks, int x0, int y0,
                uint32_t colour, int mode) {
    if (!PictureCoversGrid(pixels, grid) || !grid.Inside(x0, y0)) return false;
    const int w = grid.Width(), ub2 = grid.UBoundY();
    if (marks.size() != static_cast<size_t>(w) * static_cast<size_t>(grid.Height())) return false;
    const Rgb k = Split(colour);
    const uint32_t copied = Pack(0, k.r, k.g, k.b);
    const ByteOp add(colour, true), multiply(colour, false);
    for (int y = 0; y <= ub2; ++y) {
        const uint8_t* m = marks.data() + static_cast<size_t>(y) * w;
        uint32_t* p = pixels.Row(ub2 - y + 1);
        for (int x = 0; x < w; ++x) {
            if (!m[x]) continue;
            if (mode == 1) p[x] = add(p[x]);
            else if (mode == 2) p[x] = multiply(p[x]);
            else p[x] = (p[x] & 0xFF000000u) | copied;
        }
    }
    uint32_t& s = pixels(x0 + 1, ub2 - y0 + 1);
    s = (s & 0xFF000000u) | copied;
    return true;
}

bool ContourPixels(PixelBuffer& pixels, const ElevationGrid& grid, const PixelRange& range, float intervalM,
                   uint32_t colour, bool add, bool bold, const RowDone& done) {
    if (!(intervalM > 0) || !std::isfinite(intervalM) || !PictureCoversGrid(pixels, grid)) return false;
    if (range.Empty()) return true;
    const int w = grid.Width(), ub1 = grid.UBoundX(), ub2 = grid.UBoundY();
    const int16_t* cells = grid.Data();
    int zlo = 0, zhi = 0;
    {
        const auto [lo, hi] = std::minmax_element(cells, cells + static_cast<size_t>(w) * grid.Height());
        zlo = *lo, zhi = *hi;
    }
    // The bands of the family and of its two thinned families, looked up by altitude.
    const float widths[3] = {intervalM, 5 * intervalM, 25 * intervalM};
    std::array<contour::BandTable, 3> bands;
    for (int i = 0; i < 3; ++i) bands[static_cast<size_t>(i)] = contour::BandTable(contour::Interval(widths[i]), zlo, zhi);
    const int lineWidth = bold ? 2 : 1;
    const ByteOp op(colour, add);
    // With bold, a line pixel also overwrites its neighbour up and to the left, which lies in the
    // row before: the line values go to a side buffer first and a second pass settles each pixel
    // on the value the last write in row order would leave.
    const size_t across = static_cast<size_t>(pixels.Width());
    std::vector<uint32_t> value;
    std::vector<uint8_t> line;
    if (bold) {
        value.resize(across * static_cast<size_t>(range.bottom + 1));
        line.assign(value.size(), 0);
    }
    auto z = [&](int x, int r) { return cells[static_cast<size_t>(r) * w + x]; };
    auto rowWork = [&](int y) {
        const int r = ub2 - y;
        const int16_t* rc = cells + static_cast<size_t>(r) * w;
        const int16_t* rs = cells + static_cast<size_t>(std::max(0, r - 1)) * w;
        uint32_t* p = pixels.Row(y + 1);
        for (int x = range.left; x <= range.right; ++x) {
            const int16_t z0 = rc[x], zw = rc[std::max(0, x - 1)], zs = rs[x];
            if (z0 == zw && z0 == zs) continue;
            const contour::BandTable& b0 = bands[0];
            const int band = b0[z0];
            if (b0[zw] == band && b0[zs] == band) continue;
            // Steep ground: the rise to the next cell (Horn's 3 x 3 gradient, m a pixel) thins the family.
            const int xw = std::max(0, x - 1), xe = std::min(ub1, x + 1);
            const int rn = std::min(ub2, r + 1), rsn = std::max(0, r - 1);
            const float east = ((z(xe, rn) + 2.0f * z(xe, r) + z(xe, rsn)) - (z(xw, rn) + 2.0f * z(xw, r) + z(xw, rsn))) / 8;
            const float north = ((z(xw, rn) + 2.0f * z(x, rn) + z(xe, rn)) - (z(xw, rsn) + 2.0f * z(x, rsn) + z(xe, rsn))) / 8;
            const int level = contour::ThinningLevel(intervalM, contour::RisePerPx(east, north), lineWidth);
            if (level > 0) {
                const contour::BandTable& bt = bands[static_cast<size_t>(level)];
                const int tb = bt[z0];
                if (bt[zw] == tb && bt[zs] == tb) continue;
            }
            const uint32_t v = op(p[x]);
            if (bold) {
                const size_t i = static_cast<size_t>(y) * across + static_cast<size_t>(x);
                value[i] = v;
                line[i] = 1;
            } else {
                p[x] = v;
            }
        }
    };
    if (!RunRows(range.top, range.bottom, rowWork, done)) return false;
    if (!bold) return true;
    // The writes in row order: a pixel keeps its own line value, then (top row only) that of its
    // east neighbour's bold write, then those of the row below (its south-east neighbour, and at
    // the left column also its south neighbour before that).
    auto at = [&](int x, int y) -> std::pair<bool, uint32_t> {
        if (x < range.left || x > range.right || y < range.top || y > range.bottom) return {false, 0};
        const size_t i = static_cast<size_t>(y) * across + static_cast<size_t>(x);
        return {line[i] != 0, value[i]};
    };
    const int firstRow = std::max(0, range.top - 1), firstCol = std::max(0, range.left - 1);
    RunItemsInOrder(
        range.bottom - firstRow + 1, 2, kRowGrain,
        [&](int item, int) {
            const int y = firstRow + item;
            uint32_t* p = pixels.Row(y + 1);
            for (int x = firstCol; x <= range.right; ++x) {
                std::pair<bool, uint32_t> w1 = at(x + 1, y + 1);
                if (!w1.first && x == 0) w1 = at(0, y + 1);
                if (!w1.first && y == 0) w1 = at(x + 1, 0);
                if (!w1.first) w1 = at(x, y);
                if (w1.first) p[x] = w1.second;
            }
        },
        [](int) { return true; });
    return true;
}

}  // namespace vantrel
