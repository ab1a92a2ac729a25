#pragma once
// The Fresnel coverage dialog "Cobertura de zona de Fresnel": the central and the mobile unit, a
// network both belong to, the accepted band of first-zone clearance (settings FresnelMin and
// FresnelMax), the paint colour and style, the distance band and the azimuth sector. "Mostrar"
// stores the values, writes the clearance band to the settings, closes the window and runs the
// Fresnel coverage; "Cancelar" or Esc anywhere closes it storing nothing ("Sólido" changes the
// solid bit of CovOptions at once, also when the window is then cancelled).
//
// A window file: it includes QtWidgets.
#include <QDialog>
#include <cstdint>
#include <vector>

#include "toolkit/controls.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class frmFresnel : public QDialog {
    Q_OBJECT
public:
    explicit frmFresnel(QWidget* owner = nullptr);

    QLabel* Label4 = nullptr;              // "Estação Central"
    QLabel* Label5 = nullptr;              // "Estação Móvel"
    QLabel* Label6 = nullptr;              // "Rede"
    ControlArray<QComboBox> Combo2;        // 0 central unit, 1 mobile unit
    QComboBox* Combo3 = nullptr;           // the networks both units belong to
    QGroupBox* Frame1 = nullptr;           // "Limpar primeira zona de Fresnel"
    QLineEdit* Text1 = nullptr;            // clearance band, lower end
    QLineEdit* Text2 = nullptr;            // upper end
    QCheckBox* Check1 = nullptr;           // "Sólido"
    QFrame* Shape1 = nullptr;              // the paint colour
    QPushButton* Command2 = nullptr;       // "Cor"
    QGroupBox* Frame5 = nullptr;           // "Alcance (km)"
    QLineEdit* Text3 = nullptr;            // distance band, km
    QLineEdit* Text4 = nullptr;
    QGroupBox* Frame3 = nullptr;           // "Limite de azimute (°)"
    QLineEdit* Text5 = nullptr;            // azimuth sector, degrees
    QLineEdit* Text6 = nullptr;
    QPushButton* Command1 = nullptr;       // "Mostrar"
    QPushButton* Command3 = nullptr;       // "Cancelar"

    // The network number of every entry of Combo3 (0 for "Sem rede comum").
    std::vector<int16_t> NetOfEntry;
    // The colour Shape1 shows (0x00BBGGRR).
    int32_t ShapeColour() const { return shapeColour_; }
    void SetShapeColour(int32_t colour);
    // True once "Mostrar" stored everything and closed the window: the coverage runs next.
    bool RunRequested = false;

    void Combo2_Click(int index);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Check1_Click();
    void Form_KeyDown(int keyCode, int shift);

private:
    void Form_Load();
    void CheckClearanceBoxes();
    void CheckRangeBoxes();
    int32_t shapeColour_ = 0;
};

// Opens frmFresnel modally (RunModal) over owner and, when "Mostrar" closed it, runs the Fresnel
// coverage.
void ShowFresnelDialog(QWidget* owner);

}  // namespace vantrel
