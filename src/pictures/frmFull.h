#pragma once
// The full-screen view: a copy of a picture on the whole screen, without a window frame, on a grey
// background. A picture larger than the screen moves with the arrow keys (10 pixels, 1 with Shift,
// Ctrl or Alt) or by dragging (it jumps to its new place at the release); any other key without a
// modifier, or a double click, closes the view. Nothing done in the view reaches the picture.
#include <QPointer>
#include <QWidget>

namespace vantrel {

class PictureBox;

class frmFull : public QWidget {
    Q_OBJECT
public:
    // A borderless top-level window owned by owner, deleted when closed.
    explicit frmFull(QWidget* owner = nullptr);
    ~frmFull() override;

    PictureBox* Picture1 = nullptr;   // the copy of the picture, borderless
    QPointer<QWidget> Source;         // the picture window the copy came from

    // Whether the picture is wider / higher than the screen (set at activation).
    bool HScroll = false;
    bool VScroll = false;

    // Centres the picture on the screen and sets the scroll flags (the activation).
    void Form_Activate();
    // Key handling: key code and shift state (vbkeys.h).
    void Form_KeyDown(int keyCode, int shift);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPoint press_, last_;  // pixels in Picture1
};

class frmPic;
// A full-screen view of the picture's drawing area (ScaleWidth x ScaleHeight pixels, copied 1:1),
// shown modeless over owner; the hourglass shows while the copy is made. Returns the view.
frmFull* ShowFullScreen(frmPic& picture, QWidget* owner);

}  // namespace vantrel
