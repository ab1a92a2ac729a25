/*
 * Fills the shared path arrays for one pair of units, derives the link budget and antenna tips
 * from them and paints the result in layers. DrawPathProfile runs the steps in a fixed order:
 * BuildLinkProfile leaves the profile and a cleared PathLoss, ComputeLinkProfileModel sets
 * Propagation and the tips, and PaintPathProfile reads all of these. Painting sets the plot
 * mapping first, because PlotX and PlotY convert through it. The state passes through globals, so
 * each run replaces the previous link's values.
 */
#include "link/profiledraw.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "link/dbprofile.h"
#include "link/linkbudget.h"
#include "link/linklines.h"
#include "link/pointlink.h"
#include "link/propagation.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "toolkit/picturebox.h"

namespace vantrel {

double TipAltitudeA = 0, TipAltitudeB = 0;
float WorstClearance = 1e12f, WorstClearanceKm = 0;
// The ranges start non-zero so that PlotX and PlotY do not divide by zero before the first
// drawing.
float PlotAltMin = 0, PlotAltMax = 1, PlotHeightPx = 1, PlotWidthPx = 1, PlotIndexMin = 0, PlotIndexMax = 1;

namespace {

constexpr uint32_t kEarth = VbRgb(130, 80, 50);
constexpr uint32_t kTerrain = VbRgb(200, 140, 70);
constexpr uint32_t kClutter = VbRgb(120, 120, 120);
constexpr uint32_t kSky = VbRgb(160, 190, 205);
constexpr uint32_t kFresnel = VbRgb(233, 233, 233);
constexpr uint32_t kMast = VbRgb(128, 0, 128);
constexpr uint32_t kGreen = VbRgb(0, 255, 0);
constexpr uint32_t kYellow = VbRgb(255, 255, 0);
constexpr uint32_t kRed = VbRgb(255, 0, 0);
constexpr uint32_t kBlack = 0;
// Surface refractivity of a link without network, N-units.
constexpr double kDefaultRefractivity = 301;
// First Fresnel radius: 547.07 sqrt(d1 d2 / (D f)) m with D in km and f in MHz, that is
// sqrt(x (1 - x) D / f) / 0.001827906 for the fraction x of the path.
constexpr double kFresnelFactor = 0.001827906;

bool ValidUnit(int16_t u) { return u >= 1 && u < static_cast<int>(Units.size()); }

// A whole pixel, halves to even; far or non-finite values are held inside the painter's range.
int Px(double v) {
    if (!std::isfinite(v)) return 0;
    // The clamp comes before the cast, because converting a double outside the range of int is
    // undefined.
    return static_cast<int>(RoundHalfEven(std::clamp(v, -1.0e6, 1.0e6)));
}

bool Finite(double a, double b, double c = 0, double d = 0) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Line in pixel scale, only with finite ends.
void PlotLine(PictureBox& box, double x1, double y1, double x2, double y2, uint32_t colour) {
    if (Finite(x1, y1, x2, y2)) box.Line(x1, y1, x2, y2, colour);
}

void PlotLineTo(PictureBox& box, double x2, double y2, uint32_t colour) {
    if (Finite(box.CurrentX(), box.CurrentY(), x2, y2)) box.LineFromCurrent(x2, y2, colour);
}

// The quadrilateral between points i - 1 and i from the lower to the upper altitudes (pixels).
void Column(PictureBox& box, std::vector<QPoint>& quad, int x0, int x1, int yLow0, int yHigh0, int yLow1,
            int yHigh1, uint32_t colour) {
    // The corners run around the outline (low left, high left, high right, low right), so the
    // polygon does not cross itself. The caller's vector must already hold four points.
    quad[0] = QPoint(x0, yLow0);
    quad[1] = QPoint(x0, yHigh0);
    quad[2] = QPoint(x1, yHigh1);
    quad[3] = QPoint(x1, yLow1);
    box.SetFillColor(colour);
    box.GdiPolygon(quad);
}

}  // namespace

float PlotY(float h) {
    // With altitudes 100 to 204 on a box 500 px high, 100 m lands at 490, 152 m at about 249.6 and
    // 204 m at about 9.2.
    return static_cast<float>((0.98 - (h - PlotAltMin) / (PlotAltMax - PlotAltMin) / 1.04) * PlotHeightPx);
}

float PlotX(float i) {
    // With n = 100 on a box 1010 px wide, index 0 lands at 5.05, 50 at 505.05 and 100 at 1005.05.
    return static_cast<float>(((i - PlotIndexMin) / (PlotIndexMax - PlotIndexMin) / 1.01 + 0.005) * PlotWidthPx);
}

int16_t BuildLinkProfile(int16_t unitA, int16_t unitB, int16_t net) {
    if (!ValidUnit(unitA) || !ValidUnit(unitB)) return 0;
    const UnitRecord& ua = Units[static_cast<size_t>(unitA)];
    const UnitRecord& ub = Units[static_cast<size_t>(unitB)];
    int n = 0;
    if (ElevDataMode != 0) {
        // The count is read back from this element, so the previous profile's count must not
        // remain in it.
        PathProfile[1] = 0;
        // The database builder gets antenna altitudes above sea level, hence the unit's own
        // elevation is added to its antenna height.
        const double altA = MemberAntennaHeight(net, unitA) + static_cast<double>(ua.Elev);
        const double altB = MemberAntennaHeight(net, unitB) + static_cast<double>(ub.Elev);
        if (BuildDatabaseProfile(ua.Lat, ua.Lon, altA, ub.Lat, ub.Lon, altB, 0, pflmode::Profile)) {
            const double v = PathProfile[1];
            // A non-finite count means no profile. The upper limit of 2002 keeps the last point at
            // element 2005, the end of the arrays.
            n = std::isfinite(v) ? static_cast<int>(RoundHalfEven(std::clamp(v, 0.0, double(kMaxPathIntervals)))) : 0;
        }
    } else {
        n = BuildPathProfile(unitA, unitB);
    }
    if (n <= 1) return static_cast<int16_t>(std::max(n, 0));
    // The end samples give way to the units' own elevations after building, so PathElevMin and
    // PathElevMax may not cover them; PaintPathProfile therefore adds both ends to its scale.
    PathProfile[3] = ua.Elev;
    PathProfile[static_cast<size_t>(n) + 3] = ub.Elev;
    // When the model does not run, nothing else here clears the losses, and the level line would
    // be coloured by those of an earlier link.
    std::fill(PathLoss.begin(), PathLoss.end(), 0.0);
    return static_cast<int16_t>(n);
}

void ComputeLinkProfileModel(int16_t unitA, int16_t unitB, int16_t net, bool runModel) {
    const int n = static_cast<int>(RoundHalfEven(PathProfile[1]));
    if (net == 0) {
        // Only these three fields are set without a network. The others keep what an earlier link
        // left, which is why painting tests net before it uses the frequency or the horizon
        // values.
        Propagation.HeightA = DefaultHeightA;
        Propagation.HeightB = DefaultHeightB;
        Propagation.Refractivity = kDefaultRefractivity;
    } else {
        // The budget is needed even without a model run: the tips below read the heights in
        // Propagation, and painting reads its frequency and refractivity.
        SetLinkBudget(unitA, unitB, net);
        if (runModel) ComputeLinkMargin(unitA, unitB, net, 0);
    }
    TipAltitudeA = Propagation.HeightA + PathProfile[3];
    TipAltitudeB = Propagation.HeightB + PathProfile[static_cast<size_t>(std::clamp(n, 0, kMaxPathIntervals)) + 3];
    // A height at or above the threshold already counts as an altitude, so no ground is added:
    // with a threshold of 10000, a height of 12000 over ground at 300 gives a tip at 12000. A
    // threshold of 0 or less turns this off.
    if (FixedElevThreshold > 0) {
        if (static_cast<float>(Propagation.HeightA) >= FixedElevThreshold) TipAltitudeA = Propagation.HeightA;
        if (static_cast<float>(Propagation.HeightB) >= FixedElevThreshold) TipAltitudeB = Propagation.HeightB;
    }
}

// Expects the profile and the tips of the same pair from the two earlier steps. It only ever
// lowers WorstClearance, so the caller resets that first.
uint32_t PaintPathProfile(PictureBox& box, int16_t unitA, int16_t unitB, int16_t net, int n, bool withLevel) {
    // At least two intervals keep the divisions by n valid and leave one inner point.
    n = std::clamp(n, 2, kMaxPathIntervals);
    const auto P = [](int i) { return PathProfile[static_cast<size_t>(3 + i)]; };

    // Box settings and plot mapping.
    box.ScalePixels();
    box.SetFillStyle(draw::FillSolid);
    // The polygons are drawn without an outline, so that no borders show between neighbouring
    // columns.
    box.SetDrawStyle(draw::TransparentPen);
    box.SetDrawMode(draw::CopyPen);
    box.SetDrawWidth(1);
    PlotHeightPx = static_cast<float>(box.PixelHeight());
    PlotWidthPx = static_cast<float>(box.PixelWidth());
    PlotIndexMin = 0;
    PlotIndexMax = static_cast<float>(n);

    // Vertical scale with room for the bulge, over the samples with terrain data only.
    float elevMin = PathElevMin, elevMax = PathElevMax;
    if (PathVoidSamples > 0) {
        double lo = 1e30, hi = -1e30;
        for (int i = 0; i <= n; ++i) {
            if (PathSampleVoid[static_cast<size_t>(3 + i)] != 0) continue;
            lo = std::min(lo, P(i));
            hi = std::max(hi, P(i) + GetClutterHeight(PathLandCover[static_cast<size_t>(3 + i)]));
        }
        // If every sample is void, lo stays above hi and the builder's limits remain in use.
        if (lo <= hi) elevMin = static_cast<float>(lo), elevMax = static_cast<float>(hi);
    }
    // Both ends count even when their samples are void, because they hold the units' own
    // elevations by now.
    PlotAltMin = static_cast<float>(std::min({P(0), P(n), static_cast<double>(elevMin)}));
    PlotAltMax = static_cast<float>(std::max({TipAltitudeA, TipAltitudeB, static_cast<double>(elevMax)}));
    // Nearly flat ground gets 50 m more on top, so that small steps are not stretched over the
    // whole box: terrain from 100 to 120 m with the higher tip at 130 m gives 180 m here.
    if (elevMax - elevMin < 50) PlotAltMax += 50;
    // 1 / (12.75 k), k the effective earth-radius factor 1 / (1 - 0.04665 exp(Ns / 179.3)).
    const double c = (1 - 0.04665 * std::exp(Propagation.Refractivity / 179.3)) / 12.75;
    // This is four times the bulge at mid-path, since x (1 - x) peaks at 1/4. At Ns 301 a 50 km
    // path gives about 147 m, so the middle rises by about 37 m.
    const double bulgeM = PathDistanceKm * PathDistanceKm * c;
    PlotAltMax = static_cast<float>(PlotAltMax + bulgeM / 4);
    // The range grows upward only, leaving sky over the link: 100 to 200 m becomes 100 to 275 m.
    PlotAltMax = PlotAltMin + (PlotAltMax - PlotAltMin) * 1.75f;
    // The negated test also catches a NaN, which a plain "less or equal" would let through.
    if (!(PlotAltMax > PlotAltMin)) PlotAltMax = PlotAltMin + 1;   // a degenerate profile keeps a usable scale

    // Ground layers, one column per interval.
    auto X = [](double i) { return static_cast<double>(PlotX(static_cast<float>(i))); };
    auto Y = [](double h) { return static_cast<double>(PlotY(static_cast<float>(h))); };
    // The bulge is 0 at both ends, so masts and tips need no correction for it.
    auto bulge = [&](int i) { return double(i) / n * (1 - double(i) / n) * bulgeM; };
    auto clutter = [&](int i) {
        // The ends carry no clutter, as the antennas stand there.
        return (i > 0 && i < n) ? static_cast<double>(GetClutterHeight(PathLandCover[static_cast<size_t>(3 + i)])) : 0.0;
    };
    PathCurved[3] = P(0);
    std::vector<QPoint> quad(4);
    const int yBase = Px(Y(PlotAltMin));
    int xPrev = Px(X(0));
    int yCurvedBasePrev = Px(Y(PlotAltMin + bulge(0)));
    int yCurvedPrev = Px(Y(P(0)));
    int yTopPrev = yCurvedPrev;
    // Samples without terrain data: the ground breaks over the intervals that touch them (the
    // placeholder they hold is no terrain to draw), and the gap is named.
    const bool voids = PathVoidSamples > 0;
    auto voidAt = [&](int i) { return voids && PathSampleVoid[static_cast<size_t>(3 + i)] != 0; };
    std::vector<std::pair<int, int>> gaps;  // pixel spans of the broken ground
    for (int i = 1; i <= n; ++i) {
        const double curved = P(i) + bulge(i);
        // Stored before the void test, because the clearance, the land-cover marks and the level
        // line read PathCurved later on.
        PathCurved[static_cast<size_t>(3 + i)] = curved;
        const int x = Px(X(i));
        const int yCurvedBase = Px(Y(PlotAltMin + bulge(i)));
        const int yCurved = Px(Y(curved));
        const int yTop = Px(Y(curved + clutter(i)));
        if (voidAt(i - 1) || voidAt(i)) {
            Column(box, quad, xPrev, x, yBase, i == 1 ? Px(Y(PlotAltMax)) : 0, yBase, 0, kSky);
            // Adjoining broken intervals share a pixel edge and merge. A single void at point 5
            // breaks the intervals 4-5 and 5-6, yet makes one gap with one label.
            if (!gaps.empty() && gaps.back().second == xPrev) gaps.back().second = x;
            else gaps.emplace_back(xPrev, x);
        } else {
            // The layers stack upward: earth to the bulged base line, terrain to the ground, then
            // clutter, then sky. Each starts at the rounded pixel where the one below ends, so no
            // seam opens.
            Column(box, quad, xPrev, x, yBase, yCurvedBasePrev, yBase, yCurvedBase, kEarth);
            Column(box, quad, xPrev, x, yCurvedBasePrev, yCurvedPrev, yCurvedBase, yCurved, kTerrain);
            Column(box, quad, xPrev, x, yCurvedPrev, yTopPrev, yCurved, yTop, kClutter);
            Column(box, quad, xPrev, x, yTopPrev, i == 1 ? Px(Y(PlotAltMax)) : 0, yTop, 0, kSky);
        }
        xPrev = x;
        yCurvedBasePrev = yCurvedBase;
        yCurvedPrev = yCurved;
        yTopPrev = yTop;
    }

    // Each gap says "sem dados" near the foot of the picture, in red.
    if (!gaps.empty()) {
        const std::string text = L("sem dados");
        const double w = box.TextWidth(text), h = box.TextHeight(text);
        for (const auto& [x0, x1] : gaps) {
            box.SetForeColor(kRed);
            // The label is centred on its gap but held at the left edge of the box when the gap is
            // narrower than the text.
            box.SetCurrentX(std::max(0.0, (x0 + x1) / 2.0 - w / 2));
            box.SetCurrentY(std::max(0.0, yBase - 2 * h));
            box.Print(text, false);
            box.SetForeColor(kBlack);
        }
    }

    // Land-cover marks.
    if (LandcoverOn) {
        for (int i = 1; i < n; ++i) {
            if (voidAt(i)) continue;
            const int cls = PathLandCover[static_cast<size_t>(3 + i)];
            const double t = PathCurved[static_cast<size_t>(3 + i)];
            const double u = t + GetClutterHeight(cls);
            // Classes without clutter height get no mark, and neither does a NaN height.
            if (!(u > t)) continue;
            const int xc = Px(X(i));
            const int yT = Px(Y(t)), yU = Px(Y(u)), yM = Px(Y((t + u) / 2));
            // The half width is half the smaller of the point spacing and a third of the mark's
            // height, but at least 2 px: spacing 12 and height 30 give 5.
            const double w = std::max(2.0, std::min(X(i + 0.5) - X(i - 0.5), (yT - yU) / 3.0) / 2);
            quad[0] = QPoint(xc, yT);
            quad[1] = QPoint(Px(xc - w), yM);
            quad[2] = QPoint(xc, yU);
            quad[3] = QPoint(Px(xc + w), yM);
            box.SetFillColor(GetLandCoverColor(cls));
            box.GdiPolygon(quad);
        }
    }

    // The polygons used the transparent pen; the lines from here on need a visible one.
    box.SetDrawStyle(draw::Solid);
    box.SetDrawWidth(1);

    // Fresnel zones and the clearance, with a network of usable frequency.
    const double freqMHz = Propagation.Frequency;
    if (net > 0 && std::isfinite(freqMHz) && freqMHz > 0 && std::isfinite(PathDistanceKm)) {
        float prevR[3] = {0, 0, 0};
        double prevL = TipAltitudeA;
        for (int i = 1; i <= n; ++i) {
            const double x = double(i) / n;
            // For 10 km at 1000 MHz the middle gives 0.05 / 0.001827906, about 27.4 m. The second
            // and third zones are wider by the roots of 2 and 3, about 38.7 and 47.4 m.
            const float r1 = static_cast<float>(std::sqrt((1 - x) * x * PathDistanceKm / freqMHz) / kFresnelFactor);
            const float r[3] = {r1, static_cast<float>(r1 * std::sqrt(2.0)), static_cast<float>(r1 * std::sqrt(3.0))};
            // The beam is a straight line between the tips because the terrain, not the ray,
            // carries the earth's curvature.
            const double L = TipAltitudeA * (1 - x) + TipAltitudeB * x;
            for (int z = 0; z < 3; ++z) {
                PlotLine(box, X(i - 1), Y(prevL - prevR[z]), X(i), Y(L - r[z]), kFresnel);
                PlotLine(box, X(i - 1), Y(prevL + prevR[z]), X(i), Y(L + r[z]), kFresnel);
                prevR[z] = r[z];
            }
            prevL = L;
            // The radius is 0 at the ends, where the division below would fail.
            if (x > 0 && x < 1 && r1 > 0) {
                const float clearance = static_cast<float>((L - PathCurved[static_cast<size_t>(3 + i)]) / r1);
                // The strict comparison keeps the point nearest A among equals and passes over a
                // NaN.
                if (clearance < WorstClearance) {
                    WorstClearance = clearance;
                    WorstClearanceKm = static_cast<float>(x * PathDistanceKm);
                }
            }
        }
    }

    // Mast of A.
    box.SetDrawWidth(2);
    // Drawn from tip to ground, because the level line continues from the box's current point and
    // has to start at the ground.
    PlotLine(box, X(0), Y(TipAltitudeA), X(0), Y(P(0)), kMast);

    // Received-level line: the level a receiver standing at each point would get.
    const int green = NetStyle[1] & 127, yellow = NetStyle[0] & 127;
    auto colourAt = [&](int i) {
        if (!withLevel) return kClutter;  // no level: the line in grey
        double level = 0;
        if (net > 0) {
            // Both antenna gains are taken anew for each point, as the ray angles change with the
            // point's position and height.
            level = NominalSystemGainAB +
                    MemberAntennaGain(net, unitA, static_cast<float>(AzimuthAB), static_cast<float>(ProfileRayAngle(i, false))) +
                    MemberAntennaGain(net, unitB, static_cast<float>(AzimuthBA), static_cast<float>(ProfileRayAngle(i, true)));
        }
        const double status = Fix(level - PathLoss[static_cast<size_t>(3 + i)]) + 50;
        // With thresholds green 60 and yellow 50, a status of 60 is green, 51 to 59 yellow and 50
        // already red.
        if (status >= green) return kGreen;
        if (status > yellow) return kYellow;
        return kRed;
    };
    uint32_t prevColour = kRed, colour = kRed;
    double yPrev = 0;
    for (int i = 1; i <= n; ++i) {
        colour = colourAt(i);
        const double yi = Px(Y(PathCurved[static_cast<size_t>(3 + i)])) + 1;
        // Each point's colour reaches half an interval to either side, so the first half of this
        // interval takes the previous point's colour. The first interval has no such point and is
        // drawn whole in the colour of point 1.
        if (i > 1) PlotLineTo(box, X(i - 0.5), (yPrev + yi) / 2, prevColour);
        PlotLineTo(box, X(i), yi, colour);
        prevColour = colour;
        yPrev = yi;
    }
    // The last point is B itself, so its colour stands for the whole link.
    const uint32_t linkColour = colour;

    // Mast of B.
    PlotLineTo(box, X(n), Y(TipAltitudeB), kMast);
    box.SetDrawWidth(1);

    // Horizon rays of a path beyond the line of sight (from this path's model run: none without
    // a level).
    if (withLevel && net > 0 && Propagation.LineOfSight == 0) {
        const double D = PathProfile[1] * PathProfile[2];
        // In the bulged picture a ray rises by its horizon angle plus half the effective curvature
        // times the path length.
        const double sA = Propagation.HorizonAngleA + 0.5 * Propagation.EffCurvature * D;
        const double sB = Propagation.HorizonAngleB + 0.5 * Propagation.EffCurvature * D;
        if (std::fabs(sA + sB) > 0) {
            // The rays meet where tip A + sA d equals tip B + sB (D - d). Two tips at 100 m, 40 km
            // apart with both slopes 0.002, give d = 20 km at 140 m altitude.
            const double dKm = (TipAltitudeB - TipAltitudeA + sB * D) / (sA + sB) / 1000;
            const double mx = X(n * dKm / PathDistanceKm), my = Y(sA * dKm * 1000 + TipAltitudeA);
            if (Finite(mx, my)) {
                // The solid black pass lies under the dotted one, so the gaps between coloured
                // dots show black against any background.
                for (int pass = 0; pass < 2; ++pass) {
                    box.SetDrawStyle(pass == 0 ? draw::Solid : draw::Dot);
                    const uint32_t cl = pass == 0 ? kBlack : linkColour;
                    PlotLine(box, X(0), Y(TipAltitudeA), mx, my, cl);
                    PlotLine(box, mx, my, X(n), Y(TipAltitudeB), cl);
                }
            }
        }
    }

    // The beam.
    box.SetDrawStyle(draw::Solid);
    PlotLine(box, X(n), Y(TipAltitudeB), X(0), Y(TipAltitudeA), kBlack);
    box.SetDrawStyle(draw::Dot);
    PlotLine(box, X(0), Y(TipAltitudeA), X(n), Y(TipAltitudeB), linkColour);
    box.SetDrawStyle(draw::Solid);

    DrawLinkLines(unitA, unitB, linkColour);
    box.Refresh();
    box.SetForeColor(kBlack);
    return linkColour;
}

int16_t DrawPathProfile(PictureBox& box, int16_t unitA, int16_t unitB, int16_t net) {
    // Painting only replaces this by smaller values, so without the reset a worse clearance of the
    // previous link would remain.
    WorstClearance = 1e12f;
    WorstClearanceKm = 0;
    box.SetAutoRedraw(true);
    if (frmPic* pic = PictureWindowOfBox(&box)) pic->PicCls();
    else box.Cls();
    const int16_t n = BuildLinkProfile(unitA, unitB, net);
    if (n <= 1) {
        box.Refresh();
        return n;
    }
    try {
        // A profile over samples without data: no model runs over the placeholders.
        const bool withLevel = !VoidsRefuseLevel(PathVoidSamples);
        ComputeLinkProfileModel(unitA, unitB, net, withLevel);
        PaintPathProfile(box, unitA, unitB, net, n, withLevel);
    } catch (const std::exception&) {
        // A failing step leaves what was drawn; the callers read the globals as they are.
        box.Refresh();
    }
    // The count is returned even when no model ran or a step threw, so a value above 1 does not
    // prove that there is a level.
    return n;
}

}  // namespace vantrel
