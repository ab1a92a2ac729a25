#pragma once
// frmCombine, the cartesian coverage dialog "Cobertura cartesiana": mobile unit, network and the
// fixed units (ticked in a list) with each fixed unit's antenna, height and label colour; level
// unit and bounds, colour style, cell size, link direction, whole picture or selection and the
// option bits; drawing the fixed units' patterns at once; coverage settings files; plotting a
// coverage data file. Every control writes its global at once (a cancelled dialog keeps those
// edits); the run commits the ticks, mobile, network, colour style, rainbow levels, maximum range
// and the setting IntfSI, closes the dialog, and the caller starts CombinedCoverage. Window file:
// it includes QtWidgets.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/controls.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vantrel {

class KeyPreview;

class frmCombine : public QDialog {
    Q_OBJECT
public:
    // Builds the window (11175 x 7485 twips, centred on owner) and runs its opening steps.
    explicit frmCombine(QWidget* owner = nullptr);
    ~frmCombine() override;

    QLabel* Label2 = nullptr;       // "Estação móvel"
    QComboBox* Combo1 = nullptr;    // mobile unit
    QLabel* Label3 = nullptr;       // "Em rede"
    QComboBox* Combo2 = nullptr;    // network
    QGroupBox* Frame2 = nullptr;    // "Estação(ões) fixa(s)"
    QListWidget* List1 = nullptr;   // units with tick boxes
    QGroupBox* Frame4 = nullptr;    // the current unit's antenna
    QLabel* Label10 = nullptr;      // "Diagrama de irradiação"
    QComboBox* Combo3 = nullptr;    // pattern files
    QLabel* Label1 = nullptr;       // "Azimute  (°)"
    QLineEdit* Text3 = nullptr;     // UnitCombAntAzt, 0..359.999
    QLabel* Label4 = nullptr;       // "Ângulo de elevação (°)"
    QLineEdit* Text6 = nullptr;     // UnitCombAntElv, -90..90
    QCheckBox* Check3 = nullptr;    // "Mostrar diagrama"
    QPushButton* Command6 = nullptr;  // "Visualizar diagrama"
    QLabel* Label7 = nullptr;       // "Altura da antena (m)"
    QLineEdit* Text4 = nullptr;     // NetAntHeight, 0.5..99999
    QLabel* Shape2 = nullptr;       // label back colour swatch
    QPushButton* Command9 = nullptr;  // "Cor de Fundo"
    QGroupBox* Frame5 = nullptr;    // "Diagrama de irradiação" drawing options
    QCheckBox* Check6 = nullptr;    // "Mostrar fundo" (0x8 inverted)
    QCheckBox* Check7 = nullptr;    // "Pequeno" (0x10)
    QPushButton* Command8 = nullptr;  // "Visualizar"
    QCheckBox* Check8 = nullptr;    // network antennas (0x20)
    QCheckBox* Check2 = nullptr;    // data file TXT (0x1)
    QCheckBox* Check15 = nullptr;   // signal grid SIG (0x1000)
    QCheckBox* Check5 = nullptr;    // all stations (0x4)
    QCheckBox* Check11 = nullptr;   // "Complete.wav" (0x100)
    QCheckBox* Check4 = nullptr;    // frames (0x2)
    QCheckBox* Check17 = nullptr;   // "PNG" (0x4000)
    QCheckBox* Check9 = nullptr;    // "Limite máximo (km)" (0x40)
    QLineEdit* Text5 = nullptr;     // maximum range, km
    QGroupBox* Frame6 = nullptr;    // "Direção do enlace"
    ControlArray<QRadioButton> Option2;  // "Rx Móvel", "Tx Móvel"
    QGroupBox* Frame3 = nullptr;    // "Modo"
    ControlArray<QRadioButton> Option3;  // "Toda a imagem", "Seleção"
    QGroupBox* Frame1 = nullptr;    // "Limites de sinal a mostrar"
    ControlArray<QRadioButton> Option1;  // unit codes 0..3
    QLabel* Label11 = nullptr;      // "De ( >= )"
    QLabel* Label5 = nullptr;       // "até ( < )"
    ControlArray<QLineEdit> Text1;  // 0 low bound, 1 high bound
    QCheckBox* Check13 = nullptr;   // upper bound applies (0x400)
    QLabel* Shape1 = nullptr;       // single colour swatch
    QPushButton* Command1 = nullptr;  // "Cor"
    QCheckBox* Check12 = nullptr;   // "Melhor estação" (0x200)
    QLabel* Label8 = nullptr;       // "S/I mínima (dB)"
    QLineEdit* Text7 = nullptr;     // IntfMinSI, -500..500
    QCheckBox* Check14 = nullptr;   // sum of levels (0x800), an icon
    QCheckBox* Check16 = nullptr;   // "Estilo da rede" (0x2000)
    QCheckBox* Check1 = nullptr;    // "Arco-íris"
    QCheckBox* Check10 = nullptr;   // "Sólido" (0x80)
    QLabel* Label6 = nullptr;       // "Tamanho da imagem (pixels)"
    QLineEdit* Text2 = nullptr;     // CombCellSize, 1..50
    QPushButton* Command2 = nullptr;  // "Mostrar"
    QPushButton* Command3 = nullptr;  // "Cancelar"
    QPushButton* Command4 = nullptr;  // "Carregar configurações"
    QPushButton* Command5 = nullptr;  // "Gravar configurações"
    QPushButton* Command7 = nullptr;  // "Carregar dados"

    // What closed the dialog: 1 the run (CombinedCoverage follows), 2 a data file to plot
    // (DrawSignalFile(TxtFileName) follows), 0 nothing.
    int Outcome = 0;

    void FillUnitLists();
    void UpdateShowButton();
    void CopyNetAntennas();
    void ComputeRainbowLevels();
    void ReadCovSettings();
    void WriteCovSettings();

    void Combo2_Click();
    void List1_Click();
    void Combo3_Click();
    void Check3_Click();
    void Check8_Click();
    void Check16_Click();
    void Option1_Click(int index);
    void Command1_Click();
    void Command2_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    // Keys seen by the window first (Ctrl+A ticks or clears every unit).
    void Form_KeyDown(int keyCode, int shift);

private:
    void FormLoad();
    void CommitTicks();
    int16_t CurrentUnit() const;
    bool filling_ = false;
    std::unique_ptr<KeyPreview> keys_;
};

// Opens the dialog modally over owner (through RunModal) and then runs what it asked for: the
// cartesian coverage, or the data file plot.
void ShowCartesianCoverageDialog(QWidget* owner);

}  // namespace vantrel
