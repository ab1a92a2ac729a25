#pragma once
// The S-meter scale dialog "Opções S-Unit": the scale on which received levels read as S-units,
// relative to each receiver's threshold or absolute (an S9 level in microvolts and dB per S-unit,
// below 30 MHz and from 30 MHz), with three presets and a preview of the microvolts of every
// S-unit. OK writes SUnitRefLow, SUnitStepLow, SUnitRefHigh, SUnitStepHigh; Cancel nothing.
//
// A window file: it includes QtWidgets.
#include <QDialog>
#include <array>

#include "toolkit/controls.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

class PictureBox;

class frmSunit : public QDialog {
    Q_OBJECT
public:
    explicit frmSunit(QWidget* owner = nullptr);

    ControlArray<QRadioButton> Option2;   // presets: 0 the program's, 1 IARU Region 1, 2 "Personalizar"
    ControlArray<QRadioButton> Option1;   // 0 relative to the receiver threshold, 1 absolute
    ControlArray<QLineEdit> Text1;        // 1 S9 < 30 MHz (µV), 2 step (dB), 3 S9 >= 30 MHz, 4 step
    QLabel* Label2 = nullptr;             // "Nível S9 (µV)" of the upper band
    QLabel* Label3 = nullptr;             // the same of the lower band
    QPushButton* Command1 = nullptr;      // "OK"
    QPushButton* Command2 = nullptr;      // "Cancelar"
    PictureBox* Picture1 = nullptr;       // the preview scale
    ControlArray<QLabel> Label5;          // 1..13 values below 30 MHz, 21..33 from 30 MHz

    // Working values 1..4 (element 0 unused): S9 µV and step dB below 30 MHz, the same from 30 MHz.
    std::array<float, 5> Values{};

    // The preview's captions and coloured boxes; the preview's values.
    void draw();
    void update();

    void Option2_Click(int index);
    void Option1_Click(int index);
    void Text1_Change(int index);
    void Command1_Click();
    void Command2_Click();

private:
    void Form_Load();
    void PlaceLabel(QLabel* label, double centreX, double y, bool rightEdge = false);
    bool loading_ = false;
};

// The preset a scale opens with: 0 for 0, 6, 0, 3; 1 for 50.06, 6, 5.01, 6 (compared as 32-bit
// floats); else 2.
int SUnitPreset(float refLow, float stepLow, float refHigh, float stepHigh);

}  // namespace vantrel
