/*
 * Builds and runs the tool window that displays the altitudes around the map cursor. A key, a
 * clicked cell or a button is turned into a longitude and latitude for CursorReadout; the handlers
 * leave the labels alone, and new texts and the enlarged picture arrive through
 * ShowElevationMatrix and SetElevationMatrixPicture. g_window holds the current window and is
 * cleared as soon as a close is accepted, before the object is deleted. The window's last place
 * and ElevMatrixZoom live outside the object, so the next window takes them over.
 */
#include "pictures/frmGrid.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "pictures/picnav.h"
#include "terrain/elevmap.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

bool ElevMatrixZoom = false;

namespace {

QPointer<frmGrid> g_window;
// Left and top edge at the last closing (pixels here); 0 until then.
int g_left = 0, g_top = 0;

// Pixels. Five cells make a grid 260 wide; with a margin on both sides the frame is 272 wide.
constexpr int kCellW = 52, kCellH = 22, kMargin = 6;
constexpr int kViewSize = 151;

void SetTextColour(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

// Longitude of grid column k and latitude of grid row j on the map's corners; false when the
// grid has no extent in that direction (no map).
bool ColumnLon(int k, float& lon) {
    // The upper bound counts the steps between columns: column 0 lies on lon1 and column w on
    // lon2. With w = 100, column 25 lies a quarter of the way across.
    const int w = ElevGrid.UBoundX();
    if (w <= 0) return false;
    lon = static_cast<float>(MapCorners.lon1 + double(MapCorners.lon2 - MapCorners.lon1) * k / w);
    return true;
}
bool RowLat(int j, float& lat) {
    // Rows run from lat3 at row 0 to lat2 at row h, so a step towards lat2 adds to the row number.
    const int h = ElevGrid.UBoundY();
    if (h <= 0) return false;
    lat = static_cast<float>(MapCorners.lat3 + double(MapCorners.lat2 - MapCorners.lat3) * j / h);
    return true;
}

}  // namespace

MatrixView::MatrixView(QWidget* parent) : QWidget(parent) {
    setFixedSize(kViewSize, kViewSize);
    // Qt does not clear the background with this attribute, so paintEvent has to cover the whole
    // widget; its white fill does that, also when there is no image.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MatrixView::SetImage(const QImage& image) {
    image_ = image;
    update();
}

void MatrixView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!image_.isNull()) p.drawImage(QPoint(0, 0), image_);
    QPen pen(QColor(255, 0, 0));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.drawLine(76, 0, 76, 150);
    p.drawLine(0, 76, 150, 76);
}

frmGrid::frmGrid(QWidget* owner, std::function<void()> userClosed)
    : QDialog(owner), userClosed_(std::move(userClosed)) {
    setObjectName(QStringLiteral("frmGrid"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ToQ(L("Matriz de altitudes (m)")));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFocusPolicy(Qt::StrongFocus);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    const int gridW = 5 * kCellW, frameW = gridW + 2 * kMargin;
    for (int i = 0; i < 25; ++i) {
        auto* l = new QLabel(QStringLiteral("-"), Frame1);
        l->setObjectName(QStringLiteral("Label1_%1").arg(i));
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
        l->setAlignment(Qt::AlignCenter);
        // Index 12 gives column 2 and row 2, so its cell starts at x = 6 + 104 = 110 and y = 6 +
        // 44 = 50.
        l->setGeometry(kMargin + (i % 5) * kCellW, kMargin + (i / 5) * kCellH, kCellW, kCellH);
        // A QLabel has no click signal; eventFilter turns the mouse press into Label1_Click.
        l->installEventFilter(this);
        // Index 12 is the middle of the 5 x 5 cells, the one at the cursor, and stands out in
        // white.
        if (i == 12) {
            l->setAutoFillBackground(true);
            QPalette pal = l->palette();
            pal.setColor(QPalette::Window, Qt::white);
            l->setPalette(pal);
        }
        Label1.Add(i, l);
    }
    // The grid ends at 116, so Label2 starts at 120, Label4 at 140 and the buttons at 162, which
    // makes the frame 192 high.
    int y = kMargin + 5 * kCellH + 4;
    Label2 = new QLabel(QStringLiteral("-"), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setGeometry(kMargin, y, gridW, 18);
    SetTextColour(Label2, QColor(0, 128, 0));
    y += 20;
    Label4 = new QLabel(QStringLiteral("-"), Frame1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setGeometry(kMargin, y, gridW, 18);
    SetTextColour(Label4, QColor(0, 0, 255));
    y += 22;
    Command2 = new QPushButton(QStringLiteral("+"), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(kMargin, y, 28, 24);
    Command1 = new QPushButton(QStringLiteral(">"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(kMargin + gridW - 28, y, 28, 24);
    for (QPushButton* b : {Command1, Command2}) {
        // Without focus on the buttons the arrow keys keep going to the window, and with
        // autoDefault off Enter does not press one of them.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    const int frameH = y + 24 + kMargin;
    Frame1->setGeometry(2, 2, frameW, frameH);

    Picture1 = new MatrixView(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    // QRect::right() is left + width - 1, hence the + 1: the narrow window is 274 wide, ending at
    // the frame's edge.
    setFixedSize(Frame1->geometry().right() + 1, std::max(frameH + 4, kViewSize + 4));
    Form_Load();
}

frmGrid::~frmGrid() = default;

// Runs at the end of the constructor because it needs the finished frame and view to work out
// positions and width.
void frmGrid::Form_Load() {
    TranslateForm(this);
    Picture1->move(Frame1->geometry().right() + 3, (height() - kViewSize) / 2);
    // The enlarged view shows only while the window is wide enough for it.
    Picture1->setVisible(ElevMatrixZoom);
    if (ElevMatrixZoom) {
        CursorReadout(CursorLon, CursorLat, false);
        Command1->setText(QStringLiteral("<"));
        SetInnerWidth(Picture1->geometry().right() + 1 + 2);
    }
    if (g_left != 0) {
        move(g_left, g_top);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // The default place puts the right edge at 97 % of the screen width and the bottom at 95 %
        // of its height; on a screen 1920 wide the right edge comes to 1862.
        move(static_cast<int>(0.97 * s.width()) - frameGeometry().width(),
             static_cast<int>(0.95 * s.height()) - frameGeometry().height());
    }
}

void frmGrid::SetInnerWidth(int width) { setFixedWidth(width); }

void frmGrid::Fill(const ElevationMatrixTexts& t) {
    for (int i = 0; i < 25; ++i) Label1(i)->setText(ToQ(t.cells[static_cast<size_t>(i)]));
    Label2->setText(ToQ(t.dms));
    Label4->setText(ToQ(t.grid));
}

void frmGrid::Form_KeyDown(int keyCode, int shift) {
    SwitchPictureWindow(keyCode, shift);
    // Both start at the present cursor, so an arrow key changes one of them and keeps the other.
    float lon = CursorLon, lat = CursorLat;
    switch (keyCode) {
    case vbkey::Escape:
        // Set before close() so that closeEvent does not take this for the close box and call
        // userClosed_.
        closingByCode_ = true;
        close();
        return;
    case vbkey::Left:
        // At the border the limit gives the border column again, so the cursor stays on the map.
        // Without a map ColumnLon fails and no readout is made.
        if (!ColumnLon(std::max(0, CursorGridX - 1), lon)) return;
        break;
    case vbkey::Right:
        if (!ColumnLon(std::min(ElevGrid.UBoundX(), CursorGridX + 1), lon)) return;
        break;
    case vbkey::Up:
        if (!RowLat(std::min(ElevGrid.UBoundY(), CursorGridY + 1), lat)) return;
        break;
    case vbkey::Down:
        if (!RowLat(std::max(0, CursorGridY - 1), lat)) return;
        break;
    default: return;
    }
    CursorReadout(lon, lat, true);
}

void frmGrid::Label1_Click(int index) {
    if (index < 0 || index > 24) return;
    // The middle cell is offset 0. With the cursor at column 10, row 20, index 3 (top row, fourth
    // cell) gives column 10 + 3 - 2 = 11 and row 20 - 0 + 2 = 22. Cells beyond the map are pulled
    // back to its border.
    const int column = std::clamp(CursorGridX + index % 5 - 2, 0, std::max(0, ElevGrid.UBoundX()));
    const int row = std::clamp(CursorGridY - index / 5 + 2, 0, std::max(0, ElevGrid.UBoundY()));
    float lon = 0, lat = 0;
    if (!ColumnLon(column, lon) || !RowLat(row, lat)) return;
    CursorReadout(lon, lat, true);
}

void frmGrid::Command1_Click() {
    if (ElevMatrixZoom) {
        ElevMatrixZoom = false;
        Command1->setText(QStringLiteral(">"));
        Picture1->hide();
        SetInnerWidth(Frame1->geometry().right() + 1);
    } else {
        // The flag goes up before the readout, since it tells that the enlarged view is wanted;
        // the window is widened last.
        ElevMatrixZoom = true;
        Picture1->show();
        CursorReadout(CursorLon, CursorLat, false);
        Command1->setText(QStringLiteral("<"));
        SetInnerWidth(Picture1->geometry().right() + 1 + 2);
    }
}

void frmGrid::Command2_Click() { CursorReadout(MapHeader.MapCenterLon, MapHeader.MapCenterLat, true); }

void frmGrid::keyPressEvent(QKeyEvent* e) {
    Form_KeyDown(VbKeyCode(*e), VbShift(e->modifiers()));
    // The key ends here: QDialog's own handling of Esc and Enter is not called.
    e->accept();
}

void frmGrid::closeEvent(QCloseEvent* e) {
    // Saved while the window still has its place; x() and y() include the window frame, as move()
    // expects in Form_Load.
    g_left = x();
    g_top = y();
    // The close box (a close that neither Esc nor the program asked for) switches the matrix off.
    const bool byUser = !closingByCode_;
    QDialog::closeEvent(e);
    if (!e->isAccepted()) return;
    // The window goes away (deleted on close): the next readout makes a new one.
    if (g_window == this) g_window = nullptr;
    // Runs after g_window is cleared, so the callback already finds no open window.
    if (byUser && userClosed_) userClosed_();
}

bool frmGrid::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 25; ++i)
            if (watched == Label1(i)) {
                Label1_Click(i);
                // The press is used up here and does not reach the label.
                return true;
            }
    }
    return QDialog::eventFilter(watched, e);
}

frmGrid* ElevationMatrixWindow() { return g_window; }

void ShowElevationMatrix(const ElevationMatrixTexts& texts, QWidget* owner, std::function<void()> userClosed) {
    // userClosed is stored just when a window is made; with one already open the argument is
    // dropped.
    if (!g_window) g_window = new frmGrid(owner, std::move(userClosed));
    frmGrid* w = g_window;
    w->Fill(texts);
    if (w->isHidden()) {
        // Keeps the focus where it is, so that keys still go to the window the user was working
        // in.
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->show();
    }
}

void SetElevationMatrixPicture(const QImage& image) {
    if (g_window) g_window->Picture1->SetImage(image);
}

void CloseElevationMatrix() {
    if (!g_window) return;
    g_window->closingByCode_ = true;
    g_window->close();
}

void ResetElevationMatrixPlace() { g_left = g_top = 0; }

}  // namespace vantrel
