#include "link/dbprofile.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/helpers.h"
#include "link/linkbudget.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/vectorpath.h"
#include "geo/grids.h"
#include "link/propagation.h"
#include "network/nettables.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "terrain/landgrid.h"
#include "vnwdlx32/simdpath.h"

namespace vantrel {

std::vector<ProfilePointRecord> ProfilePoints(1);

namespace {

// out[k] = base + (k + 1) r for k < count (every product and sum exact where StepFractions asks).
__attribute__((target("avx2"))) VN_NO_CONTRACT void AddMultiplesAvx2(double* out, int count, double base,
                                                                  double r) {
    const __m256d rv = _mm256_set1_pd(r), bv = _mm256_set1_pd(base), four = _mm256_set1_pd(4.0);
    __m256d kv = _mm256_setr_pd(1, 2, 3, 4);
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        _mm256_storeu_pd(out + k, _mm256_add_pd(bv, _mm256_mul_pd(kv, rv)));
        kv = _mm256_add_pd(kv, four);
    }
    for (; k < count; ++k) out[k] = base + static_cast<double>(k + 1) * r;
}
const bool g_addAvx2 = simd::UseAvx2();

void AddMultiples(double* out, int count, double base, double r) {
    if (g_addAvx2) {
        AddMultiplesAvx2(out, count, base, r);
        return;
    }
    for (int k = 0; k < count; ++k) out[k] = base + static_cast<double>(k + 1) * r;
}

}  // namespace

// f[i] = the sum of i steps added one at a time (f[0] = 0, f[i] = f[i-1] + step, i <= n), without
// a chain of n dependent additions. While the sum stays in one binade [2^(e-1), 2^e), each
// addition of the step rounds to that binade's grid, by the same amount R = f[i+1] - f[i] (the
// step to the nearest multiple of the grid), so f[i+j] = f[i] + j R exactly: j R is a multiple
// of the grid below 2^e and so is the sum. The addition that reaches the next binade is made as
// such, and where the step lies half-way between two multiples of the grid (rounded to even, so
// by turns up and down) the additions go one at a time.
void StepFractions(double step, int n, double* f) {
    f[0] = 0;
    int i = 0;
    while (i < n) {
        const double cur = f[i], next = cur + step;
        f[++i] = next;
        if (i == n || !(cur > 0)) continue;
        // cur's binade [low, top) and its grid, from its exponent bits (cur is a positive
        // normal number: at least the step).
        uint64_t bits;
        std::memcpy(&bits, &cur, sizeof bits);
        bits &= 0x7FF0000000000000ull;
        double low;
        std::memcpy(&low, &bits, sizeof low);
        const double top = 2 * low, grid = low * 0x1p-52;
        if (!(next < top)) continue;
        const double r = next - cur;  // exact: both in the binade
        if (std::fabs(step - r) == grid / 2) continue;
        // j >= 1 more while next + j r < top.
        const double gap = top - next;  // exact: next >= top / 2
        int64_t j = n - i;
        if (r > 0) {
            j = std::min<int64_t>(j, static_cast<int64_t>(gap / r));
            while (j > 0 && static_cast<double>(j) * r >= gap) --j;
            while (j < n - i && static_cast<double>(j + 1) * r < gap) ++j;
        }
        AddMultiples(f + i + 1, static_cast<int>(j), next, r);
        i += static_cast<int>(j);
    }
}

namespace {

// Local radius of curvature used for the path length: 1 / sqrt((cos φ / a)² + (sin φ / b)²), m.
// cosLat and sinLat: the latitude's cosine and sine.
double LocalRadius(double cosLat, double sinLat) {
    const double c = cosLat / EllipsoidA, s = sinLat / EllipsoidB;
    return 1.0 / std::sqrt(c * c + s * s);
}

bool Finite(double v) { return std::isfinite(v); }

// The terrain at a position from the map in memory, with its map grid position (gx, gy); false
// where there is no data (alt stays as it was).
bool SampleMap(double lat, double lon, float& alt, float& gx, float& gy) {
    uint8_t cls = 0;
    return LatLonToGridCell(static_cast<float>(lon), static_cast<float>(lat), gx, gy, alt, 0, cls) && !GridVoidAt(gx, gy);
}

// The great circle from A to B (degrees): central angle, length on the grid ellipsoid (m) and the
// point at a fraction of the way.
struct GreatCircle {
    double pA, pB, lA, lB, delta, D, sinDelta, cAcA, cBcB, cAsA, cBsB, sA, sB, cA, cB;
    GreatCircle(double latA, double lonA, double latB, double lonB) {
        constexpr double k = kDegToRad;
        pA = latA * k, pB = latB * k, lA = lonA * k, lB = lonB * k;
        // Each latitude's cosine and sine taken once.
        cA = std::cos(pA), cB = std::cos(pB), sA = std::sin(pA), sB = std::sin(pB);
        const double sdl = std::sin((lonA - lonB) / 2 * k), sdp = std::sin((latA - latB) / 2 * k);
        delta = 2 * ArcSin(std::sqrt(sdl * sdl * cA * cB + sdp * sdp));
        D = delta * (LocalRadius(cA, sA) + LocalRadius(cB, sB)) / 2;
        sinDelta = std::sin(delta);
        cAcA = cA * std::cos(lA), cBcB = cB * std::cos(lB);
        cAsA = cA * std::sin(lA), cBsB = cB * std::sin(lB);
    }
    // Latitude in (-180, 180] and longitude in [-180, 180) of the point at fraction f.
    void At(double f, double& lat, double& lon) const {
        const double a = std::sin((1 - f) * delta) / sinDelta, b = std::sin(f * delta) / sinDelta;
        const double x = a * cAcA + b * cBcB, y = a * cAsA + b * cBsB, z = a * sA + b * sB;
        lat = AngleDeg(std::sqrt(x * x + y * y), z);
        if (lat > 180) lat -= 360;
        lon = AngleDeg(x, y);
        if (lon >= 180) lon -= 360;
    }
};

// Fill's straight stretch four samples at a time (the same operations, uncontracted: the same
// positions): t = (f - f0) / span, lat = lat0 + dLat t, lon = lon0 + dLon t; count a multiple of 4.
__attribute__((target("avx2"))) VN_NO_CONTRACT void LerpAvx2(const double* f, int count, double f0, double span,
                                                          double lat0, double dLat, double lon0, double dLon,
                                                          double* lat, double* lon) {
    const __m256d f0v = _mm256_set1_pd(f0), spanv = _mm256_set1_pd(span);
    const __m256d lat0v = _mm256_set1_pd(lat0), dLatv = _mm256_set1_pd(dLat);
    const __m256d lon0v = _mm256_set1_pd(lon0), dLonv = _mm256_set1_pd(dLon);
    for (int k = 0; k < count; k += 4) {
        const __m256d t = _mm256_div_pd(_mm256_sub_pd(_mm256_loadu_pd(f + k), f0v), spanv);
        _mm256_storeu_pd(lat + k, _mm256_add_pd(lat0v, _mm256_mul_pd(dLatv, t)));
        _mm256_storeu_pd(lon + k, _mm256_add_pd(lon0v, _mm256_mul_pd(dLonv, t)));
    }
}
const bool g_lerpAvx2 = simd::UseAvx2();

// The positions of a profile's samples 0 .. n along a great circle, sample i at the fraction the
// profile loops reach by adding 1 / n i times. Every 32nd sample (at most a kilometre apart) and
// the last are placed exactly; the samples between them on the straight line in latitude and
// longitude between those two, where the great circle's bend over the stretch stays under a
// centimetre (its middle placed exactly and compared, at least every fourth stretch: see Begin).
// A stretch that bends more is split at its middle, down to 8 samples; a shorter one that still
// bends (near a pole) and one across the antimeridian have every sample placed exactly. Samples
// are asked in order.
class GreatCircleSamples {
public:
    // fractions: those of samples 0 .. n (StepFractions).
    GreatCircleSamples(const GreatCircle& gc, int n, double spacingM, const double* fractions)
        : gc_(gc), n_(n), fractions_(fractions),
          stretch_(spacingM > 0 ? std::max(1, static_cast<int>(std::min(32.0, 1000 / spacingM))) : 1) {}
    // Samples first .. first + count - 1, into lat and lon.
    void Fill(int first, int count, double* lat, double* lon) {
        const double* f = fractions_ + first;
        int k = 0;
        while (k < count) {
            const int i = first + k;
            if (i >= end_) Begin(i, f[k]);
            if (i == start_) {
                lat[k] = lat0_, lon[k] = lon0_;
                ++k;
                continue;
            }
            // The rest of the stretch in this batch.
            const int stop = std::min(count, end_ - first);
            if (exact_) {
                for (; k < stop; ++k) gc_.At(f[k], lat[k], lon[k]);
                continue;
            }
            const double span = f1_ - f0_, dLat = lat1_ - lat0_, dLon = lon1_ - lon0_;
            if (g_lerpAvx2 && stop - k >= 4) {
                const int four = (stop - k) / 4 * 4;
                LerpAvx2(f + k, four, f0_, span, lat0_, dLat, lon0_, dLon, lat + k, lon + k);
                k += four;
            }
            for (; k < stop; ++k) {
                const double t = (f[k] - f0_) / span;
                lat[k] = lat0_ + dLat * t;
                lon[k] = lon0_ + dLon * t;
            }
        }
    }

private:
    void Begin(int i, double f) {
        // The stretch's first sample: the last one's end, already placed, or placed now.
        if (i == end_ && i > 0) {
            lat0_ = lat1_, lon0_ = lon1_;
        } else {
            gc_.At(f, lat0_, lon0_);
        }
        start_ = i;
        f0_ = f;
        // To the next multiple of the stretch (a stretch split in two below ends at its middle).
        end_ = std::min(n_, (i / stretch_ + 1) * stretch_);
        int mid = start_ + (end_ - start_) / 2;
        double fm = fractions_[mid];
        f1_ = fractions_[end_];
        EndAt(end_, lat1_, lon1_);
        exact_ = end_ - start_ < 2 || !(std::fabs(lon1_ - lon0_) < 1) || !(f1_ > f0_);
        if (exact_ || end_ - start_ != stretch_) {
            bend_ = kBend;  // (a stretch of another length tells nothing of the next)
            if (exact_) return;
        } else if (bend_ < kBend * 0.8 && straightRun_ < 3) {
            // The bend of a full stretch differs from the last one's by a few parts in ten
            // thousand (the circle's curvature in latitude and longitude changes over thousands of
            // km; near a pole, where it changes fast, the bend is far over the limit): one after a
            // stretch that bent under 0.8 of the limit is straight as well, its middle not placed;
            // every fourth is measured again.
            ++straightRun_;
            return;
        }
        const bool full = end_ - start_ == stretch_;
        // Where the bend cannot reach 0.8 of the limit the middle tells what the bound does: the
        // stretch is straight, and the next ones go unmeasured as after a measured one.
        const double bound = BendBound(lat0_, lat1_, f0_, f1_);
        if (bound < kBend * 0.8) {
            exact_ = false;
            straightRun_ = 0;
            bend_ = full ? bound : kBend;
            return;
        }
        double latM = 0, lonM = 0;
        MidAt(mid, latM, lonM);
        for (;;) {
            const double t = (fm - f0_) / (f1_ - f0_);
            const double bendLat = std::fabs(lat0_ + (lat1_ - lat0_) * t - latM);
            const double bendLon = std::fabs(lon0_ + (lon1_ - lon0_) * t - lonM);
            exact_ = !(bendLat < kBend && bendLon < kBend);
            straightRun_ = 0;
            if (!exact_) {
                // (A shorter stretch's bend says nothing of the next full one's.)
                bend_ = full && end_ - start_ == stretch_ ? std::max(bendLat, bendLon) : kBend;
                return;
            }
            bend_ = kBend;
            // A stretch of 8 samples or more that bends over the limit (the great circle away
            // from the equator bends as the tangent of the latitude) ends at its middle, already
            // placed; the next stretch goes on to this one's end. Shorter, it is placed exactly.
            if (end_ - start_ < 8) return;
            end_ = mid, f1_ = fm, lat1_ = latM, lon1_ = lonM;
            mid = start_ + (end_ - start_) / 2;
            fm = fractions_[mid];
            gc_.At(fm, latM, lonM);
        }
    }

    // The position of sample end, a stretch's end (a multiple of the stretch or n). The ends are
    // placed eight at a time: each placement is a long chain of dependent operations (sines, a
    // square root, arctangents), and eight independent ones overlap. So are the middles Begin
    // will measure among them if their bends stay under 0.8 of the limit (one it measures besides
    // is placed when asked).
    void EndAt(int end, double& lat, double& lon) {
        const int last = (n_ + stretch_ - 1) / stretch_;  // the stretch number of n
        const int k = end == n_ ? last : end / stretch_;
        if (k < firstEnd_ || k >= firstEnd_ + kEnds) {
            firstEnd_ = k;
            int run = straightRun_;
            bool small = bend_ < kBend * 0.8;
            for (int e = 0; e < kEnds; ++e) {
                mid_[e] = -1;
                if (k + e > last) continue;
                const int i = std::min(n_, (k + e) * stretch_), start = (k + e - 1) * stretch_;
                gc_.At(fractions_[i], endLat_[e], endLon_[e]);
                const bool full = i - start == stretch_;
                if (full && small && run < 3) {
                    ++run;
                    continue;
                }
                // A stretch that Begin will find straight by its bound needs no middle (one whose
                // start is not known here is placed as if measured).
                const bool startKnown = e > 0 || start == start_;
                if (startKnown && BendBound(e > 0 ? endLat_[e - 1] : lat0_, endLat_[e], fractions_[start],
                                            fractions_[i]) < kBend * 0.8) {
                    run = 0;
                    small = full;
                    continue;
                }
                mid_[e] = start + (i - start) / 2;
                gc_.At(fractions_[mid_[e]], midLat_[e], midLon_[e]);
                run = 0;
                small = full;
            }
        }
        lat = endLat_[k - firstEnd_];
        lon = endLon_[k - firstEnd_];
    }
    // The position of sample mid, the middle of the stretch whose end was asked last.
    void MidAt(int mid, double& lat, double& lon) {
        const int e = (end_ == n_ ? (n_ + stretch_ - 1) / stretch_ : end_ / stretch_) - firstEnd_;
        if (e >= 0 && e < kEnds && mid_[e] == mid) {
            lat = midLat_[e];
            lon = midLon_[e];
            return;
        }
        gc_.At(fractions_[mid], lat, lon);
    }

    // An upper bound (degrees) on the bend a stretch from latitude latA at fraction fA to latB at
    // fB can show at any sample between, in latitude and in longitude, rounding included; infinity
    // near a pole. On the sphere, with s the arc, φ the latitude and α the azimuth, the latitude's
    // second derivative along the arc is -sin²α tan φ and the longitude's 2 sin α cos α tan φ / cos
    // φ; the straight line's distance from a curve at t of the way is at most t (1 - t) s² / 2 times
    // the greatest second derivative over it, so at most s² / 8 times. φ stays within the ends'
    // greater latitude plus s, where tan φ <= φ / (1 - φ² / 2) and cos φ >= 1 - φ² / 2; |cos α| is
    // the latitude's change over s somewhere on the stretch and changes by at most |sin α tan φ| s
    // along it.
    double BendBound(double latA, double latB, double fA, double fB) const {
        const double s = (fB - fA) * gc_.delta;
        const double phi = std::max(std::fabs(latA), std::fabs(latB)) * kDegToRad + s;
        if (!(s > 0) || !(phi < 1.2)) return std::numeric_limits<double>::infinity();
        const double cosPhi = 1 - phi * phi / 2, tanPhi = phi / cosPhi;
        const double cosAz = std::min(1.0, std::fabs(latB - latA) * kDegToRad / s + tanPhi * s);
        const double eighth = s * s / 8 / kDegToRad;
        const double bend = std::max(eighth * tanPhi, eighth * 2 * cosAz * tanPhi / cosPhi);
        return bend * 1.01 + 1e-10;  // (the roundings of the positions and of the comparison)
    }

    static constexpr double kBend = 1e-7;  // degrees: about a centimetre
    static constexpr int kEnds = 8;
    const GreatCircle& gc_;
    int n_;
    const double* fractions_;
    int stretch_;
    int firstEnd_ = -kEnds;  // the stretch number of endLat_[0]
    double endLat_[kEnds], endLon_[kEnds];
    int mid_[kEnds] = {};  // the middles placed with them (-1: none)
    double midLat_[kEnds], midLon_[kEnds];
    int start_ = 0, end_ = 0;
    double f0_ = 0, f1_ = 0, lat0_ = 0, lon0_ = 0, lat1_ = 0, lon1_ = 0;
    bool exact_ = true;
    double bend_ = 1;      // degrees: the last full stretch's bend as measured (the limit when unknown)
    int straightRun_ = 0;  // full stretches since then taken as straight unmeasured
};

// A batch of a profile's samples: fraction, position and terrain of each.
struct ProfileBatch {
    const double *f, *lat, *lon;
    const float *alt, *gx, *gy;
    const bool* found;
};

// Samples 0 .. n of the great circle in order, a batch at a time: visit(first, count, batch) with
// the samples' fractions, positions and terrain from the elevation source in use: the database
// (ElevDataMode 1, 2; gx = gy = 0) or the map in memory (alt MapNoData where it has none); false
// from visit ends the walk, and then the walk returns false.
template <class Visit>
bool WalkProfile(const GreatCircle& gc, int n, const Visit& visit) {
    // The fractions of all samples, as the profile loops add them up.
    double kept[kMaxPathIntervals + 1];
    std::vector<double> more;
    if (n > kMaxPathIntervals) more.resize(static_cast<size_t>(n) + 1);
    double* const fractions = n > kMaxPathIntervals ? more.data() : kept;
    StepFractions(1.0 / n, n, fractions);
    GreatCircleSamples samples(gc, n, gc.D / n, fractions);
    constexpr int kBatch = 256;
    double lats[kBatch], lons[kBatch];
    float alts[kBatch], gxs[kBatch] = {}, gys[kBatch] = {};
    bool founds[kBatch];
    for (int first = 0; first <= n; first += kBatch) {
        const int count = std::min(kBatch, n + 1 - first);
        const ProfileBatch batch{fractions + first, lats, lons, alts, gxs, gys, founds};
        samples.Fill(first, count, lats, lons);
        if (ElevDataMode != 0) {
            GetDatabaseElevations(lats, lons, count, alts, founds);  // every altitude written
        } else {
            for (int k = 0; k < count; ++k) {
                alts[k] = MapNoData, gxs[k] = 0, gys[k] = 0;
                founds[k] = SampleMap(lats[k], lons[k], alts[k], gxs[k], gys[k]);
            }
        }
        if (!visit(first, count, batch)) return false;
    }
    return true;
}

// A database profile's batch into the profile: each altitude as a double at out[k], hi and lo
// raised and lowered to its greatest and least (as "if (hi < alt) hi = alt" one sample after
// another gives them); returns the samples without data. Four at a time; where hi or lo ends at
// zero, the sample that set it could be either of +0 and -0 and is found one at a time.
__attribute__((target("avx2"))) int StoreBatchAvx2(const float* alt, const bool* found, int count, double* out,
                                                   double& hi, double& lo) {
    __m256d top = _mm256_set1_pd(hi), bottom = _mm256_set1_pd(lo);
    int have = 0, k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(alt + k));
        _mm256_storeu_pd(out + k, a);
        top = _mm256_max_pd(a, top);  // a > top ? a : top
        bottom = _mm256_min_pd(a, bottom);
        uint32_t four;
        std::memcpy(&four, found + k, 4);
        have += __builtin_popcount(four);  // bools are 0 or 1
    }
    alignas(32) double tops[4], bottoms[4];
    _mm256_store_pd(tops, top);
    _mm256_store_pd(bottoms, bottom);
    double h = hi, l = lo;
    for (int i = 0; i < 4; ++i) {
        if (h < tops[i]) h = tops[i];
        if (l > bottoms[i]) l = bottoms[i];
    }
    for (; k < count; ++k) {
        const double a = alt[k];
        out[k] = a;
        if (h < a) h = a;
        if (l > a) l = a;
        have += found[k] ? 1 : 0;
    }
    if (h == 0 || l == 0) {
        h = hi, l = lo;
        for (int i = 0; i < count; ++i) {
            const double a = alt[i];
            if (h < a) h = a;
            if (l > a) l = a;
        }
    }
    hi = h, lo = l;
    return count - have;
}
const bool g_visitAvx2 = simd::UseAvx2();

}  // namespace

std::string DatabaseProfileRecord(double distKm, double altitudeM, bool found, int landClass, double clutterM,
                                  double lat, double lon, double gx, double gy, double rayM, double fresnelM) {
    std::string s = FormatNumberLocale(distKm, "0000.0000");
    s += '\t';
    s += found ? FormatSignedLocale(altitudeM, "0000.0") : std::string("NODATA");
    s += '\t';
    s += FormatNumberLocale(landClass, "0");
    s += '\t';
    s += FormatSignedLocale(clutterM, "0");
    s += '\t';
    s += "000.0";
    s += '\t';
    s += FormatSignedLocale(lat, "00.000000");
    s += '\t';
    s += FormatSignedLocale(lon, "000.000000");
    s += '\t';
    if (!found) return s;
    s += FormatNumberLocale(gx, "0000.0");
    s += '\t';
    s += FormatNumberLocale(gy, "0000.0");
    s += '\t';
    s += FormatSignedLocale(rayM, "0000.0");
    s += '\t';
    s += FormatSignedLocale(rayM - altitudeM, "0000.0");
    if (fresnelM > 0) {
        s += '\t';
        s += FormatSignedLocale(fresnelM, "0000.0");
        s += '\t';
        s += FormatSignedLocale((rayM - altitudeM) / fresnelM, "0000.00");
    }
    return s;
}

bool BuildDatabaseProfile(PropagationContext& ctx, double latA, double lonA, double latB, double lonB,
                          DatabaseProfileStats* stats) {
    DatabaseProfileStats st;
    auto give = [&](bool ok) {
        if (stats) *stats = st;
        return ok;
    };
    // A worker's arrays are non-zero only over the extent the last profile left (the model's loss
    // at every point included): that much is cleared, as the map profile and the coverages clear
    // theirs; the program's own arrays (no extent) are cleared whole.
    const size_t used = ctx.profileExtent ? std::min<size_t>(*ctx.profileExtent, kPathArraySize) : kPathArraySize;
    std::fill_n(ctx.PathLandCover.begin(), used, uint8_t{0});
    std::fill_n(ctx.PathLoss.begin(), used, 0.0);
    if (ctx.profileExtent) *ctx.profileExtent = kPathArraySize;
    bool anyFound = false;
    auto result = [&]() { return give(ElevDataMode == 0 || ElevDataMode == 1 || anyFound); };

    if (!Finite(latA) || !Finite(lonA) || !Finite(latB) || !Finite(lonB)) return give(false);
    if ((latA == 0 && lonA == 0) || (latB == 0 && lonB == 0) ||
        (latA + latB == 0 && std::fabs(lonA - lonB) == 180)) {
        ctx.PathProfile[1] = 0;
        return result();
    }
    const GreatCircle gc(latA, lonA, latB, lonB);
    const double lA = gc.lA, lB = gc.lB, D = gc.D, sinDelta = gc.sinDelta, delta = gc.delta;
    if (sinDelta == 0 || !Finite(D)) return give(false);
    // Shorter than a metre: no samples (n stays 0).
    if (D < 1) return give(false);
    const double sA = gc.sA, sB = gc.sB;
    int32_t n = static_cast<int32_t>(RoundHalfEven(D / 30));
    n = VarMax(5, VarMin(n, ProfileIntervalCap()));
    const double cA = gc.cA, cB = gc.cB;
    if (cA == 0 || cB == 0) return give(false);  // azimuth from a pole
    if (n <= 0 || n >= std::numeric_limits<int16_t>::max()) return give(false);
    ctx.PathProfile[1] = n;
    ctx.PathProfile[2] = D / n;
    st.distanceKm = D / 1000;
    const double cosDelta = std::cos(delta);
    ctx.AzimuthAB = AngleDeg((sB - cosDelta * sA) / cA / sinDelta, cB / sinDelta * std::sin(lB - lA));
    ctx.AzimuthBA = AngleDeg((sA - cosDelta * sB) / cB / sinDelta, cA / sinDelta * std::sin(lA - lB));
    double elevMax = -1000, elevMin = 9999;
    const bool cover = LandcoverOn;
    const bool wide = g_visitAvx2;
    const bool own = &ctx.PathProfile == &PathProfile;  // the program's own profile keeps its voids' places
    const bool walked = WalkProfile(gc, n, [&](int first, int count, const ProfileBatch& b) {
        if (own)
            for (int k = 0; k < count && 3 + first + k < kPathArraySize; ++k)
                PathSampleVoid[static_cast<size_t>(3 + first + k)] = b.found[k] ? 0 : 1;
        if (first == 0 && count > 0) st.voidA = !b.found[0];
        if (count > 0 && first + count - 1 == n) st.voidB = !b.found[count - 1];
        for (int k = 0; k < count; ++k)
            if (b.found[k]) {
                if (st.dataFirst < 0) st.dataFirst = first + k;
                break;
            }
        for (int k = count - 1; k >= 0; --k)
            if (b.found[k]) {
                st.dataLast = first + k;
                break;
            }
        if (wide && !cover && 3 + first + count <= kPathArraySize) {
            st.voids += StoreBatchAvx2(b.alt, b.found, count, ctx.PathProfile.data() + 3 + first, elevMax, elevMin);
            anyFound = anyFound || st.voids < first + count;
            return true;
        }
        // The sums in locals: the profile's stores cannot then be taken to change them.
        double hi = elevMax, lo = elevMin;
        int voids = 0;
        bool any = false, room = true;
        for (int k = 0; k < count; ++k) {
            const int i = first + k;
            const float alt = b.alt[k];
            any = any || b.found[k];
            if (!b.found[k]) ++voids;
            if (3 + i >= kPathArraySize) {
                room = false;
                break;
            }
            ctx.PathProfile[3 + i] = alt;
            if (hi < alt) hi = alt;
            if (lo > alt) lo = alt;
            if (cover)
                ctx.PathLandCover[3 + i] = GetLandCoverClass(static_cast<float>(b.lat[k]), static_cast<float>(b.lon[k]));
        }
        elevMax = hi, elevMin = lo;
        st.voids += voids;
        anyFound = anyFound || any;
        return room;
    });
    if (!walked) return give(false);
    st.elevMin = static_cast<float>(elevMin);
    st.elevMax = static_cast<float>(elevMax);
    if (ctx.profileExtent) {
        // Past this profile's samples, what a longer one before it left goes back to zero.
        const size_t kept = std::min<size_t>(kPathArraySize, 4 + static_cast<size_t>(n));
        if (used > kept) std::fill_n(ctx.PathProfile.begin() + static_cast<std::ptrdiff_t>(kept), used - kept, 0.0);
        *ctx.profileExtent = kept;
    }
    return result();
}

void PublishDatabaseProfile(const DatabaseProfileStats& stats) {
    PathDistanceKm = stats.distanceKm;
    PathElevMin = stats.elevMin;
    PathElevMax = stats.elevMax;
}

bool BuildDatabaseProfile(double latA, double lonA, double rayA, double latB, double lonB, double rayB,
                          int32_t n, int16_t mode, std::ostream* file, double lengthKm) {
    if (mode == pflmode::Profile) {
        ProfilePoints.assign(1, ProfilePointRecord{});
        PropagationContext ctx = GlobalPropagation();
        DatabaseProfileStats st;
        const bool ok = BuildDatabaseProfile(ctx, latA, lonA, latB, lonB, &st);
        PathVoidSamples = st.voids;
        if (st.distanceKm > 0) {
            PublishDatabaseProfile(st);
            NotePathArrayUse(4 + static_cast<size_t>(RoundHalfEven(PathProfile[1])));
        }
        return ok;
    }
    PathLandCover.fill(0);
    PathLoss.fill(0);
    bool anyFound = false;
    auto result = [&]() { return ElevDataMode == 0 || ElevDataMode == 1 || anyFound; };

    if (!Finite(latA) || !Finite(lonA) || !Finite(latB) || !Finite(lonB)) return false;
    if ((latA == 0 && lonA == 0) || (latB == 0 && lonB == 0) ||
        (latA + latB == 0 && std::fabs(lonA - lonB) == 180)) {
        PathProfile[1] = 0;
        return result();
    }

    const GreatCircle gc(latA, lonA, latB, lonB);
    const double D = gc.D, sinDelta = gc.sinDelta;
    if (sinDelta == 0 || !Finite(D)) return false;  // coinciding ends: no direction to sample

    const bool list = mode == pflmode::List;
    const bool toFile = mode >= 1;

    double bulge = 1 / 12.75;  // earth bulge (m) per km² of d1 · d2, k = 1
    if (LinkNet > 0) bulge = (1 - 0.04665 * std::exp(Propagation.Refractivity / 179.3)) / 12.75;

    // A 16-bit point counter and the room of the point list limit n.
    if (list && n >= 0 && n < std::numeric_limits<int16_t>::max())
        ProfilePoints.assign(static_cast<size_t>(n) + 1, ProfilePointRecord{});
    else
        ProfilePoints.assign(1, ProfilePointRecord{});
    if (n <= 0 || n >= std::numeric_limits<int16_t>::max()) return false;
    double dKm = D / 1000;

    // End altitudes of the profile the caller built last (list and file modes).
    const double m = RoundHalfEven(PathProfile[1]);
    if (!(m >= 0 && m <= kMaxPathIntervals)) return false;
    const double endA = PathProfile[3], endB = PathProfile[3 + static_cast<int>(m)];
    // A caller may have the records run over another length than the great circle's (the length a
    // link was evaluated on), so that what is written agrees with what was shown.
    if (toFile && std::isfinite(lengthKm) && lengthKm > 0) dKm = lengthKm;

    // One sample's record; false ends the walk.
    auto record = [&](int i, double f, double lat, double lon, float alt, bool found, float gx, float gy) {
        anyFound = anyFound || found;
        double terrain = alt;
        if (i == 0) terrain = endA;
        if (i == n) terrain = endB;
        const double ray = rayA + (rayB - rayA) * f - f * (1 - f) * dKm * dKm * bulge;
        double fresnel = 0;
        if (i > 0 && i < n && LinkNet > 0) {
            const double arg = f * (1 - f) * dKm / Propagation.Frequency;
            if (!Finite(arg) || arg < 0) return false;  // no frequency: no Fresnel zone
            fresnel = std::sqrt(arg) / 0.001827906;
        }
        if (list) {
            ProfilePointRecord& p = ProfilePoints[static_cast<size_t>(i)];
            p.Lat = lat;
            p.Lon = lon;
            p.RayAltitude = ray;
            p.FresnelRadius = fresnel;
            p.TerrainAltitude = terrain;
            p.LandCoverClass = GetLandCoverClass(static_cast<float>(lat), static_cast<float>(lon));
        } else if (toFile) {
            int cls = 0;
            double clutter = 0;
            if (LandcoverOn) {
                cls = GetLandCoverClass(static_cast<float>(lat), static_cast<float>(lon));
                clutter = GetClutterHeight(cls);
            }
            if (file) {
                const bool fromMap = ElevDataMode == 0;
                *file << DatabaseProfileRecord(f * dKm, terrain, found, cls, clutter, lat, lon, fromMap ? gx : 0,
                                               fromMap ? gy : 0, ray, fresnel)
                      << "\r\n";
            }
        }
        return true;
    };
    const bool walked = WalkProfile(gc, n, [&](int first, int count, const ProfileBatch& b) {
        for (int k = 0; k < count; ++k)
            if (!record(first + k, b.f[k], b.lat[k], b.lon[k], b.alt[k], b.found[k], b.gx[k], b.gy[k])) return false;
        return true;
    });
    if (!walked) return false;
    return result();
}

}  // namespace vantrel
