/*
 * Reads, searches and rewrites library files of radio systems, held in memory as plain lines that
 * are grouped by six. Inserting and removing both read the whole file through ReadRadioSysLines,
 * build a new list of lines and hand it to WriteLines, so nothing is written until the new
 * contents are complete. Listing and finding work on lines the caller has already read. No state
 * is kept between calls: the path and the lines carry everything, and failures come back as a
 * result plus a message.
 */
#include "editors/radiosys.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>

#include "core/datafolder.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/text.h"

namespace vantrel {

namespace {

// Two language texts equal without regard to letter case (accented letters too).
bool SameNoCase(const std::string& a, const std::string& b) {
    // Compared as Qt strings because folding bytes would miss accented letters outside ASCII.
    return ToQ(a).compare(ToQ(b), Qt::CaseInsensitive) == 0;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, std::string& message) {
    // The last line gets its CR LF too. With no lines the file is written empty, which
    // ReadRadioSysLines takes as a library without records.
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    return SaveFileWhole(path, bytes, message);
}

}  // namespace

std::string RadioSysFileName(int n) {
    // Clamping keeps the number at two digits at most: 7 gives "Radiosys07.dat", 150 gives
    // "Radiosys99.dat", and -3 gives "Radiosys.dat".
    n = std::clamp(n, 0, 99);
    return "Radiosys" + (n > 0 ? FormatNumber(n, "00") : std::string()) + ".dat";
}

std::string RadioSysPath(const std::string& fileName) {
    const std::string path = ProgramDataFolder() + fileName;
    const std::string found = FindFileNoCase(path);
    // When no file matches, the plain path is returned, so an insert can create the library there.
    return found.empty() ? path : found;
}

bool ReadRadioSysLines(const std::string& path, std::vector<std::string>& lines, std::string& message) {
    lines.clear();
    const QFileInfo info(PathToQ(path));
    // exists() follows links, so a link whose target is gone also reports false. Testing isSymLink
    // as well sends that case to the error below instead of treating it as an empty library.
    if (!info.exists() && !info.isSymLink()) return true;
    if (!info.isFile() || info.size() >= kReadWholeFileLimit) {
        message = L("Impossível ler ") + PathShown(path);
        return false;
    }
    // Must come before the read: further down, empty bytes are taken as a failed read.
    if (info.size() == 0) return true;
    const std::string bytes = ReadWholeFile(path);
    if (bytes.empty()) {
        message = L("Impossível ler ") + PathShown(path);
        return false;
    }
    // A line ends at LF, at CR LF or at a lone CR (files from other systems or editors).
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 1;
        // CR LF counts as one line end. In "A\r\nB" the CR is found at 1, pos becomes 2, and the
        // LF there moves it to 3, where B starts; without this step an empty line would appear
        // between them.
        if (end < bytes.size() && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    return true;
}

std::vector<std::string> RadioSysNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (size_t i = 0; i < lines.size(); i += 6) names.push_back(TrimText(lines[i]));
    return names;
}

std::vector<RadioSysRecord> FindRadioSysRecords(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<RadioSysRecord> found;
    const std::string wanted = TrimText(name);
    size_t i = 0;
    while (i < lines.size()) {
        const std::string t = TrimText(lines[i]);
        ++i;
        // A mismatch moves on by one line, not six, so records are found even where separators
        // shift them off the six-line grid. Only a match consumes the five lines after it.
        if (t != wanted) continue;
        RadioSysRecord r;
        r.name = t;
        for (int k = 0; k < 5 && i < lines.size(); ++k) r.fields.push_back(lines[i++]);
        found.push_back(std::move(r));
    }
    return found;
}

std::pair<std::string, std::string> SplitTabPair(const std::string& line) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return {line, {}};
    const size_t second = line.find('\t', tab + 1);
    // "a\tb\tc" gives "a" and "b"; with no second TAB the rest of the line is taken.
    return {line.substr(0, tab), line.substr(tab + 1, second == std::string::npos ? std::string::npos : second - tab - 1)};
}

RadioSysChange InsertRadioSys(const std::string& path, const RadioSysLines& given, std::string& message) {
    // A CR or LF inside a name or a field would split it into two lines and shift every record
    // after it: they are left out.
    RadioSysLines record = given;
    for (std::string& line : record) std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
    const std::string name = TrimText(record[0]);
    if (name.empty()) return RadioSysChange::Unchanged;
    std::vector<std::string> lines;
    if (!ReadRadioSysLines(path, lines, message)) return RadioSysChange::Failed;
    std::vector<std::string> out;
    out.reserve(lines.size() + 6);
    auto refused = [&](const std::string& line) {
        message = L("Sistema ") + line + L(" já existe!") + "\r\n" + L("Remova-o primeiro!");
        return RadioSysChange::Refused;
    };
    size_t i = 0;
    while (i < lines.size()) {
        const std::string first = TrimText(lines[i++]);
        if (SameNoCase(first, name)) return refused(first);
        if (first.empty()) continue;
        out.push_back(first);
        for (int k = 0; k < 5 && i < lines.size(); ++k) {
            const std::string field = TrimText(lines[i++]);
            // Fields are compared as well because FindRadioSysRecords tests lines one by one and
            // could take a field equal to the name for the start of a record.
            if (SameNoCase(field, name)) return refused(field);
            out.push_back(field);
        }
    }
    // A last record cut short would put the new one off the six-line boundary, where its name
    // lists as one of the cut record's values and no remove finds it.
    if (out.size() % 6 != 0) {
        // The remainder counts the lines of the cut record, so stepping back by it reaches its
        // name: with 14 lines, 14 % 6 = 2 and out[12] is the name.
        message = L("Sistema ") + out[out.size() - out.size() % 6] + L(" incompleto em ") + PathShown(path) +
                  "\r\n" + L("Complete-o ou remova-o primeiro!");
        return RadioSysChange::Refused;
    }
    out.insert(out.end(), record.begin(), record.end());
    // Only the name is replaced by its trimmed form; the other five lines go in as given, less CR
    // and LF.
    out[out.size() - 6] = name;
    return WriteLines(path, out, message) ? RadioSysChange::Written : RadioSysChange::Failed;
}

RadioSysChange RemoveRadioSys(const std::string& path, const std::string& name, std::string& message) {
    // As inserted: without CR and LF.
    std::string bare = name;
    std::erase_if(bare, [](char c) { return c == '\r' || c == '\n'; });
    const std::string wanted = TrimText(bare);
    if (wanted.empty()) return RadioSysChange::Unchanged;
    std::vector<std::string> lines;
    if (!ReadRadioSysLines(path, lines, message)) return RadioSysChange::Failed;
    std::vector<std::string> out;
    bool removed = false;
    size_t i = 0;
    while (i < lines.size()) {
        const std::string first = TrimText(lines[i++]);
        if (SameNoCase(first, wanted)) {
            // Skips the record's fields, stopping at the end of the file, so a matching record
            // that was cut short can be removed too. Fields are not compared, so a value equal to
            // the name removes nothing.
            for (int k = 0; k < 5 && i < lines.size(); ++k) ++i;
            removed = true;
        } else if (!first.empty()) {
            out.push_back(first);
            for (int k = 0; k < 5 && i < lines.size(); ++k) out.push_back(lines[i++]);
        }
    }
    if (!removed) return RadioSysChange::Unchanged;
    return WriteLines(path, out, message) ? RadioSysChange::Written : RadioSysChange::Failed;
}

}  // namespace vantrel
