#include "pathviewer/pathdraw.h"

#include <QAction>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPoint>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

PathDrawStageTimes LastDrawStageTimes;

namespace {
// The picture's scale width and height as the last drawing found them (the picture is drawn
// again at every change of its size).
double g_plotWidth = 0, g_plotHeight = 0;
}  // namespace

namespace {

// The drawing stops here (a division by zero, a position no pixel can take).
struct DrawStop {};

// Milliseconds between laps.
struct StageClock {
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    double Lap() {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        return ms;
    }
};

// Positions beyond this many pixels from the picture count as out of range.
constexpr float kFarPx = 1e8f;

// An unrounded position; DrawStop when it is no usable number.
double At(float v) {
    if (!std::isfinite(v) || std::fabs(v) > kFarPx) throw DrawStop{};
    return v;
}
// A position rounded to a whole pixel, halves to even (the default rounding of nearbyint).
int Px(float v) { return static_cast<int>(std::nearbyint(At(v))); }

constexpr uint32_t kBeamColour = VbRgb(20, 20, 255);
constexpr uint32_t kBlack = VbRgb(0, 0, 0);
constexpr uint32_t kWhite = VbRgb(255, 255, 255);
constexpr uint32_t kScaleStrip = VbRgb(128, 128, 128);
// Grid lines or distance ticks beyond this count mean a range no picture can show.
constexpr double kMostLines = 100000;

bool Checked(const QAction* a) { return a && a->isChecked(); }

// One side of a filled band: its row at the band's left and at its right column.
struct Edge {
    int left, right;
};

// The fill of the profile, band by band between two columns, written straight into the bitmap:
// three four-sided polygons with vertical sides (sky, earth band, terrain, painted in that order),
// each covering in every column the rows from its upper side (in) to its lower side (out), and the
// columns from the left side (in) to the right side (out), as a polygon fill takes them. A band of
// a column or less wide covers nothing. The bands only note their rows per column; Paint writes
// the pixels row after row, in the order the bitmap lies in memory.
class ColumnFill {
public:
    ColumnFill(QImage& img, std::array<QRgb, 3> colours) : img_(img), colours_(colours) {
        const auto w = static_cast<size_t>(std::max(0, img.width()));
        for (auto& band : from_) band.assign(w, 0);
        for (auto& band : length_) band.assign(w, 0);
        for (auto& band : lengthFlipped_) band.assign(w, static_cast<int32_t>(0x80000000u));
    }
    void Step(int colA, int colB, std::array<Edge, 2> sky, std::array<Edge, 2> earth, std::array<Edge, 2> terrain) {
        if (colB <= colA) return;
        const int x0 = std::max(colA, 0), x1 = std::min(colB, img_.width());
        const std::array<Edge, 2>* sides[3] = {&sky, &earth, &terrain};
        const double span = colB - colA;
        for (int x = x0; x < x1; ++x) {
            const double t = (x - colA) / span;
            for (size_t p = 0; p < 3; ++p) {
                const Edge& e1 = (*sides[p])[0];
                const Edge& e2 = (*sides[p])[1];
                const double ra = e1.left + t * (e1.right - e1.left);
                const double rb = e2.left + t * (e2.right - e2.left);
                const int from = std::max(0, static_cast<int>(std::ceil(std::min(ra, rb) - 1e-9)));
                const int to = std::min(img_.height(), static_cast<int>(std::ceil(std::max(ra, rb) - 1e-9)));
                from_[p][static_cast<size_t>(x)] = from;
                length_[p][static_cast<size_t>(x)] = static_cast<uint32_t>(std::max(0, to - from));
                lengthFlipped_[p][static_cast<size_t>(x)] = static_cast<int32_t>(length_[p][static_cast<size_t>(x)] ^ 0x80000000u);
            }
        }
    }
    // A filled rectangle without outline: columns left .. right - 1, rows from the upper to the
    // lower side, the lower one left out (either may be the smaller).
    void Bar(int left, int right, int rowA, int rowB, QRgb colour) {
        const int x0 = std::max(left, 0), x1 = std::min(right, img_.width());
        const int y0 = std::max(std::min(rowA, rowB), 0), y1 = std::min(std::max(rowA, rowB), img_.height());
        const auto stride = static_cast<size_t>(img_.bytesPerLine() / 4);
        uint32_t* bits = reinterpret_cast<uint32_t*>(img_.bits());
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = colour;
    }
    void Paint() {
        const int w = img_.width(), h = img_.height();
        const auto stride = static_cast<size_t>(img_.bytesPerLine() / 4);
        uint32_t* bits = reinterpret_cast<uint32_t*>(img_.bits());
        int top = h, bottom = 0;
        for (size_t p = 0; p < 3; ++p)
            for (int x = 0; x < w; ++x) {
                const auto i = static_cast<size_t>(x);
                if (length_[p][i] == 0) continue;
                top = std::min(top, from_[p][i]);
                bottom = std::max(bottom, from_[p][i] + static_cast<int>(length_[p][i]));
            }
        // Row after row, so that the bitmap is written in the order it lies in memory (a column
        // walk meets a new memory page at every row).
        const int* __restrict f0 = from_[0].data();
        const int* __restrict f1 = from_[1].data();
        const int* __restrict f2 = from_[2].data();
        const uint32_t* __restrict l0 = length_[0].data();
        const uint32_t* __restrict l1 = length_[1].data();
        const uint32_t* __restrict l2 = length_[2].data();
        const uint32_t c0 = colours_[0], c1 = colours_[1], c2 = colours_[2];
        for (int y = top; y < bottom; ++y) {
            uint32_t* __restrict line = bits + static_cast<size_t>(y) * stride;
            int x = 0;
#ifdef __SSE2__
            x = PaintRow4(line, y, w);
#endif
            const auto yy = static_cast<uint32_t>(y);
            // The last polygon painted wins: sky, then earth, then terrain over them.
            for (; x < w; ++x) {
                uint32_t v = line[x];
                v = yy - static_cast<uint32_t>(f0[x]) < l0[x] ? c0 : v;
                v = yy - static_cast<uint32_t>(f1[x]) < l1[x] ? c1 : v;
                v = yy - static_cast<uint32_t>(f2[x]) < l2[x] ? c2 : v;
                line[x] = v;
            }
        }
    }

private:
#ifdef __SSE2__
    // Row y of the columns 0 .. w rounded down to four, four pixels at a time: a pixel takes the
    // colour of the last polygon whose rows hold it. (y - from) < length is compared unsigned, as
    // signed numbers with the top bit flipped. Returns the first column not painted.
    int PaintRow4(uint32_t* line, int y, int w) const {
        const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
        const __m128i yv = _mm_set1_epi32(y);
        __m128i c[3];
        for (size_t p = 0; p < 3; ++p) c[p] = _mm_set1_epi32(static_cast<int>(colours_[p]));
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
            for (size_t p = 0; p < 3; ++p) {
                const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from_[p].data() + x));
                const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lengthFlipped_[p].data() + x));
                const __m128i d = _mm_xor_si128(_mm_sub_epi32(yv, f), flip);
                const __m128i in = _mm_cmplt_epi32(d, l);
                v = _mm_or_si128(_mm_and_si128(in, c[p]), _mm_andnot_si128(in, v));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), v);
        }
        return x;
    }
#endif

    QImage& img_;
    std::array<QRgb, 3> colours_;
    // Per polygon and column: the first row covered and the number of rows.
    std::array<std::vector<int>, 3> from_;
    std::array<std::vector<uint32_t>, 3> length_;
    // The lengths with their top bit flipped, for the signed compare of the vector rows.
    std::array<std::vector<int32_t>, 3> lengthFlipped_;
};

QRgb Rgb(uint32_t colour) { return VbColorToQRgb(colour) | 0xFF000000u; }

// A label's opaque background in a colour.
void SetLabelBack(QLabel* label, uint32_t colour) {
    const QColor c(VbColorToQRgb(colour));
    if (label->palette().color(QPalette::Window) == c) return;
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, c);
    label->setPalette(pal);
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
    // The columns and the bend of every point, the same for each grid line.
    std::vector<int> cols(static_cast<size_t>(n));
    std::vector<float> bend(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const auto s = static_cast<size_t>(k);
        cols[s] = Px(PathX(ProfileDist[s]));
        bend[s] = bendTerrain ? EarthBulge[s] : 0.0f;
    }
    std::vector<QPoint> line;
    line.reserve(static_cast<size_t>(n) + 1);
    // A point on the row of the points before and after it adds nothing to the line's pixels:
    // the grid follows the gentle bulge, so most of its points lie in long runs of one row.
    const auto add = [&line](QPoint p) {
        const size_t m = line.size();
        if (m >= 2 && line[m - 1].y() == p.y() && line[m - 2].y() == p.y())
            line[m - 1] = p;
        else
            line.push_back(p);
    };
    const double x0 = At(PathX(0));
    const double endX = At(PathX(ProfileDist[static_cast<size_t>(n - 1)]));
    for (double a = first; a <= last; a += step) {
        const std::string label = " " + FormatPathNumber(a, "0") + " ";
        const double labelW = box.TextWidth(label);
        AltitudeLabels.leftEndPx = std::max(AltitudeLabels.leftEndPx, static_cast<int>(std::ceil(x0 + labelW)));
        AltitudeLabels.rightStartPx = std::min(AltitudeLabels.rightStartPx, static_cast<int>(std::floor(endX - labelW)));
        const double y0 = At(PathY(static_cast<float>(a)));
        PrintAt(box, x0, y0, label);
        line.clear();
        line.push_back(QPoint(Px(static_cast<float>(x0)), Px(static_cast<float>(y0))));
        double endY = y0;
        for (int k = 0; k < n; ++k) {
            const auto s = static_cast<size_t>(k);
            endY = At(PathY(static_cast<float>(a + bend[s])));
            add(QPoint(cols[s], Px(static_cast<float>(endY))));
        }
        // Segment by segment: each leaves out its end point, so the joints are drawn once.
        box.GdiMoveTo(line[0].x(), line[0].y());
        for (size_t i = 1; i < line.size(); ++i) box.GdiLineTo(line[i].x(), line[i].y());
        PrintAt(box, endX - box.TextWidth(label), endY, label);
    }
}

void Segment(PictureBox& box, QPoint a, QPoint b, uint32_t colour) {
    if (a == b) return;
    box.SetForeColor(colour);
    box.GdiMoveTo(a.x(), a.y());
    box.GdiLineTo(b.x(), b.y());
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
        QPoint last;  // the line's end so far
        QPoint from;  // where its part not drawn yet begins
    };
    std::vector<ZoneLine> lines = {{true, 0, kBeamColour, {}, {}}};
    const double zone[3] = {0.6, 1, 1.414213562};
    for (int z = 0; z < 3; ++z) {
        lines.push_back({FresnelOptions[static_cast<size_t>(z)], -zone[z], kBlack, {}, {}});
        lines.push_back({FresnelOptions[static_cast<size_t>(z)], zone[z], kBlack, {}, {}});
    }
    lines.push_back({FresnelOptions[3], -MinClearance, kBlack, {}, {}});
    const QPoint start(Px(PathX(0)), Px(PathY(tipA)));
    for (ZoneLine& l : lines) l.last = l.from = start;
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
            if (i + 1 == lines.size()) {
                // The free-space line changes colour at every point.
                Segment(box, l.last, to, p % 2 == 0 ? kWhite : kBlack);
                l.last = to;
                continue;
            }
            // A run along one row is drawn as one segment: a segment leaves out its end point,
            // so the pixels are those of drawing each piece.
            if (to.y() == l.last.y() && l.from.y() == l.last.y()) {
                l.last = to;
                continue;
            }
            Segment(box, l.from, l.last, l.colour);
            l.from = l.last;
            l.last = to;
        }
    }
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].on) Segment(box, lines[i].from, lines[i].last, lines[i].colour);
}

void DrawDistanceScale(PictureBox& box, float distKm) {
    const double width = box.ScaleWidth(), height = box.ScaleHeight();
    const double spacing = distKm / width * box.TextWidth(FormatPathNumber(distKm, " 0.0 "));
    const float step = DistanceScaleStep(spacing, HorzScaleChoice);
    box.SetDrawStyle(draw::Solid);
    box.Line(0, height - 16, width, height, kScaleStrip, lineflag::BoxFilled);
    if (distKm / step > kMostLines) throw DrawStop{};
    box.SetForeColor(kBlack);
    const DistanceScalePlan plan =
        PlanDistanceScale(distKm, step, width, [&box](const std::string& t) { return box.TextWidth(t); });
    for (double col : plan.ticks) {
        At(static_cast<float>(col));
        box.Line(col, height - 16, col, height - 10, kBlack);
    }
    for (const DistanceScalePlan::Label& label : plan.labels) PrintAt(box, label.left, height - 10, label.text);
    PrintAt(box, plan.unitLeft, height - 10, plan.unit);
}

}  // namespace

std::string FormatPathNumber(double x, const std::string& pattern) {
    const size_t first = pattern.find_first_of("0#.");
    if (first == std::string::npos || first == 0) return FormatNumberLocale(x, pattern);
    return pattern.substr(0, first) + FormatNumberLocale(x, pattern.substr(first));
}

AltitudeLabelColumns AltitudeLabels;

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
    return static_cast<float>((distanceKm - PlotXMin) * (g_plotWidth - 6) / (PlotXMax - PlotXMin) + 2);
}

float PathY(float altitudeM) {
    return static_cast<float>((PlotYMax - altitudeM) * (g_plotHeight - 18) / (PlotYMax - PlotYMin) + 2);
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
    // The model's free-space loss, 32.45 + 20 log10 f (MHz) + 20 log10 d (km), with f in GHz.
    return 92.45 + 20 * std::log10(frequencyGHz) + 20 * std::log10(distanceKm);
}

DistanceScalePlan PlanDistanceScale(float distKm, float step, double widthPx,
                                    const std::function<double(const std::string&)>& textWidth) {
    DistanceScalePlan plan;
    plan.unit = " km";
    const double unitW = textWidth(plan.unit);
    for (float x = step; x <= distKm; x += step) {
        const double col = PathX(x);
        plan.ticks.push_back(col);
        const std::string text = FormatPathNumber(x, step < 1 ? "0.0" : "0");
        const double w = textWidth(text);
        plan.labels.push_back({col - w / 2, w, text});
    }
    // The unit follows the last label shown, wholly inside the picture: labels at the right end
    // that leave it no room are left out (their ticks stay).
    while (!plan.labels.empty() && plan.labels.back().left + plan.labels.back().width + unitW > widthPx)
        plan.labels.pop_back();
    plan.unitLeft = plan.labels.empty() ? 2.0 : plan.labels.back().left + plan.labels.back().width;
    if (plan.labels.empty() && plan.unitLeft + unitW > widthPx) plan.unitLeft = std::max(0.0, widthPx - unitW);
    plan.unitWidth = unitW;
    return plan;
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
        AltitudeLabels = {};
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

        g_plotWidth = box.ScaleWidth();
        g_plotHeight = box.ScaleHeight();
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

        StageClock clock;
        // Sky, earth band and terrain, column after column to the right edge.
        const int bottomRow = Px(PathY(PlotYMin)), topRow = Px(PathY(PlotYMax)) - 1;
        ColumnFill fill(box.image(), {Rgb(PathColors[2]), Rgb(PathColors[0]), Rgb(PathColors[1])});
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
            // The sky from the terrain line up to the top row, the earth band from the bottom row
            // up to the earth line, the terrain between the earth and the terrain lines.
            fill.Step(prevCol, col, {Edge{prevTerrain, terrain}, Edge{topRow, topRow}},
                      {Edge{bottomRow, bottomRow}, Edge{prevEarth, earth}},
                      {Edge{prevEarth, earth}, Edge{prevTerrain, terrain}});
            prevCol = col;
            prevEarth = earth;
            prevTerrain = terrain;
        }
        fill.Paint();
        LastDrawStageTimes.fillMs = clock.Lap();

        // Land-cover bars on the inner points with a class.
        for (int i = 1; i <= n - 2; ++i) {
            const auto s = static_cast<size_t>(i);
            if (ProfileClass[s] == 0) continue;
            const float h = (CurveOnTerrain ? EarthBulge[s] : 0.0f) + ProfileAlt[s];
            const int left = Px(PathX(ProfileDist[s]) - 1), right = left + 2;
            const int lower = Px(PathY(h) + 1), upper = Px(PathY(h + ProfileClutter[s]));
            fill.Bar(left, right, upper, lower, Rgb(LandCoverColor(ProfileClass[s])));
        }

        LastDrawStageTimes.barsMs = clock.Lap();
        if (Checked(w.menu35[3])) DrawAltitudeGrid(box, n, lowM, highM, CurveOnTerrain);
        LastDrawStageTimes.gridMs = clock.Lap();
        DrawBeamAndZones(box, n, distKm, tipA, tipB);

        // Antenna masts.
        box.SetDrawStyle(draw::Solid);
        box.Line(At(PathX(0) - 1), At(PathY(EndAltitude[0])), At(PathX(0)), At(PathY(tipA)), kBeamColour,
                 lineflag::BoxFilled);
        box.Line(At(PathX(distKm)), At(PathY(tipB)), At(PathX(distKm) + 1), At(PathY(EndAltitude[1])), kBeamColour,
                 lineflag::BoxFilled);

        LastDrawStageTimes.beamMs = clock.Lap();
        // Site and propagation labels.
        const int widthPx = static_cast<int>(box.ScaleWidth());
        if (Checked(w.menu35[1])) {
            for (int end = 0; end < 2; ++end) {
                QLabel* label = w.Label1[static_cast<size_t>(end + 1)];
                const auto e = static_cast<size_t>(end);
                Form1::SetLabelText(label, TrimText(EndName[e]) + LineBreak + "Alt" +
                                               FormatPathNumber(EndAltitude[e], " 0000.0 m") + LineBreak + "Ant" +
                                               FormatPathNumber(EndHeight[e], " 0000.0 m"));
                SetLabelBack(label, PathColors[2]);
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
            SetLabelBack(w.Label2, PathColors[2]);
            w.Label2->move((widthPx - w.Label2->width()) / 2, 3);
            w.Label2->show();
        }

        LastDrawStageTimes.labelsMs = clock.Lap();
        DrawDistanceScale(box, distKm);
        LastDrawStageTimes.scaleMs = clock.Lap();
        box.Refresh();
        PathCursor(static_cast<float>(MinClearanceKm), 2);
    } catch (const DrawStop&) {
        box.Refresh();
    } catch (const OverflowError&) {
        box.Refresh();
    }
}

}  // namespace vantrel::pathview
