#pragma once
// The text and language layer: stored UI texts decoded into the language code page, the one
// message box, and the language values other subsystems read.
#include <string>

namespace vantrel {

extern std::string AppTitle;        // "Vantrel" (main program) or "Vn Path"
extern std::string AppLongName;
extern std::string DegreeSign;      // language text of the degree sign
extern std::string MicrovoltSign;   // language text of "µV"

// Turns a stored UI text (hexadecimal UTF-16, four digits a code unit) into a language text;
// "H_X" + n is entry n of the language table.
std::string DecodeText(const std::string& stored);
// The only message box: closes the splash first, shows prompt (language text) under AppTitle with
// the mb:: flags, returns the mb:: answer.
int LangMsgBox(const std::string& prompt, int flags = 0);

}  // namespace vantrel
