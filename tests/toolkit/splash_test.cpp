// The splash, about and unit-conversion windows.
#include <gtest/gtest.h>

#include <langinfo.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <regex>

#include "core/busy.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "testsupport.h"
#include "toolkit/frmAbout.h"
#include "toolkit/frmConversion.h"
#include "toolkit/frmSplash.h"
#include "toolkit/textboxes.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// toStdString gives UTF-8, so widget text can be compared directly with the accented literals in
// these tests.
std::string U8(const QString& s) { return s.toStdString(); }

// Leaves the widget shown. Events are processed before the grab so that pending show and layout
// work is done; a failed save marks the test as failed but lets it run on.
void SaveShot(QWidget& w, const char* name) {
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString::fromStdString(test::ArtifactDir() + "/" + name)));
}

// The windows share global state with the tests, so it is reset on both sides of each one.
// ConversionKind and AppId are not reset here: a test that depends on them has to set them or
// reach them through a call that does.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These tests close the last visible window, which by Qt's default would ask the
        // application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        ScriptedUi().Clear();
        BusyState = 0;
        JobPaused = false;
        LangInit();
    }
    void TearDown() override {
        CloseSplash();
        // Both hooks can hold lambdas that capture a test's locals by reference. Those locals are
        // gone by now, so the hooks are dropped before a later test could run them.
        SetConversionModalRunner(nullptr);
        ScriptedUi().yieldAction = nullptr;
        ScriptedUi().Clear();
        BusyState = 0;
        JobPaused = false;
    }
};

TEST_F(WindowsTest, SplashShowsTheProductAndItsStatus) {
    frmSplash* s = ShowSplash();
    ASSERT_EQ(SplashWindow(), s);
    EXPECT_TRUE(SplashShown);
    EXPECT_EQ(s->size(), QSize(482, 201));
    // The trailing space in the Wine caption is part of the expected text.
    EXPECT_EQ(FromQ(s->lblProductName->text()), IsWine() ? std::string("Vantrel - Linux / Wine ") : AppLongName);
    EXPECT_EQ(U8(s->lblVersion->text()), "Versão 11.6.7");
    EXPECT_EQ(FromQ(s->lblCompany->text()), AppRightsLine);
    EXPECT_EQ(FromQ(s->Label1->text()), AppSubtitle);
    EXPECT_EQ(U8(s->Label2->text()), ".");
    // The splash stays above other windows yet does not take activation from them when it appears.
    EXPECT_TRUE(s->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);

    // What the poll timer does while the splash is shown.
    SplashAppendDot();
    // The label starts as a single dot, so two appends give three.
    SplashAppendDot();
    EXPECT_EQ(U8(s->Label2->text()), "...");
    SetSplashStatus(L("Lendo configurações"));
    EXPECT_EQ(LangToUtf8(SplashStatus()), "Lendo configurações");
    SaveShot(*s, "splash.png");

    // The message box closes the splash before it shows.
    LangMsgBox(L("Teste"), 0);
    EXPECT_EQ(SplashWindow(), nullptr);
    EXPECT_FALSE(SplashShown);
    // With no splash the status reads as empty; the text set earlier is not kept.
    EXPECT_EQ(SplashStatus(), "");
    SplashAppendDot();  // nothing to do, no failure
}

TEST_F(WindowsTest, SpaceInTheSplashPausesAndResumesATask) {
    frmSplash* s = ShowSplash();
    // No task: nothing happens.
    QTest::keyClick(s, Qt::Key_Space);
    EXPECT_FALSE(JobPaused);

    // With BusyState at 0 the key was ignored; with a task marked as busy the same key pauses.
    BusyState = 5;
    bool sawPaused = false;
    int presses = 0;
    // While the task waits in its pause, the second Space resumes it.
    ScriptedUi().yieldAction = [&] {
        // The hook runs inside the handling of the first Space. The counter goes up before the
        // nested key press, because that press could yield again while JobPaused is still set and
        // would then recurse.
        if (JobPaused && presses == 0) {
            sawPaused = true;
            ++presses;
            QTest::keyClick(s, Qt::Key_Space);
        }
    };
    QTest::keyClick(s, Qt::Key_Space);
    // JobPaused ends false whether or not a pause took place, so this flag is what proves there
    // was one.
    EXPECT_TRUE(sawPaused);
    EXPECT_FALSE(JobPaused);
    EXPECT_TRUE(SplashShown);  // Space never closes the splash
}

TEST_F(WindowsTest, AboutWindowTexts) {
    QWidget owner;
    owner.setWindowIcon(QIcon(QPixmap(16, 16)));
    AppId = "1A2B3C4D";
    frmAbout a(&owner);
    EXPECT_EQ(a.size(), QSize(386, 268));
    EXPECT_EQ(FromQ(a.windowTitle()), L("Sobre") + " " + AppTitle);
    EXPECT_EQ(FromQ(a.lblTitle->text()), AppTitle);
    // The charset belongs to the session running the test, so the expected text is built from
    // nl_langinfo instead of being fixed.
    EXPECT_EQ(LangToUtf8(frmAbout::VersionText()), "Versão 11.6.7\r\nLinux OS" + std::string(UnicodeMode ? " (Unicode)" : "") +
                                                      " Session charset=" + nl_langinfo(CODESET));
    const std::string d = frmAbout::DescriptionText();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(d.rfind(AppSubtitle + "\r\n Id=1A2B3C4D\r\n", 0), 0u);
    // Ends with the memory line, "<available>/<total> MB": the available memory changes between two
    // reads, so only its form is compared; the total does not.
    EXPECT_TRUE(std::regex_match(d, std::regex("[\\s\\S]*\r\nFree Memory:\r\n[0-9]+/[0-9]+ MB"))) << d;
    const std::string memory = MemoryStatusText();
    // Keeps the part from the slash on: "5000/16000 MB" would give "/16000 MB".
    const std::string total = memory.substr(memory.find('/'));
    // Must hold before the subtraction below, which would wrap around on an unsigned size.
    ASSERT_GE(d.size(), total.size());
    EXPECT_EQ(d.substr(d.size() - total.size()), total) << d;
    EXPECT_EQ(U8(a.lblVersion->text()).find('\r'), std::string::npos);  // shown as line breaks
    EXPECT_EQ(U8(a.Label1->text()), "-");
    EXPECT_EQ(U8(a.Label2->text()), MakerWebPage);
    EXPECT_TRUE(a.cmdOK->isDefault());
    EXPECT_NE(U8(a.lblVersion->text()).find("\nLinux OS"), std::string::npos) << U8(a.lblVersion->text());
    EXPECT_EQ(U8(a.lblVersion->text()).find("Windows"), std::string::npos);
    SaveShot(a, "about.png");
}

TEST_F(WindowsTest, AboutLinkOpensTheWebPageAndCloses) {
    QWidget owner;
    owner.show();
    frmAbout a(&owner);
    a.show();
    // Mixed case shows that the whole address, path included, is lowered before it is opened.
    a.Label2->setText(QStringLiteral("HTTPS://Example.ORG/Vantrel"));
    // Press and release are sent separately because the red colour is checked between them.
    QTest::mousePress(a.Label2, Qt::LeftButton);
    EXPECT_EQ(a.Label2->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QTest::mouseRelease(a.Label2, Qt::LeftButton);
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(ScriptedUi().prompts[0].kind, "open-desktop");
    EXPECT_EQ(ScriptedUi().prompts[0].text, "https://example.org/vantrel");
    EXPECT_FALSE(a.isVisible());
    EXPECT_TRUE(owner.isMinimized() || (owner.windowState() & Qt::WindowMinimized));
}

TEST_F(WindowsTest, ConversionQuantities) {
    struct Case {
        const char* caption;
        const char* left;
        const char* right;
        double factor;
    } cases[] = {{"Distância", "Milhas", "Kilômetros", 1.6093},
                 {"Altura", "Pé", "Metros", 0.3048},
                 {"Ângulo", "Mils", "Graus", 0.05625},
                 {"Perda", "dB/pé", "dB/metro", 3.28084}};
    // k is both the row and the ConversionKind, so the table must stay in the order of the kinds.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Set before construction, as the window takes its captions and factor from it.
        ConversionKind = static_cast<int16_t>(k);
        frmConversion w(nullptr, nullptr);
        EXPECT_EQ(U8(w.Frame1->title()), cases[k].caption);
        EXPECT_EQ(U8(w.Label1->text()), cases[k].left);
        EXPECT_EQ(U8(w.Label2->text()), cases[k].right);
        // Left times factor gives right: 6400 mils times 0.05625 is 360 degrees.
        EXPECT_DOUBLE_EQ(w.Factor(), cases[k].factor);
        // The window is never shown, so isVisible would be false for every child; isVisibleTo
        // tells whether this button itself is hidden.
        EXPECT_FALSE(w.Command3->isVisibleTo(&w));
        EXPECT_EQ(U8(w.Text1->text()), "0");
        EXPECT_EQ(U8(w.Text2->text()), "0");
    }
}

TEST_F(WindowsTest, ShiftClickOnAHeightBoxConvertsAndWritesBack) {
    QWidget dialog;
    auto* box = new QLineEdit(&dialog);
    box->setText(QStringLiteral("10"));
    EnableConversionClick(box, 1);
    dialog.show();

    // Shift with another modifier, or no Shift: nothing opens.
    int opened = 0;
    // The runner receives the window in place of a user, so the test can count openings and drive
    // the buttons.
    SetConversionModalRunner([&](frmConversion&) { ++opened; });
    QTest::mouseRelease(box, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::mouseRelease(box, Qt::LeftButton);
    EXPECT_EQ(opened, 0);

    std::string left, right, afterArrow;
    SetConversionModalRunner([&](frmConversion& w) {
        ++opened;
        EXPECT_EQ(w.parentWidget(), &dialog);
        left = FromQ(w.Text1->text());
        right = FromQ(w.Text2->text());
        EXPECT_EQ(w.Text1->selectedText(), w.Text1->text());
        // Numbers are written in the regional format, so the test does not depend on the decimal
        // sign.
        w.Text1->setText(ToQ(RegionalNumberText(100)));
        QTest::mouseClick(w.Command1, Qt::LeftButton);  // -->
        afterArrow = FromQ(w.Text2->text());
        QTest::mouseClick(w.Command4, Qt::LeftButton);  // OK
    });
    QTest::mouseRelease(box, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ConversionKind, 1);
    EXPECT_EQ(ConversionTextBox.data(), box);
    // The box's value goes to the right side, in metres, and the left is derived from it: 10 /
    // 0.3048 is about 32.808 feet.
    EXPECT_EQ(left, RegionalNumberText(10 / 0.3048));
    EXPECT_EQ(left.substr(0, 6), RegionalNumberText(32.808).substr(0, 6));
    EXPECT_EQ(right, "10");
    EXPECT_EQ(afterArrow, RegionalNumberText(30.48));
    // OK writes the right-hand value back: 100 feet times 0.3048 is 30.48.
    EXPECT_EQ(FromQ(box->text()), RegionalNumberText(30.48));
}

TEST_F(WindowsTest, ConversionButtonsAndTargets) {
    QLineEdit angle;
    angle.setText(QStringLiteral("90"));
    ConversionKind = 2;
    {
        frmConversion w(nullptr, &angle);
        // 90 / 0.05625 is 1600, and the 45 entered below gives 800.
        EXPECT_EQ(FromQ(w.Text1->text()), "1600");
        EXPECT_EQ(FromQ(w.Text2->text()), "90");
        w.Text2->setText(QStringLiteral("45"));
        w.Command2_Click();  // <--
        EXPECT_EQ(FromQ(w.Text1->text()), "800");
        w.Text2->setText(QStringLiteral("x"));
        w.Command2_Click();  // no number: the other box stays
        EXPECT_EQ(FromQ(w.Text1->text()), "800");
        w.Command5_Click();  // Cancelar
    }
    // Cancel leaves the target alone, although the right box had been edited.
    EXPECT_EQ(FromQ(angle.text()), "90");

    QLineEdit word;
    word.setText(QStringLiteral("alto"));
    ConversionKind = 1;
    frmConversion w2(nullptr, &word);
    EXPECT_EQ(FromQ(w2.Text1->text()), "0");
    // Text that is not a number is shown unchanged, while the derived side falls back to 0.
    EXPECT_EQ(FromQ(w2.Text2->text()), "alto");

    // From the menu: "Unidades" shown, distance first; four presses come back to distance.
    QWidget main;
    frmConversion* m = ShowConversionFromMenu(&main);
    EXPECT_TRUE(m->Command3->isVisible());
    // The kind was 1 just before, so opening from the menu resets it.
    EXPECT_EQ(ConversionKind, 0);
    m->Text1->setText(QStringLiteral("1"));
    m->Command1_Click();
    EXPECT_EQ(FromQ(m->Text2->text()), RegionalNumberText(1.6093));
    const char* captions[] = {"Altura", "Ângulo", "Perda", "Distância"};
    for (const char* c : captions) {
        m->Command3_Click();
        EXPECT_EQ(U8(m->Frame1->title()), c);
    }
    // Changing the quantity clears both boxes, which held 1 and its converted value.
    EXPECT_EQ(FromQ(m->Text1->text()), "0");
    EXPECT_EQ(FromQ(m->Text2->text()), "0");
    SaveShot(*m, "conversion.png");
    m->Command4_Click();  // OK without a target only closes
    EXPECT_FALSE(m->isVisible());

    // The modal tool closes a window opened from the menu first.
    QPointer<frmConversion> menuWindow = ShowConversionFromMenu(&main);
    SetConversionModalRunner([](frmConversion& w) { w.Command5_Click(); });
    ConversionKind = 0;
    ShowConversionTool(&angle);
    EXPECT_TRUE(menuWindow.isNull());
}

}  // namespace
}  // namespace vantrel
