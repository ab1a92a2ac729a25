#pragma once
// Numeric text boxes of the dialogs: range check with the text colour, text set fully selected,
// and the unit-conversion tool opened over a box with Shift held.
#include <QLineEdit>
#include <QPointer>
#include <cstdint>
#include <string>

namespace vantrel {

// Reads the box's text as a number in the user's regional format (text that is no number reads as
// 0); colours the text red (255, 0, 0) when the number lies outside minimum .. maximum, else
// black; returns the number limited to minimum .. maximum. A null box reads as 0.
double CheckNumericBox(double minimum, double maximum, QLineEdit* box);
// Sets the box's text to value (language text), trimmed of blanks, with the whole text selected.
void SelectAllText(const std::string& value, QLineEdit* box);
// The same with a path (core/paths.h), shown whole.
void SelectAllPath(const std::string& path, QLineEdit* box);
// The same with a number written in the user's regional format (up to 15 significant digits).
void SelectAllText(double value, QLineEdit* box);
// The same with a 32-bit float, written with the fewest significant digits (7 to 9) that read
// back as the same float (SingleTextExact), so a box filled and read again stores it unchanged.
void SelectAllSingle(float value, QLineEdit* box);
// A number in the user's regional format, up to 15 significant digits, no group separator.
std::string RegionalNumberText(double value);

// Quantity of the conversion window: 0 distance (miles, km), 1 height (feet, m), 2 angle (mils,
// degrees), 3 loss per length (dB/foot, dB/m); -1 opened from the main window's menu. The opener
// sets it first; the window keeps the last quantity used.
extern int16_t ConversionKind;
// The numeric box the conversion window converts and writes back (null: none).
extern QPointer<QLineEdit> ConversionTextBox;

// Remembers box in ConversionTextBox, closes a conversion window opened from the menu, and opens
// the conversion window modally over the window that holds the box for ConversionKind.
void ShowConversionTool(QLineEdit* box);
// Makes the release of a mouse button over box with Shift alone held set ConversionKind to kind
// and open the conversion tool on it (what every dialog does for its numeric boxes).
void EnableConversionClick(QLineEdit* box, int16_t kind);

}  // namespace vantrel
