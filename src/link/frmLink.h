#pragma once
// The radio link window "Enlace": one modeless tool window over the main window showing the link
// between two units of a network: the path profile picture with its cursor and readout strip, a
// transmitter and a receiver panel (unit, role, system, power, line loss, antenna gain, EIRP,
// required field, sensitivity, antenna height with its keys and undo, S-meter bar), the network
// choice and the network's frequency range, and the menus Edit, View, Swap and Stop. Window file:
// it includes QtWidgets.
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/pointlink.h"
#include "network/nettables.h"
#include "toolkit/controls.h"

class QAction;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace vantrel {

class PictureBox;
struct LineControl;

// What the link window needs of other subsystems; every hook may stay empty.
struct LinkWindowHooks {
    // The main window, owner of the tool window (null: a top-level window).
    std::function<QWidget*()> mainWindow;
    // The antenna pattern viewer, modal over owner (it reads AntennaFile, AntennaAzt, ...).
    std::function<void(QWidget* owner)> showAntennaViewer;
    // The 3D views: the view from unit a toward unit b with fov degrees into box (null: a new
    // picture window when DrawToNewPicture is set; stereo: a red/cyan pair), the recorded flight,
    // its playback at rate frames per second, the options window modal over owner, and the
    // animation window closed. viewFromUnit returns true when it drew a view (false: the compose
    // question declined, no map picture, a unit off it, the same unit twice).
    std::function<bool(PictureBox* box, int16_t net, int16_t a, int16_t b, float fov, bool stereo, int frames)> viewFromUnit;
    std::function<void(float fov, int16_t a, int16_t b, int16_t net, bool stereo)> animateViewFromUnit;
    std::function<void(double rate)> playFlight;
    std::function<void(QWidget* owner)> showObserveOptions;
    std::function<void()> closeAnimationWindow;
    // Whether the next map or view drawing goes into a new picture window (the main window's
    // DrawToNewPicture); the Observe views set it.
    std::function<void(bool)> setDrawToNewPicture;
};
LinkWindowHooks& LinkHooks();

class frmLink : public QWidget {
    Q_OBJECT
public:
    // Makes the window and runs its load handler (units and network from LinkUnitA, LinkUnitB,
    // LinkNet).
    explicit frmLink(QWidget* owner = nullptr);
    ~frmLink() override;

    // ---- members ----
    int16_t TxUnit = 0, RxUnit = 0;                // units of the two panels (0: none)
    std::vector<int16_t> NetChoices;               // network of each entry of Combo2
    NetMatrix<float> SavedHeights;                 // undo heights (net, unit), m
    int16_t ActiveSide = 0;                        // 0 transmitter, 1 receiver
    int16_t AntDrawBits = 3;                       // pattern display bits (setting LinkAntDraw)
    bool ShowCoordinates = false;                  // setting ShwLnkCoor
    std::string TxFrameTitle, RxFrameTitle;        // frame captions at load plus a blank
    bool ViewBusy = false;                         // the profile view writes the boxes
    bool EditingValue = false;                     // a height or frequency edit recomputes
    bool ReadoutBusy = false;                      // the cursor readout runs
    float CursorX = 0;                             // cursor point index
    float Line1X = 0;                              // the cursor line's x, profile point units
    double TxAntAzimuth = 0, RxAntAzimuth = 0;     // degrees
    double TxAntTilt = 0, RxAntTilt = 0;           // degrees
    float RequiredField = 0;                       // dBµV/m at B's receiver threshold
    // Patterns drawn on the map pictures by a profile view (each later one restores the pictures
    // first), big windows made in this run, the Observe views' field of view in degrees (0: 40).
    // They live for the run, across openings of the window.
    static bool PatternsDrawn;
    static int BigWindowCount;
    static int16_t lastangle;
    // The verdict and margin of the last distribution view ("" when none was drawn).
    std::string DistributionText;
    std::string MissingProfileText;                // why the last link had no profile; "" when it had one
    std::string VoidProfileNotice;                 // what the picture says of samples without data; "" none
    // The link at the receiver (the profile's last point) as the routes and best sites evaluate a
    // site-to-point link: the transmitter panel's unit at profile point 0, and the model's record
    // of that evaluation. The strip at the last point, the S-meters and the details show it; the
    // graph and the other points keep the loss at every point.
    PointLinkResult LinkEnd;
    PropagationRecord LinkEndRecord;
    // The texts the readout strip shows, by row and column (language texts; "" for none).
    std::array<std::array<std::string, 5>, 3> StripTexts;
    // The colour of the last text not in black in each cell (0: all black).
    std::array<std::array<uint32_t, 5>, 3> StripColours{};
    // The readings the two S-meters show now (smeter's argument, transmitter 0 and receiver 1).
    std::array<float, 2> SmeterShown{};

    // ---- controls ----
    QMenuBar* MenuBar = nullptr;
    PictureBox* Picture1 = nullptr;                // the profile (10275 x 2895 twips)
    PictureBox* Picture3 = nullptr;                // readout strip inside Picture1
    QLabel* Label2 = nullptr;                      // coordinates label inside Picture1
    QGroupBox* Frame1 = nullptr;                   // "Rede"
    QGroupBox* Frame2 = nullptr;                   // "Transmissor"
    QGroupBox* Frame3 = nullptr;                   // "Receptor"
    QGroupBox* Frame4 = nullptr;                   // "Freqüência (MHz)"
    ControlArray<PictureBox> Picture2;             // S-meter bars 0, 1
    ControlArray<QLabel> Label1;                   // S-meter captions 0, 1
    ControlArray<QComboBox> Combo1;                // unit lists 0, 1
    QComboBox* Combo2 = nullptr;                   // network list
    ControlArray<QComboBox> Combo3;                // system lists 0, 1
    ControlArray<QLineEdit> Text1;                 // antenna heights 0, 1
    ControlArray<QLineEdit> Text2;                 // frequencies 0 minimum, 1 maximum
    ControlArray<QPushButton> Command1;            // "Desfazer"
    ControlArray<QPushButton> Command2;            // antenna pattern "+"
    ControlArray<QPushButton> Command3;            // height "-"
    ControlArray<QPushButton> Command4;            // height "+"
    ControlArray<QLabel> Label5;                   // values 0..17; captions 100.., 200.., 300, 301
    // Menus: menu(1) "&Editar", menu(2) "&Visualizar", menu(3) "&Inverter", menu(4) "&Parar";
    // items by their indexes (separators included).
    std::array<QAction*, 5> menu{};
    std::array<QAction*, 4> menu1{};
    std::array<QAction*, 13> menu2{};
    std::array<QAction*, 14> menu21{};
    std::array<QAction*, 4> menu22{};
    // The cursor line (blue, dotted), a line control of Picture1 in its pixels.
    LineControl& Line1();

    // ---- public operations ----
    // Draws the S-meter bar of a side for a reading (0..9 S-units, 10..60 dB over S9).
    void smeter(float reading, int16_t side);
    // The View menu; item 1 recomputes and redraws the link (index 12 is written back as 1).
    void menu2_Click(int16_t& index);
    void menu2_Click(int index) {
        int16_t i = static_cast<int16_t>(index);
        menu2_Click(i);
    }
    // The enabling of the panels: 0 or 1 makes that side active, -1 refreshes, -2 locks.
    void RefreshLinkPanels(int side);
    // The profile cursor readout (button and shift bits, x in profile points).
    void Picture1_MouseDown(int button, int shift, float x, float y);

    // ---- handlers ----
    void Combo1_Click(int index);
    void Combo2_Click();
    void Combo3_Click(int index);
    void Text1_Change(int index);
    void Text2_Change(int index);
    void Command1_Click(int index);
    void Command2_Click(int index);
    void Command3_Click(int index);
    void Command4_Click(int index);
    void menu_Click(int index);
    // The Edit menu: 1 "&Copiar", 3 "&Exportar para...".
    void menu1_Click(int index);
    // The Observe submenu. Items 6 and 7 unload the window and leave the view queued: it runs with
    // the values of this moment once the menu's event has returned.
    void menu21_Click(int index);
    void menu22_Click(int index);
    void Form_KeyDown(int keyCode, int shift);
    // Busy mode: menus 1..3 disabled and "&Parar" shown, or the reverse.
    void SetBusyMode(bool busy);
    // The query-unload: false (the window stays) while a task runs, which it stops.
    bool QueryUnload();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Form_Load();
    void BuildControls();
    void BuildMenus();
    void ProfileView(int listPos);
    // The end-to-end evaluation of the link (LinkEnd), then the profile picture and the details.
    void ComputeLinkView();
    void DetailsView();
    void LimitsView(int listPos);
    void DistributionView(int listPos);
    void BigWindowView(int listPos);
    void DrawPatterns();
    // Writes into the profile picture why no profile could be made (the missing map, or the unit off it).
    void ShowMissingProfile();
    // Says in the profile picture, in red, that the profile has samples without data.
    void ShowVoidProfileNotice();
    void FillPanels();
    void Unload();
    void CursorAtWorstClearance();
    // Observe handlers running now (they let window events through): a close arriving meanwhile
    // waits for the last of them to return.
    int ObserveRunning = 0;
    bool CloseWaiting = false;
};

// The loaded link window, or null.
frmLink* LinkWindow();
// Loads the window when it is not loaded (an open one keeps its state).
frmLink* LoadLinkWindow();
// Tools > "En&lace": shown modeless over the main window with the focus.
frmLink* ShowLinkWindow();
// A picture's Ctrl-clicks on two unit labels: the unit lists on a and b (unit numbers), shown.
frmLink* ShowLinkWindowFor(int16_t unitA, int16_t unitB);
// The window shown modally over owner (through RunModal; the route window's link at a point):
// loaded afresh from LinkUnitA, LinkUnitB and LinkNet, a modeless one closed first. Its stored
// place stays that of the modeless window. Returns the dialog's result.
int ShowLinkWindowModal(QWidget* owner);
// Closes the window as its close box does (a running task is only stopped).
void CloseLinkWindow();
// Whether the window is loaded and visible.
bool LinkWindowShown();
// The poll timer's recompute: the profile view of a visible window.
void RecomputeLinkWindow();

}  // namespace vantrel
