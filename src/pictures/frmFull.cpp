/*
 * Shows a copy of a picture in a frameless window covering a screen. ShowFullScreen sizes and
 * fills the box before showing the window; showEvent then centres it and records in HScroll and
 * VScroll along which axes it overhangs the screen. Dragging and the arrow keys move the box along
 * those axes only. A double-click, or another key pressed without a modifier, closes the window,
 * which then deletes itself.
 */
#include "pictures/frmFull.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>

#include "core/oldsem.h"
#include "core/waitcursor.h"
#include "pictures/frmPic.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/picturebox.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

frmFull::frmFull(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmFull"));
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(100, 100, 100));
    setPalette(pal);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->SetAutoRedraw(true);
    Picture1->installEventFilter(this);
    Picture1->onMouseDown = [this](int, int, double x, double y) {
        // Both points start equal, so a click without movement yields a shift of zero.
        press_ = last_ = QPoint(static_cast<int>(x), static_cast<int>(y));
        Picture1->setCursor(Qt::SizeAllCursor);
    };
    Picture1->onMouseMove = [this](int, int, double x, double y) {
        // Only the point is noted. The box stays still until the release, so this position and
        // press_ are measured from the same origin.
        last_ = QPoint(static_cast<int>(x), static_cast<int>(y));
    };
    Picture1->onMouseUp = [this](int, int, double, double) {
        // The picture jumps to its new place at the release, kept within the window's edges.
        QPoint p = Picture1->pos();
        // A box 1600 wide in a window 1000 wide keeps x between -600 and 0, so no gap opens at
        // either edge.
        if (HScroll) p.setX(std::min(0, std::max(width() - Picture1->width(), p.x() + last_.x() - press_.x())));
        if (VScroll) p.setY(std::min(0, std::max(height() - Picture1->height(), p.y() + last_.y() - press_.y())));
        Picture1->move(p);
        Picture1->setCursor(Qt::CrossCursor);
    };
    Picture1->onDblClick = [this] { close(); };
}

frmFull::~frmFull() = default;

// Centres the box on the screen; a negative offset means it overhangs. On a screen 1000 wide, a
// box of 1600 lands at -300 and sets HScroll, while one of 800 lands at 100 and stays fixed.
void frmFull::Form_Activate() {
    const QSize screenSize = screen() ? screen()->geometry().size() : size();
    const int left = static_cast<int>(RoundHalfEven((screenSize.width() - Picture1->width()) / 2.0));
    const int top = static_cast<int>(RoundHalfEven((screenSize.height() - Picture1->height()) / 2.0));
    Picture1->move(left, top);
    HScroll = left < 0;
    VScroll = top < 0;
    setCursor(Qt::CrossCursor);
    Picture1->setCursor(Qt::CrossCursor);
}

// An arrow moves the view, so the box goes the opposite way: Left adds to x. The step is 10
// pixels, or 1 with a modifier held, and stops at the edge: from x = -4, Left gives min(0, 6) = 0.
void frmFull::Form_KeyDown(int keyCode, int shift) {
    const bool modifier = (shift & (vbshift::Shift | vbshift::Ctrl | vbshift::Alt)) != 0;
    const int step = modifier ? 1 : 10;
    QPoint p = Picture1->pos();
    switch (keyCode) {
    case vbkey::Left:
        if (HScroll) p.setX(std::min(0, p.x() + step));
        break;
    case vbkey::Up:
        if (VScroll) p.setY(std::min(0, p.y() + step));
        break;
    case vbkey::Right:
        if (HScroll) p.setX(std::max(width() - Picture1->width(), p.x() - step));
        break;
    case vbkey::Down:
        if (VScroll) p.setY(std::max(height() - Picture1->height(), p.y() - step));
        break;
    case vbkey::Shift:
    case vbkey::Control:
    case vbkey::Menu:
    case 0:
        // A modifier key alone (or a key without a code) never closes the view.
        return;
    default:
        if (!modifier) close();
        return;
    }
    Picture1->move(p);
}

void frmFull::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Form_Activate();
}

void frmFull::keyPressEvent(QKeyEvent* e) { Form_KeyDown(VbKeyCode(*e), VbShift(e->modifiers())); }

bool frmFull::eventFilter(QObject* watched, QEvent* e) {
    // The window sees the keys before its picture box.
    if (watched == Picture1 && e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        // Returning true keeps the box from handling the same key again.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// The returned view is valid only until it closes, because it deletes itself then.
frmFull* ShowFullScreen(frmPic& picture, QWidget* owner) {
    const WaitCursor wait;
    auto* view = new frmFull(owner);
    PictureBox& from = *picture.Picture1;
    // At least one pixel each way, so an empty picture still gives a usable box.
    const int w = std::max(1, static_cast<int>(from.ScaleX(from.ScaleWidth()))),
              h = std::max(1, static_cast<int>(from.ScaleY(from.ScaleHeight())));
    view->Picture1->resize(w, h);
    view->Picture1->SetPictureSize(w, h);
    StretchPicture(from, *view->Picture1, 0, 0, w, h, 0, 0, w, h, rop::SrcCopy);
    view->Source = &picture;
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    // Placing the window on the owner's screen first makes the full-screen view open there.
    if (screen) view->setGeometry(screen->geometry());
    // Showing triggers Form_Activate, which centres by the box's size, so that size has to be
    // final by now.
    view->showFullScreen();
    view->activateWindow();
    view->setFocus();
    return view;
}

}  // namespace vantrel
