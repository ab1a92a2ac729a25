// The fixed elevation threshold file fix_elev_thr.dat of the program folder, read as the start-up
// reads it. The threshold is a finite number.
#include "fuzz.h"

#include <cmath>

#include "core/paths.h"
#include "vnwbra/startup.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(fix_elev_thr) {
    const std::string path = fuzz::WriteInput(data, size, "fix_elev_thr.dat");
    const float v = FixedElevThresholdFrom(ReadWholeFile(path));
    fuzz::Check(std::isfinite(v), "the threshold is not a finite number");
}
