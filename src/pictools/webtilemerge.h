#pragma once
// Web map tiles merged into a picture window: the tiles of one service (internet/webtiles.h) at
// one zoom level that cover the picture, taken from the source's cache folder or fetched as its
// download policy allows, warped into the picture's pixels, then the keep prompt.
#include <cstdint>

#include "internet/download.h"
#include "pictures/tileimage.h"

namespace vantrel {

class frmPic;

// Long task 10 over the picture (kinds 0..2; other windows are left alone): mode is the merge
// operation of WarpPixels (0 copy, 1 add, 2 multiply, 3 bitwise) with MergeContrast and
// MergeBrightness, code the service (WebTileService), zoom 0..30 (another zoom ends the task at
// once). A tile missing, refused, forbidden by policy 2 or unreadable is left out; a connection
// failure or Stop ends the merge with the rows drawn so far shown and no keep prompt. Tiles are
// fetched through DownloadToFile as DownloadKind::WebMapTile into one temporary file; policy 1
// keeps a copy that passes WebTileCacheTest in the cache (written whole or not at all).
void MergeWebTiles(int16_t mode, int16_t code, frmPic* picture, int16_t zoom);

// Why the download engine left a tile or sheet out (its result 2), as the merges count it.
TileFault DownloadMissFault(DownloadMiss miss);

}  // namespace vantrel
