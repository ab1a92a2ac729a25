#pragma once
// The common dialogs of the main program: open a file, save a file, choose a colour, choose the
// font of texts drawn on pictures, choose a folder. They fill the pickers of the UI services from
// a path, keep the custom colours between calls, move the current folder to the chosen file's
// folder, and return "" (or the colour passed in) on cancel. None of them reports an error.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/paths.h"

namespace vantrel {

// One entry of a file picker's type list: its name ("Arquivo de rede (NET)") and its wildcards
// separated by ";" ("*.net;*.csv").
struct FileFilter {
    std::string name;
    std::string pattern;
    bool operator==(const FileFilter&) const = default;
};

// The type list of a picker from its filter name and pattern, read as the system filter text
// filterName NUL filterPattern NUL NUL: alternate name and pattern texts separated by NUL
// characters, so that "A\0*.a" with "B\0*.b" gives two entries. A name without a pattern gets "*";
// empty entries are dropped; no entry at all gives one "*" entry named by filterName.
std::vector<FileFilter> SplitFileFilters(const std::string& filterName, const std::string& filterPattern);

// path with "." and defaultExtension appended when its file-name part has no "." and
// defaultExtension (a leading "." ignored) is not empty; otherwise path unchanged.
std::string WithDefaultExtension(const std::string& path, const std::string& defaultExtension);


// Open dialog: starts in the folder of path (the current folder when path has none), with the
// file name in the file box only when path names an existing file (found without regard to
// case). The chosen file need not exist; a typed name without extension takes defaultExtension
// unless it exists as typed. Returns the chosen path, or "" on cancel; after a choice the current
// folder is the chosen file's folder.
std::string PickOpenFile(const std::string& path, const std::string& filterName, const std::string& filterPattern,
                         const std::string& title, const std::string& defaultExtension);
// Save dialog: the whole path proposed (a bare name starts in the current folder); the picker asks
// before an existing file is replaced. Returns the chosen path (with defaultExtension when it was
// typed without one), or "" on cancel; after a choice the current folder is the chosen file's folder.
std::string PickSaveFile(const std::string& path, const std::string& filterName, const std::string& filterPattern,
                         const std::string& title, const std::string& defaultExtension);

// Custom colours of the colour dialog (red + 256 green + 65536 blue), kept for the run, all 0 at
// start. While the first is 0 the next PickColor offers 16 greys RGB(15,15,15) .. RGB(255,255,255).
extern std::array<uint32_t, 16> CustomColors;
// Colour dialog opened on colour (red + 256 green + 65536 blue); the chosen colour, or colour
// unchanged on cancel. Custom colours the user changed stay for the next call.
int32_t PickColor(int32_t colour);

// Font dialog on DrawFontName, DrawFontSize, DrawFontbold, DrawFontItalic; a choice replaces the
// four (size 1..32767 points), a cancel changes nothing.
void PickDrawFont();
// A font weight (100 thin .. 400 normal .. 700 bold .. 900) that counts as bold: above 550.
constexpr bool IsBoldWeight(int weight) { return weight > 550; }

// Folder flag of the "new dialog style" browser (the user may also make folders).
constexpr int32_t BIF_NEWDIALOGSTYLE = 64;
// Folder dialog with title and flags (0 or BIF_NEWDIALOGSTYLE), opening on initialFolder when it
// is an existing folder, else at the picker's default place. The chosen folder, or "" on cancel.
std::string PickFolder(const std::string& title, int32_t flags, const std::string& initialFolder);

}  // namespace vantrel
