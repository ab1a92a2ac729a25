/*
 * Turns the selection box, or the whole picture when no box is visible, into map coordinates and
 * acts on them. Both commands begin with the same window check and work from the four corners of
 * the range. One reduces the corners to a centre and an extent for the map properties; the other
 * carries them on to grid positions, scans the cells between and converts the winning cell back to
 * degrees for the readout. No state is kept here between calls: picture, grid and MapCorners are
 * read afresh.
 */
#include "pictools/selectiontools.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geo/georef.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "terrain/elevmap.h"
#include "terrain/frmMapPro.h"
#include "terrain/voidcells.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

bool Served(const frmPic* picture) {
    return picture && picture->Picture1 && (picture->Pictype == 1 || picture->Pictype == 2);
}

}  // namespace

void FitMapToSelection(frmPic* picture) {
    if (!Served(picture)) return;
    frmPic& pic = *picture;
    const ShapeControl& sel = pic.Shape2();
    std::array<float, 4> lons{}, lats{};
    int widthPx = 0, heightPx = 0;
    if (sel.visible) {
        widthPx = sel.width;
        heightPx = sel.height;
        const PictureGeoref geo = pic.Georef();
        const float L = static_cast<float>(sel.left), T = static_cast<float>(sel.top);
        // Right and bottom are the last pixels inside the box, hence the minus 1: left 10 with
        // width 100 gives 109.
        const float R = L + sel.width - 1, B = T + sel.height - 1;
        const std::array<std::array<float, 2>, 4> corners{{{L, T}, {R, T}, {R, B}, {L, B}}};
        for (size_t i = 0; i < 4; ++i) PixelToLatLon(geo, corners[i][0], corners[i][1], lons[i], lats[i]);
    } else {
        widthPx = static_cast<int>(std::lround(pic.Picture1->ScaleWidth()));
        heightPx = static_cast<int>(std::lround(pic.Picture1->ScaleHeight()));
        lons = {pic.lon1, pic.lon2, pic.lon3, pic.lon4};
        lats = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    }
    const float lon = (lons[0] + lons[1] + lons[2] + lons[3]) / 4, lat = (lats[0] + lats[1] + lats[2] + lats[3]) / 4;
    const float extent = *std::max_element(lats.begin(), lats.end()) - *std::min_element(lats.begin(), lats.end());
    // The negated test also refuses a NaN extent. An extent of 0.5 degrees becomes 0.5 * pi / 180
    // * 6367, about 55.6 km.
    if (!(extent > 0)) return;
    ShowMapPropertiesFit(lon, lat, static_cast<float>(extent * M_PI / 180 * 6367), widthPx, heightPx);
}

bool FindLowPeak(frmPic* picture, bool lowest) {
    if (!Served(picture)) return false;
    frmPic& pic = *picture;
    const int UB1 = ElevGrid.UBoundX(), UB2 = ElevGrid.UBoundY();
    // Both bounds are divisors when the found cell is turned back into degrees, so neither may be
    // 0.
    if (UB1 < 1 || UB2 < 1) return false;
    const double SW = pic.Picture1->ScaleWidth(), SH = pic.Picture1->ScaleHeight();
    if (!(SW >= 1) || !(SH >= 1)) return false;
    const ShapeControl& sel = pic.Shape2();
    double x1 = 0, y1 = 0, x2 = SW - 1, y2 = SH - 1;
    if (sel.visible) {
        x1 = std::min(SW - 1, std::max(0.0, double(sel.left)));
        y1 = std::min(SH - 1, std::max(0.0, double(sel.top)));
        x2 = std::min(SW - 1, std::max(0.0, double(sel.left) + sel.width));
        y2 = std::min(SH - 1, std::max(0.0, double(sel.top) + sel.height));
    }
    // The grid positions of the range's corners bound the search. A corner off the map still
    // counts, at its position: the range is then cut to the grid, so a picture larger than the
    // map searches the whole map and one beside it searches nothing.
    double loX = INFINITY, loY = INFINITY, hiX = -INFINITY, hiY = -INFINITY;
    const PictureGeoref geo = pic.Georef();
    // All four corners are needed: in a picture turned against the grid, any of them can hold an
    // extreme.
    for (const auto& [x, y] : {std::pair{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}}) {
        float lon = 0, lat = 0, elev = 0, gx = 0, gy = 0;
        uint8_t landClass = 0;
        if (!PixelToLatLon(geo, static_cast<float>(x), static_cast<float>(y), lon, lat)) return false;
        LatLonToGridCell(lon, lat, gx, gy, elev, 1, landClass);
        if (!std::isfinite(gx) || !std::isfinite(gy)) return false;
        loX = std::min(loX, double(gx)), hiX = std::max(hiX, double(gx));
        loY = std::min(loY, double(gy)), hiY = std::max(hiY, double(gy));
    }
    // Must come before the casts below: they cut toward zero, so a range ending at -0.5 would
    // become column 0 and search cells it does not cover.
    if (hiX < 0 || hiY < 0 || loX > UB1 || loY > UB2) return false;  // no cell under the range
    // Clamping first keeps the casts within the grid, where cutting is rounding down: 3.7 to 8.2
    // searches cells 3 to 8.
    const int minX = static_cast<int>(std::max(0.0, loX)), maxX = static_cast<int>(std::min(double(UB1), hiX));
    const int minY = static_cast<int>(std::max(0.0, loY)), maxY = static_cast<int>(std::min(double(UB2), hiY));
    double best = lowest ? 1e10 : -1e10;
    int bx = minX, by = minY;
    bool found = false;
    for (int x = minX; x <= maxX; ++x)
        for (int y = minY; y <= maxY; ++y) {
            // A cell without data holds no altitude to compare, only its placeholder.
            float elev = 0;
            if (MapCellGround(x, y, elev) != Ground::Terrain) continue;
            const double v = elev;
            // The strict comparison keeps the first of equal altitudes, so the loop order, x
            // outside and y inside, both rising, decides ties.
            if (lowest ? v < best : v > best) {
                best = v;
                bx = x;
                by = y;
                found = true;
            }
        }
    if (!found) return false;
    // Cell 0 lies on lon1 and cell UB1 on lon2; with UB1 = 1200, cell 300 is a quarter of the way.
    // Rows count from lat3 towards lat2.
    const float lon = MapCorners.lon1 + static_cast<float>(bx) / UB1 * (MapCorners.lon2 - MapCorners.lon1);
    const float lat = MapCorners.lat3 + static_cast<float>(by) / UB2 * (MapCorners.lat2 - MapCorners.lat3);
    CursorReadout(lon, lat, false);
    return true;
}

}  // namespace vantrel
