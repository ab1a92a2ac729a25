#include "terrain/srtmextract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/tileresolver.h"
#include "core/uiservices.h"
#include "internet/download.h"
#include "internet/zipextract.h"
#include "terrain/dbelev.h"
#include "terrain/dtedextract.h"
#include "vnwdlx32/simdpath.h"

namespace vantrel {

const std::array<const char*, 4> SrtmMirrors = {
    "https://srtm1.vantrel.net/srtm3/",
    "https://srtm2.vantrel.net/srtm3/",
    "https://srtm3.vantrel.net/srtm3/",
    "https://srtm4.vantrel.net/srtm3/",
};

namespace {

// ASCII lower case (tile and folder names are compared this way).
std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Names of the files and sub-folders of folders, each folder listed once (the shared listings of
// core/tileresolver.h, held for the whole extraction), looked up without regard to case. Paths
// returned keep the names as the file system spells them.
class FolderIndex {
public:
    // Path of the file `name` directly in folder (ending in "/"); "" when none.
    std::string File(const std::string& folder, const std::string& name) { return Look(folder, name, false); }
    // Path of the sub-folder `name` of folder, with a trailing "/"; "" when none.
    std::string Dir(const std::string& folder, const std::string& name) {
        const std::string p = Look(folder, name, true);
        return p.empty() ? p : p + "/";
    }
    // A file looked up in folder, then in its latitude sub-folder (first three characters of tile).
    std::string TileFile(const std::string& folder, const std::string& tileName, const std::string& fileName) {
        std::string p = File(folder, fileName);
        if (!p.empty()) return p;
        const std::string sub = Dir(folder, tileName.substr(0, 3));
        return sub.empty() ? sub : File(sub, fileName);
    }
    // True when a file of folder starts with prefix and ends with suffix (without regard to case).
    bool AnyFile(const std::string& folder, const std::string& prefix, const std::string& suffix) {
        const FolderListingPtr& l = Get(folder);
        return l && l->AnyFile(prefix, suffix);
    }
    // True when folder holds any file.
    bool HasFiles(const std::string& folder) {
        const FolderListingPtr& l = Get(folder);
        return l && l->FileCount() > 0;
    }
    void Clear() { cache_.clear(); }

private:
    const FolderListingPtr& Get(const std::string& folder) {
        auto it = cache_.find(folder);
        if (it != cache_.end()) return it->second;
        return cache_.emplace(folder, ListFolderNoCase(folder)).first->second;
    }

    std::string Look(const std::string& folder, const std::string& name, bool dir) {
        const FolderListingPtr& l = Get(folder);
        if (!l) return {};
        const std::string found = dir ? l->Dir(name) : l->File(name);
        return found.empty() ? found : l->Folder() + found;
    }

    std::unordered_map<std::string, FolderListingPtr> cache_;
};

// The index kept for the whole of a running extraction (null outside one).
FolderIndex* g_index = nullptr;

// The sample rows a tile read needs, read once from the open file as big-endian bytes. Row r
// and its neighbour below are needed for every grid row sampled between them; when grid rows
// lie many sample rows apart only those pairs are read, otherwise the whole band of rows the map
// crosses in one read. A read that fails part way leaves the rows after it unread.
class TileBlock {
public:
    // The bytes are kept in one buffer reused from tile to tile (the extraction runs on one
    // thread), so its pages are not mapped and cleared again for every tile.

    // rows: the upper sample row of each grid row (-1: none), in grid-row order (increasing).
    TileBlock(QFile& file, int samples, double rowsPerStep, const std::vector<int>& rows)
        : rowBytes_(2LL * samples), slot_(static_cast<size_t>(samples), -1) {
        int first = -1, last = -1;
        for (int r : rows) {
            if (r < 0) continue;
            if (first < 0) first = r;
            last = r + 1;
        }
        if (first < 0) return;
        if (rowsPerStep <= 8) {
            raw_ = Buffer(static_cast<size_t>((last - first + 1) * rowBytes_));
            const int got = ReadRows(file, first, last - first + 1, raw_);
            for (int k = 0; k < got; ++k) slot_[static_cast<size_t>(first + k)] = k;
            failed_ = got < last - first + 1;
            return;
        }
        int pairs = 0;
        for (int r : rows) pairs += r >= 0;
        raw_ = Buffer(static_cast<size_t>(2 * pairs * rowBytes_));
        int used = 0;
        for (int r : rows) {
            if (r < 0 || (slot_[static_cast<size_t>(r)] >= 0 && slot_[static_cast<size_t>(r) + 1] >= 0)) continue;
            if (ReadRows(file, r, 2, raw_ + used * rowBytes_) < 2) {
                failed_ = true;
                return;
            }
            slot_[static_cast<size_t>(r)] = used;
            slot_[static_cast<size_t>(r) + 1] = used + 1;
            used += 2;
        }
    }
    ~TileBlock() {
        if (release_) release_();
    }
    TileBlock(const TileBlock&) = delete;
    TileBlock& operator=(const TileBlock&) = delete;
    // The bytes of sample row r (null when it was not read).
    const uint8_t* Row(int r) const {
        const int k = slot_[static_cast<size_t>(r)];
        return k < 0 ? nullptr : raw_ + k * rowBytes_;
    }
    bool Failed() const { return failed_; }

private:
    // The shared buffer, at least bytes long (its former contents are not kept); a block made
    // while another holds it (a read started from the progress callback's events) gets its own.
    uint8_t* Buffer(size_t bytes) {
        static std::unique_ptr<uint8_t[]> shared;
        static size_t size = 0;
        static bool taken = false;
        if (taken) {
            own_.reset(new uint8_t[bytes]);
            return own_.get();
        }
        if (size < bytes) {
            shared.reset();
            shared.reset(new uint8_t[bytes]);
            size = bytes;
        }
        taken = true;
        release_ = [] { taken = false; };
        return shared.get();
    }

    // Reads count rows from row first; the rows read whole.
    int ReadRows(QFile& file, int first, int count, uint8_t* out) const {
        const int64_t at = first * rowBytes_;
        if (file.pos() != at && !file.seek(at)) return 0;
        const int64_t got = file.read(reinterpret_cast<char*>(out), count * rowBytes_);
        return got < 0 ? 0 : static_cast<int>(got / rowBytes_);
    }

    int64_t rowBytes_;
    std::vector<int> slot_;  // per sample row: its place in raw_, -1 when not read
    uint8_t* raw_ = nullptr;
    std::unique_ptr<uint8_t[]> own_;
    void (*release_)() = nullptr;
    bool failed_ = false;
};

// v rounded to the nearest whole number, halves to even (|v| far below 2^51; the default
// rounding mode does the work: adding and removing 1.5 · 2^52 drops the fraction; exact IEEE
// arithmetic keeps the two steps apart).
constexpr double kRoundShift = 6755399441055744.0;
inline double RoundEven(double v) { return (v + kRoundShift) - kRoundShift; }

// A position p in samples (0 at the first sample) to the lower sample index and the weight of the
// next one, for a tile whose last sample index is last: true for 0 <= p < last. False outside:
// index then -1 west (north) of the tile, last on or past its last sample, whose cells are the
// next tile's first. A position within 1/1000 of a sample before the first counts as on it, so a
// cell on the line two tiles share, which the previous tile leaves, is not lost to rounding.
inline bool SamplePosition(double p, int last, int& index, double& weight) {
    constexpr double kSnap = 1e-3;
    if (!(p >= -kSnap)) {
        index = -1;
        return false;
    }
    if (!(p < last)) {
        index = last;
        return false;
    }
    const double f = std::floor(p);
    if (f < 0) {
        index = 0;
        weight = 0;
    } else {
        index = static_cast<int>(f);
        weight = p - f;
    }
    return true;
}

// The two blends of a grid row. North-south: b[i] = (1 - wy) · upper[i] + wy · lower[i] for
// count big-endian samples of two rows, NaN where either sample is -1000 or below (a void), so a
// cell with a void among its four samples comes out NaN whatever its weights. East-west: cell k
// takes weights[2k] · b[cols[k]] + weights[2k + 1] · b[cols[k] + 1] (the weights are 1 - wx and
// wx), rounded to the nearest metre, halves to even; a NaN value leaves the cell as it was. Each
// comes one value at a time, in SSE2 (every x86-64 processor) and in AVX2 (chosen when the
// processor has it): the same multiplications and additions in the same order, never fused, so
// all three give the same cells. stream writes the cells past the caches (for grids far larger
// than them: the stores then need not read the memory they overwrite first).

// North-south, samples i .. count-1 one by one (the ends of the wide loops).
inline void BlendNorthSouthFrom(int i, const uint8_t* upper, const uint8_t* lower, int count, double wy, double* b) {
    const double wy1 = 1.0 - wy;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (; i < count; ++i) {
        const int s0 = static_cast<int16_t>((upper[2 * i] << 8) | upper[2 * i + 1]);
        const int s1 = static_cast<int16_t>((lower[2 * i] << 8) | lower[2 * i + 1]);
        b[i] = ((s0 > -1000) & (s1 > -1000)) ? wy1 * s0 + wy * s1 : nan;
    }
}

// East-west, cell k alone.
inline void BlendCell(const double* b, const int* cols, const double* weights, int k, int16_t* out) {
    const int c = cols[k];
    const double v = weights[2 * k] * b[c] + weights[2 * k + 1] * b[c + 1];
    if (v == v) out[k] = static_cast<int16_t>(RoundEven(v));
}

#if defined(__SSE2__)
// Two samples (32-bit lanes 0 and 1 of s0, s1; 32-bit masks in ok) blended north-south into out.
inline void BlendTwoSse2(__m128i s0, __m128i s1, __m128i ok, __m128d a, __m128d w, double* out) {
    const __m128d v = _mm_add_pd(_mm_mul_pd(a, _mm_cvtepi32_pd(s0)), _mm_mul_pd(w, _mm_cvtepi32_pd(s1)));
    const __m128d m = _mm_castsi128_pd(_mm_unpacklo_epi32(ok, ok));
    _mm_storeu_pd(out, _mm_or_pd(_mm_and_pd(m, v), _mm_andnot_pd(m, _mm_set1_pd(std::numeric_limits<double>::quiet_NaN()))));
}

// Cells at and at + 1 east-west as two 32-bit integers (NaN gives the integer indefinite).
inline __m128i TwoCellsSse2(const double* b, const int* cols, const double* weights, int at) {
    const __m128d shift = _mm_set1_pd(kRoundShift);  // rounds as RoundEven does
    const __m128d x = _mm_mul_pd(_mm_loadu_pd(b + cols[at]), _mm_loadu_pd(weights + 2 * at));
    const __m128d y = _mm_mul_pd(_mm_loadu_pd(b + cols[at + 1]), _mm_loadu_pd(weights + 2 * at + 2));
    const __m128d v = _mm_add_pd(_mm_unpacklo_pd(x, y), _mm_unpackhi_pd(x, y));
    return _mm_cvtpd_epi32(_mm_sub_pd(_mm_add_pd(v, shift), shift));
}

// Eight cells from their 32-bit values (lo: cells 0-3, hi: 4-7) into out; values lie between
// -1000 and 32767, so -32768 (the indefinite, saturated) marks a NaN cell, which keeps its value.
inline void StoreEight(__m128i lo, __m128i hi, int16_t* out, bool stream) {
    __m128i v = _mm_packs_epi32(lo, hi);
    const __m128i keep = _mm_cmpeq_epi16(v, _mm_set1_epi16(std::numeric_limits<int16_t>::min()));
    __m128i* at = reinterpret_cast<__m128i*>(out);
    if (_mm_movemask_epi8(keep) != 0) v = _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(at)), _mm_andnot_si128(keep, v));
    if (stream) _mm_stream_si128(at, v);
    else _mm_storeu_si128(at, v);
}

// Cells before the first 16-byte boundary when streaming (streamed stores are aligned).
inline int AlignForStream(const double* b, const int* cols, const double* weights, int n, int16_t* out, bool stream) {
    int k = 0;
    if (stream) {
        for (; k < n && (reinterpret_cast<uintptr_t>(out + k) & 15) != 0; ++k) BlendCell(b, cols, weights, k, out);
    }
    return k;
}
#endif

void BlendNorthSouth(const uint8_t* upper, const uint8_t* lower, int count, double wy, double* b) {
    int i = 0;
#if defined(__SSE2__)
    const __m128d a = _mm_set1_pd(1.0 - wy), w = _mm_set1_pd(wy);
    const __m128i floor = _mm_set1_epi16(-1000);
    for (; i + 8 <= count; i += 8) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 2 * i));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 2 * i));
        x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
        y = _mm_or_si128(_mm_slli_epi16(y, 8), _mm_srli_epi16(y, 8));
        const __m128i ok = _mm_and_si128(_mm_cmpgt_epi16(x, floor), _mm_cmpgt_epi16(y, floor));
        const __m128i xl = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16), xh = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
        const __m128i yl = _mm_srai_epi32(_mm_unpacklo_epi16(y, y), 16), yh = _mm_srai_epi32(_mm_unpackhi_epi16(y, y), 16);
        const __m128i okl = _mm_unpacklo_epi16(ok, ok), okh = _mm_unpackhi_epi16(ok, ok);
        BlendTwoSse2(xl, yl, okl, a, w, b + i);
        BlendTwoSse2(_mm_srli_si128(xl, 8), _mm_srli_si128(yl, 8), _mm_srli_si128(okl, 8), a, w, b + i + 2);
        BlendTwoSse2(xh, yh, okh, a, w, b + i + 4);
        BlendTwoSse2(_mm_srli_si128(xh, 8), _mm_srli_si128(yh, 8), _mm_srli_si128(okh, 8), a, w, b + i + 6);
    }
#endif
    BlendNorthSouthFrom(i, upper, lower, count, wy, b);
}

void BlendEastWest(const double* b, const int* cols, const double* weights, int n, int16_t* out, bool stream) {
    int k = 0;
#if defined(__SSE2__)
    k = AlignForStream(b, cols, weights, n, out, stream);
    for (; k + 8 <= n; k += 8) {
        const __m128i lo = _mm_unpacklo_epi64(TwoCellsSse2(b, cols, weights, k), TwoCellsSse2(b, cols, weights, k + 2));
        const __m128i hi = _mm_unpacklo_epi64(TwoCellsSse2(b, cols, weights, k + 4), TwoCellsSse2(b, cols, weights, k + 6));
        StoreEight(lo, hi, out + k, stream);
    }
    if (stream) _mm_sfence();  // the streamed cells are seen before the row is reported done
#else
    (void)stream;
#endif
    for (; k < n; ++k) BlendCell(b, cols, weights, k, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VANTREL_SRTM_AVX2 1

// Four samples (32-bit lanes of s0, s1; 32-bit masks in ok) blended north-south into out.
__attribute__((target("avx2"))) inline void BlendFourAvx2(__m128i s0, __m128i s1, __m128i ok, __m256d a, __m256d w,
                                                          double* out) {
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(a, _mm256_cvtepi32_pd(s0)), _mm256_mul_pd(w, _mm256_cvtepi32_pd(s1)));
    const __m256d m = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(ok));
    _mm256_storeu_pd(out, _mm256_blendv_pd(_mm256_set1_pd(std::numeric_limits<double>::quiet_NaN()), v, m));
}

__attribute__((target("avx2"))) void BlendNorthSouthAvx2(const uint8_t* upper, const uint8_t* lower, int count,
                                                         double wy, double* b) {
    const __m256d a = _mm256_set1_pd(1.0 - wy), w = _mm256_set1_pd(wy);
    const __m128i swap = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    const __m128i floor = _mm_set1_epi16(-1000);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i x = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 2 * i)), swap);
        const __m128i y = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 2 * i)), swap);
        const __m128i ok = _mm_and_si128(_mm_cmpgt_epi16(x, floor), _mm_cmpgt_epi16(y, floor));
        const __m256i x32 = _mm256_cvtepi16_epi32(x), y32 = _mm256_cvtepi16_epi32(y), ok32 = _mm256_cvtepi16_epi32(ok);
        BlendFourAvx2(_mm256_castsi256_si128(x32), _mm256_castsi256_si128(y32), _mm256_castsi256_si128(ok32), a, w, b + i);
        BlendFourAvx2(_mm256_extracti128_si256(x32, 1), _mm256_extracti128_si256(y32, 1),
                      _mm256_extracti128_si256(ok32, 1), a, w, b + i + 4);
    }
    BlendNorthSouthFrom(i, upper, lower, count, wy, b);
}

// Cells at .. at + 3 east-west as four 32-bit integers.
__attribute__((target("avx2"))) inline __m128i FourCellsAvx2(const double* b, const int* cols, const double* weights,
                                                             int at) {
    const __m256d shift = _mm256_set1_pd(kRoundShift);
    const __m256d p = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(b + cols[at])), _mm_loadu_pd(b + cols[at + 1]), 1);
    const __m256d q = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(b + cols[at + 2])), _mm_loadu_pd(b + cols[at + 3]), 1);
    const __m256d x = _mm256_mul_pd(p, _mm256_loadu_pd(weights + 2 * at));
    const __m256d y = _mm256_mul_pd(q, _mm256_loadu_pd(weights + 2 * at + 4));
    const __m256d v = _mm256_hadd_pd(x, y);  // cells at, at + 2, at + 1, at + 3
    const __m128i i32 = _mm256_cvtpd_epi32(_mm256_sub_pd(_mm256_add_pd(v, shift), shift));
    return _mm_shuffle_epi32(i32, _MM_SHUFFLE(3, 1, 2, 0));
}

__attribute__((target("avx2"))) void BlendEastWestAvx2(const double* b, const int* cols, const double* weights, int n,
                                                       int16_t* out, bool stream) {
    int k = AlignForStream(b, cols, weights, n, out, stream);
    for (; k + 8 <= n; k += 8)
        StoreEight(FourCellsAvx2(b, cols, weights, k), FourCellsAvx2(b, cols, weights, k + 4), out + k, stream);
    if (stream) _mm_sfence();
    for (; k < n; ++k) BlendCell(b, cols, weights, k, out);
}

bool g_avx2 = simd::UseAvx2();
#endif
bool g_wideLoops = true;

// The row blends of the widest loops in use.
struct RowBlends {
    void (*northSouth)(const uint8_t*, const uint8_t*, int, double, double*) = BlendNorthSouth;
    void (*eastWest)(const double*, const int*, const double*, int, int16_t*, bool) = BlendEastWest;
};
RowBlends Blends() {
    RowBlends r;
#if defined(VANTREL_SRTM_AVX2)
    if (g_avx2 && g_wideLoops) r = {BlendNorthSouthAvx2, BlendEastWestAvx2};
#endif
    return r;
}

std::string TempBase() { return WithSlash(TempFolder.empty() ? TempPath() : TempFolder); }

// A private folder under the temporary folder, removed with the object.
std::unique_ptr<QTemporaryDir> MakeWorkFolder() {
    auto d = std::make_unique<QTemporaryDir>(PathToQ(TempBase() + "srtm-XXXXXX"));
    if (!d->isValid()) return nullptr;
    return d;
}
std::string FolderOf(const QTemporaryDir& d) { return WithSlash(PathFromQ(d.path())); }

// True for the files of a tile: its name (any case) followed by anything and ".hgt".
bool IsTileFile(const std::string& fileName, const std::string& tileName) {
    const std::string key = LowerAscii(fileName), prefix = LowerAscii(tileName);
    return key.size() >= prefix.size() + 4 && key.compare(0, prefix.size(), prefix) == 0 &&
           key.compare(key.size() - 4, 4, ".hgt") == 0;
}

// The support library's refusal code that says why a tile file was not read.
int32_t SrtmRefusalCode(SrtmReadStatus status) {
    switch (status) {
    case SrtmReadStatus::CannotOpen: return vnwdlx32::kReadCannotOpen;
    case SrtmReadStatus::Short: return vnwdlx32::kReadTruncated;
    default: return vnwdlx32::kReadFailed;
    }
}

std::string Progress() {
    return " " + std::to_string(TaskFileIndex + 1) + "/" + std::to_string(TaskFileCount);
}

}  // namespace

bool UseSrtmWideLoops(bool on) {
    g_wideLoops = on;
#if defined(VANTREL_SRTM_AVX2)
    return on && g_avx2;
#else
    return false;
#endif
}

std::string SrtmMapTileName(int latDeg, int lonDeg) {
    if (lonDeg > 179) lonDeg -= 360;
    if (lonDeg < -180) lonDeg += 360;
    return SrtmTileName(latDeg, lonDeg);
}

SrtmTileSpan SrtmTilesOfMap(const MapCornersRecord& c) {
    SrtmTileSpan s;
    if (!std::isfinite(c.lat1) || !std::isfinite(c.lat3) || !std::isfinite(c.lon1) || !std::isfinite(c.lon3))
        return s;
    const double south = std::max(-90.0, std::floor(static_cast<double>(c.lat3)));
    const double north = std::min(89.0, std::floor(static_cast<double>(c.lat1)));
    const double west = std::floor(static_cast<double>(c.lon1));
    double east = std::floor(static_cast<double>(c.lon3));
    if (north < south || east < west || west < -1000 || east > 1000) return s;
    east = std::min(east, west + 359);
    s.latSouth = static_cast<int>(south);
    s.latNorth = static_cast<int>(north);
    s.lonWest = static_cast<int>(west);
    s.lonEast = static_cast<int>(east);
    s.count = (s.latNorth - s.latSouth + 1) * (s.lonEast - s.lonWest + 1);
    return s;
}

SrtmReadStatus ReadSrtmTile(const std::string& path, float x0, float y0, float stepLon, float stepLat, bool isNinth,
                            bool isThird) {
    QFile f(PathToQ(path));
    if (!QFileInfo(f).isFile()) return SrtmReadStatus::Missing;
    const int64_t size = f.size();
    double sx = stepLon, sy = stepLat;
    int samples;
    if (size <= kSrtmClassLimit) {
        samples = 1201;
        if (isNinth) sx *= 9, sy *= 9;
        if (isThird) sx *= 3, sy *= 3;
    } else {
        samples = 3601;
        sx *= 3, sy *= 3;
    }
    const int last = samples - 1;
    if (size < 2LL * samples * samples) return SrtmReadStatus::Short;
    if (!(sx > 0 && sy > 0) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(x0) ||
        !std::isfinite(y0))
        return SrtmReadStatus::Read;

    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    // Columns of the map that fall inside the tile, with their sample column and weight; the same
    // for every row, so worked out once. x0 and y0 are fractional: each cell samples the tile at
    // its own position, so neighbouring tiles meet without a seam.
    const double gxFrom = RoundHalfEven(std::max(0.0, static_cast<double>(x0)));
    const double gyFrom = RoundHalfEven(std::max(0.0, static_cast<double>(y0)));
    if (!(gxFrom <= W - 1) || !(gyFrom <= H - 1)) return SrtmReadStatus::Read;
    std::vector<int> cols;
    std::vector<double> weights;  // per column: 1 - wx, wx
    int gxFirst = -1;
    for (int gx = static_cast<int>(gxFrom); gx <= W - 1; ++gx) {
        int col;
        double wx;
        if (!SamplePosition((gx - static_cast<double>(x0)) * sx, last, col, wx)) {
            if (col < 0) continue;
            break;
        }
        if (gxFirst < 0) gxFirst = gx;
        cols.push_back(col);
        weights.push_back(1.0 - wx);
        weights.push_back(wx);
    }
    if (cols.empty()) return SrtmReadStatus::Read;

    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return SrtmReadStatus::CannotOpen;
    // Sample columns the map reaches, and the columns relative to the first of them.
    const int cFirst = cols.front(), cLast = cols.back() + 1;
    for (int& c : cols) c -= cFirst;
    const int span = cLast - cFirst + 1;
    const int n = static_cast<int>(cols.size());

    // Grid rows from the first one the tile may reach to the last inside it: the upper sample
    // row of each (-1 north of the tile) and its weight.
    std::vector<int> rowOf;
    std::vector<double> rowWeight;
    for (int gy = static_cast<int>(gyFrom); gy <= H - 1; ++gy) {
        int row;
        double wy;
        if (!SamplePosition((gy - static_cast<double>(y0)) * sy, last, row, wy)) {
            if (row >= 0) break;  // south of the tile
            row = -1, wy = 0;
        }
        rowOf.push_back(row);
        rowWeight.push_back(wy);
    }
    const TileBlock block(f, samples, sy, rowOf);

    // Each grid row blends its two sample rows north-south at every column the map reaches (a
    // straight loop), then each cell blends two of those east-west: the bilinear value of the
    // four samples. Rows are independent, so large tiles spread them over the cores; the rows are
    // seen through in order here, with the task's progress callback after each, as on one thread.
    const int count = static_cast<int>(rowOf.size());
    // A tile writing 16 MB of cells or more writes them past the caches.
    constexpr int64_t kStreamCells = int64_t(8) << 20;
    const bool stream = int64_t(n) * count >= kStreamCells;
    std::vector<std::vector<double>> blend(static_cast<size_t>(WorkerSlots()), std::vector<double>(size_t(span)));
    auto rowRead = [&](int i) { return rowOf[i] < 0 || block.Row(rowOf[i] + 1) != nullptr; };
    const RowBlends blends = Blends();
    auto work = [&](int i, int slot) {
        const int row = rowOf[i];
        if (row < 0 || !rowRead(i)) return;
        double* b = blend[static_cast<size_t>(slot)].data();
        blends.northSouth(block.Row(row) + 2 * cFirst, block.Row(row + 1) + 2 * cFirst, span, rowWeight[i], b);
        const int gy = static_cast<int>(gyFrom) + i;
        blends.eastWest(b, cols.data(), weights.data(), n,
                        ElevGrid.Data() + static_cast<size_t>(H - 1 - gy) * W + gxFirst, stream);
    };
    bool failed = false;
    auto done = [&](int i) {
        if (!rowRead(i)) {
            failed = true;
            return false;
        }
        return TaskProgressCallback(static_cast<int>(gyFrom) + i) != 0;
    };
    // Tiles of 2M cells or more go over the cores, in pieces of 16K cells or more (below that,
    // waking the other threads can cost more than the work they take).
    constexpr int64_t kParallelCells = int64_t(2) << 20, kPieceCells = 1 << 14;
    const int minParallel = int64_t(n) * count >= kParallelCells ? 0 : std::numeric_limits<int>::max();
    RunItemsInOrder(count, minParallel, static_cast<int>(std::max<int64_t>(1, kPieceCells / n)), work, done);
    return failed ? SrtmReadStatus::ReadError : SrtmReadStatus::Read;
}

bool ReadSrtmTileSet(const std::string& folder, const std::string& tileName, float x0, float y0, float stepLon,
                     float stepLat, std::vector<SrtmRefusedFile>* refused) {
    FolderIndex local;
    FolderIndex& index = g_index ? *g_index : local;
    const std::string dir = WithSlash(NormalizePath(folder));
    int count = 0;
    auto tally = [&](const std::string& path, SrtmReadStatus status) {
        if (status == SrtmReadStatus::Read) ++count;
        else if (status != SrtmReadStatus::Missing && refused) refused->push_back({path, status});
    };

    const std::string base = index.TileFile(dir, tileName, tileName + ".hgt");
    if (!base.empty()) {
        DoEvents();
        if (BusyState == 0) return false;
        tally(base, ReadSrtmTile(base, x0, y0, stepLon, stepLat, false, false));
    }
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            DoEvents();
            if (BusyState == 0) return false;
            const std::string name = tileName + "P" + std::to_string(r) + std::to_string(c) + ".hgt";
            const std::string p = index.TileFile(dir, tileName, name);
            if (p.empty()) continue;
            tally(p, ReadSrtmTile(p, x0 + (c - 1) * 400 / stepLon, y0 + (3 - r) * 400 / stepLat, stepLon, stepLat,
                                  false, true));
        }
    }
    for (int r = 1; r <= 9; ++r) {
        for (int c = 1; c <= 9; ++c) {
            DoEvents();
            if (BusyState == 0) return false;
            const std::string name = tileName + "T" + std::to_string(r) + std::to_string(c) + ".hgt";
            const std::string p = index.TileFile(dir, tileName, name);
            if (p.empty()) continue;
            tally(p, ReadSrtmTile(p, x0 + (c - 1) * 400.0f / 3 / stepLon, y0 + (9 - r) * 400.0f / 3 / stepLat, stepLon,
                                  stepLat, true, false));
        }
    }
    return count > 0;
}

namespace {

std::vector<std::string>& MissingTiles() {
    static std::vector<std::string> tiles;
    return tiles;
}

void NoteMissingTile(const std::string& name) {
    std::vector<std::string>& tiles = MissingTiles();
    if (std::find(tiles.begin(), tiles.end(), name) == tiles.end()) tiles.push_back(name);
}

}  // namespace

const std::vector<std::string>& LastSrtmMissingTiles() { return MissingTiles(); }

namespace {

// The folder the tiles of a layer folder are read from: its "srtm" sub-folder when that holds
// any file, else the layer folder itself.
std::string TileFolderOf(FolderIndex& index, const std::string& folder) {
    const std::string layerFolder = LayerFolderPath(folder);
    if (const std::string sub = index.Dir(layerFolder, "srtm"); !sub.empty() && index.HasFiles(sub)) return sub;
    return layerFolder;
}

}  // namespace

std::string SrtmTileState(const std::string& folder, const std::string& tileName) {
    FolderIndex index;
    const std::string tileFolder = TileFolderOf(index, NormalizePath(folder));
    std::vector<std::string> names = {tileName + ".hgt"};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) names.push_back(tileName + "P" + std::to_string(r) + std::to_string(c) + ".hgt");
    for (int r = 1; r <= 9; ++r)
        for (int c = 1; c <= 9; ++c) names.push_back(tileName + "T" + std::to_string(r) + std::to_string(c) + ".hgt");
    names.push_back(tileName + ".hgt.zip");
    std::string state;
    for (const std::string& name : names) {
        const std::string path = index.TileFile(tileFolder, tileName, name);
        if (!path.empty()) state += (state.empty() ? "" : ";") + FileStateText(path);
    }
    return state;
}



bool ExtractSrtm(std::string folder, bool allowDownload) {
    MissingTiles().clear();
    folder = NormalizePath(folder);
    if (allowDownload && SrtmInternetMode != 0) {
        allowDownload = LowerAscii(GetPathFolder(folder)) == LowerAscii(GetPathFolder(NormalizePath(SrtmLocalFolder)));
    }
    TaskFileIndex = 0;
    ComputeMapCorners(MapHeader);
    const SrtmTileSpan span = SrtmTilesOfMap(MapCorners);
    TaskFileCount = span.count;
    const double lat1 = MapCorners.lat1, lat3 = MapCorners.lat3;
    const double lon1 = MapCorners.lon1, lon3 = MapCorners.lon3;
    const double dLat = lat1 - lat3, dLon = lon3 - lon1;
    BeginTask(14);
    CloseSrtmTile();

    // Layer folder, and the "srtm" sub-folder holding the tiles when it has any file.
    FolderIndex index;
    g_index = &index;
    struct IndexReset {
        ~IndexReset() { g_index = nullptr; }
    } indexReset;
    const std::string layerFolder = LayerFolderPath(folder);
    const std::string tileFolder = TileFolderOf(index, folder);
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    const float stepLat = static_cast<float>(dLat * 1200 / (H - 1));
    const float stepLon = static_cast<float>(dLon * 1200 / (W - 1));
    const bool usable = W > 1 && H > 1 && dLat > 0 && dLon > 0 && std::isfinite(stepLat) && std::isfinite(stepLon);
    const std::string statusPrefix = StatusText();

    enum class Outcome { Next, Stop, Retry };
    // One tile from reading the tile set to the missing-tile prompt.
    // Files of the tile found but refused: one question each, like a missing tile's.
    std::string tileName;  // the tile being read
    auto askRefused = [&](const std::vector<SrtmRefusedFile>& refused) -> Outcome {
        if (!refused.empty()) NoteMissingTile(tileName);
        for (const SrtmRefusedFile& r : refused) {
            const int a = AskAboutDamagedFile("SRTM", r.path, SrtmRefusalCode(r.status));
            if (a == mb::Abort) return Outcome::Stop;
            if (a == mb::Retry) {
                index.Clear();
                return Outcome::Retry;
            }
        }
        return Outcome::Next;
    };
    auto oneTile = [&](const std::string& name, float x0, float y0) -> Outcome {
        tileName = name;
        std::string asked, askedCause;  // the address of a download that failed, and why
        // A retried tile starts over.
        std::vector<std::string>& missing = MissingTiles();
        missing.erase(std::remove(missing.begin(), missing.end(), name), missing.end());
        std::vector<SrtmRefusedFile> refused;
        const bool read = ReadSrtmTileSet(tileFolder, name, x0, y0, stepLon, stepLat, &refused);
        if (BusyState == 0) return Outcome::Stop;
        // A tile whose files are there but refused is not missing: it is named once per file.
        if (read || !refused.empty()) return askRefused(refused);

        // A zipped tile in the folder or its latitude sub-folder.
        const std::string zip = index.TileFile(tileFolder, name, name + ".hgt.zip");
        bool found = false;
        if (!zip.empty()) {
            if (!UnzipDllPresent()) {
                LangMsgBox(L("UNZIP32 DLL não encontrado"), mb::OKOnly);
                return Outcome::Stop;
            }
            auto work = MakeWorkFolder();
            if (work && UnzipArchive(zip, FolderOf(*work))) {
                ReadSrtmTileSet(FolderOf(*work), name, x0, y0, stepLon, stepLat, &refused);
                if (BusyState == 0) return Outcome::Stop;
                return askRefused(refused);  // the private folder goes with its unzipped files
            }
            // A broken archive counts as a missing tile.
        } else if (allowDownload) {
            std::string localFolder = SrtmLocalFolder.empty() ? TempBase() : WithSlash(NormalizePath(SrtmLocalFolder));
            std::string target = localFolder + name;
            std::unique_ptr<QTemporaryDir> work;
            if (!index.AnyFile(localFolder, name, ".hgt") && SrtmInternetMode < 2) {
                if (SrtmInternetMode == 0) {
                    work = MakeWorkFolder();
                    if (!work) return Outcome::Next;
                    localFolder = FolderOf(*work);
                    target = localFolder + name;
                }
                std::string download = TempFileName("hgt");
                if (GetPathFolder(download).empty()) download = TempBase() + download;
                if (download.size() < 4 || LowerAscii(download.substr(download.size() - 4)) != ".zip") download += ".zip";
                std::string base = SrtmInternetSource;
                if (base.empty()) base = SrtmMirrors[QRandomGenerator::global()->bounded(4)];
                if (base.back() != '/') base += '/';
                if (!UnzipDllPresent()) {
                    LangMsgBox(L("UNZIP32 DLL não encontrado"), mb::OKOnly);
                    return Outcome::Stop;
                }
                asked = base + name + ".hgt.zip";
                const int got = DownloadToFile(asked, download, name + ".hgt" + Progress(), false, true, false);
                DoEvents();
                if (BusyState == 0) {
                    QFile::remove(PathToQ(download));
                    return Outcome::Stop;
                }
                // The download ran as a nested task; the extraction's own code and total come back.
                BusyState = 14;
                TaskTotal = static_cast<float>(TaskFileCount);
                if (got != 1) askedCause = LastDownloadCause();
                if (got == 1) {
                    if (SrtmInternetMode == 0) {
                        UnzipArchive(download, localFolder);
                        found = true;  // used once: work goes with its files
                    } else {
                        // Only the tile's own files leave the archive, into the latitude
                        // sub-folder when there is one.
                        const std::string sub = index.Dir(localFolder, name.substr(0, 3));
                        found = UnzipSelected(download, sub.empty() ? localFolder : sub, [&name](const std::string& f) {
                                    return IsTileFile(f, name);
                                }) >= 0;
                        index.Clear();
                    }
                }
                QFile::remove(PathToQ(download));
            } else {
                found = index.AnyFile(localFolder, name, ".hgt");
            }
            if (BusyState == 0) return Outcome::Stop;
            if (found) {
                ReadSrtmTileSet(GetPathFolder(target), name, x0, y0, stepLon, stepLat, &refused);
                if (BusyState == 0) return Outcome::Stop;
                return askRefused(refused);
            }
        }

        // Not found.
        NoteMissingTile(name);
        if (!IgnoreMissingFiles) {
            // A tile the server did not give is told with what the server did (asked again on
            // "Tentar novamente"); otherwise the path as the user typed it: a lower-cased path may
            // name another folder here.
            const bool missingThere = LastDownloadNotThere();
            const int a = !askedCause.empty()
                              ? AskAfterFailedDownload(L(missingThere ? "Arquivo SRTM não encontrado"
                                                                      : "Arquivo SRTM não baixado"),
                                                       asked)
                              : LangMsgBox(L("Arquivo SRTM não encontrado") + "\n" + PathShown(layerFolder + name),
                                           mb::AbortRetryIgnore | mb::Exclamation);
            if (a == mb::Abort) {
                BusyState = 0;
                return Outcome::Stop;
            }
            if (a == mb::Retry) {
                // A host that asked to wait is waited for first, or the user is told it is early.
                if (!askedCause.empty() && !WaitHoldBeforeRetry(asked) && BusyState == 0) return Outcome::Stop;
                index.Clear();
                return Outcome::Retry;
            }
        }
        return Outcome::Next;
    };

    bool stop = !usable;
    for (int lat = span.latSouth; !stop && lat <= span.latNorth; ++lat) {
        for (int lon = span.lonWest; !stop && lon <= span.lonEast; ++lon) {
            SetStatusText(statusPrefix + Progress());
            DoEvents();
            // The tile's edges where they fall, between cells.
            const float x0 = static_cast<float>((lon - lon1) / dLon * (W - 1));
            const float y0 = static_cast<float>((lat1 - lat - 1) / dLat * (H - 1));
            const std::string name = SrtmMapTileName(lat, lon);
            Outcome o;
            do {
                o = oneTile(name, x0, y0);
            } while (o == Outcome::Retry && BusyState != 0);
            if (o == Outcome::Stop || BusyState == 0) {
                stop = true;
                break;
            }
            ++TaskFileIndex;
        }
    }
    const bool result = BusyState != 0;
    EndTask();
    return result;
}

}  // namespace vantrel
