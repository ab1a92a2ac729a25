#include "pathviewer/pathdraw.h"

#include <QAction>
#include <QColor>
#include <QLabel>
#include <QPoint>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "core/waitcursor.h"
#include "pathviewer/Form1.h"
#include "toolkit/picturebox.h"

namespace vantrel::pathview {

std::array<float, kPathPoints> EarthBulge{};
std::array<float, kPathPoints + 1> FresnelRadius{};
std::array<float, kPathPoints> ProfileClearance{};
double MinClearance = 1e20;
double MinClearanceKm = 0;
bool CurveOnTerrain = true;
std::array<bool, 4> FresnelOptions{};
float PlotXMin = 0, PlotXMax = 0;
float PlotYMin = 0, PlotYMax = 0;
int16_t CursorIndex = 0;
std::array<uint32_t, 4> PathColors{};
float HorzScaleChoice = 0;
std::string LineBreak = "\n\r";
Form1* PathWindow = nullptr;

namespace {

// The drawing stops here (a division by zero, a position no pixel can take).
struct DrawStop {};

// Positions beyond this many pixels from the picture count as out of range.
constexpr float kFarPx = 1e8f;

// An unrounded position; DrawStop when it is no usable number.
double At(float v) {
    if (!std::isfinite(v) || std::fabs(v) > kFarPx) throw DrawStop{};
    return v;
}
// A position rounded to a whole pixel, halves to even.
int Px(float v) { return static_cast<int>(RoundHalfEven(At(v))); }

constexpr uint32_t kBeamColour = VbRgb(20, 20, 255);
constexpr uint32_t kBlack = VbRgb(0, 0, 0);
constexpr uint32_t kWhite = VbRgb(255, 255, 255);
constexpr uint32_t kScaleStrip = VbRgb(128, 128, 128);
// Grid lines or distance ticks beyond this count mean a range no picture can show.
constexpr double kMostLines = 100000;

bool Checked(const QAction* a) { return a && a->isChecked(); }

void FillPolygon(PictureBox& box, uint32_t colour, std::initializer_list<QPoint> corners) {
    box.SetFillColor(colour);
    box.GdiPolygon(std::vector<QPoint>(corners));
}

void PrintAt(PictureBox& box, double x, double y, const std::string& text) {
    box.SetCurrentX(x);
    box.SetCurrentY(y);
    box.Print(text, true);
}

// The number of valid points: slot 0, then the slots while distances rise (slot 1 above 0).
int ValidPoints() {
    int n = 1;
    while (n < kPathPoints && ProfileDist[static_cast<size_t>(n)] > ProfileDist[static_cast<size_t>(n - 1)] &&
           ProfileDist[static_cast<size_t>(n)] > 0)
        ++n;
    return n;
}

void DrawAltitudeGrid(PictureBox& box, int n, double lowM, double highM, bool bendTerrain) {
    const double range = PlotYMax - PlotYMin;
    const double limit = std::fabs(PathY(PlotYMax) - PathY(PlotYMin)) / box.TextHeight(std::string("0")) / 4;
    const double step = AltitudeGridStep(range, limit);
    const double first = std::floor(lowM / step) * step;
    const double last = std::floor(highM / step + 0.99) * step;
    if (!std::isfinite(first) || !std::isfinite(last) || (last - first) / step > kMostLines) throw DrawStop{};
    box.SetDrawStyle(draw::Dot);
    box.SetDrawWidth(1);
    box.SetForeColor(PathColors[3]);
    std::vector<QPoint> line(static_cast<size_t>(n) + 1);
    const double x0 = At(PathX(0));
    for (double a = first; a <= last; a += step) {
        const std::string label = " " + FormatPathNumber(a, "0") + " ";
        const double y0 = At(PathY(static_cast<float>(a)));
        PrintAt(box, x0, y0, label);
        line[0] = box.ToDevice(x0, y0);
        double endX = x0, endY = y0;
        for (int k = 0; k < n; ++k) {
            const auto s = static_cast<size_t>(k);
            endX = At(PathX(ProfileDist[s]));
            endY = At(PathY(static_cast<float>(a + (bendTerrain ? EarthBulge[s] : 0.0f))));
            line[s + 1] = box.ToDevice(endX, endY);
        }
        box.GdiPolyline(line);
        PrintAt(box, endX - box.TextWidth(label), endY, label);
    }
}

void DrawBeamAndZones(PictureBox& box, int n, float distKm, float tipA, float tipB) {
    box.SetDrawStyle(draw::Solid);
    box.SetDrawWidth(1);
    // The lines in drawing order: beam, the pairs of the three zones, the free-space line; each
    // keeps its previous end.
    struct ZoneLine {
        bool on;
        double factor;  // of the radius, added to the beam
        uint32_t colour;
        QPoint last;
    };
    std::vector<ZoneLine> lines = {{true, 0, kBeamColour, {}}};
    const double zone[3] = {0.6, 1, 1.414213562};
    for (int z = 0; z < 3; ++z) {
        lines.push_back({FresnelOptions[static_cast<size_t>(z)], -zone[z], kBlack, {}});
        lines.push_back({FresnelOptions[static_cast<size_t>(z)], zone[z], kBlack, {}});
    }
    lines.push_back({FresnelOptions[3], -MinClearance, kBlack, {}});
    const QPoint start(Px(PathX(0)), Px(PathY(tipA)));
    for (ZoneLine& l : lines) l.last = start;
    for (int k = 1; k < n; ++k) {
        const auto s = static_cast<size_t>(k);
        const int p = k + 1;
        const float x = ProfileDist[s];
        const float beam = tipA * (distKm - x) / distKm + tipB * x / distKm;
        const float y = CurveOnTerrain ? beam : beam - EarthBulge[s];
        const float r = FresnelRadius[static_cast<size_t>(p)];
        const int col = Px(PathX(x));
        for (size_t i = 0; i < lines.size(); ++i) {
            ZoneLine& l = lines[i];
            if (!l.on) continue;
            const QPoint to(col, Px(PathY(static_cast<float>(y + l.factor * r))));
            uint32_t colour = l.colour;
            if (i + 1 == lines.size()) colour = p % 2 == 0 ? kWhite : kBlack;
            box.Line(l.last.x(), l.last.y(), to.x(), to.y(), colour);
            l.last = to;
        }
    }
}

void DrawDistanceScale(PictureBox& box, float distKm) {
    const double width = box.ScaleWidth(), height = box.ScaleHeight();
    const double spacing = distKm / width * box.TextWidth(FormatPathNumber(distKm, " 0.0 "));
    const float step = DistanceScaleStep(spacing, HorzScaleChoice);
    box.SetDrawStyle(draw::Solid);
    box.Line(0, height - 16, width, height, kScaleStrip, lineflag::BoxFilled);
    if (distKm / step > kMostLines) throw DrawStop{};
    box.SetForeColor(kBlack);
    for (float x = step; x <= distKm; x += step) {
        const double col = At(PathX(x));
        box.Line(col, height - 16, col, height - 10, kBlack);
        const std::string label = FormatPathNumber(x, step < 1 ? "0.0" : "0");
        PrintAt(box, col - box.TextWidth(label) / 2, height - 10, label);
    }
    box.Print(std::string(" km"), true);
}

}  // namespace

std::string FormatPathNumber(double x, const std::string& pattern) {
    const size_t first = pattern.find_first_of("0#.");
    if (first == std::string::npos || first == 0) return FormatNumberLocale(x, pattern);
    return pattern.substr(0, first) + FormatNumberLocale(x, pattern.substr(first));
}

void ClearPathDrawingValues() {
    EarthBulge.fill(0);
    FresnelRadius.fill(0);
    ProfileClearance.fill(0);
}

void ResetPathViewValues() {
    ClearPathDrawingValues();
    MinClearance = 1e20;
    MinClearanceKm = 0;
    CurveOnTerrain = true;
    FresnelOptions = {};
    PlotXMin = PlotXMax = PlotYMin = PlotYMax = 0;
    CursorIndex = 0;
    PathColors = {VbRgb(100, 50, 20), VbRgb(170, 110, 40), VbRgb(110, 210, 255), VbRgb(80, 80, 80)};
    HorzScaleChoice = 0;
    LineBreak = "\n\r";
}

float PathX(float distanceKm) {
    const double w = PathWindow ? PathWindow->Picture1->ScaleWidth() : 0;
    return static_cast<float>((distanceKm - PlotXMin) * (w - 6) / (PlotXMax - PlotXMin) + 2);
}

float PathY(float altitudeM) {
    const double h = PathWindow ? PathWindow->Picture1->ScaleHeight() : 0;
    return static_cast<float>((PlotYMax - altitudeM) * (h - 18) / (PlotYMax - PlotYMin) + 2);
}

uint32_t LandCoverColor(uint8_t landClass) {
    static constexpr uint32_t kColours[15] = {
        VbRgb(0, 0, 0),       VbRgb(1, 100, 0),     VbRgb(1, 130, 0),     VbRgb(151, 191, 71),
        VbRgb(2, 220, 0),     VbRgb(0, 255, 0),     VbRgb(146, 174, 47),  VbRgb(220, 206, 0),
        VbRgb(255, 173, 0),   VbRgb(255, 251, 195), VbRgb(140, 72, 9),    VbRgb(247, 165, 255),
        VbRgb(255, 199, 174), VbRgb(0, 255, 255),   VbRgb(255, 0, 0)};
    return landClass < 15 ? kColours[landClass] : VbRgb(128, 128, 128);
}

double FreeSpaceLossDb(double frequencyGHz, double distanceKm) {
    return 92.4 + 20 * std::log10(frequencyGHz) + 20 * std::log10(distanceKm);
}

float DistanceScaleStep(double spacingKm, float choice) {
    static constexpr float kSteps[] = {0.1f, 0.2f, 0.5f, 1, 2, 5, 10, 20, 50, 100, 200};
    float step = 500;
    for (float s : kSteps)
        if (1.01 * s > spacingKm) {
            step = s;
            break;
        }
    if (choice == 1) step = 1;
    if (choice == 2) step = 5;
    if (choice == 3) step = 10;
    return step;
}

double AltitudeGridStep(double rangeM, double limit) {
    for (int e = 3; e >= 0; --e)
        for (int m : {5, 2, 1}) {
            const double step = m * std::pow(10.0, e);
            if (rangeM / step > limit) return step;
        }
    return 1;
}

void DrawPath() {
    if (!PathWindow) return;
    Form1& w = *PathWindow;
    PictureBox& box = *w.Picture1;
    WaitCursor busy;
    try {
        box.Cls();
        for (QLabel* l : {w.Label1[1], w.Label1[2], w.Label2, w.Label3}) l->hide();
        box.LineCtl(1).visible = false;
        box.UpdateOverlays();
        CurveOnTerrain = Checked(w.menu32[1]);
        for (size_t i = 0; i < 4; ++i) FresnelOptions[i] = Checked(w.menu31[i + 1]);
        const bool landCover = Checked(w.menu3[8]);

        // Valid points and the path's values.
        const int n = ValidPoints();
        if (n < 3) return;
        const auto last = static_cast<size_t>(n - 1);
        const float distKm = ProfileDist[last];
        EndAltitude = {ProfileAlt[0], ProfileAlt[last]};
        const float tipA = EndAltitude[0] + EndHeight[0], tipB = EndAltitude[1] + EndHeight[1];
        float lowM = std::min(tipA, tipB), highM = std::max(tipA, tipB);
        PlotYMin = ProfileAlt[0];
        PlotYMax = std::max(tipA, tipB);
        const auto beamAt = [&](float x) { return tipA * (distKm - x) / distKm + tipB * x / distKm; };
        const float bulgeFactor = static_cast<float>(1 / 12.75 / EarthFactor);
        const double zoneFactor = (1 / static_cast<double>(distKm) / PathFrequency / 1000) / (0.001827906 * 0.001827906);
        MinClearance = 1e20;
        EarthBulge.fill(0);
        FresnelRadius.fill(0);

        // Inner points: bulge, altitude range, Fresnel radius, clearance on the true geometry.
        for (int i = 1; i <= n - 2; ++i) {
            const auto s = static_cast<size_t>(i);
            const float x = ProfileDist[s], d = distKm - x;
            EarthBulge[s] = d * x * bulgeFactor;
            lowM = std::min(lowM, ProfileAlt[s]);
            const float c = ProfileAlt[s] + ProfileClutter[s];
            highM = std::max(highM, c);
            const float bottom = CurveOnTerrain ? c : std::min(c, beamAt(x) - EarthBulge[s]);
            PlotYMin = std::min(PlotYMin, bottom);
            const float top = CurveOnTerrain ? c + EarthBulge[s] : c;
            PlotYMax = std::max(PlotYMax, top);
            const float t = ProfileAlt[s] + EarthBulge[s] + (landCover ? ProfileClutter[s] : 0.0f);
            FresnelRadius[s + 1] = static_cast<float>(std::sqrt(d * x * zoneFactor));
            ProfileClearance[s] = (beamAt(x) - t) / FresnelRadius[s + 1];
            if (ProfileClearance[s] < MinClearance) {
                MinClearance = ProfileClearance[s];
                MinClearanceKm = x;
            }
        }

        // Altitude range by the vertical scale (the first checked item).
        const double halfHeightM = box.ScaleHeight() / box.ScaleWidth() * distKm * 500;
        int scale = 1;
        while (scale <= 6 && !Checked(w.menu33[static_cast<size_t>(scale)])) ++scale;
        if (scale <= 1 || scale > 6) {
            const double s = std::max(halfHeightM / 50, static_cast<double>(PlotYMax - PlotYMin));
            PlotYMin = static_cast<float>(PlotYMin - 0.2 * s);
            PlotYMax = static_cast<float>(PlotYMin + 1.75 * s);
        } else {
            static constexpr double kRatio[7] = {0, 0, 1, 10, 20, 50, 100};
            const double h = halfHeightM / kRatio[scale], mid = (tipA + tipB) / 2.0;
            PlotYMax = static_cast<float>(mid + h);
            PlotYMin = static_cast<float>(mid - h);
        }

        box.ScalePixels();
        box.SetFillStyle(draw::FillSolid);
        box.SetDrawStyle(draw::TransparentPen);
        PlotXMin = 0;
        PlotXMax = distKm;

        // Sky, earth band and terrain, column after column to the right edge.
        const int bottomRow = Px(PathY(PlotYMin)), topRow = Px(PathY(PlotYMax)) - 1;
        int prevCol = 0, prevEarth = bottomRow, prevTerrain = Px(PathY(ProfileAlt[0]));
        for (int k = 0; k <= n; ++k) {
            int col = static_cast<int>(box.ScaleWidth()) - 1, earth = prevEarth, terrain = prevTerrain;
            if (k < n) {
                const auto s = static_cast<size_t>(k);
                const float b = CurveOnTerrain ? EarthBulge[s] : 0.0f;
                col = Px(PathX(ProfileDist[s]));
                earth = Px(PathY(PlotYMin + b));
                terrain = Px(PathY(b + ProfileAlt[s]));
            }
            FillPolygon(box, PathColors[2], {{prevCol, prevTerrain}, {col, terrain}, {col, topRow}, {prevCol, topRow}});
            FillPolygon(box, PathColors[0], {{prevCol, bottomRow}, {col, bottomRow}, {col, earth}, {prevCol, prevEarth}});
            FillPolygon(box, PathColors[1], {{col, earth}, {prevCol, prevEarth}, {prevCol, prevTerrain}, {col, terrain}});
            prevCol = col;
            prevEarth = earth;
            prevTerrain = terrain;
        }

        // Land-cover bars on the inner points with a class.
        for (int i = 1; i <= n - 2; ++i) {
            const auto s = static_cast<size_t>(i);
            if (ProfileClass[s] == 0) continue;
            const float h = (CurveOnTerrain ? EarthBulge[s] : 0.0f) + ProfileAlt[s];
            const int left = Px(PathX(ProfileDist[s]) - 1), right = left + 2;
            const int lower = Px(PathY(h) + 1), upper = Px(PathY(h + ProfileClutter[s]));
            FillPolygon(box, LandCoverColor(ProfileClass[s]), {{left, lower}, {right, lower}, {right, upper}, {left, upper}});
        }

        if (Checked(w.menu35[3])) DrawAltitudeGrid(box, n, lowM, highM, CurveOnTerrain);
        DrawBeamAndZones(box, n, distKm, tipA, tipB);

        // Antenna masts.
        box.SetDrawStyle(draw::Solid);
        box.Line(At(PathX(0) - 1), At(PathY(EndAltitude[0])), At(PathX(0)), At(PathY(tipA)), kBeamColour,
                 lineflag::BoxFilled);
        box.Line(At(PathX(distKm)), At(PathY(tipB)), At(PathX(distKm) + 1), At(PathY(EndAltitude[1])), kBeamColour,
                 lineflag::BoxFilled);

        // Site and propagation labels.
        const int widthPx = static_cast<int>(box.ScaleWidth());
        if (Checked(w.menu35[1])) {
            for (int end = 0; end < 2; ++end) {
                QLabel* label = w.Label1[static_cast<size_t>(end + 1)];
                const auto e = static_cast<size_t>(end);
                Form1::SetLabelText(label, TrimText(EndName[e]) + LineBreak + "Alt" +
                                               FormatPathNumber(EndAltitude[e], " 0000.0 m") + LineBreak + "Ant" +
                                               FormatPathNumber(EndHeight[e], " 0000.0 m"));
                label->setStyleSheet(QStringLiteral("background-color: %1;").arg(QColor(VbColorToQRgb(PathColors[2])).name()));
                label->move(end == 0 ? 3 : widthPx - label->width() - 4, 3);
                label->show();
            }
        }
        if (Checked(w.menu35[2])) {
            Form1::SetLabelText(w.Label2, FormatPathNumber(distKm, "0.000 km") + LineBreak + "K=" +
                                              FormatPathNumber(EarthFactor, "0.000") + LineBreak +
                                              FormatPathNumber(PathFrequency, "0.000 GHz") + LineBreak +
                                              L("Espaço livre ") +
                                              FormatPathNumber(FreeSpaceLossDb(PathFrequency, distKm), "0.0 dB"));
            w.Label2->setStyleSheet(QStringLiteral("background-color: %1;").arg(QColor(VbColorToQRgb(PathColors[2])).name()));
            w.Label2->move((widthPx - w.Label2->width()) / 2, 3);
            w.Label2->show();
        }

        DrawDistanceScale(box, distKm);
        box.Refresh();
        PathCursor(static_cast<float>(MinClearanceKm), 2);
    } catch (const DrawStop&) {
        box.Refresh();
    } catch (const OverflowError&) {
        box.Refresh();
    }
}

}  // namespace vantrel::pathview
