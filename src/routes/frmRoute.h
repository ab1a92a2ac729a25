#pragma once
// frmRoute, the route coverage window "Percorrer cobertura": central and mobile station, a
// network they share, the recorded track, the maximum step, the link direction and the central
// station's antenna. "Mostrar" runs the route engine (routeengine.h) and shows the results: the
// details strip of the inspected point, the level graph, the path profile, the route on the
// current map picture; "&Gravar dados" also writes the route data. From a point the radio link
// window opens modally ("&Enlace"), and the run repeats for the opposite direction ("&Inverter").
// Window file: it includes QtWidgets.
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "routes/routeengine.h"
#include "toolkit/controls.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace vantrel {

class KeyPreview;
class PictureBox;
struct LineControl;

class frmRoute : public QDialog {
    Q_OBJECT
public:
    // Builds the window (9435 x 6630 twips, centred on owner) and runs its load handler.
    explicit frmRoute(QWidget* owner = nullptr);
    ~frmRoute() override;

    // ---- controls, named as in the form ----
    QMenuBar* MenuBar = nullptr;
    QAction* mnuEdit = nullptr;       // "&Editar"
    QAction* mnuCopy = nullptr;       // "&Copiar"
    QAction* mnuSave = nullptr;       // "&Gravar dados"
    QAction* mnuOptions = nullptr;    // "&Opções"
    QAction* mnuSwap = nullptr;       // "&Inverter"
    QAction* mnuLink = nullptr;       // "&Enlace"
    QAction* mnuStop = nullptr;       // "&Parar"
    QWidget* Body = nullptr;          // the client area under the menu bar
    QGroupBox* Frame1 = nullptr;      // "Opções"
    QLabel* Label4 = nullptr;         // "Estação central"
    QLabel* Label5 = nullptr;         // "Estação móvel"
    QLabel* Label6 = nullptr;         // "Rede"
    ControlArray<QComboBox> Combo2;   // 0 central unit, 1 mobile unit
    QComboBox* Combo3 = nullptr;      // networks with both units as members
    QPushButton* Command1 = nullptr;  // "Mostrar" (default)
    QPushButton* Command3 = nullptr;  // "Cancelar"
    QGroupBox* Frame6 = nullptr;      // "Direção do enlace"
    ControlArray<QRadioButton> Option2;
    QGroupBox* Frame2 = nullptr;      // "Percurso"
    QLabel* Label2 = nullptr;         // "Arquivo de percurso"
    QLineEdit* Text1 = nullptr;       // track file
    QPushButton* Command2 = nullptr;  // "Procurar..."
    QLabel* Label3 = nullptr;         // "Passo máximo (m)"
    QLineEdit* Text2 = nullptr;       // maximum step, m
    QCheckBox* Check1 = nullptr;      // "Utilizar altitude do arquivo"
    QCheckBox* Check2 = nullptr;      // "Contorno preto"
    QCheckBox* Check3 = nullptr;      // "Mostrar pontos"
    QCheckBox* Check5 = nullptr;      // "Mostrar altitude"
    QCheckBox* Check6 = nullptr;      // "Complete.wav"
    QGroupBox* Frame4 = nullptr;      // "Diagrama de irradiação"
    QCheckBox* Check8 = nullptr;      // "Utilizar configuração de antena da rede"
    QLabel* Label10 = nullptr;        // "Nome do arquivo"
    QComboBox* Combo1 = nullptr;      // pattern files
    QLabel* Label1 = nullptr;         // "Azimute (°)"
    QLineEdit* Text4 = nullptr;       // antenna azimuth, degrees
    QLabel* Label7 = nullptr;         // "Ângulo de elevação (°)"
    QLineEdit* Text3 = nullptr;       // antenna tilt, degrees
    QPushButton* Command5 = nullptr;  // "Visualizar diagrama de irradiação"
    QCheckBox* Check4 = nullptr;      // "Mostrar diagrama"
    PictureBox* Picture2 = nullptr;   // details strip
    PictureBox* Picture1 = nullptr;   // level graph (Line1: the cursor)
    PictureBox* Picture3 = nullptr;   // path profile
    QScrollBar* HScroll1 = nullptr;   // scrolls the graph
    QLabel* Label8 = nullptr;         // the network's two-ray option
    QLabel* StatusLine = nullptr;     // the last run's notice, at the foot of the window
    LineControl& Line1();

    // ---- members ----
    std::string RouteFilePath;            // setting RouteFile
    float MaxStep = 100;                  // m, 1..10000 once Text2 changed; setting RouteStep
    std::string DataFilePath = "RouteData.txt";  // setting RouteDataFile
    int16_t UseFileAltitude = 0, ShowOutline = 1, ShowPoints = 0, ShowAltitude = 0;
    int16_t CentralUnit = 0, MobileUnit = 0;  // list index + 1
    std::vector<int16_t> NetChoices;          // network number of each Combo3 entry
    int16_t RouteWindowState = 0;             // 0 idle, 1 inspection, 2 closing
    bool ScrollBarFocused = false;
    RouteArrays Route;                        // the route arrays of the last run
    RouteRunOutcome LastOutcome;              // how the last run ended

    // ---- public methods ----
    // Runs the route computation with the window's controls ("" no route data, else its path).
    void ProcessJob(const std::string& file);
    // Draws the last route into the graph and on CurrentPicture.
    void drawRoute();
    // The path profile of the inspected point into Picture3.
    void DrawP();

    // ---- handlers (connected to the controls; tests may call them) ----
    void Combo2_Click(int index);
    void UpdateAntennaFields();
    void Combo1_Click();
    void Check8_Click();
    void Check6_Click();
    void Text2_Change();
    void Command1_Click();
    void Command2_Click();
    void Command5_Click();
    void mnuSave_Click();
    void mnuOptions_Click();
    void mnuStop_Click();
    void mnuCopy_Click();
    void mnuSwap_Click();
    void mnuLink_Click();
    void Picture1_MouseDown(int button, int shift, double x, double y);
    void Picture2_MouseDown();
    void HScroll1_Change();
    void Form_KeyDown(int keyCode, int shift);
    // The closing sequence; false when the close is refused (a running task was stopped).
    bool QueryUnload();

    // The inspected point (Line1's x), 0 before any.
    int32_t CursorIndex() const;
    // The texts of the details strip as last printed, row by row (8 cells).
    std::vector<std::string> StripTexts;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormLoad();
    void LayoutResults();
    // The last run's notice into the status line (and, for the window's tests, the two-ray option).
    void ShowNotice();
    void ShowResultsView();
    int InnerWidth() const;
    int SelectedDirection() const;
    int16_t SelectedNet() const;
    KeyPreview* keys_ = nullptr;
    bool unloaded_ = false;
};

// The path profile and link window of a route point see the mobile unit at the point, an
// isotropic antenna on the mobile's system, the route window's antenna on the central station's
// system and its pointing on the central station; the destructor puts every value back (the
// central station's system antenna first, then the mobile's, so a shared system gets its own back).
class RoutePointOverride {
public:
    RoutePointOverride(const RouteArrays& arrays, int32_t point, int16_t central, int16_t mobile, int16_t net);
    ~RoutePointOverride();
    RoutePointOverride(const RoutePointOverride&) = delete;
    RoutePointOverride& operator=(const RoutePointOverride&) = delete;

private:
    int16_t central_ = 0, mobile_ = 0, net_ = 0;
    bool mobileSaved_ = false;
    float lon_ = 0, lat_ = 0, elev_ = 0;
    int16_t sysCentral_ = 0, sysMobile_ = 0;
    std::string antCentral_, antMobile_;
    bool pointingSaved_ = false;
    int16_t azt_ = 0, elv_ = 0;
};

// Tools > Cobertura > "&Percurso": the window modal over owner (through RunModal).
void ShowRouteWindow(QWidget* owner);

}  // namespace vantrel
