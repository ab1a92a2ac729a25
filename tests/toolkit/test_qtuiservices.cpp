// The message box of the Qt services for the Yes, No and "Gravar" question: its three buttons, the
// default button, Esc keeping the work; and the answers the scripted services give unasked.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include "core/lang.h"
#include "core/text.h"
#include "core/uiservices.h"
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

}  // namespace
}  // namespace vantrel
