#pragma once
// The save-network window: every file of the open network (the network file, its map and the open
// pictures but the world map), each with a tick for saving, and "Sim", "Não", "Cancelar". Its only
// answer is BusyState: 0 after the window closed means the user cancelled (or a save failed). The
// CSV separator window asks the field separator of a CSV network save.
#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "toolkit/controls.h"

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vantrel {

class frmPic;

class frmSaveNet : public QDialog {
    Q_OBJECT
public:
    // Runs the load: the lines and their ticks, Label1.
    explicit frmSaveNet(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;         // "Gravar os arquivos relacionados a" + the network file
    QListWidget* List1 = nullptr;     // one checkable line a file
    QPushButton* Command1 = nullptr;  // "Sim": save the ticked files, then the network
    QPushButton* Command2 = nullptr;  // "Não": save nothing
    QPushButton* Command3 = nullptr;  // "Cancelar": BusyState 0

    // Line 0 the network file, line 1 the map file, then the pictures' files.
    std::vector<std::string> SaveListPaths;
    std::vector<QPointer<frmPic>> SaveListPictures;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    // Esc and the close box are "Cancelar".
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

class frmCSV : public QDialog {
    Q_OBJECT
public:
    // Runs the load: CsvSeparator from the setting NetSaveType, its option chosen.
    explicit frmCSV(QWidget* owner = nullptr);
    ControlArray<QRadioButton> Option1;  // 0 ",", 1 ";"
    QPushButton* Command1 = nullptr;     // "OK"
    QPushButton* Command2 = nullptr;     // "Cancelar"
    // "Cancelar", Esc and the close box: CsvSeparator empty, the CSV save cancelled.
    void reject() override;
};

// Shows the save-network window modally over owner (File > "&Gravar rede", the offer to save).
void ShowSaveNetwork(QWidget* owner);
// Shows the CSV separator window modally over owner; CsvSeparator holds the answer.
void ShowCsvSeparator(QWidget* owner);

}  // namespace vantrel
