// The message box of the Qt services for the Yes, No and "Gravar" question: its three buttons, the
// default button, Esc keeping the work; the answers the scripted services give unasked; and the
// desktop opener's outcome told from xdg-open's exit status.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <QMessageBox>
#include <QPushButton>

#include "core/lang.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "testsupport.h"
#include "toolkit/qtuiservices.h"

namespace vantrel {
namespace {

TEST(QtMessageBox, YesNoSaveShowsGravarAndEscKeepsTheWork) {
    const std::unique_ptr<QMessageBox> box =
        MakeMessageBox(L("Fechar?"), mb::YesNoSave | mb::Question | mb::DefaultButton2, AppTitle);
    const QList<QAbstractButton*> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 3);
    ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
    ASSERT_NE(box->button(QMessageBox::No), nullptr);
    ASSERT_NE(box->button(QMessageBox::Save), nullptr);
    EXPECT_EQ(box->button(QMessageBox::Save)->text(), ToQ(L("Gravar")));
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
}

TEST(QtMessageBox, ScriptedServicesAnswerTheDefaultButtonOfYesNoSave) {
    ScriptedUiServices ui;
    struct Case {
        int flags, answer;
    } cases[] = {{mb::YesNoSave, mb::Yes},
                 {mb::YesNoSave | mb::DefaultButton2, mb::No},
                 {mb::YesNoSave | mb::DefaultButton3, mb::Save}};
    for (const Case& c : cases) EXPECT_EQ(ui.MessageBox("x", c.flags, "t"), c.answer) << c.flags;
}

// xdg-open stand-ins first on the PATH (each records what it was asked to open): its exit status
// decides, a missing opener fails, and one that keeps running (as it does on a desktop where it
// waits for the program it started) counts as opened after the wait, the window painting all the
// while.
TEST(QtDesktopOpener, TheOpenersExitStatusDecides) {
    const std::string bin = test::TempDir() + "/Área de Trabalho/opener/";
    QDir().mkpath(QString::fromStdString(bin));
    const QByteArray path = qgetenv("PATH");
    const std::string asked = bin + "asked.txt";
    auto opener = [&](const std::string& tail) {
        const std::string body = "#!/bin/sh\nprintf '%s' \"$1\" > \"" + asked + "\"\n" + tail;
        ASSERT_TRUE(test::WriteFileBytes(bin + "xdg-open", body));
        QFile::setPermissions(QString::fromStdString(bin + "xdg-open"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    qputenv("PATH", QByteArray::fromStdString(bin) + ":" + path);
    QtUiServices ui;
    const std::string target = test::TempDir() + "/Área de Trabalho/rede.kml";
    // Each stand-in but the last ends only once the window's timer has fired 10 times during the
    // wait (it waits for a file that the 10th tick writes): a wait that held the window's events
    // back would run into its bound instead. The last one runs on past a short wait.
    const std::string release = bin + "release";
    const std::string released = "while [ ! -e \"" + release + "\" ]; do sleep 0.01; done\n";
    const struct Case {
        const char* what;
        std::string script;
        bool opened;
        const char* cause;
        int ticks;  // fired before the stand-in ends
        int waitMs;
    } cases[] = {
        {"opened", released + "exit 0\n", true, "", 10, 120000},
        {"no program for the type", released + "exit 3\n", false, "nenhum programa instalado", 10, 120000},
        {"the program failed", released + "exit 4\n", false, "o programa que o abriria falhou", 10, 120000},
        {"file not found", released + "exit 2\n", false, "arquivo não encontrado", 10, 120000},
        {"another status", released + "exit 9\n", false, "xdg-open terminou com erro 9", 10, 120000},
        {"killed", released + "kill -9 $$\n", false, "xdg-open terminou de forma anormal", 10, 120000},
        {"still running after the wait", "exec sleep 5\n", true, "", 1, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromStdString(asked));
        QFile::remove(QString::fromStdString(release));
        opener(c.script);
        SetDesktopOpenerWait(c.waitMs);
        int fired = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (++fired == 10) test::WriteFileBytes(release, "");
        });
        tick.start();
        EXPECT_EQ(ui.OpenWithDesktop(target), c.opened);
        tick.stop();
        // The one still running may not have written yet: a bounded wait for what must happen.
        for (int i = 0; i < 2000 && !QFile::exists(QString::fromStdString(asked)); ++i) QThread::msleep(10);
        EXPECT_EQ(test::ReadFileBytes(asked), target) << "one argument, the path as it is";
        EXPECT_NE(LangToUtf8(ui.DesktopOpenFailure()).find(c.cause), std::string::npos) << LangToUtf8(ui.DesktopOpenFailure());
        EXPECT_EQ(ui.DesktopOpenFailure().empty(), c.opened);
        EXPECT_GE(fired, c.ticks) << "the window's events run while the opener is waited for";
    }
    // No opener installed at all.
    qputenv("PATH", QByteArray::fromStdString(bin) + "none");
    EXPECT_FALSE(ui.OpenWithDesktop(target));
    EXPECT_EQ(LangToUtf8(ui.DesktopOpenFailure()), "xdg-open não está instalado");
    qputenv("PATH", path);
    SetDesktopOpenerWait(0);
}

// OpenOnDesktop tells a failed opener once, with the address, and returns the text it showed.
TEST(QtDesktopOpener, AFailedOpenerIsToldWithTheAddress) {
    ScriptedUiServices& ui = test::ScriptedUi();
    ui.Clear();
    ui.programsStart = true;
    EXPECT_EQ(OpenOnDesktop("https://vantrel.example.org"), "");
    EXPECT_EQ(ui.MessageCount(), 0);
    ui.programsStart = false;
    const std::string said = OpenOnDesktop("https://vantrel.example.org");
    EXPECT_EQ(LangToUtf8(said), "Nenhum programa abriu https://vantrel.example.org");
    EXPECT_EQ(ui.MessageCount(), 1);
    EXPECT_EQ(ui.prompts.back().flags, mb::Exclamation);
    ui.programsStart = true;
    ui.Clear();
}

}  // namespace
}  // namespace vantrel
