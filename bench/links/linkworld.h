#pragma once
// The world of the link benchmarks: a map of 1200 x 1200 cells over 110 km (about 3 arcseconds)
// of rolling terrain with land-cover bands, and two members of one 450 MHz network on 30 m masts,
// 1090 cells (about 100 km) apart on the middle row.
#include <cmath>

#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"

namespace vantrel::bench {

constexpr int kCells = 1200;
constexpr float kMapKm = 110;

// Unit u at grid position (gx, gy) with the map's altitude there.
inline void PlaceOnGrid(int u, double gx, double gy) {
    Units[u].Lon = static_cast<float>(MapCorners.lon1 + gx / ElevGrid.UBoundX() * (MapCorners.lon2 - MapCorners.lon1));
    Units[u].Lat = static_cast<float>(MapCorners.lat3 + gy / ElevGrid.UBoundY() * (MapCorners.lat2 - MapCorners.lat3));
    Units[u].Elev = ElevGrid.At(static_cast<int>(gx), static_cast<int>(gy));
}

inline void SetUpLinkWorld() {
    ElevGrid.Resize(kCells, kCells);
    LandGrid.Resize(kCells, kCells);
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x) {
            ElevGrid.At(x, y) = static_cast<int16_t>(300 + 200 * std::sin(x / 37.0) + 80 * std::cos(y / 23.0 + x / 51.0));
            LandGrid.At(x, y) = static_cast<uint8_t>((x / 40) % 15);
        }
    MapHeader.MapCenterLon = -47;
    MapHeader.MapCenterLat = -15;
    MapHeader.MapSizeKm = kMapKm;
    ComputeMapCorners(MapHeader);
    LandcoverOn = true;
    InitNetTables(1, 2, 1);
    Systems[1].AntHeightM = 30;
    Systems[1].Name = FixedWidthText("Sistema", SystemNameWidth);
    Nets[1].MinFx = Nets[1].MaxFx = 450;
    Nets[1].Refractivity = 301;
    Nets[1].Permittivity = 15;
    Nets[1].Conductivity = 0.005f;
    Nets[1].Climate = 5;
    Nets[1].StatMode = 1;
    Nets[1].PctTime = Nets[1].PctLocations = Nets[1].PctSituations = 50;
    Nets[1].Name = FixedWidthText("Rede", NetNameWidth);
    for (int u = 1; u <= 2; ++u) {
        NetRole(1, u) = 0x80;
        NetSystem(1, u) = 1;
        Units[u].Name = FixedWidthText(u == 1 ? "Alfa" : "Bravo", UnitNameWidth);
    }
    PlaceOnGrid(1, 50, 600);
    PlaceOnGrid(2, 1140, 600);
    LinkUnitA = 1;
    LinkUnitB = 2;
    LinkNet = 1;
}

}  // namespace vantrel::bench
