/*
 * Holds the values that profile builders, model and picture share, and converts a
 * PropagationRecord to and from its block. Packing and unpacking both go through ForEachField, so
 * a field has the same offset in each direction. The path arrays are cleared only up to a mark
 * that NotePathArrayUse raises and ClearPathArrays resets.
 */
#include "link/propagation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vantrel {

PropagationRecord Propagation;
std::array<double, kPathArraySize> PathProfile{};
std::array<double, kPathArraySize> PathLoss{};
std::array<uint8_t, kPathArraySize> PathLandCover{};
std::array<uint8_t, kPathArraySize> PathSampleVoid{};
std::array<double, kPathArraySize> PathCurved{};
double PathDistanceKm = 0;
double AzimuthAB = 0;
double AzimuthBA = 0;
float PathElevMin = 0;
float PathElevMax = 0;
int32_t PathVoidSamples = 0;
int32_t MaxProfilePoints = 2000;

namespace {
// Elements of the path arrays that may be non-zero: 0 .. g_pathArrayUse - 1.
size_t g_pathArrayUse = kPathArraySize;
}  // namespace

// The mark only grows between clears, so a short profile does not hide a longer one's tail: after
// 504 and then 104 elements it stays at 504.
void NotePathArrayUse(size_t count) { g_pathArrayUse = std::max(g_pathArrayUse, std::min<size_t>(count, kPathArraySize)); }

void ClearPathArrays() {
    // A profile's own count bounds what its builder wrote, even one that did not note it.
    const double n = PathProfile[1];
    // The points 0 to n lie in elements 3 to 3 + n, so n = 500 uses 504 elements. This must
    // precede the fill, which wipes the count.
    if (n > 0 && n <= kMaxPathIntervals) NotePathArrayUse(4 + static_cast<size_t>(n));
    // PathLoss is not cleared here; BuildLinkProfile clears it itself.
    std::fill_n(PathProfile.begin(), g_pathArrayUse, 0.0);
    std::fill_n(PathLandCover.begin(), g_pathArrayUse, uint8_t{0});
    std::fill_n(PathCurved.begin(), g_pathArrayUse, 0.0);
    std::fill_n(PathSampleVoid.begin(), g_pathArrayUse, uint8_t{0});
    g_pathArrayUse = 0;
}

int ProfileIntervalCap() {
    if (MaxProfilePoints > kMaxPathIntervals) return kMaxPathIntervals;
    if (MaxProfilePoints < 2) return 2;
    return MaxProfilePoints;
}

namespace {

// Fields are little-endian in the block: one copy per field on a little-endian machine.
class Writer {
public:
    explicit Writer(uint8_t* p) : p_(p) {}
    template <class T>
    void Put(size_t off, T v) {
        if constexpr (std::endian::native == std::endian::little) {
            // A byte copy, because doubles at offsets such as 44 are not aligned to 8 in the
            // block.
            std::memcpy(p_ + off, &v, sizeof v);
        } else {
            uint64_t u = 0;
            std::memcpy(&u, &v, sizeof v);
            for (size_t i = 0; i < sizeof v; ++i) p_[off + i] = static_cast<uint8_t>(u >> (8 * i));
        }
    }

private:
    uint8_t* p_;
};

class Reader {
public:
    explicit Reader(const uint8_t* p) : p_(p) {}
    template <class T>
    T Get(size_t off) const {
        T v;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&v, p_ + off, sizeof v);
        } else {
            uint64_t u = 0;
            for (size_t i = 0; i < sizeof v; ++i) u |= static_cast<uint64_t>(p_[off + i]) << (8 * i);
            std::memcpy(&v, &u, sizeof v);
        }
        return v;
    }

private:
    const uint8_t* p_;
};

// One table drives both directions so the offsets live in one place.
template <class Fn>
void ForEachField(PropagationRecord& r, Fn&& fn) {
    // Each offset is the previous one plus that field's size, 4 or 8, and the last field ends at
    // 232 + 8 = 240. Changing a field's type shifts all that follow.
    fn(0, r.Frequency); fn(8, r.Refractivity); fn(16, r.Permittivity); fn(24, r.Conductivity);
    fn(32, r.Polarization); fn(36, r.Climate); fn(40, r.StatMode);
    fn(44, r.HeightA); fn(52, r.HeightB); fn(60, r.TimePct); fn(68, r.LocationPct); fn(76, r.SituationPct);
    fn(84, r.TwoRayMode); fn(88, r.PointMode);
    fn(92, r.Loss); fn(100, r.Reserved100); fn(108, r.Reserved108);
    fn(116, r.HorizonDistA); fn(124, r.HorizonDistB); fn(132, r.HorizonAngleA); fn(140, r.HorizonAngleB);
    fn(148, r.EffCurvature); fn(156, r.FreeSpaceLoss); fn(164, r.ObstructionLoss); fn(172, r.Reserved172);
    fn(180, r.UrbanLoss); fn(188, r.ForestLoss);
    fn(196, r.Warning); fn(200, r.LineOfSight); fn(204, r.Scatter); fn(208, r.Reserved208);
    fn(212, r.LandCoverK); fn(216, r.LandCoverM); fn(224, r.LandCoverX); fn(232, r.LandCoverY);
}

}  // namespace

std::array<uint8_t, kPropagationBlockSize> PackPropagation(const PropagationRecord& rec) {
    std::array<uint8_t, kPropagationBlockSize> b{};
    Writer w(b.data());
    // ForEachField takes a non-const record, hence the copy.
    PropagationRecord r = rec;
    ForEachField(r, [&](size_t off, auto& v) { w.Put(off, v); });
    return b;
}

PropagationRecord UnpackPropagation(const uint8_t* block) {
    PropagationRecord r;
    Reader rd(block);
    // The field's own type sets how many bytes are read; the block must hold all 240.
    ForEachField(r, [&](size_t off, auto& v) { v = rd.Get<std::decay_t<decltype(v)>>(off); });
    return r;
}

// The divisor reaches 0 near ns = 550 and is negative above, so the factor is meaningful only well
// below that.
double EarthRadiusFactor(double ns) { return 1 / (1 - 0.04665 * std::exp(ns / 179.3)); }

}  // namespace vantrel
