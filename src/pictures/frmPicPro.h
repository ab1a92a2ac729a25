#pragma once
// The drawing properties dialog of the map picture: draw mode, colour range, contrast,
// brightness, light azimuth, contour lines, city names, object files and the font of drawn texts.
// It edits working copies of the map blocks (MapHeaderCopy, MapCornersCopy). "Mostrar" commits
// them with ContourInterval, DrawObjects, ObjectFolder and the setting Contour and leaves
// BusyState 1 for the caller to compose the picture; "Estéreo" commits and makes the stereo
// picture; "Imagem 3D" leads on to the 3D picture dialog; "Cancelar" (Esc, closing) drops the
// copies. What the dialog applies at once stays: DrawTransparent, the font, the colour scale.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

#include "toolkit/controls.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

class frmPic;

// What the dialog calls in higher subsystems (the application installs them; each may stay empty).
struct PicProHooks {
    // The colour scale dialog, modal over owner, on the altitude scale (CovColorStyle is 0).
    std::function<void(QWidget* owner)> showColorScale;
    // The red/blue stereo picture of the current map (a long task of its own).
    std::function<void()> stereoPicture;
    // The 3D views: New3DPicture set, the 2D map picture found (or composed after asking), the 3D
    // picture dialog shown modally over the main window.
    std::function<void(bool)> setNew3DPicture;
    std::function<bool()> findMapPicture;
    std::function<void()> show3DPictureDialog;
};
PicProHooks& PicProHook();

class frmPicPro : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog (translation, the light label's degree sign, updatefields). The target is
    // the active child window of the picture host's document area at this moment.
    explicit frmPicPro(QWidget* owner = nullptr);

    QGroupBox* Frame2 = nullptr;             // "Modo de desenho"
    ControlArray<QRadioButton> Option1;      // draw modes 0..6
    QPushButton* Command7 = nullptr;         // "Cores..." (mode 5 only)
    QCheckBox* Check6 = nullptr;             // "Mostrar objetos"
    QCheckBox* Check3 = nullptr;             // "Mostrar cidades"
    QPushButton* Command4 = nullptr;         // "Font"
    QCheckBox* Check5 = nullptr;             // "Transparente"
    QWidget* Frame1 = nullptr;               // the numeric fields (hidden in mode 6)
    QLineEdit* Text1 = nullptr;              // lowest altitude of the colour range, m, -999..9999
    QLineEdit* Text2 = nullptr;              // highest altitude, m, -999..99999
    QLineEdit* Text3 = nullptr;              // contrast, %, 0..100
    QLineEdit* Text4 = nullptr;              // brightness, %, 0..100
    QLineEdit* Text5 = nullptr;              // light azimuth, degrees, 0..360
    QLabel* Label6 = nullptr;                // "Azimute da iluminação (°)"
    ControlArray<QCheckBox> Check1;          // contour lines every 10, 100, 500 m and every Text8 m
    QLineEdit* Text8 = nullptr;              // interval of the fourth kind of contour lines, m
    QLabel* Label8 = nullptr;                // "Disco/caminho do objeto"
    QLineEdit* Text7 = nullptr;              // object folder
    QPushButton* Command10 = nullptr;        // "Procurar..."
    QPushButton* Command2 = nullptr;         // "Mostrar" (default)
    QPushButton* Command5 = nullptr;         // "Cancelar" (Esc)
    QPushButton* Command3 = nullptr;         // "Imagem 3D"
    QPushButton* Command6 = nullptr;         // "Estéreo"
    QLabel* Label1 = nullptr;                // information block

    // Fills the dialog from the map blocks and the target window.
    void updatefields();

    // The window the dialog reads from and stores ObjDrive into (null when it went away).
    QWidget* Target() const { return target_; }

    void Option1_Click(int index);
    void Check3_Click();
    void Check5_Click();
    void Check6_Click();
    void Command2_Click();    // "Mostrar"
    void Command3_Click();    // "Imagem 3D"
    void Command4_Click();    // "Font"
    void Command5_Click();    // "Cancelar"
    void Command6_Click();    // "Estéreo"
    void Command7_Click();    // "Cores..."
    void Command10_Click();   // "Procurar..."

    // Cancel, Esc and closing the window: nothing committed, BusyState 0.
    void reject() override;

private:
    void TextBox_Change(int index);
    // The steps "Mostrar" and "Estéreo" share: contour bits, interval, cities, objects, folder.
    void CommitDrawingSettings();
    frmPic* TargetPicture() const;

    QPointer<QWidget> target_;
};

}  // namespace vantrel
