#pragma once
// Reading a path back from a setting's stored text (core/paths.h gives the convention).
#include <string>
#include <string_view>

namespace vantrel {

// A path stored in a setting: this program writes the 1252 text of PathToFileText, an editor on
// Linux writes UTF-8. The stored bytes themselves when they are valid UTF-8 and name an existing
// file or folder, or when they are valid UTF-8 and the 1252 reading names nothing either; else
// the 1252 reading (PathFromFileText). The two readings agree on ASCII.
std::string PathFromSettingText(std::string_view text);

}  // namespace vantrel
