#pragma once
// The direction-finding window "Fox Hunt": up to six rows, each an observer unit with a bearing,
// a beam width and a maximum distance, drawn as tinted wedges on the current map picture where
// the hidden transmitter lies in their overlap. The rows are kept for the run.
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

#include "core/busy.h"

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
// Set by the first "Mostrar" of the run (the rows then reopen as they were drawn).
extern bool FoxDrawn;

class frmFox : public QDialog {
    Q_OBJECT
public:
    // hold: where the first "Mostrar" takes the network drawing for the command's whole length
    // (ShowFoxHunt's, given back after the keep question); null: each drawing gives it back itself.
    explicit frmFox(QWidget* owner = nullptr, std::optional<NetDrawingHold>* hold = nullptr);

    std::array<QComboBox*, 7> Combo1{};
    std::array<QLineEdit*, 7> Text1{}, Text2{}, Text3{};
    std::array<QCheckBox*, 7> Check1{};
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QPushButton* Command1 = nullptr;  // "Mostrar"
    QPushButton* Command2 = nullptr;  // "Cancelar"

    void Command1_Click();
    void Command2_Click();
    // True once a "Mostrar" of this opening drew: only then is there a result to keep.
    bool DrewThisOpening() const { return drewNow_; }
private:
    std::optional<NetDrawingHold>* hold_ = nullptr;
    bool drewNow_ = false;
};

// The Tools menu's "Fox Hunt" on the active window: for a map picture, the window modally over
// owner, then (when a "Mostrar" of this opening drew) the keep question "orientações" in a task of its
// own (the overlays cleared when kept). The network drawing the first "Mostrar" took comes back
// at the end on every way out (unless the answer "on screen only" keeps the drawing as it is).
void ShowFoxHunt(QWidget* owner, frmPic* active);

}  // namespace vantrel
