#pragma once
// Web map tiles merged into a picture window: the tiles of one service (internet/webtiles.h) at
// one zoom level that cover the picture, taken from the source's cache folder or fetched as its
// download policy allows, warped into the picture's pixels, then the keep prompt.
#include <cstdint>


namespace vantrel {

class frmPic;

// Long task 10 over the picture (kinds 0..2; other windows are left alone): mode is the merge
// operation of WarpPixels (0 copy, 1 add, 2 multiply, 3 bitwise) with MergeContrast and
// MergeBrightness, code the service (WebTileService), zoom 0..30 (another zoom ends the task at
// once). A tile missing, refused, forbidden by policy 2 or unreadable, or one the server answered
// 429 or 5xx, cut, stalled or hung up on, is left out and counted by its cause (FetchForMerge);
// a failure no tile can get past stops the fetching, and the cached tiles are still drawn; the
// merge ends with the count (and that failure) and the keep prompt. Stop ends it with the rows
// drawn so far shown and no keep prompt. Tiles are fetched as DownloadKind::WebMapTile into one
// temporary file; policy 1 keeps a copy that passes WebTileCacheTest in the cache (written whole
// or not at all).
void MergeWebTiles(int16_t mode, int16_t code, frmPic* picture, int16_t zoom);

}  // namespace vantrel
