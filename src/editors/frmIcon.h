#pragma once
// The icon picker of a unit: a grid of every unit icon (cell 0: no icon) in 33-pixel cells laid out
// for the window's size, a red mark on the chosen cell, a scroll bar when the grid is taller than
// the window. Each pick is written to the unit at once; Enter and a double click keep it, Esc and
// the close box give the unit back the icon it had when the picker opened.
#include <QDialog>
#include <string>
#include <vector>

#include "network/nettables.h"

class QScrollBar;

namespace vantrel {

class PictureBox;

class frmIcon : public QDialog {
    Q_OBJECT
public:
    // Picks the icon of unit (of tables) among ImgIcons; the owner's screen sizes the grid.
    frmIcon(QWidget* owner, NetworkTables& tables, int unit);

    PictureBox* Picture1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    int16_t IconCols = 1;
    std::vector<int16_t> CellX, CellY;
    int16_t IconPick = 0;

    // Marks icon n and gives it to the unit; a number outside 0..icons does nothing.
    void mIcon(int n);
    // Keys: Enter closes keeping the pick, arrows move by one or by a row.
    void KeyDown(int keyCode, int shift);
    // A press at (x, y) pixels of the grid.
    void PictureMouseDown(double x, double y);

    void reject() override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void LayoutIcons();
    NetworkTables& tables_;
    int unit_;
    int16_t openedFlags_ = 1;   // the unit's flags word and icon byte when the picker opened
    uint8_t openedByte_ = 0;
};

}  // namespace vantrel
