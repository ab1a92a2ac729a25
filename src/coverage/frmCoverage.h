#pragma once
// frmCoverage, the polar coverage dialog "Cobertura polar": centre and mobile unit, a network they
// share, link direction, range and azimuth sector, the centre's antenna pattern and pointing, the
// level unit and bounds, and the drawing style with its preview. Most controls write the coverage
// globals as they change (so a cancelled dialog keeps those edits); the run button stores the
// rest into Plot and the coverage globals and closes the dialog, after which the caller starts
// PolarCoverage. The six settings CovLow, CovHigh, CovDir, CovAntDraw, CovIndex and CovAutoset
// are read at every opening and saved at every close. Window file: it includes QtWidgets.
#include <QDialog>
#include <cstdint>
#include <functional>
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

class PictureBox;

// What the coverage dialogs call in higher subsystems; each may stay empty (the button then does
// nothing).
struct CoverageDialogHooks {
    // The coverage colour scale window, modal over owner; caption "" keeps its own caption.
    std::function<void(QWidget* owner, const std::string& caption)> showColorScale;
};
CoverageDialogHooks& CovDialogHooks();

class frmCoverage : public QDialog {
    Q_OBJECT
public:
    // Builds the window (7710 x 7950 twips, centred on owner) and runs its opening steps.
    explicit frmCoverage(QWidget* owner = nullptr);
    ~frmCoverage() override;

    // Controls, named as in the form.
    QLabel* Label4 = nullptr;             // "Estação central"
    QLabel* Label5 = nullptr;             // "Estação móvel"
    QLabel* Label6 = nullptr;             // "Rede"
    ControlArray<QComboBox> Combo2;       // 0 centre unit, 1 mobile unit
    QComboBox* Combo3 = nullptr;          // networks with both units as members
    QPushButton* Command1 = nullptr;      // "Mostrar" (default)
    QPushButton* Command3 = nullptr;      // "Cancelar"
    QGroupBox* FrameDir = nullptr;        // "Direção do enlace"
    ControlArray<QRadioButton> Option2;   // CovLinkDir 0..2
    QGroupBox* FrameRange = nullptr;      // "Alcance (km)"
    QLineEdit* Text8 = nullptr;           // minimum range, km
    QLineEdit* Text5 = nullptr;           // maximum range, km
    QGroupBox* FrameAzt = nullptr;        // "Limite de azimute (°)"
    QLineEdit* Text1 = nullptr;           // first azimuth, 0..360°
    QLineEdit* Text2 = nullptr;           // last azimuth, 0..360°
    QLineEdit* Text3 = nullptr;           // azimuth step, 0.01..45°
    QGroupBox* FrameAnt = nullptr;        // "Diagrama de irradiação"
    QCheckBox* Check8 = nullptr;          // "Utilizar configuração de antena da rede"
    QComboBox* Combo1 = nullptr;          // "omni.ant" and the pattern files
    QLabel* Label1 = nullptr;             // "Azimute  (°)"
    QLineEdit* Text4 = nullptr;           // Plot.AntAzt, 0..359.999°
    QLabel* Label10 = nullptr;            // "Ângulo de elevação (°)"
    QLineEdit* Text9 = nullptr;           // PlotAntElv, -90..90°
    QPushButton* Command5 = nullptr;      // "Visualizar diagrama"
    QCheckBox* Check4 = nullptr;          // "Mostrar" (the pattern after the coverage)
    QCheckBox* Check6 = nullptr;          // "Mostrar fundo"
    QCheckBox* Check7 = nullptr;          // "Pequeno"
    QGroupBox* FramePlot = nullptr;       // "Plotar"
    ControlArray<QCheckBox> Check1;       // 1 outline, 2 fill, 3 solid, 4 "Blur"
    ControlArray<QPushButton> Command2;   // 1 outline colour, 2 fill colour or colour scale
    QPushButton* Command4 = nullptr;      // "B": thick outline toggle
    QCheckBox* Check10 = nullptr;         // "Estilo da rede"
    QCheckBox* Check3 = nullptr;          // "Arco-íris"
    QCheckBox* Check9 = nullptr;          // "Complete.wav"
    PictureBox* Picture1 = nullptr;       // the plot-style preview, 73 x 73 pixels
    QGroupBox* FrameLevel = nullptr;      // "Limiar"
    ControlArray<QRadioButton> Option1;   // ThresholdMode 0..3
    QCheckBox* Check5 = nullptr;          // "Configuração automática"
    QLabel* Label11 = nullptr;            // "De"
    QLineEdit* Text6 = nullptr;           // lower level bound
    QLabel* Label12 = nullptr;            // "até"
    QLineEdit* Text7 = nullptr;           // upper level bound
    QCheckBox* Check2 = nullptr;          // the upper bound applies (CovOptions 0x400)
    QCheckBox* Check11 = nullptr;         // "Gravar dados de cobertura (TXT)"

    // Window members.
    int16_t CentreUnit = 0, MobileUnit = 0;  // list index + 1
    std::vector<int16_t> NetChoice;          // network number at each network list position
    uint32_t ContourColor = 0;               // red + 256 green + 65536 blue
    uint32_t AreaColor = 0;
    // The thick-outline flag: the bold type of Check1(1)'s caption.
    bool ThickOutline() const;
    // Set by the run button when it closed the dialog to start the coverage.
    bool RunRequested = false;

    // Redraws the plot-style preview from the style controls.
    void DrawCov();
    void UpdateCoverageStyle();
    void UpdateCoverageAntenna();

    // Handlers (the controls are connected to them; tests may call them).
    void Combo2_Click(int index);
    void Combo1_Click();
    void Check8_Click();
    void Command1_Click();
    void Command2_Click(int index);
    void Command4_Click();
    void Command5_Click();
    void Option1_Click(int index);

protected:
    void done(int result) override;

private:
    void FormLoad();
    void BoundsLiveCheck();
    void Check11Visibility();
    int SelectedOption(const ControlArray<QRadioButton>& group, int count) const;
    bool closed_ = false;
};

// Opens the dialog modally over owner (through RunModal) and, when its run button closed it,
// runs PolarCoverage. True when the coverage ran to its end.
bool ShowPolarCoverageDialog(QWidget* owner);

}  // namespace vantrel
