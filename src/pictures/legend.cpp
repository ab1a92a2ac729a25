#include "pictures/legend.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "network/nettables.h"
#include "pictures/mapcolors.h"
#include "terrain/elevmap.h"
#include "terrain/voidcells.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"

namespace vantrel {

int16_t LastLegendKind = 0;
uint32_t LegendOverColour = 0xFFFFFF;

namespace {

constexpr uint32_t kTextColour = VbRgb(32, 32, 32);
constexpr uint32_t kFrameFill = VbRgb(200, 200, 200);
constexpr uint32_t kBlack = 0;
constexpr uint32_t kWhite = VbRgb(255, 255, 255);

int Px(double v) { return static_cast<int>(RoundHalfEven(v)); }

uint8_t Comp(double v) {
    const double r = RoundHalfEven(std::clamp(v, 0.0, 255.0));
    return static_cast<uint8_t>(r);
}

uint32_t Scaled(uint32_t colour, double f) {
    return VbRgb(Comp((colour & 255) * f), Comp(((colour >> 8) & 255) * f), Comp(((colour >> 16) & 255) * f));
}

uint32_t Blend(uint32_t a, uint32_t b, double t) {
    auto c = [&](int shift) { return ((a >> shift) & 255) * (1 - t) + ((b >> shift) & 255) * t; };
    return VbRgb(Comp(c(0)), Comp(c(8)), Comp(c(16)));
}

// A value rounded to the given decimals in the system's number format, without trailing zeros.
std::string LegendNumber(double v, int decimals) {
    const double r = Round(v, decimals);
    QString s = QLocale::system().toString(r == 0 ? 0.0 : r, 'f', decimals);
    const QString point = QLocale::system().decimalPoint();
    if (decimals > 0 && s.contains(point)) {
        while (s.endsWith('0')) s.chop(1);
        if (s.endsWith(point)) s.chop(point.size());
    }
    if (s == "-0") s = "0";
    return FromQ(s);
}

// How C columns of W pixels go into rows: all in one row when the frame fits the picture's width
// with 3 pixels to spare on either side; otherwise as few rows as fit, the columns shared out
// evenly (12 columns that fit 10 a row make two rows of 6), at least one column a row.
void Rows(const PictureBox& box, int C, int W, LegendLayout& out) {
    const int fit = std::max(1, static_cast<int>((box.ScaleWidth() - 9) / std::max(1, W)));
    const int rows = (C + fit - 1) / fit;
    out.rows = static_cast<int16_t>(std::max(1, rows));
    out.K = static_cast<int16_t>((C + out.rows - 1) / out.rows);
}

// Upper-left corner of a legend of K columns of W wide and 1 + 2 R text lines high, by corner code.
void Corner(const PictureBox& box, int code, const LegendLayout& l, int& x0, int& y0) {
    const double sw = box.ScaleWidth(), sh = box.ScaleHeight();
    const int width = l.K * l.W, height = (1 + 2 * l.rows) * l.H;
    switch (code) {
    case 2: x0 = Px(sw - 6 - width); y0 = 3; break;
    case 3: x0 = 3; y0 = Px(sh - 3 - height); break;
    case 4: x0 = Px(sw - 6 - width); y0 = Px(sh - 3 - height); break;
    default: x0 = 3; y0 = 3; break;
    }
}

// Lays out C columns of W wide and H high text in the corner code; fills out (kind excepted).
void Place(const PictureBox& box, int code, int C, int W, int H, LegendLayout& out) {
    out.H = static_cast<int16_t>(H);
    out.W = static_cast<int16_t>(W);
    out.C = static_cast<int16_t>(C);
    Rows(box, C, W, out);
    int x0 = 0, y0 = 0;
    Corner(box, code, out, x0, y0);
    out.x0 = static_cast<int16_t>(x0);
    out.y0 = static_cast<int16_t>(y0);
}

// Column c of the legend: its left edge's x and the top of its row (the row's label line is one
// text line lower, its cells two).
int ColumnX(const LegendLayout& l, int c) { return l.x0 + (c % l.K) * l.W; }
int RowTop(const LegendLayout& l, int c) { return l.y0 + 2 * l.H * (c / l.K); }

void PrintAt(PictureBox& box, double x, double y, const std::string& text) {
    box.SetCurrentX(x);
    box.SetCurrentY(y);
    box.Print(text);
}

// Frame and caption (steps common to every kind); the fill turns transparent afterwards.
void Frame(PictureBox& box, const LegendLayout& l, const std::string& caption) {
    box.SetFillStyle(draw::FillSolid);
    box.SetFillColor(kFrameFill);
    box.Line(l.x0, l.y0, l.x0 + l.K * l.W + 3, l.y0 + (1 + 2 * l.rows) * l.H, kBlack, lineflag::Box);
    PrintAt(box, Px(l.x0 + (l.K * l.W - box.TextWidth(caption)) / 2), l.y0, caption);
    box.SetFillStyle(draw::FillTransparent);
}

// The label of column c, centred over its cell.
void Label(PictureBox& box, const LegendLayout& l, int c, const std::string& text) {
    PrintAt(box, Px(ColumnX(l, c) + (l.W - 3 - box.TextWidth(text)) / 2 + 3), RowTop(l, c) + l.H, text);
}

double CellT(int j, int W) { return std::max(0.0, std::min(1.0, (j - 3) / static_cast<double>(std::max(1, W - 3)))); }

// One vertical line per pixel column j = 3..W of the cell of column c, coloured by colourAt(j).
template <class F>
void PaintCell(PictureBox& box, const LegendLayout& l, int c, F colourAt) {
    const int x = ColumnX(l, c), y = RowTop(l, c);
    for (int j = 3; j <= l.W; ++j) box.Line(x + j, y + 2 * l.H, x + j, y + 3 * l.H - 2, colourAt(j));
}

// The black outline of the cell of column c.
void CellOutline(PictureBox& box, const LegendLayout& l, int c) {
    const int x = ColumnX(l, c), y = RowTop(l, c);
    box.Line(x + 3, y + 2 * l.H, x + l.W, y + 3 * l.H - 2, kBlack, lineflag::Box);
}

std::string SignalCaption() {
    std::string unit;
    switch (Plot.ThresholdMode) {
    case 1: unit = "(dBm)"; break;
    case 2: unit = "(" + MicrovoltSign + ")"; break;
    case 3: unit = "(dB" + MicrovoltSign + "/m)"; break;
    case 4: unit = "(dB)"; break;
    default: unit = "(S-Unit)"; break;
    }
    return L("Sinal ") + unit;
}

void ScaleLegend(PictureBox& box, float& bri, int kind, LegendLayout& out) {
    const int n = kind == 1 ? std::clamp<int>(RainbowColorCount - 1, 1, 11) : 11;
    std::vector<std::string> labels(static_cast<size_t>(n) + 1);
    std::vector<bool> left(static_cast<size_t>(n) + 1, false);
    labels[0] = "<";
    const double l0 = RainbowLevels[0], l10 = RainbowLevels[10];
    for (int i = 1; i <= n; ++i) {
        if (kind == 0) {
            labels[static_cast<size_t>(i)] = std::to_string(MapColorLevels[static_cast<size_t>(i - 1)]);
        } else {
            const double v = l0 + (l10 - l0) * (i - 1) / std::max(1, n - 1);
            labels[static_cast<size_t>(i)] = LegendValueText(v, Plot.ThresholdMode);
            left[static_cast<size_t>(i)] = (static_cast<uint32_t>(RainbowColors[static_cast<size_t>(i)]) & 0xFFFFFF) == kWhite;
        }
    }
    // A map with cells without data names their colour in a column of its own, after the scale:
    // the altitude legend, and the coverage legends, whose points over such cells show it through.
    const bool voidColumn = ElevGrid.HasVoids();
    const std::string voidLabel = NoGroundText();
    const int H = Px(box.TextHeight(std::string("<")));
    double widest = 0;
    for (const std::string& s : labels) widest = std::max(widest, box.TextWidth(s));
    if (voidColumn) widest = std::max(widest, box.TextWidth(voidLabel));
    const int W = Px(widest) + 6;
    int C = voidColumn ? 2 : 1;
    for (int i = 1; i <= n; ++i) C += left[static_cast<size_t>(i)] ? 0 : 1;
    Place(box, kind == 0 ? MapLegendPos : CovLegendPos, C, W, H, out);
    out.kind = static_cast<int16_t>(kind);

    const std::string caption = kind == 0 ? L("Altitude (m)") : kind == 2 ? L("Cobertura (%)") : SignalCaption();
    Frame(box, out, caption);

    if (kind == 0 && bri == 0) bri = MapHeader.MapBrightness;
    const double f = std::max(0.4, std::min(1.0, bri * 1.2 / 100));
    const bool stratified = MapColorBands != 0;
    int c = 0;
    for (int i = 0; i <= n; ++i) {
        if (left[static_cast<size_t>(i)]) continue;
        Label(box, out, c, labels[static_cast<size_t>(i)]);
        if (kind == 0 || i > 0) {
            if (kind == 0 && !stratified) {
                const uint32_t start = Scaled(static_cast<uint32_t>(MapColors[static_cast<size_t>(i)]), f);
                const uint32_t end =
                    (i >= 1 && i <= 10) ? Scaled(static_cast<uint32_t>(MapColors[static_cast<size_t>(i + 1)]), f) : start;
                PaintCell(box, out, c, [&](int j) { return Blend(start, end, CellT(j, W)); });
            } else {
                const uint32_t colour = kind == 0 ? static_cast<uint32_t>(MapColors[static_cast<size_t>(i)])
                                                  : static_cast<uint32_t>(RainbowColors[static_cast<size_t>(i)]) &
                                                        (LegendOverColour | 0xFF000000u);
                PaintCell(box, out, c, [&](int j) {
                    return Scaled(colour, std::sqrt(std::max(0.1, std::min(1.0, (j - 3) / double(std::max(1, W - 3))))));
                });
            }
            CellOutline(box, out, c);
        }
        ++c;
    }
    if (voidColumn) {
        Label(box, out, c, voidLabel);
        PaintCell(box, out, c, [](int) { return static_cast<uint32_t>(kVoidCellColor); });
        CellOutline(box, out, c);
    }
}

void LinkLegend(PictureBox& box, LegendLayout& out) {
    const std::string labels[3] = {"<" + std::to_string((NetStyle[0] & 127) - 50), "",
                                   ">=" + std::to_string((NetStyle[1] & 127) - 50)};
    const int H = Px(box.TextHeight(labels[0]));
    int W = 0;
    for (const std::string& s : labels) W = std::max(W, Px(2 * box.TextWidth(s)));
    Place(box, CovLegendPos, 3, W, H, out);
    out.kind = 3;
    Frame(box, out, L("Sinal ") + "(dB)");
    const uint32_t colours[3] = {VbRgb(255, 0, 0), VbRgb(255, 255, 0), VbRgb(0, 233, 0)};
    for (int c = 0; c < 3; ++c) {
        Label(box, out, c, labels[c]);
        PaintCell(box, out, c, [&](int j) { return Scaled(colours[c], CellT(j, W)); });
    }
}

// The font and pen every legend is drawn with.
void LegendPen(PictureBox& box) {
    box.SetFont(UiFontName, UiFontSize, false, false);
    box.SetFontCharset(UiCharset);
    box.SetDrawMode(draw::CopyPen);
    box.SetDrawStyle(draw::Solid);
    box.SetDrawWidth(1);
    box.SetForeColor(kTextColour);
}

}  // namespace

LegendLayout DrawVoidKey(PictureBox& box) {
    LegendLayout layout;
    if (!ElevGrid.HasVoids()) return layout;
    LegendPen(box);
    try {
        const std::string label = NoGroundText();
        const int H = Px(box.TextHeight(label));
        const int W = Px(box.TextWidth(label)) + 6;
        Place(box, MapLegendPos > 0 ? MapLegendPos : 3, 1, W, H, layout);
        Frame(box, layout, L("Mapa"));
        Label(box, layout, 0, label);
        PaintCell(box, layout, 0, [](int) { return static_cast<uint32_t>(kVoidCellColor); });
        CellOutline(box, layout, 0);
    } catch (const std::exception&) {
        // a drawing statement that fails leaves the rest of the key undrawn
    }
    box.SetFillStyle(draw::FillTransparent);
    return layout;
}

std::string LegendValueText(double value, int16_t thresholdMode) {
    return LegendNumber(value, thresholdMode == 2 ? 3 : 1);
}

LegendLayout DrawLegend(PictureBox& box, float& bri) {
    const int16_t kind = CovColorStyle < 0 ? int16_t(0) : CovColorStyle;
    LastLegendKind = static_cast<int16_t>(kind + 1);
    LegendLayout layout;
    layout.kind = kind;
    LegendPen(box);
    try {
        if (kind >= 3) LinkLegend(box, layout);
        else ScaleLegend(box, bri, kind, layout);
    } catch (const std::exception&) {
        // a drawing statement that fails leaves the rest of the legend undrawn
    }
    box.SetFillStyle(draw::FillTransparent);
    CovColorStyle = 0;
    return layout;
}

}  // namespace vantrel
