// The horizon computation, its angle scale, plot and export text.
#include "coverage/horizon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "coverage/visual.h"
#include "geo/postext.h"
#include "terrain/elevmap.h"
#include "terrain/voidcells.h"
#include "terrain/landcover.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

// Radius of the smooth sphere of the theoretical horizon, metres.
constexpr double kTheoreticalEarthRadiusM = 6367000.0;
// Colours are packed as red + 256 * green + 65536 * blue, so 255 alone is red and 255 * 65536 is
// blue.
constexpr uint32_t kGrey = 160 + 160 * 256 + 160 * 65536;
constexpr uint32_t kRed = 255;
constexpr uint32_t kBlue = 255 * 65536;
// One pixel a degree: the drawing code adds the azimuth straight to the left edge, so another
// width here would stretch the horizontal grid lines but neither the curve nor the azimuth labels.
constexpr int kPlotWidthPx = 360, kPlotHeightPx = 200;

}  // namespace

// Each ray keeps the steepest slope met so far (height over distance) and turns it into an angle
// once, at its end. Comparing slopes gives the same order as comparing angles.
HorizonExtremes ComputeHorizon(int gx, int gy, float eyeM, float targetM, HorizonArrays& out) {
    HorizonExtremes ext;
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    const float mapSizeKm = MapHeader.MapSizeKm;
    if (W < 1 || H < 1 || !(mapSizeKm > 0)) return ext;
    // One cell size serves both axes: a map of 100 km with H = 1000 gives 100 m a cell.
    const double cellM = 1000.0 * mapSizeKm / H;
    // Distance in cells to the farthest corner. With W = H = 100 and the observer at (30, 40) it
    // is hypot(70, 60), about 92.2.
    const double reach = std::hypot(std::max(gx, W - gx), std::max(gy, H - gy));
    const double lon1 = MapCorners.lon1, lon2 = MapCorners.lon2, lat2 = MapCorners.lat2, lat4 = MapCorners.lat4;
    for (int a = 0; a <= 360; ++a) {
        const double rad = a * kDegToRad;
        const double sa = std::sin(rad), ca = std::cos(rad);
        // Below the slope of real ground, so the first sample replaces it. A ray without a sample
        // keeps it, and its arc tangent comes out as -90 degrees.
        double best = -1e29;
        bool voidMet = false;
        // Counting half cells in an integer keeps rounding errors from adding up, and starting at
        // 1 keeps the distance above zero for the divisions below.
        for (int half = 1; half * 0.5 <= reach; ++half) {
            const double r = half * 0.5;
            const double column = RoundHalfEven(gx + r * sa), row = RoundHalfEven(gy + r * ca);
            // Column and row only grow or only shrink outward from a cell on the grid: once off the grid,
            // the rest of the azimuth is off it too.
            if (column < 0 || column > W || row < 0 || row > H) break;
            // One void cell gives up the whole azimuth, whatever nearer samples have shown.
            // Position and distance may by then hold values from those nearer samples, so a reader
            // must test HorAngle for NaN first.
            if (GridVoidAt(static_cast<float>(column), static_cast<float>(row))) {
                voidMet = true;
                break;
            }
            float groundM = 0;
            uint8_t landClass = 0;
            if (!GridElevation(static_cast<float>(column), static_cast<float>(row), groundM, landClass)) continue;
            const double d = r * cellM;
            // Height of the sample relative to the eye. The curvature term grows with the square
            // of the distance: twice as far, four times the drop.
            const double h = groundM + GetClutterHeight(landClass) - d * d / kVisualDropDivisorM - eyeM;
            if (h / d > best) best = h / d;
            // The point moves outward as long as a target standing there tops the highest slope so
            // far, so it can lie beyond the ground that sets the angle. A ridge with h = 50 at
            // 1000 m gives best = 0.05; at 2000 m ground with h = 80 gives only 0.04, but a 30 m
            // target gives 0.055 and takes the point there.
            if ((h + targetM) / d > best) {
                out.HorLon[static_cast<size_t>(a)] = static_cast<float>(lon1 + column / W * (lon2 - lon1));
                out.HorLat[static_cast<size_t>(a)] = static_cast<float>(lat4 + row / H * (lat2 - lat4));
                out.HorDist[static_cast<size_t>(a)] = static_cast<float>(d);
            }
        }
        if (voidMet) {
            out.HorAngle[static_cast<size_t>(a)] = std::numeric_limits<float>::quiet_NaN();
            // Index 360 repeats direction 0 and must not be counted twice. The NaN also stays out
            // of the extremes.
            if (a < 360) ++ext.voids;
            continue;
        }
        const float angle = static_cast<float>(std::atan(best) / kDegToRad);
        out.HorAngle[static_cast<size_t>(a)] = angle;
        if (angle < ext.lowest) ext.lowest = angle;
        if (angle > ext.highest) ext.highest = angle;
    }
    return ext;
}

void TheoreticalHorizon(double eyeM, double& angle) {
    // Written as a negation so that NaN is turned away along with negative heights.
    if (!(eyeM >= 0)) return;
    // The cosine of the dip angle is 1 / q, hence its tangent is sqrt(q * q - 1). An eye at 100 m
    // gives about -0.32 degrees.
    const double q = 1 + eyeM / kTheoreticalEarthRadiusM;
    angle = -std::atan(std::sqrt(q * q - 1)) / kDegToRad;
}

AngleScale AutomaticAngleScale(double lowest, double highest, double theo) {
    AngleScale s;
    const double top = std::max(highest, theo);
    // The extra degree leaves some margin. Lowest -2 and top 5 give span 8, range 10, min -3 and
    // max 7; a span of 10 already takes range 20.
    const double span = top - lowest + 1;
    s.range = std::min(90.0, Int((span + 10) / 10) * 10);
    s.min = Int(lowest - (s.range - span) / 2);
    s.max = s.min + s.range;
    return s;
}

AngleScale ManualAngleScale(std::optional<double> typedMin, std::optional<double> typedMax, double lowest,
                            double highest) {
    AngleScale s;
    s.min = lowest;
    s.max = highest;
    if (typedMin) s.min = std::max(-90.0, std::min(*typedMin, 89.0));
    // The minimum has to be settled first, since the maximum is held above it: typed bounds 95 and
    // 80 become 89 and 89.001.
    if (typedMax) s.max = std::max(s.min + 0.001, std::min(*typedMax, 90.0));
    s.range = s.max - s.min;
    return s;
}

void DrawHorizonPlot(PictureBox& box, const HorizonArrays& h, double theo, const AngleScale& scale) {
    const int left = kHorizonPlotLeft, top = kHorizonPlotTop;
    // The maximum falls on the top edge and the minimum 200 pixels lower. On a scale of -3 to 7
    // the value 2 lands in the middle, at y = 120. Values off the scale land outside the frame.
    auto yOf = [&](double v) { return top + (1 - (v - scale.min) / scale.range) * kPlotHeightPx; };
    box.SetDrawWidth(1);
    // Horizontal grid, labelled left and right of the frame.
    if (scale.range > 0) {
        // Ten steps span the range; the 0.001 lets the last line through despite rounding, and the
        // fixed count bounds the loop.
        for (int k = 0; k <= 1000; ++k) {
            const double v = scale.min + k * (scale.range / 10);
            if (!(v <= scale.max + 0.001)) break;
            const double y = yOf(v);
            box.Line(left, y, left + kPlotWidthPx, y, kGrey);
            const std::string label = FormatSigned(v, "0.00");
            box.SetCurrentY(y - box.TextHeight(label) / 2);
            box.SetCurrentX(left - box.TextWidth(label) - 15);
            box.Print(label, true);
            box.SetCurrentX(left + 395 - box.TextWidth(label));
            box.Print(label);
        }
    }
    const std::string title = L("Ângulo de elevação (graus) versus Azimute do Norte Verdadeiro (graus)");
    box.SetCurrentX(left + 180 - box.TextWidth(title) / 2);
    box.SetCurrentY(top + 220);
    box.Print(title);
    // Vertical grid every 20 degrees of azimuth, labelled below the frame.
    for (int a = 0; a <= 360; a += 20) {
        box.Line(left + a, top, left + a, top + kPlotHeightPx, kGrey);
        const std::string label = FormatSigned(a, "0");
        box.SetCurrentX(left + a - box.TextWidth(label) / 2);
        box.SetCurrentY(top + 205);
        box.Print(label);
    }
    box.SetDrawWidth(2);
    bool below = false;
    for (int a = 0; a <= 360; ++a) {
        // The 0.005 degree tolerance ignores tiny differences: with theo = -0.32, an angle of
        // -0.322 is not marked and -0.33 is.
        if (h.HorAngle[static_cast<size_t>(a)] + 0.005 < theo) {  // false for an azimuth without horizon
            box.PSet(left + a, yOf(theo), kRed);
            below = true;
        }
    }
    if (below) {
        const std::string note = L("Fronteiras do mapa abaixo do horizonte teórico (VERMELHO)");
        box.SetCurrentX(left + 180 - box.TextWidth(note) / 2);
        box.SetCurrentY(0);
        box.Print(note);
    }
    // The line breaks over azimuths without a horizon.
    for (int a = 1; a <= 360; ++a) {
        // Each segment needs both its ends, so a single NaN azimuth removes two segments. Index
        // 360 carries the curve to the right edge.
        const float from = h.HorAngle[static_cast<size_t>(a - 1)], to = h.HorAngle[static_cast<size_t>(a)];
        if (std::isnan(from) || std::isnan(to)) continue;
        box.Line(left + a - 1, yOf(from), left + a, yOf(to), kBlue);
    }
    box.SetDrawWidth(1);
}

std::string HorizonExportText(const HorizonObserver& obs, const HorizonArrays& h, double theo) {
    const std::string tab = "\t", eol = "\r\n";
    const std::string degrees = "(" + DegreeSign + ")";
    std::string text = L("Observar de") + tab + L("Latitude ") + degrees + tab + L("Longitude ") + degrees + tab +
                       L("Altitude (m)") + tab + L("Altura do sensor (m)") + tab + L("Altura do objetivo (m)") + eol;
    text += obs.name + tab + LatToDms(obs.lat) + tab + LonToDms(obs.lon) + tab + FormatSigned(obs.altM, "0000.0") + tab +
            FormatSigned(obs.sensorM, "0000.0") + tab + FormatSigned(obs.targetM, "0000.0") + eol;
    text += L("Azimute ") + " " + degrees + tab + L("Ângulo de elevação ") + " " + degrees + tab + L("Distância (km)") +
            tab + L("Latitude") + tab + L("Longitude") + tab + L("Altitude (m)") + eol;
    for (int a = 0; a < 360; ++a) {
        const size_t i = static_cast<size_t>(a);
        const float angle = h.HorAngle[i];
        float x = 0, y = 0, groundM = 0;
        uint8_t landClass = 0;
        // HorizonArrays holds no altitude, so the ground is looked up again from the stored
        // position.
        LatLonToGridCell(h.HorLon[i], h.HorLat[i], x, y, groundM, 0, landClass);
        // A horizon point over cells without data has no altitude to write.
        float ground = 0;
        const bool noData = MapGroundAt(h.HorLon[i], h.HorLat[i], 0, ground) == Ground::NoData;
        if (std::isnan(angle)) {
            // No horizon: its ray rests on cells without data.
            text += FormatNumber(a, "000") + tab + NoGroundText() + eol;
            continue;
        }
        // An angle below the theoretical horizon is written as the theoretical one: -0.5 with theo
        // = -0.32 becomes -00.320. The sign is written apart, from the unlimited angle, and the
        // number is formatted without one.
        text += FormatNumber(a, "000") + tab + (angle >= 0 ? "+" : "-") +
                FormatNumber(std::fabs(std::max(static_cast<double>(angle), theo)), "00.000") + tab +
                FormatSigned(h.HorDist[i] / 1000.0, "000.000") + tab + LatToDms(h.HorLat[i]) + tab +
                LonToDms(h.HorLon[i]) + tab + (noData ? NoGroundText() : FormatSigned(groundM, "0000.0")) + eol;
    }
    return text;
}

}  // namespace vantrel
