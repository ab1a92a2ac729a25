#pragma once
// frmInterference, the interference coverage dialog "Cobertura interferente": the wanted and the
// interfering transmitter with their antennas, the mobile and a network all three belong to, the
// level unit and minimum signal, the minimum S/I, the cell size and the three colours, the optional
// time-delay test with the maximum delay and each transmitter's activation delay, whole picture or
// selection, and how antenna patterns are drawn. Most controls write their global at once; the
// level, colours, units, network, delays and the eight settings are taken over by "Mostrar", which
// closes the dialog (RunRequested) so that the opener runs InterferenceCoverage.
//
// A window file: it includes QtWidgets.
#include <QDialog>
#include <cstdint>
#include <vector>

#include "toolkit/controls.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

class frmInterference : public QDialog {
    Q_OBJECT
public:
    explicit frmInterference(QWidget* owner = nullptr);

    // Criteria frame.
    QGroupBox* Frame4 = nullptr;
    ControlArray<QRadioButton> Option1;  // 0 S-Unit, 1 dBm, 2 microvolts, 3 dBuV/m
    QLineEdit* Text1 = nullptr;          // "Sinal mínimo ( >= )"
    QLineEdit* Text2 = nullptr;          // "S/I mínima (dB)"
    QLineEdit* Text3 = nullptr;          // cell size, pixels
    QCheckBox* Check3 = nullptr;         // "Retardo de tempo"
    QLabel* Label8 = nullptr;
    QLineEdit* Text6 = nullptr;          // maximum delay, s
    ControlArray<QLabel> Shape1;         // colour swatches 0 sufficient, 1 insufficient, 2 delay accepted
    ControlArray<QPushButton> Command1;  // their "Cor" buttons
    QLabel* Label3 = nullptr;            // caption of swatch 2
    // Wanted signal (Frame2), interfering signal (Frame5), mobile (Frame6).
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QGroupBox* Frame6 = nullptr;
    ControlArray<QComboBox> Combo1;      // 0 wanted, 1 interferer, 2 mobile
    QComboBox* Combo4 = nullptr;         // wanted unit's pattern
    QComboBox* Combo5 = nullptr;         // interferer's pattern
    QComboBox* Combo6 = nullptr;         // common networks
    QLineEdit* Text4 = nullptr;          // wanted azimuth
    QLineEdit* Text10 = nullptr;         // wanted tilt
    QLineEdit* Text5 = nullptr;          // interferer azimuth
    QLineEdit* Text9 = nullptr;          // interferer tilt
    QLabel* Label5 = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label21 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label20 = nullptr;
    QLineEdit* Text7 = nullptr;          // activation delay of Tx 1, s
    QLineEdit* Text8 = nullptr;          // activation delay of Tx 2, s
    QCheckBox* Check1 = nullptr;         // "Mostrar diagrama" of the wanted unit
    QCheckBox* Check2 = nullptr;         // the same of the interferer
    QPushButton* Command4 = nullptr;     // "Visualizar diagrama" (wanted)
    QPushButton* Command5 = nullptr;     // "Visualizar diagrama" (interferer)
    QLabel* Label1 = nullptr;            // common network count
    QCheckBox* Check8 = nullptr;         // "Utilizar configuração de antena da rede"
    QCheckBox* Check6 = nullptr;         // "Mostrar plano de fundo"
    QCheckBox* Check7 = nullptr;         // "Pequeno"
    QCheckBox* Check4 = nullptr;         // "Sólido"
    // Mode and buttons.
    QGroupBox* Frame3 = nullptr;
    ControlArray<QRadioButton> Option3;  // 0 "Toda a imagem", 1 "Seleção"
    QPushButton* Command2 = nullptr;     // "Mostrar"
    QPushButton* Command3 = nullptr;     // "Cancelar"
    QPushButton* Command6 = nullptr;     // "Inverter"

    int16_t WantedUnit = 0, InterfererUnit = 0, MobileUnit = 0;
    // NetChoice[p + 1]: the network shown at position p of Combo6.
    std::vector<int16_t> NetChoice;
    // Set by "Mostrar": the opener runs the coverage after the dialog closed.
    bool RunRequested = false;

    void Option1_Click(int index);
    void Combo1_Click(int index);
    void Combo6_Click();
    void PatternList_Click(int which);  // 0 Combo4, 1 Combo5
    void Check3_Click();
    void Check8_Click();
    void ShowUnitAntennas();
    void ApplyNetAntennas();
    void ShowPattern(int which);        // Command4 (0), Command5 (1)
    void Command1_Click(int index);
    void Command6_Click();
    void Command2_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Form_Load();
    bool loading_ = true;
};

// Menu Tools > Cobertura > "&Interferência": the active child window, when it is a picture of kind
// 1 or 2, becomes CurrentPicture and the dialog is shown modally over owner; "Mostrar" runs the
// coverage.
void ShowInterferenceCoverage(QWidget* owner);

}  // namespace vantrel
