#pragma once
// The settings store: the portable file vnw.ini in the program folder when it exists at start-up,
// otherwise the system store (QSettings "Vantrel"/"Vantrel", group "Settings"). Keys compare
// without regard to case in both; values are language texts. Stored values are read from the store
// every time; only a value whose write failed is kept in memory (see below).
//
// vnw.ini: one byte a character (the system's 8-bit code page), lines "key<TAB>value" separated by
// CR LF (none after the last), no header or sections; the first line of a key wins; lines without
// TAB and empty lines are ignored when read and dropped when the file is rewritten. The file is
// rewritten whole through a new file renamed over the old one, so a failed write keeps the old file.
#include <string>

namespace vantrel {

// Full path of the portable settings file, or "" when the system store is used. Set once by
// InitSettingsStore.
extern std::string IniPath;

// Start-up: sets IniPath when vnw.ini (any letter case) exists in the program folder, and fills a
// file shorter than 5 bytes from the system store. Without the file IniPath is "".
void InitSettingsStore();

// The stored text of a key, or def when the key has none (or the store cannot be read). The
// portable file is looked into only when it is longer than 5 bytes.
std::string GetSettingValue(const std::string& key, const std::string& def);
// Stores a key's new value; a line of the key takes the caller's letter case. False when the
// write failed (the store then holds what it held before) or when key or value holds a TAB, CR or
// LF (refused, nothing written: the portable file could not hold it).
//
// A failed write is not lost: the value stays in memory, reads of the key answer it for the rest
// of the run, and every later write to the same store takes it along until one succeeds. The
// first failure of a run in each store is told through the one message box: "Impossível gravar
// <store path>", a line feed and the system's reason ("Não há espaço livre no disco"; for a
// settings folder that could not be made, the reason of the nearest folder above it that is there).
//
// A run nobody watches (a job file, core/unattended.h) writes neither store: its writes, the
// migration into the portable file and the exit save keep their values in memory, silently, and
// reads answer them for the rest of the run.
bool SaveSettingValue(const std::string& key, const std::string& value);
// A path kept in a setting (stored as language text, read back as a path: core/paths.h); def
// when the key has none.
std::string GetSettingPath(const std::string& key, const std::string& def);
// Stores a path setting; false, and the store left as it was, when the path holds a character the
// stored text cannot hold or the write failed.
bool SaveSettingPath(const std::string& key, const std::string& path);
// Replaces the portable file's content by every non-empty setting of the system store (one holding
// a TAB, CR or LF is left out).
bool MigrateSettingsToIni();

// The system store directly (LangueIndex lives there even in portable mode; GetSettingValue and
// SaveSettingValue send that key there themselves).
std::string GetSystemSettingValue(const std::string& key, const std::string& def);
bool SaveSystemSettingValue(const std::string& key, const std::string& value);

// The exit save: between these two calls failed writes are not told one by one; the end tells once
// (the first failure's message) when values are still unsaved, and returns false then.
void BeginSettingsExitSave();
bool EndSettingsExitSave();
// The file of the system store (QSettings).
std::string SystemStorePath();

// Compares two keys without regard to letter case.
bool SettingKeysEqual(const std::string& a, const std::string& b);

}  // namespace vantrel
