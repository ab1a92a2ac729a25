#pragma once
// The red/blue stereo picture of the 2D map picture ("Visão estereoscópica (Vermelho e Azul)"),
// drawn by the support library into a new picture window, and the pair of cursor marks (red and
// cyan) that shows a point at a depth on such a picture.
#include <string>

namespace vantrel {

class frmPic;

// The marked point (picture pixels) and the separation of the two marks (pixels), shared by every
// stereo picture of the run; 0 at start.
struct StereoMarkState {
    float x = 0, y = 0, parallax = 0;
};
extern StereoMarkState StereoMarks;

// The parallax scale of a colour scale from minElev to maxElev: 10 / max(1, |max - min|) pixels a metre.
float StereoScale(float minElev, float maxElev);
// True for a stereo picture window: its Source begins with "stereo" in any case.
bool IsStereoPicture(const frmPic& window);

// Makes the stereo picture of the map picture (FindMapPicture) in a new picture window, as task 12
// with progress and Stop; without a map picture no window is made.
void StereoPicture();

// Places the marks on a stereo picture: at (x, y) (relative: moved by it, the parallax changed by
// parallaxStep within -10 .. 30); on any other window they are hidden.
void MoveStereoMarks(frmPic& window, float x, float y, float parallaxStep, bool relative);

}  // namespace vantrel
