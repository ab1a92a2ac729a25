#pragma once
// Which contour lines pass through a grid cell: the one test that the map picture entry fastdraw
// and the contour-line tool of the picture tools share (header only, so the host calls it without
// binding the support library).
//
// A contour of interval I passes between two neighbouring cells when floor(z / I) differs between
// them. Where the ground is steep, neighbouring lines of one interval would lie closer than
// kMinSpacingPx pixels (one more for each pixel a line is wider than one) and merge into a solid
// patch; there only every 5th line of the family is drawn, and where even those would crowd,
// every 25th. The levels of a thinned family are levels of the full one, so its lines run on
// unbroken where the thinning starts.
#include <cmath>
#include <cstddef>
#include <vector>

namespace vantrel::contour {

// The contour intervals drawn, m: kMinIntervalM <= interval < kMaxIntervalM. Below the least one
// the bands of 16-bit altitudes would pass the range of an int; above it no line lies on the
// Earth's ground.
constexpr float kMinIntervalM = 0.5f;
constexpr float kMaxIntervalM = 100000.f;
inline bool IntervalAllowed(float intervalM) { return intervalM >= kMinIntervalM && intervalM < kMaxIntervalM; }

// Smallest distance between two drawn lines of one family one pixel wide, pixels.
constexpr float kMinSpacingPx = 3.0f;

// How far a family of interval intervalM (m, > 0) whose lines are lineWidthPx pixels wide (1 or
// more) thins out on ground that rises risePerPxM metres from one cell to the next: 0 draws every
// line, 1 every 5th, 2 every 25th, whichever first keeps the lines kMinSpacingPx + lineWidthPx - 1
// pixels apart (2 also where none does).
inline int ThinningLevel(float intervalM, float risePerPxM, int lineWidthPx = 1) {
    const float spacingPx = kMinSpacingPx + static_cast<float>(lineWidthPx > 1 ? lineWidthPx - 1 : 0);
    const float need = spacingPx * risePerPxM;  // smallest interval that keeps the spacing
    if (intervalM >= need) return 0;
    if (5.0f * intervalM >= need) return 1;
    return 2;
}

// The interval drawn at that thinning: intervalM, 5 or 25 times it (m).
inline float ThinnedInterval(float intervalM, float risePerPxM, int lineWidthPx = 1) {
    constexpr float kFactor[3] = {1.0f, 5.0f, 25.0f};
    return kFactor[ThinningLevel(intervalM, risePerPxM, lineWidthPx)] * intervalM;
}

// A contour interval made ready for many band look-ups: the band of an altitude is
// floor(zM / interval), so that a line lies at every multiple of the interval. The division is a
// multiplication by the kept reciprocal, put right where its rounding would put an exact multiple
// into the band below. Altitudes are those of 16-bit grids (|z| < 40000 m), intervals 0.5 m or more.
class Interval {
public:
    explicit Interval(float intervalM = 1.0f) : m_(intervalM), perM_(1.0f / intervalM) {}
    float Metres() const { return m_; }
    int Band(float zM) const {
        const float v = zM * perM_;
        int b = static_cast<int>(v);
        if (static_cast<float>(b) > v) --b;  // floor
        if (static_cast<float>(b + 1) * m_ <= zM) ++b;
        else if (static_cast<float>(b) * m_ > zM) --b;
        return b;
    }
    // True when a contour of this interval passes between altitudes zM and neighbourM.
    bool Crosses(float zM, float neighbourM) const { return Band(zM) != Band(neighbourM); }

private:
    float m_, perM_;
};

// The bands of every whole altitude loM..hiM (m, loM <= hiM) for one interval, looked up rather
// than computed: a grid compares each cell's band with those of its neighbours.
class BandTable {
public:
    BandTable() = default;
    BandTable(const Interval& interval, int loM, int hiM) : lo_(loM), band_(static_cast<size_t>(hiM - loM + 1)) {
        for (int z = loM; z <= hiM; ++z) band_[static_cast<size_t>(z - loM)] = interval.Band(static_cast<float>(z));
    }
    // The band of altitude zM, which must lie within loM..hiM.
    int operator[](int zM) const { return band_[static_cast<size_t>(zM - lo_)]; }

private:
    int lo_ = 0;
    std::vector<int> band_;
};

// The contour band of an altitude for an interval (m): floor(zM / intervalM).
inline int Band(float zM, float intervalM) { return Interval(intervalM).Band(zM); }

// True when a contour of interval intervalM passes between altitudes zM and neighbourM.
inline bool Crosses(float zM, float neighbourM, float intervalM) { return Interval(intervalM).Crosses(zM, neighbourM); }

// How much the ground rises from one cell to the next along its steepest direction, m a pixel,
// from the altitude gradient's east and north components in m a pixel (Horn's 3 x 3 gradient in
// fastdraw).
inline float RisePerPx(float eastMPerPx, float northMPerPx) {
    return std::sqrt(eastMPerPx * eastMPerPx + northMPerPx * northMPerPx);
}

}  // namespace vantrel::contour
