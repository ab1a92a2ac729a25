/*
 * Turns the three style bytes and a pair's two link status values into a line class or a KML
 * colour. PairLinkClass walks the visible networks, classes the pair in each with NetLinkClass and
 * folds the results with CombineLinkClass; LinkClassStyle then gives the look for that class.
 * KmlLinkColour stands apart from the classes and has its own bounds. Nothing is stored between
 * calls, but PairLinkClass reads the open network's Nets.
 */
#include "network/netstyle.h"

#include <algorithm>

namespace vantrel {

NetStyleBits DecodeNetStyle(const std::array<uint8_t, 3>& style) {
    NetStyleBits s;
    s.red = (style[0] & 0x80) != 0;
    s.yellow = (style[1] & 0x80) != 0;
    s.green = (style[2] & 0x80) != 0;
    s.t0 = style[0] & 0x7F;
    s.t1 = style[1] & 0x7F;
    s.outline = (style[2] & 0x01) != 0;
    return s;
}

const LinkClassLook& LinkClassStyle(int cls) {
    // Colours as red + 256 green + 65536 blue.
    static const LinkClassLook looks[7] = {
        {0x000000, 0x000000, false, 1, 3},
        {0x0000FF, 0x0000C8, false, 2, 3},   // 1 red solid: 255,0,0 over 200,0,0
        {0x0000FF, 0x00003C, true, 1, 3},    // 2 red dotted over 60,0,0
        {0x00FFFF, 0x003C50, true, 1, 3},    // 3 yellow dotted over 80,60,0
        {0x00FF00, 0x003C00, true, 1, 3},    // 4 green dotted over 0,60,0
        {0x00FF00, 0x003C00, false, 1, 3},   // 5 green solid
        {0x00FF00, 0x003C00, false, 2, 4},   // 6 green solid wide
    };
    return looks[(cls >= 1 && cls <= 6) ? cls : 0];
}

int NetLinkClass(const NetStyleBits& style, bool clusterRelay, uint8_t direct, uint8_t relay) {
    if (direct == 0) return 0;
    if (clusterRelay) {
        if (relay == 0) return style.red ? 2 : 0;
        if (!style.green) return 0;
        // 49 gives 5; values from 1 to 48 are held at 4, so a pair with many relays stays green.
        return std::clamp(int(relay) - 44, 4, 6);
    }
    const int d = direct;
    if (d < style.t0) {
        if (!style.red) return 0;
        // With t0 = 47, 44 to 46 give class 2 and 43 or less class 1.
        return d > style.t0 - 4 ? 2 : 1;
    }
    if (d < style.t1) return style.yellow ? 3 : 0;
    // Three dB per class: with t1 = 53, 53 to 55 give 4, 56 to 58 give 5 and 59 upwards 6.
    return style.green ? 4 + std::min(2, (d - style.t1) / 3) : 0;
}

int CombineLinkClass(int running, int netClass) {
    if (netClass <= 0) return running;
    if (running <= 0) return netClass;
    return std::min(running, netClass);
}

int PairLinkClass(const LinkStatusTable& status, const NetStyleBits& style, int16_t a, int16_t b) {
    int cls = 0;
    // Entry 0 of Nets is unused; an empty Nets gives -1 and the loop does not run.
    const int nets = std::min(static_cast<int>(Nets.size()) - 1, status.Nets());
    for (int n = 1; n <= nets; ++n) {
        const NetRecord& net = Nets[static_cast<size_t>(n)];
        if (net.Flags < NetVisibleFlag) continue;
        if (!status.InRange(n, a, b) || !status.InRange(n, b, a)) continue;
        // The halves are told apart by index order alone, so calling with a > b would swap direct
        // and relay.
        const uint8_t d = status.Get(n, b, a);
        if (d == 0) continue;
        const bool clusterRelay = (net.Flags & 0xFF) == 2 && net.MaxHops >= 1;
        const uint8_t c = clusterRelay ? status.Get(n, a, b) : 0;
        cls = CombineLinkClass(cls, NetLinkClass(style, clusterRelay, d, c));
    }
    return cls;
}

std::string KmlLinkColour(const NetStyleBits& style, int reportMode, uint8_t direct, uint8_t relay) {
    enum { Red, Yellow, Green } row;
    if (reportMode == 1) {
        row = relay >= 50 ? Green : relay >= 1 ? Yellow : Red;
    } else {
        const int d = direct;
        row = d >= style.t1 ? Green : (d > style.t0 ? Yellow : Red);
        // t0 >= t1 leaves no yellow band; the red row still takes t0 itself.
        if (d <= style.t0) row = Red;
    }
    switch (row) {
    case Green: return style.green ? "00FF00" : "";
    case Yellow: return style.yellow ? "00FFFF" : "";
    default: return style.red ? "0000FF" : "";
    }
}

}  // namespace vantrel
