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

// What only a watched run starts or writes. A run nobody watches starts none of them, whatever the
// settings say: from every process of a study they would reach out (the GPS server, or the serial
// port the desktop copy holds; the UDP port; the user's APRS-IS login under the user's call; the
// update host) or write in the program folder, whose coverage log is the interactive program's.
enum class WatchedOnly {
    LivePositions,  // the GPS receiver (serial or TCP), the UDP position channel, the GPS log
    AprsFeed,       // the APRS-IS server or packet node connection
    VersionCheck,   // the silent version check after the start-up
    Sound,          // the completion sound of a coverage, a route or a best-sites search
    CoverageLog,    // covlog.txt: emptied at every start, a line per polar or cartesian coverage
};
// True when this run starts or writes what: in a watched run always, in a run nobody watches never.
bool RunStarts(WatchedOnly what);

// The longest a run nobody watches waits at its start for an installation that holds the program
// folder, in seconds: VANTREL_INSTALL_WAIT when that is a whole number from 0 (end at once) to
// 86400, else 60.
int InstallWaitSeconds();

// The exit status of a start that found an installation holding the program folder and ended
// without doing anything.
inline constexpr int kExitInstallRunning = 3;

// Qt's own messages (its platform plugin's, the runtime folder's) in a run nobody watches say
// nothing of the run: a scheduler's log of it holds the program's lines alone. HoldQtMessages,
// before the application object exists, keeps them back until the platform is known;
// SettleQtMessages then drops them and every later one (unattended), or writes the held ones to
// standard error as Qt writes them and leaves Qt's output to Qt; SettleQtMessages alone (a run
// known to be unattended from its command line) drops them from the start. A fatal message is
// always written (Qt then aborts).
void HoldQtMessages();
void SettleQtMessages(bool unattended);

// The font library (fontconfig) writes a cache of the fonts it scanned into the first cache
// folder of its configuration it may write, and says "Fontconfig error: No writable cache
// directories" on standard error, once for each font folder, when there is none: with HOME unset,
// read-only or naming no folder, while the system's cache is stale (fonts installed a moment
// before) or empty. A run nobody watches gives it one of its own last: the configuration it would
// read (FONTCONFIG_FILE, else its default "fonts.conf", found where the library finds it) and
// after its cache folders cacheFolder, which the library so writes only when none before it can
// be written. The configuration's text; "" when a path cannot stand in one (no UTF-8, or control
// characters).
std::string FontConfigWithCacheFolder(const std::string& config, const std::string& cacheFolder);
// Writes that configuration with a cache folder in the run's private temporary folder (TempPath,
// removed at the end of the run) and points FONTCONFIG_FILE at it; called before the application
// object exists. False, and nothing changed, when there is no such folder or it cannot be written.
bool GiveFontLibraryACacheFolder();

// The platform list a program that may be started where nobody can see it gives Qt
// (QT_QPA_PLATFORM), from the display variables: "offscreen" when none is set; otherwise the
// platform asked for (QT_QPA_PLATFORM, else "wayland;xcb" with WAYLAND_DISPLAY and "xcb" with
// DISPLAY alone) followed by "offscreen", which Qt takes when no display answers. Empty: leave the
// variable as it is (it already names offscreen or minimal).
std::string PlatformListWithoutDisplay(const char* display, const char* waylandDisplay, const char* qpaPlatform);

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
