/*
 * Turns a received level into an S-meter reading by taking its distance in dB from S9, counted in
 * S-units up to S9 and in tens of dB above.
 */
#include "link/smeter.h"

#include <algorithm>
#include <cmath>

#include "core/oldsem.h"

namespace vantrel {

float SUnitRefLow = 0, SUnitStepLow = 6, SUnitRefHigh = 0, SUnitStepHigh = 3;

int16_t SUnitValue(float levelDbm, float levelRel, float frequency) {
    const bool low = frequency < 30;
    float& stepSetting = low ? SUnitStepLow : SUnitStepHigh;
    if (stepSetting == 0) stepSetting = low ? 6.f : 3.f;
    const float ref = low ? SUnitRefLow : SUnitRefHigh;
    const float step = stepSetting;
    // Without a reference S9 sits eight steps above the threshold, so a level at the threshold
    // reads 1. A reference of 50 microvolts puts S9 near -73 dBm.
    const float d = ref == 0 ? static_cast<float>(levelRel - 8 * step)
                             : static_cast<float>(levelDbm - (20 * std::log10(ref) - 107));
    if (!std::isfinite(d)) return 0;  // no level (a link not computed): no reading
    if (d < 5) {
        const double r = RoundHalfEven(static_cast<double>(d) / step + 9);
        return static_cast<int16_t>(std::clamp(r, 0.0, 9.0));
    }
    // At d = 5 half-even rounding gives 0, which the clamp lifts to 10.
    const double r = RoundHalfEven(static_cast<double>(d) / 10) * 10;
    return static_cast<int16_t>(std::clamp(r, 10.0, 60.0));
}

}  // namespace vantrel
