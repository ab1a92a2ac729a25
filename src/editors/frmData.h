#pragma once
// The elevation data options dialog "Opções de dados": where links and networks take their
// altitudes from (the map in memory or the elevation database of five layers), the no-data
// altitude, the profile records handed to the propagation model with its speed test, and land
// cover (clutter heights and densities per class, the heights file, the land-cover file, the
// icon).
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/linkbudget.h"
#include "toolkit/controls.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

// The page shown (0 altitudes, 1 land cover), kept for the run.
extern int16_t DataOptionsPage;

// One size of the speed test: profile points (k × 100) and the time of its five model calls (s).
struct SpeedTestSize {
    int points = 0;
    double seconds = 0;
};
// Times the model on a flat 200 km path of k × 100 intervals (k = 1..20), five calls a size,
// stopping after the size at which more than budgetSeconds have passed; clock gives seconds.
// Nothing when entry is null. Sets the inputs of Propagation the test uses.
std::vector<SpeedTestSize> RunModelSpeedTest(LRnewFunction entry, const std::function<double()>& clock,
                                             double budgetSeconds = 20);
// The result message: "Desempenho do computador", the heading line, then per size the points,
// two TABs and its time over the largest size's, "0.000" (language text, CR LF lines).
std::string SpeedTestMessage(const std::vector<SpeedTestSize>& sizes);

// The land-cover heights file (CR LF lines): 15 lines " height, density%" (density a whole
// number), then "K, M, X, Y"; numbers with "." and a leading blank when not negative (K none).
std::string LandHeightsFileText(const std::array<double, 15>& heightsM, const std::array<double, 15>& densityPct,
                                int32_t k, double m, double x, double y);

class frmData : public QDialog {
    Q_OBJECT
public:
    explicit frmData(QWidget* owner = nullptr);

    ControlArray<QPushButton> Command5;  // 0 "Dados de altitude", 1 "Cobertura terrestre"
    QPushButton* Command2 = nullptr;     // "Cancelar"
    QPushButton* Command1 = nullptr;     // "OK"
    ControlArray<QGroupBox> Frame4;      // the two pages
    ControlArray<QRadioButton> Option1;  // 0 map in memory, 1 elevation database
    QGroupBox* Frame2 = nullptr;         // the database layers
    ControlArray<QComboBox> Combo1;      // 0..4 layer types
    ControlArray<QLineEdit> Text7;       // 0..4 layer folders
    ControlArray<QPushButton> Command7;  // 0..4 "Procurar..."
    QCheckBox* Check1 = nullptr;         // "Não calcule enlaces sem dados"
    QLineEdit* Text8 = nullptr;          // no-data altitude
    QLineEdit* Text3 = nullptr;          // profile records
    QPushButton* Command3 = nullptr;     // "Teste de desempenho"
    QCheckBox* Check2 = nullptr;         // "Incluir altura de cobertura terrestre"
    ControlArray<QLabel> Label1;         // class labels
    ControlArray<QLineEdit> Text1;       // class heights (m)
    ControlArray<QLineEdit> Text2;       // class densities (%)
    QPushButton* Command6 = nullptr;     // "Padrão"
    QPushButton* Command8 = nullptr;     // "Carregar"
    QPushButton* Command9 = nullptr;     // "Gravar"
    QLabel* Label4 = nullptr;            // the four constants
    QCheckBox* Check3 = nullptr;         // "Ícone"
    ControlArray<QRadioButton> Option2;  // 0 "LCV", 1 "IMG"
    QLineEdit* Text24 = nullptr;         // the land-cover file
    QPushButton* Command4 = nullptr;     // "Procurar..."

    // Rebuilds the class table and the constants label from the working values.
    void updatelh();

    void Command5_Click(int page);
    void Option1_Click(int index);
    void Combo1_Click(int layer);
    void Command7_Click(int layer);
    void Text8_Change();
    void Text3_Change();
    void Command6_Click();
    void Command8_Click();
    void Command9_Click();
    void Option2_Click(int index);
    void Text24_Change();
    void Command4_Click();
    void Command3_Click();
    void Command1_Click();
    void Command2_Click();

private:
    void Form_Load();
    void ShowFile();
    int16_t noDataAlt_ = 0;
    int32_t maxRecords_ = 0;
    std::string imgFile_, lcvPattern_;
    QWidget* classTable_ = nullptr;
    bool showing_ = false;  // the file box is being filled from imgFile_ / lcvPattern_
};

}  // namespace vantrel
