#pragma once
// The language table of a multi-language build: languages_utf8.txt (program folder; UTF-8, lines
// ended by CR LF, TAB-separated columns, column k = language k) read through its cache
// language.bin (a header line with the text file's modification time, then the text file, every
// byte masked). The cache is kept in the per-user data folder; a cache shipped in the program
// folder is read when the user has none.
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// Column of the chosen language (1 .. number of languages once the table is loaded; 0 in a build
// without a table). The start-up reads it from the setting LangueIndex.
extern int16_t LanguageIndex;
// Language names of line 1, numbered from 1 (element 0 unused).
extern std::vector<std::string> LanguageNames;
// Entry of the chosen language for each line number (UTF-8 bytes; element 0 unused).
extern std::vector<std::string> LanguageTable;

// Byte mask of the cache file.
inline constexpr unsigned char LanguageCacheMask = 0x5A;

// Loads the table (once per run, from LangInit of a "mul" build): rebuilds the cache after the
// user's Yes when it does not match the text file, fills LanguageNames and LanguageTable and
// limits LanguageIndex. False (after "No Language file!") when no usable table exists.
bool LoadLanguageTable();
// Entry n of the table; empty when n is outside it or no table is loaded.
std::string LangEntry(int n);
// Empties the table (LanguageNames, LanguageTable).
void ClearLanguageTable();

// Folder of the cache file (per-user data folder unless overridden; with trailing "/").
std::string LanguageCacheFolder();
// Overrides that folder (tests); "" restores the default.
void SetLanguageCacheFolder(const std::string& folder);
// The cache header for a text file: its modification time (UTC, ISO form with milliseconds) and
// CR LF; empty when the file does not exist.
std::string LanguageCacheHeader(const std::string& textFilePath);

}  // namespace vantrel
