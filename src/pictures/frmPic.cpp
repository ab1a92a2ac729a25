/*
 * Implements the picture window: its controls, its bitmap, its keys and its closing. The
 * constructor registers the window, builds the controls, puts it into the host's MDI area if there
 * is one and then runs Form_Load. The picture exists as the Picture1 box and, unless BoxIsBitmap
 * is set, as the bitmap dib: PicSet copies box to bitmap, PicCls bitmap to box, and PicLoad fills
 * the bitmap from a file. Work outside the window goes through PictureHost and PictureHooks, whose
 * absence is checked before use. BusyState decides whether keys, activation and closing act on the
 * window or on the running task.
 */
#include "pictures/frmPic.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "pictures/frmPng.h"
#include "pictures/imagefile.h"
#include "pictures/picmouse.h"
#include "pictures/picnav.h"
#include "pictures/piclayout.h"
#include "pictures/picnav.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/modalrunner.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

// A QPointer, so it turns null by itself if the window is deleted; closing clears it earlier.
QPointer<frmPic> CurrentPicture;

namespace {

// Borrowed, not owned. Null means no main window: pictures are then top-level windows and readout
// updates are skipped.
PictureHost* g_host = nullptr;
// Plain pointers, so a window must leave the list before it dies; both closeEvent and the
// destructor see to that.
std::vector<frmPic*> g_windows;   // in the order they were made
// While set, QueryUnload lets a window close even during a running task.
bool g_ownerClosing = false;

// Overlay control numbers inside Picture1 (drawn in this order: the rubber band's grey line under
// its yellow one).
constexpr int kLine1 = 1, kLine2 = 2, kLine5 = 3, kLine3 = 4, kLine4 = 10;
// kLine4 and kShape1 are the first numbers of two arrays: Line4 uses 10 to 15 and Shape1 uses 10
// to 13. Lines and shapes are looked up by separate calls, so equal numbers do not clash.
constexpr int kShape2 = 2, kShape1 = 10;

// The size grip drawn in the corner box of a normal window.
class CornerBox : public QWidget {
public:
    CornerBox(frmPic* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setCursor(Qt::SizeFDiagCursor);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        if (!owner_->GripDrawn) return;
        const int w = width(), h = height();
        // Three diagonal ridges, each a white line with a grey one a pixel nearer the corner. In a
        // 16 x 16 box the first white line runs from (11, 15) to (15, 11) and its grey one from
        // (12, 15) to (15, 12).
        for (int i = 0; i < 3; ++i) {
            const int d = 4 + 4 * i;
            p.setPen(QColor(255, 255, 255));
            p.drawLine(w - d - 1, h - 1, w - 1, h - d - 1);
            p.setPen(QColor(128, 128, 128));
            p.drawLine(w - d, h - 1, w - 1, h - d);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Just the starting point is kept here; nothing moves until the release.
        owner_->GripFromX = float(e->position().x());
        owner_->GripFromY = float(e->position().y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Resizes the window once, at the release, unless it is minimised or maximised.
        if (owner_->IsMinimised() || owner_->IsMaximised()) return;
        // The box stays put during the drag, so the difference of the two positions is the
        // distance dragged: from (5, 5) to (45, 25) makes the frame 40 wider and 20 higher.
        QWidget* frame = owner_->Frame();
        const int dx = int(e->position().x() - owner_->GripFromX);
        const int dy = int(e->position().y() - owner_->GripFromY);
        if (dx != 0 || dy != 0) frame->resize(frame->width() + dx, frame->height() + dy);
    }

private:
    frmPic* owner_;
};

}  // namespace

void SetPictureHost(PictureHost* host) { g_host = host; }
PictureHost* GetPictureHost() { return g_host; }

const std::string& WorldMapTitle() {
    static const std::string title = L("Mapa Mundi");
    return title;
}

// One shared set of callbacks for the whole program. A member may be empty, so test it before
// calling, as the code below does.
PictureHooks& PicHooks() {
    static PictureHooks hooks;
    return hooks;
}

void ShowPngOptions() {
    frmPng dlg(g_host ? g_host->MainWindow() : nullptr);
    RunModal(dlg);
}

namespace {

// A subwindow not shown yet: put at the cascade place after the windows already shown (the
// places wrap round before a window would start too near the area's edge), its size limited to
// the area, so that it lies wholly inside what the user sees.
void PlaceInsideArea(QMdiSubWindow& sub) {
    QMdiArea* area = sub.mdiArea();
    if (!area) return;
    // An area not laid out yet has no usable size; the subwindow then keeps its own geometry.
    const QRect room = area->viewport()->rect();
    if (room.width() <= 0 || room.height() <= 0) return;
    int shown = 0;
    // The window being placed and minimised ones do not take a cascade place.
    for (QMdiSubWindow* w : area->subWindowList())
        if (w != &sub && w->isVisible() && !w->isMinimized()) ++shown;
    const int step = std::max(8, sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &sub));
    const QSize size = sub.size().boundedTo(room.size());
    // Counts the places that fit in each direction, and the smaller count sets the wrap. A 1000 x
    // 600 area, a 370 x 167 window and a step of 25 give 26 and 18 places; the last one, 17,
    // starts at 425 and ends at 592, still inside, and with 18 windows shown the next starts at 0
    // again.
    const int slotsX = std::max(1, (room.width() - size.width()) / step + 1);
    const int slotsY = std::max(1, (room.height() - size.height()) / step + 1);
    const int slot = shown % std::min(slotsX, slotsY);
    sub.setGeometry(slot * step, slot * step, size.width(), size.height());
}

}  // namespace

void frmPic::SetOwnerClosing(bool on) { g_ownerClosing = on; }

std::vector<frmPic*> PictureWindows() { return g_windows; }

// Hides the open picture windows and empties the list without closing them. The caller keeps the
// returned pointers for BringPictureWindowsBack; they are guarded, so a window deleted meanwhile
// reads as null.
std::vector<QPointer<frmPic>> SetPictureWindowsAside() {
    std::vector<QPointer<frmPic>> aside;
    for (frmPic* w : g_windows) {
        aside.emplace_back(w);
        if (QWidget* frame = w->Frame()) {
            // Remembered on the frame itself so that a window which was hidden before stays hidden
            // on return. isHidden() asks for the window's own state, not whether its parent is
            // visible.
            frame->setProperty("vantrelShownBeforeAside", !frame->isHidden());
            frame->hide();
        }
    }
    g_windows.clear();
    if (CurrentPicture) CurrentPicture = nullptr;
    return aside;
}

void BringPictureWindowsBack(const std::vector<QPointer<frmPic>>& windows) {
    std::vector<frmPic*> back;
    // Skips windows deleted meanwhile and those already listed, so a repeated call adds no
    // duplicates.
    for (const QPointer<frmPic>& w : windows)
        if (w && std::find(g_windows.begin(), g_windows.end(), w.data()) == g_windows.end()) back.push_back(w.data());
    // They go in front of windows made in the meantime, which keeps the list in order of making.
    g_windows.insert(g_windows.begin(), back.begin(), back.end());
    for (frmPic* w : back)
        if (QWidget* frame = w->Frame(); frame && frame->property("vantrelShownBeforeAside").toBool()) frame->show();
}

frmPic* ActivePicture() {
    if (g_host && g_host->MdiArea()) {
        QMdiSubWindow* sub = g_host->MdiArea()->activeSubWindow();
        // Null also when the active subwindow holds something other than a picture window.
        return sub ? qobject_cast<frmPic*>(sub->widget()) : nullptr;
    }
    return qobject_cast<frmPic*>(QApplication::activeWindow());
}

frmPic::frmPic(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmPic"));
    setFocusPolicy(Qt::StrongFocus);
    g_windows.push_back(this);

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->SetBackColor(0x00FFFFFF);
    Picture1->ScalePixels();
    Picture1->setFocusPolicy(Qt::StrongFocus);
    Picture1->hide();

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->hide();
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->hide();
    // A scroll bar's value is the number of pixels hidden at the left or top: value 30 puts the
    // box at x = -30.
    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) { Picture1->move(-v, Picture1->y()); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { Picture1->move(Picture1->x(), -v); });

    Picture2 = new CornerBox(this, this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->resize(16, 16);
    Picture2->hide();

    Picture3 = new PictureBox(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->ScalePixels();
    Picture3->SetAutoRedraw(true);
    Picture3->hide();

    Label1 = new QLabel(Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAutoFillBackground(true);
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));   // &H00C0FFFF&
    Label1->setPalette(pal);
    Label1->setFrameShape(QFrame::Box);
    Label1->move(8, 8);
    Label1->hide();
    Label1->installEventFilter(this);

    // Overlay controls with their design colours (0x00BBGGRR).
    Line1() = LineControl{0, 0, 0, 0, 0x000000FF, 1, draw::Dot, draw::CopyPen, false};
    Line2() = LineControl{0, 0, 0, 0, 0x000000FF, 1, draw::Dot, draw::CopyPen, false};
    Line3() = LineControl{0, 0, 0, 0, 0x0000FFFF, 1, draw::Dot, draw::CopyPen, false};
    Line5() = LineControl{0, 0, 0, 0, 0x00404040, 3, draw::Solid, draw::CopyPen, false};
    for (int i = 0; i < 6; ++i) {
        // Indices 0 to 2 are green, 3 to 5 black.
        const bool green = i < 3;
        Line4(i) = LineControl{0, 0, 0, 0, green ? 0x0000FF00u : 0u, green ? 2 : 4, draw::Solid, draw::CopyPen, false};
    }
    ShapeControl& sel = Shape2();
    sel.borderColour = 0x00FFFFFF;
    sel.borderStyle = draw::Dot;
    sel.drawMode = draw::XorPen;
    // In 0x00BBGGRR order marks 0 and 3 are red, 1 and 2 cyan.
    const uint32_t marks[4] = {0x000000FF, 0x00FFFF00, 0x00FFFF00, 0x000000FF};
    for (int i = 0; i < 4; ++i) {
        ShapeControl& m = Shape1(i);
        const int side = i < 2 ? 9 : 11;   // 135 and 165 twips
        m.width = side;
        m.height = side;
        m.borderColour = marks[i];
        m.drawMode = i < 2 ? draw::MergePen : draw::MaskPen;
    }
    Picture1->SetOverlayPainter([this](QPainter& p) { PaintOverlays(p); });
    ConnectPictureMouse(*this);

    // With the focus on one of these controls, key presses would go there first; the filter lets
    // Form_KeyDown see them too.
    for (QWidget* w : {static_cast<QWidget*>(Picture1), static_cast<QWidget*>(HScroll1),
                       static_cast<QWidget*>(VScroll1), Picture2})
        w->installEventFilter(this);

    if (g_host && g_host->MdiArea()) {
        // This makes the subwindow the parent, which SubWindow() and Frame() rely on, so it comes
        // before Form_Load lays out the window.
        QMdiSubWindow* sub = g_host->MdiArea()->addSubWindow(this);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(370, 167);   // design size 5550 x 2505 twips
        connect(g_host->MdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
            // The signal reaches every picture window, with null when no subwindow is active; a
            // window that is not the one activated drops its focus flag.
            if (w && w == SubWindow())
                Form_Activate();
            else
                inFocus = false;
        });
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
        resize(370, 167);
    }
    Form_Load();
}

frmPic::~frmPic() {
    // Covers a window deleted without a close; after a close it is already off the list and
    // nothing is removed.
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
    UnloadBitmap(dib);
    UnloadBitmap(MapLayer);
    // The overlay painter captures this window: the box goes with it, but not before this point.
    if (Picture1) Picture1->SetOverlayPainter({});
}

void frmPic::Form_Load() {
    TranslateForm(this);
    Sig.DimSig(0, 0, 0);
    // Without the image library this is false, and PicSet, PicCls and the file part of PicLoad do
    // nothing.
    WithFreeImage = FreeImageVersion();
    LayoutPictureWindow(*this);
}

// A snapshot by value: after the box changes size or the corners change, ask for a new one.
PictureGeoref frmPic::Georef() const {
    PictureGeoref g;
    g.Pictype = Pictype;
    g.ScaleWidth = Picture1->ScaleWidth();
    g.ScaleHeight = Picture1->ScaleHeight();
    g.lon1 = lon1;
    g.lat1 = lat1;
    g.lon2 = lon2;
    g.lat2 = lat2;
    g.lon3 = lon3;
    g.lat3 = lat3;
    g.lon4 = lon4;
    g.lat4 = lat4;
    return g;
}

LineControl& frmPic::Line1() { return Picture1->LineCtl(kLine1); }
LineControl& frmPic::Line2() { return Picture1->LineCtl(kLine2); }
LineControl& frmPic::Line3() { return Picture1->LineCtl(kLine3); }
LineControl& frmPic::Line5() { return Picture1->LineCtl(kLine5); }
// An index out of range is limited to the nearest valid control, so 7 gives Line4(5).
LineControl& frmPic::Line4(int i) { return Picture1->LineCtl(kLine4 + std::clamp(i, 0, 5)); }
void frmPic::Line4ToFront(int i) { Picture1->BringLineToFront(kLine4 + std::clamp(i, 0, 5)); }
ShapeControl& frmPic::Shape2() { return Picture1->ShapeCtl(kShape2); }
ShapeControl& frmPic::Shape1(int i) { return Picture1->ShapeCtl(kShape1 + std::clamp(i, 0, 3)); }

void frmPic::PaintOverlays(QPainter& p) {
    if (PicHooks().paintUnits) PicHooks().paintUnits(*this, p);
}

QMdiSubWindow* frmPic::SubWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

// The widget that carries title, size and window state: the subwindow in an MDI area, otherwise
// the window itself. It is not null, so callers use it unchecked.
QWidget* frmPic::Frame() const {
    QMdiSubWindow* sub = SubWindow();
    return sub ? static_cast<QWidget*>(sub) : const_cast<frmPic*>(this);
}

bool frmPic::IsMinimised() const { return Frame()->windowState() & Qt::WindowMinimized; }
bool frmPic::IsMaximised() const { return Frame()->windowState() & Qt::WindowMaximized; }

std::string frmPic::Caption() const { return GetCtlCaption(Frame()); }

void frmPic::SetCaption(const std::string& text) { SetCtlCaption(Frame(), text); }

int frmPic::InnerWidth() const { return width(); }
int frmPic::InnerHeight() const { return height(); }

void frmPic::ShowWindow() {
    QWidget* frame = Frame();
    // State 2 is what resizeEvent stores for a maximised window, so a new picture opens maximised
    // like the last one.
    if (g_host && g_host->ChildState() == 2) {
        frame->showMaximized();
    } else {
        // A window already visible keeps the place the user gave it.
        if (QMdiSubWindow* sub = SubWindow(); sub && !sub->isVisible()) PlaceInsideArea(*sub);
        frame->show();
    }
    // Showing the subwindow does not show a child that was hidden explicitly, so the window itself
    // is shown too.
    show();
}


// False when closeEvent refuses, as it does while a task runs.
bool frmPic::CloseWindow() { return Frame()->close(); }

void frmPic::PicCentre() {
    // Halves go to the even number: a maximum of 5 gives 2.5 and so 2, a maximum of 7 gives 3.5
    // and so 4. A hidden bar is left alone.
    if (!VScroll1->isHidden()) VScroll1->setValue(int(RoundHalfEven(VScroll1->maximum() / 2.0)));
    if (!HScroll1->isHidden()) HScroll1->setValue(int(RoundHalfEven(HScroll1->maximum() / 2.0)));
}

// Takes over what is drawn in the box as the window's picture; PicCls later restores that state.
void frmPic::PicSet() {
    if (!WithFreeImage) return;
    if (BoxIsBitmap) {
        // The box's image is the picture: nothing to copy.
        UnloadBitmap(dib);
        Picture1->setHidden(false);
        LayoutPictureWindow(*this);
        return;
    }
    // The window keeps one bitmap: the picture is written over it when the size is the same.
    if (dib && PictureOverBitmap(*Picture1, dib)) {
        Picture1->setHidden(false);
        LayoutPictureWindow(*this);
        return;
    }
    // The old size is read before dib is replaced, for the comparison at the end.
    const int w0 = BitmapWidth(dib), h0 = BitmapHeight(dib);
    FIBITMAP* old = dib;
    dib = nullptr;
    dib = PictureToBitmap(*Picture1, old, 0, 0, 0, 0);
    Picture1->setHidden(dib == nullptr);
    LayoutPictureWindow(*this);
    // Centring is for a picture of a new size; one of the same size is not centred again.
    if (dib && (BitmapWidth(dib) != w0 || BitmapHeight(dib) != h0)) PicCentre();
}

// Brings back the stored picture and so removes what was drawn over it. Without a bitmap the box
// is hidden.
void frmPic::PicCls() {
    if (!WithFreeImage) return;
    if (BoxIsBitmap && !dib) {
        Picture1->setHidden(false);  // the box holds the picture already
        return;
    }
    NetShown = false;  // whatever was drawn over the bitmap is gone
    BitmapToPicture(*Picture1, dib);
    Picture1->setHidden(dib == nullptr);
    // A bitmap given to a window whose box is its bitmap is shown, then let go.
    if (BoxIsBitmap) UnloadBitmap(dib);
}

void frmPic::PicLoad(const std::string& file) {
    // The map layer belongs to the former picture and goes even when no image library is present.
    UnloadBitmap(MapLayer);
    if (WithFreeImage) {
        UnloadBitmap(dib);
        // An empty name or an unknown file type loads nothing, which leaves the window without a
        // picture.
        if (!file.empty() && ImageFileType(file) != fif::Unknown) dib = LoadImageFile(file);
        if (BoxIsBitmap && !dib) {
            BitmapToPicture(*Picture1, nullptr);  // no picture: the box is cleared
            Picture1->setHidden(true);
        } else {
            PicCls();
        }
    }
    LayoutPictureWindow(*this);
}

void frmPic::putWaypoint() {
    ObjectEditorAccess* ed = PicHooks().objectEditor ? PicHooks().objectEditor() : nullptr;
    if (!ed) return;
    const CursorState c = PicHooks().cursorState ? PicHooks().cursorState() : CursorState{};
    // The qualified name reaches the free function; a plain putWaypoint here would mean this
    // method.
    vantrel::putWaypoint(*ed, c.lon, c.lat, c.elevation);
}

// Called from keyPressEvent when the window has the focus and from eventFilter when a child
// control has it. First the key's own action runs, then most keys go on to the stereo marks or the
// running task.
void frmPic::Form_KeyDown(int keyCode, int shift) {
    SwitchPictureWindow(keyCode, shift);
    PictureHooks& hooks = PicHooks();
    const bool busy = BusyState > 0;
    switch (keyCode) {
    case vbkey::Return:
        if (hooks.objectPickMode && hooks.objectPickMode()) putWaypoint();
        break;
    case vbkey::Escape:
        if (busy) {
            // 27 is the character code of Esc; the running task gets it, and the overlays stay.
            TaskKeyPress(27);
        } else {
            if (hooks.clearFixedStations) hooks.clearFixedStations();
            if (hooks.clearNetOverlays) hooks.clearNetOverlays();
        }
        break;
    case vbkey::Left:
    case vbkey::Right:
    case vbkey::Up:
    case vbkey::Down: {
        if (!hooks.cursorReadout) break;
        if (Pictype == pictype::View3D) {
            // One elevation-grid column or row, on the elevation map's own corners.
            const CursorState c = hooks.cursorState ? hooks.cursorState() : CursorState{};
            // At least 1, so that the division below also works without a map.
            const int ubx = std::max(1, ElevGrid.UBoundX()), uby = std::max(1, ElevGrid.UBoundY());
            if (keyCode == vbkey::Left || keyCode == vbkey::Right) {
                const int step = keyCode == vbkey::Left ? -1 : 1;
                // With the cursor at grid column 10 and an upper bound of 100, Left gives column
                // 9, that is lon1 plus 0.09 of the width.
                const float lon = MapCorners.lon1 + float(c.gridX + step) / float(ubx) * (MapCorners.lon2 - MapCorners.lon1);
                hooks.cursorReadout(lon, c.lat, false);
            } else {
                const int step = keyCode == vbkey::Up ? 1 : -1;
                const float lat = MapCorners.lat3 + float(c.gridY + step) / float(uby) * (MapCorners.lat2 - MapCorners.lat3);
                hooks.cursorReadout(c.lon, lat, false);
            }
        } else {
            // The cursor cross is the position: Line1 gives x and Line2 gives y. An arrow moves it
            // one pixel, and y grows downwards, so Up subtracts.
            float x = float(Line1().x1), y = float(Line2().y1);
            if (keyCode == vbkey::Left) x -= 1;
            if (keyCode == vbkey::Right) x += 1;
            if (keyCode == vbkey::Up) y -= 1;
            if (keyCode == vbkey::Down) y += 1;
            float lon = 0, lat = 0;
            // When the new pixel has no geographic position the cursor stays where it is.
            if (PixelToLatLon(Georef(), x, y, lon, lat)) hooks.cursorReadout(lon, lat, true);
        }
        break;
    }
    default: break;
    }
    // Esc is finished; it must not reach the stereo marks below.
    if (keyCode == vbkey::Escape) return;
    // Plus and minus are tested before the busy state, so they act during a task as well.
    if (keyCode == vbkey::Add) {
        if (hooks.moveStereoMarks) hooks.moveStereoMarks(*this, 0, 0, 1, true);
    } else if (keyCode == vbkey::Subtract) {
        if (hooks.moveStereoMarks) hooks.moveStereoMarks(*this, 0, 0, -1, true);
    } else if (BusyState <= 0) {
        if (hooks.moveStereoMarks) hooks.moveStereoMarks(*this, float(Line1().x1), float(Line2().y1), 0, false);
    } else if (keyCode == vbkey::Space) {
        TaskKeyPress(' ');
    } else if (keyCode == 'S') {
        TaskKeyPress('S');
    }
}

void frmPic::Form_Activate() {
    if (BusyState > 0) return;
    if (g_host) {
        std::string text = g_host->ReadoutText();
        // Cuts off the signal value of an earlier activation; otherwise a new one would be added
        // behind it each time.
        const size_t cut = text.find(" S=");
        if (cut != std::string::npos) text.resize(cut);
        if (Line1().visible && !Shape2().visible) {
            // Limited before the conversion to 16 bits, where 40000 would turn into -25536 instead
            // of 32767.
            const std::string s = Sig.CurSig(int16_t(std::clamp(Line1().x1, -32768, 32767)),
                                             int16_t(std::clamp(Line2().y1, -32768, 32767)));
            if (!s.empty()) text += " S=" + s;
        }
        g_host->SetReadoutText(text);
    }
    SetStatusText(Source);
}

// Decides whether the window may close. The order matters: a closing owner wins over a running
// task, and a running task is told to stop while this close is refused, so the window has to be
// closed again afterwards.
bool frmPic::QueryUnload() {
    if (g_ownerClosing) return true;
    if (BusyState > 0) {
        StopTask();
        return false;
    }
    if (CurrentPicture == this) CurrentPicture = nullptr;
    return true;
}

void frmPic::closeEvent(QCloseEvent* e) {
    if (!QueryUnload()) {
        e->ignore();
        return;
    }
    // Gone from the window list at once, although the object is deleted later.
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
    // Repeated here because QueryUnload returns before clearing it when the owner is closing.
    if (CurrentPicture == this) CurrentPicture = nullptr;
    // Frees the picture memory now instead of at the later deletion.
    UnloadBitmap(dib);
    UnloadBitmap(MapLayer);
    e->accept();
}

void frmPic::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayoutPictureWindow(*this);
    // A minimised window leaves the stored state alone, so minimising one picture does not change
    // how the next one opens.
    if (!IsMinimised() && g_host) g_host->SetChildState(IsMaximised() ? 2 : 0);
}

void frmPic::keyPressEvent(QKeyEvent* e) {
    // A key already seen on its way to a control reaches the window again when the control
    // leaves it: handle it once.
    if (e != filtered_) Form_KeyDown(VbKeyCode(*e), VbShift(e->modifiers()));
    filtered_ = nullptr;
    e->accept();
}

bool frmPic::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && watched != Label1) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Remembered by address, so that keyPressEvent can tell the same event coming up from the
        // control.
        filtered_ = k;
        Form_KeyDown(VbKeyCode(*k), VbShift(k->modifiers()));
        // False lets the control handle the key as well, so a scroll bar still scrolls.
        return false;
    }
    // A press the control kept never came back to the window: forget it.
    if (e->type() == QEvent::KeyRelease) filtered_ = nullptr;
    // A click on the label dismisses it.
    if (watched == Label1 && e->type() == QEvent::MouseButtonRelease) {
        Label1->hide();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void frmPic::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    // Focus that moves to a control inside this window still counts as focus of the window; with
    // no focus widget at all the flag is cleared.
    if (!isAncestorOf(QApplication::focusWidget())) inFocus = false;
}

}  // namespace vantrel
