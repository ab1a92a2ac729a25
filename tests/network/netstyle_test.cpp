#include <gtest/gtest.h>

#include "network/netstyle.h"
#include "network/nettables.h"

using namespace vantrel;

namespace {

const std::array<uint8_t, 3> kDefaults{175, 181, 129};

}  // namespace

TEST(NetStyle, DefaultsDecodeToAllColoursWithOutline) {
    const NetStyleBits s = DecodeNetStyle(kDefaults);
    EXPECT_TRUE(s.red && s.yellow && s.green && s.outline);
    EXPECT_EQ(s.t0, 47);
    EXPECT_EQ(s.t1, 53);
    const NetStyleBits off = DecodeNetStyle({47, 53, 0});
    EXPECT_FALSE(off.red || off.yellow || off.green || off.outline);
    EXPECT_EQ(off.t0, 47);
}

TEST(NetStyle, DirectHalfClassTableWithDefaults) {
    const NetStyleBits s = DecodeNetStyle(kDefaults);
    struct Case { int d, cls; } cases[] = {
        {1, 1}, {43, 1}, {44, 2}, {46, 2}, {47, 3}, {52, 3}, {53, 4}, {55, 4},
        {56, 5}, {58, 5}, {59, 6}, {60, 6}, {99, 6}, {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetLinkClass(s, false, uint8_t(c.d), 0), c.cls) << "direct half " << c.d;
}

TEST(NetStyle, SwitchedOffColoursGiveNoClass) {
    NetStyleBits s = DecodeNetStyle(kDefaults);
    s.red = false;
    EXPECT_EQ(NetLinkClass(s, false, 43, 0), 0);
    EXPECT_EQ(NetLinkClass(s, false, 45, 0), 0);
    EXPECT_EQ(NetLinkClass(s, false, 50, 0), 3);
    s.yellow = false;
    EXPECT_EQ(NetLinkClass(s, false, 50, 0), 0);
    s.green = false;
    EXPECT_EQ(NetLinkClass(s, false, 60, 0), 0);
}

TEST(NetStyle, ClusterRelayClassesByRelayHalf) {
    NetStyleBits s = DecodeNetStyle(kDefaults);
    struct Case { int c, cls; } cases[] = {{50, 6}, {49, 5}, {48, 4}, {45, 4}, {10, 4}, {0, 2}};
    for (const Case& c : cases) EXPECT_EQ(NetLinkClass(s, true, 30, uint8_t(c.c)), c.cls) << "relay half " << c.c;
    // The direct half still decides whether the pair was evaluated at all.
    EXPECT_EQ(NetLinkClass(s, true, 0, 50), 0);
    s.green = false;
    EXPECT_EQ(NetLinkClass(s, true, 30, 50), 0);
    s.red = false;
    EXPECT_EQ(NetLinkClass(s, true, 30, 0), 0);
}

TEST(NetStyle, LookTableOfTheClasses) {
    EXPECT_EQ(LinkClassStyle(1).lineColour, 0x0000FFu);
    EXPECT_EQ(LinkClassStyle(1).outlineColour, 200u);
    EXPECT_FALSE(LinkClassStyle(1).dotted);
    EXPECT_EQ(LinkClassStyle(1).lineWidth, 2);
    EXPECT_TRUE(LinkClassStyle(2).dotted);
    EXPECT_EQ(LinkClassStyle(3).lineColour, 0x00FFFFu);
    EXPECT_EQ(LinkClassStyle(3).outlineColour, 80u + 256u * 60u);
    EXPECT_TRUE(LinkClassStyle(4).dotted);
    EXPECT_FALSE(LinkClassStyle(5).dotted);
    EXPECT_EQ(LinkClassStyle(6).lineWidth, 2);
    EXPECT_EQ(LinkClassStyle(6).outlineWidth, 4);
    EXPECT_EQ(LinkClassStyle(6).outlineColour, 256u * 60u);
}

TEST(NetStyle, CombiningKeepsTheWorstEvaluatedClass) {
    EXPECT_EQ(CombineLinkClass(CombineLinkClass(0, 6), 3), 3);
    EXPECT_EQ(CombineLinkClass(CombineLinkClass(0, 3), 6), 3);
    // A network whose colour is switched off does not blank what another network classed, in
    // either order.
    EXPECT_EQ(CombineLinkClass(CombineLinkClass(0, 6), 0), 6);
    EXPECT_EQ(CombineLinkClass(CombineLinkClass(0, 0), 6), 6);
    EXPECT_EQ(CombineLinkClass(0, 0), 0);
}

TEST(NetStyle, PairClassOverTheVisibleNetworks) {
    InitNetTables(3, 3, 1);
    const NetStyleBits s = DecodeNetStyle(kDefaults);
    // Pair (1, 2): 6 in network 1, 3 in network 2; network 3 hidden with a red entry.
    LinkStatus.Set(1, 2, 1, 60);
    LinkStatus.Set(2, 2, 1, 50);
    LinkStatus.Set(3, 2, 1, 40);
    Nets[3].Flags = 0;
    EXPECT_EQ(PairLinkClass(LinkStatus, s, 1, 2), 3);
    // Not evaluated anywhere.
    EXPECT_EQ(PairLinkClass(LinkStatus, s, 1, 3), 0);
    // Cluster with relays in network 3 once visible: relay half 49 gives 5, the worst is still 3.
    Nets[3].Flags = NetVisibleFlag | 2;
    Nets[3].MaxHops = 2;
    LinkStatus.Set(3, 1, 2, 49);
    EXPECT_EQ(PairLinkClass(LinkStatus, s, 1, 2), 3);
    // A cluster network without relays is classed by its direct half (40: red solid).
    Nets[3].MaxHops = 0;
    EXPECT_EQ(PairLinkClass(LinkStatus, s, 1, 2), 1);
    // A status table smaller than the network tables reads as not evaluated.
    LinkStatusTable small;
    small.Create(1, 1);
    EXPECT_EQ(PairLinkClass(small, s, 1, 2), 0);
}

TEST(NetStyle, KmlColourRows) {
    const NetStyleBits s = DecodeNetStyle(kDefaults);
    struct Case { int mode, d, c; const char* colour; } cases[] = {
        {0, 53, 0, "00FF00"}, {0, 52, 0, "00FFFF"}, {0, 48, 0, "00FFFF"}, {0, 47, 0, "0000FF"},
        {0, 0, 0, "0000FF"}, {1, 30, 50, "00FF00"}, {1, 30, 49, "00FFFF"}, {1, 30, 1, "00FFFF"},
        {1, 60, 0, "0000FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KmlLinkColour(s, c.mode, uint8_t(c.d), uint8_t(c.c)), c.colour) << c.mode << " " << c.d << " " << c.c;
    NetStyleBits noRed = s;
    noRed.red = false;
    EXPECT_EQ(KmlLinkColour(noRed, 0, 40, 0), "");
}
