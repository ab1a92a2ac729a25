#pragma once
// Flights: a series of views from a unit recorded while the observer moves toward the target
// (frames flig0001.bmp ... in the frames folder), and their playback in the small window
// "Animação" (frmAnimate: the picture, a frame scroll bar and the "Pausar" / "Reproduzir" button).
// Playback drives BusyState itself: 1 playing, 2 paused, 0 stopped.
//
// A window file: it includes QtWidgets.
#include <QWidget>

#include <functional>
#include <string>

class QPushButton;
class QScrollBar;

namespace vantrel {

class PictureBox;

class frmAnimate : public QWidget {
    Q_OBJECT
public:
    explicit frmAnimate(QWidget* owner = nullptr);

    PictureBox* Picture1 = nullptr;   // 320 x 200, the frame recorded or played
    QScrollBar* HScroll1 = nullptr;   // frame number while playing
    QPushButton* Command1 = nullptr;  // "Pausar" / "Reproduzir"

    // Pause and resume while a playback runs; once a key has stopped it (the window still open),
    // plays again from where it stands, from frame 1 at the end.
    void Command1_Click();
    // A playback loop runs in this window; the rate it plays at (frames a second).
    bool Playing = false;
    double PlayRate = 3;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// The flight window, made on first use (null when none is open).
frmAnimate* AnimateWindow();
frmAnimate& OpenAnimateWindow(QWidget* owner);
// Closes the flight window when it is open.
void CloseAnimateWindow();
// The caption of the flight window, when open (the recording counts its frames there).
void SetFlightCaption(const std::string& text);

// Records a flight from unitA toward unitB (view angle in degrees, stereo: red/cyan) into the
// frames folder, shown in the flight window owned by the main window; the caller closes the
// window afterwards.
void AnimateViewFromUnit(float angle, int16_t unitA, int16_t unitB, int16_t net, bool stereo);
// Plays the recorded frames at rate frames a second (kept within 0.1 .. 10) until a key, Esc or the
// window's close stops it.
void PlayFlight(double rate);
// The playback loop in a flight window from the frame its scroll bar stands on (show: the window
// is shown first); returns when a key, Esc or the window's close stops it. Nothing when a loop
// already runs there.
void RunPlayback(frmAnimate& window, double rate, bool show);
// Seconds between played frames at a rate.
double FlightPeriod(double rate);
// The clock of the playback, seconds on a monotonic clock; tests put their own.
void SetFlightClock(std::function<double()> clock);

}  // namespace vantrel
