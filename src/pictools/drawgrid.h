#pragma once
// The latitude-longitude and locator grids drawn on a map picture: parallels and meridians at the
// chosen spacing (bold ones 2 pixels wide), latitude labels along the left edge (or the middle),
// longitude labels turned a quarter turn along the top edge (or the middle), then the keep
// question "grade".
#include <cstdint>

namespace vantrel {

class frmPic;

namespace gridopt {
constexpr int16_t Labels = 1, Transparent = 2;
}

// Draws on pic (kinds 1 and 2 only; others: nothing, no task) with spacing index 0..6 (see
// GridSpacingAt), the grid colour and the options word. Runs as task 1: Stop or Esc ends it after
// a line or label, keeping what was drawn, without the keep question.
void DrawGrid(frmPic& pic, float index, uint32_t colour, int16_t options);

}  // namespace vantrel
