#pragma once
// The dialog "Altura acima de média do terreno": the centre (a unit of the network or the map
// cursor), the antenna's height above the ground and the sampling of the HAAT report; "Calcular"
// stores the sampling, closes the window and writes and opens the report; "Cancelar" or Esc
// closes it without storing anything.
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class frmHaat : public QDialog {
    Q_OBJECT
public:
    explicit frmHaat(QWidget* owner = nullptr);

    QGroupBox* Frame2 = nullptr;     // centre and antenna
    QLabel* Label1 = nullptr;        // "Centro"
    QComboBox* Combo1 = nullptr;     // the units, then "Cursor"
    QLabel* Label3 = nullptr;        // "Altura da antena acima do terreno (m)"
    QLineEdit* Text1 = nullptr;      // antenna height above ground, m
    QGroupBox* Frame1 = nullptr;     // sampling
    QLabel* Label2 = nullptr;        // "Passo de azimute (°)"
    QLineEdit* Text2 = nullptr;      // azimuth step, degrees
    QLabel* Label6 = nullptr;        // "Começe na distância (km)"
    QLineEdit* Text5 = nullptr;      // start distance, km
    QLabel* Label5 = nullptr;        // "Número de pontos por radial"
    QLineEdit* Text4 = nullptr;      // points per radial
    QLabel* Label4 = nullptr;        // "Passo de distância (km)"
    QLineEdit* Text3 = nullptr;      // distance step, km
    QPushButton* Command3 = nullptr; // "USA default"
    QPushButton* Command4 = nullptr; // "Euro default"
    QPushButton* Command1 = nullptr; // "Calcular"
    QPushButton* Command2 = nullptr; // "Cancelar"

    // The values the boxes hold, each within its range.
    float AntennaHeight = 0;
    float AzimuthStep = 45;
    float DistanceStep = 3.218688f;
    float StartDistance = 3.218688f;
    int16_t Points = 5;

    // Each sampling box's own text back, trimmed and fully selected.
    void tselect();
    void Command1_Click();  // "Calcular"
    void Command2_Click();  // "Cancelar"
    void Command3_Click();  // "USA default"
    void Command4_Click();  // "Euro default"
};

// Shows frmHaat modally (RunModal) over owner.
void ShowHaatDialog(QWidget* owner);

}  // namespace vantrel
