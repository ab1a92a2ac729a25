#include "pictures/picnav.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>

#include "core/busy.h"
#include "geo/georef.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

namespace {

void Centre(QScrollBar* bar, double at) {
    if (!bar || !bar->isVisible()) return;
    const double v = at - (bar->orientation() == Qt::Horizontal ? bar->width() : bar->height()) / 2.0;
    bar->setValue(static_cast<int>(std::clamp(v, double(bar->minimum()), double(bar->maximum()))));
}

}  // namespace

int& LastPictureWindowNumber() {
    static int last = 0;
    return last;
}

void ScrollPictureTo(frmPic& window, float latitude, float longitude, bool mark) {
    float x = 0, y = 0;
    if (!window.Picture1 || !LatLonToPixel(window.Georef(), longitude, latitude, x, y)) return;
    Centre(window.HScroll1, x);
    Centre(window.VScroll1, y);
    if (!mark) return;
    PictureBox& box = *window.Picture1;
    box.SetDrawWidth(1);
    box.SetDrawMode(draw::CopyPen);
    box.SetFillStyle(draw::FillTransparent);
    box.Circle(x, y, 1, 0xFFFFFFu);
    box.Circle(x, y, 2, 0u);
}

void ScrollPicturesToCursor(const std::string& statusText) {
    const CursorState c = CurrentCursorState();
    for (frmPic* pic : PictureWindows()) {
        QPointer<frmPic> alive(pic);
        if (!alive) continue;
        ScrollPictureTo(*pic, c.lat, c.lon, false);
        DoEvents();
    }
    if (!statusText.empty()) SetStatusText(statusText);
}

void SwitchPictureWindow(int keyCode, int shift) {
    const bool ctrl = (shift & vbshift::Ctrl) != 0;
    const bool page = shift == 0 && (keyCode == vbkey::PageUp || keyCode == vbkey::PageDown);
    if (!(ctrl && keyCode >= vbkey::Key0) && !page) return;
    const std::vector<frmPic*> pics = PictureWindows();
    int& last = LastPictureWindowNumber();
    int n;
    if (page) {
        n = keyCode == vbkey::PageUp ? last - 1 : last + 1;
    } else {
        if (keyCode == vbkey::Key0) n = 10;
        else if (keyCode == vbkey::Add || keyCode == vbkey::Plus) n = last + 1;
        else if (keyCode == vbkey::Subtract || keyCode == vbkey::Minus) n = last - 1;
        else n = keyCode - vbkey::Key0;
        if (shift == (vbshift::Shift | vbshift::Ctrl)) n += 10;
    }
    if (n < 1 || n > static_cast<int>(pics.size())) return;
    frmPic* pic = pics[static_cast<size_t>(n - 1)];
    if (!pic) return;
    QWidget* frame = pic->Frame();
    if (PictureWindowState == 2) frame->showMaximized();
    else frame->showNormal();
    if (QMdiSubWindow* sub = pic->SubWindow())
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    pic->setFocus();
    last = n;
}

void InstallPictureNavigation() {
    ReadoutHooks().scrollPicturesToCursor = [](const std::string& status) { ScrollPicturesToCursor(status); };
}

}  // namespace vantrel
