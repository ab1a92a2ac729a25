// The Longley-Rice entry with a hostile record: the input's first 240 bytes are the propagation
// record as handed to the library (any field finite, infinite, NaN or out of range), byte 240
// chooses whether 32 doubles of clutter heights and densities follow (odd) or the defaults are
// used, then up to 64 doubles of the profile from its field [1] (intervals) on (the points beyond
// at 0 m), then the land-cover class bytes. The call ends (its loops are bounded), returns one of the model's codes
// and writes only inside the arrays it is given.
#include "longley_rice.h"

#include "terrain/landcover.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(longley_rice) {
    fuzz::LongleyRiceCall c;
    size_t at = std::min<size_t>(size, c.record.size());
    std::memcpy(c.record.data(), data, at);
    const bool ownClutter = at < size && (data[at] & 1) != 0;
    if (at < size) ++at;
    GetClutterHeight(-1);
    for (size_t k = 0; k < 16; ++k) {
        c.clutterHeight[k] = ClutterHeight[k];
        c.clutterDensity[k] = ClutterDensity[k];
    }
    if (ownClutter)
        for (size_t k = 0; k < 32 && at + 8 <= size; ++k, at += 8)
            std::memcpy(k < 16 ? &c.clutterHeight[k] : &c.clutterDensity[k - 16], data + at, 8);
    // A profile of two intervals of 100 m unless the input gives its own fields.
    c.profile[1] = 2;
    c.profile[2] = 100;
    for (size_t i = 1; i <= 64 && at + 8 <= size; ++i, at += 8) std::memcpy(&c.profile[i], data + at, 8);
    for (size_t i = 0; i < c.landCover.size() && at < size; ++i, ++at) c.landCover[i] = data[at];
    fuzz::RunLongleyRice(c);
}
