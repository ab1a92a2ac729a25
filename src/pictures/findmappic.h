#pragma once
// The map picture of the map in memory that map tools and coverages draw into: the active picture
// window, else the first open one, that is a 2D map picture of the current map; when none is open
// the user is asked whether to compose one.
namespace vantrel {

class frmPic;

// True when pic is a 2D map picture of the current map: kind 1, corners lon1, lon3, lat1 and lat3
// within 0.0001 degree of the map's, Source neither the world map's title nor beginning with
// "stereo" (any letter case), and a box whose scale width and height each differ by less than 2
// pixels from the grid's upper bounds.
bool IsMapPictureOfMap(const frmPic* pic);

// Makes CurrentPicture such a picture and returns true: CurrentPicture is cleared, then the
// active picture window is taken when it qualifies, else the first open one that does. With none
// it asks "Nenhuma imagem 2D válida" / "Compor uma ?" (Yes, No; question icon): Yes composes the
// map picture in a new window and returns whether that gave such a picture; No returns false.
bool FindMapPicture();

}  // namespace vantrel
