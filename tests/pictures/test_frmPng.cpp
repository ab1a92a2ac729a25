#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/text.h"
#include "picturetest.h"
#include "pictures/frmPng.h"
#include "pictures/imagefile.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

struct ValuesScope {
    ValuesScope(bool white, int opacity, bool optimize) {
        PngWhiteTransparent = white;
        PngOpacity = opacity;
        PngOptimizePalette = optimize;
    }
    ~ValuesScope() {
        PngWhiteTransparent = true;
        PngOpacity = 255;
        PngOptimizePalette = false;
    }
};

bool IsRed(QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }

}  // namespace

TEST(FrmPng, LoadShowsTheWorkingValues) {
    const ValuesScope values(false, 77, true);
    frmPng dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Gravar imagem - Opções"));
    EXPECT_EQ(dlg.Check1->text(), QString::fromUtf8("Branco é transparente"));
    EXPECT_EQ(dlg.Label1->text(), QStringLiteral("Opacidade"));
    EXPECT_EQ(dlg.Check2->text(), QString::fromUtf8("Otimização de cores pallette"));
    EXPECT_FALSE(dlg.Check1->isChecked());
    EXPECT_TRUE(dlg.Check2->isChecked());
    EXPECT_EQ(dlg.Text1->text(), QStringLiteral("77"));
    EXPECT_EQ(dlg.Text1->selectedText(), QStringLiteral("77")) << "all of it selected";
    EXPECT_TRUE(dlg.Command1->isDefault());
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(FrmPng, OpacityIsClampedAndShownRedOutsideTheRange) {
    const ValuesScope values(true, 255, false);
    frmPng dlg;
    dlg.show();
    struct Case {
        const char* typed;
        int opacity;
        bool red;
    } cases[] = {{"300", 255, true}, {"-5", 0, true},     {"abc", 0, false},  {"127.5", 128, false},
                 {"126.5", 126, false}, {"200", 200, false}, {"255", 255, false}, {"0", 0, false}};
    for (const Case& c : cases) {
        dlg.Text1->selectAll();
        QTest::keyClicks(dlg.Text1, c.typed);
        EXPECT_EQ(dlg.Text1->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(PngOpacity, c.opacity) << c.typed;
        EXPECT_EQ(IsRed(dlg.Text1), c.red) << c.typed;
    }
    // A picture of the dialog with an out-of-range value, for review.
    dlg.Text1->setText(QStringLiteral("300"));
    dlg.grab().save(QString::fromStdString(ArtifactDir() + "/frmPng.png"));
}

TEST(FrmPng, ClicksChangeTheValuesAtOnceAndOkCloses) {
    const ValuesScope values(true, 255, false);
    frmPng dlg;
    dlg.show();
    QTest::mouseClick(dlg.Check1, Qt::LeftButton, {}, dlg.Check1->rect().center());
    EXPECT_FALSE(PngWhiteTransparent);
    dlg.Check2->click();
    EXPECT_TRUE(PngOptimizePalette);
    dlg.Check2->click();
    EXPECT_FALSE(PngOptimizePalette);
    dlg.Command1->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(PngWhiteTransparent) << "closing keeps the values";
}
