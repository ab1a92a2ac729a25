#pragma once
// The language layer on the window side: preparing a window once (captions and tool tips stored
// as "$!" + hexadecimal UTF-16 decoded, fonts enlarged for the CJK and Arabic code pages, the
// window tagged "U"), setting and reading captions, and the list and combo box helpers.
#include <string>

class QObject;
class QWidget;
class QListWidget;
class QComboBox;

namespace vantrel {

// Name of the window's dynamic property that holds its tag ("U" once prepared).
inline constexpr const char* WindowTagProperty = "Tag";

// Prepares a window once: LangInit, the window caption, every child control's caption and tool
// tip, every action's text and tool tip (menus included), then the tag "U". A window already
// tagged "U" is left unchanged.
void TranslateForm(QWidget* window);
// Menu texts: Qt menus hold Unicode text already, so nothing is left to rewrite.
void TranslateMenus(QWidget* window);

// Sets a control's caption. A text longer than 2 characters that begins with "$!" is decoded
// first and the caller's text receives the decoded form. Check boxes, buttons, option buttons,
// frames (group boxes) and windows take the text; any other control takes it only when a
// non-empty "$!" text was decoded.
void SetCtlCaption(QObject* control, std::string& text);
void SetCtlCaption(QObject* control, const std::string& text);
// Language text of the caption of a check box, button, option button, frame or window; "" for
// any other control.
std::string GetCtlCaption(QObject* control);

// List and combo box helpers; items counted from 0.
void ListAdd(QListWidget* list, const std::string& text);
void ListAdd(QComboBox* list, const std::string& text);
// Item i, or "" when i is not below the number of items.
std::string ListGet(QListWidget* list, int i);
std::string ListGet(QComboBox* list, int i);
// Replaces item i when i is below the number of items; otherwise does nothing.
void ListSet(QListWidget* list, int i, const std::string& text);
void ListSet(QComboBox* list, int i, const std::string& text);

}  // namespace vantrel
