#pragma once
// The main window's toolbar: 64 picture buttons of 16 x 16 pixels (63 is Stop) in nine groups
// separated by thin lines, wrapped into rows as the window width needs, then the land-cover
// label. A button runs its menu item's command through the command registry; a button whose item
// has no handler is greyed and does nothing. While a task runs only Stop shows.
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <array>
#include <string>
#include <vector>

#include "toolkit/controls.h"

class QFrame;
class QLabel;
class QWidget;

namespace vantrel {

class frmMain;

// The menu item each button runs (button 33 turns the elevation matrix on, 63 is Stop).
extern const std::array<const char*, 64> kToolbarCommands;
// The buttons' tool tips (language texts as written in the source).
extern const std::array<const char*, 64> kToolbarTips;
// Group (1..9) of button k.
int ToolbarGroup(int k);
// A separator stands before button k (the first of groups 2..9).
bool ToolbarSeparatorBefore(int k);

// Where a layout put the toolbar's parts, in pixels of the toolbar box.
struct ToolbarGeometry {
    std::array<int, 64> left{}, top{};  // ButtonLeft, ButtonTop: 0 until a layout places the button
    std::array<bool, 64> shown{};       // shown by the layout
    std::vector<QPoint> separators;     // upper ends; each line runs 20 pixels down
    QPoint label;
    bool labelShown = false;
    int height = 0;                     // the box height
};

// Lays out the toolbar for a window innerWidth pixels wide: visible is ToolbarVisible, busy
// whether a task runs, labelSize the land-cover label's size. A button not placed now keeps its
// earlier place in g.
void LayOutToolbar(ToolbarGeometry& g, int innerWidth, const std::array<bool, 65>& visible, bool busy,
                   QSize labelSize);
// The shown button whose reaction area holds p (tried from 63 down), or -1.
int ToolbarHitTest(const ToolbarGeometry& g, const std::array<bool, 64>& shown, QPoint p);

// The toolbar's controls in the main window's toolbar box, and their events.
class Toolbar : public QObject {
    Q_OBJECT
public:
    explicit Toolbar(frmMain* main);

    ControlArray<QLabel> Image1;  // the buttons
    ControlArray<QFrame> Line3;   // the group separators, created on demand
    ControlArray<QFrame> Line2;   // the hover frame: 0, 1 highlight, 2, 3 shadow
    QLabel* Label4 = nullptr;     // the land-cover label

    // Lays the toolbar out for the main window's width; returns the box height in pixels.
    int Layout();
    // Busy mode: only the Stop button (where the last layout put it); no label, no frame.
    void SetBusy(bool busy);
    // Button k's picture: its image, greyed while its item has no handler.
    void RefreshButtons();
    // Shows map-history image `image` on button 9 or 10.
    void SetMapHistoryImage(int button, int image);
    // The hover update: button i (-1 none), mouse state b (0 released), position relative to it.
    void Hover(int i, int b, QPoint pos);
    // The button and box events (the event filter calls them; the tests too).
    void ButtonDown(int k);
    void ButtonUp(int k, QPoint pos);
    void BoxMove(int b, QPoint pos);
    void BoxDown(bool right, QPoint pos);
    void BoxUp(QPoint pos);
    // Runs button k's command (after closing the tool windows); nothing for a greyed one.
    void RunButton(int k);
    // The customisation dialog, then the layout (right click, Options > toolbar).
    void Customise();
    // The land-cover label's click.
    void LandCoverClick();

    int HoverIndex() const { return hoverIndex_; }
    const ToolbarGeometry& Geometry() const { return geo_; }
    // The button picture (the images of the program folder, or a drawn stand-in).
    QPixmap ButtonImage(int k) const;
    bool ButtonGreyed(int k) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::array<bool, 64> ShownNow() const;
    void PlaceButton(int k, int x, int y);

    frmMain* main_;
    ToolbarGeometry geo_;
    std::array<QPixmap, 64> images_;
    std::array<QPixmap, 4> history_;
    int hoverIndex_ = 0;
    int hoverButtons_ = -1;
};

}  // namespace vantrel
