#pragma once
// The UTM grid drawn over a picture window: the lines of the centre zone's grid at 100 m, 1 km,
// 10 km or a spacing of the user's, then the azimuth of grid north and the keep question.
#include <cstdint>
#include <functional>

#include "geo/utmgrid.h"

namespace vantrel {

class frmPic;
class PictureBox;

// Draws the grid on pic (kinds 0..2; kinds 3 and 4, a picture without a centre position or with
// corners that are no numbers: nothing, silently). mode 0 100 m, 1 1 km, 2 10 km, 3 spacingM
// (2 .. 1 000 000 m); colour the program colour of the lines. Runs as task 1: Stop or Esc ends it
// between two lines, keeping the lines drawn, with no message and no keep question.
void DrawUtmGrid(frmPic& pic, int mode, uint32_t colour, float spacingM);

// The lines of a plan (UtmGridLines: polylines on the projection) on box in its current draw
// state: northward lines west to east, then eastward lines south to north. goOn is asked after
// every line (false stops: the result is then false). With skipRepeats a line whose device points
// all equal the previous line's is not drawn again (the same pixels); false draws every line.
bool DrawUtmGridLines(PictureBox& box, const UtmGridPlan& plan, uint32_t colour, const std::function<bool()>& goOn,
                      bool skipRepeats = true);

}  // namespace vantrel
