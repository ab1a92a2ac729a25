#include "core/helpers.h"
#include "core/langtable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cctype>

#include "core/filesave.h"
#include "core/lang.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"

namespace vantrel {

int16_t LanguageIndex = 0;
std::vector<std::string> LanguageNames(1);
std::vector<std::string> LanguageTable;

namespace {

std::string g_cacheFolder;

// Path of a file in a folder, its name matched without regard to case; "" when there is none.
QString FindNoCase(const QString& folder, const QString& name) {
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo(exact).isFile()) return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return QDir(folder).filePath(e);
    return {};
}

std::string Mask(std::string bytes) {
    for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ LanguageCacheMask);
    return bytes;
}

// Up to max bytes (all when max < 0) of a file; ok=false when it cannot be read.
std::string ReadBytes(const QString& path, qint64 max, bool* ok) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok) *ok = false;
        return {};
    }
    const QByteArray b = max < 0 ? f.readAll() : f.read(max);
    if (ok) *ok = true;
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

bool EqualsNoCaseAscii(const std::string& a, const char* b) {
    const std::string bs(b);
    if (a.size() != bs.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(bs[i])))
            return false;
    return true;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Gives an entry the blanks and the ellipsis its first-language text has at its ends.
std::string AdjustEntry(std::string entry, const std::string& first) {
    if (!first.empty() && first.front() == ' ' && (entry.empty() || entry.front() != ' ')) entry = " " + entry;
    if (!first.empty() && first.back() == ' ' && (entry.empty() || entry.back() != ' ')) entry += ' ';
    if (EndsWith(first, "...") && entry.find("...") == std::string::npos) entry += "...";
    return entry;
}

void ParseTable(const std::string& text) {
    const std::vector<std::string> lines = SplitText(text, "\r\n");
    LanguageNames.assign(1, std::string());
    LanguageTable.assign(lines.size(), std::string());
    for (size_t n = 1; n < lines.size(); ++n) {
        if (lines[n].empty()) continue;
        const std::vector<std::string> fields = SplitText(lines[n], "\t");
        if (n == 1) {
            for (size_t k = 1; k < fields.size(); ++k)
                if (!fields[k].empty()) LanguageNames.push_back(fields[k]);
        } else if (n == 2) {
            int count = 0;
            for (size_t k = 1; k < fields.size(); ++k)
                if (!fields[k].empty() && !EqualsNoCaseAscii(fields[k], "mul")) ++count;
            if (LanguageIndex < 1) LanguageIndex = 1;
            if (LanguageIndex > count) LanguageIndex = static_cast<int16_t>(count);
        } else if (LanguageIndex >= 0 && static_cast<size_t>(LanguageIndex) < fields.size()) {
            // A line without a field for the chosen language keeps an empty entry.
            const std::string& first = fields.size() > 1 ? fields[1] : std::string();
            LanguageTable[n] = AdjustEntry(fields[static_cast<size_t>(LanguageIndex)], first);
        }
    }
}

}  // namespace

std::string LanguageCacheFolder() {
    if (!g_cacheFolder.empty()) return g_cacheFolder;
    QString d = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (d.isEmpty()) d = QDir::homePath() + "/.local/share";
    return PathFromQ(d + "/Vantrel/");
}

void SetLanguageCacheFolder(const std::string& folder) {
    g_cacheFolder = folder;
    if (!g_cacheFolder.empty() && g_cacheFolder.back() != '/') g_cacheFolder += '/';
}

std::string LanguageCacheHeader(const std::string& textFilePath) {
    const QFileInfo fi(PathToQ(textFilePath));
    if (!fi.exists()) return {};
    return FromQ(fi.lastModified().toUTC().toString(Qt::ISODateWithMs)) + "\r\n";
}

void ClearLanguageTable() {
    LanguageNames.assign(1, std::string());
    LanguageTable.clear();
}

bool LoadLanguageTable() {
    const QString programFolder = PathToQ(ProgramFolder());
    const QString textPath = FindNoCase(programFolder, "languages_utf8.txt");
    const QString userCache = PathToQ(LanguageCacheFolder()) + "language.bin";
    QString cachePath = userCache;
    if (!QFileInfo(userCache).isFile()) {
        const QString shipped = FindNoCase(programFolder, "language.bin");
        if (!shipped.isEmpty()) cachePath = shipped;
    }

    if (!textPath.isEmpty()) {
        const std::string header = LanguageCacheHeader(PathFromQ(textPath));
        const std::string found =
            QFileInfo(cachePath).isFile()
                ? Mask(ReadBytes(cachePath, static_cast<qint64>(header.size()), nullptr))
                : std::string();
        if (found != header && LangMsgBox("Rebuilt language binary file?", mb::YesNo) == mb::Yes) {
            bool ok = false;
            const std::string text = ReadBytes(textPath, -1, &ok);
            if (ok) {
                QDir().mkpath(QFileInfo(userCache).absolutePath());
                // Saved whole: a refused write leaves the old cache to be read below.
                if (SaveFileWholeOrSay(PathFromQ(userCache), Mask(header + text), mb::Exclamation))
                    cachePath = userCache;
            }
        }
    }

    const std::string content =
        QFileInfo(cachePath).isFile() ? Mask(ReadBytes(cachePath, -1, nullptr)) : std::string();
    if (content.empty()) {
        LangMsgBox("No Language file!", mb::Critical);
        return false;
    }
    ParseTable(content);
    return true;
}

std::string LangEntry(int n) {
    if (n < 1 || static_cast<size_t>(n) >= LanguageTable.size()) return {};
    return LanguageTable[static_cast<size_t>(n)];
}

}  // namespace vantrel
