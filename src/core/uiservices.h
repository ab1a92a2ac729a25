#pragma once
// The one seam through which engines and windows reach modal user interaction: message boxes,
// pickers, letting pending window events through, and starting other programs. The default
// implementation (toolkit/qtuiservices) uses Qt; tests install ScriptedUiServices. Titles and
// prompts are language texts; folders, file names and chosen paths are paths (core/paths.h).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantrel {

// Message-box flags (button set + icon + default button) and answers, as the program uses them.
namespace mb {
constexpr int OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
// Yes, No and "Gravar" (answer Save): the question before unsaved work is dropped; Esc and the
// close box answer No.
constexpr int YesNoSave = 6;
constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
constexpr int DefaultButton2 = 256, DefaultButton3 = 512;
constexpr int OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7, Save = 8;
}  // namespace mb

// A font choice for the font picker: name, size in points, bold, italic.
struct FontChoice {
    std::string name;
    int sizePt = 8;
    bool bold = false;
    bool italic = false;
};

class UiServices {
public:
    virtual ~UiServices() = default;
    // Shows a message box; prompt and title are language texts. Returns an mb:: answer.
    virtual int MessageBox(const std::string& prompt, int flags, const std::string& title) = 0;
    // File pickers: folder to start in, initial file name, the filter, title, default extension
    // (without the dot). The filter is a name and a pattern ("*.net;*.csv"); more entries may
    // follow inside the two texts after NUL characters, in the system's filter layout
    // ("A (NET)\0*.net" + "B (CSV)\0*.csv" lists two types; see SplitFileFilters). A typed name
    // without an extension takes the default one. Return the chosen path or "" on cancel.
    virtual std::string PickOpenFile(const std::string& folder, const std::string& fileName,
                                     const std::string& filterName, const std::string& filterPattern,
                                     const std::string& title, const std::string& defaultExt) = 0;
    virtual std::string PickSaveFile(const std::string& path, const std::string& filterName,
                                     const std::string& filterPattern, const std::string& title,
                                     const std::string& defaultExt) = 0;
    // Colour picker: 32-bit RGB (red + 256 green + 65536 blue); custom colours are kept by the caller.
    // Returns true and sets colour when the user chose one.
    virtual bool PickColor(uint32_t& colour, std::array<uint32_t, 16>& custom) = 0;
    // Font picker; returns true and changes font when the user chose one.
    virtual bool PickFont(FontChoice& font) = 0;
    // Folder picker opening on initialFolder ("" for the default place); flags 64 (new dialog
    // style) also lets the user make folders. "" on cancel.
    virtual std::string PickFolder(const std::string& title, const std::string& initialFolder, int flags = 0) = 0;
    // Asks for one line of text (the old input box): prompt and title are language texts,
    // defaultText is proposed; masked hides what is typed (passwords). Returns the answer as a
    // language text, "" on Cancel.
    virtual std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                                 bool masked) = 0;
    // Lets pending window events through (the old DoEvents).
    virtual void Yield() = 0;
    // Starts another program with an argument list (never a shell line). True when it started.
    virtual bool StartProgram(const std::string& program, const std::vector<std::string>& args) = 0;
    // Opens a file or address with the desktop's handler (text editor, file manager, browser).
    // False when no handler took it (the opener missing, or ending with a failure).
    virtual bool OpenWithDesktop(const std::string& pathOrUrl) = 0;
    // Why the last OpenWithDesktop returned false (language text), "" when it is not known.
    virtual std::string DesktopOpenFailure() const { return {}; }
    // Waits ms milliseconds without running window events (tests skip the wait).
    virtual void Sleep(int ms) = 0;
    // Starts playing a sound file (WAV) and returns at once; a missing file or no sound output
    // stays silent.
    virtual void PlaySound(const std::string& path) = 0;
    // True while a modal window (a dialog, a message box) is open: what comes by itself, such as
    // the start-up version question, waits for it to close.
    virtual bool ModalWindowOpen() const { return false; }
};

// Depth of the window-event rounds running now (every Yield of the services in force counts): an
// event handler runs at a depth above the code that let events through.
int EventRoundDepth();
// Marks one event round for its lifetime (Yield implementations hold one while events run).
struct EventRound {
    EventRound();
    ~EventRound();
    EventRound(const EventRound&) = delete;
    EventRound& operator=(const EventRound&) = delete;
};

// The services in force; never null (a non-interactive fallback answers defaults before a real
// implementation is installed).
UiServices& Ui();
// Installs the services (not owned); null restores the fallback.
void SetUiServices(UiServices* services);

// Opens a file or address with the desktop's handler. When nothing opens it, one message (warning
// icon) names the file or address and the cause; that text is returned, "" when it opened.
std::string OpenOnDesktop(const std::string& pathOrUrl);

// A recording implementation for tests: every prompt is kept, answers come from queues.
class ScriptedUiServices : public UiServices {
public:
    struct Prompt {
        std::string kind;   // "msgbox", "open", "save", "color", "font", "folder", "input", "start", "open-desktop", "sound"
        std::string text;   // prompt text or path asked about (language text)
        int flags = 0;      // message-box flags, folder-picker flags, font size
        // open: folder, file name, filter name, filter pattern, default extension; save: path,
        // filter name, filter pattern, default extension; color: the 16 custom colours offered
        // (decimal); input: the default text (flags 1 when masked); start: the arguments.
        std::string title;
        std::vector<std::string> args;
    };
    std::vector<Prompt> prompts;
    std::vector<int> msgAnswers;            // front first; when empty, the default button is answered
    std::vector<std::string> fileAnswers;   // for open/save/folder pickers; empty queue -> "" (cancel)
    std::vector<uint32_t> colorAnswers;     // empty queue -> cancel
    std::vector<FontChoice> fontAnswers;    // empty queue -> cancel
    std::vector<std::string> inputAnswers;  // for input boxes; empty queue -> "" (cancel)
    int yields = 0;
    // Called on every Yield, so a test can act while a task runs (press Stop, start a second task).
    std::function<void()> yieldAction;
    // Milliseconds asked of Sleep (it returns at once), and a call after each with its
    // milliseconds (a test counts, steps a clock or acts by it), as yieldAction.
    int64_t sleptMs = 0;
    std::function<void(int ms)> sleepAction;
    // Called by StartProgram before it is recorded (a test may really start the program).
    std::function<void(const std::string& program, const std::vector<std::string>& args)> startAction;
    bool programsStart = true;
    bool modalOpen = false;  // what ModalWindowOpen answers

    int MessageBox(const std::string& prompt, int flags, const std::string& title) override;
    std::string PickOpenFile(const std::string& folder, const std::string& fileName,
                             const std::string& filterName, const std::string& filterPattern,
                             const std::string& title, const std::string& defaultExt) override;
    std::string PickSaveFile(const std::string& path, const std::string& filterName,
                             const std::string& filterPattern, const std::string& title,
                             const std::string& defaultExt) override;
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
    bool ModalWindowOpen() const override { return modalOpen; }

    // Count of message boxes shown, and the last one's text in UTF-8 (for assertions).
    int MessageCount() const;
    std::string LastMessageUtf8() const;
    void Clear();
};

}  // namespace vantrel
