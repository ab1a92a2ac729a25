/*
 * Recolours the current picture through a pixel copy that is written back only when the whole run
 * has succeeded. The shadow tool works in two passes: rays over the elevation grid fill a mask,
 * then the mask picks the pixels to darken. The grey tool needs a single pass over the rows. Both
 * run between BeginTask and EndTask, watch BusyState for a stop, and hold the window through
 * QPointer because events are let through while they work.
 */
#include "pictools/shading.h"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/text.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/mapcolors.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

constexpr double kDegToRad = M_PI / 180;
// Samples form a square lattice of this side, whose half diagonal is 0.707 * 1.414 / 2, just under
// 0.5. A cell away from the border therefore has at least one sample that rounds to it; a wider
// spacing would leave unmarked holes in the shadows.
constexpr double kStep = 0.707;  // ray and sample spacing, cells

// The values from `from` up to `to` by repeated addition of kStep.
std::vector<double> Steps(double from, double to) {
    std::vector<double> v;
    // The last value can fall short of `to` by almost one step, which the callers' margin of 1
    // cell covers.
    for (double x = from; x <= to; x += kStep) v.push_back(x);
    return v;
}

uint8_t Scaled(uint32_t channel, double f) { return static_cast<uint8_t>(std::min(255.0, RoundHalfEven(channel * f))); }

// A progress step at most once a second: events let through, Stop looked at; false once stopped.
class TimedSteps {
public:
    bool Due() const { return first_ || std::chrono::steady_clock::now() - last_ > std::chrono::seconds(1); }
    bool Step(double progress) {
        first_ = false;
        last_ = std::chrono::steady_clock::now();
        // Events go first, so that a stop requested among them is seen by the test that follows.
        DoEvents();
        if (BusyState == 0) return false;
        SetProgress(progress);
        return true;
    }

private:
    bool first_ = true;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

void ShadePicture(double elevationAngleDeg, double reductionPercent) {
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return;
    QPointer<PictureBox> box = pic->Picture1;
    const TaskBegin begun = BeginTask(1);
    if (begun.refused()) return;
    // Once the task has begun, each way out goes through here; EndTask is called only if this call
    // started the task.
    auto finish = [&] {
        if (begun.started()) EndTask();
    };
    PixelBuffer pixels;
    if (!BitmapToPixels(pic->dib, pixels)) return finish();
    TaskTotal = 100;

    const double A = pic->light * kDegToRad, E = elevationAngleDeg * kDegToRad;
    const double sA = std::sin(A), cA = std::cos(A), sE = std::sin(E), cE = std::cos(E);
    // A reduction of 30 gives 0.7; anything outside 0..100 is clamped, so pixels are never
    // brightened.
    const double f = std::max(0.0, std::min(100.0, 100 - reductionPercent)) / 100;
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    if (W < 1 || H < 1 || !std::isfinite(sE) || !std::isfinite(cE) || !std::isfinite(f)) return finish();
    const double cx = W / 2.0, cy = H / 2.0;
    const size_t across = static_cast<size_t>(W) + 1;
    // One byte a cell, rows counted from the top as in the picture, while ElevGrid rows count from
    // the bottom.
    std::vector<uint8_t> mask(across * (static_cast<size_t>(H) + 1), 0);

    // The ray frame: u along the light's travel, v across it.
    double umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
    // The grid's corners in the ray frame bound the rays. With the light at 90 degrees, W = 100
    // and H = 50, u is -x and runs from -100 to 0, and v is -y, from -50 to 0.
    for (const auto& [x, y] : {std::pair<double, double>{0, 0}, {double(W), 0}, {double(W), double(H)}, {0, double(H)}}) {
        const double u = -x * sA + y * cA, v = -x * cA - y * sA;
        umin = std::min(umin, u), umax = std::max(umax, u), vmin = std::min(vmin, v), vmax = std::max(vmax, v);
    }
    // Metres per cell, taken from the north-south size: 12 km over H = 1200 gives 10.
    const double o = MapHeader.MapSizeKm / H * 1000;
    const double k = o * o / 6367 / 1000;
    const std::vector<double> us = Steps(umin - 1, umax + 1), vs = Steps(vmin - 1, vmax + 1);
    auto altitude = [&](int i, int j) { return static_cast<double>(ElevGrid.At(i, j)); };

    // Rays on all cores: each marks the cells it finds in shadow (the marks only ever become 1).
    TimedSteps steps;
    bool stopped = false;
    RunItemsInOrder(
        static_cast<int>(vs.size()), 2, 8,
        [&](int ray, int) {
            const double v = vs[static_cast<size_t>(ray)];
            // Highest s met so far on this ray, starting low enough that the first sample counts
            // as lit. The samples must be taken with u rising, away from the light.
            double m = -100000000;
            for (const double u : us) {
                const double x = -u * sA - v * cA, y = u * cA - v * sA;
                // The upper limits are exclusive so that column i + 1 still exists.
                if (!(x >= 0 && x < W && y >= 0 && y < H)) continue;
                const double g = H - y;
                const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(g));
                const double fx = x - i, fy = g - j;
                double h = (1 - fx) * altitude(i, j) + fx * altitude(i + 1, j);
                // At y = 0, j is H and fy is 0; the test keeps row H + 1 from being read.
                if (fy > 0) h = h * (1 - fy) + fy * ((1 - fx) * altitude(i, j + 1) + fx * altitude(i + 1, j + 1));
                h -= ((x - cx) * (x - cx) + (y - cy) * (y - cy)) * k;
                // Height measured across the light, constant along a light ray. At 45 degrees and
                // 10 m cells, a 100 m peak at u = 0 has s = 70.7; flat ground 5 cells on has 35.4
                // and is in shadow, 12 cells on 84.9 and is lit.
                const double s = u * sE * o + h * cE;
                if (s >= m) {
                    m = s;
                } else {
                    const size_t cell = static_cast<size_t>(RoundHalfEven(y)) * across + static_cast<size_t>(RoundHalfEven(x));
                    // Neighbouring rays can round to the same cell, so the store is atomic;
                    // relaxed order is enough, as each writes the same 1.
                    std::atomic_ref<uint8_t>(mask[cell]).store(1, std::memory_order_relaxed);
                }
            }
        },
        [&](int ray) {
            if (!steps.Due()) return true;
            if (!steps.Step(vmax > vmin ? (vs[static_cast<size_t>(ray)] - vmin) / (vmax - vmin) * 50 : 0)) {
                stopped = true;
                return false;
            }
            return true;
        });
    if (stopped || !box) return finish();

    // The shadows darkened, rows on all cores; a shadow beyond the picture fails the run.
    std::atomic<bool> outside{false};
    RunItemsInOrder(
        H + 1, 2, 16,
        [&](int j, int) {
            for (int i = 0; i <= W; ++i) {
                if (!mask[static_cast<size_t>(j) * across + static_cast<size_t>(i)]) continue;
                // Checked before the write, since `pixels` counts from 1 and the grid may be
                // larger than the picture. The return leaves this row only; the flag ends the run.
                if (i + 1 > pixels.Width() || j + 1 > pixels.Height()) {
                    outside.store(true, std::memory_order_relaxed);
                    return;
                }
                uint32_t& p = pixels(i + 1, j + 1);
                p = (p & 0xFF000000u) | (uint32_t{Scaled((p >> 16) & 0xFF, f)} << 16) |
                    (uint32_t{Scaled((p >> 8) & 0xFF, f)} << 8) | Scaled(p & 0xFF, f);
            }
        },
        [&](int j) {
            if (outside.load(std::memory_order_relaxed)) return false;
            if (!steps.Due()) return true;
            if (!steps.Step((static_cast<double>(j) / H + 1) * 50)) {
                stopped = true;
                return false;
            }
            return true;
        });
    // The flag is read again because a late row may set it after the last progress call.
    if (stopped || outside.load() || !box) return finish();

    int32_t op = 0;
    PixelsToPicture(*box, pixels, op);
    SetProgress(TaskTotal);
    box->Refresh();
    TaskProgressCallback(static_cast<int>(TaskTotal));
    KeepResult(*box, L("sombra"));
    finish();
}

void GreyPicture() {
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return;
    QPointer<PictureBox> box = pic->Picture1;
    const TaskBegin begun = BeginTask(15);
    if (begun.refused()) return;
    TaskTotal = static_cast<float>(box->image().height());
    DoEvents();
    PixelBuffer pixels;
    // A failed read is treated as a stop: the steps below are skipped and the task still ends at
    // the bottom.
    if (!BitmapToPixels(pic->dib, pixels)) BusyState = 0;
    const int rows = pixels.Height(), width = pixels.Width();
    // The map's cells without data keep their colour: grey, they would read as terrain.
    const bool keepVoid = ElevGrid.HasVoids();
    // Brought into the pixels' byte order and stripped of the top byte, so the comparison below
    // looks at colour alone.
    const uint32_t voidPixel = SwapRgb(static_cast<uint32_t>(kVoidCellColor)) & 0xFFFFFFu;
    if (BusyState > 0 && rows > 0) {
        RunItemsInOrder(
            rows, 2, 32,
            [&](int row, int) {
                uint32_t* p = pixels.Row(row + 1);
                for (int x = 0; x < width; ++x) {
                    if (keepVoid && (p[x] & 0xFFFFFFu) == voidPixel) continue;
                    const uint32_t r = (p[x] >> 16) & 0xFF, g = (p[x] >> 8) & 0xFF, b = p[x] & 0xFF;
                    // The mean of 200, 180 and 161 is 180.33, stored as 180 in all three channels.
                    const auto grey = static_cast<uint32_t>(RoundHalfEven((r + g + b) / 3.0));
                    p[x] = (p[x] & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
                }
            },
            [&](int row) {
                JobYield(false);
                const int number = row + 1;
                if (number % 32 == 0) {
                    DoEvents();
                    SetProgress(number);
                    // Leaving here discards only the copy; the picture has not been touched yet.
                    if (BusyState == 0) return false;
                }
                return true;
            });
        if (BusyState > 0) SetProgress(rows + 1);
    }
    if (BusyState > 0 && box) {
        int32_t op = 0;
        PixelsToPicture(*box, pixels, op);
        box->Refresh();
        TaskProgressCallback(rows + 1);
        if (KeepResult(*box, L("escala de cinza")) && pic) pic->Mapmode = 0;
    }
    if (begun.started()) EndTask();
}

}  // namespace vantrel
