#include "pictools/drawutmgrid.h"

#include <chrono>
#include <cmath>
#include <vector>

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

// What was drawn: the user grid by its name, else the UTM grid (the locator and MGRS texts share
// its projection).
std::string UtmGridName() {
    if (GridName == "QRA" || GridName == "MGRS" || GridName.empty()) return "UTM";
    return GridName;
}

}  // namespace

bool DrawUtmGridLines(PictureBox& box, const UtmGridPlan& plan, uint32_t colour, const std::function<bool()>& goOn,
                      bool skipRepeats) {
    const double s = plan.spacingM;
    if (!(s > 0)) return false;
    if ((plan.maxEastingM - plan.minEastingM) / s > kMostLines ||
        (plan.maxNorthingM - plan.minNorthingM) / s > kMostLines)
        return false;
    const std::vector<UtmGridLine> lines = UtmGridLines(plan);
    std::vector<QPoint> last, device;
    for (const UtmGridLine& line : lines) {
        device.clear();
        for (const GridPixel& p : line.points) device.push_back(box.ToDevice(p.x, p.y));
        if (!skipRepeats || device != last) {
            for (size_t k = 0; k + 1 < line.points.size(); ++k)
                box.Line(line.points[k].x, line.points[k].y, line.points[k + 1].x, line.points[k + 1].y, colour);
            last.swap(device);
        }
        if (!goOn()) return false;
    }
    return true;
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
                       "(" + FormatNumber(mils, "0") + " mils)" + "\r\n" + UtmGridName() + "\r\n",
                   mb::OKOnly);
        KeepResult(box, L("Grade UTM"));
    }
    // Only a task this call began is ended here (a refused one was never ours).
    if (task.started()) EndTask();
}

}  // namespace vantrel
