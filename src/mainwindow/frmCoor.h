#pragma once
// The coordinate options window: the grid in which positions are written (QRA, UTM, MGRS or the
// user grid file GEOSYS.DAT) and the fields of the status-bar cursor readout. "Aplicar" selects
// the grid, stores the settings Coor and CursLabel and closes; "Cancelar" changes nothing.
#include <QDialog>
#include <string>

#include "toolkit/controls.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace vantrel {

class frmCoor : public QDialog {
    Q_OBJECT
public:
    // statusBarCaption: the caption of the main window's View > "Barra de status" item (language
    // text), shown as the title of the readout fields' frame.
    explicit frmCoor(QWidget* owner = nullptr, const std::string& statusBarCaption = {});

    QGroupBox* Frame1 = nullptr;            // grid options
    ControlArray<QRadioButton> Option1;     // 0 "QRA", 1 "UTM", 2 "MGRS", 3 "GEOSYS.DAT"
    QGroupBox* Frame2 = nullptr;            // readout fields
    ControlArray<QCheckBox> Check1;         // 0 "LAT-LON", 1 the chosen grid, 2 "X Y", 3 "Altitude", 4 "Cobertura terrestre"
    QPushButton* Command1 = nullptr;        // "Aplicar"
    QPushButton* Command2 = nullptr;        // "Cancelar"

    // Caption of the grid option last chosen ("" until one is chosen).
    const std::string& ChosenGrid() const { return chosenGrid_; }

    void Command1_Click();
    void Command2_Click();

private:
    void Form_Load(const std::string& statusBarCaption);
    void Option1_Click(int index);

    std::string chosenGrid_;
};

}  // namespace vantrel
