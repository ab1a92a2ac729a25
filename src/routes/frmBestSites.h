#pragma once
// The best-sites dialog "Achar melhores pontos potenciais para estação central": the central unit,
// the mobile positions (the members of a network or a position file), the network, the link
// direction, the percentages the colour scale spans, the cell size, whole picture or selection,
// the colours, frame pictures and the completion sound. "Mostrar" stores the choices as settings,
// hides the window and, with a complete choice, runs the search and unloads the window; with an
// incomplete one the window stays loaded (hidden) and shows again as it was at the next opening.
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>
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

class frmBestSites : public QDialog {
    Q_OBJECT
public:
    // Builds the window (8415 x 6030 twips, centred on owner) and runs its loading steps.
    explicit frmBestSites(QWidget* owner = nullptr);

    QGroupBox* Frame2 = nullptr;             // the position source
    ControlArray<QRadioButton> Option1;      // "Dentro de uma rede", "Com posições"
    QLabel* Label4 = nullptr;                // "Estação central"
    QLabel* Label5 = nullptr;                // "Estação móvel"
    std::array<QComboBox*, 2> Combo2{};      // central unit, mobile unit
    QLabel* Label6 = nullptr;                // "Rede"
    QComboBox* Combo3 = nullptr;             // networks of the chosen units
    QLabel* Label3 = nullptr;                // "Cobertura mínima (%)"
    QLineEdit* Text2 = nullptr;              // lowest percentage, 0..highest
    QLabel* Label7 = nullptr;                // "Cobertura máximo (%)"
    QLineEdit* Text4 = nullptr;              // highest percentage, lowest..100
    QLabel* Label2 = nullptr;                // "Tamanho da imagem (pixels)"
    QLineEdit* Text3 = nullptr;              // CombCellSize, 1..50
    QGroupBox* Frame6 = nullptr;             // "Direção do enlace"
    ControlArray<QRadioButton> Option2;      // "Centro Tx", "Centro Rx", "Pior caso"
    QGroupBox* Frame3 = nullptr;             // "Modo"
    ControlArray<QRadioButton> Option3;      // "Toda a imagem", "Seleção"
    QCheckBox* Check1 = nullptr;             // frame pictures
    QCheckBox* Check6 = nullptr;             // "Complete.wav"
    QPushButton* Command2 = nullptr;         // "Cor" of the scale
    QPushButton* Command5 = nullptr;         // "Cor" of the frames
    QLabel* Shape1 = nullptr;                // frames colour swatch
    QGroupBox* Frame1 = nullptr;             // "Arquivo de percursos ou posições móveis"
    QCheckBox* Check2 = nullptr;             // "Utilizar altitude do arquivo de percurso"
    QPushButton* Command6 = nullptr;         // "Mostrar percurso"
    QPushButton* Command1 = nullptr;         // "Procurar..."
    QLabel* Label1 = nullptr;                // "Caminho do arquivo (...)"
    QLineEdit* Text1 = nullptr;              // position file
    QPushButton* Command3 = nullptr;         // "Mostrar"
    QPushButton* Command4 = nullptr;         // "Cancelar"

    // The members of the window.
    int16_t CentralUnit = 0;          // list position of Combo2(0) + 1; 0 none
    int16_t MobileUnit = 0;           // list position of Combo2(1) + 1
    std::vector<int16_t> NetList;     // network number of each Combo3 entry (0: "Sem rede")
    std::string PositionFile;         // setting MobileRoute
    float LowestPercent = 90;         // setting MinCovPer, whole number 0..highest
    float HighestPercent = 100;       // setting MaxCovPer, whole number lowest..100
    int16_t UseFileAltitude = 0;      // setting UseMobElv
    int16_t SaveFrames = 0;           // setting SavMobPic
    int16_t PositionSource = 0;       // setting WayUseNet: 0 network, 1 file

    // True once the window was unloaded ("Mostrar" with a complete choice, "Cancelar", Esc).
    bool Unloaded() const { return unloaded_; }
    // The frames colour the swatch shows (red + 256 green + 65536 blue).
    int32_t SwatchColour() const;

    void Option1_Click(int index);
    void Combo2_Click();
    void Text1_Change();
    void Check1_Click();
    void Command1_Click();  // "Procurar..."
    void Command2_Click();  // "Cor" of the scale
    void Command3_Click();  // "Mostrar"
    void Command4_Click();  // "Cancelar"
    void Command5_Click();  // "Cor" of the frames
    void Command6_Click();  // "Mostrar percurso"
    void reject() override;  // the cancel key: as "Cancelar"

private:
    void Unload();
    void SetSwatch(int32_t colour);
    bool unloaded_ = false;
    bool inModal_ = false;
    friend void ShowBestSitesDialog(QWidget* owner);
};

// The loaded best-sites window, if any (hidden after an incomplete "Mostrar", or shown modeless
// after "Mostrar percurso").
frmBestSites* LoadedBestSitesDialog();
// Shows the best-sites window modally over owner (through RunModal): the loaded one again, else a
// new one. The caller makes the active map picture CurrentPicture first.
void ShowBestSitesDialog(QWidget* owner);

}  // namespace vantrel
