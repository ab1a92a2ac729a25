#pragma once
// The distance scale dialog "Escala de distância": the unit of length, the corner of the picture
// and the distance. At load it measures the ground length of the 50 pixels across the picture's
// centre and proposes 1, 2 or 5 times a power of ten (metric units) or the saved value. "Draw"
// restores the kept image, draws the white bar with its label in the corner and asks to keep it
// ("legenda"); "Cancel" closes the window.
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include <array>
#include <string>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

class frmPic;

class frmScale : public QDialog {
    Q_OBJECT
public:
    // pic: the picture the scale is drawn on (CurrentPicture); may be null.
    explicit frmScale(frmPic* pic, QWidget* owner = nullptr);

    QGroupBox* Frame1 = nullptr;             // "Unidade de medida"
    std::array<QRadioButton*, 6> Option1{};  // 1..5
    QGroupBox* Frame2 = nullptr;             // "Posição"
    std::array<QRadioButton*, 5> Option2{};  // corners 1..4, no captions
    QLineEdit* Text1 = nullptr;              // the distance in the unit
    QPushButton* Command1 = nullptr;         // "Draw"
    QPushButton* Command2 = nullptr;         // "Cancel"

    void Option1_Click(int index);
    void Option2_Click(int index);
    void Command1_Click();
    void Command2_Click();

    // Pixels per km at the centre, 0 when the load could not measure it.
    double PixelsPerKm() const { return scale_; }
    int UnitIndex() const { return unit_; }
    int Corner() const { return corner_; }
    // Where the last "Draw" put the box (picture pixels) and its length.
    double BoxX = 0, BoxY = 0, BoxLength = 0;

private:
    frmPic* pic_ = nullptr;
    double scale_ = 0;
    int unit_ = 0;
    double kmPerUnit_ = 0;
    std::string unitText_;
    int corner_ = 0;
};

// The Edit menu's "Escala de distância" on pic (kinds 1 and 2 only): the dialog modally over owner.
void ShowDistanceScale(QWidget* owner, frmPic* pic);

}  // namespace vantrel
