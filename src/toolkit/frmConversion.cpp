/*
 * Converts a number between two units, the right-hand value being the left-hand one times factor_.
 * The constructor builds the controls and reads the shared ConversionKind, then LoadQuantity sets
 * units, factor and starting values. The arrow buttons convert between the boxes, and OK copies
 * the right-hand text to the target box, if there is one. A window opened from the menu has no
 * target and is tracked in g_menuWindow, so that opening another replaces it. RunConversionModal
 * serves the blocking use.
 */
#include "toolkit/frmConversion.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/oldsem.h"
#include "core/text.h"
#include "toolkit/controls.h"
#include "toolkit/fonttable.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

// 6400 mils to the circle; the distance factor is the rounded 1.6093.
constexpr ConversionQuantity kQuantities[4] = {
    {"Distância", "Milhas", "Kilômetros", 1.6093},
    {"Altura", "Pé", "Metros", 0.3048},
    {"Ângulo", "Mils", "Graus", 360.0 / 6400.0},
    {"Perda", "dB/pé", "dB/metro", 3.28084},
};

// Becomes null by itself when the window deletes itself on closing, so CloseMenuConversion does
// not delete it a second time.
QPointer<frmConversion> g_menuWindow;
std::function<void(frmConversion&)> g_runner;

// A box's text as a number in the user's regional format; false when it is no number.
bool ReadNumber(const QLineEdit* box, double& value) {
    // A null box leaves value untouched, but a failed parse overwrites it, which is why
    // LoadQuantity sets it back to 0.
    if (!box) return false;
    bool ok = false;
    value = ParseLocaleNumber(FromQ(box->text()), &ok);
    return ok;
}

// Buttons in a QDialog are auto-default, so a focused one would take Enter; switching that off
// leaves Enter to Command4, the default button.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
    auto* b = new QPushButton(ToQ(L(caption)), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

const ConversionQuantity& ConversionQuantityOf(int kind) {
    return kQuantities[(kind >= 0 && kind < 4) ? kind : 0];
}

frmConversion::frmConversion(QWidget* owner, QLineEdit* target) : QDialog(owner), target_(target) {
    setObjectName(QStringLiteral("frmConversion"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(457, 122);
    setWindowTitle(ToQ(L("Ferramenta de conversão")));
    setFont(MapFont("MS Sans Serif", 8.25, false, false));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(8, 0, 353, 113);
    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 40, 137, 16);
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(16, 56, 137, 19);
    Label2 = new QLabel(Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(200, 40, 137, 16);
    Text2 = new QLineEdit(Frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(200, 56, 137, 19);
    Command1 = MakeButton(Frame1, "Command1", "-->", 164, 28, 29, 25);
    Command2 = MakeButton(Frame1, "Command2", "<--", 164, 64, 29, 25);
    Command4 = MakeButton(this, "Command4", "OK", 368, 8, 81, 25);
    Command5 = MakeButton(this, "Command5", "Cancelar", 368, 40, 81, 25);
    Command3 = MakeButton(this, "Command3", "Unidades", 368, 80, 81, 25);
    Command4->setDefault(true);
    Command3->setVisible(false);
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });
    OnClick(Command5, [this] { Command5_Click(); });  // Esc rejects the dialog the same way

    if (owner) {
        const QRect area = owner->frameGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }

    // Load.
    TranslateForm(this);
    // -1 marks an opening from the menu. It is replaced by 0 here, so a window opened later does
    // not get the units button unless the marker is set again.
    if (ConversionKind == -1) {
        Command3->setVisible(true);
        ConversionKind = 0;
    }
    LoadQuantity();
}

void frmConversion::LoadQuantity() {
    SelectAllText("0", Text1);
    SelectAllText("0", Text2);
    const ConversionQuantity& q = ConversionQuantityOf(ConversionKind);
    Frame1->setTitle(ToQ(L(q.caption)));
    Label1->setText(ToQ(L(q.leftUnit)));
    Label2->setText(ToQ(L(q.rightUnit)));
    factor_ = q.factor;
    if (!target_) return;
    double value = 0;
    if (!ReadNumber(target_, value)) value = 0;  // a text that is no number shows 0 on the left
    // Height with 3.048 in the target gives 3.048 / 0.3048 = 10 on the left. The right side is
    // given the target's own text, not a number formatted anew.
    SelectAllText(value / factor_, Text1);
    SelectAllText(FromQ(target_->text()), Text2);
}

// Text that is no number leaves the other box as it was; 2 miles give 2 x 1.6093 = 3.2186.
void frmConversion::Command1_Click() {
    double v = 0;
    if (ReadNumber(Text1, v)) SetText(Text2, RegionalNumberText(v * factor_));
}

void frmConversion::Command2_Click() {
    double v = 0;
    if (ReadNumber(Text2, v)) SetText(Text1, RegionalNumberText(v / factor_));
}

void frmConversion::Command3_Click() {
    ConversionKind = static_cast<int16_t>((ConversionKind + 1) % 4);
    SelectAllText("0", Text1);
    SelectAllText("0", Text2);
    LoadQuantity();
}

void frmConversion::Command4_Click() {
    // target_ turns null if the box is destroyed while the window is open.
    if (target_) target_->setText(Text2->text());
    accept();
}

void frmConversion::Command5_Click() { reject(); }

// The marker must be set before the constructor runs, since that reads it; the earlier window goes
// first, so there is one menu window at a time.
frmConversion* ShowConversionFromMenu(QWidget* mainWindow) {
    CloseMenuConversion();
    ConversionKind = -1;
    auto* w = new frmConversion(mainWindow, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    g_menuWindow = w;
    w->show();
    return w;
}

void CloseMenuConversion() {
    if (frmConversion* w = g_menuWindow.data()) {
        g_menuWindow = nullptr;
        delete w;
    }
}

void SetConversionModalRunner(std::function<void(frmConversion&)> runner) { g_runner = std::move(runner); }

void RunConversionModal(frmConversion& window) {
    if (g_runner) {
        g_runner(window);
        return;
    }
    window.exec();
}

}  // namespace vantrel
