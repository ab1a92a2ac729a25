#pragma once
// The detail texts of the radio link window's profile view: distance, true and magnetic azimuth,
// elevation angle; altitude variation; propagation mode and worst Fresnel clearance; frequency, the
// loss parts, total loss, the system gains both ways with their antennas, the worst reception and
// the variability percentages. Numbers show the regional decimal separator.
#include <array>
#include <cstdint>
#include <string>

#include "link/propagation.h"

namespace vantrel {

class PictureBox;

// The four detail texts of the last link (language texts; LinkDetail4 spans several lines, each
// after the first starting with a blank).
extern std::string LinkDetail1, LinkDetail2, LinkDetail3, LinkDetail4;
// Loss parts: 0 free space, 1 obstruction, 2 urban, 3 forest, 4 statistics; 5 is never written.
extern std::array<std::string, 6> LossTexts;

// Magnetic declination source of the details: degrees east at latitude, longitude (degrees) and
// altitude (m) for today, 1000 or more when unknown. Null restores the declination library.
using DeclinationSource = double (*)(double latDeg, double lonDeg, double altM);
void SetDeclinationSource(DeclinationSource source);

// Writes the texts from what the last link computation left (profile, budget, model, clearance)
// for units a and b in network net (0 or below: " Impossível mostrar detalhes" and three empty
// texts).
void BuildLinkDetails(int16_t unitA, int16_t unitB, int16_t net);

// Draws the path profile into box (DrawPathProfile); when a profile was made, sets the box's
// horizontal user scale to profile points (ScaleWidth 1.01 n from ScaleLeft -0.005 n) and writes
// the texts. Without a profile every text keeps its value. With endRecord the model's results for
// the whole link (total loss and its parts, propagation mode, horizons, warning) are taken from it
// into Propagation before the texts: the link's one end-to-end evaluation, while the picture and
// PathLoss keep the loss at every point.
void ComputeLinkDetails(PictureBox& box, int16_t unitA, int16_t unitB, int16_t net,
                        const PropagationRecord* endRecord = nullptr);

}  // namespace vantrel
