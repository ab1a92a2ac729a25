#include "link/propagation.h"

#include <cmath>
#include <cstring>

namespace vantrel {

PropagationRecord Propagation;
std::array<double, kPathArraySize> PathProfile{};
std::array<double, kPathArraySize> PathLoss{};
std::array<uint8_t, kPathArraySize> PathLandCover{};
std::array<double, kPathArraySize> PathCurved{};
double PathDistanceKm = 0;
double AzimuthAB = 0;
double AzimuthBA = 0;
float PathElevMin = 0;
float PathElevMax = 0;
int32_t MaxProfilePoints = 2000;

int ProfileIntervalCap() {
    if (MaxProfilePoints > kMaxPathIntervals) return kMaxPathIntervals;
    if (MaxProfilePoints < 2) return 2;
    return MaxProfilePoints;
}

namespace {

class Writer {
public:
    explicit Writer(uint8_t* p) : p_(p) {}
    void D(size_t off, double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) p_[off + i] = static_cast<uint8_t>(u >> (8 * i));
    }
    void I(size_t off, int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) p_[off + i] = static_cast<uint8_t>(u >> (8 * i));
    }

private:
    uint8_t* p_;
};

class Reader {
public:
    explicit Reader(const uint8_t* p) : p_(p) {}
    double D(size_t off) const {
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(p_[off + i]) << (8 * i);
        double v;
        std::memcpy(&v, &u, 8);
        return v;
    }
    int32_t I(size_t off) const {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p_[off + i]) << (8 * i);
        return static_cast<int32_t>(u);
    }

private:
    const uint8_t* p_;
};

// One table drives both directions so the offsets live in one place.
template <class Fn>
void ForEachField(PropagationRecord& r, Fn&& fn) {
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
    PropagationRecord r = rec;
    ForEachField(r, [&](size_t off, auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, double>) w.D(off, v);
        else w.I(off, v);
    });
    return b;
}

PropagationRecord UnpackPropagation(const uint8_t* block) {
    PropagationRecord r;
    Reader rd(block);
    ForEachField(r, [&](size_t off, auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, double>) v = rd.D(off);
        else v = rd.I(off);
    });
    return r;
}

}  // namespace vantrel
