#pragma once
// The 3D picture of the map: every cell of the elevation grid a filled quadrilateral between the
// projections of its four grid points, coloured as the 2D map picture shows the cell, painted from
// the far side of the map to the near side so that nearer relief hides what lies behind it; with
// the eye over the map, from the edges toward the point under the eye, in four quarters.
#include <cstdint>

namespace vantrel {

class frmPic;

// Where an outer step of the painting starts and runs, for a line of sight of azimuth theta
// (degrees, 0..359) over a grid of W x H cells: the outer loop runs over rows or columns, each
// loop from first to last (inclusive) by step +1 or -1; the progress after an outer step.
struct PaintOrder {
    bool rowsOuter = true;
    int outerFirst = 0, outerLast = 0, outerStep = -1;
    int innerFirst = 0, innerLast = 0, innerStep = -1;
    // From the nadir (the eye's plan position over the grid, in cell nadirCol, nadirRow): rows
    // outer, the rows north of the nadir's from the north edge toward it, then the others from
    // the south edge up to the nadir's row; in each row the columns west of the nadir's from the
    // west edge toward it, then the others from the east edge to the nadir's column. Every cell
    // is painted after the cells it can hide.
    bool fromNadir = false;
    int nadirCol = 0, nadirRow = 0;
    // The outer index (row or column) of outer step `step` (0 .. steps - 1), the inner index of
    // the n-th cell of a step, the counts.
    int Outer(int step) const;
    int Inner(int n) const;
    int Steps() const;
    int InnerCount() const;
    // Progress reached once the outer step at index `outer` is painted (grows to W * H).
    double Progress(int outer, int W, int H) const;
    // Progress reached once outer step `step` is painted.
    double ProgressAfter(int step, int W, int H) const;
};
PaintOrder PaintOrderFor(float theta, int W, int H);
struct Projection3D;
// The painting order for the eye of p: from the nadir when the eye stands over the grid (its plan
// position within columns 0 .. W and rows 0 .. H), otherwise the order of theta.
PaintOrder PaintOrderForEye(float theta, const Projection3D& p, int W, int H);

// Draws the 3D picture of the current map from CurrentPicture (the 2D map picture) with View3D,
// into a new picture window (New3DPicture) or into the active 3D picture window, as long task 7
// with progress and Stop. The cells are worked out on all cores and painted in horizontal bands
// of the picture, one thread to a band, so the picture is the same whatever the number of
// threads. A cell takes its colour from the map picture's pixel of its south-west grid point,
// clamped to the picture's last column and row. A picture size that cannot be made (a side
// outside 1 .. 12000 pixels or no memory for it) gives the message "Memória insuficiente" and
// changes nothing. A cancelled painting leaves what was painted on screen without making it the
// window's picture. redraw names the 3D picture to draw again when New3DPicture is false (null:
// the active picture window).
void Draw3DPicture(frmPic* redraw = nullptr);

}  // namespace vantrel
