#pragma once
// A flat map of 201 x 201 cells of 100 m around 43 W 22 S with its white picture, two units of one
// network (central at the picture's centre), a scripted model of fixed loss, and route files
// written by hand into a folder with an accented name.
#include <QDir>

#include <cstring>
#include <string>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/paths.h"
#include "coverage/polar.h"
#include "link/linkbudget.h"
#include "mapworld.h"
#include "network/nettables.h"
#include "routes/routeengine.h"
#include "testsupport.h"

namespace vantrel::test {

// Loss 150 dB at every point.
inline int32_t FixedLossLRnew(double*, double*, double*, double*, uint8_t*, uint8_t* record) {
    const double loss = 150;
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

struct RouteScope {
    PictureEnv env;
    frmPic* pic = nullptr;
    std::string folder;
    RouteScope() {
        static int run = 0;
        folder = TempDir() + "/Área de Trabalho/rota" + std::to_string(++run) + "/";
        QDir().mkpath(PathToQ(folder));
        SetProgramFolder(TempDir() + "/prog/");
        SetLRnewOverride(&FixedLossLRnew);
        MakeFlatMap(201, 20.0f, 100);
        pic = OpenMapPicture(201, 201);
        OneNetwork(2);
        for (int16_t u = 1; u <= 2; ++u) Units[static_cast<size_t>(u)].Elev = 100;
        NameUnits({"Central", "Movel"});
        Nets[1].Name = FixedWidthText("Rede A", NetNameWidth);
        NetAntHeight(1, 2) = 10;
        PlaceAtPixel(*pic, 1, 100, 100);
        PlaceAtPixel(*pic, 2, 10, 10);
        ScriptedUi().Clear();
        BusyState = 0;
        CoverageThreads = 0;
        MaxProfilePoints = 2000;
    }
    ~RouteScope() {
        SetLRnewOverride(nullptr);
        CoverageThreads = 0;
        BusyState = 0;
        ClearMap();
        InitNetTables(1, 2, 1);
        SetProgramFolder("");
    }
    // Position of picture pixel (x, y).
    void At(float x, float y, float& lon, float& lat) const { PixelToLatLon(pic->Georef(), x, y, lon, lat); }
    RouteJob Job(const std::string& route, float maxStep = 200) const {
        RouteJob j;
        j.centralUnit = 1;
        j.mobileUnit = 2;
        j.net = 1;
        j.maxStep = maxStep;
        j.routePath = route;
        j.hasPicture = true;
        j.picture = pic->Georef();
        j.yield = [] { return true; };
        return j;
    }
};

}  // namespace vantrel::test
