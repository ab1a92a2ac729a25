// Timing of the radio link window's recompute, offscreen: a map of 3-arcsecond cells with land
// cover, two networked units 100 km apart (about 1090 intervals), the map picture open. Each round
// moves unit B one cell (what the poll timer sees after a live source moved it), runs the profile
// view (menu2_Click(1)) and paints the window (grab). Prints the median of the whole round and of
// its parts timed apart: profile, model, drawing, details, readout, the link lines on the map
// picture, the paint.
// The big window is 0.95 of the screen's width: the offscreen platform's screen is 800 pixels
// wide unless a configuration gives another, e.g. QT_QPA_PLATFORM=offscreen:configfile=screen.json
// with {"screens": [{"name": "s", "x": 0, "y": 0, "width": 1920, "height": 1080,
// "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/supportlib.h"
#include "link/frmLink.h"
#include "link/linkdetails.h"
#include "link/linklines.h"
#include "link/profiledraw.h"
#include "network/antenna.h"
#include "link/propagation.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "toolkit/picturebox.h"
#include "linkworld.h"

using namespace vantrel;

namespace {

constexpr int kRounds = 41;
using bench::kCells;
using bench::PlaceOnGrid;

double Ms(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (!Support().Load()) {
        std::fprintf(stderr, "support library missing\n");
        return 1;
    }
    bench::SetUpLinkWorld();
    frmPic* map = OpenPicture("", pictype::Map, false);
    map->Pictype = pictype::Map;
    map->Picture1->SetPictureSize(kCells, kCells);
    map->lon1 = map->lon4 = MapCorners.lon1;
    map->lon2 = map->lon3 = MapCorners.lon2;
    map->lat1 = map->lat2 = MapCorners.lat1;
    map->lat3 = map->lat4 = MapCorners.lat3;
    InstallLinkLines();
    frmLink* w = ShowLinkWindow();
    app.processEvents();

    std::vector<double> round, profile, model, drawing, details, readout, lines, paint;
    for (int r = 0; r < kRounds; ++r) {
        PlaceOnGrid(2, 1140 - (r % 2), 600);   // one cell back and forth
        round.push_back(Ms([&] {
            w->menu2_Click(1);
            QPixmap shot = w->grab();
            (void)shot;
        }));
        // The parts, timed apart on the same link.
        int n = 0;
        profile.push_back(Ms([&] { n = BuildLinkProfile(1, 2, 1); }));
        model.push_back(Ms([&] { ComputeLinkProfileModel(1, 2, 1); }));
        lines.push_back(Ms([&] { DrawLinkLines(1, 2, 0x00FF00); }));
        drawing.push_back(Ms([&] { PaintPathProfile(*w->Picture1, 1, 2, 1, n); }) - lines.back());
        w->Picture1->SetScaleWidth(1.01 * n);
        w->Picture1->SetScaleLeft(-0.005 * n);
        details.push_back(Ms([&] { BuildLinkDetails(1, 2, 1); }));
        readout.push_back(Ms([&] { w->Picture1_MouseDown(0, 0, static_cast<float>(n), 0); }));
        paint.push_back(Ms([&] {
            QPixmap shot = w->grab();
            (void)shot;
        }));
    }
    std::printf("link window recompute, %d rounds, %d intervals, median ms\n", kRounds,
                static_cast<int>(PathProfile[1]));
    std::printf("  round (menu2_Click(1) + grab): %.2f\n", Median(round));
    std::printf("  profile %.2f  model %.2f  drawing %.2f  details %.3f  readout %.2f  map pictures %.2f  paint %.2f\n",
                Median(profile), Median(model), Median(drawing), Median(details), Median(readout), Median(lines),
                Median(paint));

    // The profile view with both units on a directional pattern drawn on the map picture (each
    // recompute restores the picture by PicCls first), then the distribution and the big window.
    const std::string folder = QDir::tempPath().toStdString() + "/vantrel_linkwindow_bench/";
    QDir().mkpath(QString::fromStdString(folder));
    {
        std::ofstream ant(folder + "yagi.ant", std::ios::binary);
        for (int a = 0; a < 720; ++a) ant << (a < 360 && (a < 30 || a > 330) ? 0 : -15) << "\r\n";
    }
    AntennaFolder = folder;
    InitAntennaCache();
    SystemAntenna[1] = "yagi.ant";
    NetAntAzt(1, 1) = 900;
    NetAntAzt(1, 2) = 2700;
    w->menu22[0]->setChecked(true);
    w->menu22_Click(0);
    std::vector<double> withPatterns, distribution, big;
    for (int r = 0; r < kRounds; ++r) {
        PlaceOnGrid(2, 1140 - (r % 2), 600);
        withPatterns.push_back(Ms([&] {
            w->menu2_Click(1);
            QPixmap shot = w->grab();
            (void)shot;
        }));
    }
    for (int r = 0; r < 11; ++r) distribution.push_back(Ms([&] { w->menu2_Click(5); }));
    for (int r = 0; r < 5; ++r) {
        big.push_back(Ms([&] { w->menu2_Click(7); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = ShowLinkWindow();
        app.processEvents();
    }
    std::printf("  profile view with both patterns on the map picture: %.2f\n", Median(withPatterns));
    std::printf("  distribution view (three more model runs): %.2f\n", Median(distribution));
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect();
    std::printf("  big window: %.2f (screen %d x %d, picture %d px wide)\n", Median(big), screen.width(),
                screen.height(), static_cast<int>(0.95 * screen.width()));
    return 0;
}
