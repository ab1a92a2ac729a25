#pragma once
// The keep prompt: four choices for a drawing just made into a picture (keep it, move it to a new
// picture, keep it on screen only, discard it) and OK. The chosen option is KeepMode at once; the
// close box counts as OK.
#include <QDialog>

#include <string>

#include "toolkit/controls.h"

class QPushButton;
class QRadioButton;

namespace vantrel {

class frmKeep : public QDialog {
    Q_OBJECT
public:
    // caption: the question (language text). Loading brings a minimised main window back, turns a
    // KeepMode of 3 into 0 and selects Option1(KeepMode) (none for a value outside 0..3).
    explicit frmKeep(QWidget* owner, const std::string& caption);

    ControlArray<QRadioButton> Option1;   // 0 "Manter na imagem atual" .. 3 "Descartar"
    QPushButton* OKButton = nullptr;      // "OK", the default button

private:
    void Form_Load();
};

}  // namespace vantrel
