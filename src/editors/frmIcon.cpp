// The unit icon picker: its layout from the screen size, the grid of icons, the mark, the mouse
// and the keys.
#include "editors/frmIcon.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "editors/unitedit.h"
#include "mainwindow/uniticons.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/keypreview.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "toolkit/screenunits.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

namespace {
// Lets the user pick a unit's icon from a grid and writes each pick straight into the unit's table
// entry. The constructor saves the unit's old values and chooses a window shape; LayoutIcons then
// computes the cell positions, paints the icons and sizes the scroll bar, and runs again at each
// resize. Mouse and keys only work out a cell number, and mIcon moves the mark and stores the
// pick. Since the table already holds the choice, accepting needs no further write, while reject
// puts the saved values back.
constexpr int kCellPx = 33;
}

frmIcon::frmIcon(QWidget* owner, NetworkTables& tables, int unit) : QDialog(owner), tables_(tables), unit_(unit) {
    setObjectName(QStringLiteral("frmIcon"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setWindowTitle(QStringLiteral("-"));
    resize(int(std::lround(TwipsToPixelsX(9510))), int(std::lround(TwipsToPixelsY(7395))));
    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->SetAutoRedraw(true);
    Picture1->SetScaleMode(3);  // pixels
    Picture1->SetBackColor(0xFFFFFF);
    ShapeControl& mark = Picture1->ShapeCtl(0);
    mark.width = mark.height = 34;
    mark.borderColour = VbRgb(255, 0, 0);
    mark.borderWidth = 3;
    mark.visible = true;
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { Picture1->move(0, -kCellPx * v); });
    Picture1->onMouseDown = [this](int, int, double x, double y) { PictureMouseDown(x, y); };
    Picture1->onDblClick = [this] { accept(); };
    new KeyPreview(this, [this](int keyCode, int shift) { KeyDown(keyCode, shift); });

    TranslateForm(this);
    // Saved before the first LayoutIcons, which ends in mIcon and so already writes to the unit.
    // Units are numbered from 1.
    if (unit_ >= 1 && unit_ <= tables_.UnitCount()) {
        openedFlags_ = tables_.Units[size_t(unit_)].Flags;
        openedByte_ = tables_.UnitIconByte[size_t(unit_)];
    }
    // The grid's columns and rows from the owner's screen.
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QSize screenPx = screen ? screen->size() : QSize(1024, 768);
    const double widthTw = PixelsToTwipsX(screenPx.width()), heightTw = PixelsToTwipsY(screenPx.height());
    const int n = int(ImgIcons.size());
    const int maxCols = int(RoundHalfEven((widthTw / TwipsPerPixelX()) / kCellPx - 1));
    const int maxRows = int(RoundHalfEven((heightTw / TwipsPerPixelY()) / kCellPx - 2));
    int cols = 0, rows = 0;
    // Takes the fewest columns, from 5 up, whose rows fit both the screen's proportions and its
    // height. With 60 icons on a 1920 x 1080 screen of square pixels, 12 columns need 7 rows but
    // allow 6.75; 13 need 6 and allow 7.3, so 13 x 6 is taken.
    for (int c = 5; c <= maxCols; ++c) {
        const int r = n / c + 2;
        if ((heightTw / widthTw) * c >= r && r <= maxRows) {
            cols = c;
            rows = r;
            break;
        }
    }
    if (cols > 0) {
        resize(cols * kCellPx + 4 + VScroll1->sizeHint().width(), rows * kCellPx + 4);
        LayoutIcons();
    } else {
        setWindowState(Qt::WindowMaximized);
        LayoutIcons();
    }
    if (unit_ >= 1 && unit_ <= tables_.UnitCount())
        setWindowTitle(ToQ(L("Ìcone de ") + tables_.Units[size_t(unit_)].Name));
}

void frmIcon::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    if (Picture1) LayoutIcons();
}

void frmIcon::LayoutIcons() {
    const int scrollW = VScroll1->sizeHint().width();
    const int widthPx = std::max(kCellPx, width() - scrollW);
    IconCols = int16_t(std::max(1, widthPx / kCellPx));
    const int n = int(ImgIcons.size());
    // Rounds up over the icons plus the empty cell 0: 60 icons in 13 columns give (61 + 12) / 13 =
    // 5 rows.
    const int rows = (n + 1 + IconCols - 1) / IconCols;
    const int heightPx = rows * kCellPx + 2;
    Picture1->setGeometry(0, 0, widthPx, heightPx);
    Picture1->SetPictureSize(widthPx, heightPx);
    CellX.assign(size_t(n) + 1, 0);
    CellY.assign(size_t(n) + 1, 0);
    CellX[0] = CellY[0] = 1;
    Picture1->Cls();
    for (int i = 0; i < n; ++i) {
        const int k = i + 1, col = k % IconCols, row = k / IconCols;
        const int x = 1 + kCellPx * col, y = 1 + kCellPx * row;
        CellX[size_t(k)] = int16_t(x);
        CellY[size_t(k)] = int16_t(y);
        const QImage& icon = ImgIcons[size_t(i)];
        // Small icons are moved in by 8 pixels, which about centres a 16-pixel icon in its cell.
        if (icon.width() > 18)
            PaintIcon(*Picture1, icon, x, y);
        else
            PaintIcon(*Picture1, icon, x + 8, y + 8);
    }
    if (heightPx > height()) {
        VScroll1->setGeometry(widthPx, 0, scrollW, height());
        VScroll1->setMaximum(int(RoundHalfEven(double(heightPx - height()) / kCellPx + 1)));
        VScroll1->show();
    } else {
        VScroll1->hide();
    }
    // A new column count moves the cells, so the mark is placed again from the icon the unit holds
    // now.
    mIcon(UnitIconOf(tables_, unit_));
}

void frmIcon::mIcon(int n) {
    if (n < 0 || n >= int(CellX.size())) return;
    ShapeControl& mark = Picture1->ShapeCtl(0);
    // Cells start at 1 + 33 × column, so one pixel less puts the mark on the cell's border.
    mark.left = CellX[size_t(n)] - 1;
    mark.top = CellY[size_t(n)] - 1;
    Picture1->update();
    IconPick = int16_t(n);
    SetUnitIconOf(tables_, unit_, int16_t(n));
}

void frmIcon::PictureMouseDown(double x, double y) {
    // With 13 columns, a press at (70, 40) gives column 69 / 33 = 2 and row 39 / 33 = 1, so cell
    // 15. The strip right of the last column counts as that column; blank cells after the last
    // icon are refused by mIcon.
    const int col = std::max(0, std::min(IconCols - 1, int(RoundHalfEven(x - 1)) / kCellPx));
    const int row = std::max(0, int(RoundHalfEven(y - 1)) / kCellPx);
    mIcon(row * IconCols + col);
}

void frmIcon::KeyDown(int keyCode, int /*shift*/) {
    const int icons = int(ImgIcons.size());
    switch (keyCode) {
    case vbkey::Return: accept(); break;
    case vbkey::Left: mIcon(std::max(0, IconPick - 1)); break;
    case vbkey::Right: mIcon(std::min(icons, IconPick + 1)); break;
    // Up and Down are not clamped: a step off the grid gives a number mIcon ignores, so the mark
    // stays, whereas Left and Right stop at the first and last cell.
    case vbkey::Up: mIcon(IconPick - IconCols); break;
    case vbkey::Down: mIcon(IconPick + IconCols); break;
    default: break;
    }
}

void frmIcon::reject() {
    // Esc and the close box: the unit keeps the icon it had.
    if (unit_ >= 1 && unit_ <= tables_.UnitCount()) {
        tables_.Units[size_t(unit_)].Flags = openedFlags_;
        tables_.UnitIconByte[size_t(unit_)] = openedByte_;
    }
    QDialog::reject();
}

}  // namespace vantrel
