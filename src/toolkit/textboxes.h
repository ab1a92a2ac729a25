#pragma once
// Numeric text boxes of the dialogs: range check with the text colour, and text set fully selected.
#include <string>

class QLineEdit;

namespace vantrel {

// Reads the box's text as a number in the user's regional format (text that is no number reads as
// 0); colours the text red (255, 0, 0) when the number lies outside minimum .. maximum, else
// black; returns the number limited to minimum .. maximum. A null box reads as 0.
double CheckNumericBox(double minimum, double maximum, QLineEdit* box);
// Sets the box's text to value (language text), trimmed of blanks, with the whole text selected.
void SelectAllText(const std::string& value, QLineEdit* box);
// The same with a number written in the user's regional format (up to 15 significant digits).
void SelectAllText(double value, QLineEdit* box);

}  // namespace vantrel
