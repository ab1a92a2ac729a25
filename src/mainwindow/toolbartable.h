#pragma once
// Which toolbar buttons are shown, and its stored form (setting ActBut): 64 characters "0" or "1",
// characters 1..63 for buttons 0..62, character 64 for the land-cover label. The Stop button (63)
// has no character and is always shown during a task.
#include <array>
#include <string>

namespace vantrel {

// Number of toolbar buttons (0..63, 63 is Stop).
inline constexpr int kToolbarButtons = 64;
// Index of the Stop button and of the land-cover label's entry in ToolbarVisible.
inline constexpr int kStopButton = 63;
inline constexpr int kLandCoverEntry = 64;

// Entries 0..63: button k is shown; entry 64: the land-cover label is shown.
extern std::array<bool, 65> ToolbarVisible;

// The built-in toolbar choice, used when the stored ActBut is not 64 characters long.
inline constexpr const char* DefaultActBut =
    "1110110010011110101101000001010111110101001100000000010100000111";

// Fills ToolbarVisible from a stored ActBut: every entry true first; a text of another length than
// 64 is replaced by DefaultActBut; then "1" gives true, any other digit false and a character that
// is no digit leaves the entry true. Entry 63 stays true. Returns the text actually applied.
std::string ApplyActBut(const std::string& stored);

// ActBut from ToolbarVisible: entries 0..62, then entry 64; always 64 characters "0"/"1".
std::string BuildActBut();

}  // namespace vantrel
