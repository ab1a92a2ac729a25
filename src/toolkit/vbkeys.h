#pragma once
// Key codes, shift states and mouse buttons as the old key and mouse handlers receive them.
#include <QKeyEvent>
#include <Qt>

namespace vantrel {

namespace vbkey {
constexpr int Back = 8, Tab = 9, Clear = 12, Return = 13, Shift = 16, Control = 17, Menu = 18,
              Pause = 19, Capital = 20, Escape = 27, Space = 32, PageUp = 33, PageDown = 34,
              End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Print = 42,
              Snapshot = 44, Insert = 45, Delete = 46, Help = 47;
constexpr int Key0 = 48, Key9 = 57, A = 65, Z = 90;  // digits and letters: their ASCII codes
constexpr int Numpad0 = 96, Numpad9 = 105, Multiply = 106, Add = 107, Separator = 108,
              Subtract = 109, Decimal = 110, Divide = 111;
constexpr int F1 = 112, F12 = 123, F24 = 135, NumLock = 144, Scroll = 145;
// Punctuation keys of the main block (US layout positions).
constexpr int Semicolon = 186, Plus = 187, Comma = 188, Minus = 189, Period = 190, Slash = 191,
              Grave = 192, BracketLeft = 219, Backslash = 220, BracketRight = 221, Quote = 222;
}  // namespace vbkey

// Shift-state bits of key and mouse handlers.
namespace vbshift {
constexpr int Shift = 1, Ctrl = 2, Alt = 4;
}
// Mouse button bits.
namespace vbbutton {
constexpr int Left = 1, Right = 2, Middle = 4;
}

// The key code of a key event (0 for keys without one). Keypad keys give the keypad codes
// (Add 107, Subtract 109, Numpad0..9 96..105); the main block's "+" and "-" give 187 and 189.
int VbKeyCode(const QKeyEvent& e);
// The key code of a Qt key (keypad: whether the key came from the keypad).
int VbKeyCodeOf(int qtKey, bool keypad);
// The character code a key-press handler receives: the typed character in the UI code page,
// 13 for Return/Enter, 27 for Escape, 8 for Backspace, 9 for Tab; 0 when the key types nothing.
int VbKeyAscii(const QKeyEvent& e);
// Shift bits (1 Shift, 2 Ctrl, 4 Alt) of Qt modifiers.
int VbShift(Qt::KeyboardModifiers m);
// Button bits (1 left, 2 right, 4 middle) of one button or of the buttons held.
int VbButton(Qt::MouseButton b);
int VbButtons(Qt::MouseButtons b);

}  // namespace vantrel
