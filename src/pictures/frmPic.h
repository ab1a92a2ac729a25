#pragma once
// The picture window: one open picture in the main window's document area. It owns the picture's
// FreeImage bitmap (dib) shown in a picture box that scrolls inside the window, the picture's
// georeference and drawing members (PictureMembers), its signal layer, and the overlays drawn above
// the bitmap (cursor cross, selection box and rubber band, link line, stereo marks, the information
// label; unit icons and labels through one overlay painter). Picture windows are made only by
// OpenPicture (picopen.h).
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geo/georef.h"
#include "pictures/picsave.h"
#include "pictures/siglayer.h"
#include "toolkit/controls.h"
#include "toolkit/picturebox.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPainter;
class QScrollBar;
struct FIBITMAP;

namespace vantrel {

class frmPic;

// What the picture windows need of the main window (installed by the application; tests install
// a small one over a bare QMdiArea).
class PictureHost {
public:
    virtual ~PictureHost() = default;
    // The document area picture windows open in (null: they open as top-level windows).
    virtual QMdiArea* MdiArea() = 0;
    // The main window (owner of dialogs, disabled while a clone is made); may be null.
    virtual QWidget* MainWindow() { return nullptr; }
    // State new picture windows take: 0 normal, 2 maximised; a resized window writes it back.
    virtual int16_t ChildState() const { return 0; }
    virtual void SetChildState(int16_t) {}
    // The status-bar cursor readout label (language text).
    virtual std::string ReadoutText() const { return {}; }
    virtual void SetReadoutText(const std::string&) {}
    // The open network file (its folder is searched for pictures named without a folder).
    virtual std::string NetFileName() const { return {}; }
    // The main window's caption (Unicode mode).
    virtual void SetMainCaption(const std::string&) {}
    // View > "Trocar Mapa Mundi" enabled or disabled.
    virtual void SetSwapWorldMapEnabled(bool) {}
};
// Installs the host (not owned); null: no document area.
void SetPictureHost(PictureHost* host);
PictureHost* GetPictureHost();

// The caption of the world-map window (the decoded "Mapa Mundi").
const std::string& WorldMapTitle();

// The cursor state of the coordinate readout (degrees, grid cell, metres).
struct CursorState {
    float lon = 0, lat = 0;
    int32_t gridX = 0, gridY = 0;
    float elevation = 0;
};

// What the picture windows call in higher subsystems; every hook may stay empty.
struct PictureHooks {
    // The cursor readout at a position (moves every cross, writes the status bar); scroll: the
    // pictures are scrolled to the cursor.
    std::function<void(float lon, float lat, bool scroll)> cursorReadout;
    std::function<CursorState()> cursorState;
    // Esc without a task: the fixed-station bit cleared on every unit, then the overlays cleared.
    std::function<void()> clearFixedStations;
    std::function<void()> clearNetOverlays;
    // The stereo marks: placed at (x, y) or moved by it, parallax changed.
    std::function<void(frmPic&, float x, float y, float parallax, bool relative)> moveStereoMarks;
    // Object-point picking and the object editor.
    std::function<bool()> objectPickMode;
    std::function<ObjectEditorAccess*()> objectEditor;
    // Draws the unit icons and labels of a picture above its bitmap.
    std::function<void(frmPic&, QPainter&)> paintUnits;
    // The main window's View > "Coordenadas do mouse" carries its check mark: mouse moves over a
    // picture write their position to the status text (empty: on).
    std::function<bool()> mouseCoordinatesOn;
    // Ctrl-clicks on two unit labels: the radio link window with its unit lists on unitA and
    // unitB (unit numbers), shown modeless over the main window.
    std::function<void(int16_t unitA, int16_t unitB)> showLinkWindow;
    // Closes the elevation matrix window and the radio link window.
    std::function<void()> closeMatrixAndLinkWindows;
    // The APRS feed is on (bit 0 of AprsMode), and the names heard with their information texts.
    std::function<bool()> aprsFeedOn;
    std::function<std::vector<std::pair<std::string, std::string>>()> aprsHeard;
    // An information label was shown now (the main window's PicInfoShownAt).
    std::function<void()> infoLabelShown;
    // A double click on a unit's icon or label: the unit's properties window.
    std::function<void(int16_t unit)> unitDoubleClick;
};
PictureHooks& PicHooks();
// The save-options window, modal over the main window (through RunModal).
void ShowPngOptions();

class frmPic : public QWidget, public PictureMembers {
    Q_OBJECT
public:
    // Made by OpenPicture; runs the window's load handler.
    explicit frmPic(QWidget* parent = nullptr);
    ~frmPic() override;
    // The 3D view's size parameter, not QWidget::size() (use QWidget::size() for that).
    using PictureMembers::size;

    // Kind, pixel size and corners as the coordinate transforms read them.
    PictureGeoref Georef() const;

    bool WithFreeImage = false;    // the FreeImage library answers
    FIBITMAP* dib = nullptr;       // the picture's bitmap; null when there is none
    // The map alone, as composed for this window before its legend, labels, objects and other
    // overlays were drawn over it (null when the picture was not composed here, as one opened
    // from a file). The 3D views colour the ground from it. Freed by every PicLoad.
    FIBITMAP* MapLayer = nullptr;
    // The box's own image is the picture's bitmap: PicSet keeps no copy of it (dib stays null) and
    // PicCls leaves the box as it is. For windows that are drawn and saved from the box but never
    // restored to an earlier state (the batch jobs'), so a large picture is held once.
    bool BoxIsBitmap = false;
    // The network drawing of this window (pictures/netoverlays.h owns both): NetShown while the
    // network drawn on it is in the box (a repaint from the bitmap wipes it), with the mode it was
    // drawn in; NetTaken while a task or a hold took it off and owes it back, with that mode.
    bool NetShown = false;
    int16_t NetShownMode = 0;
    bool NetTaken = false;
    int16_t NetTakenMode = 0;

    // Controls.
    PictureBox* Picture1 = nullptr;   // the picture, with its overlays
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QWidget* Picture2 = nullptr;      // corner box between the scroll bars (the size grip)
    PictureBox* Picture3 = nullptr;   // hidden scratch box for text measuring
    QLabel* Label1 = nullptr;         // information label
    // Overlay controls of Picture1: line controls Line1 (vertical cross line), Line2 (horizontal),
    // Line3 and Line5 (rubber band), Line4(0..5) (link line); shape controls Shape2 (selection),
    // Shape1(0..3) (stereo marks).
    LineControl& Line1();
    LineControl& Line2();
    LineControl& Line3();
    LineControl& Line5();
    LineControl& Line4(int i);
    // Puts Line4(i) above every other line control of Picture1.
    void Line4ToFront(int i);
    ShapeControl& Shape2();
    ShapeControl& Shape1(int i);

    // The signal layer.
    SignalLayer Sig;
    void DimSig(int16_t w, int16_t h, int16_t pix) { Sig.DimSig(w, h, pix); }
    std::string CurSig(int16_t x, int16_t y) const { return Sig.CurSig(x, y); }
    void SetSig(const SigGridArray& s) { Sig.SetSig(s); }
    bool GetSig(SigGridArray& s) const { return Sig.GetSig(s); }
    bool SigSavePic(const std::string& file, std::string* message = nullptr) { return Sig.SigSavePic(file, message); }
    void SigLoadPic(const std::string& file) { Sig.SigLoadPic(file); }
    // Adds the cursor position to the object editor's list (when the editor is open).
    void putWaypoint();

    // Centres the visible scroll bars (vertical, then horizontal) at half their maximum.
    void PicCentre();
    // Rebuilds the bitmap from what Picture1 shows; re-centres when the bitmap's size changed.
    void PicSet();
    // Shows the bitmap in Picture1 again (overlay drawing on the box is wiped).
    void PicCls();
    // Loads an image file as the bitmap ("" frees it); the window is laid out in every case.
    void PicLoad(const std::string& file);

    // The window's frame (its document-area subwindow, or itself as a top-level window).
    QWidget* Frame() const;
    QMdiSubWindow* SubWindow() const;
    bool IsMinimised() const;
    bool IsMaximised() const;
    // Caption (language text) of the window.
    std::string Caption() const;
    void SetCaption(const std::string& text);
    // Inner size in pixels.
    int InnerWidth() const;
    int InnerHeight() const;
    // Shows the window (its subwindow in the document area).
    void ShowWindow();
    // Closes the window as the user's or the program's own close would (false when refused).
    bool CloseWindow();

    // Key handling (key code, shift state) and the activation handler.
    void Form_KeyDown(int keyCode, int shift);
    void Form_Activate();

    // Private state shared with the mouse handling.
    int32_t SelFromX = 0, SelFromY = 0, SelToX = 0, SelToY = 0;
    float PanFromX = 0, PanFromY = 0;
    bool Panning = false;
    float GripFromX = 0, GripFromY = 0;
    int16_t LastClick = 0;
    bool PickPairArmed = false;
    std::string SelectionText;
    float LastShownLon = 0, LastShownLat = 0;
    bool SelectAllowed = false;
    // Whether the corner box shows the size-grip drawing (normal windows).
    bool GripDrawn = false;

    // The close of the main window or the program closes pictures without the task check.
    static void SetOwnerClosing(bool on);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Form_Load();
    bool QueryUnload();
    void PaintOverlays(QPainter& p);
    const QEvent* filtered_ = nullptr;   // the key event last seen through the filter
};

// The picture that drawing tools, coverages and overlays work on (cleared when it closes).
extern QPointer<frmPic> CurrentPicture;
// The open picture windows in the order they were made.
std::vector<frmPic*> PictureWindows();
// Sets the open picture windows aside: hidden and out of PictureWindows(), so that nothing drawn,
// opened or closed meanwhile reaches them (the windows of a network until the next one is whole).
std::vector<QPointer<frmPic>> SetPictureWindowsAside();
// Puts windows set aside back in front of the window list, in their order, shown as they were.
void BringPictureWindowsBack(const std::vector<QPointer<frmPic>>& windows);
// The active picture window of the document area, or null.
frmPic* ActivePicture();

}  // namespace vantrel
