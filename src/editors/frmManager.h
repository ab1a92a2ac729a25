#pragma once
// The network manager "Gerenciador de rede": the networks, units or systems of the open network in
// a main list; for the chosen one, the two lists of what belongs to it (members and systems,
// networks and systems, units and networks), where selecting one entry selects its partners on the
// other side and an arrow shows the direction; and "Aplicar", which enlarges the tables to the
// sizes in its three boxes keeping every value (tables only grow). Works on the open network's
// tables directly.
#include <QDialog>
#include <array>
#include <cstdint>

#include "editors/netmanager.h"
#include "toolkit/controls.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vantrel {

// A line control of a frame, in twips from the frame's top-left corner.
struct FrameLine {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    bool Visible = false;
};

class frmManager : public QDialog {
    Q_OBJECT
public:
    // Runs the load: placed at the top of the screen, centred across, as high as the screen less
    // 500 twips; the network view chosen.
    explicit frmManager(QWidget* owner = nullptr);

    QGroupBox* Frame1 = nullptr;        // "Ordenar por"
    ControlArray<QRadioButton> Option1; // 0 "Rede", 1 "Estação", 2 "Sistema"
    QGroupBox* Frame4 = nullptr;        // "Aumenta tamanho e preserva dados"
    QLineEdit* Text1 = nullptr;         // networks, current .. 50
    QLineEdit* Text2 = nullptr;         // units, current .. 2000
    QLineEdit* Text3 = nullptr;         // systems, current .. 2000
    QPushButton* Command1 = nullptr;    // "Aplicar", the default button
    QGroupBox* Frame2 = nullptr;        // captioned with the view
    QListWidget* List3 = nullptr;       // the main list
    QGroupBox* Frame3 = nullptr;        // "Associações de [...]"
    QLabel* Label1 = nullptr;           // caption of List1
    QLabel* Label2 = nullptr;           // caption of List2
    QListWidget* List1 = nullptr;       // extended selection
    QListWidget* List2 = nullptr;       // extended selection
    FrameLine Line1, Line2, Line3;      // Frame3's arrow: shaft and head strokes, hidden as designed
    FrameLine Line4, Line5, Line6;      // Frame2's fixed arrow, pointing at Frame3

    int16_t ViewBy = 0;                        // ManagerView
    std::array<int16_t, 3> LastPick{0, 0, 0};  // per view: main list entry chosen last + 1, 0 none
    // Entry1 / Entry2 / Assoc of the chosen entry: what each List1 and List2 entry stands for.
    ManagerLists Lists;
    bool Syncing = false;  // a list's click handler is changing the other list's selection
    int16_t NewNets = 0, NewUnits = 0, NewSystems = 0;  // the sizes asked for

    void Option1_Click(int view);
    void List3_Click();
    void List1_Click();
    void List2_Click();
    // Shows the arrow between List1 and List2: 1 toward List2, any other mode above 0 toward
    // List1, 0 or below hidden.
    void dArrow(int mode);
    void Text_Change(int box);  // 1, 2 or 3
    void Command1_Click();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // The frames and lists follow the window's height.
    void LayoutFrames();
    void SyncLists(QListWidget* from, QListWidget* to, bool fromIsList1);
    QWidget* arrow_ = nullptr;  // paints Line1 .. Line3 over Frame3
};

// Tools > "Gerenciador de redes": the manager, modal over owner.
void ShowNetworkManager(QWidget* owner);

}  // namespace vantrel
