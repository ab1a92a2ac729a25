/*
 * Builds the small fixed-size prompt with four options and an OK button, and keeps the answer in
 * the shared KeepMode instead of returning it. The constructor creates the controls, then
 * Form_Load selects the option KeepMode names, so the previous answer is offered again. Clicking
 * an option writes KeepMode straight away.
 */
#include "pictools/frmKeep.h"

#include <QPushButton>
#include <QRadioButton>

#include "core/startsettings.h"
#include "core/text.h"
#include "toolkit/screenunits.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

QRect TwipRect(int left, int top, int width, int height) {
    return QRect(static_cast<int>(TwipsToPixelsX(left)), static_cast<int>(TwipsToPixelsY(top)),
                 static_cast<int>(TwipsToPixelsX(width)), static_cast<int>(TwipsToPixelsY(height)));
}

// The least form of bringing the main window back: a minimised owner is shown normally again.
void RestoreOwner(QWidget* owner) {
    QWidget* main = owner ? owner->window() : nullptr;
    if (main && main->isMinimized()) main->showNormal();
}

}  // namespace

frmKeep::frmKeep(QWidget* owner, const std::string& caption) : QDialog(owner) {
    setObjectName(QStringLiteral("frmKeep"));
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(static_cast<int>(TwipsToPixelsX(5220)), static_cast<int>(TwipsToPixelsY(2235)));

    const char* captions[4] = {"Manter na imagem atual", "Manter em uma nova imagem", "Manter volátil", "Descartar"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(ToQ(L(captions[i])), this);
        b->setObjectName(QStringLiteral("Option1_%1").arg(i));
        b->setGeometry(TwipRect(240, 240 + 480 * i, 3255, 255));
        Option1.Add(i, b);
    }
    // The index is stored at the click, not at OK, so closing the window by its close box leaves
    // the same answer as OK.
    Option1.Connect(&QRadioButton::clicked, [](int index) { KeepMode = static_cast<int16_t>(index); });
    OKButton = new QPushButton(ToQ(L("OK")), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(TwipRect(3720, 120, 1335, 495));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    Form_Load();
    SetCtlCaption(this, caption);
    // The fixed size is already set here, so rect().center() is half the final size and the prompt
    // lands centred on the owner's window.
    if (owner) {
        const QRect o = owner->window()->frameGeometry();
        move(o.center() - rect().center());
    }
}

void frmKeep::Form_Load() {
    TranslateForm(this);
    RestoreOwner(parentWidget());
    // A previous "Descartar" is not offered again, so pressing OK at once cannot discard the new
    // drawing.
    if (KeepMode == 3) KeepMode = 0;
    if (KeepMode >= 0 && KeepMode <= 3) SetOptionValue(Option1(KeepMode), true);
}

}  // namespace vantrel
