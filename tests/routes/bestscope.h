#pragma once
// The best-sites tests' world: a flat map of 201 x 201 cells of 100 m with its white map picture
// (CurrentPicture), four units of one network placed by pixel, a scripted model of distance loss,
// the keep question scripted, position files in a folder with an accented name.
#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <string>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/paths.h"
#include "coverage/covglobals.h"
#include "coverage/polar.h"
#include "link/linkbudget.h"
#include "mapworld.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/mapcolors.h"
#include "scriptedkeep.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

namespace vantrel::test {

// Loss 140 dB + 0.1 dB per profile interval: with the default systems' gain of 150 dB a position
// is reached from a cell when the profile has fewer than 100 intervals (10 km on this map).
inline int32_t BestDistanceLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* record) {
    const double loss = 140 + 0.1 * profile[1];
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

inline std::string BestNum(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.6f", v);
    return b;
}

// Unit 1 central at the picture's centre, unit 2 the mobile; cell size 10; greys as colour steps.
struct BestScope {
    PictureEnv env;
    ScriptedKeep keep;
    frmPic* pic = nullptr;
    std::string folder;
    explicit BestScope(int width = 201, int height = 201) {
        static int run = 0;
        folder = TempDir() + "/Área de Trabalho/melhores" + std::to_string(++run) + "/";
        QDir().mkpath(PathToQ(folder));
        SetProgramFolder(folder);
        SetLRnewOverride(&BestDistanceLRnew);
        MakeFlatMap(201, 20.1f, 100);
        pic = OpenMapPicture(width, height);
        CurrentPicture = pic;
        OneNetwork(4);
        for (int16_t u = 1; u <= 4; ++u) Units[static_cast<size_t>(u)].Elev = 100;
        NameUnits({"Central", "Movel", "Outra", "Quarta"});
        PlaceAtPixel(*pic, 1, 100, 100);
        PlaceAtPixel(*pic, 2, 10, 10);
        PlaceAtPixel(*pic, 3, 30, 170);
        PlaceAtPixel(*pic, 4, 180, 40);
        LinkUnitA = 1;
        LinkUnitB = 2;
        LinkNet = 1;
        CovLinkDir = 0;
        CombCellSize = 10;
        CovSelectionOnly = 0;
        CovLegendPos = 0;
        CovFileName.clear();
        Plot.ColorArea = 0x00FF00;
        for (size_t i = 0; i < 12; ++i) RainbowColors[i] = static_cast<int32_t>(0x010101 * (20 * i));
        RainbowColors[0] = 0xFFFFFF;
        ScriptedUi().Clear();
        BusyState = 0;
        CoverageThreads = 1;
        MaxProfilePoints = 2000;
    }
    ~BestScope() {
        SetLRnewOverride(nullptr);
        CoverageThreads = 0;
        BusyState = 0;
        ScriptedUi().yieldAction = nullptr;
        CurrentPicture = nullptr;
        ClearMap();
        InitNetTables(1, 2, 1);
        SetProgramFolder("");
    }
    void At(float x, float y, float& lon, float& lat) const { PixelToLatLon(pic->Georef(), x, y, lon, lat); }
    // A ".plt" line file through the given pixels (altitudes 100 m unless given).
    std::string Plt(std::initializer_list<std::pair<float, float>> pixels, const std::string& name = "L1.plt",
                    const std::string& unitLine = "Altitude is in metre", const std::string& altitude = "100") const {
        std::string text = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\n" + unitLine +
                           "\r\nReserved 3\r\n0,2,255,trilha\r\n" + std::to_string(pixels.size()) + "\r\n";
        for (const auto& [x, y] : pixels) {
            float lon = 0, lat = 0;
            At(x, y, lon, lat);
            text += BestNum(lat) + "," + BestNum(lon) + ",0," + altitude + "\r\n";
        }
        WriteFileBytes(folder + name, text);
        return folder + name;
    }
    std::string File(const std::string& name, const std::string& bytes) const {
        WriteFileBytes(folder + name, bytes);
        return folder + name;
    }
    QImage Shot() const { return pic->Picture1->image().copy(); }
};

}  // namespace vantrel::test
