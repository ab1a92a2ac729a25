#pragma once
// The 3D picture properties dialog "Propriedades de imagem 3D": the view parameters (View3D) of a
// new 3D picture or of the active one, with a small wireframe preview of the map's base and top
// planes and its north mark, the picture size, and the altitude at which networks are drawn on 3D
// pictures (NetAltitude). "Mostrar" draws the picture when a 2D map picture is found, "Cancelar"
// (Esc) restores View3D as it was at opening, "Padrão" sets the defaults, "Mostrar redes" draws
// the networks. Edits act at once; closing by the close box keeps them.
//
// A window file: it includes QtWidgets.
#include <QDialog>
#include <QPointer>
#include <QRectF>

#include "toolkit/controls.h"
#include "view3d/view3d.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace vantrel {

class PictureBox;
class frmPic;

class frm3Dpic : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog for New3DPicture: a new picture (defaults) or the active picture window.
    explicit frm3Dpic(QWidget* owner = nullptr);

    PictureBox* Picture3 = nullptr;   // preview
    QScrollBar* VScroll2 = nullptr;   // phi 0..89
    QScrollBar* VScroll1 = nullptr;   // ofy 0..height
    QScrollBar* HScroll2 = nullptr;   // theta 0..359
    QScrollBar* HScroll1 = nullptr;   // ofx 0..width
    QScrollBar* HScroll3 = nullptr;   // disto 200..3000
    QScrollBar* HScroll4 = nullptr;   // amplx 0..10
    QScrollBar* HScroll5 = nullptr;   // aper 1..5
    QScrollBar* HScroll6 = nullptr;   // NetAltitude 1..10000
    ControlArray<QLabel> Label1;      // readouts: 0 theta, 1 phi, 2 disto, 3 amplx, 4 aper, 5 altitude
    QLabel* Label2 = nullptr;         // "Largura (Pixels)"
    QLineEdit* Text1 = nullptr;       // width 200..10000
    QLabel* Label3 = nullptr;         // "Altura (Pixels)"
    QLineEdit* Text2 = nullptr;       // height 200..10000
    QPushButton* Command1 = nullptr;  // "Mostrar" (default)
    QPushButton* Command2 = nullptr;  // "Cancelar" (Esc)
    QPushButton* Command3 = nullptr;  // "Padrão"
    QPushButton* Command4 = nullptr;  // "Mostrar redes"

    // The controls from View3D and NetAltitude (clamps and projection first, then the preview).
    void updatectl();
    // The preview and the readouts 0..4 from View3D (Proj3D current).
    void Preview3DParams();
    // Where the preview box stands in the dialog (pixels, before rounding to whole pixels).
    QRectF PreviewRect() const { return previewRect_; }
    // True once "Mostrar" found the map picture and closed the dialog: the picture is drawn next.
    bool DrawRequested = false;
    // The 3D picture being edited (null for a new picture or when it went away).
    frmPic* Target() const;
    // View3D as it was at opening.
    const View3DParams& SavedView() const { return savedView_; }

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Form_Load();
    void Scroll_Change(QScrollBar* bar);
    void HScroll6_Change();
    void SizeBox_Change(bool widthBox);

    View3DParams savedView_;
    bool updating_ = false;
    QRectF previewRect_;
    QPointer<frmPic> target_;
};

// Opens frm3Dpic modally (RunModal) over owner and, when "Mostrar" closed it, draws the 3D picture.
void Show3DPictureDialog(QWidget* owner);

}  // namespace vantrel
