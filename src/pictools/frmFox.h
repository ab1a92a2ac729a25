#pragma once
// The direction-finding window "Fox Hunt": up to six rows, each an observer unit with a bearing,
// a beam width and a maximum distance, drawn as tinted wedges on the current map picture where
// the hidden transmitter lies in their overlap. The rows are kept for the run.
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class frmPic;

// The rows 1..6 of the run (element 0 unused). FoxUnit: the observer's unit number, 0 none, plus
// 10000 while the row is switched off.
extern std::array<int16_t, 7> FoxUnit;
extern std::array<float, 7> FoxBearing;   // degrees 0..360
extern std::array<float, 7> FoxWidth;     // degrees 0..150
extern std::array<float, 7> FoxDistance;  // km 0.01..20000
// Row colours (red + 256 green + 65536 blue).
uint32_t FoxRowColour(int row);
// Set by the first "Mostrar" of the run; every close of the window leaves it in BusyState.
extern bool FoxDrawn;

class frmFox : public QDialog {
    Q_OBJECT
public:
    explicit frmFox(QWidget* owner = nullptr);

    std::array<QComboBox*, 7> Combo1{};
    std::array<QLineEdit*, 7> Text1{}, Text2{}, Text3{};
    std::array<QCheckBox*, 7> Check1{};
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QPushButton* Command1 = nullptr;  // "Mostrar"
    QPushButton* Command2 = nullptr;  // "Cancelar"

    void Command1_Click();
    void Command2_Click();
    // Closing by any means leaves BusyState at the run's flag for the keep question.
    void done(int result) override;
};

// The Tools menu's "Fox Hunt" on the active window: for a map picture, the window modally over
// owner, then the keep question "orientações" (the overlays cleared when kept) and BusyState 0.
void ShowFoxHunt(QWidget* owner, frmPic* active);

}  // namespace vantrel
