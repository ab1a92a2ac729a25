#pragma once
// Composition of the map picture of the current elevation map into a picture window: the bitmap
// from the support library (or the white picture of draw mode 6), the window's georeference and
// drawing members, and the overlays of a new map picture (object layers, labels, city names and
// the altitude legend), as one long task (code 1).
#include <string>

class QWidget;
struct FIBITMAP;

namespace vantrel {

class frmPic;
struct PictureMembers;

// True: the next composition goes into a new picture window instead of the given one. Set by the
// File commands that open the drawing properties; DrawMapPicture sets it when it opened a new
// window itself and never clears it.
extern bool DrawToNewPicture;

// Composes the map picture into window when it is a picture window and DrawToNewPicture is false,
// otherwise into a new empty picture window (then DrawToNewPicture becomes true and the window is
// centred). The window drawn into is left in CurrentPicture. It is stamped with the map's corners
// and drawing parameters (kind 1, Source = MapFileName) even when the library left no bitmap.
// Returns true when the task was still running at the end; false when it was stopped, the library
// wrote no bitmap (the status then reads as a cancelled task) or the window went away. Ends the
// task in every case (BusyState is 0 afterwards), also when called inside a running task.
bool DrawMapPicture(QWidget* window);

// The map picture of a freshly made map, named pictureFileName: an open picture window whose
// caption's file part equals that name's file part (compared in lower case) is focused and
// composed into; otherwise the picture opener gives a window for that name without loading an
// image, which becomes CurrentPicture, is composed into and centred. DrawToNewPicture is cleared
// in both cases.
void ShowMapPicture(const std::string& pictureFileName);

// The ground of a map picture, the one rule the 3D picture, the view from a unit, the flights and
// the stereo picture take their colours from: the map alone, never the legend, labels, city names,
// objects, units or any result drawn over it (a coverage, a merged chart), whatever the picture's
// history. That is the layer the window kept when the map was composed into it; a map picture of
// the current map's composition without one (opened from a file, a clone, a result kept in a new
// picture) has its map composed again from the current map and the drawing values it carries
// (draw mode, colour range, light, contrast, brightness, contours, options, and the altitude scale:
// palette, banding, levels, custom contour interval), and keeps it, the same whether or not a task
// runs when it is asked. One whose side file carries no scale (an earlier version's) is drawn with
// today's scale, and is its own ground unless that map is the picture on at least half its pixels. A picture that is no composition of the current map
// (a plain image, another map) or whose values draw no map (DrawsMap) is its own ground, as is one
// whose composition failed or was stopped. Null when the window has no bitmap.
FIBITMAP* MapGround(frmPic& win);

// How a map picture's map was drawn, carried to a picture made from it (a clone, a result kept in
// a new picture): draw mode, colour range, light, contrast, brightness, contours, options, city
// names and the grid's altitudes, so that the new picture's side file recomposes the same map.
void CarryMapDrawing(const PictureMembers& from, PictureMembers& to);

// True when a picture's drawing values draw a map. A colour range of 0..0 draws none: the values
// a clone or a kept result of an earlier version wrote, or those of a picture the composition did
// not draw (the shipped sample's). Such a picture is its own ground, and the drawing properties
// start from the map's own values, not from its.
bool DrawsMap(const PictureMembers& p);

// True when the window is a map picture of the current map's composition: kind 1, its source
// naming the map file (file name, without regard to case), the map's corners, and the grid's size.
bool ComposesCurrentMap(const frmPic& win);

}  // namespace vantrel
