#pragma once
// The grid dialog "Mostrar grade": the style (latitude-longitude, locator or UTM), the spacing of
// the style, labels and their transparency, and the colour. "Mostrar" stores the choices and
// closes the window, leaving the drawing's values; "Cancelar" or Esc closes it.
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

class frmPic;
struct PictureGeoref;

class frmDrawGrid : public QDialog {
    Q_OBJECT
public:
    // pic: the picture the grid is meant for (its UTM spacing is preset when none is stored).
    explicit frmDrawGrid(QWidget* owner = nullptr, const PictureGeoref* pic = nullptr);

    QGroupBox* Frame1 = nullptr;              // "Estilo"
    std::array<QRadioButton*, 3> Option1{};   // 0 "Lat-Lon", 1 "QRA", 2 "UTM"
    QGroupBox* Frame2 = nullptr;              // "Espaçamento" (degrees)
    std::array<QRadioButton*, 6> Option2{};   // 0..5
    QGroupBox* Frame3 = nullptr;              // "Espaçamento" (UTM)
    std::array<QRadioButton*, 12> Option3{};  // 8..11
    QLineEdit* Text1 = nullptr;               // the other UTM spacing, m
    QCheckBox* Check1 = nullptr;              // "Mostrar rótulos"
    QCheckBox* Check2 = nullptr;              // "Transparente"
    QPushButton* Command3 = nullptr;          // "Cor"
    QFrame* Shape1 = nullptr;                 // the colour swatch
    QPushButton* Command1 = nullptr;          // "Mostrar"
    QPushButton* Command2 = nullptr;          // "Cancelar"

    void Option1_Click();
    void Option3_Click();
    void Check1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    int32_t SwatchColour() const { return swatch_; }

    // Set by "Mostrar": the spacing index (0..6, 8..11), options word, colour and UTM spacing.
    bool DrawRequested = false;
    int Index = 1;
    int16_t Options = 0;
    uint32_t Colour = 0;
    float OtherSpacing = 1;

private:
    void SetSwatch(int32_t colour);
    int32_t swatch_ = 0;
};

// The Edit menu's "Mostrar grade...": the dialog modally over owner, then DrawGrid (or the UTM
// grid for the UTM style) on the picture target() gives.
void ShowCoordinateGrid(QWidget* owner, const std::function<frmPic*()>& target);

}  // namespace vantrel
