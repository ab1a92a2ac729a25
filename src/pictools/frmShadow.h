#pragma once
// The hill shading dialog "Sombra": the light's elevation angle (setting LightElevation, 0..80°)
// and the light reduction in the shadows (LightReduction, 0..100 %). "Mostrar" stores both
// settings as typed and closes the window for the shading to run; "Cancelar" or Esc closes it.
//
// A window file: it includes QtWidgets.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class frmShadow : public QDialog {
    Q_OBJECT
public:
    explicit frmShadow(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;        // "Ângulo de elevação da luz (°)"
    QLineEdit* Text1 = nullptr;      // elevation angle, degrees
    QLabel* Label2 = nullptr;        // "Fator de redução de luz (%)"
    QLineEdit* Text2 = nullptr;      // reduction, per cent
    QPushButton* Command1 = nullptr; // "Mostrar"
    QPushButton* Command2 = nullptr; // "Cancelar"

    // Set by "Mostrar": the shading runs next with these values.
    bool RunRequested = false;
    double ElevationAngle = 0, Reduction = 0;

    void Command1_Click();
    void Command2_Click();
};

// Shows frmShadow modally (RunModal) over owner; true with the two values when "Mostrar" closed it.
bool ShowShadowDialog(QWidget* owner, double& elevationAngle, double& reduction);

}  // namespace vantrel
