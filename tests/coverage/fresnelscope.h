#pragma once
// The scene of the Fresnel coverage tests: a flat square grid with a white map picture of it, the
// central and the mobile unit in one network, and a keep chooser that keeps and records.
#include <QImage>

#include <string>
#include <vector>

#include "../pictures/pichost.h"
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

class KeepingChooser final : public KeepChooser {
public:
    std::vector<std::string> questions;
    void Choose(const std::string& question) override {
        questions.push_back(question);
        KeepMode = 0;
    }
};

// A square grid of side cells, one pixel each, 1 km a pixel step (side - 1 km north to south),
// flat at 100 m; a white map picture of it, active in the document area; the central unit 1 at
// pixel (c, c), c = side / 2, on the ground at 100 m with a 10 m antenna, the mobile unit 2 with a
// 10 m antenna; network 1 at 900..1100 MHz (1 GHz mid-band) with refractivity 301 (K = 4/3).
struct FresnelScope {
    test::PictureEnv env;
    KeepingChooser keep;
    frmPic* pic = nullptr;
    int side = 0;
    explicit FresnelScope(int cells = 21, int pictureSide = 0) : side(cells) {
        SetKeepChooser(&keep);
        KeepSilently = false;
        SetWorkerSlots(1);
        ElevGrid.Resize(side, side);
        ElevGrid.Fill(100);
        MapHeader = MapHeaderRecord();
        MapHeader.MapSizeKm = static_cast<float>(side - 1);
        MapHeader.MapDrawMode = 6;
        const float half = MapHeader.MapSizeKm / 2 / 111.2f;
        MapCorners = MapCornersRecord();
        MapCorners.lon1 = MapCorners.lon4 = -43 - half;
        MapCorners.lon2 = MapCorners.lon3 = -43 + half;
        MapCorners.lat1 = MapCorners.lat2 = -22 + half;
        MapCorners.lat3 = MapCorners.lat4 = -22 - half;
        pic = OpenPicture("", 1, false);
        pic->Pictype = 1;
        pic->lon1 = pic->lon4 = MapCorners.lon1;
        pic->lon2 = pic->lon3 = MapCorners.lon2;
        pic->lat1 = pic->lat2 = MapCorners.lat1;
        pic->lat3 = pic->lat4 = MapCorners.lat3;
        pic->Mapmode = 6;
        const int p = pictureSide > 0 ? pictureSide : side;
        pic->Picture1->SetPictureSize(p, p);
        pic->Picture1->image().fill(Qt::white);
        pic->PicSet();
        CurrentPicture = nullptr;

        InitNetTables(1, 2, 1);
        for (int16_t u = 1; u <= 2; ++u) {
            NetRole(1, u) = 0x80;
            NetSystem(1, u) = 1;
            NetAntHeight(1, u) = 10;
        }
        Nets[1].MinFx = 900;
        Nets[1].MaxFx = 1100;
        Nets[1].Refractivity = 301;
        Place(1, side / 2, side / 2);
        Place(2, side / 2 + 3, side / 2);
        Units[1].Elev = 100;
        LinkUnitA = 1;
        LinkUnitB = 2;
        LinkNet = 1;
        Plot.AztMin = 0;
        Plot.AztMax = 360;
        Plot.DMin = 0;
        Plot.DMax = 1000;
        Plot.ColorArea = static_cast<int32_t>(kPaint);
        CovOptions = covopt::Solid;
        FresnelClearanceMin = 0.55f;
        FresnelClearanceMax = 1.05f;
        test::ScriptedUi().Clear();
    }
    ~FresnelScope() {
        SetKeepChooser(nullptr);
        SetWorkerSlots(0);
        BusyState = 0;
        CurrentPicture = nullptr;
        ElevGrid.Resize(1, 1);
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
        InitNetTables(1, 2, 1);
    }
    void Place(int16_t unit, float x, float y) {
        float lon = 0, lat = 0;
        PixelToLatLon(pic->Georef(), x, y, lon, lat);
        Units[static_cast<size_t>(unit)].Lon = lon;
        Units[static_cast<size_t>(unit)].Lat = lat;
    }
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
