#pragma once
// Layout of a picture window (visible part, scroll bars, corner box, picture position), the clone
// of a picture into a new white picture with the same georeference, the new transparent overlay
// picture, and the world-map window (the built-in world picture or wmap.bmp / wmap.jpg of the
// program folder).
#include <QImage>
#include <cstdint>
#include <string>

class QObject;

namespace vantrel {

class frmPic;

// Thickness of the picture windows' scroll bars, pixels.
constexpr int kScrollBarThickness = 17;
// Size of the built-in world picture: 0.5 degree a pixel, 180 W .. 180 E, 90 N .. 90 S.
constexpr int kWorldWidth = 721;
constexpr int kWorldHeight = 361;

// State (0 normal, 2 maximised) of the picture window laid out last.
extern int16_t PictureWindowState;
// 1 the built-in world picture, 2 the world map file (setting WmapMode); 1 without the file.
extern int16_t WorldMapMode;

// The picture window whose box (Picture1) this is, or null for a box outside picture windows.
frmPic* PictureWindowOfBox(QObject* box);
// Fits the window's inner parts to its size; a minimised window is left alone.
void LayoutPictureWindow(frmPic& window);
// A new picture window with the source's Source, kind and corners and a white bitmap of its pixel
// size; it becomes CurrentPicture. Returns it (null when it could not be made).
frmPic* ClonePicture(frmPic& source);
// For a source of kind 0..2: a clone named "W_" + the source's name with extension png, after the
// PNG options are set for a transparent overlay and shown to the user. Returns it or null.
frmPic* NewOverlayPicture(frmPic& source);
// The "W_" name of an overlay of a picture file name (area.bmp gives W_area.png).
std::string OverlayName(const std::string& sourceFileName);

// Path of the built-in world picture's file: worldmap/worldmap.png in the program folder.
std::string BuiltInWorldPicturePath();
// The built-in world picture (the file above, or a plain graticule on sea drawn here when that
// file is missing or not 721 x 361).
QImage BuiltInWorldPicture();
// The start-up's warning about the built-in world picture's file (a language text naming it) when
// the file is missing or is no 721 x 361 picture; "" when it is in order.
std::string BuiltInWorldPictureWarning();
// The world map file of the program folder (wmap.bmp before wmap.jpg), "" when there is none.
std::string WorldMapFile();
// Shows the world-map window, or with swap changes between the built-in picture and the file.
void WorldMapWindow(bool swap);

}  // namespace vantrel
