#pragma once
// The gate of the 3D views and of several map tools (contours, coverages, visual coverage): the
// 2D map picture of the map in memory made CurrentPicture, or composed after asking; and the
// bitmap the 3D views colour the ground from.
struct FIBITMAP;

namespace vantrel {

class frmPic;

// Makes CurrentPicture a picture window (kind 1) holding the 2D map picture of the map now in
// memory: its corners within 0.0001 degree of the map's, not a stereo picture nor the world map,
// and its size within 2 pixels of the elevation grid's upper bounds. The active picture window is
// tried first, then the others in the order they were opened. Without one the user is asked
// "Nenhuma imagem 2D válida" / "Compor uma ?": Yes composes the map picture into a new window
// (the result is that of the composition), No gives false.
bool FindMapPicture();

// The colours of the ground for the 3D picture, the view from a unit, the flights and the stereo
// picture: the map alone, as MapGround (pictures/drawmap.h) decides it whatever the picture's
// history. Owned by the window; null when it has no bitmap.
FIBITMAP* GroundTexture(frmPic& map);

}  // namespace vantrel
