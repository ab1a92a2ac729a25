#pragma once
// Distance rings, radials and distance labels drawn on a map picture around the cursor or around
// units of the network: lines of constant great-circle distance, then the keep question "anéis".
#include <cstdint>

namespace vantrel {

class frmPic;

// Bits of the options word.
namespace ringopt {
constexpr int16_t Labels = 1, Transparent = 2, Radials = 4, Rings = 8;
}

// Draws on pic (kinds 1 and 2 only; others: nothing, no task) around the centres CurrentUnit
// names (0 the cursor, k unit k, -1 every unit with UnitCombFlags bit 0). unit: the length unit
// index 1..5; step in that unit (0 or less, or no number: nothing); maximum in that unit, 0 or
// less for none; colour: the ring colour of the cursor centre. Runs as task 1: Stop or Esc ends
// it after a ring or radial, keeping what was drawn, without the keep question.
void DrawRings(frmPic& pic, int16_t unit, float step, int16_t options, uint32_t colour, float maximum);

}  // namespace vantrel
