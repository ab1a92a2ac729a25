#pragma once
// The elevation matrix window "Matriz de altitudes (m)": the altitudes of the 5 x 5 grid cells
// around the map cursor, the cursor as degrees-minutes-seconds and in the chosen grid, and an
// optional three-times enlarged view of the active picture around it. Its arrow keys, its cells
// and "+" move the map cursor (every picture follows). The cursor readout fills it; the texts and
// the enlarged view come composed from the readout (ElevationMatrixTexts).
//
// A window file: it includes QtWidgets.
#include <QDialog>
#include <QImage>
#include <functional>

#include "pictures/cursorreadout.h"
#include "toolkit/controls.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace vantrel {

// The enlarged view is shown and kept current (false at start, kept for the run).
extern bool ElevMatrixZoom;

// The enlarged view: the readout's 150 x 150 picture with a red dotted cross hair through (76, 76).
class MatrixView : public QWidget {
public:
    explicit MatrixView(QWidget* parent);
    void SetImage(const QImage& image);   // a null image clears the view
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
};

class frmGrid : public QDialog {
    Q_OBJECT
public:
    // Makes the window and runs its load. userClosed runs when the user closes it from its close
    // box (the main window unchecks View > "Matriz de altitude").
    frmGrid(QWidget* owner, std::function<void()> userClosed);
    ~frmGrid() override;

    QGroupBox* Frame1 = nullptr;
    ControlArray<QLabel> Label1;      // 0..24 the altitudes, index 5 * row + column, row 0 north
    QLabel* Label2 = nullptr;         // degrees, minutes, seconds (green)
    QLabel* Label4 = nullptr;         // grid text (blue)
    QPushButton* Command2 = nullptr;  // "+": cursor to the map centre
    QPushButton* Command1 = nullptr;  // ">" shows, "<" hides the enlarged view
    MatrixView* Picture1 = nullptr;   // 151 x 151 enlarged view

    // Writes the readout's texts into the labels.
    void Fill(const ElevationMatrixTexts& texts);
    void Form_KeyDown(int keyCode, int shift);
    void Label1_Click(int index);
    void Command1_Click();
    void Command2_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Form_Load();
    void SetInnerWidth(int width);
    std::function<void()> userClosed_;
    bool closingByCode_ = false;
    friend void CloseElevationMatrix();
};

// The open window, or null.
frmGrid* ElevationMatrixWindow();
// Fills the window (made over owner when none is open; userClosed as for frmGrid) and shows it
// when hidden, without taking the focus.
void ShowElevationMatrix(const ElevationMatrixTexts& texts, QWidget* owner, std::function<void()> userClosed);
// The enlarged view of the open window (nothing when none is open).
void SetElevationMatrixPicture(const QImage& image);
// Closes the window by code (the View check stays); nothing when none is open.
void CloseElevationMatrix();
// Forgets the remembered window position (tests).
void ResetElevationMatrixPlace();

}  // namespace vantrel
