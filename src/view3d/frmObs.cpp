/*
 * Edits the globals StereoEyeDist, FlightFps and FlightSpeed, which the text handlers change while
 * the user types, so the dialog has no result to hand back. The constructor keeps their values
 * from opening, and Command2_Click, also reached by Esc, writes them back. OK and the close box
 * just close the dialog, since the new values are already in place.
 */
#include "view3d/frmObs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>

#include <QKeyEvent>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "toolkit/modalrunner.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "view3d/viewunit.h"

namespace vantrel {

namespace {

// A value as the box shows it: "." as the decimal separator, trimmed.
std::string DotText(float v) {
    // to_chars ignores the locale and gives the shortest digits that read back as the same float,
    // so 0.1f shows as 0.1. It writes no terminating zero, hence the string is cut at the returned
    // end.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general).ptr;
    return TrimText(std::string(text, end));
}

}  // namespace

frmObs::frmObs(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmObs"));
    setWindowTitle(ToQ(L("Opções")));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint &
                   ~Qt::WindowMinMaxButtonsHint);
    auto* all = new QVBoxLayout(this);
    auto box = [this](const char* name) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setMinimumWidth(t->fontMetrics().horizontalAdvance(QStringLiteral("100000.00")) + 12);
        return t;
    };
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(ToQ(L(text)), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    Frame1 = new QGroupBox(ToQ(L("Visão estereoscópica")), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* g1 = new QGridLayout(Frame1);
    Label1 = label("Label1", "Distância entre olhos (m)");
    Text1 = box("Text1");
    g1->addWidget(Label1, 0, 0);
    g1->addWidget(Text1, 0, 1);
    Frame2 = new QGroupBox(ToQ(L("Vôo")), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* g2 = new QGridLayout(Frame2);
    Label2 = label("Label2", "Quadros por segundo");
    Text2 = box("Text2");
    Label3 = label("Label3", "Velocidade (m/s)");
    Text3 = box("Text3");
    g2->addWidget(Label2, 0, 0);
    g2->addWidget(Text2, 0, 1);
    g2->addWidget(Label3, 1, 0);
    g2->addWidget(Text3, 1, 1);
    all->addWidget(Frame1);
    all->addWidget(Frame2);
    auto* buttons = new QHBoxLayout;
    Command1 = new QPushButton(ToQ(L("OK")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Enter then presses OK even while this button has the focus.
    Command2->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    all->addLayout(buttons);
    // The dialog takes the size its layout asks for, so it follows the length of the texts after
    // TranslateForm and cannot be resized by hand.
    all->setSizeConstraint(QLayout::SetFixedSize);

    TranslateForm(this);
    keptEye_ = StereoEyeDist;
    keptFps_ = FlightFps;
    keptSpeed_ = FlightSpeed;
    loading_ = true;
    // A value outside its box's range is shown unchanged; it is clamped only once the box is
    // edited.
    SelectAllText(DotText(StereoEyeDist), Text1);
    SelectAllText(DotText(FlightFps), Text2);
    SelectAllText(DotText(FlightSpeed), Text3);
    loading_ = false;
    connect(Text1, &QLineEdit::textChanged, this, [this] {
        if (!loading_) StereoEyeDist = static_cast<float>(CheckNumericBox(0.01, 10000, Text1));
    });
    // Runs at each change of the text: typing 25 stores 2 and then, clamped, 10.
    connect(Text2, &QLineEdit::textChanged, this, [this] {
        if (!loading_) FlightFps = static_cast<float>(CheckNumericBox(0.1, 10, Text2));
    });
    connect(Text3, &QLineEdit::textChanged, this, [this] {
        if (!loading_) FlightSpeed = static_cast<float>(CheckNumericBox(0.1, 100000, Text3));
    });
    EnableConversionClick(Text1, 1);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmObs::Command1_Click() { accept(); }

void frmObs::Command2_Click() {
    StereoEyeDist = keptEye_;
    FlightFps = keptFps_;
    FlightSpeed = keptSpeed_;
    // done() is called directly because reject() is overridden here to end with Accepted, the
    // outcome for keeping the edits.
    done(QDialog::Rejected);
}

// Esc is Cancel.
void frmObs::keyPressEvent(QKeyEvent* e) {
    // QDialog would answer Esc with reject(), which keeps the edits in this class, so the key is
    // caught before it gets there.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        Command2_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The close box keeps the edits, like OK.
void frmObs::reject() { done(QDialog::Accepted); }

void ShowObserveOptions(QWidget* owner) {
    frmObs dialog(owner);
    RunModal(dialog);
}

}  // namespace vantrel
