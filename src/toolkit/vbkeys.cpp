#include "toolkit/vbkeys.h"

#include <string>

#include "core/text.h"

namespace vantrel {

int VbKeyCodeOf(int k, bool keypad) {
    if (keypad) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9) return vbkey::Numpad0 + (k - Qt::Key_0);
        switch (k) {
        case Qt::Key_Asterisk: return vbkey::Multiply;
        case Qt::Key_Plus: return vbkey::Add;
        case Qt::Key_Minus: return vbkey::Subtract;
        case Qt::Key_Period:
        case Qt::Key_Comma: return vbkey::Decimal;
        case Qt::Key_Slash: return vbkey::Divide;
        case Qt::Key_Enter: return vbkey::Return;
        default: break;  // navigation keys of the keypad: as below
        }
    }
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;  // same codes
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return vbkey::F1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return vbkey::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vbkey::Tab;
    case Qt::Key_Clear: return vbkey::Clear;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbkey::Return;
    case Qt::Key_Shift: return vbkey::Shift;
    case Qt::Key_Control: return vbkey::Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return vbkey::Menu;
    case Qt::Key_Pause: return vbkey::Pause;
    case Qt::Key_CapsLock: return vbkey::Capital;
    case Qt::Key_Escape: return vbkey::Escape;
    case Qt::Key_Space: return vbkey::Space;
    case Qt::Key_PageUp: return vbkey::PageUp;
    case Qt::Key_PageDown: return vbkey::PageDown;
    case Qt::Key_End: return vbkey::End;
    case Qt::Key_Home: return vbkey::Home;
    case Qt::Key_Left: return vbkey::Left;
    case Qt::Key_Up: return vbkey::Up;
    case Qt::Key_Right: return vbkey::Right;
    case Qt::Key_Down: return vbkey::Down;
    case Qt::Key_Print: return vbkey::Snapshot;
    case Qt::Key_Insert: return vbkey::Insert;
    case Qt::Key_Delete: return vbkey::Delete;
    case Qt::Key_Help: return vbkey::Help;
    case Qt::Key_NumLock: return vbkey::NumLock;
    case Qt::Key_ScrollLock: return vbkey::Scroll;
    // Shifted digits give their digit key (US layout).
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return vbkey::Semicolon;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return vbkey::Plus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return vbkey::Comma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return vbkey::Minus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return vbkey::Period;
    case Qt::Key_Slash:
    case Qt::Key_Question: return vbkey::Slash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return vbkey::Grave;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return vbkey::BracketLeft;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return vbkey::Backslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return vbkey::BracketRight;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return vbkey::Quote;
    default: return 0;
    }
}

int VbKeyCode(const QKeyEvent& e) {
    return VbKeyCodeOf(e.key(), e.modifiers().testFlag(Qt::KeypadModifier));
}

int VbKeyAscii(const QKeyEvent& e) {
    switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    const QString t = e.text();
    if (t.isEmpty()) return 0;
    const std::string lang = FromQ(t.left(1));
    if (lang.empty()) return 0;
    return static_cast<unsigned char>(lang[0]);
}

int VbShift(Qt::KeyboardModifiers m) {
    int s = 0;
    if (m & Qt::ShiftModifier) s |= vbshift::Shift;
    if (m & Qt::ControlModifier) s |= vbshift::Ctrl;
    if (m & Qt::AltModifier) s |= vbshift::Alt;
    return s;
}

int VbButton(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return vbbutton::Left;
    case Qt::RightButton: return vbbutton::Right;
    case Qt::MiddleButton: return vbbutton::Middle;
    default: return 0;
    }
}

int VbButtons(Qt::MouseButtons b) {
    int r = 0;
    if (b & Qt::LeftButton) r |= vbbutton::Left;
    if (b & Qt::RightButton) r |= vbbutton::Right;
    if (b & Qt::MiddleButton) r |= vbbutton::Middle;
    return r;
}

}  // namespace vantrel
