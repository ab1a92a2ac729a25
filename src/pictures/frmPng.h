#pragma once
// The save-options dialog: white transparency, palette opacity and palette optimisation of saved
// pictures. Every change takes effect at once on PngWhiteTransparent, PngOpacity and
// PngOptimizePalette (imagefile.h); there is no cancel.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class frmPng : public QDialog {
    Q_OBJECT
public:
    explicit frmPng(QWidget* owner = nullptr);

    QCheckBox* Check1 = nullptr;     // "Branco é transparente"
    QLabel* Label1 = nullptr;        // "Opacidade"
    QLineEdit* Text1 = nullptr;      // opacity 0..255
    QCheckBox* Check2 = nullptr;     // "Otimização de cores pallette"
    QPushButton* Command1 = nullptr; // "OK"

private:
    void Text1_Change();
};

}  // namespace vantrel
