// Link details between two units of different radio systems: each direction's system gain takes
// the sender's power and the receiver's threshold, and "Pior recepção" comes from the smaller of
// the two gains, whichever direction that is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/lang.h"
#include "core/text.h"
#include "link/linkbudget.h"
#include "link/linkdetails.h"
#include "link/propagation.h"
#include "linkfixture.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {
double NoDeclination(double, double, double) { return 1000; }
}  // namespace

TEST(LinkDetailsSystems, WorstReceptionFromTheSmallerGain) {
    struct Case {
        const char* what;
        int16_t systemOfA;   // unit 1's system; unit 2 takes the other
        double gainBAminusAB;
    };
    // System 1: 10 W (40 dBm), threshold -107 dBm. System 2: 100 W (50 dBm), threshold -100 dBm.
    // A to B: P(A) - threshold(B); B to A: P(B) - threshold(A); line losses are the same sum.
    const Case cases[] = {
        {"A on the weaker transmitter", 1, (50 + 107) - (40 + 100)},
        {"A on the stronger transmitter", 2, (40 + 100) - (50 + 107)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoUnitNetwork(450, 2, 2);
        SetDeclinationSource(&NoDeclination);
        Systems[2] = Systems[1];
        Systems[2].Name = FixedWidthText("Outro", SystemNameWidth);
        Systems[2].TxPowerW = 100;
        Systems[2].RxThresholdDbm = -100;
        Systems[2].LineLossDb = 1.5f;
        SystemAntenna[2] = "";
        SystemLossPerM[2] = 0;
        NetSystem(1, 1) = c.systemOfA;
        NetSystem(1, 2) = static_cast<int16_t>(3 - c.systemOfA);
        AzimuthAB = 2;
        AzimuthBA = 182;
        SetLinkBudget(1, 2, 1);
        EXPECT_NEAR(SystemGainBA - SystemGainAB, c.gainBAminusAB, 1e-6);
        const double smaller = std::min(SystemGainAB, SystemGainBA);
        Propagation.Loss = smaller + 3.5;
        Propagation.Frequency = 450;
        PathProfile[1] = 500;
        PathProfile[2] = 100;
        BuildLinkDetails(1, 2, 1);
        const std::string text = LangToUtf8(LinkDetail4);
        EXPECT_NE(text.find("Pior recepção é 3.5 dB abaixo de sinal necessário a encontrar"), std::string::npos)
            << text;
        SetDeclinationSource(nullptr);
    }
}
