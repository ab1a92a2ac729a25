#pragma once
// The colour scale dialog "Arco-íris": one dialog for the program's four colour scales, chosen by
// CovColorStyle before it opens: 0 the altitude scale of map pictures (colours, levels, relative or
// absolute, stratified, legend corner), 1 the coverage scale (colours, how many of them, legend
// corner), 2 the best-sites percentage scale (colours, legend corner), 3 only the coverage legend
// corner. "OK" stores the dialog's contents into that scale, "Cancelar" nothing; "Carregar" loads a
// colour scale file into the scale at once (the tables stay changed when the dialog is then
// cancelled), "Gravar" writes the dialog's contents as a colour scale file.
//
// The colour scale file (text, CR LF): "Color File", the scale choice (0 relative, 1 absolute),
// the stratified flag (0, 1), the 11 levels, the 12 colours as six upper-case hexadecimal digits
// of red + 256 x green + 65536 x blue (pure red is "0000FF"), the legend corner (0 none, 1..4).
//
// A window file: it includes QtWidgets.
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

#include "toolkit/controls.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

class frmColors : public QDialog {
    Q_OBJECT
public:
    // caption: the caller's caption for the legend-only mode (3); the other modes read "Arco-íris".
    explicit frmColors(QWidget* owner = nullptr, const std::string& caption = std::string());

    ControlArray<QLineEdit> Text1;       // 0..10: the levels; Text1(i) between colours i and i + 1
    ControlArray<QFrame> Shape1;         // 0..11: the colour swatches
    ControlArray<QPushButton> Command1;  // 0..11: "1" .. "12", pick swatch i's colour
    QLabel* Label8 = nullptr;            // "< " + Text1(0)
    QLabel* Label1 = nullptr;            // heading of the levels: "Altitude (m)", "Sinal", "%"
    QLabel* Label7 = nullptr;            // "Cor"
    QComboBox* Combo1 = nullptr;         // number of colours "3" .. "12" (coverage scale only)
    QGroupBox* Frame2 = nullptr;         // "Escala "
    ControlArray<QRadioButton> Option2;  // 0 "Relativa", 1 "Absoluta"
    QCheckBox* Check4 = nullptr;         // "Cores estratificadas"
    QCheckBox* Check1 = nullptr;         // "Mostrar legenda"
    QGroupBox* Frame1 = nullptr;         // "Posição": shown while Check1 is checked
    ControlArray<QRadioButton> Option1;  // 1..4: top-left, top-right, bottom-left, bottom-right
    QPushButton* Command2 = nullptr;     // "OK"
    QPushButton* Command3 = nullptr;     // "Cancelar"
    QPushButton* Command4 = nullptr;     // "Carregar"
    QPushButton* Command7 = nullptr;     // "Gravar"
    QLabel* Label2 = nullptr;            // file name of the scale's colour file

    // The scale edited (CovColorStyle when the dialog opened, 0..3).
    int Mode() const { return mode_; }
    // The relative (0) or absolute (1) choice of the scale options.
    int16_t ScaleChoice = 0;
    // The colour swatch i shows (red + 256 green + 65536 blue).
    int32_t SwatchColour(int i) const;
    void SetSwatchColour(int i, int32_t colour);

    void Command1_Click(int index);
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command7_Click();
    void Option2_Click(int index);
    void Combo1_Click();
    void Check1_Click();

private:
    void ShowScale();
    // The colour scale file of the dialog's contents; false (with the level) when a level is no number.
    bool FileText(std::string& text, int& badLevel) const;
    int LegendCorner() const;
    int mode_ = 0;
    std::array<int32_t, 12> swatch_{};
};

// Shows frmColors modally (RunModal) over owner for the scale CovColorStyle names; caption is the
// caller's caption for the legend-only mode.
void ShowColorScaleDialog(QWidget* owner, const std::string& caption = std::string());

}  // namespace vantrel
