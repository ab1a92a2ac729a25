#pragma once
// The merges of the merge dialog that come from the internet data subsystem: web map tiles and
// the Canadian map sheets. The application installs them; while one is empty its sources are
// greyed in the dialog.
#include <cstdint>
#include <functional>

namespace vantrel {

class frmPic;

// Web map tiles into picture with merge operation mode (0 copy, 1 add, 2 multiply, 3 bitwise):
// code names the service and layer (1..3 VirtualEarth roads, hybrid, aerial; 5 Google aerial,
// 17 Google roads; 6 OpenStreetMap; 7, 8 Yahoo aerial, streets; 15 National Map roads or
// Terraserver, 16 National Map aerial), zoom 2..18.
extern std::function<void(int16_t mode, int16_t code, frmPic* picture, int16_t zoom)> WebTilesMerge;
// Canadian map sheets into picture: kind 2 orthoimage, 1 BNDT 50K, 0 BNDT 250K.
extern std::function<void(int16_t mode, int16_t kind, frmPic* picture)> MapSheetsMerge;

}  // namespace vantrel
