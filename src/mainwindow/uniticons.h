#pragma once
// The unit icons drawn for stations on the maps and offered by the unit dialogs: entries 0..88
// built in, user icons from entry 89 on, at most up to entry 1022.
#include <QImage>
#include <string>
#include <vector>

namespace vantrel {

inline constexpr int kBuiltInUnitIcons = 89;    // entries 0..88
inline constexpr int kLastUnitIconEntry = 1022;  // highest entry a user icon may take
inline constexpr int kUserIconMinSize = 16;      // pixels, both sides
inline constexpr int kUserIconMaxSize = 32;

// The icon list; its size is the number of entries. A built-in icon that is missing is an empty
// image at its entry.
extern std::vector<QImage> ImgIcons;

// Loads the built-in icons unit00.png .. unit88.png from builtInFolder (with trailing "/").
void LoadBuiltInUnitIcons(const std::string& builtInFolder);
// Adds the "*.ico" files of userFolder, sorted by name without regard to case, from entry 89 on:
// a file that does not load, or whose width or height lies outside 16..32 pixels, takes no entry;
// files beyond entry 1022 are skipped. Returns the number of icons added.
int AddUserUnitIcons(const std::string& userFolder);
// Both, from the program folder: "icons/" for the built-in ones, "icon/" for the user's.
void LoadUnitIcons();

}  // namespace vantrel
