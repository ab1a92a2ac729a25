#pragma once
// The fields of the status-bar cursor readout (setting CursLabel): bit 0 latitude and longitude in
// degrees, minutes and seconds, bit 1 the position in the chosen grid, bit 2 the pixel position
// ("X Y"), bit 3 the altitude, bit 4 the land-cover class; bit 5 marks a value written by the
// coordinate options window.
#include <array>
#include <cstdint>

#include "core/startsettings.h"

namespace vantrel {

// The working value (the start-up reads it into CursLabel: default 61, bits 3, 4 and 5 added to a
// stored value without bit 5).
inline int16_t& CursorFields = CursLabel;

inline constexpr int16_t kCursorFieldsMarker = 32;
inline constexpr int16_t kDefaultCursorFields = 61;

// The value for the five field check boxes: the sum of 2^i over the checked ones, plus 32.
inline int16_t CursorFieldsFromChecks(const std::array<bool, 5>& checked) {
    int v = kCursorFieldsMarker;
    for (int i = 0; i < 5; ++i)
        if (checked[static_cast<size_t>(i)]) v += 1 << i;
    return static_cast<int16_t>(v);
}

}  // namespace vantrel
