#pragma once
// The user-interface services of a run that nobody watches (a job file named on the command
// line): nothing waits for a click. A message goes to standard error in UTF-8 and, while a run log
// is set, to that log as "MESSAGE<TAB>text"; a question takes the safe answer its buttons offer
// (Cancel, else Abort, else No, else OK); pickers and the input box answer nothing; no other
// program is started and no sound is played. Window events and waits go to the services given.
#include <functional>
#include <string>

#include "core/uiservices.h"

namespace vantrel {

// True in a run nobody watches (a job file named on the command line), set by the program before
// its start-up: such a run writes no settings (core/settings.h) and tells what belongs after its
// first line (the thread count) only once that line is out.
void SetUnattendedRun(bool on);
bool UnattendedRun();

// The lines of a message as standard error shows them in such a run: each line of the text (CR
// LF, CR or LF end one) after "heading: ", each ended by LF (UTF-8).
std::string UnattendedStderrText(const std::string& heading, const std::string& prompt);

// The answer an unattended run gives a message box with these flags: Cancel where the buttons
// offer it, else Abort, else No, else OK.
int UnattendedAnswer(int flags);

// The one log line of a message: "MESSAGE", TAB, the text with its line breaks turned to blanks
// (language text, like the log's other lines).
std::string UnattendedLogLine(const std::string& prompt);

class UnattendedUiServices final : public UiServices {
public:
    // events lets window events through and waits (not owned; it must outlive this).
    explicit UnattendedUiServices(UiServices& events);

    // Where the messages also go while a job runs (a log line writer); empty: standard error only.
    static void SetMessageLog(std::function<void(const std::string& line)> log);

    int MessageBox(const std::string& prompt, int flags, const std::string& title) override;
    std::string PickOpenFile(const std::string& folder, const std::string& fileName, const std::string& filterName,
                             const std::string& filterPattern, const std::string& title,
                             const std::string& defaultExt) override;
    std::string PickSaveFile(const std::string& path, const std::string& filterName, const std::string& filterPattern,
                             const std::string& title, const std::string& defaultExt) override;
    bool PickColor(uint32_t& colour, std::array<uint32_t, 16>& custom) override;
    bool PickFont(FontChoice& font) override;
    std::string PickFolder(const std::string& title, const std::string& initialFolder, int flags = 0) override;
    std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                         bool masked) override;
    void Yield() override;
    bool StartProgram(const std::string& program, const std::vector<std::string>& args) override;
    bool OpenWithDesktop(const std::string& pathOrUrl) override;
    void Sleep(int ms) override;
    void PlaySound(const std::string& path) override;

private:
    UiServices& events_;
};

}  // namespace vantrel
