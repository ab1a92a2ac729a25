#include "pictools/terraintools.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/parallel.h"
#include "core/vectorpath.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "vnwdlx32/contours.h"
#include "vnwdlx32/simdpath.h"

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
    // A cell without data holds no altitude of any band: the map shows through there.
    const uint8_t* voids = grid.HasVoids() ? grid.VoidMask().data() : nullptr;
    return RunRows(
        range.top, range.bottom,
        [&](int y) {
            if (none) return;
            const size_t first = static_cast<size_t>(ub2 - y) * static_cast<size_t>(w);
            const int16_t* row = cells + first;
            const uint8_t* rowVoids = voids ? voids + first : nullptr;
            uint32_t* p = pixels.Row(y + 1);
            const auto span = static_cast<unsigned>(zhi - zlo);
            for (int x = range.left; x <= range.right; ++x) {
                if (static_cast<unsigned>(row[x] - zlo) > span) continue;
                if (rowVoids && rowVoids[x] != 0) continue;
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
    // A cell without data is neither flooded nor passed through: its placeholder is no altitude.
    const uint8_t* voids = grid.HasVoids() ? grid.VoidMask().data() : nullptr;
    auto qualifies = [&](size_t i) { return (!voids || voids[i] == 0) && (level ? z[i] == start : z[i] <= top); };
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
    auto qualifies = [&](int x, int y) {
        return !grid.IsVoid(x, y) && (level ? grid.At(x, y) == start : grid.At(x, y) <= top);
    };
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

namespace {

std::atomic<bool> g_portableContours{false};

// The fixed inputs of one contour pass.
struct ContourJob {
    int ub1 = 0, left = 0, right = -1, zlo = 0;
    float interval = 1, interval5 = 5, spacing = contour::kMinSpacingPx;
    const int32_t* table[3] = {};  // bands of the family and its thinned ones, by altitude - zlo
    float width[3] = {}, perM[3] = {};  // their intervals and the reciprocals contour::Interval keeps
    bool computeBands = false;          // the vector loops may compute the bands (no int overflow)
    uint32_t kpix = 0;             // the colour as pixel bytes
    bool add = false;
    ByteOp op{0, false};
};

// The rows one picture row's pass reads and writes: the grid rows north of, under and south of
// it (clamped to the grid), the bands of the three families for the row under it and the one
// south (indexed by column), the picture row, and with bold the line values and masks (all ones
// on a line pixel) of the row, indexed by column - left.
struct ContourRowView {
    const int16_t *zn = nullptr, *zc = nullptr, *zs = nullptr;
    const int32_t *b[3] = {}, *bs[3] = {};
    uint32_t* p = nullptr;
    uint32_t *value = nullptr, *line = nullptr;
};

// Whether the pixel over column x is a line pixel: its band differs from its west or south
// neighbour's, in the family the rise of the ground (Horn's 3 x 3 gradient) leaves drawn there.
// The gradient's sums are whole numbers (exact in float too), the rest the float steps of
// contour::ThinningLevel, so that every path draws the same pixels.
inline bool ContourLinePixel(const ContourJob& j, const ContourRowView& v, int x) {
    const int xw = x > 0 ? x - 1 : 0, xe = x < j.ub1 ? x + 1 : j.ub1;
    const bool d0 = (v.b[0][x] != v.b[0][xw]) | (v.b[0][x] != v.bs[0][x]);
    if (!d0) return false;  // most pixels: no gradient needed
    const bool d1 = (v.b[1][x] != v.b[1][xw]) | (v.b[1][x] != v.bs[1][x]);
    const bool d2 = (v.b[2][x] != v.b[2][xw]) | (v.b[2][x] != v.bs[2][x]);
    const int east8 = (v.zn[xe] + 2 * v.zc[xe] + v.zs[xe]) - (v.zn[xw] + 2 * v.zc[xw] + v.zs[xw]);
    const int north8 = (v.zn[xw] + 2 * v.zn[x] + v.zn[xe]) - (v.zs[xw] + 2 * v.zs[x] + v.zs[xe]);
    const float e = static_cast<float>(east8) * 0.125f, n = static_cast<float>(north8) * 0.125f;
    const float need = j.spacing * std::sqrt(e * e + n * n);
    const bool all = j.interval >= need, fifth = j.interval5 >= need;
    return all | (fifth ? d1 : d2);
}

// Columns x0..x1 of one row, one pixel at a time.
void ContourSpanPortable(const ContourJob& j, const ContourRowView& v, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) {
        const bool line = ContourLinePixel(j, v, x);
        if (v.line) v.line[x - j.left] = line ? ~0u : 0u;
        if (!line) continue;
        const uint32_t val = j.op(v.p[x]);
        v.p[x] = val;
        if (v.value) v.value[x - j.left] = val;
    }
}

// Bold's writes of one row's line pixels into the target row (the row above; the row itself at
// the top of the picture), in column order: column 0 gets its own value first, then every pixel
// that of its east neighbour.
void ContourShiftPortable(uint32_t* target, const uint32_t* value, const uint32_t* line, int left, int right) {
    if (left == 0 && right >= 0 && line[0]) target[0] = value[0];
    for (int x = std::max(left, 1); x <= right; ++x) {
        const uint32_t m = line[x - left];
        target[x - 1] = (value[x - left] & m) | (target[x - 1] & ~m);
    }
}

// The bands of the three families for grid row `cells` over columns c0..c1.
void ContourBands(const ContourJob& j, const int16_t* cells, int c0, int c1, int32_t* const out[3]) {
    const int32_t *t0 = j.table[0], *t1 = j.table[1], *t2 = j.table[2];
    int32_t *o0 = out[0], *o1 = out[1], *o2 = out[2];
    for (int x = c0; x <= c1; ++x) {
        const int i = cells[x] - j.zlo;
        o0[x] = t0[i];
        o1[x] = t1[i];
        o2[x] = t2[i];
    }
}

#if defined(__x86_64__)
// The vector loops round every float step on its own, as the portable ones do.
#define VN_CONTOUR_AVX2 __attribute__((target("avx2"))) VN_NO_CONTRACT
#define VN_CONTOUR_AVX2_INLINE inline __attribute__((always_inline, target("avx2"))) VN_NO_CONTRACT

VN_CONTOUR_AVX2_INLINE __m256i Load8(const int16_t* p) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
VN_CONTOUR_AVX2_INLINE __m256i Load8(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
VN_CONTOUR_AVX2_INLINE __m256i Load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
VN_CONTOUR_AVX2_INLINE void Store8(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// All ones in the lanes of columns x..x+7 whose band differs from the west or the south one.
VN_CONTOUR_AVX2_INLINE __m256i BandEdge8(const int32_t* b, const int32_t* bs, int x) {
    const __m256i c = Load8(b + x);
    const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(c, Load8(b + x - 1)), _mm256_cmpeq_epi32(c, Load8(bs + x)));
    return _mm256_xor_si256(same, _mm256_set1_epi32(-1));
}

// AddByte on every byte: the floor of the mean (p & k) + ((p ^ k) >> 1), plus one where the sum
// is odd and that floor too.
VN_CONTOUR_AVX2_INLINE __m256i AddBytes8(__m256i p, __m256i k) {
    const __m256i x = _mm256_xor_si256(p, k);
    const __m256i lo =
        _mm256_add_epi8(_mm256_and_si256(p, k), _mm256_and_si256(_mm256_srli_epi32(x, 1), _mm256_set1_epi8(0x7F)));
    return _mm256_add_epi8(lo, _mm256_and_si256(_mm256_and_si256(x, lo), _mm256_set1_epi8(1)));
}

// MultiplyByte on every byte: t = p * k + 128, then (t + (t >> 8)) >> 8 is p * k / 255 rounded.
VN_CONTOUR_AVX2_INLINE __m256i Round255(__m256i t) {
    t = _mm256_add_epi16(t, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}
VN_CONTOUR_AVX2_INLINE __m256i MultiplyBytes8(__m256i p, __m256i k16) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Round255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), k16));
    const __m256i hi = Round255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), k16));
    return _mm256_packus_epi16(lo, hi);
}

// Columns x.. of one row eight at a time while x + 7 <= last (last <= ub1 - 1, x >= 1, so that
// the west and east neighbours are the next columns); returns the first column not done.
VN_CONTOUR_AVX2 int ContourSpanAvx2(const ContourJob& j, const ContourRowView& v, int x, int last) {
    const __m256 interval = _mm256_set1_ps(j.interval), interval5 = _mm256_set1_ps(j.interval5);
    const __m256 spacing = _mm256_set1_ps(j.spacing), eighth = _mm256_set1_ps(0.125f);
    const __m256i k = _mm256_set1_epi32(static_cast<int>(j.kpix));
    const __m256i k16 = _mm256_unpacklo_epi8(k, _mm256_setzero_si256());
    const __m256i fourth = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 7 <= last; x += 8) {
        const __m256i nw = Load8(v.zn + x - 1), nc = Load8(v.zn + x), ne = Load8(v.zn + x + 1);
        const __m256i cw = Load8(v.zc + x - 1), ce = Load8(v.zc + x + 1);
        const __m256i sw = Load8(v.zs + x - 1), sc = Load8(v.zs + x), se = Load8(v.zs + x + 1);
        const __m256i east8 = _mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(ne, se), _mm256_slli_epi32(ce, 1)),
                                               _mm256_add_epi32(_mm256_add_epi32(nw, sw), _mm256_slli_epi32(cw, 1)));
        const __m256i north8 = _mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(nw, ne), _mm256_slli_epi32(nc, 1)),
                                                _mm256_add_epi32(_mm256_add_epi32(sw, se), _mm256_slli_epi32(sc, 1)));
        const __m256 e = _mm256_mul_ps(_mm256_cvtepi32_ps(east8), eighth);
        const __m256 n = _mm256_mul_ps(_mm256_cvtepi32_ps(north8), eighth);
        const __m256 need = _mm256_mul_ps(spacing, _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(e, e), _mm256_mul_ps(n, n))));
        const __m256i all = _mm256_castps_si256(_mm256_cmp_ps(interval, need, _CMP_GE_OQ));
        const __m256i fifth = _mm256_castps_si256(_mm256_cmp_ps(interval5, need, _CMP_GE_OQ));
        const __m256i d0 = BandEdge8(v.b[0], v.bs[0], x), d1 = BandEdge8(v.b[1], v.bs[1], x),
                      d2 = BandEdge8(v.b[2], v.bs[2], x);
        const __m256i line = _mm256_and_si256(d0, _mm256_or_si256(all, _mm256_blendv_epi8(d2, d1, fifth)));
        const __m256i p = Load8(v.p + x);
        const __m256i q = j.add ? AddBytes8(p, k) : MultiplyBytes8(p, k16);
        const __m256i val = _mm256_or_si256(_mm256_andnot_si256(fourth, q), _mm256_and_si256(fourth, p));
        Store8(v.p + x, _mm256_blendv_epi8(p, val, line));
        if (v.line) {
            Store8(v.value + (x - j.left), val);
            Store8(v.line + (x - j.left), line);
        }
    }
    return x;
}

VN_CONTOUR_AVX2 void ContourShiftAvx2(uint32_t* target, const uint32_t* value, const uint32_t* line, int left,
                                      int right) {
    if (left == 0 && right >= 0 && line[0]) target[0] = value[0];
    int x = std::max(left, 1);
    for (; x + 7 <= right; x += 8) {
        const __m256i t = Load8(target + x - 1);
        Store8(target + x - 1, _mm256_blendv_epi8(t, Load8(value + (x - left)), Load8(line + (x - left))));
    }
    for (; x <= right; ++x) {
        const uint32_t m = line[x - left];
        target[x - 1] = (value[x - left] & m) | (target[x - 1] & ~m);
    }
}

// contour::Interval::Band of 8 altitudes, step for step (the table's values where b + 1 cannot
// overflow).
VN_CONTOUR_AVX2_INLINE __m256i Band8(__m256 z, __m256 perM, __m256 m) {
    const __m256 v = _mm256_mul_ps(z, perM);
    __m256i b = _mm256_cvttps_epi32(v);
    b = _mm256_add_epi32(b, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(b), v, _CMP_GT_OQ)));  // floor
    const __m256 next = _mm256_cvtepi32_ps(_mm256_add_epi32(b, _mm256_set1_epi32(1)));
    const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(_mm256_mul_ps(next, m), z, _CMP_LE_OQ));
    const __m256i down = _mm256_andnot_si256(
        up, _mm256_castps_si256(_mm256_cmp_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(b), m), z, _CMP_GT_OQ)));
    return _mm256_add_epi32(_mm256_sub_epi32(b, up), down);
}

// ContourBands eight at a time: computed, or else gathered from the same tables.
VN_CONTOUR_AVX2 void ContourBandsAvx2(const ContourJob& j, const int16_t* cells, int c0, int c1, int32_t* const out[3]) {
    if (j.computeBands) {
        const __m256 p0 = _mm256_set1_ps(j.perM[0]), p1 = _mm256_set1_ps(j.perM[1]), p2 = _mm256_set1_ps(j.perM[2]);
        const __m256 m0 = _mm256_set1_ps(j.width[0]), m1 = _mm256_set1_ps(j.width[1]), m2 = _mm256_set1_ps(j.width[2]);
        int x = c0;
        for (; x + 7 <= c1; x += 8) {
            const __m256 z = _mm256_cvtepi32_ps(Load8(cells + x));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[0] + x), Band8(z, p0, m0));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[1] + x), Band8(z, p1, m1));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[2] + x), Band8(z, p2, m2));
        }
        // The last columns run as plain SSE code: the upper register halves cleared first (GCC
        // leaves them dirty before this call, which slows every SSE instruction after it).
        _mm256_zeroupper();
        if (x <= c1) ContourBands(j, cells, x, c1, out);
        return;
    }
    const __m256i zlo = _mm256_set1_epi32(j.zlo);
    const auto* t0 = reinterpret_cast<const int*>(j.table[0]);
    const auto* t1 = reinterpret_cast<const int*>(j.table[1]);
    const auto* t2 = reinterpret_cast<const int*>(j.table[2]);
    int x = c0;
    for (; x + 7 <= c1; x += 8) {
        const __m256i i = _mm256_sub_epi32(Load8(cells + x), zlo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[0] + x), _mm256_i32gather_epi32(t0, i, 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[1] + x), _mm256_i32gather_epi32(t1, i, 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[2] + x), _mm256_i32gather_epi32(t2, i, 4));
    }
    _mm256_zeroupper();
    if (x <= c1) ContourBands(j, cells, x, c1, out);
}

// The lowest and highest of n altitudes (n >= 1).
VN_CONTOUR_AVX2 std::pair<int, int> AltitudeRangeAvx2(const int16_t* z, size_t n) {
    __m256i lo = _mm256_set1_epi16(z[0]), hi = lo;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + i));
        lo = _mm256_min_epi16(lo, v);
        hi = _mm256_max_epi16(hi, v);
    }
    alignas(32) int16_t l[16], h[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(l), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(h), hi);
    int a = l[0], b = h[0];
    for (int k = 1; k < 16; ++k) a = std::min<int>(a, l[k]), b = std::max<int>(b, h[k]);
    for (; i < n; ++i) a = std::min<int>(a, z[i]), b = std::max<int>(b, z[i]);
    return {a, b};
}

bool ContourAvx2() {
    static const bool has = simd::UseAvx2();
    return has && !g_portableContours.load(std::memory_order_relaxed);
}
#else
bool ContourAvx2() { return false; }
#endif

// One picture row: columns left..right, the edge columns (whose neighbours are clamped) one by
// one, the rest eight at a time where the processor can.
void ContourRow(const ContourJob& j, const ContourRowView& v, bool avx2) {
    int x = j.left;
    if (x == 0) {
        ContourSpanPortable(j, v, 0, 0);
        x = 1;
    }
#if defined(__x86_64__)
    if (avx2) x = ContourSpanAvx2(j, v, x, std::min(j.right, j.ub1 - 1));
#else
    (void)avx2;
#endif
    if (x <= j.right) ContourSpanPortable(j, v, x, j.right);
}

void ContourBandsOf(const ContourJob& j, const int16_t* cells, int c0, int c1, int32_t* const out[3], bool avx2) {
#if defined(__x86_64__)
    if (avx2) return ContourBandsAvx2(j, cells, c0, c1, out);
#else
    (void)avx2;
#endif
    ContourBands(j, cells, c0, c1, out);
}

std::pair<int, int> AltitudeRange(const int16_t* z, size_t n, bool avx2) {
#if defined(__x86_64__)
    if (avx2) return AltitudeRangeAvx2(z, n);
#else
    (void)avx2;
#endif
    int a = z[0], b = z[0];
    for (size_t i = 1; i < n; ++i) a = std::min<int>(a, z[i]), b = std::max<int>(b, z[i]);
    return {a, b};
}

void ContourShift(uint32_t* target, const uint32_t* value, const uint32_t* line, int left, int right, bool avx2) {
#if defined(__x86_64__)
    if (avx2) return ContourShiftAvx2(target, value, line, left, right);
#else
    (void)avx2;
#endif
    ContourShiftPortable(target, value, line, left, right);
}

// A thread's rows: the bands of the grid row under the current picture row and of the one south
// of it (which the next picture row has under it), and bold's line values and masks.
struct ContourScratch {
    std::vector<int32_t> bands[2][3];
    std::vector<uint32_t> value, line;
};

}  // namespace

void UsePortableContourLoops(bool portable) { g_portableContours.store(portable, std::memory_order_relaxed); }

bool ContourPixels(PixelBuffer& pixels, const ElevationGrid& grid, const PixelRange& range, float intervalM,
                   uint32_t colour, bool add, bool bold, const RowDone& done) {
    if (!contour::IntervalAllowed(intervalM) || !PictureCoversGrid(pixels, grid)) return false;
    if (range.Empty()) return true;
    const int w = grid.Width(), ub2 = grid.UBoundY();
    const int16_t* cells = grid.Data();
    const bool avx2 = ContourAvx2();
    // The altitudes of the grid rows the range reads (its own and one beyond each side).
    const int rowLo = std::max(0, ub2 - range.bottom - 1), rowHi = std::min(ub2, ub2 - range.top + 1);
    const auto [zlo, zhi] = AltitudeRange(cells + static_cast<size_t>(rowLo) * static_cast<size_t>(w),
                                          static_cast<size_t>(rowHi - rowLo + 1) * static_cast<size_t>(w), avx2);
    // The bands of the family and of its two thinned families, looked up by altitude.
    ContourJob job;
    job.ub1 = grid.UBoundX();
    job.left = range.left, job.right = range.right, job.zlo = zlo;
    job.interval = intervalM;
    job.interval5 = 5.0f * intervalM;
    job.spacing = contour::kMinSpacingPx + (bold ? 1.0f : 0.0f);  // bold lines are 2 pixels wide
    std::vector<int32_t> tables[3];
    const float widths[3] = {intervalM, 5 * intervalM, 25 * intervalM};
    for (int i = 0; i < 3; ++i) {
        const contour::Interval interval(widths[i]);
        tables[i].resize(static_cast<size_t>(zhi - zlo + 1));
        for (int z = zlo; z <= zhi; ++z) tables[i][static_cast<size_t>(z - zlo)] = interval.Band(static_cast<float>(z));
        job.table[i] = tables[i].data();
        job.width[i] = widths[i];
        job.perM[i] = 1.0f / widths[i];
    }
    job.computeBands = std::max(std::abs(zlo), std::abs(zhi)) * static_cast<double>(job.perM[0]) < 1073741824.0;
    const Rgb k = Split(colour);
    job.kpix = Pack(0, k.r, k.g, k.b);
    job.add = add;
    job.op = ByteOp(colour, add);

    // Rows go in blocks to the threads; each block reuses a row's bands as the south ones of the
    // row above it. With bold a line pixel also overwrites its neighbour up and to the left, in
    // the row before, after that row's own writes: within a block at once, and for a block's
    // first row (whose row before belongs to the block above) kept until the blocks before it are
    // done, then written on the calling thread.
    const int span = range.right - range.left + 1;
    const int blocks = (range.bottom - range.top) / kRowGrain + 1;
    const int c0 = std::max(0, range.left - 1);
    // A block's held row (values, then masks) lives until done() for it: a ring as long as the
    // blocks handed out ahead of done(), so that a slot is free again when the next block takes it.
    const size_t ring = static_cast<size_t>(std::min(blocks, PiecesAheadOfDone() + 1));
    std::vector<uint32_t> held(bold ? ring * 2 * static_cast<size_t>(span) : 0);
    auto heldRow = [&](int block) { return held.data() + static_cast<size_t>(block) % ring * 2 * static_cast<size_t>(span); };
    auto row = [&](int r) { return cells + static_cast<size_t>(r) * static_cast<size_t>(w); };
    auto work = [&](int block, int) {
        // Kept by each thread from one pass to the next.
        thread_local ContourScratch s;
        if (s.bands[0][0].size() < static_cast<size_t>(w)) {
            for (auto& family : s.bands)
                for (auto& b : family) b.resize(static_cast<size_t>(w));
        }
        if (bold && s.value.size() < static_cast<size_t>(span))
            s.value.resize(static_cast<size_t>(span)), s.line.resize(static_cast<size_t>(span));
        int32_t* cur[3] = {s.bands[0][0].data(), s.bands[0][1].data(), s.bands[0][2].data()};
        int32_t* south[3] = {s.bands[1][0].data(), s.bands[1][1].data(), s.bands[1][2].data()};
        const int first = range.top + block * kRowGrain, last = std::min(range.bottom, first + kRowGrain - 1);
        for (int y = first; y <= last; ++y) {
            const int r = ub2 - y, rs = std::max(0, r - 1), rn = std::min(ub2, r + 1);
            if (y == first) ContourBandsOf(job, row(r), c0, range.right, cur, avx2);
            else std::swap(cur, south);
            ContourBandsOf(job, row(rs), c0, range.right, south, avx2);
            ContourRowView v;
            v.zn = row(rn), v.zc = row(r), v.zs = row(rs);
            for (int i = 0; i < 3; ++i) v.b[i] = cur[i], v.bs[i] = south[i];
            v.p = pixels.Row(y + 1);
            if (bold) v.value = s.value.data(), v.line = s.line.data();
            ContourRow(job, v, avx2);
            if (!bold) continue;
            if (y == first && block > 0) {
                uint32_t* h = heldRow(block);
                std::copy(s.value.begin(), s.value.begin() + span, h);
                std::copy(s.line.begin(), s.line.begin() + span, h + span);
            } else {
                ContourShift(pixels.Row(std::max(y, 1)), v.value, v.line, range.left, range.right, avx2);
            }
        }
    };
    bool stopped = false;
    RunItemsInOrder(blocks, 2, 1, work, [&](int block) {
        const int first = range.top + block * kRowGrain, last = std::min(range.bottom, first + kRowGrain - 1);
        if (bold && block > 0) {
            const uint32_t* h = heldRow(block);
            ContourShift(pixels.Row(first), h, h + span, range.left, range.right, avx2);
        }
        for (int y = first; y <= last; ++y)
            if (done && !done(y)) {
                stopped = true;
                return false;
            }
        return true;
    });
    return !stopped;
}

}  // namespace vantrel
