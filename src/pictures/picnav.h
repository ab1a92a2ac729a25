#pragma once
// Moving the view between and within picture windows: one picture scrolled so that a position
// comes to the middle of its visible area (optionally marked), every picture scrolled to the map
// cursor, and the keys that jump to the n-th, next or previous picture window.
#include <string>

namespace vantrel {

class frmPic;

// Scrolls the window so that latitude, longitude (degrees) comes to the middle of its visible
// area, each visible scroll bar clamped to its range; with mark, a white circle of radius 1 and a
// black one of radius 2 are drawn around the position's pixel. Nothing when the position does not
// lie on the picture.
void ScrollPictureTo(frmPic& window, float latitude, float longitude, bool mark);
// Every picture window in the order they were made scrolled to CursorLon, CursorLat (no mark),
// with pending events let through after each; then the status text when it is not "".
void ScrollPicturesToCursor(const std::string& statusText);
// The picture window keys: Ctrl with a key of code 48 or more (Ctrl+1..9, Ctrl+0 for 10,
// Ctrl+Shift adds 10, Ctrl with plus or minus the next or previous), or Page Up / Page Down
// without modifiers (previous / next). The window found gets the picture window state and the
// focus; numbers outside the open windows do nothing. The key is left to the caller as well.
void SwitchPictureWindow(int keyCode, int shift);
// The last window number SwitchPictureWindow reached (0 at start); tests reset it.
int& LastPictureWindowNumber();

// Installs ScrollPicturesToCursor as the cursor readout's scrollPicturesToCursor hook.
void InstallPictureNavigation();

}  // namespace vantrel
