#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "core/lang.h"
#include "core/text.h"
#include "testsupport.h"
#include "toolkit/translateform.h"

using namespace vantrel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Stored form of a UI text: "$!" and hexadecimal UTF-16, as window definitions keep captions.
QString Stored(const char* utf8) {
    QString hex = "$!";
    for (QChar c : Q(utf8)) hex += QString("%1").arg(c.unicode(), 4, 16, QChar('0')).toUpper();
    return hex;
}

struct TestWindow {
    std::unique_ptr<QMainWindow> w = std::make_unique<QMainWindow>();
    QPushButton* ok;
    QCheckBox* check;
    QRadioButton* option;
    QGroupBox* frame;
    QLabel* label;
    QLabel* plain;
    QLabel* marker;
    QMenu* fileMenu;
    QAction* open;

    TestWindow() {
        w->setWindowTitle(Stored("Ligação de rádio"));
        auto* central = new QWidget(w.get());
        auto* lay = new QVBoxLayout(central);
        frame = new QGroupBox(Stored("Opções"), central);
        auto* flay = new QVBoxLayout(frame);
        check = new QCheckBox(Stored("Pequeno"), frame);
        option = new QRadioButton("5", frame);
        flay->addWidget(check);
        flay->addWidget(option);
        ok = new QPushButton(Stored("&Calcular"), central);
        ok->setToolTip(Stored("Calcular a ligação"));
        label = new QLabel(Stored("Distância: 12 km"), central);
        plain = new QLabel("Draw", central);
        marker = new QLabel("$!", central);
        lay->addWidget(frame);
        lay->addWidget(ok);
        lay->addWidget(label);
        lay->addWidget(plain);
        lay->addWidget(marker);
        w->setCentralWidget(central);
        fileMenu = w->menuBar()->addMenu(QString::fromLatin1("$!0026004100720071007500690076006F"));
        open = fileMenu->addAction(Stored("&Abrir rede..."));
        open->setToolTip(Stored("Abre uma rede"));
        w->resize(320, 220);
    }
};

TEST(TranslateForm, DecodesCaptionsOnceAndTagsTheWindow) {
    TestWindow t;
    TranslateForm(t.w.get());
    EXPECT_EQ(t.w->windowTitle(), Q("Ligação de rádio"));
    EXPECT_EQ(t.frame->title(), Q("Opções"));
    EXPECT_EQ(t.check->text(), Q("Pequeno"));
    EXPECT_EQ(t.option->text(), "5");
    EXPECT_EQ(t.ok->text(), Q("&Calcular"));
    EXPECT_EQ(t.ok->toolTip(), Q("Calcular a ligação"));
    EXPECT_EQ(t.label->text(), Q("Distância: 12 km"));
    EXPECT_EQ(t.plain->text(), "Draw");
    EXPECT_EQ(t.marker->text(), "$!");  // two characters: not decoded
    EXPECT_EQ(t.fileMenu->title(), "&Arquivo");
    EXPECT_EQ(t.open->text(), Q("&Abrir rede..."));
    EXPECT_EQ(t.open->toolTip(), Q("Abre uma rede"));
    EXPECT_EQ(t.w->property(WindowTagProperty).toString(), "U");

    t.w->show();
    t.w->grab().save(QString::fromStdString(vantrel::test::ArtifactDir() + "/translateform.png"));

    // A prepared window is left as it is.
    t.label->setText(Stored("Outra"));
    TranslateForm(t.w.get());
    EXPECT_EQ(t.label->text(), Stored("Outra"));

}

TEST(TranslateForm, LargerFontsForCjkAndArabicCodePages) {
    LangInit();
    const int savedPage = UiCodePage;
    UiCodePage = 1256;
    QWidget w;
    auto* small = new QLabel("a", &w);
    auto* large = new QLabel("b", &w);
    QFont f = small->font();
    f.setPointSize(8);
    small->setFont(f);
    f.setPointSize(12);
    large->setFont(f);
    TranslateForm(&w);
    UiCodePage = savedPage;
    EXPECT_EQ(small->font().pointSize(), 10);
    EXPECT_EQ(large->font().pointSize(), 12);
}

TEST(SetCtlCaption, DecodesIntoTheCallersTextAndRespectsControlKinds) {
    QWidget w;
    auto* button = new QPushButton("x", &w);
    auto* label = new QLabel("old", &w);

    std::string text = Stored("Sim").toStdString();
    SetCtlCaption(button, text);
    EXPECT_EQ(text, "Sim");
    EXPECT_EQ(button->text(), "Sim");
    SetCtlCaption(button, std::string("$!"));
    EXPECT_EQ(button->text(), "$!");

    // A label takes only a decoded "$!" text.
    SetCtlCaption(label, std::string("plain"));
    EXPECT_EQ(label->text(), "old");
    SetCtlCaption(label, Stored("Não").toStdString());
    EXPECT_EQ(label->text(), Q("Não"));

    SetCtlCaption(&w, L("Janela à direita"));
    EXPECT_EQ(w.windowTitle(), Q("Janela à direita"));
    EXPECT_EQ(GetCtlCaption(&w), L("Janela à direita"));
    EXPECT_EQ(GetCtlCaption(button), "$!");
    EXPECT_EQ(GetCtlCaption(label), "");  // labels give no caption here
    EXPECT_EQ(GetCtlCaption(nullptr), "");
}

TEST(ListHelpers, IndexesBelowTheCountOnly) {
    QListWidget list;
    QComboBox combo;
    ListAdd(&list, L("Açude"));
    ListAdd(&list, "B");
    ListAdd(&combo, "C");
    EXPECT_EQ(ListGet(&list, 0), L("Açude"));
    EXPECT_EQ(ListGet(&list, 2), "");
    EXPECT_EQ(ListGet(&list, -1), "");
    ListSet(&list, 2, "Z");
    EXPECT_EQ(list.count(), 2);
    ListSet(&list, 1, "Y");
    EXPECT_EQ(ListGet(&list, 1), "Y");
    EXPECT_EQ(ListGet(&combo, 0), "C");
    EXPECT_EQ(ListGet(&combo, 1), "");
    ListSet(&combo, 0, L("É"));
    EXPECT_EQ(combo.itemText(0), Q("É"));
}

}  // namespace
