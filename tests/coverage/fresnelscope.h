#pragma once
// The scene of the Fresnel coverage tests: a flat square grid with a white map picture of it (the
// grid coverage tests' scene) and the central and the mobile unit in one network.
#include <QImage>

#include <string>
#include <vector>

#include "covscope.h"
#include "core/busy.h"
#include "core/parallel.h"
#include "coverage/covglobals.h"
#include "geo/georef.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

namespace vantrel::test {

constexpr uint32_t kPaint = 0x4080C0;   // Plot.ColorArea: red 0xC0, green 0x80, blue 0x40
constexpr uint32_t kPainted = 0xC08040; // the same as a picture pixel 0xRRGGBB
constexpr uint32_t kWhite = 0xFFFFFF;

// A square grid of side cells, one pixel each (GridScope's map picture), 1 km a pixel step
// (side - 1 km north to south), flat at 100 m; the central unit 1 at pixel (c, c), c = side / 2,
// on the ground at 100 m with a 10 m antenna, the mobile unit 2 with a 10 m antenna; network 1 at
// 900..1100 MHz (1 GHz mid-band) with refractivity 301 (K = 4/3); one thread. pictureSide: the
// picture made that many pixels square instead.
struct FresnelScope {
    GridScope grid;
    ScriptedKeep& keep;
    frmPic* pic = nullptr;
    int side = 0;
    explicit FresnelScope(int cells = 21, int pictureSide = 0)
        : grid(cells, 2, "fresnel"), keep(grid.keep), pic(grid.pic), side(cells) {
        SetWorkerSlots(1);
        MapHeader.MapSizeKm = static_cast<float>(side - 1);
        if (pictureSide > 0) {
            pic->Picture1->SetPictureSize(pictureSide, pictureSide);
            pic->Picture1->image().fill(Qt::white);
            pic->PicSet();
        }
        CurrentPicture = nullptr;
        for (int16_t u = 1; u <= 2; ++u) NetAntHeight(1, u) = 10;
        Nets[1].MinFx = 900;
        Nets[1].MaxFx = 1100;
        Nets[1].Refractivity = 301;
        grid.Place(1, static_cast<float>(side / 2), static_cast<float>(side / 2));
        grid.Place(2, static_cast<float>(side / 2 + 3), static_cast<float>(side / 2));
        LinkUnitA = 1;
        LinkUnitB = 2;
        LinkNet = 1;
        WholeCircle(0, 1000);
        Plot.ColorArea = static_cast<int32_t>(kPaint);
        CovOptions = covopt::Solid;
        FresnelClearanceMin = 0.55f;
        FresnelClearanceMax = 1.05f;
    }
    ~FresnelScope() {
        SetWorkerSlots(0);
        CurrentPicture = nullptr;
    }
    void Place(int16_t unit, float x, float y) { grid.Place(unit, x, y); }
    // The picture's pixel as 0xRRGGBB.
    uint32_t At(int x, int y) const { return pic->Picture1->image().pixel(x, y) & 0xFFFFFF; }
    // The pixels of the row through the centre east of it, steps 1..9 of the eastward ray.
    std::vector<uint32_t> EastRow() const {
        std::vector<uint32_t> row;
        for (int a = 1; a <= 9; ++a) row.push_back(At(side / 2 + a, side / 2));
        return row;
    }
    int CountPainted(uint32_t colour = kPainted) const {
        int n = 0;
        for (int y = 0; y < pic->Picture1->PixelHeight(); ++y)
            for (int x = 0; x < pic->Picture1->PixelWidth(); ++x) n += At(x, y) == colour;
        return n;
    }
};

}  // namespace vantrel::test
