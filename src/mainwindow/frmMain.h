#pragma once
// The main window: a multiple-document window hosting the picture and tool windows, with the
// menus, the toolbar strip, the status bar (lamps, cursor readout or progress, status text, size
// grip) and the single 200 ms poll timer. It shows the long-task state (BusyHost), the recent
// files (RecentHost) and what the poll timer does to windows (PollHost).
#include <QFrame>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/recent.h"
#include "mainwindow/commands.h"
#include "mainwindow/exitsettings.h"
#include "mainwindow/polltimer.h"
#include "toolkit/controls.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;

namespace vantrel {

class Toolbar;

// What later subsystems plug into the main window. Every hook may stay empty.
struct MainWindowHooks {
    // Exit: closes every open file (before the settings are written).
    std::function<void()> closeAllFiles;
    // CleanNet: marks new pictures as changes and offers to save a changed network, map or picture;
    // true when the user cancelled (setting BusyState to 0 counts as a cancel too).
    std::function<bool()> offerSave;
    // Exit: closes the shared internet session.
    std::function<void()> closeInternetSession;
    // Lays out the toolbar buttons in the toolbar box and returns the box height in pixels
    // (without it the box is one empty row high).
    std::function<int()> layoutToolbar;
    // Busy mode of the toolbar, the link windows and the picture areas (true on entry).
    std::function<void(bool busy)> lockUi;
    // Redraws the current picture's area.
    std::function<void()> redrawCurrentPicture;
    // The splash window while the start-up runs.
    std::function<bool()> splashShown;
    std::function<void()> appendSplashDot;
    std::function<std::string()> splashStatusLine;
    std::function<void(const std::string&)> setSplashStatusLine;
    // Picture windows: hide their information labels; draw one unit on the map pictures.
    std::function<void()> hidePictureInfoLabels;
    std::function<void(int16_t unit, int mode)> drawUnit;
    // The periodic redraw: networks drawn again, the radio link window recomputed when shown.
    std::function<void()> redrawNetworks;
    std::function<bool()> linkWindowShown;
    std::function<void()> recomputeLink;
    // Double click on a lamp label: 0 "GPS" (GPS options), 1 "Tx" and 2 "Rx" (multicast monitor).
    std::function<void(int lamp)> lampDoubleClick;
    // A language chosen in Options > "&Language" (its index).
    std::function<void(int index)> languageSwitch;
    // View > "&Matriz de altitude" changed: the cursor readout runs again.
    std::function<void()> elevationMatrixToggled;
    // A recent-files item chosen (entry 0..7).
    std::function<void(int entry)> loadPrevious;
};
// The hooks in force (installed by the application before or after the window is made).
MainWindowHooks& MainHooks();

// The size grip of the status bar: remembers the press and resizes the window on release.
class GripBox : public QWidget {
    Q_OBJECT
public:
    explicit GripBox(QWidget* parent);
    std::function<void(QPoint)> onDown, onUp;  // positions in pixels of the grip

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class frmMain : public QMainWindow, public BusyHost, public RecentHost, public PollHost {
    Q_OBJECT
public:
    // Creates the window and runs its load handler: captions, rectangle and state from the
    // settings, toolbar choice, unit icons, View check marks, language menu. Installs itself as
    // the busy and recent-files host. The window is created disabled and the timer off.
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Window state given to picture windows when they open: 0 normal, 2 maximised.
    int16_t ChildState = 0;
    // Outcome of the last close request: true when it was cancelled.
    bool CloseCancelled = false;
    // Path of the help file (program folder + help file name).
    std::string HelpFile;

    // Every menu item by name: its handler, greyed while it has none (the toolbar runs the same).
    CommandRegistry Commands;
    // Menus: top-level menus 1..7 and the Stop item; the items this window handles itself.
    ControlArray<QMenu> menu;
    QAction* mnuStop = nullptr;
    ControlArray<QAction> mnuFileMRU;  // 0..7
    QAction* mnuFileExit = nullptr;
    QAction* mnuViewGrid = nullptr;
    QAction* mnuViewAutoRedraw = nullptr;
    QAction* mnuViewToolbar = nullptr;
    QAction* mnuViewStatusBar = nullptr;
    QAction* mnuMouseCoor = nullptr;
    QAction* mnuCoor = nullptr;
    QMenu* mnuLang = nullptr;
    ControlArray<QAction> mnuLanguage;  // 1..n
    QAction* mnuWindowCascade = nullptr;
    QAction* mnuWindowTile = nullptr;

    // Toolbar box (top strip) with the hidden readout labels, the picture area, the status bar.
    QWidget* Picture1 = nullptr;
    QFrame* Line1 = nullptr;              // the toolbar box's top edge
    QLabel* DecLat = nullptr;
    QLabel* DecLon = nullptr;
    QMdiArea* MdiArea = nullptr;
    QWidget* Picture2 = nullptr;          // status-bar strip
    ControlArray<QFrame> Picture3;        // 0 lamps, 1 readout / progress, 2 status text, 3 grip
    ControlArray<QLabel> Label3;          // lamp labels "GPS", "Tx", "Rx"
    ControlArray<QFrame> Shape2;          // lamp rectangles
    QLabel* Label1 = nullptr;             // cursor readout or progress percentage
    ControlArray<QFrame> Shape1;          // 0 progress fill, 1 progress outline
    QLabel* Label2 = nullptr;             // status text
    GripBox* Grip = nullptr;              // Picture3(3)'s grip drawing
    QTimer* Timer1 = nullptr;
    // The toolbar's buttons, separators, hover frame and land-cover label in Picture1.
    Toolbar* toolbar = nullptr;

    // The poll timer's engine (Timer1 calls its Tick).
    PollTimer& Poll() { return poll_; }
    // Timer1 interval in ms; 0 stops it (StartPolling sets 200, the exit 0).
    void SetTimerInterval(int ms);
    int TimerInterval() const;

    // Runs the close protocol; true when the window may close (the answer of the close event).
    bool QueryUnload();
    // Closes the tool windows, offers to save changes and closes every other window; true when
    // the user cancelled (nothing but the tool windows closed then), also when the user kept the
    // object editor open at its close question. beforeClosing, when given, runs once the offer is
    // through, before the windows close (windows it hides stay open).
    bool CleanNet(const std::function<void()>& beforeClosing = {});
    // Lays out the toolbar strip and the status-bar panes (the resize handling).
    void LayoutToolbar();
    // Status-bar pane layout for the current width: both panes between the lamps and the grip,
    // the readout pane as wide as its text (ReadoutWidthNeeded) while the status pane keeps room
    // for its own (StatusWidthNeeded), the status pane after it.
    void LayoutStatusBar();
    // Width in pixels the readout pane needs to show the whole readout or progress text.
    int ReadoutWidthNeeded() const;
    // Width in pixels the status pane needs to show the whole status text.
    int StatusWidthNeeded() const;
    // Lamp i (0 GPS, 1 Tx, 2 Rx): its label and rectangle shown or hidden.
    void SetLampVisible(int lamp, bool visible);
    // Fill colour of lamp i (0x00BBGGRR).
    uint32_t LampColour(int lamp) const;

    // Receives every setting written at exit (tests record them); null writes the store.
    SettingWriter settingsWriter;

    // BusyHost
    void LockUi(bool busy) override;
    void ShowStatus(const std::string& text) override;
    void ShowReadout(const std::string& text) override;
    void ShowProgressBar(int percent) override;
    void HideProgressBar() override;
    bool StatusBarVisible() const override;
    void RedrawCurrentPicture() override;
    void LayoutMainWindow() override;
    // RecentHost
    void SetRecentItems(const std::vector<std::string>& captions) override;
    void SetCaption(const std::string& caption) override;
    // PollHost
    bool SplashShown() override;
    void AppendSplashDot() override;
    std::string SplashStatusLine() override;
    void SetSplashStatusLine(const std::string& text) override;
    void SetLampColour(int lamp, uint32_t colour) override;
    void HidePictureInfoLabels() override;
    void DrawOwnUnit(int16_t unit, int mode) override;
    void RedrawNetworks() override;
    bool LinkWindowShown() override;
    void RecomputeLink() override;
    void YieldEvents() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMenus();
    void BuildStatusBar();
    void Form_Load();
    ExitContext MakeExitContext() const;
    // Options > "&Language" item index: the switch, then the check back on the language in use.
    void ChooseLanguage(int index);
    // Window menu: the cascade (a picture window at its picture's size, limited to the area), tiling in rows (horizontal) or columns, the minimised
    // windows along the bottom, the child windows listed below the items with the active one checked.
    void CascadeChildWindows();
    void TileChildWindows(bool horizontal);
    void ArrangeIcons();
    void ListChildWindows();
    std::vector<QMdiSubWindow*> ShownChildWindows() const;
    std::vector<QAction*> windowItems_;

    PollTimer poll_;
    uint32_t lampColours_[3] = {kLampDarkRed, kLampDarkRed, kLampDarkRed};
    QPoint gripDown_;
    bool closing_ = false;  // a close request is being handled
};

}  // namespace vantrel
