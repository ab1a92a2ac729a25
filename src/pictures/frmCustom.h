#pragma once
// The custom georeference dialog "Imagem personalizada": the four corner positions of a picture
// that is no map picture, edited corner by corner ("Quatro cantos ") or from a centre and a
// north-south size in km ("Centro e tamanho", north-up rectangular latitude-longitude pictures).
// OK makes the picture a four-corner picture with those corners and its data source text and
// offers to save its calibration file (".dat"). Modeless, one at a time.
//
// A window file: it includes QtWidgets.
#include <QDialog>
#include <QPointer>

#include "toolkit/controls.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class frmPic;

class frmCustom : public QDialog {
    Q_OBJECT
public:
    // Makes the dialog on target (the active picture window) and runs its load.
    frmCustom(frmPic* target, QWidget* owner = nullptr);
    ~frmCustom() override;

    ControlArray<QPushButton> Command7;   // 0 "Quatro cantos ", 1 "Centro e tamanho"
    QPushButton* Command4 = nullptr;      // "Cancelar"
    QPushButton* Command8 = nullptr;      // "OK"
    ControlArray<QGroupBox> Frame1;       // 0 four corners, 1 centre and size
    ControlArray<QLineEdit> lat;          // 0..3 corners 1..4, 4 the centre (degrees, disabled)
    ControlArray<QLineEdit> lon;
    QLineEdit* SizeKm = nullptr;          // north-south size, km
    ControlArray<QPushButton> Command6;   // 0..4 "Modificar"
    ControlArray<QPushButton> Command3;   // 0..4 "Cursor"
    QLineEdit* Text1 = nullptr;           // data source text
    QLabel* Label5 = nullptr;             // shape and size of the picture (green)

    // 0 four corners, 1 centre and size.
    int Method() const { return method_; }
    // The picture the dialog edits (null once it closed).
    frmPic* Target() const { return target_; }

    void Command7_Click(int m);
    void Command3_Click(int i);
    void Command6_Click(int i);
    void Command8_Click();
    void Command4_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Form_Load();
    QPointer<frmPic> target_;
    int method_ = 0;
};

// The open dialog, or null.
frmCustom* CustomGeorefWindow();
// Opens the dialog modeless over owner on target (an open one is closed first); returns it.
frmCustom* ShowCustomGeoref(frmPic* target, QWidget* owner);
// Closes the open dialog (the tool-window closer); nothing when none is open.
void CloseCustomGeoref();

}  // namespace vantrel
