/*
 * Centres a view by turning a map position into a picture pixel through the window's georeference
 * and setting both scroll bars from it, and turns keys into window numbers. SwitchPictureWindow
 * gets a number from PictureSwitchNumber, checks it against the current window list and activates
 * that window. g_lastWindow carries over between calls, since next and previous count from it.
 */
#include "pictures/picnav.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/busy.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

namespace {

int g_lastWindow = 0;

constexpr int kShiftBit = 1, kCtrlBit = 2, kAltBit = 4;
constexpr int kPadPlus = 107, kPadMinus = 109, kMainPlus = 187, kMainMinus = 189;

// The bar gets the target less half the visible extent: pixel 500 in a view 300 wide gives 350.
// Clamping to the bar's range leaves a position near the picture's edge off centre. A value that
// is not finite is dropped first, because converting NaN to int is undefined.
void ScrollBarTo(QScrollBar* bar, double value, int extent) {
    if (!bar || bar->isHidden()) return;
    const double v = value - extent / 2.0;
    if (!std::isfinite(v)) return;
    bar->setValue(static_cast<int>(std::clamp(std::round(v), double(bar->minimum()), double(bar->maximum()))));
}

}  // namespace

void ScrollPictureTo(frmPic& window, float latitude, float longitude, bool mark) {
    if (!window.Picture1) return;
    float x = 0, y = 0;
    if (!LatLonToPixel(window.Georef(), longitude, latitude, x, y)) return;
    ScrollBarTo(window.HScroll1, x, window.HScroll1 ? window.HScroll1->width() : 0);
    ScrollBarTo(window.VScroll1, y, window.VScroll1 ? window.VScroll1->height() : 0);
    if (!mark) return;
    PictureBox& box = *window.Picture1;
    box.SetDrawWidth(1);
    box.SetDrawMode(13);
    box.SetFillStyle(1);
    box.Circle(x, y, 1, 0xFFFFFFu);
    box.Circle(x, y, 2, 0x000000u);
}

void ScrollPicturesToCursor(const std::string& text) {
    for (frmPic* w : PictureWindows()) {
        if (!w) continue;
        ScrollPictureTo(*w, CursorLat, CursorLon, false);
        Ui().Yield();
    }
    if (!text.empty()) SetStatusText(text);
}

int PictureSwitchNumber(int keyCode, int shift, int last) {
    const bool ctrl = (shift & kCtrlBit) != 0;
    const bool none = (shift & (kShiftBit | kCtrlBit | kAltBit)) == 0;
    const bool page = keyCode == vbkey::PageUp || keyCode == vbkey::PageDown;
    // With last at 0, Page Up gives -1, which the caller treats like a key that switches nothing.
    if (none && page) return keyCode == vbkey::PageUp ? last - 1 : last + 1;
    if (!ctrl || keyCode < 48) return -1;
    int n = 0;
    if (keyCode == 48)
        n = 10;
    else if (keyCode == kPadPlus || keyCode == kMainPlus)
        n = last + 1;
    else if (keyCode == kPadMinus || keyCode == kMainMinus)
        n = last - 1;
    else
        n = keyCode - 48;
    // The test is for exactly Shift and Ctrl, so adding Alt cancels the ten: Ctrl+Shift+3 gives
    // 13, Ctrl+Shift+Alt+3 gives 3.
    if (shift == (kShiftBit | kCtrlBit)) n += 10;
    return n;
}

void SwitchPictureWindow(int keyCode, int shift) {
    const int n = PictureSwitchNumber(keyCode, shift, g_lastWindow);
    if (n < 0) return;
    const std::vector<frmPic*> windows = PictureWindows();
    if (n < 1 || n > static_cast<int>(windows.size())) return;
    frmPic* w = windows[static_cast<size_t>(n - 1)];
    if (!w) return;
    QWidget* frame = w->Frame();
    if (PictureWindowState == 2)
        frame->showMaximized();
    else
        frame->showNormal();
    if (QMdiSubWindow* sub = w->SubWindow(); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    frame->activateWindow();
    w->setFocus();
    // Stored only once a window was activated, so a number out of range does not move the base
    // that next and previous count from.
    g_lastWindow = n;
}

int LastSwitchedPicture() { return g_lastWindow; }
void ResetPictureSwitch() { g_lastWindow = 0; }

}  // namespace vantrel
