/*
 * Draws a bell curve over a path-loss axis from two propagation runs that share the global
 * Propagation record. The function first saves the loss and percentages it finds there, then
 * overwrites them for the runs at 50 % and 84.1 % and sizes the axis from the results. Bars,
 * marker lines, margin and verdict are drawn in that scale. The saved percentages and a closing
 * run then put the record back.
 */
#include "link/sigdist.h"

#include <algorithm>
#include <cmath>

#include "core/helpers.h"
#include "core/lang.h"
#include "link/linkbudget.h"
#include "link/linkdetails.h"
#include "link/propagation.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

constexpr uint32_t kGrid = VbRgb(0, 160, 0), kGreen = VbRgb(0, 255, 0), kRed = VbRgb(255, 0, 0);
constexpr uint32_t kWhite = VbRgb(255, 255, 255), kBlue = VbRgb(0, 0, 255), kBlack = 0;

void PrintAt(PictureBox& box, double x, double y, const std::string& text) {
    box.SetCurrentX(x);
    box.SetCurrentY(y);
    box.Print(text, true);
}

// Text ending at x (in the box's scale, growing to the left: its width is subtracted).
void PrintEndingAt(PictureBox& box, double x, double y, const std::string& text) {
    PrintAt(box, x - box.TextWidth(text), y, text);
}

}  // namespace

std::string SignalDistributionGraph(PictureBox& box, int16_t net, int16_t unitA, int16_t unitB) {
    if (LinkDetail3.empty() || net == 0) return {};
    std::string shown;
    box.Cls();
    // Read before the first runAt, because each run replaces Propagation.Loss and the loss at the
    // network's own percentages would be gone.
    const double lreq = Propagation.Loss;
    const double time = Propagation.TimePct, loc = Propagation.LocationPct, sit = Propagation.SituationPct;
    auto runAt = [&](double pct) {
        Propagation.TimePct = Propagation.LocationPct = Propagation.SituationPct = pct;
        ComputeLinkMargin(unitA, unitB, net, 0);
        return static_cast<float>(Propagation.Loss);
    };
    const float l50 = runAt(50.0), l84 = runAt(84.1);
    const float g = static_cast<float>(SystemGainAB);
    const float lo = std::min({l50, l84, static_cast<float>(lreq), g});
    const float hi = std::max({l50, l84, static_cast<float>(lreq), g});
    // The axis runs backwards, high loss on the left, so left ends up the larger number. With l50
    // 120, l84 126, lreq 130 and g 140, right is 120 - 126 = -6 and left is 140 + 73 = 213.
    const float right = lo - 0.5f * std::max(hi - lo, 2 * l84);
    const float left = hi + 0.5f * std::max(hi - right, l84);
    // An infinite left would keep the grid loop from ending, as subtracting 10 leaves it infinite.
    // Skipping the drawing still falls through to the restore below; the box stays cleared and the
    // result empty.
    if (std::isfinite(left) && std::isfinite(right) && left != right) {
        box.Scale(left, 2, right, -0.1);
        box.SetDrawMode(draw::CopyPen);
        box.SetDrawStyle(draw::Solid);
        box.SetForeColor(kGrid);
        box.SetDrawWidth(1);
        for (double x = left - 1; x >= right; x -= 10) box.Line(x, 0, x, 1, kGrid);
        // In a normal distribution 84.1 % lies one standard deviation above the median, so the
        // difference is sigma. The floor of 1 dB keeps k finite when both runs give the same loss.
        const float sigma = std::max(1.0f, l84 - l50);
        const double k = -0.5 / (sigma * sigma);
        // At most one box per dB across the picture.
        for (double x = right; x <= g && x <= left + 1; x += 1)
            box.Line(x + 0.5, 0, x - 0.5, std::exp(k * (x - l50) * (x - l50)), kGreen, lineflag::BoxFilled);
        // Boxes right of the picture are skipped whole steps at a time (the same boxes land as from G + 1).
        double first = static_cast<double>(g) + 1;
        if (first < right - 1.0) first += std::ceil(right - 1.0 - first);
        for (double x = first; x <= left; x += 1)
            box.Line(x + 0.5, 0, x - 0.5, std::exp(k * (x - l50) * (x - l50)), kRed, lineflag::BoxFilled);
        PrintAt(box, left - 1, 1.45, L("Sinal recebido"));
        PrintEndingAt(box, right + 1, 1.45, "10 dB/div");
        PrintAt(box, left - 1, 1.2, L("Fraco"));
        PrintEndingAt(box, right + 1, 1.2, L("Forte"));
        box.SetForeColor(kBlack);
        box.Line(g, -0.1, g, 1.9, kWhite);
        box.Line(lreq, -0.1, lreq, 1.7, kWhite);
        box.Line(g, 1.9, g - 5, 1.9, kWhite);
        PrintAt(box, g - 5, 2, L("Limiar do receptor"));
        box.Line(lreq, 1.7, lreq - 5, 1.7, kWhite);
        PrintAt(box, lreq - 5, 1.8, L("Limiar estatístico requerido"));
        box.Line(l50, -0.1, l50, 1.2, kBlue);
        box.Line(l50, 1.2, l50 - 5, 1.2, kBlue);
        PrintAt(box, l50 - 5, 1.3, L("Sinal médio"));
        box.SetDrawWidth(3);
        const float margin = static_cast<float>(g - lreq);
        const std::string marginText = L(" (Margem = ") + FormatSignedLocale(margin, "0.00 dB") + ")";
        double end;
        std::string verdict;
        if (margin >= 0) {
            // The smaller loss is the bar's right-hand end, where the text starts: lreq here, g in
            // the failing case.
            end = std::min(static_cast<double>(g), lreq);
            box.Line(std::max(static_cast<double>(g), lreq), 1.45, end, 1.45, kGreen);
            verdict = L(" Sucesso");
        } else {
            end = g;
            box.Line(lreq, 1.45, g, 1.45, kRed);
            verdict = L(" Falha");
        }
        shown = verdict + marginText;
        PrintAt(box, end, 1.55, shown);
        box.SetDrawWidth(1);
        box.Refresh();
    }
    // The percentages go back before the closing run, which computes the loss from them.
    Propagation.TimePct = time;
    Propagation.LocationPct = loc;
    Propagation.SituationPct = sit;
    ComputeLinkMargin(unitA, unitB, net, 0);
    return shown;
}

}  // namespace vantrel
