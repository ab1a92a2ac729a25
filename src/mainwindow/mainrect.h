#pragma once
// The main window's saved rectangle (settings MainLeft, MainTop, MainWidth, MainHeight, twips) and
// the rule that decides whether it is usable.
#include <cstdint>
#include <string>

namespace vantrel {

struct MainRect {
    int32_t left = 1000, top = 1000, width = 6500, height = 6500;  // twips
};
inline constexpr MainRect kDefaultMainRect{};

// A whole number of twips from a stored text (regional number format, halves to even); def when
// the text is no number or does not fit 32 bits.
int32_t RectValueFromText(const std::string& text, int32_t def);

// Usable when width and height are at least 1, left and top at least 0, left below the screen
// width and height (not top) below the screen height, all in twips.
bool MainRectValid(const MainRect& r, double screenWidthTw, double screenHeightTw);

// Reads the four settings; an unusable rectangle becomes the default. Returns the window state
// to open with: 0 normal (rectangle valid) or 2 maximised (default rectangle).
int16_t ReadMainRect(MainRect& r, double screenWidthTw, double screenHeightTw);

}  // namespace vantrel
