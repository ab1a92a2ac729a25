// The one choice of vector path: the override and its fall-backs, the table by processor kind,
// and the model's single call and loss at every point giving the same bits on every path this
// processor has, whichever is chosen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/simdpath.h"

namespace vantrel {
namespace {

using simd::SimdPath;

TEST(SimdPath, TheOverrideAndItsFallBacks) {
    struct Case {
        const char* override;
        SimdPath widest, table, expected;
        bool told;
    };
    const Case cases[] = {
        {nullptr, SimdPath::Avx512, SimdPath::Avx2, SimdPath::Avx2, false},
        {"", SimdPath::Avx512, SimdPath::Avx512, SimdPath::Avx512, false},
        {"portable", SimdPath::Avx512, SimdPath::Avx2, SimdPath::Portable, false},
        {"AVX2", SimdPath::Avx512, SimdPath::Avx512, SimdPath::Avx2, false},
        {"avx512", SimdPath::Avx512, SimdPath::Avx2, SimdPath::Avx512, false},
        {"avx512", SimdPath::Avx2, SimdPath::Avx2, SimdPath::Avx2, true},        // the processor lacks it
        {"avx2", SimdPath::Portable, SimdPath::Portable, SimdPath::Portable, true},
        {"sse", SimdPath::Avx512, SimdPath::Avx2, SimdPath::Avx2, true},          // no such path
        {"avx 2", SimdPath::Avx2, SimdPath::Avx2, SimdPath::Avx2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.override ? c.override : "(none)");
        std::string notice;
        EXPECT_EQ(simd::ResolveSimdPath(c.override, c.widest, c.table, &notice), c.expected);
        EXPECT_EQ(!notice.empty(), c.told) << notice;
        if (c.told) {
            EXPECT_EQ(notice.rfind("Vantrel: VANTREL_SIMD=", 0), 0u) << notice;
        }
    }
}

TEST(SimdPath, TheTableByProcessorKind) {
    EXPECT_EQ(simd::TableSimdPath("amd", SimdPath::Avx512), SimdPath::Avx512);
    EXPECT_EQ(simd::TableSimdPath("intel", SimdPath::Avx512), SimdPath::Avx2);
    EXPECT_EQ(simd::TableSimdPath("", SimdPath::Avx512), SimdPath::Avx2);
    EXPECT_EQ(simd::TableSimdPath("intel", SimdPath::Avx2), SimdPath::Avx2);
    EXPECT_EQ(simd::TableSimdPath("amd", SimdPath::Portable), SimdPath::Portable);
    // The process's own choice never passes the processor's widest path.
    EXPECT_LE(static_cast<int>(simd::ChosenSimdPath()), static_cast<int>(simd::WidestSimdPath()));
    simd::ForceSimdPath(2);
    EXPECT_EQ(simd::ChosenSimdPath(), simd::WidestSimdPath());
    simd::ForceSimdPath(-1);
}

// Hills, flat ground and the sea, with a NaN point: the single call and every prefix's loss give
// the same bits on every path the processor has.
TEST(SimdPath, EveryPathGivesTheSameBits) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::vector<double>> profiles;
    for (const int np : {2, 7, 200, 1000, 2000}) {
        std::vector<double> hills(np + 1), flat(np + 1, 120.0), sea(np + 1, 0.0);
        for (int k = 0; k <= np; ++k) hills[k] = 300 + 150 * std::sin(k * 0.013) + 40 * u(rng);
        profiles.push_back(hills);
        profiles.push_back(flat);
        profiles.push_back(sea);
    }
    profiles.back()[profiles.back().size() / 2] = std::nan("");
    itm::Inputs in;
    in.heightTxM = 30;
    in.heightRxM = 10;
    in.freqMHz = 450;
    const int widest = static_cast<int>(simd::WidestSimdPath());
    for (size_t p = 0; p < profiles.size(); ++p) {
        const std::vector<double>& e = profiles[p];
        const int np = static_cast<int>(e.size()) - 1;
        std::vector<uint64_t> first;
        for (int path = 0; path <= widest; ++path) {
            SCOPED_TRACE("profile " + std::to_string(p) + ", path " + simd::SimdPathName(static_cast<SimdPath>(path)));
            simd::ForceSimdPath(path);
            itm::Result r;
            itm::ItmP2P(in, e.data(), np, 90.0, r);
            std::vector<double> loss(static_cast<size_t>(np) + 1);
            itm::PointsWorkspace ws;
            itm::ItmP2PPoints(in, e.data(), np, 90.0, ws, {loss.data(), nullptr, nullptr, nullptr, nullptr});
            std::vector<uint64_t> bits;
            uint64_t b = 0;
            std::memcpy(&b, &r.lossDb, sizeof b);
            bits.push_back(b);
            for (double l : loss) {
                std::memcpy(&b, &l, sizeof b);
                bits.push_back(b);
            }
            if (path == 0) {
                first = bits;
            } else {
                EXPECT_EQ(bits, first);
            }
        }
        simd::ForceSimdPath(-1);
    }
}

}  // namespace
}  // namespace vantrel
