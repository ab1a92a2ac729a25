#pragma once
// Rounding of altitudes to a tenth or a hundredth of a metre without a division.
#include <cmath>

#include "core/oldsem.h"

namespace vantrel {

// Round(e, decimals) of a float, as a float, with a product by 10^-decimals (`inverse`) in place of
// the division by 10^decimals (`scale`). e * scale is exact in a double (24 bits and 4 or 7). For a
// whole k of magnitude below `limit` the product k * inverse lies within two double units of
// k / scale, and no float rounding boundary lies that close to k / scale (such a quotient is a
// boundary only when it is a multiple of 1/2 with 25 significant bits): the same float as the
// division. The tests check every k of the tenths' and the hundredths' ranges. Past the limit (and
// for what is not finite), Round itself.
inline float RoundFloatByProduct(float e, int decimals, double scale, double inverse, double limit) {
    constexpr double kTwo52 = 4503599627370496.0;
    const double s = static_cast<double>(e) * scale;
    const double a = std::fabs(s);
    if (!(a < limit)) return static_cast<float>(Round(static_cast<double>(e), decimals));
    const double k = std::copysign((a + kTwo52) - kTwo52, s);
    return static_cast<float>(k * inverse);
}

}  // namespace vantrel
