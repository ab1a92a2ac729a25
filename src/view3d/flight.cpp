/*
 * Shows a view from a unit in one small window and plays a flight there from numbered frame files.
 * RunPlayback is a nested loop: it loads the frame the scroll bar points at, draws it, moves the
 * bar on and pumps events until the frame's time is up. Button, keys and closing steer it through
 * the shared BusyState: 0 ends the loop, 1 plays, 2 pauses. Because events run inside the loop,
 * the window can vanish during a pump, so it is held by a QPointer and tested again afterwards.
 */
#include "view3d/flight.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "core/busy.h"
#include "core/text.h"
#include "link/frmLink.h"
#include "pictures/drawmap.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/picturebox.h"
#include "toolkit/translateform.h"
#include "view3d/viewunit.h"

namespace vantrel {

namespace {

// Turns null by itself when the window is deleted, so the next OpenAnimateWindow makes a new one.
QPointer<frmAnimate> g_window;

double MonotonicSeconds() {
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer.nsecsElapsed() / 1e9;
}

std::function<double()>& Clock() {
    static std::function<double()> clock = MonotonicSeconds;
    return clock;
}

// Lets window events through once, with a short rest when nothing is waiting.
void Breathe() {
    // The 1 ms sleep below comes with every call, which keeps the waiting loops of RunPlayback
    // from spinning at full load.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
}

}  // namespace

// An empty function brings the monotonic clock back.
void SetFlightClock(std::function<double()> clock) { Clock() = clock ? std::move(clock) : MonotonicSeconds; }

// Seconds per frame, with the rate held between 0.1 and 10: rate 4 gives 0.25 s, 25 gives 0.1 s
// and 0 gives 10 s.
double FlightPeriod(double rate) { return 1.0 / std::min(10.0, std::max(0.1, rate)); }

frmAnimate::frmAnimate(QWidget* owner) : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAnimate"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setWindowTitle(ToQ(L("Animação")));
    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(0, 0, 320, 200);
    Picture1->SetPictureSize(320, 200);
    Picture1->ScalePixels();
    Picture1->SetAutoRedraw(true);
    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    Command1 = new QPushButton(ToQ(L("Pausar")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    TranslateForm(this);
    // The inner area holds the picture, the scroll bar and 2 pixels; the button right of the bar.
    const int barHeight = std::max(HScroll1->sizeHint().height(), Command1->sizeHint().height());
    const int buttonWidth = std::max(80, Command1->fontMetrics().horizontalAdvance(ToQ(L("Reproduzir"))) + 24);
    setFixedSize(320, 200 + barHeight + 2);
    // With a button 94 pixels wide the bar gets 225, one pixel stays free and the button starts at
    // 226.
    HScroll1->setGeometry(0, 201, 320 - buttonWidth - 1, barHeight);
    Command1->setGeometry(320 - buttonWidth, 201, buttonWidth, barHeight);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // Keys reach the window first, whichever control has the focus.
    HScroll1->installEventFilter(this);
    Command1->installEventFilter(this);
    Picture1->installEventFilter(this);
}

void frmAnimate::Command1_Click() {
    if (Playing && BusyState == 1) {
        Command1->setText(ToQ(L("Reproduzir")));
        BusyState = 2;
        return;
    }
    Command1->setText(ToQ(L("Pausar")));
    // At the end of the range, playing starts over from frame 1.
    if (HScroll1->value() == HScroll1->maximum()) HScroll1->setValue(1);
    if (Playing) {
        BusyState = 1;
        return;
    }
    // No loop runs any more (a key stopped it): a new one starts once the click has returned.
    QPointer<frmAnimate> self(this);
    QTimer::singleShot(0, this, [self] {
        // Tested again because a key, a close or another start may have come before the timer
        // fired.
        if (self && !self->Playing && BusyState == 0) RunPlayback(*self, self->PlayRate, false);
    });
}

void frmAnimate::keyPressEvent(QKeyEvent* e) {
    BusyState = 0;
    // A running loop sets this caption itself when it ends; a disabled button belongs to
    // AnimateViewFromUnit and keeps its empty text.
    if (!Playing && Command1->isEnabled()) Command1->setText(ToQ(L("Reproduzir")));
    if (e->key() == Qt::Key_Escape) close();
    e->accept();
}

bool frmAnimate::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        // Consumes the key, so arrows do not move the bar and Space does not press the button.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void frmAnimate::closeEvent(QCloseEvent* e) {
    BusyState = 0;
    e->accept();
}

frmAnimate* AnimateWindow() { return g_window.data(); }

frmAnimate& OpenAnimateWindow(QWidget* owner) {
    // The owner counts only when a window is made; an open one keeps its own.
    if (!g_window) {
        g_window = new frmAnimate(owner);
        g_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    return *g_window;
}

void CloseAnimateWindow() {
    if (g_window) g_window->close();
}

void SetFlightCaption(const std::string& text) {
    if (g_window) g_window->setWindowTitle(ToQ(text));
}

void AnimateViewFromUnit(float angle, int16_t unitA, int16_t unitB, int16_t net, bool stereo) {
    QWidget* owner = LinkHooks().mainWindow ? LinkHooks().mainWindow() : nullptr;
    QPointer<frmAnimate> w = &OpenAnimateWindow(owner);
    w->show();
    w->Command1->setEnabled(false);
    w->HScroll1->setEnabled(false);
    DrawToNewPicture = false;
    const QString caption = w->windowTitle();
    w->Command1->setText(QString());
    PictureBox* box = w->Picture1;
    ViewFromUnit(box, net, unitA, unitB, angle, stereo, 100);
    // The window may have been closed during the drawing; the caption is put back because
    // SetFlightCaption can change it meanwhile.
    if (w && w->isVisible()) {
        w->Command1->setEnabled(true);
        w->HScroll1->setEnabled(true);
        w->setWindowTitle(caption);
    }
}

void PlayFlight(double rate) {
    frmAnimate& w = OpenAnimateWindow(nullptr);
    QScrollBar* bar = w.HScroll1;
    // 100 is only a starting guess: RunPlayback lowers or raises the maximum to fit the frames it
    // finds.
    bar->setRange(1, 100);
    bar->setValue(1);
    bar->setPageStep(10);
    bar->setSingleStep(1);
    RunPlayback(w, rate, true);
}

void RunPlayback(frmAnimate& window, double rate, bool show) {
    const double period = FlightPeriod(rate);
    QPointer<frmAnimate> w = &window;
    // One loop per window: a call arriving through the pumped events returns here.
    if (w->Playing) return;
    w->PlayRate = rate;
    QScrollBar* bar = w->HScroll1;
    bar->setEnabled(true);
    w->Command1->setEnabled(true);
    bar->setVisible(true);
    w->Command1->setVisible(true);
    if (show) w->show();
    w->Playing = true;
    BusyState = 1;
    w->Command1->setText(ToQ(L("Pausar")));
    const std::string folder = FlightFolder();
    PixelBuffer frame;
    while (BusyState > 0 && w) {
        // Taken before loading, so load and draw time count towards the period: at rate 4, 60 ms
        // of work leaves 190 ms to wait.
        const double due = Clock()() + period;
        int prev = w->HScroll1->value();
        while (BusyState == 2 && w && w->HScroll1->value() == prev) Breathe();
        if (BusyState <= 0 || !w) break;
        // Read again, since moving the bar is what ends the wait during a pause; that frame is
        // then drawn once and the pause goes on.
        prev = w->HScroll1->value();
        int32_t copy = 0;
        if (!LoadImagePixels(folder + FlightFrameName(prev), frame) || !PixelsToPicture(*w->Picture1, frame, copy)) {
            BusyState = 2;
            // The first frame that fails to load becomes the end: with frames 1 to 40, the bar
            // stops at 41 with maximum 41, and the next click rewinds to 1.
            w->HScroll1->setMaximum(w->HScroll1->value());
            w->Command1->setText(ToQ(L("Reproduzir")));
        } else {
            w->Picture1->Refresh();
            if (BusyState == 1) {
                // Playing past the range widens it, for example from 100 to 101, so a failed load
                // ends the flight and not the bar.
                if (w->HScroll1->value() == w->HScroll1->maximum()) w->HScroll1->setMaximum(w->HScroll1->maximum() + 1);
                w->HScroll1->setValue(std::min(w->HScroll1->value() + 1, w->HScroll1->maximum()));
            }
        }
        // Pumps at least once per frame, so keys and closing still get through when loading takes
        // longer than the period.
        Breathe();
        while (BusyState > 0 && w && static_cast<float>(Clock()()) < static_cast<float>(due)) Breathe();
    }
    if (!w) {
        // The window can be deleted without a closeEvent, so the state is cleared here and no
        // member is touched.
        BusyState = 0;
        return;
    }
    // Stopped with the window open: the button plays again.
    w->Playing = false;
    w->Command1->setText(ToQ(L("Reproduzir")));
}

}  // namespace vantrel
