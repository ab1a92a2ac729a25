#pragma once
// The options of the views from a unit, "Opções": the stereo eye distance (StereoEyeDist) and the
// flight's frame rate (FlightFps) and speed (FlightSpeed). Each box is checked against its range as
// it is typed (red outside) and its value, clamped, stored at once; Shift + release over the eye
// distance opens the feet / metres conversion. "Cancelar" (Esc) puts the three values back as they
// were at opening; OK and the close box keep the edits.
//
// A window file: it includes QtWidgets.
#include <QDialog>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class frmObs : public QDialog {
    Q_OBJECT
public:
    explicit frmObs(QWidget* owner = nullptr);

    QGroupBox* Frame1 = nullptr;      // "Visão estereoscópica"
    QLabel* Label1 = nullptr;         // "Distância entre olhos (m)"
    QLineEdit* Text1 = nullptr;       // StereoEyeDist 0.01 .. 10000
    QGroupBox* Frame2 = nullptr;      // "Vôo"
    QLabel* Label2 = nullptr;         // "Quadros por segundo"
    QLineEdit* Text2 = nullptr;       // FlightFps 0.1 .. 10
    QLabel* Label3 = nullptr;         // "Velocidade (m/s)"
    QLineEdit* Text3 = nullptr;       // FlightSpeed 0.1 .. 100000
    QPushButton* Command1 = nullptr;  // "OK" (default)
    QPushButton* Command2 = nullptr;  // "Cancelar" (Esc)

    void Command1_Click();
    void Command2_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    float keptEye_ = 0, keptFps_ = 0, keptSpeed_ = 0;
    bool loading_ = false;
};

// Opens frmObs modally (RunModal) over owner.
void ShowObserveOptions(QWidget* owner);

}  // namespace vantrel
