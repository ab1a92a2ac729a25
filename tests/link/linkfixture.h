#pragma once
// A small world for the link drawing tests: an elevation map in memory built from a function of
// the grid cell, two units placed on grid positions, one network of two members on one system,
// and the real Longley-Rice model of the support library or a stub.
#include <algorithm>
#include <functional>
#include <string>

#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QWidget>

#include "regionallocale.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "mapworld.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "testsupport.h"

namespace vantrel::test {

// cells x cells map over sizeKm (north-south) centred at 45 N, 10 E; altitude and class per cell.
inline void MakeMap(int cells, float sizeKm, const CellFn& altitude, const CellFn& landClass = {}) {
    MapSpec map;
    map.width = cells;
    map.sizeKm = sizeKm;
    map.altitude = altitude;
    map.landClass = landClass;
    map.drawMode = MapHeaderRecord().MapDrawMode;
    map.centreLon = 10;
    map.centreLat = 45;
    map.programCorners = true;
    BuildMap(map);
}

// Unit u at grid position (gx, gy) (x east, y north from the south-west corner) with the map's
// altitude there.
inline void PlaceUnit(int u, double gx, double gy) {
    Units[u].Lon = static_cast<float>(MapCorners.lon1 + gx / ElevGrid.UBoundX() * (MapCorners.lon2 - MapCorners.lon1));
    Units[u].Lat = static_cast<float>(MapCorners.lat3 + gy / ElevGrid.UBoundY() * (MapCorners.lat2 - MapCorners.lat3));
    float h = 0;
    uint8_t c = 0;
    GridElevation(static_cast<float>(gx), static_cast<float>(gy), h, c);
    Units[u].Elev = h;
}

// Two units ("Alfa", "Bravo") members of network 1 ("Rede VHF") at freqMHz on system 1 ("Sistema",
// 10 W, 10 m masts), in tables of `units` units and `systems` systems (the others as created).
inline void TwoUnitNetwork(float freqMHz = 450, int units = 2, int systems = 1) {
    InitNetTables(1, static_cast<int16_t>(units), static_cast<int16_t>(systems));
    Systems[1].Name = FixedWidthText("Sistema", SystemNameWidth);
    Nets[1].Name = FixedWidthText("Rede VHF", NetNameWidth);
    Systems[1].TxPowerW = 10;
    Systems[1].LineLossDb = 0.5f;
    Systems[1].RxThresholdDbm = -107;
    Systems[1].AntGainDbi = 2;
    Systems[1].AntHeightM = 10;
    SystemAntenna[1] = "";
    SystemLossPerM[1] = 0;
    Nets[1].MinFx = Nets[1].MaxFx = freqMHz;
    Nets[1].StatMode = 1;
    Nets[1].Climate = 5;
    Nets[1].Refractivity = 301;
    Nets[1].Permittivity = 15;
    Nets[1].Conductivity = 0.005f;
    Nets[1].Polarization = 1;
    Nets[1].PctTime = 50;
    Nets[1].PctLocations = 50;
    Nets[1].PctSituations = 50;
    Nets[1].Flags = NetVisibleFlag;
    const char* names[] = {"", " Alfa", "Bravo  "};
    for (int u = 1; u <= 2; ++u) {
        NetRole(1, u) = 0x80;
        NetSystem(1, u) = 1;
        NetAntHeight(1, u) = 0;
        NetAntAzt(1, u) = 0;
        NetAntElv(1, u) = 0;
        Units[u].Name = FixedWidthText(names[u], UnitNameWidth);
        Units[u].Flags = 1;
    }
    NetStyle = {175, 181, 129};
}

// The answer of a scripted model: baseDb + perPointDb x i dB at profile point i, and the record read
// from rec with the last point's loss as the link's and line of sight, for the caller to change
// and hand back with PackInto.
inline PropagationRecord LinearPathLoss(const double* profile, double* pathLoss, const uint8_t* rec, double baseDb,
                                        double perPointDb) {
    PropagationRecord r = UnpackPropagation(rec);
    const int n = static_cast<int>(profile[1]);
    for (int i = 0; i <= n; ++i) pathLoss[3 + i] = baseDb + perPointDb * i;
    r.Loss = pathLoss[3 + n];
    r.LineOfSight = 1;
    return r;
}
inline void PackInto(const PropagationRecord& r, uint8_t* rec) {
    const auto b = PackPropagation(r);
    std::copy(b.begin(), b.end(), rec);
}

// Resets the settings the drawing reads to their defaults.
inline void DefaultLinkSettings() {
    ElevDataMode = 0;
    FixedElevThreshold = 0;
    DefaultHeightA = 2;
    DefaultHeightB = 2;
    LandcoverOn = false;
    TwoRayMode = 0;
    LinkNet = 1;
    SetLRnewOverride(nullptr);
    ResetModelRefusalNotices();
}

inline bool LoadRealModel() { return Support().Load(std::string(VANTREL_BIN_DIR) + "/"); }

// Pixels of an image in one colour (0xRRGGBB).
inline int CountColour(const QImage& img, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) ++n;
    return n;
}

inline std::string Artifact(const std::string& name) { return ArtifactDir() + "/" + name; }

// Saves what a window shows under test-artifacts.
inline bool SaveWidgetShot(QWidget* w, const std::string& name) { return w && !GrabAndSave(*w, name).isNull(); }

// The regional format of a scope, restored at its end.
using ScopedLocale = RegionalLocaleScope;

}  // namespace vantrel::test
