#include "core/filesave.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/settingpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

#include "core/lang.h"
#include "core/paths.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/unattended.h"

namespace vantrel {

std::string IniPath;

namespace {

const char* const kOrganisation = "Vantrel";
const char* const kApplication = "Vantrel";
const char* const kGroup = "Settings";

bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// TAB ends a key and CR LF a line of the portable file: a key or value holding one would cut the
// line or slip in an entry of its own, so such a setting is not stored in either store.
bool Storable(const std::string& s) { return s.find_first_of("\t\r\n") == std::string::npos; }

// The system store folds keys to lower case (its file keys are case-sensitive).
QString StoreKey(const std::string& key) { return ToQ(key).toLower(); }

bool IsLanguageIndexKey(const std::string& key) { return SettingKeysEqual(key, "LangueIndex"); }

qint64 IniSize() {
    const QFileInfo fi(PathToQ(IniPath));
    return fi.isFile() ? fi.size() : -1;
}

// The whole file; false with errnoOut set when it cannot be opened or read.
bool ReadIni(std::string& text, int* errnoOut = nullptr) {
    const int fd = ::open(IniPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errnoOut) *errnoOut = errno;
        return false;
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errnoOut) *errnoOut = errno;
            ::close(fd);
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    text = std::move(bytes);
    return true;
}

// ---- Values not yet stored ----
//
// A write that fails keeps its value here: reads answer it for the rest of the run, and every
// later write of the same store takes it along, until one succeeds. The first failure of a run
// is told once per store; during the exit save nothing is told until its end, which tells once
// when values are still unsaved.

using KeyValues = std::vector<std::pair<std::string, std::string>>;

struct StoreState {
    KeyValues pending;
    bool told = false;
    std::string message;  // the last failure's message
};

StoreState& IniState() {
    static StoreState state;
    return state;
}
StoreState& SystemState() {
    static StoreState state;
    return state;
}
bool exitSaveRunning = false;
// The message of the exit save's end: the first failure seen during it.
std::string exitSaveMessage;

void Remember(KeyValues& list, const std::string& key, const std::string& value) {
    for (auto& [k, v] : list)
        if (SettingKeysEqual(k, key)) {
            k = key;
            v = value;
            return;
        }
    list.emplace_back(key, value);
}

const std::string* Remembered(const KeyValues& list, const std::string& key) {
    for (const auto& [k, v] : list)
        if (SettingKeysEqual(k, key)) return &v;
    return nullptr;
}

// A run nobody watches (a job file) writes no settings: what it stores stays in memory for the
// rest of the run, silently, so that it needs no writable settings folder (nor a HOME).
bool KeptInMemory(StoreState& state, KeyValues& values) {
    if (!UnattendedRun()) return false;
    state.pending = std::move(values);
    return true;
}

// A failed write of one store: the values stay in memory, and the first failure of the run is
// told (at the end of the exit save when it happens during it).
void Failed(StoreState& state, const std::string& message) {
    state.message = message;
    if (exitSaveRunning) {
        if (exitSaveMessage.empty()) exitSaveMessage = message;
        return;
    }
    if (state.told) return;
    state.told = true;
    LangMsgBox(message, mb::Critical);
}

std::string StoreFailedText(const std::string& path, int code) {
    return SaveFailedText(SaveFailure{PathShown(path), SystemErrorText(code)});
}

// Saved whole (core/filesave.h): a full disk or a size limit leaves the old file in place.
bool WriteIni(const std::string& text, std::string& message) { return SaveFileWhole(IniPath, text, message); }

// Why the system store's file could not be written: QSettings only says AccessError, so the
// write is retried by hand on a new file beside it (the same number of bytes), which gives the
// system's own cause. EACCES when even that succeeds.
int SystemStoreWriteError(const std::string& path, size_t bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
    std::string folder = GetPathFolder(path);
    // A folder that is not there was to be made (QSettings makes the missing ones): why that
    // failed is told by the nearest folder above it that is there.
    while (::stat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) return errno;
        const size_t cut = folder.find_last_of('/', folder.size() >= 2 ? folder.size() - 2 : 0);
        if (cut == std::string::npos || folder.size() < 2) return ENOENT;
        folder.resize(cut + 1);
    }
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    std::string probe = folder + ".vnsettings-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return errno;
    int code = 0;
    const std::string block(4096, ' ');
    for (size_t done = 0; done < bytes && code == 0;) {
        const size_t n = std::min(block.size(), bytes - done);
        const ssize_t w = ::write(fd, block.data(), n);
        if (w < 0) {
            if (errno != EINTR) code = errno;
        } else {
            done += static_cast<size_t>(w);
        }
    }
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return code != 0 ? code : EACCES;
}

// Writes the pairs to the system store in one sync; false (nothing kept by QSettings) on failure.
bool WriteSystemStore(const KeyValues& values, std::string& message) {
    QSettings s(kOrganisation, kApplication);
    s.beginGroup(kGroup);
    for (const auto& [key, value] : values) s.setValue(StoreKey(key), ToQ(value));
    s.endGroup();
    s.sync();
    if (s.status() == QSettings::NoError) {
        // The store may hold the proxy's password: it is its user's alone.
        QFile::setPermissions(s.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    const std::string path = PathFromQ(s.fileName());
    const QFileInfo fi(s.fileName());
    size_t bytes = fi.isFile() ? static_cast<size_t>(fi.size()) : 0;
    for (const auto& [key, value] : values) bytes += key.size() + value.size() * 2 + 2;
    message = StoreFailedText(path, SystemStoreWriteError(path, bytes));
    return false;
}

}  // namespace

bool SettingKeysEqual(const std::string& a, const std::string& b) {
    if (IsAscii(a) && IsAscii(b)) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    }
    return ToQ(a).compare(ToQ(b), Qt::CaseInsensitive) == 0;
}

std::string GetSystemSettingValue(const std::string& key, const std::string& def) {
    if (const std::string* v = Remembered(SystemState().pending, key)) return *v;
    QSettings s(kOrganisation, kApplication);
    s.beginGroup(kGroup);
    const QString k = StoreKey(key);
    if (k.isEmpty() || !s.contains(k)) return def;
    return FromQ(s.value(k).toString());
}

std::string SystemStorePath() {
    const QSettings s(kOrganisation, kApplication);
    return PathFromQ(s.fileName());
}

bool SaveSystemSettingValue(const std::string& key, const std::string& value) {
    if (StoreKey(key).isEmpty()) return false;
    StoreState& state = SystemState();
    KeyValues values = state.pending;
    Remember(values, key, value);
    if (KeptInMemory(state, values)) return true;
    std::string message;
    if (WriteSystemStore(values, message)) {
        state.pending.clear();
        return true;
    }
    state.pending = std::move(values);
    Failed(state, message);
    return false;
}

std::string GetSettingValue(const std::string& key, const std::string& def) {
    if (IniPath.empty() || IsLanguageIndexKey(key)) return GetSystemSettingValue(key, def);
    if (const std::string* v = Remembered(IniState().pending, key)) return *v;
    if (IniSize() <= 5) return def;
    std::string text;
    if (!ReadIni(text)) return def;
    for (const std::string& line : SplitText(text, "\r\n")) {
        if (line.empty()) continue;
        const std::vector<std::string> fields = SplitText(line, "\t");
        if (fields.size() >= 2 && SettingKeysEqual(fields[0], key)) return fields[1];
    }
    return def;
}

namespace {

// The portable file's text with one key written: the first line of the key takes the new value,
// a later line of it becomes an empty line, lines without TAB and empty lines are dropped, a
// third field goes; a key not found is appended.
std::string WithValue(const std::string& old, const std::string& key, const std::string& value) {
    std::string t;
    bool found = false;
    for (const std::string& line : SplitText(old, "\r\n")) {
        if (line.empty()) continue;
        const std::vector<std::string> fields = SplitText(line, "\t");
        if (fields.size() < 2) continue;
        if (!t.empty()) t += "\r\n";
        if (SettingKeysEqual(fields[0], key)) {
            if (!found) {
                t += key + "\t" + value;
                found = true;
            }
            // A later line of the same key stays as an empty line (dropped by the next write).
        } else {
            t += fields[0] + "\t" + fields[1];
        }
    }
    if (!found) {
        if (!t.empty()) t += "\r\n";
        t += key + "\t" + value;
    }
    return t;
}

}  // namespace

bool SaveSettingValue(const std::string& key, const std::string& value) {
    if (!Storable(key) || !Storable(value)) return false;
    if (IniPath.empty() || IsLanguageIndexKey(key)) return SaveSystemSettingValue(key, value);
    StoreState& state = IniState();
    KeyValues values = state.pending;
    Remember(values, key, value);
    if (KeptInMemory(state, values)) return true;
    std::string old, message;
    bool stored = false;
    int readError = 0;
    // A file of 2 bytes or less is replaced; an existing file that cannot be read is left alone
    // rather than replaced by the values of this run.
    if (IniSize() <= 2 || ReadIni(old, &readError)) {
        std::string t = IniSize() > 2 ? old : std::string();
        for (const auto& [k, v] : values) t = WithValue(t, k, v);
        stored = WriteIni(t, message);
    } else {
        message = StoreFailedText(IniPath, readError);
    }
    if (stored) {
        state.pending.clear();
        return true;
    }
    state.pending = std::move(values);
    Failed(state, message);
    return false;
}

void BeginSettingsExitSave() {
    exitSaveRunning = true;
    exitSaveMessage.clear();
}

bool EndSettingsExitSave() {
    exitSaveRunning = false;
    const bool unsaved = !UnattendedRun() && (!IniState().pending.empty() || !SystemState().pending.empty());
    std::string message;
    message.swap(exitSaveMessage);
    if (!unsaved) return true;
    // Nothing failed during the exit save itself, yet values of an earlier failure are left.
    if (message.empty()) message = (IniState().pending.empty() ? SystemState() : IniState()).message;
    LangMsgBox(message, mb::Critical);
    return false;
}

// The stored text read back with PathFromSettingText: UTF-8 written by an editor is taken too.
std::string GetSettingPath(const std::string& key, const std::string& def) {
    // A marker that no stored text holds tells "no value" apart from a stored value.
    static const std::string kNone(1, '\0');
    const std::string stored = GetSettingValue(key, kNone);
    return stored == kNone ? def : PathFromSettingText(stored);
}

bool SaveSettingPath(const std::string& key, const std::string& path) {
    const std::optional<std::string> text = PathToFileText(path);
    return text && SaveSettingValue(key, *text);
}

bool MigrateSettingsToIni() {
    if (IniPath.empty()) return false;
    KeyValues values;
    {
        QSettings s(kOrganisation, kApplication);
        s.beginGroup(kGroup);
        for (const QString& k : s.childKeys()) {
            std::string key = FromQ(k);
            std::string value = FromQ(s.value(k).toString());
            if (key.empty() || value.empty() || !Storable(key) || !Storable(value)) continue;
            values.emplace_back(std::move(key), std::move(value));
        }
    }
    // Kept in memory in a run nobody watches: the portable file's reads answer them for the run.
    if (KeptInMemory(IniState(), values)) return true;
    std::string t;
    for (const auto& [key, value] : values) {
        if (!t.empty()) t += "\r\n";
        t += key + "\t" + value;
    }
    std::string message;
    if (WriteIni(t, message)) return true;
    Failed(IniState(), message);
    return false;
}

void InitSettingsStore() {
    IniPath.clear();
    IniState() = StoreState{};
    SystemState() = StoreState{};
    const QString folder = PathToQ(ProgramFolder());
    QString path = QDir(folder).filePath("vnw.ini");
    if (!QFileInfo(path).isFile()) {
        path.clear();
        for (const QString& e : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (e.compare("vnw.ini", Qt::CaseInsensitive) == 0) path = QDir(folder).filePath(e);
    }
    if (path.isEmpty()) return;
    IniPath = PathFromQ(path);
    if (IniSize() < 5) MigrateSettingsToIni();
}

}  // namespace vantrel
