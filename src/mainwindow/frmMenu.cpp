/*
 * Lets the user tick which toolbar entries are shown, in a fixed-size dialog with the button
 * pictures beside coloured check boxes. The constructor reads the pictures and the land-cover text
 * from the Toolbar it is given and the ticks from the shared ToolbarVisible flags. Apply writes
 * the ticks back to those flags and moves no button itself. Both ways of closing, done and
 * closeEvent, go through Apply, and applied_ lets only the first of them store.
 */
#include "mainwindow/frmMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "core/lang.h"
#include "core/text.h"
#include "mainwindow/toolbar.h"
#include "mainwindow/toolbartable.h"
#include "toolkit/screenunits.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

constexpr int kImageSide = 16;        // 240 twips
constexpr int kCheckWidth = 230;      // 3450 twips
constexpr int kDesignWidthTw = 10005;
constexpr int kDesignHeightTw = 7110;

// The tests run in ascending order, so each bound only has to name the last entry of its group: 12
// fails the first two and gets the blue of 11 to 14.
QColor GroupColour(int k) {
    if (k <= 5) return QColor(255, 220, 220);
    if (k <= 10) return QColor(200, 255, 220);
    if (k <= 14) return QColor(200, 200, 255);
    if (k == 15) return QColor(200, 255, 255);
    if (k <= 32) return QColor(255, 255, 200);
    if (k <= 41) return QColor(200, 225, 255);
    if (k <= 58) return QColor(255, 200, 200);
    if (k <= 62) return QColor(200, 255, 255);
    return QColor(200, 255, 200);  // the land-cover label
}

QCheckBox* MakeCheck(QWidget* parent, int index, const std::string& caption, const QColor& colour, bool on) {
    auto* c = new QCheckBox(ToQ(caption), parent);
    c->setObjectName(QStringLiteral("Check1_%1").arg(index));
    c->setAutoFillBackground(true);
    c->setStyleSheet(QStringLiteral("QCheckBox { background-color: %1; color: black; }").arg(colour.name()));
    c->setChecked(on);
    return c;
}

}  // namespace

frmMenu::frmMenu(QWidget* owner, const Toolbar& toolbar) : QDialog(owner) {
    setObjectName(QStringLiteral("frmMenu"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const int innerH = static_cast<int>(std::lround(TwipsToPixelsY(kDesignHeightTw)));
    resize(static_cast<int>(std::lround(TwipsToPixelsX(kDesignWidthTw))), innerH);
    TranslateForm(this);
    if (owner) setWindowIcon(owner->windowIcon());
    setWindowTitle(ToQ(L("Barra de ferramentas")));
    // The title follows the menu item's current text, without its mnemonic mark; the translated
    // caption above stays when there is no owner or no such item.
    if (auto* mainWindow = owner ? owner->findChild<QAction*>(QStringLiteral("mnuViewToolbar")) : nullptr)
        setWindowTitle(mainWindow->text().remove(QLatin1Char('&')));

    // Each column as wide as its designed width or, when a caption needs more at this font, that.
    int checkW = kCheckWidth;
    {
        // A throwaway box supplies the style's metrics and the dialog's font; it is destroyed at
        // the end of this block, so it never shows up among the real check boxes.
        QCheckBox probe(this);
        const int indicator = probe.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &probe) +
                              probe.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &probe) + 6;
        const QFontMetrics fm(probe.font());
        for (int k = 0; k <= 62; ++k)
            checkW = std::max(checkW, indicator + fm.horizontalAdvance(ToQ(L(kToolbarTips[static_cast<size_t>(k)]))));
        checkW = std::max(checkW, indicator + fm.horizontalAdvance(toolbar.Label4->text()));
    }
    const int c = kImageSide + 4 + checkW;
    int top = 8, left = 2;
    for (int k = 0; k <= 62; ++k) {
        auto* img = new QLabel(this);
        img->setObjectName(QStringLiteral("Image1_%1").arg(k));
        img->setGeometry(left, top, kImageSide, kImageSide);
        // The picture the main window's button shows now.
        const QPixmap shown = toolbar.Image1(k) ? toolbar.Image1(k)->pixmap() : QPixmap();
        // A button without a picture at the moment falls back to the toolbar's own image for that
        // entry.
        img->setPixmap(shown.isNull() ? toolbar.ButtonImage(k) : shown);
        Image1.Add(k, img);
        QCheckBox* check = MakeCheck(this, k, L(kToolbarTips[static_cast<size_t>(k)]), GroupColour(k),
                                     ToolbarVisible[static_cast<size_t>(k)]);
        check->setGeometry(left + kImageSide + 4, top, checkW, kImageSide);
        Check1.Add(k, check);
        // Wraps when the next row would not fit. At 15 twips per pixel innerH is 474, so a column
        // runs from top 8 to 448 (448 + 40 > 474), which is 23 rows.
        if (top + 40 > innerH) {
            top = 8;
            left += c;
        } else {
            top += 20;
        }
    }
    QCheckBox* land = MakeCheck(this, 63, FromQ(toolbar.Label4->text()), GroupColour(63), ToolbarVisible[kLandCoverEntry]);
    land->setGeometry(left + kImageSide + 4, top, checkW, kImageSide);
    Check1.Add(63, land);
    // The width comes from the columns really used, replacing the designed width set earlier; left
    // still points at the last column.
    setFixedSize(left + c + 2, innerH);
}

void frmMenu::Apply() {
    for (int k = 0; k <= 62; ++k) ToolbarVisible[static_cast<size_t>(k)] = Check1(k)->isChecked();
    // 63 is only the key in Check1; the flag itself sits at kLandCoverEntry.
    ToolbarVisible[kLandCoverEntry] = Check1(63)->isChecked();
}

void frmMenu::done(int r) {
    // Esc and every other way out apply the choice: there is no cancel.
    if (!applied_) {
        applied_ = true;
        Apply();
    }
    QDialog::done(r);
}

// The base handler rejects a visible dialog, which leads back into done; setting applied_ first
// keeps the choice from being stored twice.
void frmMenu::closeEvent(QCloseEvent* e) {
    if (!applied_) {
        applied_ = true;
        Apply();
    }
    QDialog::closeEvent(e);
}

}  // namespace vantrel
