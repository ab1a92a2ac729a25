// Level bounds, automatic bounds, rainbow levels and the shown bounds of the coverage dialogs.
#include "coverage/covbounds.h"

#include <algorithm>
#include <cmath>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "pictures/mapcolors.h"

namespace vantrel {

namespace {

// Turns the bounds typed for a coverage into stored levels and back into box texts. BoundsAtRun
// clamps the typed pair and keeps two forms: the stored one, dBm for microvolts, and the display
// pair that BuildRainbowLevels spreads over the global RainbowLevels. ShownBounds goes the other
// way, and LiveBoundRanges keeps the two boxes from crossing.
double Limit(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

}  // namespace

double MicrovoltsToDbm(double microvolts) { return 20 * std::log(microvolts) / std::log(10.0) - 107; }

double DbmToMicrovolts(double dbm) { return std::exp((dbm + 107) / 20 * std::log(10.0)); }

StoredBounds BoundsAtRun(double typedLow, double typedHigh, int16_t unitCode, bool autoBounds, float rxThresholdDbm) {
    StoredBounds b;
    b.pairLow = typedLow;
    b.pairHigh = typedHigh;
    double low = typedLow, high = typedHigh;
    switch (unitCode) {
    case 0:
        low = Limit(low, 1, 60);
        high = Limit(high, 1, 60);
        break;
    case 2:
        // The inner limit keeps the logarithm defined: 0 typed becomes 1e-20 uV, or -507 dBm,
        // which the outer limit lifts to -200. 1 uV gives -107 dBm.
        low = Limit(MicrovoltsToDbm(Limit(low, 1e-20, 1e20)), -200, -10);
        high = Limit(MicrovoltsToDbm(Limit(high, 1e-20, 1e20)), -200, -10);
        break;
    case 3:
        low = Limit(low, -9, 200);
        high = Limit(high, -9, 200);
        break;
    default:
        low = Limit(low, -200, -10);
        high = Limit(high, -200, -10);
        break;
    }
    b.low = static_cast<float>(low);
    b.high = static_cast<float>(high);
    if (autoBounds && (unitCode == 1 || unitCode == 2)) {
        // The span is taken after clamping, so -107 and -67 with a threshold of -110 become -110
        // and -70.
        const float span = b.high - b.low;
        b.low = rxThresholdDbm;
        b.high = rxThresholdDbm + span;
        b.pairLow = unitCode == 2 ? DbmToMicrovolts(b.low) : b.low;
        b.pairHigh = unitCode == 2 ? DbmToMicrovolts(b.high) : b.high;
    }
    return b;
}

void BuildRainbowLevels(double low, double high, int16_t unitCode, bool atRun) {
    for (int i = 0; i <= 10; ++i) {
        double v = 0;
        if (unitCode == 2) {
            // Equal ratios per step: 1 to 100 uV puts 10 uV at entry 5.
            v = Round(low * std::pow(10.0, std::log10(high / low) * i / 10), 2);
        } else {
            v = low + (high - low) * i / 10;
            if (atRun) v = Round(v, 1);
        }
        if (std::isfinite(v)) RainbowLevels[static_cast<size_t>(i)] = static_cast<float>(v);
    }
}

BoundTexts ShownBounds(float storedLow, float storedHigh, int16_t unitCode) {
    // Shown for codes 1 and 2 when the stored lower bound is not negative, as an S-meter reading
    // would be.
    double dbmLow = -107, dbmHigh = -67;
    if (storedLow < 0) {
        dbmLow = Limit(storedLow, -200, -10);
        dbmHigh = std::max(dbmLow, std::min(-10.0, static_cast<double>(storedHigh)));
    }
    double lower = 0, upper = 0;
    std::string pattern = "0";
    switch (unitCode) {
    case 0:
        if (storedLow > 0) {
            lower = Limit(storedLow, 1, 60);
            upper = std::max(lower, std::min(60.0, static_cast<double>(storedHigh)));
        } else {
            lower = 1;
            upper = 40;
        }
        break;
    case 1:
        lower = dbmLow;
        upper = dbmHigh;
        pattern = "0.0";
        break;
    case 2:
        lower = DbmToMicrovolts(dbmLow);
        upper = DbmToMicrovolts(dbmHigh);
        pattern = "0.0000";
        break;
    case 3:
        // A stored -107 must come from a dBm unit, so 50 to 200 is shown instead; code 3 itself
        // stores nothing below -9.
        if (storedLow > -10) {
            lower = Limit(storedLow, -9, 200);
            upper = std::max(lower, std::min(200.0, static_cast<double>(storedHigh)));
        } else {
            lower = 50;
            upper = 200;
        }
        break;
    default:
        return {};
    }
    return {FormatSigned(lower, pattern), FormatSigned(upper, pattern)};
}

BoundRanges LiveBoundRanges(int16_t unitCode, double lower, double upper) {
    // Each box stops one step short of the other: with -107 and -67 dBm the lower box ends at
    // -67.1 and the upper one starts at -106.9.
    switch (unitCode) {
    case 0: return {1, upper - 0.1, lower + 0.1, 60};
    case 2: return {1e-20, upper - 0.0001, lower + 0.0001, 1e20};
    case 3: return {-9, upper - 0.1, lower + 0.1, 200};
    default: return {-200, upper - 0.1, lower + 0.1, -10};
    }
}

}  // namespace vantrel
