/*
 * Reads degrees, minutes and seconds from fixed places in a text through one digit reader, whose
 * -1 marks a missing or non-digit character, and joins them into unsigned degrees only when each
 * part and the total are in range.
 */
#include "geo/dmsangle.h"

#include <cstddef>

namespace vantrel {

namespace {

// The number of count digits from text[at], or -1 when any of them is no digit or lies beyond the
// text.
int Digits(std::string_view text, size_t at, size_t count) {
    if (at + count > text.size()) return -1;
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

std::optional<double> ReadDmsAngle(std::string_view text, int degreeDigits, DmsTenths tenths) {
    if (degreeDigits != 2 && degreeDigits != 3) return std::nullopt;
    const auto d = static_cast<size_t>(degreeDigits);
    const int degrees = Digits(text, 0, d);
    const int minutes = Digits(text, d + 1, 2);
    // With two degree digits, "22:54:30" is read at 0, 3 and 6, which gives 22 + (54 + 30 / 60) /
    // 60 = 22.908333.
    const int seconds = Digits(text, d + 4, 2);
    if (degrees < 0 || minutes < 0 || seconds < 0 || minutes >= 60 || seconds >= 60) return std::nullopt;
    double s = seconds;
    if (tenths == DmsTenths::Required) {
        if (d + 6 >= text.size() || text[d + 6] != '.') return std::nullopt;
        const int tenth = Digits(text, d + 7, 1);
        if (tenth < 0) return std::nullopt;
        s += tenth / 10.0;
    }
    const double angle = degrees + (minutes + s / 60) / 60;
    const double limit = degreeDigits == 2 ? 90.0 : 180.0;
    // Tested on the sum, so 90 degrees exactly passes while 90 degrees and one second is refused.
    if (!(angle <= limit)) return std::nullopt;
    return angle;
}

}  // namespace vantrel
