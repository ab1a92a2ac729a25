#pragma once
// The horizon window "Horizonte visível": the visible horizon around a unit or the map cursor,
// plotted as elevation angle against true azimuth with the theoretical horizon; a readout under
// the plot (and the map cursor on the horizon point for a unit), copy to the clipboard, and the
// export of the horizon as a tab-separated text file opened in the desktop's text editor.
// The computation runs in one piece under the hourglass pointer, without a long task.
//
// A window file: it includes QtWidgets.
#include <QDialog>
#include <cstdint>

#include "coverage/horizon.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class PictureBox;
struct LineControl;

class frmHorizon : public QDialog {
    Q_OBJECT
public:
    explicit frmHorizon(QWidget* owner = nullptr);

    QGroupBox* Frame1 = nullptr;     // "Estação observada a partir de"
    QComboBox* Combo1 = nullptr;     // the unit names, then "Cursor"
    QLabel* Label2 = nullptr;        // "Altitude"
    QLabel* Label3 = nullptr;        // ground altitude of the listed observer
    QLabel* Label4 = nullptr;        // "Altura (m)"
    QLineEdit* Text1 = nullptr;      // eye height above ground, Plot.SensorH
    QGroupBox* Frame2 = nullptr;     // "Escala de ângulo de elevação"
    QCheckBox* Check1 = nullptr;     // "Automático"
    QLabel* Label6 = nullptr;        // "Mínimo (°)"
    QLineEdit* Text2 = nullptr;      // manual minimum angle
    QLabel* Label7 = nullptr;        // "Máximo (°)"
    QLineEdit* Text3 = nullptr;      // manual maximum angle
    QGroupBox* Frame3 = nullptr;     // "Objetivo (m)"
    QLineEdit* Text4 = nullptr;      // target height above ground, Plot.TargetH
    QPushButton* Command1 = nullptr; // "Mostrar"
    QPushButton* Command2 = nullptr; // "Copiar"
    QPushButton* Command3 = nullptr; // "Exportar"
    PictureBox* Picture1 = nullptr;  // the plot, 536 x 267 pixels
    QLabel* Label5 = nullptr;        // the readout
    // The azimuth cursor line inside the plot (red, dotted).
    LineControl& Line1();

    // The last computation (all zero when the window opens).
    float ObsLon = 0, ObsLat = 0, ObsAlt = 0;  // observer, degrees and metres
    int16_t PlotLeft = 0, PlotTop = 0;           // plot frame; PlotLeft 0: no plot
    HorizonArrays Horizon;
    double TheoAngle = 0;                        // theoretical horizon, degrees
    bool MouseBusy = false;

    void Combo1_Click();
    void Check1_Click();
    void Command1_Click();  // computes and plots
    void Command2_Click();  // copies the plot
    void Command3_Click();  // exports
    // The readout at plot x (pixels).
    void Picture1_MouseDown(double x);
    void Picture1_KeyDown(int keyCode);
    // Closing by any way stores the two scale texts (AngleMin, AngleMax).
    void done(int result) override;

private:
    void Form_Load();
    bool ObserverIsUnit() const;
};

// The menu command: the window shown modally over owner.
void ShowHorizon(QWidget* owner);

}  // namespace vantrel
