#pragma once
// Building a new elevation map from up to five elevation database layers, lowest first, each
// higher layer overwriting the cells it has data for.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "vnwdlx32/entries.h"

namespace vantrel {

// What the map extraction dialog hands over: its controls as the user left them. The centre,
// size and drawing parameters come from MapHeaderCopy.
struct ExtractRequest {
    std::array<std::string, 5> folders;  // layer folders as typed (layer 0 the lowest)
    std::array<int, 5> types{};          // chosen list position: 0 none, 1 SRTM .. 5 BIL
    bool adjustUnitAltitudes = false;    // "Ajustar altitude das estações"
    bool ignoreMissingFiles = false;     // missing database files skipped without asking
    bool mergePictures = false;          // "Mesclar imagens"
    bool forceGrey = false;              // "Forçar escala de cinza"
    int32_t width = 0, height = 0;       // grid size in pixels
};

// What the extraction needs of higher subsystems; the application installs it. Every hook may
// stay empty (then that step does nothing).
struct ExtractMapHooks {
    std::function<void()> hideDialog;
    std::function<void()> closeDialog;
    // Captions of the main window's options menu and its internet item (for the SRTM warning);
    // "&Opções" and "&Internet" when not installed.
    std::function<std::string()> optionsMenuCaption;
    std::function<std::string()> internetItemCaption;
    // The data-source options dialog, modal, on the given page.
    std::function<void(int page)> showDataSourceOptions;
    // Unit altitudes lifted to the new terrain (each unit through AdjustedUnitAltitude).
    std::function<void()> adjustUnitAltitudes;
    // Composes the map picture into the window for the given picture file name (made when none
    // shows it) and makes it the current picture.
    std::function<void(const std::string& pictureFileName)> drawMapPicture;
    // The picture drawMapPicture composed is the finished extraction's result: the network drawn
    // over the old map there is not drawn back (the other pictures get theirs back).
    std::function<void()> newMapReplacesNetDrawing;
    std::function<void()> mergePictures;
    std::function<void()> greyCurrentPicture;
    // Networks redrawn on the map pictures when automatic redraw is on and the network is small.
    std::function<void()> redrawNetworks;
    // Makes the altitude colour scale usable for the new map (the same function the map file's
    // MapFileHooks::prepareMapColors runs: PrepareMapColors of the map pictures).
    std::function<void()> prepareMapColors;
    // View > "&Mostrar redes automaticamente" is checked (false when not installed).
    std::function<bool()> autoRedrawOn;
    // Upper bound of the units table (0 when not installed); networks above 50 are not redrawn.
    std::function<int()> unitsUpperBound;
};
ExtractMapHooks& ExtractHooks();

// Runs the extraction. Returns true when a new map was made; false when nothing was chosen, the
// grid size lies outside 1 .. 12000 cells a side, or the user cancelled (the SRTM folder warning,
// the fill or any reader): the map in memory (ElevGrid, MapHeader, MapCorners, LandGrid) and
// MapModified are then as they were before; the layer settings, IGNMIS and mapNoData stay saved.
bool ExtractMap(const ExtractRequest& request);

// The altitude (m) a unit at lon, lat (degrees) with ground elevation altitude takes when unit
// altitudes are adjusted to the current map: a locked unit (locked byte 255) and a unit off the
// map or over its cells without data keep theirs; on the map a unit at exactly 0 takes the map
// altitude (a negative one too), any other the larger of its altitude and the map altitude
// (bilinear, LatLonToGridCell unrounded).
float AdjustedUnitAltitude(float lon, float lat, float altitude, uint8_t locked);

// The map picture's file name: MapFileName without its last three characters followed by the
// setting PicExt (default "bmp"): serra.map gives serra.bmp; "" when MapFileName is shorter.
std::string MapPictureFileName();
// The name an extracted map takes: "Novo.map", else "Novo 2.map", "Novo 3.map"... the first whose
// map and picture (PicExt) exist neither in the folder of the current map (the current folder
// when it has none) nor in the program folder.
std::string NewMapFileName();

// Test seam: the statistics entry used in place of the support library's getmapstat (null: bound
// by name again).
void SetMapStatEntryForTest(vnwdlx32::GetMapStatFn fn);

}  // namespace vantrel
