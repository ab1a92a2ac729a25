#pragma once
// The unit import window "Importar estações": the units of the unit window's copy on the left, the
// entries of a unit text, labels or KML file on the right; "<-" lays the selected entries over the
// slots from the current one on, in a private copy that "&OK" writes into the unit window's copy.
// "&Cancelar", "&Sair", Esc and the close box change nothing.
#include <QDialog>
#include <string>
#include <vector>

#include "editors/unitimport.h"
#include "network/nettables.h"

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vantrel {

class frmUnitEx : public QDialog {
    Q_OBJECT
public:
    // Imports into target (the unit window's copy): Units, UnitIconByte and UnitText only.
    frmUnitEx(QWidget* owner, NetworkTables& target);

    std::vector<UnitRecord> WorkUnits;
    std::vector<uint8_t> WorkIconByte;
    std::vector<std::string> WorkText;
    std::vector<ImportEntry> Entries;  // the file's entries, in file order
    std::string ImportPath;

    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPushButton* Command2 = nullptr;  // "<-"
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QAction* mnuLoad = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuCancel = nullptr;
    QAction* mnuApply = nullptr;

    // Reads a file into the entries (text or labels, or KML by its name).
    void LoadFile(const std::string& path);
    void mnuLoad_Click();   // "&Carregar"
    void mnuApply_Click();  // "&OK"
    void List1_Click();
    void List2_Click();
    void Command2_Click();  // "<-"

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Relayout();  // places the lists, the frame and the labels for the present size
    NetworkTables& target_;
};

}  // namespace vantrel
