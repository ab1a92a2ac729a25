#pragma once
// Canadian map sheets of the National Topographic System: a position to its sheet name (block
// number, the letter of the 1:250 000 sheet, the number of the 1:50 000 sheet) and to the folders
// of the local sheet cache, and the address of a sheet's archive on the map-sheet server.
#include <cstdint>
#include <string>

namespace vantrel {

// Sheet kinds (SheetKind): 0 1:250 000 (local files only), 1 Toporama 1:50 000, 2 CanImage 1:50 000.
constexpr int16_t kSheet250k = 0;
constexpr int16_t kSheetToporama = 1;
constexpr int16_t kSheetCanImage = 2;

// The sheet holding a position (degrees, north and east positive), its south-west corner included:
// the file name with ".gif" ("031g05.gif" for 45.42 N, 75.70 W, kind 1), and through the outputs
// the sheet folder ("images", or "orthoimages" for kind 2), the series ("b250k", "b50k", "o50k")
// and the two-character block prefix ("03"). North of 80° the blocks 120, 340 and 560 each span two
// block columns (west of 104° W none: empty there). Empty, outputs unchanged, outside 40..84° N
// (84° excluded: no block lies there) and 48..142° W (48° W itself excluded, 142° W included) or
// for a value that is no number.
std::string NtsSheetName(double latitude, double longitude, int16_t kind, std::string& sheetFolder,
                         std::string& series, std::string& blockPrefix);

// Address of the zip archive of a 1:50 000 sheet on the map-sheet server (MapSheetHost, core/
// startsettings.h): ".../toporama/50k_geo_tif/031/g/toporama_031g05_geo.zip" for kind 1,
// ".../canimage/50k/031/g/canimage_031g05_tif.zip" for kind 2; "" for kind 0 or a name shorter
// than six characters.
std::string MapSheetArchiveAddress(int16_t kind, const std::string& sheetName);

}  // namespace vantrel
