#pragma once
// The web map tiles over a picture and what the picture shows at a place, for the tile merge tests.
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "geo/georef.h"
#include "internet/webtiles.h"
#include "pictures/frmPic.h"
#include "toolkit/picturebox.h"

namespace vantrel::test {

struct TileAt {
    int64_t x, y;
    float lon, lat;  // a place inside both the tile and the picture
};

// The tiles of zoom over the picture's box, each with the middle of its overlap with the picture.
inline std::vector<TileAt> TilesOver(const frmPic& pic, int zoom) {
    const float w = std::min(pic.lon1, pic.lon4), e = std::max(pic.lon2, pic.lon3);
    const float s = std::min(pic.lat3, pic.lat4), n = std::max(pic.lat1, pic.lat2);
    const WebTileSpan r = WebTileRange(w, s, e, n, zoom);
    std::vector<TileAt> tiles;
    for (int64_t y = int64_t(r.firstRow); y <= int64_t(r.lastRow); ++y)
        for (int64_t x = int64_t(r.firstColumn); x <= int64_t(r.lastColumn); ++x) {
            const WebTileBox b = WebTileEdges(double(x), double(y), zoom);
            const float lo = std::max(w, b.west), hi = std::min(e, b.west + b.width);
            const float so = std::max(s, b.south), no = std::min(n, b.south + b.height);
            tiles.push_back({x, y, (lo + hi) / 2, (so + no) / 2});
        }
    return tiles;
}

// The colour the box shows at a place (0x00RRGGBB).
inline QRgb ShownAt(const frmPic& pic, float lon, float lat) {
    float x = 0, y = 0;
    LatLonToPixel(pic.Georef(), lon, lat, x, y);
    return pic.Picture1->screenImage(false).pixel(int(x), int(y)) & 0xFFFFFF;
}

inline bool Near(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace vantrel::test
