#pragma once
// Land-cover classes: names, colours, clutter heights and densities, and the four land-cover
// constants handed to the Longley-Rice call.
#include <array>
#include <cstdint>
#include <string>

namespace vantrel {

extern std::array<std::string, 16> LandCoverNames;   // language texts; 15 empty
extern std::array<uint32_t, 16> LandCoverColors;     // red + 256 green + 65536 blue; 15 stays 0
extern std::array<double, 16> ClutterHeight;         // m per class
extern std::array<double, 16> ClutterDensity;        // fraction per class (1 = 100 %)
extern int32_t LandCoverK;
extern double LandCoverM, LandCoverX, LandCoverY;
extern std::string LandHeightPath;                   // land-cover heights file (setting LandHeightFile)

// Fills the names and colours of classes 0..14 (all colours cleared first).
void InitLandCoverClasses();
// Clutter height (m) of a class 0..15; -1 resets the tables to the defaults, any other negative
// resets and reads LandHeightPath; the first call of the run also resets and reads.
float GetClutterHeight(int cls);
// Fill colour of a class; white for 15 and above.
uint32_t GetLandCoverColor(int cls);
// Forgets that the tables were initialised (the next query reloads them).
void ResetLandCoverState();

}  // namespace vantrel
