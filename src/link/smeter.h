#pragma once
// S-meter readings of received levels.
#include <cstdint>

namespace vantrel {

// S9 level in microvolts (0: the scale is tied to the receiver threshold) and S-unit width in dB,
// below 30 MHz (settings SU1, SU2) and from 30 MHz (SU3, SU4).
extern float SUnitRefLow, SUnitStepLow, SUnitRefHigh, SUnitStepHigh;

// S-meter reading: 0..9 S-units, 10..60 dB over S9 in tens. levelDbm and levelRel (dB over the
// receiver threshold) are the same level; frequency in MHz chooses the band. A zero step setting
// becomes 6 dB (below 30 MHz) or 3 dB and stays so. A level that is no finite number reads 0.
int16_t SUnitValue(float levelDbm, float levelRel, float frequency);

}  // namespace vantrel
