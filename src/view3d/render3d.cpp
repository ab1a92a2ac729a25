#include "view3d/render3d.h"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/parallel.h"
#include "core/settings.h"
#include "geo/georef.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "view3d/view3d.h"

namespace vantrel {

double PaintOrder::Progress(int outer, int W, int H) const {
    if (rowsOuter) return outerStep < 0 ? double(W) * (H - outer) : double(W) * outer;
    return outerStep < 0 ? double(W - outer) * H : double(outer) * H;
}

PaintOrder PaintOrderFor(float theta, int W, int H) {
    PaintOrder o;
    // The outer loop: rows (north to south or back) or columns (east to west or back); the
    // inner loop the other way round, both from the far side of the map.
    auto outer = [&](bool rows, bool down) {
        o.rowsOuter = rows;
        const int last = (rows ? H : W) - 1;
        o.outerFirst = down ? last : 0;
        o.outerLast = down ? 0 : last;
        o.outerStep = down ? -1 : 1;
    };
    auto inner = [&](bool down) {
        const int last = (o.rowsOuter ? W : H) - 1;
        o.innerFirst = down ? last : 0;
        o.innerLast = down ? 0 : last;
        o.innerStep = down ? -1 : 1;
    };
    if (theta < 45) {
        outer(true, true), inner(true);
    } else if (theta < 90) {
        outer(false, true), inner(true);
    } else if (theta < 135) {
        outer(false, true), inner(false);
    } else if (theta < 180) {
        outer(true, false), inner(true);
    } else if (theta < 225) {
        outer(true, false), inner(false);
    } else if (theta < 270) {
        outer(false, false), inner(false);
    } else if (theta < 315) {
        outer(false, false), inner(true);
    } else {
        outer(true, true), inner(false);
    }
    return o;
}

namespace {

constexpr uint32_t kGrey = VbRgb(128, 128, 128);

// What the workers read: copies, so that nothing the user interface does while the painting lets
// events through reaches them.
struct CellSource {
    int W = 0, H = 0;
    std::vector<int16_t> elev;   // (W + 1) x (H + 1), row by row from the south
    PixelBuffer texture;
    Projection3D proj;
    QRect clip;
    float At(int j, int i) const { return elev[static_cast<size_t>(i) * static_cast<size_t>(W + 1) + j]; }
};

// The fills of one outer step, in painting order; failed: a cell of it had no texture pixel
// (the fills before it stand, painting stops after them).
struct StepFills {
    std::vector<RasterSpan> spans;
    bool failed = false;
};

void WorkOutStepCells(const CellSource& src, const PaintOrder& order, int outer, StepFills& out) {
    const int steps = std::abs(order.innerLast - order.innerFirst) + 1;
    QPoint pts[4];
    for (int n = 0, inner = order.innerFirst; n < steps; ++n, inner += order.innerStep) {
        const int j = order.rowsOuter ? inner : outer;
        const int i = order.rowsOuter ? outer : inner;
        // The pixel of the cell's south-west grid point (row 1 of the picture is the north edge).
        const int tx = j + 1, ty = src.H - i + 1;
        if (tx < 1 || tx > src.texture.Width() || ty < 1 || ty > src.texture.Height()) {
            out.failed = true;
            return;
        }
        const QRgb colour = 0xff000000u | (src.texture(tx, ty) & 0x00ffffffu);
        Pixel3D p[4];
        if (!Project3D(src.proj, float(j), float(i), src.At(j, i), p[0])) continue;
        if (!Project3D(src.proj, float(j + 1), float(i), src.At(j + 1, i), p[1])) continue;
        if (!Project3D(src.proj, float(j + 1), float(i + 1), src.At(j + 1, i + 1), p[2])) continue;
        if (!Project3D(src.proj, float(j), float(i + 1), src.At(j, i + 1), p[3])) continue;
        for (int k = 0; k < 4; ++k) pts[k] = QPoint(p[k].x, p[k].y);
        PolygonFillSpans(pts, 4, src.clip, colour, out.spans);
    }
}

void WorkOutStep(const CellSource& src, const PaintOrder& order, int outer, StepFills& out) {
    out.spans.clear();
    out.failed = false;
    try {
        WorkOutStepCells(src, order, outer, out);
    } catch (...) {
        out.failed = true;   // out of memory: painting stops after what was worked out
    }
}

void FailWithoutPicture() {
    EndTask();
    SetStatusText(L("Nenhuma imagem 2D válida"));
}

}  // namespace

void Draw3DPicture(frmPic* redraw) {
    QPointer<frmPic> texture = CurrentPicture.data();
    QPointer<frmPic> target;
    if (New3DPicture) {
        ++Pic3DCount;
        target = OpenPicture("", -1, false);
        if (!target) {
            EndTask();
            return;
        }
        target->Source = L("Imagem 3D");
        target->filename = "Img3D" + std::to_string(Pic3DCount) + "." + GetSettingValue("PicExt", "bmp");
        target->SetCaption(GetPathFileName(target->filename));
    } else {
        target = redraw ? redraw : ActivePicture();
        if (!target || !target->Picture1) {
            EndTask();
            return;
        }
    }

    // The window takes its kind and size; no task runs meanwhile.
    BusyState = -1;
    target->Pictype = pictype::View3D;
    const int width = View3D.width, height = View3D.height;
    const bool sized = width >= 1 && height >= 1 && width <= MaxPixelSide && height <= MaxPixelSide;
    if (sized) {
        target->Picture1->SetPictureSize(width, height);
        LayoutPictureWindow(*target);
    }
    if (!sized || !target) {
        FailWithoutPicture();
        return;
    }
    BusyState = 0;

    const TaskBegin begun = BeginTask(7);
    if (begun.refused()) return;
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    TaskTotal = static_cast<float>(double(std::max(W, 0)) * std::max(H, 0));
    View3D.size = MapHeader.MapSizeKm;
    View3D.hmoy = MapHeader.MapMeanElev;
    Set3DParams(true);

    // A clean grey picture.
    target->PicLoad("");
    if (!target) return EndTask();
    PictureBox& box = *target->Picture1;
    box.SetPictureSize(width, height);
    box.ScalePixels();
    box.SetAutoRedraw(true);
    box.SetDrawMode(draw::CopyPen);
    box.SetDrawWidth(1);
    box.SetForeColor(0);
    box.SetFillStyle(draw::FillSolid);
    box.SetFillColor(kGrey);
    box.SetDrawStyle(draw::TransparentPen);
    box.setHidden(false);
    box.GdiPolygon({QPoint(0, 0), QPoint(width, 0), QPoint(width, height), QPoint(0, height)});
    box.Refresh();
    DoEvents();
    if (!target) return EndTask();

    // What the picture was drawn with, for its side file and for placing positions on it.
    target->lon1 = MapCorners.lon1, target->lat1 = MapCorners.lat1;
    target->lon2 = MapCorners.lon2, target->lat2 = MapCorners.lat2;
    target->lon3 = MapCorners.lon3, target->lat3 = MapCorners.lat3;
    target->lon4 = MapCorners.lon4, target->lat4 = MapCorners.lat4;
    StoreView3D(*target);
    target->w3 = static_cast<float>(W);
    target->h3 = static_cast<float>(H);
    target->q3 = Proj3D.heightScale;

    auto src = std::make_unique<CellSource>();
    if (!texture || !BitmapToPixels(texture->dib, src->texture) || W < 1 || H < 1) return FailWithoutPicture();
    src->W = W;
    src->H = H;
    src->elev.assign(ElevGrid.Data(), ElevGrid.Data() + static_cast<size_t>(W + 1) * static_cast<size_t>(H + 1));
    src->proj = Proj3D;
    src->clip = box.DrawingRect();

    const PaintOrder order = PaintOrderFor(View3D.theta, W, H);
    const int count = std::abs(order.outerLast - order.outerFirst) + 1;
    // A step's slot is taken again only after it was painted (steps start at most
    // PiecesAheadOfDone() pieces past the one being painted).
    const size_t ring = static_cast<size_t>(std::min(count, PiecesAheadOfDone() + 2));
    std::vector<StepFills> fills(ring);
    auto outerIndex = [&](int item) { return order.outerFirst + item * order.outerStep; };
    bool stopped = false, failed = false;
    auto work = [&](int item, int) {
        WorkOutStep(*src, order, outerIndex(item), fills[static_cast<size_t>(item) % ring]);
    };
    auto done = [&](int item) {
        if (!target) {
            stopped = true;
            return false;
        }
        StepFills& f = fills[static_cast<size_t>(item) % ring];
        target->Picture1->GdiPaintSpans(f.spans.data(), f.spans.size(), draw::CopyPen);
        if (f.failed) {
            failed = true;
            target->Picture1->Refresh();
            return false;
        }
        const int outer = outerIndex(item);
        if (outer % 10 == 0) {
            target->Picture1->Refresh();
            SetProgress(order.Progress(outer, W, H));
        }
        DoEvents();
        if (BusyState == 0 || !target) {
            stopped = true;
            return false;
        }
        return true;
    };
    RunItemsInOrder(count, 2, 1, work, done);

    if (target && !stopped && !failed) {
        target->Picture1->Refresh();
        frmPic* w = target.data();
        CommitPicture(*w->Picture1, [w] { w->PicSet(); });
    }
    EndTask();
}

}  // namespace vantrel
