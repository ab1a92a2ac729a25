// The model's vector paths against its plain loops: the horizon scan (chosen path, portable lanes,
// plain loop) and delta h of the loss at every point (portable, AVX2, AVX-512, alone or after a
// previous prefix). Input: byte 0 the spacing, byte 1 the terminals' heights, then 16-bit
// altitudes. Invariant: every path gives the same bits.
#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "vnwdlx32/itm/itm_deltah.h"
#include "vnwdlx32/itm/itm_horizon.h"

using namespace vantrel;
using namespace vantrel::itm::detail;

namespace {
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const Horizons& a, const Horizons& b) {
    return Same(a.theta1, b.theta1) && Same(a.theta2, b.theta2) && Same(a.dL1, b.dL1) && Same(a.dL2, b.dL2) &&
           a.clear == b.clear;
}
}  // namespace

VANTREL_FUZZ_TARGET(model_paths) {
    if (size < 6) return;
    static const double kSpacings[8] = {100.0, 30.0, 100.0 + 1.0 / 3.0, 12.345678, 0.1, 90.0, 1.0, 9007199254740.0};
    const double dx = kSpacings[data[0] & 7];
    const double twoAe = (data[0] & 8) ? 2.0 * 4.1e5 : 2.0 * 8.5e6;
    const int n = static_cast<int>((size - 2) / 2) - 1;
    if (n < 1) return;
    std::vector<double> e(static_cast<size_t>(n) + 1);
    for (int k = 0; k <= n; ++k) {
        int16_t v = 0;
        std::memcpy(&v, data + 2 + 2 * k, 2);
        e[static_cast<size_t>(k)] = v;
    }
    const double d = n * dx;
    const double z1 = e[0] + (data[1] & 15) * 7.0, z2 = e[static_cast<size_t>(n)] + (data[1] >> 4) * 13.0;
    const Horizons plain = HorizonScanScalar(e.data(), n, dx, d, z1, z2, twoAe);
    fuzz::Check(Same(HorizonScan(e.data(), n, dx, d, z1, z2, twoAe), plain), "the chosen horizon scan gives the loop's bits");
    fuzz::Check(Same(HorizonScanLanes(e.data(), n, dx, d, z1, z2, twoAe), plain), "the lanes give the loop's bits");

    // Delta h over the middle of the path, every path against the portable one.
    const double sa = d * (data[1] & 3) / 10.0, sb = d - d * ((data[1] >> 2) & 3) / 10.0;
    std::vector<double> buf(kDeltaHScratch);
    DeltaHState fresh;
    const double portable = DeltaHPoints(e.data(), n, dx, sa, sb, fresh, buf.data(), false, false);
    fuzz::Trace("n " + std::to_string(n) + ", delta h " + std::to_string(portable));
    const bool avx2 = CpuHasAvx2(), avx512 = avx2 && CpuHasAvx512();
    for (const bool alone : {true, false}) {
        DeltaHState st;
        if (!alone) {
            // A previous prefix's quantiles as the starting guess: the result does not depend on them.
            DeltaHPoints(e.data(), n > 2 ? n - 1 : n, dx, sa, sb * 0.9, st, buf.data(), false, false);
        }
        DeltaHState s0 = st, s1 = st, s2 = st;
        fuzz::Check(Same(DeltaHPoints(e.data(), n, dx, sa, sb, s0, buf.data(), false, false), portable),
                    "delta h does not depend on the previous quantiles");
        if (avx2)
            fuzz::Check(Same(DeltaHPoints(e.data(), n, dx, sa, sb, s1, buf.data(), true, false), portable),
                        "delta h on AVX2 gives the portable bits");
        if (avx512)
            fuzz::Check(Same(DeltaHPoints(e.data(), n, dx, sa, sb, s2, buf.data(), true, true), portable),
                        "delta h on AVX-512 gives the portable bits");
    }
}
