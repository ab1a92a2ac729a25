/*
 * Prepares the arguments of the pickers behind Ui() and tidies what they return. The file dialogs
 * normalize the given path, work out a starting place, call the picker, complete the extension and
 * only then let the current folder follow the choice, so one call's result affects where a later
 * one starts. The colour and font dialogs work on local copies of the shared settings, apart from
 * the custom colours, which the picker gets directly.
 */
#include "core/dialogs.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

#include "core/helpers.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"

namespace vantrel {

std::array<uint32_t, 16> CustomColors{};

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::vector<FileFilter> SplitFileFilters(const std::string& filterName, const std::string& filterPattern) {
    // The system's layout: name NUL pattern NUL ... NUL NUL.
    const std::string whole = filterName + std::string(1, '\0') + filterPattern;
    std::vector<std::string> parts;
    size_t from = 0;
    // The bound is inclusive so that a NUL at the very end still yields a last, empty part: "A"
    // with an empty pattern splits into "A" and "".
    while (from <= whole.size()) {
        const size_t nul = whole.find('\0', from);
        const size_t end = nul == std::string::npos ? whole.size() : nul;
        parts.push_back(whole.substr(from, end - from));
        if (nul == std::string::npos) break;
        from = nul + 1;
    }
    std::vector<FileFilter> out;
    for (size_t i = 0; i < parts.size(); i += 2) {
        // An odd number of parts leaves the last name without a partner; it gets an empty pattern
        // here and "*" below.
        FileFilter f{TrimText(parts[i]), i + 1 < parts.size() ? TrimText(parts[i + 1]) : std::string()};
        if (f.name.empty() && f.pattern.empty()) continue;
        if (f.pattern.empty()) f.pattern = "*";
        if (f.name.empty()) f.name = f.pattern;
        out.push_back(std::move(f));
    }
    if (out.empty()) out.push_back({TrimText(filterName).empty() ? std::string("*") : TrimText(filterName), "*"});
    return out;
}

std::string WithDefaultExtension(const std::string& path, const std::string& defaultExtension) {
    std::string ext = defaultExtension;
    while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    if (ext.empty() || path.empty()) return path;
    const std::string name = GetPathFileName(path);
    // Any dot in the name counts as an extension: with "txt", "run.2" stays as it is and "run"
    // becomes "run.txt".
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + ext;
}

std::string PickOpenFile(const std::string& path, const std::string& filterName, const std::string& filterPattern,
                         const std::string& title, const std::string& defaultExtension) {
    const std::string given = NormalizePath(TrimText(path));
    std::string folder = GetPathFolder(given);
    std::string fileName;
    // The file box shows the name only for an existing file; a name in another letter case is
    // the same file on this system's terms.
    const std::string found = given.empty() ? std::string() : FindFileNoCase(given);
    if (IsFile(found)) {
        folder = GetPathFolder(found);
        fileName = GetPathFileName(found);
    } else if (!folder.empty()) {
        const std::string f = FindFileNoCase(folder);
        // The slash is put back because the later code expects folders to end in one; a folder not
        // found stays as given.
        if (!f.empty()) folder = WithSlash(f);
    }
    if (folder.empty()) folder = CurrentFolder();
    std::string chosen = Ui().PickOpenFile(folder, fileName, filterName, filterPattern, title, defaultExtension);
    if (chosen.empty()) return {};
    // The test comes first so that picking an existing "Makefile" does not turn it into
    // "Makefile.txt".
    if (!IsFile(chosen)) chosen = WithDefaultExtension(chosen, defaultExtension);
    FollowChosenFolder(chosen);
    return chosen;
}

std::string PickSaveFile(const std::string& path, const std::string& filterName, const std::string& filterPattern,
                         const std::string& title, const std::string& defaultExtension) {
    std::string proposed = NormalizePath(TrimText(path));
    // Plain joining works only because CurrentFolder() ends in "/".
    if (!proposed.empty() && GetPathFolder(proposed).empty()) proposed = CurrentFolder() + proposed;
    std::string chosen = Ui().PickSaveFile(proposed, filterName, filterPattern, title, defaultExtension);
    if (chosen.empty()) return {};
    chosen = WithDefaultExtension(chosen, defaultExtension);
    FollowChosenFolder(chosen);
    return chosen;
}

int32_t PickColor(int32_t colour) {
    if (CustomColors[0] == 0) {
        for (uint32_t i = 1; i <= 16; ++i) {
            // Runs from 15 (i = 1) to 255 (i = 16), so the value always fits one byte and the
            // shifted copies never overlap.
            const uint32_t grey = 16 * i - 1;
            CustomColors[i - 1] = grey | (grey << 8) | (grey << 16);
        }
    }
    // The picker sees only the low 24 bits; on cancel the caller's value goes back with its upper
    // bits intact.
    uint32_t c = static_cast<uint32_t>(colour) & 0xFFFFFFu;
    if (!Ui().PickColor(c, CustomColors)) return colour;
    return static_cast<int32_t>(c & 0xFFFFFFu);
}

void PickDrawFont() {
    FontChoice f;
    f.name = DrawFontName;
    f.sizePt = DrawFontSize;
    f.bold = DrawFontbold;
    f.italic = DrawFontItalic;
    if (!Ui().PickFont(f)) return;
    // A blank name keeps the current font, and a size below 1 keeps the current size.
    if (!TrimText(f.name).empty()) DrawFontName = f.name;
    // Clamped before narrowing, so 40000 becomes 32767 instead of wrapping to a negative size.
    if (f.sizePt >= 1) DrawFontSize = static_cast<int16_t>(std::min(f.sizePt, int(std::numeric_limits<int16_t>::max())));
    DrawFontbold = f.bold;
    DrawFontItalic = f.italic;
}

std::string PickFolder(const std::string& title, int32_t flags, const std::string& initialFolder) {
    std::string start;
    // An empty start tells the picker to use its own default place.
    if (!initialFolder.empty() && QFileInfo(PathToQ(NormalizePath(initialFolder))).isDir())
        start = NormalizePath(initialFolder);
    return Ui().PickFolder(title, start, flags);
}

}  // namespace vantrel
