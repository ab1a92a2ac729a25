#pragma once
// A map picture over a synthetic elevation grid with a small network, shared by the grid coverage
// and data file tests: a square grid of side cells of 100 m (flat at 100 m unless shaped), a white
// map picture of the same pixel size, units placed by pixel, the keep question scripted.
#include <QImage>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/paths.h"
#include "coverage/covglobals.h"
#include "coverage/polar.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "mapworld.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "scriptedkeep.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

namespace vantrel::test {

// The scripted model of the end-to-end runs: loss = 140 dB + 0.1 dB per profile interval.
inline std::atomic<int>& ModelCalls() {
    static std::atomic<int> calls{0};
    return calls;
}
inline double ScriptedLossDb(int intervals) { return 140 + 0.1 * intervals; }
inline int32_t DistanceLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* record) {
    ++ModelCalls();
    const double loss = ScriptedLossDb(static_cast<int>(profile[1]));
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

// A rough synthetic relief (about 140..460 m) for runs with the real model.
inline void Relief(int side) {
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ElevGrid.At(x, y) = static_cast<int16_t>(300 + 120 * std::sin(x * 0.11) * std::cos(y * 0.07) +
                                                     40 * std::sin((x + 2 * y) * 0.31));
}

struct GridScope {
    PictureEnv env;
    ScriptedKeep keep;
    frmPic* pic = nullptr;
    std::string folder;
    GridScope(int side, int units, const std::string& sub = "grid") {
        static int run = 0;
        folder = TempDir() + "/" + sub + std::to_string(++run) + "/";
        SetProgramFolder(folder);
        WriteFileBytes(folder + "x", "");
        ModelCalls() = 0;
        SetLRnewOverride(&DistanceLRnew);
        MakeFlatMap(side, side / 10.0f, 100);
        pic = OpenMapPicture(side, side);
        pic->SetCaption("plano.bmp");
        OneNetwork(units);
        for (int16_t u = 1; u <= units; ++u) Units[static_cast<size_t>(u)].Elev = 100;
        ScriptedUi().Clear();
        BusyState = 0;
        CoverageThreads = 1;
        MaxProfilePoints = 2000;
        TxtFileName.clear();
        CovFileName.clear();
    }
    ~GridScope() {
        SetLRnewOverride(nullptr);
        CoverageThreads = 0;
        BusyState = 0;
        ScriptedUi().yieldAction = nullptr;
        ClearMap();
        InitNetTables(1, 2, 1);
        SetProgramFolder("");
    }
    void Place(int16_t unit, float x, float y) { PlaceAtPixel(*pic, unit, x, y); }
    int32_t At(int x, int y) const { return pic->Picture1->Point(x, y) & 0xFFFFFF; }
    std::string Log() const { return ReadFileBytes(folder + "covlog.txt"); }
};

}  // namespace vantrel::test
