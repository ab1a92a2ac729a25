#pragma once
// ScriptedDialog<Form>: for its lifetime every modal dialog is answered by script instead of a
// modal loop. A Form has fill(form) run on it (its boxes set, what the test checks looked at), then
// the button `press` clicked (none: the dialog answers as fill left it), and gives its result;
// any other dialog is rejected and counted. RunForPrompts: the prompts an action raised.
// DialogFolder: the private settings file and antenna folder a dialog reads and writes.
#include <QAbstractButton>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/uiservices.h"
#include "network/antenna.h"
#include "testsupport.h"
#include "toolkit/modalrunner.h"

namespace vantrel::test {

template <class Form>
class ScriptedDialog {
public:
    int opened = 0;  // Forms shown
    int others = 0;  // other dialogs shown (rejected)
    template <class Button = QAbstractButton>
    explicit ScriptedDialog(std::function<void(Form&)> fill, Button* Form::*press = nullptr) {
        SetModalRunner([this, fill = std::move(fill), press](QDialog& d) {
            auto* form = qobject_cast<Form*>(&d);
            if (!form) {
                ++others;
                return int(QDialog::Rejected);
            }
            ++opened;
            if (fill) fill(*form);
            if (press) (form->*press)->click();
            return form->result();
        });
    }
    ~ScriptedDialog() { SetModalRunner(nullptr); }
    ScriptedDialog(const ScriptedDialog&) = delete;
    ScriptedDialog& operator=(const ScriptedDialog&) = delete;
};

// Clears the scripted UI services, queues the message box answers, runs action and returns the
// prompts it raised (message boxes and pickers, in order).
inline std::vector<ScriptedUiServices::Prompt> RunForPrompts(const std::function<void()>& action,
                                                            std::vector<int> msgAnswers = {}) {
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = std::move(msgAnswers);
    action();
    return ScriptedUi().prompts;
}

// A new folder TempDir()/<sub><n>/ holding the portable settings file vnw.ini (IniPath) and the
// antenna patterns (AntennaFolder): `pattern` flat at 0 dB (720 half-degree steps); both paths
// cleared at the end.
struct DialogFolder {
    std::string folder;
    explicit DialogFolder(const std::string& sub, const std::string& pattern = "Yagi.ant") {
        static int run = 0;
        folder = TempDir() + "/" + sub + std::to_string(++run) + "/";
        WriteFileBytes(folder + "vnw.ini", "Start\tyes");
        IniPath = folder + "vnw.ini";
        AntennaFolder = folder;
        std::string flat;
        for (int i = 0; i < 720; ++i) flat += "0\r\n";
        WriteFileBytes(folder + pattern, flat);
    }
    ~DialogFolder() {
        IniPath.clear();
        AntennaFolder.clear();
    }
    DialogFolder(const DialogFolder&) = delete;
    DialogFolder& operator=(const DialogFolder&) = delete;
};

}  // namespace vantrel::test
