/*
 * Shows a frameless start-up window and lets other code reach it through free functions instead of
 * a pointer of its own. The constructor fills in the texts and registers the window in g_splash
 * and SplashShown; the destructor takes both back. ShowSplash also installs CloseSplash as the
 * splash closer, and CloseSplash removes it again before deleting the window. The dot and status
 * functions go through g_splash and do nothing, or give an empty text, when no splash exists.
 */
#include "toolkit/frmSplash.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include "core/busy.h"
#include "core/lang.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "toolkit/fonttable.h"
#include "toolkit/translateform.h"

namespace vantrel {

// Can be false while g_splash still points to the window: closing clears it at once, but
// WA_DeleteOnClose destroys the window later.
bool SplashShown = false;

namespace {

QPointer<frmSplash> g_splash;

// The 32 x 32 logo: an antenna mast with three wave arcs.
QPixmap MakeLogo() {
    QPixmap pm(32, 32);
    // A new pixmap has undefined content, so it is cleared before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.drawLine(10, 30, 16, 8);
    p.drawLine(22, 30, 16, 8);
    p.drawLine(12, 22, 20, 22);
    p.setPen(QPen(QColor(200, 0, 0), 2));
    for (int r = 1; r <= 3; ++r) {
        // Squares centred on the mast top (16, 8): r = 2 gives a corner at (6, -2) and a side of
        // 20. Qt counts angles in sixteenths of a degree from three o'clock, counter-clockwise, so
        // the arcs run from 20 to 70 and from 110 to 160 degrees, mirrored left and right.
        const QRectF box(16 - 5.0 * r, 8 - 5.0 * r, 10.0 * r, 10.0 * r);
        p.drawArc(box, 20 * 16, 50 * 16);
        p.drawArc(box, 110 * 16, 50 * 16);
    }
    return pm;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w, int h, double pt) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    l->setFont(MapFont("MS Sans Serif", pt, false, false));
    return l;
}

}  // namespace

std::string AppVersionText() {
    return std::to_string(AppVersionMajor) + "." + std::to_string(AppVersionMinor) + "." +
           std::to_string(AppVersionRevision);
}

frmSplash::frmSplash(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSplash"));
    // No caption and no title bar; Tool keeps it out of the task bar.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(482, 201);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(212, 208, 200));
    setPalette(pal);
    setAutoFillBackground(true);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(8, 8, 465, 185);
    Frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Frame1->setLineWidth(5);
    // The selector works through the object name set above; the two must match.
    Frame1->setStyleSheet(QStringLiteral("#Frame1 { border: 5px solid rgb(128, 128, 128); }"));

    picLogo = new QLabel(this);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setGeometry(40, 64, 32, 32);
    picLogo->setPixmap(MakeLogo());

    // Children of the dialog, not of Frame1, so positions count from the window's corner and the
    // labels lie above the frame.
    lblProductName = MakeLabel(this, "lblProductName", 96, 24, 360, 36, 13.5);
    lblVersion = MakeLabel(this, "lblVersion", 96, 72, 360, 22, 9.75);
    lblCompany = MakeLabel(this, "lblCompany", 96, 112, 360, 22, 9.75);
    QPalette grey = lblCompany->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    lblCompany->setPalette(grey);
    Label1 = MakeLabel(this, "Label1", 24, 144, 435, 29, 8.25);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label2 = MakeLabel(this, "Label2", 16, 176, 450, 14, 8.25);
    Label2->setText(QStringLiteral("."));

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->availableGeometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }

    // Load.
    TranslateForm(this);
    lblProductName->setText(ToQ(IsWine() ? std::string("Vantrel - Linux / Wine ") : AppLongName));
    lblVersion->setText(ToQ(L("Versão ") + AppVersionText()));
    lblCompany->setText(ToQ(AppRightsLine));
    Label1->setText(ToQ(AppSubtitle));
    SplashShown = true;
    g_splash = this;
}

frmSplash::~frmSplash() {
    // A newer splash may have registered itself meanwhile; then its entries must stay.
    if (g_splash == this) {
        g_splash = nullptr;
        SplashShown = false;
    }
}

void frmSplash::keyPressEvent(QKeyEvent* e) {
    // Space while a long task runs toggles its pause (and shows the state at once).
    if (e->key() == Qt::Key_Space && BusyState > 0) {
        TaskKeyPress(' ');
        return;
    }
    // Esc must not close the splash as it would close a dialog.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void frmSplash::closeEvent(QCloseEvent* e) {
    SplashShown = false;
    QDialog::closeEvent(e);
}

frmSplash* SplashWindow() { return g_splash.data(); }

frmSplash* ShowSplash() {
    // The window flag is set before show(), since changing window flags hides a visible window.
    auto* w = new frmSplash();
    // On top of every window, shown without taking the focus.
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->show();
    SetSplashCloser([] { CloseSplash(); });
    return w;
}

void CloseSplash() {
    SetSplashCloser(nullptr);
    // Destroyed at once, not at the next event round.
    if (frmSplash* w = g_splash.data()) delete w;
    // Covers the case without a window; otherwise the destructor has cleared it already.
    SplashShown = false;
}

void SplashAppendDot() {
    if (frmSplash* w = g_splash.data()) w->Label2->setText(w->Label2->text() + QStringLiteral("."));
}

std::string SplashStatus() {
    frmSplash* w = g_splash.data();
    return w ? FromQ(w->Label1->text()) : std::string();
}

void SetSplashStatus(const std::string& text) {
    if (frmSplash* w = g_splash.data()) w->Label1->setText(ToQ(text));
}

}  // namespace vantrel
