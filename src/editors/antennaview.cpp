/*
 * Turns gains, angles and pointer positions into the plot points, labels, pixels and colours of
 * the pattern viewer, in free functions that share no state. For the flat plot, OuterRingLevel
 * fixes the outer ring, PatternRadius turns a gain into a radius and PolarPoint places it. For the
 * 3D view the same radius goes to ProjectPatternPoint, whose returned height becomes a shade in
 * ShadeLevel and a colour in FacetColour.
 */
#include "editors/antennaview.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"

namespace vantrel {

PlotXY PolarPoint(double pDeg, double r) {
    const double p = pDeg * kDegToRad;
    return {r * std::sin(p), r * std::cos(p)};
}

int OuterRingLevel(float viewGain) {
    // Converting NaN or infinity to int is undefined, so such a gain takes level 0.
    if (!std::isfinite(viewGain)) return 0;
    const double whole = std::floor(static_cast<double>(viewGain));
    return static_cast<int>(whole < viewGain ? whole + 1 : whole);
}

double PatternRadius(int outerLevel, float viewGain, double gainDb, float scaleDb) {
    // Only a zero scale stops here; a NaN scale passes and ends at the centre through the isfinite
    // test below. Ring 3, gain 2.15, gainDb 0 and scale 20 give 1 - 0.85 / 20 = 0.9575.
    if (!(scaleDb != 0)) return 0;
    const double r = 1 - (outerLevel - static_cast<double>(viewGain) - gainDb) / scaleDb;
    return r < 0 || !std::isfinite(r) ? 0 : r;
}

float ScaleFromBox(double value) {
    const double v = std::clamp(std::isfinite(value) ? value : 10.0, 10.0, 100.0);
    return static_cast<float>(RoundHalfEven(v / 10) * 10);
}

std::string RingLabel(int outerLevel, float r, float scaleDb) {
    const double level = outerLevel - (1 - static_cast<double>(r)) * scaleDb;
    return " " + FormatSigned(level, "0") + (r > 0.91f ? "dBi" : "") + " ";
}

std::string AngleLabel(int i) { return FormatSigned(i, "000") + DegreeSign; }

bool PointerDirection(double x, double y, bool vertical, float& azimuth, float& elevation) {
    if (!(x * x + y * y < 1.2)) return false;
    if (!vertical) {
        // The remainder comes after the rounding, so 359.7 rounds to 360 and ends as 0.
        azimuth = static_cast<float>(std::fmod(RoundHalfEven(AngleDeg(y, x) + 360), 360.0));
        elevation = 0;
    } else {
        double e = std::fmod(RoundHalfEven(AngleDeg(-y, x) - 90), 360.0);
        if (e > 180) e -= 360;
        if (e < -180) e += 360;
        elevation = static_cast<float>(e);
        azimuth = 0;
    }
    return true;
}

int16_t StepCursorAngle(int16_t angle, int step, bool vertical) {
    int a = angle + step;
    if (!vertical) {
        if (a > 359) a = 0;
        if (a < 0) a = 359;
    } else {
        if (a > 180) a = -179;
        if (a < -179) a = 180;
    }
    return static_cast<int16_t>(a);
}

float ProjectPatternPoint(float aDeg, float eDeg, float r, float viewSizePx, QPoint& point) {
    const float c = viewSizePx * 0.5f;
    const float R = c * r * 0.91f;
    const double a = aDeg * kDegToRad, e = eDeg * kDegToRad;
    const double ce = std::cos(e);
    point.setX(static_cast<int>(RoundHalfEven(c + R * std::sin(a) * ce)));
    point.setY(static_cast<int>(RoundHalfEven(c - R * std::cos(a) * ce)));
    return static_cast<float>(R * std::sin(e));
}

void SideViewDirection(float aDeg, float eDeg, float& azimuth2, float& elevation2) {
    const double A = aDeg * kDegToRad, E = eDeg * kDegToRad;
    const double sA = std::sin(A), cA = std::cos(A), sE = std::sin(E), cE = std::cos(E);
    // The screen components are s = sA cE, n = cA cE and u = sE. Azimuth counts from north, hence
    // 90 minus the plane angle; the elevation sets n against the length of the other two.
    double az = 90 - AngleDeg(-sE, sA * cE);
    double el = AngleDeg(std::sqrt(sA * sA * cE * cE + sE * sE), cA * cE);
    while (el < -180) el += 360;
    while (el > 180) el -= 360;
    if (std::fabs(el) > 90) {
        el = el > 90 ? 180 - el : -180 - el;
        az += 180;
    }
    while (az < 0) az += 360;
    while (az > 359) az -= 360;
    azimuth2 = static_cast<float>(az);
    elevation2 = static_cast<float>(el);
}

int ShadeLevel(float zPx, float viewSizePx) {
    if (!(viewSizePx > 0)) return 128;
    // Clamped while still a double, so the conversion to int stays in range.
    const double level = RoundHalfEven(static_cast<double>(zPx) / viewSizePx * 240 + 128);
    return static_cast<int>(std::clamp(level, 0.0, 255.0));
}

uint32_t FacetColour(uint32_t plotColour, int level) {
    auto part = [level](uint32_t byte) {
        return static_cast<uint32_t>(RoundHalfEven(byte / 256.0 * level)) & 255u;
    };
    return part(plotColour & 255u) | (part((plotColour >> 8) & 255u) << 8) | (part((plotColour >> 16) & 255u) << 16);
}

uint32_t ColourFromSetting(const std::string& text, uint32_t defaultColour) {
    const std::string t = TrimText(text);
    if (t.empty()) return defaultColour;
    uint64_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be one unsigned number: "12x", "-5" and 16777216 all give the default.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v > 0xFFFFFFu) return defaultColour;
    return static_cast<uint32_t>(v);
}

}  // namespace vantrel
