#pragma once
// Web map tile services: the spherical Mercator tile grid shared by every service (tiles of
// 256 x 256 pixels, 2^zoom columns from 180° W eastward and 2^zoom rows from the north), the tiles
// that cover a box, the edges of one tile, the key, file name and address of a tile for each
// service code, the cache folder and download policy of each source, the test a fetched tile
// passes before a copy goes into the cache, and the word the keep prompt names.
//
// Service codes (WebTileService): 1 VirtualEarth road map, 2 hybrid, 3 aerial (10 to 14 and any
// code outside 1..17 are taken as 3), 4 Toporama topographic layers (WMS), 5 Google satellite,
// 6 OpenStreetMap, 7 and 8 the aerial and street sources of a further provider (no endpoint:
// every tile is missing), 9 CanImage orthoimage (WMS), 15 NationalMap topographic, 16 NationalMap
// imagery, 17 Google road map.
//
// Endpoints come from the working values of core/startsettings.h. A host without a scheme is
// reached over HTTPS; a value that carries a scheme ("http://127.0.0.1:8080") is used as given,
// in place of the whole server part of the address.
#include <cstdint>
#include <string>

namespace vantrel {

// Degrees to radians and back use this value of π.
constexpr double kWebTilePi = 3.14159265358979;
// Latitudes are clamped to ±this many degrees before they enter the grid.
constexpr double kWebTileMaxLat = 89.99999;
// Zoom levels the grid is computed for (the merge dialog offers 2 to 18).
constexpr int kWebTileMaxZoom = 30;

// First and last column and row (whole numbers) of the tiles covering a box; rows outside
// 0 .. 2^zoom - 1 belong to the range but hold no tile, and columns outside it wrap.
struct WebTileSpan {
    double firstColumn = 0, lastColumn = -1;
    double firstRow = 0, lastRow = -1;
};
// Tiles covering the box (degrees; latitudes clamped to ±89.99999) at zoom 0..30.
WebTileSpan WebTileRange(double westLon, double southLat, double eastLon, double northLat, int zoom);

// West longitude, south latitude, width in longitude and height in latitude of a tile (degrees).
// The column is taken unwrapped, so the edges stay in the longitude range it was computed from.
struct WebTileBox {
    float west = 0, south = 0, width = 0, height = 0;
};
WebTileBox WebTileEdges(double column, double row, int zoom);

// The column brought into 0 .. 2^zoom - 1 by whole turns of 2^zoom.
int64_t WebTileWrappedColumn(int64_t column, int zoom);

// The key of a tile: the row in decimal for codes 6, 15 and 16; otherwise the quadkey of the
// wrapped column and the row, most significant bit first, zoom characters long (empty at zoom 0):
// digits "0".."3", or for codes 5 and 17 the letters "q", "r", "t", "s".
std::string WebTileKey(int16_t code, int64_t wrappedColumn, int64_t row, int zoom);
// Key + "." + extension, with the kind letter "r", "h" or "a" in front for the VirtualEarth codes.
std::string WebTileFileName(int16_t code, const std::string& key);
// Where the tile is fetched from: an internet address, or for a VirtualEarth code whose
// VirtualEarthUrl is a local folder (it does not begin with "v" or "V") a file path in that folder,
// first flat, then under zoom and wrapped column. "" when the source has no endpoint (codes 7 and
// 8, an empty VirtualEarthUrl): the tile is missing.
std::string WebTileAddress(int16_t code, int64_t column, int64_t wrappedColumn, int64_t row, int zoom,
                           const std::string& fileName, const WebTileBox& edges);

// Extension of the tile files of a code, without the dot ("png", "jpeg", "gif", "jpg").
std::string WebTileExtension(int16_t code);
// The word of the keep prompt: "VirtualEarth", "Toporama", "GoogleMap", "OpenStreetMap",
// "YahooMap" or "NationalMap" (UTF-8).
std::string WebTileKeepWord(int16_t code);
// The cache folder setting (path, may be empty) and the download policy of a code's source
// (0 fetch when not cached, 1 fetch and keep a copy, 2 cache only); codes 7 and 8 have neither
// (folder "", policy 0).
std::string WebTileCacheFolder(int16_t code);
int16_t WebTilePolicy(int16_t code);
// True when a freshly fetched tile of fileBytes bytes may be copied into the cache: PNG sources
// over 50 bytes with the PNG signature, JPEG, GIF and WMS sources at least 1100 bytes (codes
// below 2 taken as aerial never), NationalMap over 50 bytes and JPEG. png and jpeg are the
// download engine's LastDownloadPng and LastDownloadJpeg after the fetch.
bool WebTileCacheTest(int16_t code, int64_t fileBytes, bool png, bool jpeg);

// The cache path of a tile. With a cache folder that is set and exists (a folder, not a file):
// folder + ("r" or "a" for codes 15 and 16) + zoom + wrapped column + file name, the three
// sub-folders made when missing (whatever the policy; failures ignored); a tile found flat in the
// cache folder is moved into that place, and when the move fails the flat path is used. Without
// such a folder: the flat path (folder + file name; "/" + file name for an empty setting).
std::string WebTileCachePath(int16_t code, int zoom, int64_t wrappedColumn, const std::string& fileName);

// The server part of an address: value as given when it carries a scheme (a trailing "/"
// removed), else "https://" + prefix + value.
std::string WebEndpoint(const std::string& value, const std::string& prefix = {});

}  // namespace vantrel
