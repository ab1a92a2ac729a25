// The Fresnel-zone clearance coverage engine: the deciding ray of every pixel, the clearances of
// each side's rays on all cores, the pixel buffer drawn back per side, the keep question.
#include "coverage/fresnel.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/rawvector.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "coverage/polar.h"
#include "geo/georef.h"
#include "network/antenna.h"
#include "network/moveunit.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

namespace vantrel {

FresnelRunStats LastFresnelStats;

namespace {

// The decision grid's states: undecided, painted, decided and left unpainted, and taken by its
// ray while that ray computes (which makes it 1 or 2).
constexpr uint8_t kUndecided = 0, kPainted = 1, kUnpainted = 2, kHanded = 3;
constexpr uint8_t kNoData = 4;  // the ray up to the pixel rests on map cells without data: no level
// The claim of a pixel that no ray reaches inside the band.
constexpr int32_t kNoRay = INT32_MAX;
// Rays computed side by side between two looks at pause, window events and Stop: the pieces the
// threads take, so a pause leaves at most a few batches running.
constexpr int kRayBatch = 8;
// Cells a piece of the grids' set-up fills at once.
constexpr size_t kCellChunk = 1 << 16;
// The smallest clearance before any intermediate point is seen.
constexpr float kNoObstacle = 1e19f;

// Everything fixed once per run that the rays read.
struct FresnelRun {
    int W = 0, H = 0;
    float px = 0, py = 0;        // the central unit's pixel
    float s = 0;                 // one pixel step, km
    float g = 0;                 // earth bulge d1 x d2 x g, m (d1, d2 in km)
    float f = 0;                 // mid-band frequency, GHz
    float T = 0;                 // transmitting antenna altitude, m
    float Hr = 0;                // receiving antenna height above the ground, m
    float dMin = 0, dMax = 0;    // distance band, km
    float clearMin = 0, clearMax = 0;
    bool solid = false;
    uint32_t paint = 0;          // the paint colour as a pixel value 0x00RRGGBB
    int profileLast = 0;         // last index of the ray profile
};

// One border point and its ray: the steps, and whether a step leaves the grids (the run ends
// at this ray).
struct SideRay {
    bool cast = false;
    float sx = 0, sy = 0;
    int last = 0;                // L: the last step
    bool fault = false;
};

// Nearest whole number of a float, halves to even (exact below 2^22 by the float addition of
// 1.5 x 2^23, which rounds so).
inline float NearestEven(float v) {
    if (std::fabs(v) < 4194304.0f) return (v + 12582912.0f) - 12582912.0f;
    return static_cast<float>(RoundHalfEven(v));
}

// The decision-grid index of the pixel at a ray position, rounded halves to even; -1 when the
// position is no number or lies outside the grid (picture column 0..W, row 0..H).
inline int64_t CellAt(const FresnelRun& run, float xf, float yf) {
    const float rx = NearestEven(xf), ry = NearestEven(yf);
    if (!(rx >= 0 && ry >= 0 && rx <= run.W && ry <= run.H)) return -1;
    return static_cast<int64_t>(ry) * (run.W + 1) + static_cast<int64_t>(rx);
}

// Walks a ray through the steps 0..L, position and distance summed in single precision,
// and calls visit(step, cell) at every step inside the distance band beyond the centre. False
// (the walk ends there) at the first step outside the ray profile or the grid, or when visit
// returns false.
template <class Visit>
bool WalkRay(const FresnelRun& run, const SideRay& ray, Visit visit) {
    float xf = run.px, yf = run.py, dist = 0;
    for (int a = 0; a <= ray.last; ++a) {
        if (a > run.profileLast) return false;
        if (run.dMin <= dist && dist <= run.dMax && dist > 0) {
            const int64_t cell = CellAt(run, xf, yf);
            if (cell < 0 || !visit(a, static_cast<size_t>(cell))) return false;
        }
        xf += ray.sx;
        yf += ray.sy;
        dist += run.s;
    }
    return true;
}

// The earliest ray (in the order of the sides and their points) that reaches each pixel inside
// the band is the one that decides it: every ray lowers the claim of the pixels it reaches to its
// number. Rays are claimed on all cores; the result does not depend on their order.
void ClaimPixels(const FresnelRun& run, SideRay& ray, int32_t me, int32_t* claim) {
    ray.fault = !WalkRay(run, ray, [&](int, size_t cell) {
        std::atomic_ref<int32_t> held(claim[cell]);
        int32_t was = held.load(std::memory_order_relaxed);
        while (me < was && !held.compare_exchange_weak(was, me, std::memory_order_relaxed)) {
        }
        return true;
    });
}

// Scratch space of one thread: the ray profile, the distance at every step, the pixels it decides.
struct RayScratch {
    std::vector<float> profile, dist;
    std::vector<int32_t> steps;  // the steps at which the ray decides a pixel
    std::vector<size_t> cells;   // and those pixels
};

// Four lanes of single-precision numbers; every operation is the plain IEEE one of each lane, so
// the lanes give exactly what four scalar evaluations give.
#if defined(__SSE2__)
using Lanes = __m128;
inline Lanes Splat(float v) { return _mm_set1_ps(v); }
inline Lanes Load4(const float* v) { return _mm_loadu_ps(v); }
inline Lanes Add(Lanes a, Lanes b) { return _mm_add_ps(a, b); }
inline Lanes Sub(Lanes a, Lanes b) { return _mm_sub_ps(a, b); }
inline Lanes Mul(Lanes a, Lanes b) { return _mm_mul_ps(a, b); }
inline Lanes Div(Lanes a, Lanes b) { return _mm_div_ps(a, b); }
inline Lanes Sqrt(Lanes a) { return _mm_sqrt_ps(a); }
// Per lane: c when the lane is live and c < m, else m (a c that is no number never counts).
inline Lanes MinWhere(Lanes live, Lanes c, Lanes m) {
    const Lanes take = _mm_and_ps(live, _mm_cmplt_ps(c, m));
    return _mm_or_ps(_mm_and_ps(take, c), _mm_andnot_ps(take, m));
}
// Lanes whose step limit lies above b.
inline Lanes Above(Lanes limit, float b) { return _mm_cmpgt_ps(limit, _mm_set1_ps(b)); }
inline void Store4(float* out, Lanes v) { _mm_storeu_ps(out, v); }
#else
struct Lanes {
    float v[4];
};
inline Lanes Splat(float x) { return {{x, x, x, x}}; }
inline Lanes Load4(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
template <class Op>
inline Lanes Each(Lanes a, Lanes b, Op op) {
    return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
inline Lanes Add(Lanes a, Lanes b) { return Each(a, b, [](float x, float y) { return x + y; }); }
inline Lanes Sub(Lanes a, Lanes b) { return Each(a, b, [](float x, float y) { return x - y; }); }
inline Lanes Mul(Lanes a, Lanes b) { return Each(a, b, [](float x, float y) { return x * y; }); }
inline Lanes Div(Lanes a, Lanes b) { return Each(a, b, [](float x, float y) { return x / y; }); }
inline Lanes Sqrt(Lanes a) { return {{std::sqrt(a.v[0]), std::sqrt(a.v[1]), std::sqrt(a.v[2]), std::sqrt(a.v[3])}}; }
inline Lanes MinWhere(Lanes live, Lanes c, Lanes m) {
    Lanes r = m;
    for (int i = 0; i < 4; ++i)
        if (live.v[i] != 0 && c.v[i] < m.v[i]) r.v[i] = c.v[i];
    return r;
}
inline Lanes Above(Lanes limit, float b) {
    Lanes r{};
    for (int i = 0; i < 4; ++i) r.v[i] = limit.v[i] > b ? 1.0f : 0.0f;
    return r;
}
inline void Store4(float* out, Lanes v) {
    for (int i = 0; i < 4; ++i) out[i] = v.v[i];
}
#endif

}  // namespace

float FresnelClearanceOfPath(const float* profile, const float* dist, int a, float T, float Hr, float f, float g) {
    if (a < 1) return kNoObstacle;
    const float distA = dist[a];
    const float rise = (Hr + profile[a] - T) / static_cast<float>(a);
    const float zoneScale = std::sqrt(f * distA) / 17.3f;
    float z = T, smallest = kNoObstacle;
    for (int b = 1; b < a; ++b) {
        z += rise;
        const float d12 = dist[b] * (distA - dist[b]);
        const float c = (z - profile[b] - d12 * g) / std::sqrt(d12) * zoneScale;
        if (c < smallest) smallest = c;
    }
    return smallest;
}

namespace {

// The smallest clearances of up to four paths of one ray (steps a[0..n-1], rising), each lane
// walking its own line altitude in single precision as FresnelClearanceOfPath does.
void SmallestClearances(const float* profile, const float* dist, const int* a, int n, float T, float Hr, float f,
                        float g, float* out) {
    float rise[4], distA[4], zoneScale[4], limit[4];
    for (int i = 0; i < 4; ++i) {
        const int ai = a[std::min(i, n - 1)];
        distA[i] = dist[ai];
        rise[i] = (Hr + profile[ai] - T) / static_cast<float>(ai);
        zoneScale[i] = std::sqrt(f * distA[i]) / 17.3f;
        limit[i] = i < n ? static_cast<float>(ai) : 0.0f;
    }
    const Lanes vRise = Load4(rise), vDistA = Load4(distA), vScale = Load4(zoneScale), vLimit = Load4(limit);
    const Lanes vG = Splat(g);
    Lanes z = Splat(T), smallest = Splat(kNoObstacle);
    const int last = a[n - 1];
    for (int b = 1; b < last; ++b) {
        z = Add(z, vRise);
        const Lanes d1 = Splat(dist[b]);
        const Lanes d12 = Mul(d1, Sub(vDistA, d1));
        const Lanes c = Mul(Div(Sub(Sub(z, Splat(profile[b])), Mul(d12, vG)), Sqrt(d12)), vScale);
        smallest = MinWhere(Above(vLimit, static_cast<float>(b)), c, smallest);
    }
    float all[4];
    Store4(all, smallest);
    for (int i = 0; i < n; ++i) out[i] = all[i];
}

// The clearances of the pixels one ray decides (those it claimed first, at its first visit): the
// profile along it up to the last of them, the smallest clearance of each path (four at a time),
// the decision and the paint. False when a painted pixel lies outside the pixel buffer.
bool ComputeRay(const FresnelRun& run, const SideRay& ray, int32_t me, const int32_t* claim,
                uint8_t* decision, PixelBuffer& pixels, RayScratch& scratch) {
    std::vector<int32_t>& steps = scratch.steps;
    std::vector<size_t>& cells = scratch.cells;
    steps.clear();
    cells.clear();
    WalkRay(run, ray, [&](int a, size_t cell) {
        if (claim[cell] == me && decision[cell] == kUndecided) {
            decision[cell] = kHanded;
            steps.push_back(a);
            cells.push_back(cell);
        }
        return true;
    });
    if (steps.empty()) return true;
    const int lastStep = steps.back();
    scratch.profile.resize(static_cast<size_t>(lastStep) + 1);
    scratch.dist.resize(static_cast<size_t>(lastStep) + 1);
    float* profile = scratch.profile.data();
    float* distAt = scratch.dist.data();
    float xf = run.px, yf = run.py, dist = 0;
    const float Hgrid = static_cast<float>(run.H);
    int voidFrom = lastStep + 1;  // the first sample past the unit's own without data
    for (int a = 0; a <= lastStep; ++a) {
        uint8_t landClass = 0;
        GridElevation(xf, Hgrid - yf, profile[a], landClass);
        if (a > 0 && voidFrom > lastStep && GridVoidAt(xf, Hgrid - yf)) voidFrom = a;
        distAt[a] = dist;
        xf += ray.sx;
        yf += ray.sy;
        dist += run.s;
    }
    const uint32_t keepMask = 0xFF000000u | run.paint;
    for (size_t j = 0; j < steps.size(); j += 4) {
        const int n = static_cast<int>(std::min<size_t>(4, steps.size() - j));
        float smallest[4];
        SmallestClearances(profile, distAt, &steps[j], n, run.T, run.Hr, run.f, run.g, smallest);
        for (int i = 0; i < n; ++i) {
            const size_t cell = cells[j + static_cast<size_t>(i)];
            if (steps[j + static_cast<size_t>(i)] >= voidFrom) {
                decision[cell] = kNoData;
                continue;
            }
            if (!(smallest[i] >= run.clearMin && smallest[i] <= run.clearMax)) {
                decision[cell] = kUnpainted;
                continue;
            }
            decision[cell] = kPainted;
            const int x = static_cast<int>(cell % static_cast<size_t>(run.W + 1)) + 1;
            const int y = static_cast<int>(cell / static_cast<size_t>(run.W + 1)) + 1;
            if (x > pixels.Width() || y > pixels.Height()) return false;
            uint32_t& p = pixels(x, y);
            p = run.solid ? run.paint : (p & keepMask);
        }
    }
    return true;
}

// The border points of side pass (1..4) of a W x H grid: the first point, the step, and n (the
// points are k = 0..n).
struct Side {
    int x0, y0, dx, dy, n;
};
Side SideOf(int pass, int W, int H) {
    switch (pass) {
    case 1: return {1, 1, 1, 0, W - 2};
    case 2: return {W - 1, 1, 0, 1, H - 2};
    case 3: return {W - 1, H - 1, -1, 0, W - 2};
    default: return {1, H - 1, 0, -1, H - 2};
    }
}

}  // namespace

bool InFresnelSector(float az, float aztMin, float aztMax) {
    if (aztMin < aztMax) return aztMin <= az && az <= aztMax;
    if (aztMin > aztMax) return az >= aztMin || az < aztMax;
    return false;
}

void FresnelCoverage() {
    using Clock = std::chrono::steady_clock;
    LastFresnelStats = FresnelRunStats{};
    // Set-up: the preconditions before anything changes.
    CurrentPicture = ActivePicture();
    const int16_t unitA = LinkUnitA, unitB = LinkUnitB, net = LinkNet;
    if (net == 0 || unitA == unitB || unitA == 0 || unitB == 0) return;
    if (unitA < 1 || unitB < 1 || static_cast<size_t>(unitA) >= Units.size() ||
        static_cast<size_t>(unitB) >= Units.size() || net < 1 || static_cast<size_t>(net) >= Nets.size())
        return;
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return;
    if (RefuseUnitWithoutGround(unitA)) return;
    const UnitRecord centre = Units[static_cast<size_t>(unitA)];
    FresnelRun run;
    if (!LatLonToPixel(pic->Georef(), centre.Lon, centre.Lat, run.px, run.py)) return;

    const NetDrawingHold netDrawing;  // the network drawing, given back when the coverage ends
    pic = StartCoveragePicture(*pic);
    if (!pic) return;
    const QPointer<frmPic> source = pic;
    const QPointer<PictureBox> box = pic->Picture1;
    const TaskBegin begun = BeginTask(11);
    if (begun.refused()) return;
    const ScopedWorkerSlots runThreads(CoverageThreads);
    const Clock::time_point started = Clock::now();

    bool ranToEnd = false;
    try {
        PixelBuffer pixels;
        if (!BitmapToPixels(pic->dib, pixels)) throw std::runtime_error("bitmap");
        const uint32_t colour = static_cast<uint32_t>(Plot.ColorArea);
        const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
        run.paint = (red << 16) | (green << 8) | blue;
        run.solid = (CovOptions & covopt::Solid) != 0;

        run.W = ElevGrid.UBoundX();
        run.H = ElevGrid.UBoundY();
        RawVector<uint8_t> decision(static_cast<size_t>(run.W + 1) * static_cast<size_t>(run.H + 1));
        RunChunks(decision.size(), kCellChunk, [&](size_t from, size_t to) {
            std::fill(decision.begin() + static_cast<ptrdiff_t>(from), decision.begin() + static_cast<ptrdiff_t>(to),
                      kUndecided);
        });
        run.profileLast = static_cast<int>(RoundHalfEven(std::sqrt(double(run.W) * run.W + double(run.H) * run.H)));

        const NetRecord& network = Nets[static_cast<size_t>(net)];
        const double K = EarthRadiusFactor(network.Refractivity);
        if (std::isinf(K) || run.H == 0) throw std::range_error("division by zero");
        run.g = static_cast<float>(1.0 / 12.75 / K);
        run.f = (network.MinFx + network.MaxFx) / 2000;
        run.T = MemberAntennaHeight(net, unitA) + centre.Elev;
        run.Hr = MemberAntennaHeight(net, unitB);
        run.s = MapHeader.MapSizeKm / static_cast<float>(run.H);
        run.dMin = Plot.DMin;
        run.dMax = Plot.DMax;
        run.clearMin = FresnelClearanceMin;
        run.clearMax = FresnelClearanceMax;
        const float aztMin = Plot.AztMin, aztMax = Plot.AztMax;

        // Every side's rays in order, numbered through the four sides.
        const Clock::time_point handing = Clock::now();
        std::array<Side, 4> sides{};
        std::array<int32_t, 5> firstRay{};
        for (int pass = 1; pass <= 4; ++pass) {
            sides[static_cast<size_t>(pass - 1)] = SideOf(pass, run.W, run.H);
            firstRay[static_cast<size_t>(pass)] =
                firstRay[static_cast<size_t>(pass - 1)] + std::max(0, sides[static_cast<size_t>(pass - 1)].n + 1);
        }
        std::vector<SideRay> rays(static_cast<size_t>(firstRay[4]));
        for (int pass = 1; pass <= 4; ++pass) {
            const Side& side = sides[static_cast<size_t>(pass - 1)];
            for (int k = 0; k <= side.n; ++k) {
                const int x = side.x0 + k * side.dx, y = side.y0 + k * side.dy;
                SideRay& ray = rays[static_cast<size_t>(firstRay[static_cast<size_t>(pass - 1)] + k)];
                float az = static_cast<float>(AngleDeg(x - run.px, y - run.py) + 90);
                if (az >= 360) az -= 360;
                if (!InFresnelSector(az, aztMin, aztMax)) continue;
                const double m = RoundHalfEven(std::sqrt(double(x - run.px) * (x - run.px) +
                                                         double(y - run.py) * (y - run.py)));
                if (!(m > 0)) continue;  // the central unit on this border point: no ray
                ray.cast = true;
                ray.sx = static_cast<float>((x - run.px) / m);
                ray.sy = static_cast<float>((y - run.py) / m);
                const double last = RoundHalfEven(std::min(m, static_cast<double>(run.dMax / run.s)));
                ray.last = last < 0 ? -1 : static_cast<int>(last);  // no number: m
            }
        }
        // Which ray decides each pixel, on all cores.
        const size_t cellCount = decision.size();
        RawVector<int32_t> claim(cellCount);
        RunChunks(cellCount, kCellChunk, [&](size_t from, size_t to) {
            std::fill(claim.begin() + static_cast<ptrdiff_t>(from), claim.begin() + static_cast<ptrdiff_t>(to), kNoRay);
        });
        // Runs of neighbouring rays a piece: rays far apart in the order meet only near the centre,
        // so the threads rarely write the same claims. Eight pieces a thread, so that a thread the
        // system leaves waiting holds up one short run while the others take the rest.
        const int claimGrain = std::max(16, firstRay[4] / std::max(1, 8 * WorkerSlots()));
        RunOwnItemsInOrder(
            firstRay[4], 2, claimGrain,
            [&](int i, int) {
                SideRay& ray = rays[static_cast<size_t>(i)];
                if (ray.cast) ClaimPixels(run, ray, i, claim.data());
            },
            [](int) { return true; });
        LastFresnelStats.handSeconds = std::chrono::duration<double>(Clock::now() - handing).count();

        std::vector<RayScratch> scratch(static_cast<size_t>(std::max(1, WorkerSlots())));
        std::vector<uint8_t> failedRay(rays.size(), 0);
        bool ended = false;
        for (int pass = 1; pass <= 4 && !ended; ++pass) {
            TaskTotal = 4;
            const Side& side = sides[static_cast<size_t>(pass - 1)];
            const int32_t base = firstRay[static_cast<size_t>(pass - 1)];
            // The side's clearances on all cores, seen through in ray order. A ray writes only the
            // pixels it decides, so the threads go on past a ray that is slow to come.
            int64_t cast = 0;
            bool stopped = false, failed = false, castInBatch = false;
            RunOwnItemsInOrder(
                side.n + 1, 2, kRayBatch,
                [&](int k, int slot) {
                    const SideRay& ray = rays[static_cast<size_t>(base + k)];
                    if (!ray.cast) return;
                    if (!ComputeRay(run, ray, base + k, claim.data(), decision.data(), pixels,
                                    scratch[static_cast<size_t>(slot)]))
                        failedRay[static_cast<size_t>(base + k)] = 1;
                },
                [&](int k) {
                    const SideRay& ray = rays[static_cast<size_t>(base + k)];
                    if (ray.fault || failedRay[static_cast<size_t>(base + k)]) {
                        failed = true;
                        return false;
                    }
                    if (ray.cast) {
                        ++cast;
                        castInBatch = true;
                    }
                    // Pause, window events and Stop after each batch of rays that cast one.
                    if (castInBatch && ((k + 1) % kRayBatch == 0 || k == side.n)) {
                        castInBatch = false;
                        JobYield(false);
                        DoEvents();
                        if (BusyState == 0 || !box) {
                            stopped = true;
                            return false;
                        }
                    }
                    SetProgress((pass - 1) + (side.n > 0 ? static_cast<double>(k) / side.n : 1.0));
                    return true;
                });
            LastFresnelStats.raysCast += cast;
            if (failed) throw std::runtime_error("pixel outside the picture");
            if (stopped) {
                LastFresnelStats.end = FresnelRunStats::End::Stopped;
                ended = true;
                break;
            }
            const Clock::time_point drawing = Clock::now();
            int32_t rasterOp = 0;
            PixelsToPicture(*box, pixels, rasterOp);
            box->Refresh();
            LastFresnelStats.drawSeconds += std::chrono::duration<double>(Clock::now() - drawing).count();
            ++LastFresnelStats.passesDrawn;
        }
        if (!ended) {
            // The counts, a piece of the grid at a time on all cores.
            const size_t chunks = (decision.size() + kCellChunk - 1) / kCellChunk;
            std::vector<std::array<int64_t, 3>> counts(chunks, std::array<int64_t, 3>{0, 0, 0});
            RunChunks(decision.size(), kCellChunk, [&](size_t from, size_t to) {
                std::array<int64_t, 3>& c = counts[from / kCellChunk];
                for (size_t i = from; i < to; ++i) {
                    c[0] += decision[i] != kUndecided;
                    c[1] += decision[i] == kPainted;
                    c[2] += decision[i] == kNoData;
                }
            });
            for (const auto& c : counts) {
                LastFresnelStats.decided += c[0];
                LastFresnelStats.painted += c[1];
                LastFresnelStats.voids += c[2];
            }
            ranToEnd = true;
        }
    } catch (const std::exception&) {
        LastFresnelStats.end = FresnelRunStats::End::Failed;
    }
    LastFresnelStats.seconds = std::chrono::duration<double>(Clock::now() - started).count();

    if (ranToEnd && box) {
        box->Refresh();
        TaskProgressCallback(4);
        LastFresnelStats.end = FresnelRunStats::End::Finished;
        TellCoverageVoids(LastFresnelStats.voids);
        if (box) KeepCoverageResult(*box, L("Cobertura Fresnel"), source.data());
    }
    if (begun.started()) EndTask();
}

}  // namespace vantrel
