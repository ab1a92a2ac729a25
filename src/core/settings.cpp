#include "core/filesave.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/settingpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cctype>
#include <vector>

#include "core/supportlib.h"
#include "core/text.h"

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

bool ReadIni(std::string& text) {
    QFile f(PathToQ(IniPath));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray b = f.readAll();
    if (f.error() != QFileDevice::NoError) return false;
    text.assign(b.constData(), static_cast<size_t>(b.size()));
    return true;
}

// Saved whole (core/filesave.h): a full disk or a size limit leaves the old file in place.
bool WriteIni(const std::string& text) {
    std::string message;  // the callers say their own text
    return SaveFileWhole(IniPath, text, message);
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
    QSettings s(kOrganisation, kApplication);
    s.beginGroup(kGroup);
    const QString k = StoreKey(key);
    if (k.isEmpty() || !s.contains(k)) return def;
    return FromQ(s.value(k).toString());
}

bool SaveSystemSettingValue(const std::string& key, const std::string& value) {
    const QString k = StoreKey(key);
    if (k.isEmpty()) return false;
    QSettings s(kOrganisation, kApplication);
    s.beginGroup(kGroup);
    s.setValue(k, ToQ(value));
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

std::string GetSettingValue(const std::string& key, const std::string& def) {
    if (IniPath.empty() || IsLanguageIndexKey(key)) return GetSystemSettingValue(key, def);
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

bool SaveSettingValue(const std::string& key, const std::string& value) {
    if (!Storable(key) || !Storable(value)) return false;
    if (IniPath.empty() || IsLanguageIndexKey(key)) return SaveSystemSettingValue(key, value);
    std::string t;
    bool found = false;
    if (IniSize() > 2) {
        std::string old;
        // An existing file that cannot be read is left alone rather than replaced by one line.
        if (!ReadIni(old)) return false;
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
    }
    if (!found) {
        if (!t.empty()) t += "\r\n";
        t += key + "\t" + value;
    }
    return WriteIni(t);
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
    std::string t;
    {
        QSettings s(kOrganisation, kApplication);
        s.beginGroup(kGroup);
        for (const QString& k : s.childKeys()) {
            const std::string key = FromQ(k);
            const std::string value = FromQ(s.value(k).toString());
            if (key.empty() || value.empty() || !Storable(key) || !Storable(value)) continue;
            if (!t.empty()) t += "\r\n";
            t += key + "\t" + value;
        }
    }
    return WriteIni(t);
}

void InitSettingsStore() {
    IniPath.clear();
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
