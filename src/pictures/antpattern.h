#pragma once
// One unit's horizontal antenna pattern drawn on a map picture, as the coverages and the radio
// link window show it.
#include <cstdint>
#include <string>

namespace vantrel {

class PictureBox;

// Draws the horizontal pattern of unit's antenna (patternFile turned to azimuth, degrees) as a
// polar outline around the unit's pixel on the box's picture window: radius R (60 pixels large,
// 30 small) at 0 dB, R/20 less a dB below, never below the centre; over a grey disc ANDed into the
// picture when background is set; black 3 pixels wide under yellow 1 pixel wide, with a centre
// circle of radius 1 (without outlined: the yellow outline alone, no centre circle). Nothing when
// the unit is outside the unit table or off the picture. Leaves the box with width 1, solid pen,
// copy mode, solid black fill and yellow drawing colour.
void DrawAntennaPattern(PictureBox& box, int16_t unit, const std::string& patternFile, float azimuth,
                        bool background, bool large, bool outlined = true);

}  // namespace vantrel
