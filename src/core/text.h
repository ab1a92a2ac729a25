#pragma once
// Language texts: 8-bit strings in the UI code page (1252 in this build), converted at the edges.
// Conversions between a code page, UTF-16 and UTF-8 go through iconv; a single-byte code page is
// turned into a 256-entry table once, so converting the program's literals stays cheap.
#include <QString>
#include <string>
#include <string_view>

namespace vantrel {

// The UI code page of the language texts (1252 unless the language layer chose another; a value of
// 0 is read as 1252). 65001 means the language texts are UTF-8.
extern int UiCodePage;

// UTF-8 (the source code's own literals) to a language text in the UI code page. Characters the
// code page lacks become their unaccented base letter when the page has it ("Ł" stays "?", "Ā"
// becomes "A"), otherwise "?": one "?" per character.
std::string Utf8ToLang(std::string_view utf8);
// A language text to UTF-8 (exact for every byte of a single-byte code page).
std::string LangToUtf8(std::string_view lang);
// Shorthand for the program's own literals: L("Cancelado pelo usuário").
inline std::string L(std::string_view utf8) { return Utf8ToLang(utf8); }
// Language text to QString and back, at the toolkit boundary.
QString ToQ(std::string_view lang);
std::string FromQ(const QString& s);

// A text in the given code page to UTF-16. Bytes that a single-byte page leaves undefined keep
// their value as code unit (0x81 -> U+0081); malformed multi-byte input gives U+FFFD.
std::u16string CodePageToWide(std::string_view text, int codePage);
// UTF-16 to the given code page, replacing what it lacks as Utf8ToLang says; a lone surrogate is
// one "?".
std::string WideToCodePage(std::u16string_view wide, int codePage);
// The same in the UI code page.
std::u16string CodePageToWide(std::string_view lang);
std::string WideToCodePage(std::u16string_view wide);
// A language text as UTF-16LE bytes, two a code unit, low byte first (no terminating NUL).
std::string ToWideBytes(std::string_view lang);
// Language text of the UTF-16LE code units of a buffer before its first NUL code unit (all of them
// when there is none; an odd last byte is ignored).
std::string FromWideBytes(std::string_view bytes);
// Language text to UTF-8 and back (the names the language layer uses for LangToUtf8/Utf8ToLang).
inline std::string TextToUtf8(std::string_view lang) { return LangToUtf8(lang); }
inline std::string Utf8ToText(std::string_view utf8) { return Utf8ToLang(utf8); }

}  // namespace vantrel
