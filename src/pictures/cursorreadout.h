#pragma once
// The geographic cursor: its position, grid cell and map altitude for every tool, the status-bar
// readout composed from the fields chosen in CursLabel (degrees-minutes-seconds, grid text, grid
// cell, map and database altitude, land-cover class, signal level of the active picture), the
// elevation matrix window's texts and enlarged view, and the crosshair of every picture window.
//
// The status-bar fields, the elevation matrix window, the 3D projection and the scrolling of the
// pictures belong to higher subsystems: the readout reaches them through CursorReadoutHooks, which
// the application installs. Every hook may stay empty (that piece is then left out).
#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "pictures/frmPic.h"
#include "terrain/voidcells.h"

namespace vantrel {

// The cursor (written by CursorReadout, read by every tool).
extern float CursorLon;          // degrees, -180..180
extern float CursorLat;          // degrees
extern int32_t CursorGridX;      // elevation-grid column under the cursor (kept while off the map)
extern int32_t CursorGridY;      // elevation-grid row, counted from the south edge (kept off the map)
extern float CursorElevation;    // map altitude of that cell, m (kept off the map)

// The main window's status-bar fields the readout writes.
namespace readoutfield {
constexpr int Label1 = 0;   // the readout text
constexpr int DecLat = 1;   // latitude, decimal degrees in the user's number format
constexpr int DecLon = 2;   // longitude, the same
constexpr int Count = 3;
}  // namespace readoutfield

// What the elevation matrix window shows: altitudes of the 5 x 5 cells around the cursor (index
// 5 * row + column, row 0 the northern cells, column 0 the western ones; "-" outside the grid),
// the degrees-minutes-seconds text (its Label2) and the grid text (its Label4).
struct ElevationMatrixTexts {
    std::array<std::string, 25> cells;
    std::string dms;
    std::string grid;
};

// The ground under the cursor as the tools started from it take it (HAAT, horizon, visual
// coverage): the map cell the status line shows (MapGroundAt, nearest cell). elev: CursorElevation
// for Terrain and OffMap (the last altitude kept), MapNoData on a cell without data.
Ground CursorGround(float& elev);

struct CursorReadoutHooks {
    // Writes one status-bar field (readoutfield::...; language text).
    std::function<void(int field, const std::string& text)> setField;
    // Reads a field back; when installed, a field is written only when its shown text differs
    // (so a text changed by someone else, e.g. the progress percentage, is written again).
    // Without it the readout compares with the text it wrote last.
    std::function<std::string(int field)> getField;
    // View > "Matriz de altitude" carries its check mark.
    std::function<bool()> elevationMatrixOn;
    // The matrix window shows its enlarged view (ElevMatrixZoom).
    std::function<bool()> elevationMatrixZoom;
    // Sets the matrix window's labels and shows the window (modeless, owned by the main window)
    // when hidden.
    std::function<void(const ElevationMatrixTexts&)> showElevationMatrix;
    // The matrix window's enlarged view: a null image clears it, otherwise 150 x 150 pixels.
    std::function<void(const QImage&)> setElevationMatrixPicture;
    // Pixel of a position at an altitude (m) on a 3D view; true when it lies on the picture.
    std::function<bool(frmPic& pic, float lon, float lat, float elevation, float& x, float& y)> latLonToPixel3D;
    // Scrolls every picture to CursorLon, CursorLat and marks it; status shown when not empty.
    std::function<void(const std::string& status)> scrollPicturesToCursor;
};
CursorReadoutHooks& ReadoutHooks();

// Moves the cursor to lon, lat (degrees): stores it, writes the status-bar readout, feeds the
// elevation matrix window and moves every picture's crosshair; with scroll the pictures are
// scrolled to the cursor. Does nothing at all while a long task runs (BusyState >= 1).
void CursorReadout(float lon, float lat, bool scroll);
// The cursor state as the picture windows read it.
CursorState CurrentCursorState();
// Sets PicHooks().cursorReadout and PicHooks().cursorState to the functions above.
void InstallCursorReadout();
// Forgets the texts last written and the enlarged-view time stamp (the next readout writes every
// field); tests and a new main window call it.
void ResetCursorReadout();

// A 32-bit float as its shortest text of at most seven significant digits with the user's
// decimal separator ("-20,55" under a Brazilian locale).
std::string LocaleFloatText(float v);

}  // namespace vantrel
