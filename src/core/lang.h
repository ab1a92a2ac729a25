#pragma once
// The text and language layer: the UI language (code page, font character set, small UI font),
// stored UI texts decoded into language texts, the one message box, and the product texts.
#include <cstdint>
#include <functional>
#include <string>

#include "core/text.h"

namespace vantrel {

// Built-in language of this build: "codepage=" a code page number or "mul" (multi-language build,
// language from the table languages_utf8.txt), and "charset=" a font character set number.
inline constexpr const char* BuiltInCodePage = "codepage=1252";
inline constexpr const char* BuiltInCharset = "charset=0";

// Language values, written by LangInit only (IsMainProgram by the start-up before it).
extern int UiCharset;             // font character set of the UI language (0 western)
extern bool UnicodeMode;          // language code page differs from the system's 8-bit page
extern std::string UiFontName;    // font of small texts drawn on pictures ("Small Fonts" or "Arial")
extern int16_t UiFontSize;        // its size in points (7, or 10 for code pages 936 and 950)
extern std::string AppTitle;      // "Vantrel" (main program) or "Vn Path"; message box title
extern std::string AppLongName;   // long product name
extern std::string AppSubtitle;   // product description line
extern std::string AppRightsLine; // line shown by the splash window
extern std::string AppMakerTag;   // short tag shown by the about window
extern std::string DegreeSign;    // language text of the degree sign
extern std::string MicrovoltSign; // language text of "µV"
extern bool IsMainProgram;        // set by the main program's start-up before any window exists

// The system's 8-bit code page that texts in files use (1252 on this platform).
inline constexpr int SystemCodePage = 1252;

// Prepares the language once per run (later calls return at once).
void LangInit();
// Runs the language preparation unconditionally for the given built-in texts (LangInit calls it
// with the build's texts). A "mul" build loads the language table; false when that failed (the
// message is shown and the fatal handler has run).
bool LangInitWith(const std::string& codePageText, const std::string& charsetText);
// What ends the program when a multi-language build has no language table (default: exit code 1).
void SetLanguageFatalHandler(std::function<void()> handler);

// Turns a stored UI text into a language text: hexadecimal UTF-16, four digits a code unit, upper
// or lower case (a shorter last group is read whole; a group holding a non-hex character gives
// "?"); "H_X" + n (any case) is entry n of the language table, empty when there is none.
std::string DecodeText(const std::string& stored);

// The only message box: closes the splash first, shows prompt (language text) under AppTitle with
// the mb:: flags, returns the mb:: answer.
int LangMsgBox(const std::string& prompt, int flags = 0);
// Installs what closes the splash window (null when none is open); LangMsgBox runs it once and
// forgets it.
void SetSplashCloser(std::function<void()> closer);

}  // namespace vantrel
