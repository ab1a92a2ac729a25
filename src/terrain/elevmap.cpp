#include "terrain/elevmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VN_LINE_AVX2 1
#endif

#include "core/busy.h"
#include "core/oldsem.h"
#include "core/vectorpath.h"
#include "terrain/roundfloat.h"
#include "vnwdlx32/simdpath.h"

namespace vantrel {

ElevationGrid ElevGrid;
LandCoverGrid LandGrid;
MapHeaderRecord MapHeader;
MapHeaderRecord MapHeaderCopy;
MapCornersRecord MapCorners;
MapCornersRecord MapCornersCopy;
int16_t MapNoData = 0;
bool MapModified = false;
std::string MapFileName;
bool LandcoverOn = false;
std::array<std::string, 5> SourceFolders;
std::array<int16_t, 5> SourceTypes{};
bool IgnoreMissingFiles = false;

void ElevationGrid::Resize(int width, int height, int16_t value) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
    cells_.assign(static_cast<size_t>(width_) * height_, value);
    ClearVoids();
}

void ElevationGrid::MarkVoid(int x, int y) {
    if (!Inside(x, y)) return;
    if (voids_.size() != cells_.size()) voids_.assign(cells_.size(), 0);
    uint8_t& v = voids_[static_cast<size_t>(y) * width_ + x];
    if (v == 0) ++voidCount_;
    v = 1;
}

bool ElevationGrid::SetVoidMask(std::vector<uint8_t> mask) {
    if (!mask.empty() && mask.size() != cells_.size()) return false;
    int64_t count = 0;
    for (uint8_t& v : mask) {
        v = v != 0 ? 1 : 0;
        count += v;
    }
    if (count == 0) mask.clear();
    voids_ = std::move(mask);
    voidCount_ = count;
    return true;
}

void ElevationGrid::ClearVoids() {
    std::vector<uint8_t>().swap(voids_);
    voidCount_ = 0;
}

void LandCoverGrid::Resize(int width, int height) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
    cells_.assign(static_cast<size_t>(width_) * height_, 0);
}

namespace {

void PutF32(uint8_t* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
float GetF32(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

}  // namespace

std::array<uint8_t, kMapHeaderBlockSize> ToLibraryBlock(const MapHeaderRecord& h) {
    std::array<uint8_t, kMapHeaderBlockSize> b{};
    PutF32(&b[0], h.MapCenterLon);
    PutF32(&b[4], h.MapCenterLat);
    PutF32(&b[8], h.MapSizeKm);
    b[12] = static_cast<uint8_t>(static_cast<uint16_t>(h.MapDrawMode) & 0xFF);
    b[13] = static_cast<uint8_t>(static_cast<uint16_t>(h.MapDrawMode) >> 8);
    PutF32(&b[16], h.MapContrast);
    PutF32(&b[20], h.MapBrightness);
    PutF32(&b[24], h.MapColorMinElev);
    PutF32(&b[28], h.MapColorMaxElev);
    PutF32(&b[32], h.MapLight);
    b[36] = h.MapContours;
    b[37] = h.MapOptions;
    PutF32(&b[40], h.MapMinElev);
    PutF32(&b[44], h.MapMaxElev);
    PutF32(&b[48], h.MapMeanElev);
    b[52] = h.MapSpareByte;
    b[53] = static_cast<uint8_t>(h.MapSpareChar);
    return b;
}

MapHeaderRecord FromLibraryBlock(const uint8_t* b) {
    MapHeaderRecord h;
    h.MapCenterLon = GetF32(&b[0]);
    h.MapCenterLat = GetF32(&b[4]);
    h.MapSizeKm = GetF32(&b[8]);
    h.MapDrawMode = static_cast<int16_t>(static_cast<uint16_t>(b[12] | (b[13] << 8)));
    h.MapContrast = GetF32(&b[16]);
    h.MapBrightness = GetF32(&b[20]);
    h.MapColorMinElev = GetF32(&b[24]);
    h.MapColorMaxElev = GetF32(&b[28]);
    h.MapLight = GetF32(&b[32]);
    h.MapContours = b[36];
    h.MapOptions = b[37];
    h.MapMinElev = GetF32(&b[40]);
    h.MapMaxElev = GetF32(&b[44]);
    h.MapMeanElev = GetF32(&b[48]);
    h.MapSpareByte = b[52];
    h.MapSpareChar = static_cast<char>(b[53]);
    return h;
}

void ComputeMapCorners(MapHeaderRecord& header) {
    constexpr double kPi = 3.14159265358979;
    if (header.MapSizeKm < 0.5f) header.MapSizeKm = 0.5f;
    const double dLat = header.MapSizeKm / 6367.0 / (kPi / 180.0);
    // A one-row grid has no north-south interval: take its span as one interval.
    const double ubY = ElevGrid.UBoundY() > 0 ? ElevGrid.UBoundY() : 1;
    const double dLon = dLat / ubY * ElevGrid.UBoundX() / std::cos(header.MapCenterLat * kPi / 180.0);
    MapCorners.lat3 = static_cast<float>(header.MapCenterLat - dLat / 2);
    MapCorners.lat4 = MapCorners.lat3;
    MapCorners.lat1 = static_cast<float>(header.MapCenterLat + dLat / 2);
    MapCorners.lat2 = MapCorners.lat1;
    MapCorners.lon1 = static_cast<float>(header.MapCenterLon - dLon / 2);
    MapCorners.lon4 = MapCorners.lon1;
    MapCorners.lon2 = static_cast<float>(header.MapCenterLon + dLon / 2);
    MapCorners.lon3 = MapCorners.lon2;
}

bool GridElevation(float x, float y, float& elev, uint8_t& landClass) {
    landClass = 0;
    elev = MapNoData;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const float fix = std::floor(x), fiy = std::floor(y);
    // A position past the last row or column (even by a fraction of a cell) is off the map; one
    // exactly on it is inside.
    if (fix < 0 || fiy < 0 || x > ElevGrid.UBoundX() || y > ElevGrid.UBoundY()) return false;
    const int ix = static_cast<int>(fix), iy = static_cast<int>(fiy);
    const float fx = x - fix, fy = y - fiy;
    if (LandcoverOn && LandGrid.UBoundY() == ElevGrid.UBoundY() && ix <= LandGrid.UBoundX())
        landClass = LandGrid.At(ix, iy);
    const int ix1 = std::min(ix + 1, ElevGrid.UBoundX());
    const int iy1 = std::min(iy + 1, ElevGrid.UBoundY());
    const float e = (1 - fy) * ((1 - fx) * ElevGrid.At(ix, iy) + fx * ElevGrid.At(ix1, iy)) +
                    fy * ((1 - fx) * ElevGrid.At(ix, iy1) + fx * ElevGrid.At(ix1, iy1));
    elev = static_cast<float>(Round(static_cast<double>(e), 1));
    return true;
}

bool GridVoidAt(float x, float y) {
    if (!ElevGrid.HasVoids() || !std::isfinite(x) || !std::isfinite(y)) return false;
    const float fix = std::floor(x), fiy = std::floor(y);
    if (fix < 0 || fiy < 0 || x > ElevGrid.UBoundX() || y > ElevGrid.UBoundY()) return false;
    const int ix = static_cast<int>(fix), iy = static_cast<int>(fiy);
    const float fx = x - fix, fy = y - fiy;
    const int ix1 = std::min(ix + 1, ElevGrid.UBoundX());
    const int iy1 = std::min(iy + 1, ElevGrid.UBoundY());
    if (ElevGrid.IsVoid(ix, iy)) return true;
    if (fx > 0 && ElevGrid.IsVoid(ix1, iy)) return true;
    if (fy > 0 && ElevGrid.IsVoid(ix, iy1)) return true;
    return fx > 0 && fy > 0 && ElevGrid.IsVoid(ix1, iy1);
}

int GridVoidsOnLine(float x0, float y0, float stepX, float stepY, int n) {
    if (!ElevGrid.HasVoids()) return 0;
    int count = 0;
    for (int i = 0; i <= n; ++i)
        if (GridVoidAt(x0 + static_cast<float>(i) * stepX, y0 + static_cast<float>(i) * stepY)) ++count;
    return count;
}

namespace {

// RoundElevationTenth below, inlined in the line's loop.
inline float RoundTenth(float e) { return RoundFloatByProduct(e, 1, 10, 0.1, 1e7); }

struct LineGrid {
    int ubx, uby, width;
    float fubx, fuby;
    const int16_t* cells;
    bool cover;
    int coverUbx, coverWidth;
    const uint8_t* classes;
};

// One sample of the line: GridElevation's arithmetic, step for step.
inline void LineSample(const LineGrid& g, float x, float y, double& elev, uint8_t& landClass) {
    landClass = 0;
    // Off the grid (and not finite) as GridElevation: below 0, past the last row or column.
    if (!(x >= 0 && y >= 0 && x <= g.fubx && y <= g.fuby)) {
        elev = MapNoData;
        return;
    }
    // x >= 0 here: truncation is the floor (the sign kept for a negative zero).
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const float fix = std::copysign(static_cast<float>(ix), x), fiy = std::copysign(static_cast<float>(iy), y);
    const float fx = x - fix, fy = y - fiy;
    if (g.cover && ix <= g.coverUbx) landClass = g.classes[static_cast<size_t>(iy) * g.coverWidth + ix];
    const int ix1 = ix < g.ubx ? ix + 1 : g.ubx;
    const int iy1 = iy < g.uby ? iy + 1 : g.uby;
    const int16_t* row = g.cells + static_cast<size_t>(iy) * g.width;
    const int16_t* row1 = g.cells + static_cast<size_t>(iy1) * g.width;
    const float e = (1 - fy) * ((1 - fx) * row[ix] + fx * row[ix1]) + fy * ((1 - fx) * row1[ix] + fx * row1[ix1]);
    elev = RoundTenth(e);
}

#if defined(VN_LINE_AVX2)
// Eight samples at a time, as the four-sample path below: the same IEEE operations lane by lane
// (no fused multiply-add), each sample's two cells of a row read as one 32-bit word by a gather.
// Groups with a sample off the grid, on the last row or column or past the rounding's range take
// the one-sample path. Returns the first sample not done.
__attribute__((target("avx2"))) VN_NO_CONTRACT int LineAvx2(const LineGrid& g, float x0, float y0,
                                                                          float stepX, float stepY, int n,
                                                                          double* elev, uint8_t* landClass) {
    const __m256 vx0 = _mm256_set1_ps(x0), vy0 = _mm256_set1_ps(y0), vsx = _mm256_set1_ps(stepX),
                 vsy = _mm256_set1_ps(stepY);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), vubx = _mm256_set1_ps(g.fubx),
                 vuby = _mm256_set1_ps(g.fuby);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256d sign2 = _mm256_set1_pd(-0.0), ten = _mm256_set1_pd(10), tenth = _mm256_set1_pd(0.1),
                  two52 = _mm256_set1_pd(4503599627370496.0), limit = _mm256_set1_pd(1e7);
    const __m256i ubx = _mm256_set1_epi32(g.ubx), uby = _mm256_set1_epi32(g.uby), width = _mm256_set1_epi32(g.width);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    auto single = [&](int i) {
        for (int k = 0; k < 8; ++k)
            LineSample(g, x0 + static_cast<float>(i + k) * stepX, y0 + static_cast<float>(i + k) * stepY, elev[i + k],
                       landClass[i + k]);
    };
    // The cells' offsets found in a pass of their own first, as in LineAvx512 below.
    constexpr int kChunk = 1024;
    alignas(32) int32_t offsets[kChunk];
    int i = 0;
    while (i + 7 <= n) {
        const int chunk = i;
        int j = i;
        for (; j + 7 <= n && j < chunk + kChunk; j += 8) {
            const __m256 vi = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(j), lane));
            const __m256 x = _mm256_add_ps(vx0, _mm256_mul_ps(vi, vsx));
            const __m256 y = _mm256_add_ps(vy0, _mm256_mul_ps(vi, vsy));
            const __m256 inside =
                _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GE_OQ), _mm256_cmp_ps(y, zero, _CMP_GE_OQ)),
                              _mm256_and_ps(_mm256_cmp_ps(x, vubx, _CMP_LE_OQ), _mm256_cmp_ps(y, vuby, _CMP_LE_OQ)));
            const __m256i ix = _mm256_cvttps_epi32(x), iy = _mm256_cvttps_epi32(y);
            // The whole group on the grid, with ix < ubx and iy < uby in every lane (both are at
            // least 0 then); otherwise -1 marks it for the one-sample path.
            const __m256i edge = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_add_epi32(ix, _mm256_set1_epi32(1)), ubx),
                                                 _mm256_cmpgt_epi32(_mm256_add_epi32(iy, _mm256_set1_epi32(1)), uby));
            const bool whole = _mm256_movemask_ps(inside) == 255 && _mm256_testz_si256(edge, edge);
            _mm256_store_si256(reinterpret_cast<__m256i*>(offsets + (j - chunk)),
                               whole ? _mm256_add_epi32(_mm256_mullo_epi32(iy, width), ix) : _mm256_set1_epi32(-1));
        }
        for (; i < j; i += 8) {
            const int32_t* ats = offsets + (i - chunk);
            if (ats[0] < 0) {
                single(i);
                continue;
            }
            const __m256 vi = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(i), lane));
            const __m256 x = _mm256_add_ps(vx0, _mm256_mul_ps(vi, vsx));
            const __m256 y = _mm256_add_ps(vy0, _mm256_mul_ps(vi, vsy));
            const __m256i ix = _mm256_cvttps_epi32(x), iy = _mm256_cvttps_epi32(y);
            const __m256 fx = _mm256_sub_ps(x, _mm256_or_ps(_mm256_cvtepi32_ps(ix), _mm256_and_ps(x, sign)));
            const __m256 fy = _mm256_sub_ps(y, _mm256_or_ps(_mm256_cvtepi32_ps(iy), _mm256_and_ps(y, sign)));
            auto word = [&](int k, size_t dy) {
                int32_t w;
                std::memcpy(&w, g.cells + static_cast<size_t>(ats[k]) + dy, sizeof w);
                return w;
            };
            const __m256i southPairs = _mm256_setr_epi32(word(0, 0), word(1, 0), word(2, 0), word(3, 0), word(4, 0),
                                                         word(5, 0), word(6, 0), word(7, 0));
            const size_t w1 = static_cast<size_t>(g.width);
            const __m256i northPairs =
                _mm256_setr_epi32(word(0, w1), word(1, w1), word(2, w1), word(3, w1), word(4, w1), word(5, w1),
                                  word(6, w1), word(7, w1));
            // Little-endian words: the western cell in the low half.
            const __m256 va = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(southPairs, 16), 16));
            const __m256 vb = _mm256_cvtepi32_ps(_mm256_srai_epi32(southPairs, 16));
            const __m256 vc = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(northPairs, 16), 16));
            const __m256 vd = _mm256_cvtepi32_ps(_mm256_srai_epi32(northPairs, 16));
            if (g.cover) {
                alignas(32) int32_t ixs[8], iys[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(ixs), ix);
                _mm256_store_si256(reinterpret_cast<__m256i*>(iys), iy);
                for (int k = 0; k < 8; ++k)
                    landClass[i + k] =
                        ixs[k] <= g.coverUbx ? g.classes[static_cast<size_t>(iys[k]) * g.coverWidth + ixs[k]] : 0;
            } else {
                std::memset(landClass + i, 0, 8);
            }
            const __m256 ofx = _mm256_sub_ps(one, fx), ofy = _mm256_sub_ps(one, fy);
            const __m256 south = _mm256_add_ps(_mm256_mul_ps(ofx, va), _mm256_mul_ps(fx, vb));
            const __m256 north = _mm256_add_ps(_mm256_mul_ps(ofx, vc), _mm256_mul_ps(fx, vd));
            const __m256 e = _mm256_add_ps(_mm256_mul_ps(ofy, south), _mm256_mul_ps(fy, north));
            const __m256d sLo = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(e)), ten);
            const __m256d sHi = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(e, 1)), ten);
            const __m256d aLo = _mm256_andnot_pd(sign2, sLo), aHi = _mm256_andnot_pd(sign2, sHi);
            if (_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(aLo, limit, _CMP_LT_OQ), _mm256_cmp_pd(aHi, limit, _CMP_LT_OQ))) !=
                15) {
                alignas(32) float es[8];
                _mm256_store_ps(es, e);
                for (int k = 0; k < 8; ++k) elev[i + k] = RoundTenth(es[k]);
                continue;
            }
            const __m256d kLo = _mm256_or_pd(_mm256_sub_pd(_mm256_add_pd(aLo, two52), two52), _mm256_and_pd(sLo, sign2));
            const __m256d kHi = _mm256_or_pd(_mm256_sub_pd(_mm256_add_pd(aHi, two52), two52), _mm256_and_pd(sHi, sign2));
            _mm256_storeu_pd(elev + i, _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(kLo, tenth))));
            _mm256_storeu_pd(elev + i + 4, _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(kHi, tenth))));
        }
    }
    return i;
}

// LineAvx2 sixteen samples at a time where the processor has AVX-512: lane by lane the same
// operations, the last 1 to 15 samples in one group with the lanes past them left out. Returns
// the first sample not done (groups not wholly on the grid at the end are left to the narrower
// paths).
VN_AVX512_REGION_BEGIN
// The lambdas below carry the target too: a lambda does not take its enclosing function's.
#define VN_LINE_AVX512_TARGET __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq")))
#define VN_LINE_AVX512 VN_LINE_AVX512_TARGET VN_NO_CONTRACT
VN_LINE_AVX512 int LineAvx512(const LineGrid& g, float x0, float y0, float stepX, float stepY, int n, double* elev,
                              uint8_t* landClass) {
    const __m512 vx0 = _mm512_set1_ps(x0), vy0 = _mm512_set1_ps(y0), vsx = _mm512_set1_ps(stepX),
                 vsy = _mm512_set1_ps(stepY);
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1), vubx = _mm512_set1_ps(g.fubx),
                 vuby = _mm512_set1_ps(g.fuby);
    const __m512 sign = _mm512_set1_ps(-0.0f);
    const __m512d sign2 = _mm512_set1_pd(-0.0), ten = _mm512_set1_pd(10), tenth = _mm512_set1_pd(0.1),
                  two52 = _mm512_set1_pd(4503599627370496.0), limit = _mm512_set1_pd(1e7);
    const __m512i ubx = _mm512_set1_epi32(g.ubx), uby = _mm512_set1_epi32(g.uby), width = _mm512_set1_epi32(g.width);
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i oneInt = _mm512_set1_epi32(1);
    auto single = [&](int i) {
        for (int k = 0; k < 16; ++k)
            LineSample(g, x0 + static_cast<float>(i + k) * stepX, y0 + static_cast<float>(i + k) * stepY, elev[i + k],
                       landClass[i + k]);
    };
    // The samples i .. i + active - 1 (all 16 unless kTail) from their cells at offsets ats: the
    // lanes past `active` read nothing and write nothing.
    auto group = [&]<bool kTail>(int i, int active, const int32_t* ats) VN_LINE_AVX512 {
        const __mmask16 m = kTail ? static_cast<__mmask16>((1u << active) - 1) : static_cast<__mmask16>(0xFFFF);
        const __m512 vi = _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_set1_epi32(i), lane));
        const __m512 x = _mm512_add_ps(vx0, _mm512_mul_ps(vi, vsx));
        const __m512 y = _mm512_add_ps(vy0, _mm512_mul_ps(vi, vsy));
        const __m512i ix = _mm512_cvttps_epi32(x), iy = _mm512_cvttps_epi32(y);
        const __m512 fx = _mm512_sub_ps(x, _mm512_or_ps(_mm512_cvtepi32_ps(ix), _mm512_and_ps(x, sign)));
        const __m512 fy = _mm512_sub_ps(y, _mm512_or_ps(_mm512_cvtepi32_ps(iy), _mm512_and_ps(y, sign)));
        auto word = [&](int k, size_t dy) {
            int32_t w;
            std::memcpy(&w, g.cells + static_cast<size_t>(ats[k]) + dy, sizeof w);
            return w;
        };
        const size_t w1 = static_cast<size_t>(g.width);
        alignas(64) int32_t south[16], north[16];
        for (int k = 0; k < 16; ++k) {
            const bool used = !kTail || k < active;
            south[k] = used ? word(k, 0) : 0;
            north[k] = used ? word(k, w1) : 0;
        }
        const __m512i southPairs = _mm512_load_si512(south), northPairs = _mm512_load_si512(north);
        // Little-endian words: the western cell in the low half.
        const __m512 va = _mm512_cvtepi32_ps(_mm512_srai_epi32(_mm512_slli_epi32(southPairs, 16), 16));
        const __m512 vb = _mm512_cvtepi32_ps(_mm512_srai_epi32(southPairs, 16));
        const __m512 vc = _mm512_cvtepi32_ps(_mm512_srai_epi32(_mm512_slli_epi32(northPairs, 16), 16));
        const __m512 vd = _mm512_cvtepi32_ps(_mm512_srai_epi32(northPairs, 16));
        if (g.cover) {
            alignas(64) int32_t ixs[16], iys[16];
            _mm512_store_si512(ixs, ix);
            _mm512_store_si512(iys, iy);
            for (int k = 0; k < active; ++k)
                landClass[i + k] =
                    ixs[k] <= g.coverUbx ? g.classes[static_cast<size_t>(iys[k]) * g.coverWidth + ixs[k]] : 0;
        } else {
            std::memset(landClass + i, 0, static_cast<size_t>(active));
        }
        const __m512 ofx = _mm512_sub_ps(one, fx), ofy = _mm512_sub_ps(one, fy);
        const __m512 s = _mm512_add_ps(_mm512_mul_ps(ofx, va), _mm512_mul_ps(fx, vb));
        const __m512 nn = _mm512_add_ps(_mm512_mul_ps(ofx, vc), _mm512_mul_ps(fx, vd));
        const __m512 e = _mm512_add_ps(_mm512_mul_ps(ofy, s), _mm512_mul_ps(fy, nn));
        const __m512d sLo = _mm512_mul_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(e)), ten);
        const __m512d sHi = _mm512_mul_pd(_mm512_cvtps_pd(_mm512_extractf32x8_ps(e, 1)), ten);
        const __m512d aLo = _mm512_andnot_pd(sign2, sLo), aHi = _mm512_andnot_pd(sign2, sHi);
        const __mmask8 mLo = static_cast<__mmask8>(m), mHi = static_cast<__mmask8>(m >> 8);
        if ((_mm512_mask_cmp_pd_mask(mLo, aLo, limit, _CMP_LT_OQ) != mLo) ||
            (_mm512_mask_cmp_pd_mask(mHi, aHi, limit, _CMP_LT_OQ) != mHi)) {
            alignas(64) float es[16];
            _mm512_store_ps(es, e);
            for (int k = 0; k < active; ++k) elev[i + k] = RoundTenth(es[k]);
            return;
        }
        const __m512d kLo = _mm512_or_pd(_mm512_sub_pd(_mm512_add_pd(aLo, two52), two52), _mm512_and_pd(sLo, sign2));
        const __m512d kHi = _mm512_or_pd(_mm512_sub_pd(_mm512_add_pd(aHi, two52), two52), _mm512_and_pd(sHi, sign2));
        _mm512_mask_storeu_pd(elev + i, mLo, _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_mul_pd(kLo, tenth))));
        _mm512_mask_storeu_pd(elev + i + 8, mHi, _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_mul_pd(kHi, tenth))));
    };
    // The first `active` lanes of group j on the grid, with ix < ubx and iy < uby in each of them
    // (both are at least 0 then); their cells' offsets into ats.
    auto whole = [&](int j, __mmask16 m, int32_t* ats) VN_LINE_AVX512 {
        const __m512 vi = _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_set1_epi32(j), lane));
        const __m512 x = _mm512_add_ps(vx0, _mm512_mul_ps(vi, vsx));
        const __m512 y = _mm512_add_ps(vy0, _mm512_mul_ps(vi, vsy));
        const __mmask16 inside = _mm512_mask_cmp_ps_mask(m, x, zero, _CMP_GE_OQ) &
                                 _mm512_mask_cmp_ps_mask(m, y, zero, _CMP_GE_OQ) &
                                 _mm512_mask_cmp_ps_mask(m, x, vubx, _CMP_LE_OQ) &
                                 _mm512_mask_cmp_ps_mask(m, y, vuby, _CMP_LE_OQ);
        const __m512i ix = _mm512_cvttps_epi32(x), iy = _mm512_cvttps_epi32(y);
        _mm512_store_si512(ats, _mm512_add_epi32(_mm512_mullo_epi32(iy, width), ix));
        return inside == m && (_mm512_mask_cmpgt_epi32_mask(m, _mm512_add_epi32(ix, oneInt), ubx) |
                               _mm512_mask_cmpgt_epi32_mask(m, _mm512_add_epi32(iy, oneInt), uby)) == 0;
    };
    // A group's cells are read at offsets a pass of their own found for up to kChunk samples: the
    // reads' addresses are then known well before the arithmetic that waits for them (with the
    // offsets found in the same pass, each group's reads waited for its own offsets). A group
    // the one-sample path takes is marked -1.
    constexpr int kChunk = 1024;
    alignas(64) int32_t offsets[kChunk];
    int i = 0;
    while (i + 15 <= n) {
        const int chunk = i;
        int j = i;
        for (; j + 15 <= n && j < chunk + kChunk; j += 16)
            if (!whole(j, 0xFFFF, offsets + (j - chunk))) offsets[j - chunk] = -1;
        for (; i < j; i += 16) {
            const int32_t* ats = offsets + (i - chunk);
            if (ats[0] < 0) single(i);
            else group.template operator()<false>(i, 16, ats);
        }
    }
    // The last 1 to 15 samples as one group with the lanes past them left out (or, not wholly on
    // the grid, to the narrower paths).
    if (i <= n) {
        const int active = n + 1 - i;
        alignas(64) int32_t ats[16];
        if (whole(i, static_cast<__mmask16>((1u << active) - 1), ats)) {
            group.template operator()<true>(i, active, ats);
            i = n + 1;
        }
    }
    return i;
}
VN_AVX512_REGION_END
#endif

}  // namespace

float RoundElevationTenth(float e) { return RoundTenth(e); }

namespace {
#if defined(VN_LINE_AVX2)
// What the processor runs; the chosen path gives the lanes taken until a caller asks for others.
const bool g_lineAvx2 = simd::WidestSimdPath() >= simd::SimdPath::Avx2;
const bool g_lineAvx512 = simd::WidestSimdPath() == simd::SimdPath::Avx512;
int g_lineLanes = simd::UseAvx512() ? 16 : simd::UseAvx2() ? 8 : 4;  // the most samples at a time asked for
#else
int g_lineLanes = 16;  // the most samples at a time asked for
#endif
}  // namespace

int UseGridLineLanes(int lanes) {
    g_lineLanes = lanes;
#if defined(VN_LINE_AVX2)
    if (lanes >= 16 && g_lineAvx512) return 16;
    if (lanes >= 8 && g_lineAvx2) return 8;
#endif
#if defined(__SSE2__)
    if (lanes >= 4) return 4;
#endif
    return 1;
}

void GridElevationLine(float x0, float y0, float stepX, float stepY, int n, double* elev, uint8_t* landClass) {
    LineGrid g;
    g.ubx = ElevGrid.UBoundX();
    g.uby = ElevGrid.UBoundY();
    g.width = ElevGrid.Width();
    g.fubx = static_cast<float>(g.ubx);
    g.fuby = static_cast<float>(g.uby);
    g.cells = ElevGrid.Data();
    g.cover = LandcoverOn && LandGrid.UBoundY() == g.uby;
    g.coverUbx = LandGrid.UBoundX();
    g.coverWidth = LandGrid.Width();
    g.classes = LandGrid.Data();
    int i = 0;
#if defined(VN_LINE_AVX2)
    if (g_lineLanes >= 16 && g_lineAvx512) i = LineAvx512(g, x0, y0, stepX, stepY, n, elev, landClass);
    else if (g_lineLanes >= 8 && g_lineAvx2) i = LineAvx2(g, x0, y0, stepX, stepY, n, elev, landClass);
#endif
#if defined(__SSE2__)
    // Four samples at a time: the same IEEE operations lane by lane (positions, weights,
    // interpolation and rounding), the grid read cell by cell. Groups with a sample off the grid
    // or an altitude past the product rounding's range take the one-sample path.
    const __m128 vx0 = _mm_set1_ps(x0), vy0 = _mm_set1_ps(y0), vsx = _mm_set1_ps(stepX), vsy = _mm_set1_ps(stepY);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), vubx = _mm_set1_ps(g.fubx), vuby = _mm_set1_ps(g.fuby);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128d sign2 = _mm_set1_pd(-0.0), ten = _mm_set1_pd(10), tenth = _mm_set1_pd(0.1),
                  two52 = _mm_set1_pd(4503599627370496.0), limit = _mm_set1_pd(1e7);
    alignas(16) int32_t ixs[4], iys[4];
    for (; g_lineLanes >= 4 && i + 3 <= n; i += 4) {
        const __m128 vi = _mm_cvtepi32_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3));
        const __m128 x = _mm_add_ps(vx0, _mm_mul_ps(vi, vsx));
        const __m128 y = _mm_add_ps(vy0, _mm_mul_ps(vi, vsy));
        const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(x, zero), _mm_cmpge_ps(y, zero)),
                                         _mm_and_ps(_mm_cmple_ps(x, vubx), _mm_cmple_ps(y, vuby)));
        if (_mm_movemask_ps(inside) != 15) {
            for (int k = 0; k < 4; ++k)
                LineSample(g, x0 + static_cast<float>(i + k) * stepX, y0 + static_cast<float>(i + k) * stepY,
                           elev[i + k], landClass[i + k]);
            continue;
        }
        const __m128i ix = _mm_cvttps_epi32(x), iy = _mm_cvttps_epi32(y);
        const __m128 fx = _mm_sub_ps(x, _mm_or_ps(_mm_cvtepi32_ps(ix), _mm_and_ps(x, sign)));
        const __m128 fy = _mm_sub_ps(y, _mm_or_ps(_mm_cvtepi32_ps(iy), _mm_and_ps(y, sign)));
        _mm_store_si128(reinterpret_cast<__m128i*>(ixs), ix);
        _mm_store_si128(reinterpret_cast<__m128i*>(iys), iy);
        // The four cells around each sample: the two of a row read as one 32-bit word, the words
        // moved into vector lanes (not through memory) and split into the two altitudes. A sample
        // on the last row or column (where the next cell is the same one) takes the one-sample path.
        if (ixs[0] >= g.ubx || ixs[1] >= g.ubx || ixs[2] >= g.ubx || ixs[3] >= g.ubx || iys[0] >= g.uby ||
            iys[1] >= g.uby || iys[2] >= g.uby || iys[3] >= g.uby) {
            for (int k = 0; k < 4; ++k)
                LineSample(g, x0 + static_cast<float>(i + k) * stepX, y0 + static_cast<float>(i + k) * stepY,
                           elev[i + k], landClass[i + k]);
            continue;
        }
        auto pair = [&](int k, int dy) {
            int32_t w;
            std::memcpy(&w, g.cells + static_cast<size_t>(iys[k] + dy) * g.width + ixs[k], sizeof w);
            return _mm_cvtsi32_si128(w);
        };
        auto lanes = [&](int dy) {
            return _mm_unpacklo_epi64(_mm_unpacklo_epi32(pair(0, dy), pair(1, dy)),
                                      _mm_unpacklo_epi32(pair(2, dy), pair(3, dy)));
        };
        const __m128i southPairs = lanes(0), northPairs = lanes(1);
        // Little-endian words: the western cell in the low half.
        const __m128 va = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(southPairs, 16), 16));
        const __m128 vb = _mm_cvtepi32_ps(_mm_srai_epi32(southPairs, 16));
        const __m128 vc = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(northPairs, 16), 16));
        const __m128 vd = _mm_cvtepi32_ps(_mm_srai_epi32(northPairs, 16));
        for (int k = 0; k < 4; ++k)
            landClass[i + k] = g.cover && ixs[k] <= g.coverUbx
                                   ? g.classes[static_cast<size_t>(iys[k]) * g.coverWidth + ixs[k]]
                                   : 0;
        const __m128 ofx = _mm_sub_ps(one, fx), ofy = _mm_sub_ps(one, fy);
        const __m128 south = _mm_add_ps(_mm_mul_ps(ofx, va), _mm_mul_ps(fx, vb));
        const __m128 north = _mm_add_ps(_mm_mul_ps(ofx, vc), _mm_mul_ps(fx, vd));
        const __m128 e = _mm_add_ps(_mm_mul_ps(ofy, south), _mm_mul_ps(fy, north));
        const __m128d sLo = _mm_mul_pd(_mm_cvtps_pd(e), ten), sHi = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(e, e)), ten);
        const __m128d aLo = _mm_andnot_pd(sign2, sLo), aHi = _mm_andnot_pd(sign2, sHi);
        if (_mm_movemask_pd(_mm_and_pd(_mm_cmplt_pd(aLo, limit), _mm_cmplt_pd(aHi, limit))) != 3) {
            alignas(16) float es[4];
            _mm_store_ps(es, e);
            for (int k = 0; k < 4; ++k) elev[i + k] = RoundTenth(es[k]);
            continue;
        }
        const __m128d kLo = _mm_or_pd(_mm_sub_pd(_mm_add_pd(aLo, two52), two52), _mm_and_pd(sLo, sign2));
        const __m128d kHi = _mm_or_pd(_mm_sub_pd(_mm_add_pd(aHi, two52), two52), _mm_and_pd(sHi, sign2));
        const __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(kLo, tenth)), _mm_cvtpd_ps(_mm_mul_pd(kHi, tenth)));
        _mm_storeu_pd(elev + i, _mm_cvtps_pd(r));
        _mm_storeu_pd(elev + i + 2, _mm_cvtps_pd(_mm_movehl_ps(r, r)));
    }
#endif
    for (; i <= n; ++i)
        LineSample(g, x0 + static_cast<float>(i) * stepX, y0 + static_cast<float>(i) * stepY, elev[i], landClass[i]);
}

bool LatLonToGridCell(float lon, float lat, float& x, float& y, float& elev, int16_t roundFlag, uint8_t& landClass) {
    if (MapCorners.lon1 < -180 && lon > 0) lon -= 360;
    if (MapCorners.lon3 > 180 && lon < 0) lon += 360;
    const float spanLon = MapCorners.lon3 - MapCorners.lon1;
    const float spanLat = MapCorners.lat1 - MapCorners.lat3;
    x = spanLon != 0 ? (lon - MapCorners.lon1) / spanLon * ElevGrid.UBoundX() : NAN;
    y = spanLat != 0 ? (lat - MapCorners.lat3) / spanLat * ElevGrid.UBoundY() : NAN;
    if (roundFlag != 0) {
        x = static_cast<float>(RoundHalfEven(x));
        y = static_cast<float>(RoundHalfEven(y));
    }
    return GridElevation(x, y, elev, landClass);
}

bool FillElevationGrid(int16_t value) {
    const bool own = BeginTask(4);
    TaskTotal = ElevGrid.UBoundX();
    // Columns in blocks up to each progress step (0, 1..8, 9..16, ...), each block row after row:
    // the cells of a row lie side by side, a column's a row apart.
    const int ubx = ElevGrid.UBoundX(), width = ElevGrid.Width();
    int16_t* cells = ElevGrid.Data();
    for (int x = 0; x <= ubx;) {
        const int last = std::min(ubx, x == 0 ? 0 : (x + 7) / 8 * 8);
        for (int y = 0; y <= ElevGrid.UBoundY(); ++y)
            std::fill(cells + static_cast<size_t>(y) * width + x, cells + static_cast<size_t>(y) * width + last + 1, value);
        x = last + 1;
        if (last % 8 == 0) {
            DoEvents();
            JobYield();
            SetProgress(last);
            if (BusyState == 0) break;
        }
    }
    const bool done = BusyState != 0;
    if (own) EndTask();
    return done;
}

}  // namespace vantrel
