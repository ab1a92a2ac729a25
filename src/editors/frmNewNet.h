#pragma once
// The new-network window "Inicialização de rede nova": the numbers of networks, units and systems
// the tables of a new network are made for, with the memory they will take and the home position
// (centre and size of a new network's map), which "Utilizar mapa" replaces by the current map's.
// OK (also Enter) makes the tables and stores the three numbers; Esc and the close box change
// nothing, the home position included.
#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

// Memory estimate of tables for nets networks, units units and systems systems, in bytes:
// units * 75 + systems * 84 + nets * (units * (units + 7) + 104), in 32-bit arithmetic (below
// 201 100 000 for up to 50 networks, 2000 units and 2000 systems).
int32_t NewNetMemoryEstimate(int32_t nets, int32_t units, int32_t systems);
// The estimate as the window shows it: kilobytes rounded half to even, then "K" ("80K").
std::string NewNetEstimateText(int32_t estimate);

class frmNewNet : public QDialog {
    Q_OBJECT
public:
    // Runs the load: the three numbers from the settings NbNet, NbUnit and NbSystem (at least 5),
    // put into their boxes (which clamp them into range), then the estimate and home lines.
    explicit frmNewNet(QWidget* owner = nullptr);

    QLineEdit* Text1 = nullptr;      // networks, 1 .. 50
    QLineEdit* Text2 = nullptr;      // units, 10 .. 2000
    QLineEdit* Text3 = nullptr;      // systems, 10 .. 2000
    QLabel* Label5 = nullptr;        // the memory estimate
    QLabel* Label6 = nullptr;        // the home position and map size, green
    QPushButton* Command1 = nullptr;  // "OK", the default button
    QPushButton* Command2 = nullptr;  // "Padrão": 25, 50, 25
    QPushButton* Command3 = nullptr;  // "Utilizar mapa"

    // The numbers the boxes give now (what OK uses and stores).
    int32_t Nets() const { return nets_; }
    int32_t UnitCount() const { return units_; }
    int32_t SystemCount() const { return systems_; }

    void UpdateEstimate();
    void Command1_Click();  // the tables made, the numbers stored, the window closed
    void Command2_Click();
    void Command3_Click();

    // Esc and the close box: the home position goes back to what it was at load.
    void reject() override;

private:
    void ReadBox(int index);
    int32_t nets_ = 0, units_ = 0, systems_ = 0;
    float homeLon_ = 0, homeLat_ = 0, homeSize_ = 0;  // at load
};

// The File menu's "&Nova rede" after its question and CleanNet: shows the window modally over
// owner; true when it closed with OK (the tables are made then).
bool ShowNewNetwork(QWidget* owner);

}  // namespace vantrel
