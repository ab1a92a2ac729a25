#include "pictures/frmPng.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/oldsem.h"
#include "core/text.h"
#include "pictures/imagefile.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"

namespace vantrel {

frmPng::frmPng(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmPng"));
    setWindowTitle(ToQ(L("Gravar imagem - Opções")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Check1 = new QCheckBox(ToQ(L("Branco é transparente")), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Label1 = new QLabel(ToQ(L("Opacidade")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaximumWidth(60);
    Label1->setBuddy(Text1);
    Check2 = new QCheckBox(ToQ(L("Otimização de cores pallette")), this);
    Check2->setObjectName(QStringLiteral("Check2"));
    Command1 = new QPushButton(ToQ(L("OK")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Check1, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Text1, 1, 1, Qt::AlignLeft);
    grid->addWidget(Check2, 2, 0, 1, 2);
    grid->addWidget(Command1, 3, 0, 1, 2, Qt::AlignHCenter);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Load: translate, fill the controls from the working values, then follow every change.
    TranslateForm(this);
    Check1->setChecked(PngWhiteTransparent);
    Check2->setChecked(PngOptimizePalette);
    SelectAllText(std::to_string(PngOpacity), Text1);

    connect(Check1, &QCheckBox::toggled, this, [](bool on) { PngWhiteTransparent = on; });
    connect(Check2, &QCheckBox::toggled, this, [](bool on) { PngOptimizePalette = on; });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
}

void frmPng::Text1_Change() {
    PngOpacity = static_cast<int>(RoundHalfEven(CheckNumericBox(0, 255, Text1)));
}

}  // namespace vantrel
