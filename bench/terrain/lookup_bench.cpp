// Lookups on data folders of real size: 2000-point database profiles whose tile is present in a
// 12,000-tile SRTM folder, absent from it (a lower layer answers) and over the sea (no layer
// answers, 1000-tile folder); land cover in a 15,000-tile folder; the object overlays of a
// whole-world picture with 40 tile folders; and the memory of the link status of 50 networks of
// 4 members among 2000 units. The files are made here: empty stand-ins named like tiles, and
// sparse tiles of the right size where a tile must answer. Each case prints its time and goal.
#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/startsettings.h"
#include "link/dbprofile.h"
#include "link/propagation.h"
#include "network/nettables.h"
#include "pictures/objects.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landgrid.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kSrtm3Bytes = 1201LL * 1201 * 2;

void Touch(const std::string& path, int64_t size = 0) {
    std::ofstream(path, std::ios::binary).close();
    if (size > 0) fs::resize_file(path, static_cast<uintmax_t>(size));
}

// count empty stand-ins named by name(lat, lon) over the degrees from 60S eastward, row by row,
// leaving out the degree skipLat, skipLon.
void StandIns(const std::string& folder, int count, int skipLat, int skipLon,
              const std::function<std::string(int, int)>& name) {
    fs::create_directories(folder);
    int made = 0;
    for (int lat = -60; lat < 90 && made < count; ++lat)
        for (int lon = -180; lon < 180 && made < count; ++lon) {
            if (lat == skipLat && lon == skipLon) continue;
            Touch(folder + name(lat, lon));
            ++made;
        }
}

double Ms(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// First run (lists folders, opens files) and the best of five after it.
struct Timing {
    double first = 0, steady = 0;
};
Timing Time(const std::function<void()>& f) {
    Timing t;
    t.first = Ms(f);
    t.steady = 1e300;
    for (int k = 0; k < 5; ++k) t.steady = std::min(t.steady, Ms(f));
    return t;
}

// The profile of the cases: about 90 km across S23W044, 2001 points.
void Profile() {
    BuildDatabaseProfile(-22.9, -43.9, 10, -22.1, -43.2, 10, 0, pflmode::Profile);
}

bool Report(const char* what, const Timing& t, double goalMs) {
    const bool ok = t.steady < goalMs;
    std::printf("%-58s first %8.2f ms, then %8.2f ms   goal < %.0f ms   %s\n", what, t.first, t.steady, goalMs,
                ok ? "met" : "NOT MET");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    const auto srtmName = [](int lat, int lon) { return SrtmTileName(lat, lon) + ".hgt"; };
    const auto lcvName = [](int lat, int lon) {
        return LandCoverTileName(static_cast<float>(lat), static_cast<float>(lon));
    };
    std::printf("making the folders in %s ...\n", root.c_str());
    StandIns(root + "srtm12000/", 12000, -23, -44, srtmName);
    StandIns(root + "srtm1000/", 1000, -23, -44, srtmName);
    fs::create_directories(root + "low/");
    Touch(root + "low/S23W044.hgt", kSrtm3Bytes);
    StandIns(root + "lcv15000/", 15000, -23, -44, lcvName);
    bool allMet = true;

    ElevDataMode = 1;
    LandcoverOn = false;
    MaxProfilePoints = 2000;
    SourceTypes = {0, 0, 0, 0, 1};
    SourceFolders = {"", "", "", "", ""};

    // Present: the tile lies in the 12,000-tile top layer.
    Touch(root + "srtm12000/S23W044.hgt", kSrtm3Bytes);
    SourceFolders[4] = root + "srtm12000";
    ResetDatabaseReaders();
    const Timing present = Time(Profile);
    std::printf("(%d intervals a profile)\n", static_cast<int>(PathProfile[1]));
    allMet &= Report("database profile, tile present in a 12,000-tile folder", present, 50);

    // Absent: the top layer lacks it, layer 0 holds it.
    fs::remove(root + "srtm12000/S23W044.hgt");
    SourceTypes[0] = 1;
    SourceFolders[0] = root + "low";
    ResetDatabaseReaders();
    const Timing absent = Time(Profile);
    allMet &= Report("database profile, tile absent from the top layer", absent, std::min(50.0, 3 * present.steady));

    // Sea: no layer has the tile.
    SourceTypes = {0, 0, 0, 0, 1};
    SourceFolders = {"", "", "", "", root + "srtm1000"};
    ResetDatabaseReaders();
    const Timing sea = Time(Profile);
    allMet &= Report("database profile over the sea, 1000-tile folder", sea, std::min(50.0, 3 * present.steady));
    std::printf("%-58s absent %.2f x, sea %.2f x the present case (goal within 3 x)\n", "", absent.steady / present.steady,
                sea.steady / present.steady);

    // Land cover: the tile present (a small 121 x 121 tile) and absent, in a 15,000-tile folder.
    SourceTypes = {1, 0, 0, 0, 0};
    SourceFolders = {root + "low", "", "", "", ""};
    LandcoverOn = true;
    Touch(root + "lcv15000/S23W044.lcv", 121 * 121);
    LandCoverPath = root + "lcv15000/N00E000.lcv";
    ResetDatabaseReaders();
    allMet &= Report("profile with land cover, tile present, 15,000-tile folder", Time(Profile), 50);
    fs::remove(root + "lcv15000/S23W044.lcv");
    LandCoverPath = root + "lcv15000/N00E000.lcv";
    ResetDatabaseReaders();
    allMet &= Report("profile with land cover, tile absent, 15,000-tile folder", Time(Profile), 50);
    LandcoverOn = false;

    // Object overlays of a whole-world picture: 40 tile folders with a track file each.
    const std::string objects = root + "net/object/";
    int folders = 0;
    for (int lon = -50; lon < -40; ++lon)
        for (int lat = -24; lat < -20; ++lat) {
            const std::string f = objects + LonTileName(lon) + "/" + LatTileName(lat) + "/";
            fs::create_directories(f);
            std::ofstream(f + "L3track.plt", std::ios::binary)
                << "Track\r\n\r\n\r\n\r\n0,2,255,0\r\n2\r\n" << lat + 0.5 << "," << lon + 0.1 << ",1\r\n"
                << lat + 0.5 << "," << lon + 0.9 << ",0\r\n";
            ++folders;
        }
    PictureBox box;
    box.SetAutoRedraw(true);
    box.SetPictureSize(1440, 720);
    box.Cls();
    PictureGeoref geo;
    geo.Pictype = pictype::Map;
    geo.ScaleWidth = 1440;
    geo.ScaleHeight = 720;
    geo.lon1 = geo.lon4 = -180;
    geo.lon2 = geo.lon3 = 180;
    geo.lat1 = geo.lat2 = 90;
    geo.lat3 = geo.lat4 = -90;
    DrawObjects = true;
    MapCorners.MapShowCities = 0;
    MapHeader.MapDrawMode = 0;
    float bri = 0;
    const Timing overlays = Time([&] {
        BusyState = 1;
        DrawMapOverlays(box, geo, root + "net/object", bri);
        BusyState = 0;
    });
    char what[96];
    std::snprintf(what, sizeof what, "world-picture object overlays, %d tile folders", folders);
    allMet &= Report(what, overlays, 1000);

    // Link status memory: 50 networks of 4 members among 2000 units.
    LinkStatusTable status;
    status.Create(50, 2000);
    size_t pairs = 0, squares = 0;
    for (int n = 1; n <= 50; ++n) {
        const int first = 1 + (n * 39) % 1996;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (i != j && pairs < 598) {
                    status.Set(n, first + i, first + j, 60);
                    ++pairs;
                }
        squares += 16;
    }
    const size_t bytes = status.MemoryBytes();
    const size_t goal = 2 * (pairs + squares);
    std::printf("%-58s %zu bytes for %zu entries   goal <= %zu bytes   %s\n",
                "link status, 50 networks of 4 members among 2000 units", bytes, pairs, goal,
                bytes <= goal ? "met" : "NOT MET");
    std::printf("%-58s (a units x units block per network: %zu bytes)\n", "", size_t(50) * 2000 * 2000);
    allMet &= bytes <= goal;
    return allMet ? 0 : 1;
}
