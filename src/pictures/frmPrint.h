#pragma once
// The print dialog: the current picture on a printer of the user's choice, scaled to fill the
// page with its proportions kept, turned to landscape when that fits it better, with up to two
// text lines below it (by default the picture's file name and its source). The line states are
// kept in the settings PrintL1 and PrintL2; the printer chosen stays current for the run.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace vantrel {

class PictureBox;

class frmPrint : public QDialog {
    Q_OBJECT
public:
    // Runs the load on CurrentPicture: the printers, the texts and line states, the preview.
    // Without printers it says "Impressora não encontrada" and Loaded() is false (exec then
    // returns at once).
    explicit frmPrint(QWidget* owner = nullptr);
    bool Loaded() const { return loaded_; }
    int exec() override;

    QComboBox* Combo1 = nullptr;      // printers by device name
    QFrame* PreviewFrame = nullptr;   // the preview's border (2 pixels)
    PictureBox* Picture1 = nullptr;   // the preview
    QCheckBox* Check1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command1 = nullptr;  // "Imprimir"
    QPushButton* Command2 = nullptr;  // "Cancelar"

    // Prints the picture and closes (the Command1 click).
    void Command1_Click();

protected:
    void done(int result) override;

private:
    void DrawPreview();
    bool loaded_ = false;
    bool saveStates_ = false;
};

// File > "&Imprimir": CurrentPicture := the active picture window; without one nothing happens;
// else the dialog, modal over owner.
void PrintPictureCommand(QWidget* owner);

}  // namespace vantrel
