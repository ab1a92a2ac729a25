#pragma once
// Moving between and within picture windows: a picture scrolled so that a position stands in the
// middle of its view (optionally marked), every picture scrolled to the map cursor, and the keys
// that jump to the n-th, next or previous picture window (Ctrl+digit, Ctrl+plus/minus, Page
// Up/Down; Ctrl+Shift adds 10).
#include <string>

namespace vantrel {

class frmPic;

// Scrolls the window's visible scroll bars so that latitude, longitude (degrees) comes to the
// middle of its view, as far as the bars reach; with mark a white circle of radius 1 and a black
// one of radius 2 pixels are drawn on it. Nothing when the position has no pixel on the picture.
void ScrollPictureTo(frmPic& window, float latitude, float longitude, bool mark);
// Scrolls every picture window to CursorLon, CursorLat (no mark), letting events through after
// each; text, when not empty, becomes the status text.
void ScrollPicturesToCursor(const std::string& text);
// Acts on Ctrl with a key code of 48 or more, or Page Up / Page Down without modifiers (shift
// bits: 1 Shift, 2 Ctrl, 4 Alt): activates picture window n (1 = the first made) in the state
// PictureWindowState. A number outside 1..count does nothing. The caller goes on handling the key.
void SwitchPictureWindow(int keyCode, int shift);
// The window number a key asks for, given the last window number; -1 when the key is no
// window-switch key.
int PictureSwitchNumber(int keyCode, int shift, int last);
// The number of the window SwitchPictureWindow activated last (0 at start).
int LastSwitchedPicture();
void ResetPictureSwitch();

}  // namespace vantrel
