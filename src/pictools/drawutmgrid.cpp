#include "pictools/drawutmgrid.h"

#include <chrono>
#include <cmath>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/grids.h"
#include "network/unitgeom.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

// Lines a family may hold before the plan counts as unusable (far beyond any real picture).
constexpr double kMostLines = 1.0e8;
// Window events are let through once this many seconds have passed.
constexpr double kYieldSeconds = 0.05;

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool DrawUtmGridLines(PictureBox& box, const UtmGridPlan& plan, uint32_t colour, const std::function<bool()>& goOn,
                      bool skipRepeats) {
    const double s = plan.spacingM;
    if (!(s > 0)) return false;
    if ((plan.maxEastingM - plan.minEastingM) / s > kMostLines ||
        (plan.maxNorthingM - plan.minNorthingM) / s > kMostLines)
        return false;
    // One family: value runs from its minimum by s while within its maximum; the line joins the
    // pixels of end(value, 0) and end(value, 1).
    auto family = [&](double from, double to, auto&& ends) {
        QPoint lastA, lastB;
        bool drawn = false;
        for (double k = 0;; ++k) {
            const double v = from + k * s;
            if (!(v <= to)) break;
            double xa = 0, ya = 0, xb = 0, yb = 0;
            ends(v, xa, ya, xb, yb);
            const QPoint a = box.ToDevice(xa, ya), b = box.ToDevice(xb, yb);
            if (!skipRepeats || !drawn || a != lastA || b != lastB) {
                box.Line(xa, ya, xb, yb, colour);
                lastA = a;
                lastB = b;
                drawn = true;
            }
            if (!goOn()) return false;
        }
        return true;
    };
    const bool north = family(plan.minEastingM, plan.maxEastingM, [&](double e, double& xa, double& ya, double& xb, double& yb) {
        plan.ToPixel(e, plan.minNorthingM, xa, ya);
        plan.ToPixel(e, plan.maxNorthingM, xb, yb);
    });
    if (!north) return false;
    return family(plan.minNorthingM, plan.maxNorthingM, [&](double n, double& xa, double& ya, double& xb, double& yb) {
        plan.ToPixel(plan.minEastingM, n, xa, ya);
        plan.ToPixel(plan.maxEastingM, n, xb, yb);
    });
}

void DrawUtmGrid(frmPic& pic, int mode, uint32_t colour, float spacingM) {
    if (pic.Pictype > pictype::FourCorners || !pic.Picture1) return;
    pic.PicCls();
    PictureBox& box = *pic.Picture1;
    const UtmGridPlan plan = PlanUtmGrid(pic.Georef(), mode, spacingM);
    if (plan.outcome == UtmGridPlan::Outcome::Refused) return;
    if (plan.outcome == UtmGridPlan::Outcome::TooLarge) {
        LangMsgBox(L("Área grande demais para traçar a grade"), mb::OKOnly);
        return;
    }
    if (plan.adjacentZone) LangMsgBox(L("Grade se extende a uma zona adjacente"), mb::OKOnly);

    box.SetDrawStyle(0);
    box.SetDrawWidth(1);
    box.SetDrawMode(13);
    const TaskBegin task = BeginTask(1);
    if (task.refused()) return;
    // Events go through at the first line, then every 50 ms.
    double nextYield = 0;
    const bool complete = DrawUtmGridLines(box, plan, colour, [&nextYield] {
        if (Seconds() >= nextYield) {
            DoEvents();
            JobYield();
            nextYield = Seconds() + kYieldSeconds;
        }
        return BusyState != 0;
    });
    if (complete) {
        const double mils = plan.gridNorthDeg / 360 * 6400;
        LangMsgBox(L("Grade UTM") + "\r\n" + L("Azimute do Norte = ") + AzimuthText(plan.gridNorthDeg) + " " +
                       "(" + FormatNumber(mils, "0") + " mils)" + "\r\n" + GridName + "\r\n",
                   mb::OKOnly);
        KeepResult(box, L("Grade UTM"));
    }
    // Only a task this call began is ended here (a refused one was never ours).
    if (task.started()) EndTask();
}

}  // namespace vantrel
