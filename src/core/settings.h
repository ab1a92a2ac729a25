#pragma once
// The settings store: the portable file vnw.ini in the program folder when it exists, otherwise
// the system store (QSettings "Vantrel", group "Settings"). Keys compare without regard to case.
#include <string>

namespace vantrel {

// The stored text of a key, or def when the key has none. Texts are language texts.
std::string GetSettingValue(const std::string& key, const std::string& def);
// Stores a key's new value.
void SaveSettingValue(const std::string& key, const std::string& value);

}  // namespace vantrel
