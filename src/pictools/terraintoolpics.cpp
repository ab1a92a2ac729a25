// The strata, flood and contour tools on CurrentPicture: long tasks (code 18) on a pixel copy of
// the picture's bitmap, drawn into its box once at the end and handed to the keep prompt.
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictools/terraintools.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"
#include "view3d/mappicture.h"

namespace vantrel {

namespace {

constexpr int kModifyPicture = 18;  // "Modificando imagem 2D..."

// The picture, its box and its pixels for one run of a tool inside a task.
struct ToolRun {
    QPointer<frmPic> pic;
    QPointer<PictureBox> box;
    TaskBegin begun;
    PixelBuffer pixels;
    PixelRange range;

    // False (and nothing begun or a task ended) when there is no picture or its bitmap fails.
    bool Start(bool withRange) {
        pic = CurrentPicture.data();
        if (!pic || !pic->Picture1) return false;
        pic->setFocus();
        box = pic->Picture1;
        if (withRange) {
            const ShapeControl& s = pic->Shape2();
            range = ToolRange(ElevGrid, s.visible, s.left, s.top, s.width, s.height);
        }
        begun = BeginTask(kModifyPicture);
        if (begun.refused()) return false;
        TaskTotal = static_cast<float>(ElevGrid.UBoundY());
        if (!BitmapToPixels(pic->dib, pixels)) {
            Finish();
            return false;
        }
        return true;
    }
    // After each row: progress, events, Stop.
    static bool RowDone(int y) { return TaskProgressCallback(y) != 0 && BusyState > 0; }
    // The drawing into the box and the keep prompt (what: the prompt's text), then the task's end.
    void Show(const std::string& what) {
        if (box && BusyState > 0) {
            int32_t op = 0;
            PixelsToPicture(*box, pixels, op);
            box->Refresh();
            TaskProgressCallback(static_cast<int>(TaskTotal));
            if (box && BusyState > 0) KeepResult(*box, what);
        }
        Finish();
    }
    void Finish() {
        if (begun.started()) EndTask();
    }
};

}  // namespace

void StratifyPicture(float minAltitude, float maxAltitude, uint32_t colour) {
    ToolRun run;
    if (!run.Start(true)) return;
    const bool solid = (Plot.Area & 2) != 0;
    if (!StratifyPixels(run.pixels, ElevGrid, run.range, minAltitude, maxAltitude, colour, solid, ToolRun::RowDone))
        return run.Finish();
    if (BusyState <= 0 || TaskProgressCallback(ElevGrid.UBoundY()) == 0) return run.Finish();
    run.Show(L("cores"));
}

void FloodPicture(uint32_t colour, float height, int16_t mode) {
    if (!FindMapPicture()) return;
    ToolRun run;
    if (!run.Start(false)) return;
    TaskTotal = 100;
    const int x0 = std::min(ElevGrid.UBoundX(), std::max(0, static_cast<int>(CursorGridX)));
    const int y0 = std::min(ElevGrid.UBoundY(), std::max(0, static_cast<int>(CursorGridY)));
    // Progress in the fill's share of the cells (the region's size is not known beforehand).
    const double cells = static_cast<double>(ElevGrid.Width()) * ElevGrid.Height();
    const std::vector<uint8_t> marks = FloodMarks(ElevGrid, x0, y0, std::isfinite(height) ? height : -1.0f,
                                                  [cells](int64_t done) {
                                                      const int at = static_cast<int>(std::min(96.0, 32 + 64 * done / cells));
                                                      return TaskProgressCallback(at) != 0 && BusyState > 0;
                                                  });
    if (marks.empty() || BusyState <= 0) return run.Finish();
    if (!PaintFlood(run.pixels, ElevGrid, marks, x0, y0, colour, mode)) return run.Finish();
    if (TaskProgressCallback(100) == 0 || BusyState <= 0) return run.Finish();
    run.Show(L("cor"));
}

void DrawContours(float interval, uint32_t colour, bool add, bool bold) {
    ToolRun run;
    if (!run.Start(true)) return;
    if (!ContourPixels(run.pixels, ElevGrid, run.range, interval, colour, add, bold, ToolRun::RowDone))
        return run.Finish();
    run.Show(FormatSigned(interval, "0.00") + L(" (m) curva de nível"));
}

}  // namespace vantrel
