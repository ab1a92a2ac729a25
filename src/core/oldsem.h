#pragma once
// Numeric conversions with the rules the program's files and texts were written with:
// whole-number conversions round halves to even; Int floors; Fix truncates toward zero.
#include <QLocale>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vantrel {

// Thrown when a conversion's result does not fit its target type (or the value is NaN).
class OverflowError : public std::range_error {
public:
    using std::range_error::range_error;
};

// Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), as a double.
double RoundHalfEven(double x);
// 16-bit conversion, halves to even; throws OverflowError outside -32768..32767.
int16_t CInt(double x);
// 32-bit conversion, halves to even; throws OverflowError outside the 32-bit range.
int32_t CLng(double x);
// Rounds to the given number of decimals, halves to even (Round(2.345, 2) = 2.34 in binary terms).
double Round(double x, int decimals = 0);
// Largest whole number not above x.
double Int(double x);
// x truncated toward zero.
double Fix(double x);

// Formats x with a display pattern made of '0', '#', '.' and literal text ("0.00", "000.0", "#0"),
// or a scientific one ("0.00E+0": 1.00E+4).
// The decimal separator is "."; digits round halves to even at the last place shown.
std::string FormatNumber(double x, const std::string& pattern);
// The user's regional number format: the system's (LANG, LC_ALL, LC_NUMERIC), whatever default
// locale the program sets for the texts of Qt's own dialogs.
QLocale RegionalLocale();
// Puts locale in the place of the system's for RegionalLocale (tests); null gives the system's back.
void SetRegionalLocale(const QLocale* locale);

// The same with the user's regional decimal separator (RegionalLocale).
std::string FormatNumberLocale(double x, const std::string& pattern);
// A 32-bit float as number text with up to 7 significant digits and the user's regional decimal
// separator, no group separator ("45,5", "1000", "1,234568E+07"); "0" for a value that is no number.
std::string SingleText(float value);
// The same with the fewest significant digits (7 to 9) that read back as the very same float
// ("0,005", "146,123459"), for texts that are read again into the value.
std::string SingleTextExact(float value);
// A 32-bit float as plain number text: "." as separator whatever the locale, at most 7 significant
// digits, no blanks ("45.5", "-0.001", "1E-05"); "0" for 0 and for a value that is no number.
std::string PlainNumber(float v);
// Parses a typed number in the user's regional format, or failing that with "." as decimal point;
// ok=false (result 0) for text that is no number, including one with a group separator ("2,125"
// where "," is no decimal point, "1.000,5").
double ParseLocaleNumber(const std::string& text, bool* ok = nullptr);
// Parses a number with "." as separator, as stored in files and settings. Blanks, TABs and line feeds
// are passed over anywhere; parsing stops at the first other character that cannot continue it; "" is 0.
double Val(const std::string& text);

}  // namespace vantrel
