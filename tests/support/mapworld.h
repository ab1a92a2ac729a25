#pragma once
// A world built in memory for the suites and the benchmarks: an elevation grid (flat, or shaped
// by a function of the cell), its map header and corners, a white map picture of it, units placed
// by picture pixel, one network over them, and the whole-circle plot settings. Header only and
// free of the test framework, so that the benchmarks build their maps with it too.
#include <QCoreApplication>
#include <QEvent>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "coverage/covglobals.h"
#include "geo/georef.h"
#include "link/propagation.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

namespace vantrel::test {

// A value of grid cell (x, y): x east from the west edge, y north from the south edge.
using CellFn = std::function<int(int x, int y)>;

struct MapSpec {
    int width = 101;
    int height = 0;       // 0: as wide as high
    float sizeKm = 10;    // north to south
    CellFn altitude;      // metres; empty: flat at flatM
    int16_t flatM = 100;
    CellFn landClass;     // land cover class; empty: no land cover
    int16_t drawMode = 6;  // the map header's draw mode (6 white)
    float centreLon = -43, centreLat = -22;
    // The east-west span widened by 1 / cos(latitude) so that a cell is as wide as high on the
    // ground (the benchmarks' rectangular maps); otherwise both spans are sizeKm at 111.2 km a
    // degree, as the coverage suites' square maps always had.
    bool squareOnGround = false;
    // The corners worked out by the program from the centre and size (ComputeMapCorners), as for
    // a map read from a file: the link and 3D suites check values that depend on them.
    bool programCorners = false;
};

// Fills ElevGrid, LandGrid, MapHeader and MapCorners with the map of spec.
inline void BuildMap(const MapSpec& spec) {
    const int w = spec.width, h = spec.height > 0 ? spec.height : spec.width;
    ElevGrid.Resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ElevGrid.At(x, y) = static_cast<int16_t>(spec.altitude ? spec.altitude(x, y) : spec.flatM);
    if (spec.landClass) {
        LandGrid.Resize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) LandGrid.At(x, y) = static_cast<uint8_t>(spec.landClass(x, y));
    } else {
        LandGrid.Resize(1, 1);
    }
    MapHeader = MapHeaderRecord();
    MapHeader.MapSizeKm = spec.sizeKm;
    MapHeader.MapDrawMode = spec.drawMode;
    if (spec.programCorners) {
        MapHeader.MapCenterLon = spec.centreLon;
        MapHeader.MapCenterLat = spec.centreLat;
        ComputeMapCorners(MapHeader);
        return;
    }
    const float halfLat = spec.sizeKm / 2 / 111.2f;
    const float halfLon = spec.squareOnGround
                              ? static_cast<float>(spec.sizeKm * (w - 1) / (h - 1) / 2 / 111.2 /
                                                   std::cos(spec.centreLat * M_PI / 180))
                              : halfLat;
    MapCorners = MapCornersRecord();
    MapCorners.lon1 = MapCorners.lon4 = spec.centreLon - halfLon;
    MapCorners.lon2 = MapCorners.lon3 = spec.centreLon + halfLon;
    MapCorners.lat1 = MapCorners.lat2 = spec.centreLat + halfLat;
    MapCorners.lat3 = MapCorners.lat4 = spec.centreLat - halfLat;
}

// ElevGrid of side x side cells at elevationM, no land cover, mapSizeKm north to south; corners
// half the size north, south, east and west of 43 W 22 S (111.2 km a degree).
inline void MakeFlatMap(int side, float mapSizeKm, int16_t elevationM) {
    MapSpec spec;
    spec.width = side;
    spec.sizeKm = mapSizeKm;
    spec.flatM = elevationM;
    BuildMap(spec);
}

// The grid and map block back to their empty state.
inline void ClearMap() {
    ElevGrid.Resize(1, 1);
    MapHeader = MapHeaderRecord();
    MapCorners = MapCornersRecord();
}

// Makes pic a map picture of the current map's corners.
inline void SetMapCorners(frmPic& pic) {
    pic.Pictype = 1;
    pic.lon1 = pic.lon4 = MapCorners.lon1;
    pic.lon2 = pic.lon3 = MapCorners.lon2;
    pic.lat1 = pic.lat2 = MapCorners.lat1;
    pic.lat3 = pic.lat4 = MapCorners.lat3;
}

struct PictureSpec {
    int width = 0, height = 0;  // pixels; 0: one pixel a cell of the current map
    int16_t mapmode = 6;        // the picture's map mode (6 white)
    bool hidden = false;        // the window never shown (the benchmarks)
    std::string caption;        // empty: left as opened
};

// A new white map picture of the current map, stored as the window's bitmap and made
// CurrentPicture.
inline frmPic* OpenMapPicture(const PictureSpec& spec) {
    frmPic* pic = OpenPicture("", 1, spec.hidden);
    SetMapCorners(*pic);
    pic->Mapmode = spec.mapmode;
    if (!spec.caption.empty()) pic->SetCaption(spec.caption);
    const int w = spec.width > 0 ? spec.width : ElevGrid.UBoundX() + 1;
    const int h = spec.height > 0 ? spec.height : ElevGrid.UBoundY() + 1;
    pic->Picture1->SetPictureSize(w, h);
    pic->Picture1->image().fill(Qt::white);
    pic->PicSet();
    CurrentPicture = pic;
    return pic;
}

// A new white map picture (Mapmode 6) of the current map, width x height pixels.
inline frmPic* OpenMapPicture(int width, int height) {
    PictureSpec spec;
    spec.width = width;
    spec.height = height;
    return OpenMapPicture(spec);
}

// Closes a picture window as the program's exit does and deletes it.
inline void ClosePictureWindow(frmPic* pic) {
    frmPic::SetOwnerClosing(true);
    pic->CloseWindow();
    frmPic::SetOwnerClosing(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Puts unit at the place of pixel (x, y) of pic.
inline void PlaceAtPixel(const frmPic& pic, int16_t unit, float x, float y) {
    float lon = 0, lat = 0;
    PixelToLatLon(pic.Georef(), x, y, lon, lat);
    Units[static_cast<size_t>(unit)].Lon = lon;
    Units[static_cast<size_t>(unit)].Lat = lat;
}

// Tables of one network and `units` units (and `systems` systems), every unit a member of the
// network on system 1 with role 0x80.
inline void OneNetwork(int units, int systems = 1) {
    InitNetTables(1, static_cast<int16_t>(units), static_cast<int16_t>(systems));
    for (int16_t u = 1; u <= units; ++u) {
        NetRole(1, u) = 0x80;
        NetSystem(1, u) = 1;
    }
}

// Units 1, 2, ... named names[0], names[1], ... (language texts, set to the field's width).
inline void NameUnits(std::initializer_list<std::string> names) {
    size_t u = 1;
    for (const std::string& n : names) Units[u++].Name = FixedWidthText(n, UnitNameWidth);
}

// The plot over the whole circle from dMinKm to dMaxKm (the azimuth step left as it is).
inline void WholeCircle(float dMinKm, float dMaxKm) {
    Plot.AztMin = 0;
    Plot.AztMax = 360;
    Plot.DMin = dMinKm;
    Plot.DMax = dMaxKm;
}

// The polar coverage's plot: levels in dBm from levelLowDbm to levelHighDbm, the area filled in
// areaColour (0: the colour scale), outlined when contour is 1, the signal from the centre to the
// mobile, no options, legend or pattern drawn, the omni antenna, profiles up to 2000 points.
inline void PolarPlot(int32_t areaColour, int16_t contour, float levelLowDbm, float levelHighDbm) {
    Plot.ThresholdMode = 1;
    Plot.Area = 1 | 2;
    Plot.ColorArea = areaColour;
    Plot.Contour = contour;
    CovLevelLow = levelLowDbm;
    CovLevelHigh = levelHighDbm;
    CovLinkDir = 2;
    CovOptions = 0;
    CovShowPattern = 0;
    CovLegendPos = 0;
    AntennaFile = "omni.ant";
    MaxProfilePoints = 2000;
}

// The visual coverage's sight: unit 1 the observer with its eye sensorM above the ground, a target
// 2 m above the ground, elevation angles -89..89 degrees, the whole circle every stepDeg degrees
// from dMinKm to dMaxKm (the colours, fill and outline left to the caller).
inline void VisualObserver(float sensorM, float stepDeg, float dMinKm, float dMaxKm) {
    CurrentUnit = 1;
    Plot.SensorH = sensorM;
    Plot.TargetH = 2;
    VisualAboveGround = true;
    VisualAngleMin = -89;
    VisualAngleMax = 89;
    WholeCircle(dMinKm, dMaxKm);
    Plot.AztInc = stepDeg;
}

// The corners of a north-up picture of kind (1 map, 2 four corners), w x h pixels over lonW..lonE
// and latS..latN.
inline PictureGeoref BoxGeoref(double lonW, double lonE, double latS, double latN, int w = 400, int h = 400,
                               int16_t kind = pictype::Map) {
    PictureGeoref g;
    g.Pictype = kind;
    g.ScaleWidth = w;
    g.ScaleHeight = h;
    g.lon1 = g.lon4 = static_cast<float>(lonW);
    g.lon2 = g.lon3 = static_cast<float>(lonE);
    g.lat1 = g.lat2 = static_cast<float>(latN);
    g.lat3 = g.lat4 = static_cast<float>(latS);
    return g;
}

// A four-corner picture of w x h pixels turned by angleDeg (clockwise) about its upper-left corner,
// stepDeg degrees a pixel along both edges, corner 1 at (lon0, lat0).
inline PictureGeoref TurnedGeoref(double angleDeg, int w, int h, double lon0 = -43.5, double lat0 = -22.5,
                                  double stepDeg = 0.001) {
    const double a = angleDeg * 3.14159265358979 / 180;
    // Right along the top edge: (cos a, -sin a); down the left edge: (-sin a, -cos a) in (lon, lat).
    auto at = [&](double px, double py, float& lon, float& lat) {
        lon = static_cast<float>(lon0 + stepDeg * (px * std::cos(a) - py * std::sin(a)));
        lat = static_cast<float>(lat0 + stepDeg * (-px * std::sin(a) - py * std::cos(a)));
    };
    PictureGeoref p;
    p.Pictype = pictype::FourCorners;
    p.ScaleWidth = w;
    p.ScaleHeight = h;
    at(0, 0, p.lon1, p.lat1);
    at(w - 1, 0, p.lon2, p.lat2);
    at(w - 1, h - 1, p.lon3, p.lat3);
    at(0, h - 1, p.lon4, p.lat4);
    return p;
}

// A picture window of that kind and box, its w x h pixels of one program colour (white unless told).
inline frmPic* BoxPicture(double lonW, double lonE, double latS, double latN, int w = 400, int h = 400,
                          int16_t kind = pictype::Map, uint32_t colour = 0xFFFFFF) {
    frmPic* win = OpenPicture("", kind, false);
    win->Picture1->SetPictureSize(w, h);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->SetBackColor(colour);
    win->Picture1->Cls();
    win->PicSet();
    const PictureGeoref g = BoxGeoref(lonW, lonE, latS, latN, w, h, kind);
    win->Pictype = kind;
    for (auto [to, from] : {std::pair{&win->lon1, g.lon1}, {&win->lon2, g.lon2}, {&win->lon3, g.lon3},
                            {&win->lon4, g.lon4}, {&win->lat1, g.lat1}, {&win->lat2, g.lat2},
                            {&win->lat3, g.lat3}, {&win->lat4, g.lat4}})
        *to = from;
    return win;
}

}  // namespace vantrel::test
