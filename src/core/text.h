#pragma once
// Language texts: 8-bit strings in the UI code page (1252 in this build), converted at the edges.
#include <QString>
#include <string>
#include <string_view>

namespace vantrel {

// The UI code page of the language texts (1252 unless the language layer chose another).
extern int UiCodePage;

// UTF-8 (the source code's own literals) to a language text in the UI code page; characters the
// code page lacks become "?".
std::string Utf8ToLang(std::string_view utf8);
// A language text to UTF-8.
std::string LangToUtf8(std::string_view lang);
// Shorthand for the program's own literals: L("Cancelado pelo usuário").
inline std::string L(std::string_view utf8) { return Utf8ToLang(utf8); }
// Language text to QString and back, at the toolkit boundary.
QString ToQ(std::string_view lang);
std::string FromQ(const QString& s);

}  // namespace vantrel
