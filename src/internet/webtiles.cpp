/*
 * Computes the Mercator grid of web map tiles and turns a grid cell into a key, a file name, a
 * fetch address and a cache path. A box becomes a span of columns and rows; a cell's wrapped
 * column and row give the key, the key gives the file name, and the address and the cache path are
 * built around that name. The service code picks the branch at each step, and codes without a case
 * of their own are treated as VirtualEarth. Hosts, folders and policies are read from the settings
 * on every call, and no tile is fetched here.
 */
#include "internet/webtiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"

namespace vantrel {

namespace {

constexpr double kDeg = kWebTilePi / 180;

// What a code is: the service codes that share a behaviour.
bool IsVirtualEarth(int16_t code) { return code < 1 || code > 17 || code <= 3 || (code >= 10 && code <= 14); }
bool IsDecimalRow(int16_t code) { return code == 6 || code == 15 || code == 16; }

// The kind letter of a VirtualEarth code: road, hybrid or aerial.
char KindLetter(int16_t code) { return code == 1 ? 'r' : code == 2 ? 'h' : 'a'; }

// Row of the tile holding a latitude (clamped), Mercator: floor(2^z 256 (2π - L) / 1024 / π)
// with L = ln((1 + sin φ) / (1 - sin φ)).
double RowOf(double lat, int zoom) {
    // At a pole 1 - s would be 0 and the logarithm infinite; the clamp keeps the row finite.
    // Latitudes beyond about 85.05° still give negative rows in the north and rows past the last
    // one in the south.
    const double phi = std::clamp(lat, -kWebTileMaxLat, kWebTileMaxLat);
    const double s = std::sin(phi * kDeg);
    const double l = std::log((1 + s) / (1 - s));
    // The factor reduces to 2^z (2π - L) / 4π: at the equator L is 0, so zoom 1 gives row 1, the
    // upper edge of the southern half.
    return std::floor(std::ldexp(1.0, zoom) * 256 * (2 * kWebTilePi - l) / 1024 / kWebTilePi);
}

// Latitude of the north edge of a row, degrees.
double NorthEdge(double row, int zoom) {
    // Inverse of RowOf, solved for e^L. Row 0 gives e^2π and so about 85.05° N; row 1 at zoom 1
    // gives e = 1, the equator.
    const double e = std::exp(2 * kWebTilePi - (1024 * kWebTilePi / (std::ldexp(1.0, zoom) * 256)) * row);
    return ArcSin((e - 1) / (e + 1)) / kDeg;
}

std::string Whole(int64_t v) { return std::to_string(v); }

bool HasScheme(const std::string& value) { return value.find("://") != std::string::npos; }

// The box goes out as west, south, east, north. The far edges are summed again from corner and
// size, since a tile box holds no east or north.
std::string WmsBox(const WebTileBox& e) {
    const float east = e.west + e.width;
    const float north = e.south + e.height;
    return "&BBOX=" + PlainNumber(e.west) + "," + PlainNumber(e.south) + "," + PlainNumber(east) + "," +
           PlainNumber(north) + "&BGCOLOR=0xFFFFFF&TRANSPARENT=FALSE&QUALITY=HIGH";
}

// Ends in an open FORMAT=, so the image type must be the first thing appended.
const char* const kWmsGetMap =
    "/wms-bin/wms.cgi?VERSION=1.1.2&REQUEST=GetMap&SRS=EPSG:4326&WIDTH=256&HEIGHT=256&FORMAT=";
const char* const kToporamaLayers =
    "&LAYERS=VEGETATION_2:BNDT_50K/NTDB_50K,ETENDUE_D_EAU_2:BNDT_50K/NTDB_50K,TERRE_HUMIDE_2:BNDT_50K/"
    "NTDB_50K,AGGLOMERATION_2:BNDT_50K/NTDB_50K,COURBE_DE_NIVEAU_1:BNDT_50K/NTDB_50K,COURS_D_EAU_1:BNDT_50K/"
    "NTDB_50K,ROUTE_ACCES_LIMIT_1:BNDT_50K/NTDB_50K,ROUTE_1:BNDT_50K/NTDB_50K,TRAVERSE_1:BNDT_50K/NTDB_50K,"
    "CHEMIN_DE_FER_1:BNDT_50K/NTDB_50K,LIGN_TRANSMISSION_1:BNDT_50K/NTDB_50K";

bool IsFolder(const std::string& path) { return !path.empty() && QFileInfo(PathToQ(path)).isDir(); }

// Makes folder when missing; failures are left to the later existence tests.
void MakeFolder(const std::string& folder) {
    if (!IsFolder(folder)) QDir().mkdir(PathToQ(folder));
}

}  // namespace

WebTileSpan WebTileRange(double westLon, double southLat, double eastLon, double northLat, int zoom) {
    // The default span ends before it starts (0 to -1), so a zoom out of range covers no tile.
    WebTileSpan r;
    if (zoom < 0 || zoom > kWebTileMaxZoom) return r;
    const double n = std::ldexp(1.0, zoom);
    // Rows grow southward, so the north edge gives the first row. An edge lying exactly on a tile
    // border takes the tile to its south or east: longitude 0 at zoom 1 is column 1.
    r.firstRow = RowOf(northLat, zoom);
    r.lastRow = RowOf(southLat, zoom);
    // Longitudes are not clamped: -190° at zoom 2 gives column -1, which WebTileWrappedColumn
    // turns into 3.
    r.firstColumn = std::floor(n * (westLon + 180) / 360);
    r.lastColumn = std::floor(n * (eastLon + 180) / 360);
    return r;
}

WebTileBox WebTileEdges(double column, double row, int zoom) {
    WebTileBox b;
    const double north = NorthEdge(row, zoom);
    const double south = NorthEdge(row + 1, zoom);
    const double n = std::ldexp(1.0, zoom);
    const double west = column / n * 360 - 180;
    b.west = static_cast<float>(west);
    b.south = static_cast<float>(south);
    // Width and height are subtracted in double and narrowed last; taking the difference of two
    // floats near 180° would lose much of a small tile's size.
    b.width = static_cast<float>((column + 1) / n * 360 - 180 - west);
    b.height = static_cast<float>(north - south);
    return b;
}

int64_t WebTileWrappedColumn(int64_t column, int zoom) {
    // 2^63 does not fit a signed 64-bit number, so larger zooms leave the column as it is.
    if (zoom < 0 || zoom > 62) return column;
    const int64_t n = int64_t{1} << zoom;
    const int64_t m = column % n;
    // The remainder keeps the sign of the column: -1 at zoom 2 leaves -1, and adding 4 gives 3.
    return m < 0 ? m + n : m;
}

std::string WebTileKey(int16_t code, int64_t wrappedColumn, int64_t row, int zoom) {
    if (IsDecimalRow(code)) return Whole(row);
    static const char kDigits[] = "0123";
    // Indexed by the same value as the digits, so the order is q, r, t, s reading by quadrant: "t"
    // stands at 2 only if this string is kept as the key loop expects.
    static const char kLetters[] = "qrts";
    const char* symbols = (code == 5 || code == 17) ? kLetters : kDigits;
    std::string key;
    // Each step takes one bit of row and column, the row bit counting 2. Column 1, row 2 at zoom 2
    // gives 2, then 1: "21". The limit of 62 keeps the shift within 64 bits.
    for (int i = std::min(zoom, 62) - 1; i >= 0; --i) {
        int d = 0;
        if ((row >> i) & 1) d += 2;
        if ((wrappedColumn >> i) & 1) d += 1;
        key += symbols[d];
    }
    return key;
}

std::string WebTileExtension(int16_t code) {
    switch (code) {
    case 1: case 6: case 8: case 17: return "png";
    case 4: return "gif";
    case 15: case 16: return "jpg";
    default: return "jpeg";
    }
}

std::string WebTileFileName(int16_t code, const std::string& key) {
    const bool ve = IsVirtualEarth(code);
    // Key "21" becomes "h21.jpeg" for code 2 and "21.gif" for code 4.
    return (ve ? std::string(1, KindLetter(code)) : std::string()) + key + "." + WebTileExtension(code);
}

std::string WebEndpoint(const std::string& value, const std::string& prefix) {
    if (HasScheme(value)) {
        std::string v = value;
        // Callers append a path that starts with "/", so a closing slash here would double it.
        if (!v.empty() && v.back() == '/') v.pop_back();
        return v;
    }
    return "https://" + prefix + value;
}

std::string WebTileAddress(int16_t code, int64_t column, int64_t wrappedColumn, int64_t row, int zoom,
                           const std::string& fileName, const WebTileBox& edges) {
    const std::string z = Whole(zoom);
    switch (code) {
    case 4: {
        std::string toponyms;
        // Place names follow the scale: none below zoom 11, the 250K layer at 11 to 13, the 50K
        // layer from 14.
        if (zoom > 13)
            toponyms = ",TOPONYME_0:BNDT_50K/NTDB_50K";
        else if (zoom >= 11)
            toponyms = ",TOPONYME_0:BNDT_250K/NTDB_250K";
        return WebEndpoint(ToporamaWmsHost) + kWmsGetMap + "image/gif" + kToporamaLayers + toponyms + WmsBox(edges);
    }
    case 9:
        return WebEndpoint(ToporamaWmsHost) + kWmsGetMap + "image/jpeg&LAYERS=CANIMAGE:CANIMAGE/CANIMAGE" +
               WmsBox(edges);
    case 5:
        return WebEndpoint(GoogleMapUrl, "mt.") + "/vt/lyrs=s&x=" + Whole(column) + "&y=" + Whole(row) + "&z=" + z;
    case 17:
        return WebEndpoint(GoogleMapUrl, "mt0.") + "/vt/lyrs=r&x=" + Whole(column) + "&y=" + Whole(row) + "&z=" + z;
    case 6:
        return WebEndpoint(OpenStreetMapHost) + "/" + z + "/" + Whole(wrappedColumn) + "/" + fileName;
    case 15:
        // The row comes before the column here, unlike the OpenStreetMap path.
        return WebEndpoint(NationalMapHost) + "/arcgis/rest/services/USGSTopo/MapServer/tile/" + z + "/" +
               Whole(row) + "/" + Whole(column);
    case 16:
        return WebEndpoint(NationalMapHost) + "/arcgis/rest/services/USGSImageryOnly/MapServer/tile/" + z + "/" +
               Whole(row) + "/" + Whole(column);
    case 7: case 8:
        return {};
    default:
        break;
    }
    // VirtualEarth: a domain (first letter v or V) or a local folder of tiles.
    const std::string& url = VirtualEarthUrl;
    // The host begins with the first two characters of the file name, kind letter and first key
    // digit: "h21.jpeg" is asked from "h2.ortho.tiles.".
    if (!url.empty() && (url[0] == 'v' || url[0] == 'V'))
        return "https://" + fileName.substr(0, 2) + ".ortho.tiles." + url + "/tiles/" + fileName + "?g=1";
    if (url.empty()) return {};
    std::string folder = NormalizePath(url);
    if (folder.back() != '/') folder += '/';
    if (IsFile(folder + fileName)) return folder + fileName;
    // Returned without testing that the file exists; only the flat place is probed.
    return folder + z + "/" + Whole(wrappedColumn) + "/" + fileName;
}

// This word, the cache folder and the policy group the codes alike, so a new code needs a case in
// all three switches.
std::string WebTileKeepWord(int16_t code) {
    switch (code) {
    case 4: case 9: return "Toporama";
    case 5: case 17: return "GoogleMap";
    case 6: return "OpenStreetMap";
    case 7: case 8: return "YahooMap";
    case 15: case 16: return "NationalMap";
    default: return "VirtualEarth";
    }
}

std::string WebTileCacheFolder(int16_t code) {
    switch (code) {
    case 4: case 9: return ToporamaFolder;
    case 5: case 17: return GoogleMapFolder;
    case 6: return OpenStreetMapFolder;
    case 7: case 8: return {};
    case 15: case 16: return NationalMapFolder;
    default: return VirtualEarthFolder;
    }
}

int16_t WebTilePolicy(int16_t code) {
    switch (code) {
    case 4: case 9: return ToporamaMode;
    case 5: case 17: return GoogleMapMode;
    case 6: return OpenStreetMapMode;
    case 7: case 8: return 0;
    case 15: case 16: return NationalMapMode;
    default: return VirtualEarthMode;
    }
}

bool WebTileCacheTest(int16_t code, int64_t fileBytes, bool png, bool jpeg) {
    switch (code) {
    case 1: case 6: case 8: case 17: return fileBytes > 50 && png;
    case 2: case 3: case 4: case 5: case 7: case 9: return fileBytes >= 1100;
    case 15: case 16: return fileBytes > 50 && jpeg;
    // Code 1 has its own case above, so the lower bound shuts out only zero and negative codes; 10
    // to 14 and codes above 17 pass on size alone.
    default: return fileBytes >= 1100 && code >= 2;
    }
}

std::string WebTileCachePath(int16_t code, int zoom, int64_t wrappedColumn, const std::string& fileName) {
    const std::string setting = WebTileCacheFolder(code);
    std::string folder = NormalizePath(setting);
    if (folder.empty() || folder.back() != '/') folder += '/';
    const std::string flat = folder + fileName;
    // The flat path is settled before this test, so nothing is created under a cache folder that
    // is unset or missing.
    if (setting.empty() || !IsFolder(folder)) return flat;
    std::string deep = folder;
    if (code == 15 || code == 16) {
        // Both imagery kinds share one folder setting and the same row-based file names, so the
        // letter keeps their tiles apart.
        deep += code == 15 ? "r" : "a";
        MakeFolder(deep);
        deep += '/';
    }
    deep += Whole(zoom);
    // mkdir makes a single level, so each parent has to be made before its child.
    MakeFolder(deep);
    deep += "/" + Whole(wrappedColumn);
    MakeFolder(deep);
    const std::string path = deep + "/" + fileName;
    if (IsFile(flat)) {
        // QFile::rename does not overwrite. If the deep file already exists it stays, and the flat
        // one is removed below as a duplicate; if neither the move nor an earlier copy put a file
        // there, the flat tile remains in use.
        QFile::rename(PathToQ(flat), PathToQ(path));
        if (!IsFile(path)) return flat;
        QFile::remove(PathToQ(flat));
    }
    return path;
}

}  // namespace vantrel
