#pragma once
// Link quality classes of the network display: how the three NetStyle bytes and the link status
// halves of a pair give the colour, dash and width of the pair's line on the map pictures, and the
// colour of its line string in the network KML file.
#include <array>
#include <cstdint>
#include <string>

#include "network/nettables.h"

namespace vantrel {

// The NetStyle bytes taken apart: bit 7 of bytes 0, 1, 2 shows red, yellow, green links; the low
// seven bits of bytes 0 and 1 are t0 and t1, the lowest direct halves drawn yellow and green
// (direct half = 50 + margin dB); bit 0 of byte 2 draws a dark outline under every link.
struct NetStyleBits {
    bool red = true, yellow = true, green = true;
    int t0 = 47, t1 = 53;
    bool outline = true;
};
NetStyleBits DecodeNetStyle(const std::array<uint8_t, 3>& style);

// Look of a link class 1..6: line and outline colour (red + 256 green + 65536 blue), dotted or
// solid, line and outline widths in pixels (the outline is always solid).
struct LinkClassLook {
    uint32_t lineColour = 0;
    uint32_t outlineColour = 0;
    bool dotted = false;
    int lineWidth = 1;
    int outlineWidth = 3;
};
// The look of class cls (1..6); class 0 or out of range gives a default look (not drawn).
const LinkClassLook& LinkClassStyle(int cls);

// Class 0..6 (0: not drawn) of a pair in one network from its direct half d = LinkStatus(N, b, a)
// and relay half c = LinkStatus(N, a, b). A cluster network relaying (clusterRelay: topology 2 and
// MaxHops >= 1) is classed by c (50 direct 6, 49 one relay 5, 48 and below 4, 0 unreachable 2),
// any other by d against t0 and t1. A colour switched off gives 0. d = 0 (not evaluated) gives 0.
int NetLinkClass(const NetStyleBits& style, bool clusterRelay, uint8_t direct, uint8_t relay);

// Class of a pair over the networks evaluated for it: the worst (smallest) class above 0. A network
// whose class is 0 (its colour switched off) leaves the pair as the other networks class it, so
// the result does not depend on the order of the networks.
int CombineLinkClass(int running, int netClass);

// Class of units a < b over every visible network (Flags >= 256) of the open network's tables,
// reading status: 0 when no visible network evaluated the pair. Entries outside status count as 0.
int PairLinkClass(const LinkStatusTable& status, const NetStyleBits& style, int16_t a, int16_t b);

// Colour of a member pair a < b in network net for the KML file, "bbggrr" ("00FF00" green,
// "00FFFF" yellow, "0000FF" red), "" when the colour is switched off. reportMode 1 tests the relay
// half (50 or more green, 1..49 yellow, 0 red); any other the direct half (t1 or more green, above
// t0 and below t1 yellow, t0 or less red, 0 included).
std::string KmlLinkColour(const NetStyleBits& style, int reportMode, uint8_t direct, uint8_t relay);

}  // namespace vantrel
