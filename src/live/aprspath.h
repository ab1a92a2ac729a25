#pragma once
// The way a heard APRS packet travelled, drawn on the two-dimensional map pictures: the station
// and the digipeaters and gateways of its path that the program knows (as units of the network or
// as heard stations), a ring around each and lines joining consecutive located ones. Each drawn
// path replaces the previous one on the pictures it reaches.
#include <array>
#include <cstdint>
#include <string>

namespace vantrel {

// One node of a path: node 0 is the station, nodes 1..8 the elements of its path in order.
struct PathNode {
    float longitude = 0, latitude = 0;  // degrees; both 0: the node has no position
    int16_t unit = 0;                   // the unit standing for the node, 0 when none
    std::string name;                   // the call, when found among the heard stations only
    bool used = false;                  // the packet went through this node
};
constexpr int kPathNodeCount = 9;
using AprsPathNodes = std::array<PathNode, kPathNodeCount>;

// Colours of the drawing (program colours, red + 256 green + 65536 blue).
constexpr uint32_t kPathUsedColour = 0x0080FF80u;     // RGB(128, 255, 128)
constexpr uint32_t kPathUnusedColour = 0x0080FFFFu;   // RGB(255, 255, 128)
constexpr int kPathRingRadius = 25;                   // pixels

// Reads the path after the first "Via " of a header text into nodes 1..8; node 0 becomes the
// station (unit at lon, lat), used unless a "*" marks a digipeater. A call is looked up among the
// units by name, then among the heard stations (exact name); one found nowhere, and an empty one,
// leave its node at 0, 0. Elements past node 8 are read and dropped. False (nodes left as they
// were) when the header holds no "Via ".
bool ParseAprsPath(const std::string& header, int16_t unit, float lon, float lat, AprsPathNodes& nodes);

// Draws the nodes on every open picture window of kind 1 or 2 that is not a stereo picture, in
// window order: the clean map restored before its first node that lies on it, rings, name boxes
// and lines; the information label kept in front; then the node units drawn over the path.
void DrawAprsPath(const AprsPathNodes& nodes);

// The path display of a decoded station standing for unit at lon, lat: with bit 1 of AprsMode
// set, the path of the header text read and drawn (without it, not even read).
void ShowAprsPath(const std::string& header, int16_t unit, float lon, float lat);

}  // namespace vantrel
