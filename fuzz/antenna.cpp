// Antenna pattern files (.ant), loaded by name from the antenna folder as the link and coverage
// computations do. Whatever the file holds, every gain read from the pattern is a finite number.
#include "fuzz.h"

#include <cmath>

#include "network/antenna.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(antenna) {
    AntennaFolder = fuzz::FreshFolder("ant") + "/";
    fuzz::WriteInput(data, size, "ant/fuzz.ant");
    InitAntennaCache();
    const int16_t slot = LoadAntennaPattern("fuzz.ant");
    fuzz::Check(slot >= 0 && slot <= kPatternSlots, "slot within the cache");
    for (double a : {0.0, 0.5, 45.25, 90.0, 179.9, 359.5, 360.0}) {
        fuzz::Check(std::isfinite(PatternGainH(a, slot)), "horizontal gain finite");
        fuzz::Check(std::isfinite(PatternGainV(a, slot)), "vertical gain finite");
    }
    for (float az : {0.0f, 33.0f, 271.5f})
        fuzz::Check(std::isfinite(AntennaGain(az, -5.0f, 10.0f, 2.0f, slot)), "turned gain finite");
}
