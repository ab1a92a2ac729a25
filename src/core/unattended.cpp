/*
 * Lets the program run with nobody at the screen: messages become text on standard error and in an
 * optional log, and questions get an answer computed from their button flags. The run flag, the
 * log writer and the Qt message filter are process-wide state, shared by whatever services object
 * is in use. Order matters at the start: Qt's messages are held and the font configuration is
 * written before the application object exists, and the held messages are settled once the kind of
 * run is known. Only window events and waits are passed on to other services.
 */
#include "core/unattended.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "core/helpers.h"
#include "core/paths.h"
#include "core/sysprobe.h"
#include "core/text.h"

namespace vantrel {

namespace {

std::function<void(const std::string&)>& MessageLog() {
    static std::function<void(const std::string&)> log;
    return log;
}

bool g_unattendedRun = false;

}  // namespace

void SetUnattendedRun(bool on) { g_unattendedRun = on; }

bool UnattendedRun() { return g_unattendedRun; }

// The argument is not looked at: each kind of WatchedOnly follows the same flag, so a new one
// needs no change here.
bool RunStarts(WatchedOnly) { return !g_unattendedRun; }

// Only plain digits count, so "-5", "+5" and " 5" give 60, while "0" gives 0 and "007" gives 7.
int InstallWaitSeconds() {
    constexpr int kDefault = 60, kMost = 86400;
    const char* text = std::getenv("VANTREL_INSTALL_WAIT");
    if (!text || !*text) return kDefault;
    long seconds = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return kDefault;
        seconds = seconds * 10 + (*c - '0');
        // Checked after each digit, so the number cannot overflow: before a multiplication it is
        // at most 86400. "90000" passes the limit at its last digit and gives 60.
        if (seconds > kMost) return kDefault;
    }
    return static_cast<int>(seconds);
}

namespace {

bool FitsAConfiguration(const std::string& path) {
    if (path.empty() || !IsValidUtf8(path)) return false;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 there and be
    // refused as a control character. Tabs and line breaks are refused as well.
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

}  // namespace

// Both paths are escaped, since a folder such as "a&b" would otherwise make the XML malformed.
std::string FontConfigWithCacheFolder(const std::string& config, const std::string& cacheFolder) {
    if (!FitsAConfiguration(config) || !FitsAConfiguration(cacheFolder)) return {};
    // The included file is named as the library would name it alone: an absolute path, "~/..."
    // or a name it looks for in its configuration folders.
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
           "  <include>" + EscapeXml(config) + "</include>\n"
           "  <cachedir>" + EscapeXml(cacheFolder) + "</cachedir>\n</fontconfig>\n";
}

// The environment changes in the last step, so a failure before it leaves the library with the
// configuration it had.
bool GiveFontLibraryACacheFolder() {
    const std::string folder = TempPath();
    if (folder.empty()) return false;
    const char* given = std::getenv("FONTCONFIG_FILE");
    // An empty FONTCONFIG_FILE counts as unset. The folder is joined without a separator, so
    // TempPath must end in one.
    const std::string text = FontConfigWithCacheFolder(given && *given ? given : "fonts.conf", folder + "fontconfig");
    if (text.empty()) return false;
    const std::string path = folder + "fonts.conf";
    {
        // The scope closes the file before the environment names it. The flush is tested because a
        // full disk may show only when the buffer is written.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!(out << text) || !out.flush()) return false;
    }
    return ::setenv("FONTCONFIG_FILE", path.c_str(), 1) == 0;
}

namespace {

enum class QtMessages { Qt, Held, Dropped };

// Qt may call the handler from several threads, so mode and held are touched only under lock.
struct QtMessageFilter {
    std::mutex lock;
    QtMessages mode = QtMessages::Qt;
    std::vector<std::string> held;
};

QtMessageFilter& Filter() {
    static QtMessageFilter filter;
    return filter;
}

// Qt's default format: the category before the text unless it is the default one.
std::string QtLine(const QMessageLogContext& context, const QString& text) {
    std::string line;
    // A message of category "qt.qpa.xcb" starts with "qt.qpa.xcb: ".
    if (context.category && std::string(context.category) != "default") line = std::string(context.category) + ": ";
    return line + text.toLocal8Bit().toStdString() + "\n";
}

void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QtMessageFilter& f = Filter();
    const std::string line = QtLine(context, text);
    {
        std::lock_guard<std::mutex> hold(f.lock);
        // A fatal message skips the filter in every mode, because the process ends after it and a
        // held line would be lost.
        if (type != QtFatalMsg) {
            if (f.mode == QtMessages::Held) f.held.push_back(line);
            // In mode Qt the line is written below. That covers messages arriving after
            // SettleQtMessages changed the mode but before it removed this handler.
            if (f.mode != QtMessages::Qt) return;
        }
    }
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

void HoldQtMessages() {
    {
        std::lock_guard<std::mutex> hold(Filter().lock);
        // The mode is set before the handler is installed, so the first message it receives is
        // already held.
        Filter().mode = QtMessages::Held;
        Filter().held.clear();
    }
    qInstallMessageHandler(FilterQtMessage);
}

void SettleQtMessages(bool unattended) {
    std::vector<std::string> held;
    {
        std::lock_guard<std::mutex> hold(Filter().lock);
        // Taken out under the lock and written after it, so other threads do not wait for the
        // output.
        held.swap(Filter().held);
        Filter().mode = unattended ? QtMessages::Dropped : QtMessages::Qt;
    }
    if (unattended) {
        // Installed here as well, for a run that never called HoldQtMessages.
        qInstallMessageHandler(FilterQtMessage);
        return;
    }
    for (const std::string& line : held) std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Null gives the output back to Qt's default handler.
    qInstallMessageHandler(nullptr);
}

// An explicit platform wins over both display variables, and an empty variable counts as unset.
// "xcb" becomes "xcb;offscreen"; "wayland;minimal" gives "", as the search finds the name anywhere
// in the list.
std::string PlatformListWithoutDisplay(const char* display, const char* waylandDisplay, const char* qpaPlatform) {
    const auto given = [](const char* v) { return v && *v; };
    if (given(qpaPlatform)) {
        const std::string asked = qpaPlatform;
        for (const char* quiet : {"offscreen", "minimal"})
            if (asked.find(quiet) != std::string::npos) return {};
        return asked + ";offscreen";
    }
    if (given(waylandDisplay)) return "wayland;xcb;offscreen";
    if (given(display)) return "xcb;offscreen";
    return "offscreen";
}

// With heading "H", "a\r\nb\n" gives "H: a\nH: b\n". An empty prompt still gives one line, because
// the text is added before the end is tested.
std::string UnattendedStderrText(const std::string& heading, const std::string& prompt) {
    std::string text;
    size_t at = 0;
    for (;;) {
        const size_t end = prompt.find_first_of("\r\n", at);
        text += heading + ": " + prompt.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
        if (end == std::string::npos) break;
        // CR LF is stepped over as one break; otherwise its LF would produce an empty line of its
        // own.
        at = end + (prompt.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (at == prompt.size()) break;  // a final line end closes the last line
    }
    return text;
}

// Default-button and icon bits are ignored: YesNoCancel with DefaultButton2 gives Cancel here,
// where the scripted services would answer No.
int UnattendedAnswer(int flags) {
    switch (flags & 7) {
        case mb::OKCancel:
        case mb::YesNoCancel:
        case mb::RetryCancel:
            return mb::Cancel;
        case mb::AbortRetryIgnore:
            return mb::Abort;
        case mb::YesNo:
            return mb::No;
        default:
            return mb::OK;
    }
}

std::string UnattendedLogLine(const std::string& prompt) {
    std::string text;
    for (size_t i = 0; i < prompt.size(); ++i) {
        const char c = prompt[i];
        if (c == '\r' || c == '\n') {
            // Skips the LF of a CR LF, so "a\r\nb" becomes "a b" with one blank.
            if (c == '\r' && i + 1 < prompt.size() && prompt[i + 1] == '\n') ++i;
            text += ' ';
        } else {
            text += c;
        }
    }
    return "MESSAGE\t" + text;
}

UnattendedUiServices::UnattendedUiServices(UiServices& events) : events_(events) {}

void UnattendedUiServices::SetMessageLog(std::function<void(const std::string&)> log) { MessageLog() = std::move(log); }

int UnattendedUiServices::MessageBox(const std::string& prompt, int flags, const std::string& title) {
    const std::string heading = title.empty() ? std::string("vnwbra") : LangToUtf8(title);
    std::fputs(UnattendedStderrText(heading, LangToUtf8(prompt)).c_str(), stderr);
    std::fflush(stderr);
    // The log gets the language text unconverted, unlike standard error. The test is needed
    // because calling an empty std::function throws.
    if (MessageLog()) MessageLog()(UnattendedLogLine(prompt));
    return UnattendedAnswer(flags);
}

std::string UnattendedUiServices::PickOpenFile(const std::string&, const std::string&, const std::string&,
                                               const std::string&, const std::string&, const std::string&) {
    // An empty path is what a cancelled picker returns, so callers take their cancel path.
    return {};
}

std::string UnattendedUiServices::PickSaveFile(const std::string&, const std::string&, const std::string&,
                                               const std::string&, const std::string&) {
    return {};
}

bool UnattendedUiServices::PickColor(uint32_t&, std::array<uint32_t, 16>&) { return false; }

bool UnattendedUiServices::PickFont(FontChoice&) { return false; }

std::string UnattendedUiServices::PickFolder(const std::string&, const std::string&, int) { return {}; }

std::string UnattendedUiServices::InputBox(const std::string&, const std::string&, const std::string&, bool) {
    return {};
}

// Holds no EventRound itself: the services behind events_ do that, and a second one would count
// the round twice.
void UnattendedUiServices::Yield() { events_.Yield(); }

bool UnattendedUiServices::StartProgram(const std::string&, const std::vector<std::string>&) { return false; }

// OpenOnDesktop takes this as a failure and reports the file or address in a message.
bool UnattendedUiServices::OpenWithDesktop(const std::string&) { return false; }

void UnattendedUiServices::Sleep(int ms) { events_.Sleep(ms); }

void UnattendedUiServices::PlaySound(const std::string&) {}

}  // namespace vantrel
