// The cursor readout of the path picture (distance, altitude and clearance of one point, with a
// yellow dotted line across the picture) and the scroll-bar layout of the viewer window. Works on
// the window's controls (Form1.h).
#include <QAction>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/oldsem.h"
#include "pathviewer/Form1.h"
#include "pathviewer/pathdraw.h"
#include "toolkit/picturebox.h"

namespace vantrel::pathview {

void PathCursor(float value, int16_t mode) {
    if (!PathWindow) return;
    Form1& w = *PathWindow;
    PictureBox& box = *w.Picture1;
    // The point: by a step, or the last one at or before a distance (a pixel column gives one).
    if (mode == 0) {
        const double k = std::clamp(RoundHalfEven(static_cast<double>(CursorIndex) + value), 1.0,
                                    static_cast<double>(kPathPoints));
        if (!std::isfinite(k)) return;
        const int ki = static_cast<int>(k);
        if (ki == 1 || ProfileDist[static_cast<size_t>(ki - 1)] > 0) CursorIndex = static_cast<int16_t>(ki);
    } else {
        double target = value;
        if (mode == 1) target = (value - 1) / (box.ScaleWidth() - 4) * (PlotXMax - PlotXMin);
        if (!std::isfinite(target)) return;
        int i = 2;
        while (i <= kPathPoints) {
            const float d = ProfileDist[static_cast<size_t>(i - 1)];
            if (d == 0 || d > target) break;
            ++i;
        }
        CursorIndex = static_cast<int16_t>(i - 1);
    }
    if (!(PlotXMax > 0) || CursorIndex < 1 || CursorIndex > kPathPoints) return;
    const auto j = static_cast<size_t>(CursorIndex - 1);

    const float col = PathX(ProfileDist[j]);
    if (!std::isfinite(col) || std::fabs(col) > 1e8f) return;
    const int px = static_cast<int>(RoundHalfEven(col));
    const float h = ProfileAlt[j] + (w.menu3[8] && w.menu3[8]->isChecked() ? ProfileClutter[j] : 0.0f);
    const float top = PathY(CurveOnTerrain ? h + EarthBulge[j] : h);
    if (!std::isfinite(top) || std::fabs(top) > 1e8f) return;

    QLabel* label = w.Label3;
    Form1::SetLabelText(label, FormatPathNumber(ProfileDist[j], "0.0 km") + LineBreak + FormatPathNumber(h, "0.0 m") +
                                   LineBreak + FormatPathNumber(ProfileClearance[j], "0.0F1"));
    const int widthPx = static_cast<int>(box.ScaleWidth()), heightPx = static_cast<int>(box.ScaleHeight());
    // The readout reaches from the cursor line toward the middle of the picture.
    int left = px;
    if (px > widthPx / 2.0) {
        left = px - label->width();
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    } else {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // Clear of the altitude grid's labels at either end: moved off them toward the middle.
    if (left < AltitudeLabels.leftEndPx) left = AltitudeLabels.leftEndPx;
    if (left + label->width() > AltitudeLabels.rightStartPx)
        left = std::max(AltitudeLabels.leftEndPx, AltitudeLabels.rightStartPx - label->width());
    int topPx = static_cast<int>(RoundHalfEven(top));
    if (topPx + label->height() > heightPx) topPx -= label->height();
    label->move(left, topPx);
    label->show();
    label->raise();

    // The line runs over the whole height of the picture, so that it crosses the visible part
    // however far the picture is scrolled.
    LineControl& line = box.LineCtl(1);
    line.x1 = line.x2 = px;
    line.y1 = 0;
    line.y2 = heightPx;
    line.visible = true;
    box.UpdateOverlays();
}

void LayoutPathView(Form1& window) {
    if (window.isMinimized()) return;
    PictureBox& box = *window.Picture1;
    if (box.x() > 0 || box.y() > 0) box.move(std::min(box.x(), 0), std::min(box.y(), 0));
    int w = window.Client->width(), h = window.Client->height();
    int pw = box.width(), ph = box.height();
    bool horizontal = false, vertical = false;
    while (w < pw || h < ph) {
        if (w < pw) {
            pw = w;
            if (!horizontal) {
                horizontal = true;
                h -= window.HScroll1->sizeHint().height();
            }
        }
        if (h < ph) {
            ph = h;
            if (!vertical) {
                vertical = true;
                w -= window.VScroll1->sizeHint().width();
            }
        }
    }
    const int barH = window.HScroll1->sizeHint().height(), barW = window.VScroll1->sizeHint().width();
    window.HScroll1->setGeometry(0, ph, pw, barH);
    window.VScroll1->setGeometry(pw, 0, barW, ph);
    window.HScroll1->setPageStep(10);
    window.VScroll1->setPageStep(10);
    window.VScroll1->setRange(0, std::max(0, box.height() - ph));
    window.HScroll1->setRange(0, std::max(0, box.width() - pw));
    window.VScroll1->setVisible(vertical);
    window.HScroll1->setVisible(horizontal);
    if (vertical) window.VScroll1->raise();
    if (horizontal) window.HScroll1->raise();
    if (horizontal && vertical) {
        window.Picture2->setGeometry(pw, ph, barW, barH);
        window.Picture2->show();
        window.Picture2->raise();
    } else {
        window.Picture2->hide();
    }
}

}  // namespace vantrel::pathview
