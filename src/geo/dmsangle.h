#pragma once
// The one checked reader of a fixed-place angle text "d..d?mm?ss" (the separators, one character
// each, are not looked at): degrees in the first degreeDigits characters, minutes in the two after
// one separator, seconds in the two after the next. Only digits count as digits (no sign, blank,
// decimal point or exponent), minutes and seconds are below 60 and the whole angle lies within
// 90 degrees for two degree digits, 180 for three. Positions read with it still pass
// PositionOnEarth (geo/position.h) before they move anything.
#include <optional>
#include <string_view>

namespace vantrel {

// What follows the seconds.
enum class DmsTenths {
    Ignored,   // anything (the hemisphere letter, tenths, nothing): not read
    Required,  // "." and one digit of tenths of a second, which count
};

// The angle's size in degrees (no sign: the caller applies the hemisphere), or nothing when the
// text breaks one of the rules above. degreeDigits is 2 (latitude) or 3 (longitude).
std::optional<double> ReadDmsAngle(std::string_view text, int degreeDigits, DmsTenths tenths);

}  // namespace vantrel
