#pragma once
// The recent-files list: the last eight network files opened, saved or created, newest first,
// with the File-menu items that show them and the main window's caption.
#include <array>
#include <string>
#include <vector>

namespace vantrel {

// What the list needs of the main window (the main window implements it and installs itself).
struct RecentHost {
    virtual ~RecentHost() = default;
    // Captions of the eight menu items mnuFileMRU(0..7) (language texts); "" hides the item.
    virtual void SetRecentItems(const std::vector<std::string>& captions) = 0;
    // Sets the main window's caption (language text; the window puts it through SetCtlCaption).
    virtual void SetCaption(const std::string& caption) = 0;
};

// Installs the main window's side (not owned); null when there is no main window.
void SetRecentHost(RecentHost* host);

// Entries 0..7, entry 0 the most recent; "" holds no file. Paths (core/paths.h) keep their own
// letter case; they are stored in the settings as language text.
extern std::array<std::string, 8> RecentFiles;

// Makes path (trimmed of blanks; the caller's text receives the trimmed form; callers record
// absolute paths, core/paths.h) the newest entry:
// an entry whose file name (the text after the last "\", "/" or ":") equals the new one, ignoring
// letter case, leaves its place; otherwise the oldest entry falls off. Then refreshes the menu
// items ("&" number, blank, file name) and the caption ("..\" file name of NetFileName " - "
// AppTitle).
void AddRecentFile(std::string& path);
// Empties the list (start of a run).
void ClearRecentFiles();
// Start-up: reads the keys Previous7 down to Previous0 and adds each one naming an existing file.
void RestoreRecentFiles();
// Exit: writes Previous0..Previous7 (empty entries as empty values).
void SaveRecentFiles();

}  // namespace vantrel
