#pragma once
// The 3D view of the elevation grid: the view parameters (View3D) with their ranges and defaults,
// the projection constants worked out from them once (Proj3D), the perspective projection of one
// grid point to a picture pixel, and the projection of a position onto an open 3D picture.
//
// Grid units: one unit is one cell of ElevGrid, columns counted from the west and rows from the
// south; altitudes in metres become grid units through the height scale.
#include <cstdint>

namespace vantrel {

class frmPic;
struct PictureMembers;

// How the grid is seen: from which azimuth, how steeply, from how far, with how much relief
// exaggeration and perspective, and where the grid centre falls in the picture.
struct View3DParams {
    float amplx = 0;    // relief exaggeration, 0.001 .. 10
    float phi = 0;      // degrees between the line of sight and the vertical, 0 .. 89
    float theta = 0;    // azimuth of the line of sight, degrees clockwise from north, 0 .. 359
    float disto = 0;    // eye distance in grid units, 200 .. 3000
    float aper = 0;     // perspective reduction (eye distance and focal length times it), 1 .. 5
    float size = 0;     // map size in km along the rows (height scale), 0.1 .. 4000
    float ofx = 0;      // picture pixel of the grid centre (not clamped)
    float ofy = 0;
    int16_t width = 0;  // picture size in pixels
    int16_t height = 0;
    float hmoy = 0;     // altitude (m) at which the grid centre projects to (ofx, ofy)
};
// The parameters of the run (zero until the first Set3DParams(false)).
extern View3DParams View3D;

// What Project3D needs, worked out from View3D and the grid size by Set3DParams.
struct Projection3D {
    float cosTheta = 0, sinTheta = 0, baseHeight = 0;
    float upEast = 0, upSouth = 0, upHeight = 0;
    float depthEast = 0, depthSouth = 0, depthHeight = 0;
    float originX = 0, originY = 0;
    float midCol = 0, midRow = 0;
    float focal = 0, eyeDist = 0, heightScale = 0;
};
// The constants in force (valid after any Set3DParams).
extern Projection3D Proj3D;

// clampOnly false: the defaults (amplx 1, phi 40, theta 10, disto 850, aper 1, size 10, the
// default picture size with the grid centre at its middle; hmoy kept). clampOnly true: aper,
// amplx, disto, phi, theta and size brought into their ranges, the rest left. Then Proj3D is
// worked out from View3D and the present upper bounds of ElevGrid.
void Set3DParams(bool clampOnly);

struct Pixel3D {
    int32_t x = 0, y = 0;
};
// The picture pixel (y downward) of grid point (col, row) at altitude (m). False, point left
// alone, when the point is not in front of the eye (depth 1 or less).
bool Project3D(float col, float row, float altitude, Pixel3D& point);
// The same with given constants (what a renderer's worker threads use: a copy of Proj3D).
bool Project3D(const Projection3D& p, float col, float row, float altitude, Pixel3D& point);

// The pixel of a position (degrees) at an altitude (m) on a 3D picture window, projected with the
// parameters and the grid size the picture was drawn with (its 3D members, which View3D and Proj3D
// keep afterwards). False for any other window, a position outside its corners or behind the eye.
bool LatLonToPixel3D(frmPic& window, float lon, float lat, float altitude, float& x, float& y);

// The view parameters a 3D picture keeps: amplx, phi, theta, disto, aper, size, ofx, ofy and hmoy
// of View3D taken from the window's members (width and height stay), or stored into them.
void LoadView3D(const PictureMembers& picture);
void StoreView3D(PictureMembers& picture);

// True: the 3D picture dialog makes a new 3D picture; false: it redraws the active one.
extern bool New3DPicture;
// New 3D picture windows made in this run (their file names are numbered with it).
extern int16_t Pic3DCount;
// View-from-a-unit picture windows made in this run ("Visualizar" + n; the first is 1).
extern int16_t ViewCount;

}  // namespace vantrel
