#pragma once
// The distance rings dialog "Mostrar anéis de distância": the unit of length, the step (1, 10,
// 100 or another with a maximum), the centre (the cursor or units checked in the list), labels,
// transparency, rings, radials and the colour. "Mostrar" stores the choices, closes the window
// and leaves the drawing's values for DrawRings; "Cancelar" closes it.
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vantrel {

class frmPic;

class frmCircle : public QDialog {
    Q_OBJECT
public:
    explicit frmCircle(QWidget* owner = nullptr);

    std::array<QRadioButton*, 6> Option1{};  // 1..5: "Metro" .. "Milha"
    std::array<QRadioButton*, 5> Option2{};  // 1..4: "1", "10", "100", "Outro"
    QLineEdit* Text1 = nullptr;              // the other step
    QLabel* Label1 = nullptr;                // "Limite máximo"
    QLineEdit* Text2 = nullptr;              // the maximum distance
    std::array<QRadioButton*, 3> Option3{};  // 1 "Posição do cursor", 2 "Posição da estação"
    QListWidget* List1 = nullptr;            // the units, with check boxes
    QCheckBox* Check1 = nullptr;             // "Mostrar rótulos"
    QCheckBox* Check2 = nullptr;             // "Transparente"
    QCheckBox* Check3 = nullptr;             // " Anéis"
    QCheckBox* Check4 = nullptr;             // " Radiais"
    QPushButton* Command3 = nullptr;         // "Cor"
    QFrame* Shape1 = nullptr;                // the colour swatch
    QPushButton* Command1 = nullptr;         // "Mostrar"
    QPushButton* Command2 = nullptr;         // "Cancelar"

    // The swatch: the cursor colour (ContourCol) or the label back colour of the list's unit.
    void UpdateColor();
    int32_t SwatchColour() const { return swatch_; }

    void Option2_Click();
    void Option3_Click();
    void Check1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // Set by "Mostrar": DrawRings runs next with these values.
    bool DrawRequested = false;
    int16_t Unit = 2;
    float Step = 10;
    int16_t Options = 0;
    uint32_t Colour = 0;
    float Maximum = 0;

private:
    void SetSwatch(int32_t colour);
    int32_t swatch_ = 0;
};

// The Edit menu's "Mostrar anéis...": the dialog modally over owner, then DrawRings on the
// picture target() gives (the active child window) when "Mostrar" closed it.
void ShowDistanceRings(QWidget* owner, const std::function<frmPic*()>& target);

}  // namespace vantrel
