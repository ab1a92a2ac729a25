#pragma once
// The rotate and stretch dialog "Girar/Esticar (em nova imagem)": the clockwise angle (degrees,
// clamped to -360..360) and the stretch factor (0.05..20) of a new picture made from the active
// one. "Mostrar" refuses a box that holds no number; with angle 0 and factor 1 nothing is made.
// The values are not stored.
//
// A window file: it includes QtWidgets.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class frmRotate : public QDialog {
    Q_OBJECT
public:
    explicit frmRotate(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;         // "Rotação (em sentido horário) (°)"
    QLineEdit* Text1 = nullptr;       // angle, degrees
    QLabel* Label2 = nullptr;         // "Fator de elasticidade"
    QLineEdit* Text2 = nullptr;       // factor
    QPushButton* Command1 = nullptr;  // "Mostrar"
    QPushButton* Command2 = nullptr;  // "Cancelar"

    // Set by "Mostrar" when a new picture is to be made, with the clamped values.
    bool RunRequested = false;
    float Angle = 0, Factor = 1;

    void Command1_Click();
    void Command2_Click();
};

// Shows frmRotate modally over owner; on "Mostrar" with an angle other than 0 or a factor other
// than 1, the new picture (FitRotatePicture).
void ShowRotateDialog(QWidget* owner);

}  // namespace vantrel
