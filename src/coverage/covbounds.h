#pragma once
// The level bounds of a coverage in its four units (0 S-meter reading, 1 dBm, 2 microvolts at the
// receiver input, stored as dBm, 3 dBuV/m): clamping and storing the typed bounds when a coverage
// starts, automatic bounds from the receiver threshold, the eleven rainbow levels that label the
// colour scale, the bounds shown again when the unit changes, and the live ranges of the boxes.
#include <cstdint>
#include <string>

namespace vantrel {

// dBm of a level in microvolts over 50 ohms: 20 log10(uV) - 107; and back.
double MicrovoltsToDbm(double microvolts);
double DbmToMicrovolts(double dbm);

// What a coverage start makes of the typed bounds.
struct StoredBounds {
    float low = 0, high = 0;           // CovLevelLow, CovLevelHigh (stored form of the unit)
    double pairLow = 0, pairHigh = 0;  // the pair the rainbow levels are built from
};
// typedLow / typedHigh as read from the boxes (no number: 0); automatic bounds (codes 1 and 2
// only, when autoBounds) put the lower bound at rxThresholdDbm and keep the span, not clamped
// again. The pair is the typed numbers, or the automatic bounds in the display unit.
StoredBounds BoundsAtRun(double typedLow, double typedHigh, int16_t unitCode, bool autoBounds, float rxThresholdDbm);

// Fills RainbowLevels 0..10 from the pair in the display unit of the code: microvolts
// logarithmic, rounded to 2 decimals; other codes linear, rounded to 1 decimal when atRun (a
// coverage start), unrounded otherwise (before the colour scale window). Halves to even. An entry
// that cannot be computed (microvolts with a bound of 0 or less) keeps its value.
void BuildRainbowLevels(double low, double high, int16_t unitCode, bool atRun);

// The texts of the bound boxes for a unit, derived from the stored bounds.
struct BoundTexts {
    std::string low, high;
};
BoundTexts ShownBounds(float storedLow, float storedHigh, int16_t unitCode);

// The live ranges of the two boxes for a unit and the values they hold now.
struct BoundRanges {
    double lowMin = 0, lowMax = 0, highMin = 0, highMax = 0;
};
BoundRanges LiveBoundRanges(int16_t unitCode, double lower, double upper);

}  // namespace vantrel
