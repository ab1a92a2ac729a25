#pragma once
// The network properties window "Propriedades de rede": five pages (parameters, topology,
// members, systems, link style) over a working copy of the network tables. Every handler writes
// into the copy; OK computes the style bytes and installs the copy (NetModified set only when
// something differs); Cancel, Esc and the close box drop it. The window also keeps three values
// for the whole run: the page, the members-list unit and the system shown last.
#include <QDialog>
#include <array>
#include <optional>
#include <vector>
#include <string>

#include "core/busy.h"
#include "editors/netedit.h"
#include "toolkit/controls.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vantrel {

// Kept for the run, 0 at start: the page shown last (0..4), the members-list unit when the window
// last closed (entry + 1, 0 none), the system selected last in the systems list.
extern int16_t NetEditorPage;
extern int16_t NetEditorUnit;
extern int16_t NetEditorSystem;

class frmNet : public QDialog {
    Q_OBJECT
public:
    // Builds the window and runs its load step over a fresh copy of the open network.
    explicit frmNet(QWidget* owner = nullptr);

    // The working copy every handler writes into (installed by OK).
    NetEdit Edit;

    // ---- top row, lists, page buttons
    QPushButton* Command2 = nullptr;  // "Parâmetros padrão"
    QPushButton* Command5 = nullptr;  // "Copiar rede"
    QPushButton* Command6 = nullptr;  // "Colar rede"
    QPushButton* Command3 = nullptr;  // "Cancelar" (Esc)
    QPushButton* Command1 = nullptr;  // "OK" (Enter)
    QLabel* Label13 = nullptr;        // "Lista de todas as redes"
    QListWidget* List1 = nullptr;     // one entry per network
    QLabel* Label12 = nullptr;        // "Lista de todos os sistemas"
    QListWidget* List5 = nullptr;     // one entry per system
    ControlArray<QPushButton> Command4;  // page buttons 0..4
    QFrame* Shape1 = nullptr;            // border of the page area
    ControlArray<QWidget> tabframe;      // pages 0..4

    // ---- page 0 "Parâmetros"
    QLineEdit* Text1 = nullptr;   // network name, 30 characters
    QLineEdit* Text2 = nullptr;   // lowest frequency, MHz, 0.1..100000
    QLineEdit* Text3 = nullptr;   // highest frequency, MHz, 0.1..100000
    QLineEdit* Text7 = nullptr;   // surface refractivity, N-units, 250..400
    QLineEdit* Text8 = nullptr;   // ground conductivity, S/m, 0.0001..10000
    QLineEdit* Text9 = nullptr;   // relative ground permittivity, 0.0001..10000
    QGroupBox* Frame2 = nullptr;  // "Polarização"
    ControlArray<QRadioButton> Option1;  // 0 horizontal, 1 vertical
    QGroupBox* Frame3 = nullptr;  // "Modo estatístico"
    ControlArray<QRadioButton> Option2;  // statistics mode 0..3
    QLineEdit* Text4 = nullptr;   // % of time, 0.001..99.999
    QLineEdit* Text5 = nullptr;   // % of locations
    QLineEdit* Text6 = nullptr;   // % of situations
    QGroupBox* Frame4 = nullptr;  // "Clima"
    ControlArray<QRadioButton> Option3;  // climate 1..7
    QGroupBox* Frame7 = nullptr;  // "Perda adicional" (shown while land cover is off)
    ControlArray<QRadioButton> Option7;  // 1 "Cidade", 2 "Floresta"
    QLineEdit* Text20 = nullptr;  // additional loss, %, 0..100

    // ---- page 1 "Topologia"
    QCheckBox* Check1 = nullptr;         // "Visível"
    ControlArray<QRadioButton> Option4;  // topology 0..2
    QLabel* Label14 = nullptr;           // "Número máximo permitido de repetições "
    QLineEdit* Text11 = nullptr;         // relays, 0..20
    QCheckBox* Check2 = nullptr;         // master rule of the role choice (setting SetMaster)
    QCheckBox* Check6 = nullptr;         // slaves aim at the master

    // ---- page 2 "Membros" (handlers with the members panel)
    QLabel* Label15 = nullptr;           // "Lista de estações"
    QListWidget* List2 = nullptr;        // one checkable entry per unit
    QGroupBox* Frame1 = nullptr;         // member panel
    QComboBox* Combo2 = nullptr;         // "Função"
    QComboBox* Combo3 = nullptr;         // "Sistema"
    QGroupBox* Frame5 = nullptr;         // "Altura da antena (m)"
    ControlArray<QRadioButton> Option5;  // 0 "Sistema", 1 "Outro"
    QLineEdit* Text17 = nullptr;         // own antenna height, m
    QLabel* Label20 = nullptr;           // the system's height
    QGroupBox* Frame6 = nullptr;         // "Direção da antena"
    QComboBox* Combo5 = nullptr;         // "Fixo (°)" then every unit (hidden as designed)
    QLabel* Label30 = nullptr;           // "Azimute (°)"
    QLineEdit* Text24 = nullptr;         // azimuth, degrees
    QLabel* Label34 = nullptr;           // "Ângulo de elevação (°)"
    QLineEdit* Text25 = nullptr;         // tilt, degrees
    QPushButton* Command10 = nullptr;    // "Visualizar diagrama"

    // ---- page 3 "Sistemas" (handlers with the radio systems page)
    QComboBox* Combo1 = nullptr;         // systems of the radio system library
    QComboBox* Combo6 = nullptr;         // library number "00".."99"
    QLineEdit* Text10 = nullptr;         // system name
    QLineEdit* Text12 = nullptr;         // transmitter power, W
    QLineEdit* Text21 = nullptr;         // transmitter power, dBm
    QLineEdit* Text13 = nullptr;         // receiver threshold, microvolt
    QLineEdit* Text22 = nullptr;         // receiver threshold, dBm
    QLabel* Label18 = nullptr;           // "Limiar do receptor (µV)"
    QLineEdit* Text14 = nullptr;         // line loss, dB
    QComboBox* Combo4 = nullptr;         // antenna pattern files
    QPushButton* Command9 = nullptr;     // "Visualizar"
    QLineEdit* Text15 = nullptr;         // antenna gain, dBi
    QLineEdit* Text23 = nullptr;         // antenna gain, dBd
    QLineEdit* Text16 = nullptr;         // antenna height, m
    QLineEdit* Text19 = nullptr;         // extra cable loss, dB/m
    QPushButton* Command7 = nullptr;     // "Inserir em radiosys.dat"
    QPushButton* Command8 = nullptr;     // "Remover de radiosys.dat"

    // ---- page 4 "Estilo"
    QGroupBox* Frame8 = nullptr;         // "Modo de propagação"
    QCheckBox* Check5 = nullptr;         // two-ray model used
    ControlArray<QRadioButton> Option6;  // 0 "Normal", 1 "Interferência"
    ControlArray<QCheckBox> Check3;      // 1 red, 2 yellow, 3 green links shown
    ControlArray<QLineEdit> Text18;      // 1 yellow, 2 green threshold, dB, -49..49
    QCheckBox* Check4 = nullptr;         // dark background
    QLabel* Label21 = nullptr;           // note on cluster networks

    // Shows network CurrentNet on the pages "Parâmetros", "Topologia" and "Membros".
    void updatefields();

    // Handlers of the window (the Part's event names).
    void List1_Click();
    void Command4_Click(int index);  // page switching
    void Command1_Click();           // OK
    void Command2_Click();           // "Parâmetros padrão"
    void Command3_Click();           // "Cancelar"
    void Command5_Click();           // "Copiar rede"
    void Command6_Click();           // "Colar rede"

    // ---- Members page (frmNetPages.cpp): shows unit entry + 1 and stores its membership from
    // its check box; shows and stores the system, the height and the pointing of the selected unit.
    void ShowMemberPanel(int entry);
    void updateheight();
    void Combo2_Click();            // role
    void Combo3_Click();            // system
    void Option5_Click(int index);  // 0 the system's height, 1 its own
    void Text17_Change();
    void Combo5_Click();            // pointing: 0 fixed, k aimed at unit k
    void Text24_Change();
    void Text25_Change();
    void Command10_Click();         // "Visualizar diagrama"

    // ---- Systems page (frmNetPages.cpp)
    // Chooses library n (clamped to 0..99, stored in RadioSysLib), rewrites the library buttons'
    // captions and lists the library's systems in Combo1.
    void SetRadioSysDat(int16_t library);
    void List5_Click();
    void Text10_Change();
    void Text12_Change();  // W
    void Text21_Change();  // dBm
    void Text13_Change();  // microvolt
    void Text22_Change();  // dBm
    void Text14_Change();
    void Text15_Change();  // dBi
    void Text23_Change();  // dBd
    void Text16_Change();
    void Text19_Change();
    void Combo4_Click();
    void Command9_Click();  // "Visualizar"
    void Combo1_Click();    // read the chosen library system
    void Command7_Click();  // insert into the library
    void Command8_Click();  // remove from the library
    // The library file name in use ("Radiosys.dat", "Radiosys05.dat").
    std::string RadioSysFile;
    // The two library buttons' captions as the window first showed them.
    std::array<std::string, 2> RadioSysCaptions;
    // Set while one box of a converted pair writes its partner.
    bool Converting = false;

    // True once OK has installed the copy.
    bool Accepted() const { return accepted_; }

    // Cancel and Esc.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void ConnectPageHandlers();
    int SelectedUnit() const;    // List2 entry + 1, 0 none
    int SelectedSystem() const;  // List5 entry + 1, 0 none
    SystemRecord* CurrentSystem();
    void List2_ItemCheck(int entry);
    std::vector<int> shownChecks_;  // List2 check states last seen by its item handler
    bool libraryShown_ = false;     // SetRadioSysDat has run once
    void BuildWindow();
    void BuildParameterPage(QWidget* page);
    void BuildTopologyPage(QWidget* page);
    void BuildMemberPage(QWidget* page);
    void BuildSystemPage(QWidget* page);
    void BuildStylePage(QWidget* page);
    void ConnectHandlers();
    void Load();
    // Every close: the setting SetMaster and NetEditorUnit.
    void Closing();
    // The network the handlers write (null when CurrentNet lies outside the copy).
    NetRecord* Current();
    // The top row acts only on the pages with the network list and a network in range.
    bool NetListActive() const;
    void FrequencyChange(QLineEdit* box, float NetRecord::*field);
    void NumberChange(QLineEdit* box, float NetRecord::*field, double minimum, double maximum);
    void Text20_Change();
    void Option2_Click(int m);
    void Option4_Click(int t);
    void Option7_Click(int k);
    void Check1_Click();
    void Check5_Click();
    void KeyDown(int keyCode, int shift);

    std::optional<NetSlot> slot0_;  // "Copiar rede" buffer of this opening
    bool accepted_ = false;
    bool closing_ = false;
    bool keyInTextBox_ = false;  // the key press being handled reached a text box first
    // The network drawing, taken off every picture at the load and owed back until the window goes.
    std::optional<NetDrawingHold> netDrawing_;
};

// The File menu's "&Propriedades de rede": the window modally over owner, then the networks
// drawn again (autoRedraw) or their overlays cleared.
void ShowNetworkProperties(QWidget* owner, bool autoRedraw);

}  // namespace vantrel
