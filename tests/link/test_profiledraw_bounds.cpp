// The received-level line of the path profile at its colour bounds: with the network style's
// yellow bound at margin -3 dB and green at +3 dB, a margin exactly on the green bound is green,
// one exactly on the yellow bound is red, and the whole decibels between are yellow (the margin is
// truncated toward zero first).
#include <gtest/gtest.h>

#include <algorithm>

#include "link/linkbudget.h"
#include "link/linkdetails.h"
#include "link/profiledraw.h"
#include "link/propagation.h"
#include "linkfixture.h"
#include "network/nettables.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {
constexpr uint32_t kGreen = 0x00FF00, kYellow = 0x00FFFF, kRed = 0x0000FF;  // red in the low byte

int32_t FlatLossLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    PropagationRecord r = UnpackPropagation(rec);
    const int n = static_cast<int>(profile[1]);
    for (int i = 0; i <= n; ++i) pathLoss[3 + i] = 100;
    r.Loss = 100;
    r.LineOfSight = 1;
    const auto b = PackPropagation(r);
    std::copy(b.begin(), b.end(), rec);
    return 0;
}
}  // namespace

TEST(ProfileDrawBounds, MarginOnEachBoundTakesItsColour) {
    DefaultLinkSettings();
    SetLRnewOverride(&FlatLossLRnew);
    SetDeclinationSource([](double, double, double) { return 1000.0; });
    MakeMap(201, 20, [](int x, int) { return 100 + x % 3; }, [](int, int) { return 2; });
    TwoUnitNetwork(450);
    PlaceUnit(1, 40, 100);
    PlaceUnit(2, 160, 100);
    NetStyle = {static_cast<uint8_t>(128 | 47), static_cast<uint8_t>(128 | 53), 129};  // yellow above -3, green from +3
    PictureBox box;
    box.resize(685, 193);
    const int n = DrawPathProfile(box, 1, 2, 1);
    ASSERT_GT(n, 2);
    struct Case {
        const char* what;
        double marginDb;
        uint32_t colour;
    };
    const Case cases[] = {
        {"exactly on the green bound", 3, kGreen},
        {"above the green bound", 10.5, kGreen},
        {"just under the green bound (truncated to 2)", 2.999, kYellow},
        {"zero margin", 0, kYellow},
        {"a whole decibel over the yellow bound", -2, kYellow},
        {"just over the yellow bound (truncated to -2)", -2.999, kYellow},
        {"exactly on the yellow bound", -3, kRed},
        {"below the yellow bound", -20, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The level a receiver at the far end gets (isotropic antennas: the nominal gain).
        for (int i = 0; i <= n; ++i) PathLoss[static_cast<size_t>(3 + i)] = NominalSystemGainAB - c.marginDb;
        EXPECT_EQ(PaintPathProfile(box, 1, 2, 1, n), c.colour);
    }
    SetDeclinationSource(nullptr);
    DefaultLinkSettings();
}
