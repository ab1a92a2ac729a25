#pragma once
// A flat map of 201 x 201 cells of 100 m around 43 W 22 S with its white picture, two units of one
// network (central at the picture's centre), a scripted model of fixed loss, and route files
// written by hand into a folder with an accented name.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <array>
#include <vector>

#include <cstring>
#include <string>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "internet/zipextract.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "testpaths.h"
#include "coverage/polar.h"
#include "link/linkbudget.h"
#include "mapworld.h"
#include "nmeatable.h"
#include "network/nettables.h"
#include "routes/routeengine.h"
#include "testsupport.h"

namespace vantrel::test {

// A coordinate as route files write it: 8 decimals, "." as separator.
inline std::string Num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.8f", v);
    return b;
}

// Loss 150 dB at every point.
inline int32_t FixedLossLRnew(double*, double*, double*, double*, uint8_t*, uint8_t* record) {
    const double loss = 150;
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

// The parts of text between sep characters (CR dropped).
inline std::vector<std::string> SplitText(const std::string& text, char sep) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == sep) parts.emplace_back();
        else if (c != '\r') parts.back().push_back(c);
    }
    return parts;
}

// The number after the last "=" of a text ("Rx relativo=-12.3dB"; the whole text without one),
// either decimal separator.
inline double NumberAfterEquals(std::string text) {
    const size_t at = text.rfind('=');
    text = at == std::string::npos ? text : text.substr(at + 1);
    for (char& c : text)
        if (c == ',') c = '.';
    return std::strtod(text.c_str(), nullptr);
}

// The ten fields of each text track record of route data (the lines after the nine head lines,
// up to the record count).
inline std::vector<std::vector<std::string>> TrackRecords(const std::string& data) {
    std::vector<std::vector<std::string>> records;
    const std::vector<std::string> lines = SplitText(data, '\n');
    for (size_t i = 9; i < lines.size(); ++i) {
        std::vector<std::string> f = SplitText(lines[i], '\t');
        if (f.size() != 10) break;
        records.push_back(std::move(f));
    }
    return records;
}

// Units 1 and 2 members of network 1 with systems 1 and 2 of their own.
inline void TwoSystemNetwork() {
    InitNetTables(1, 2, 2);
    for (int16_t u = 1; u <= 2; ++u) NetRole(1, u) = 0x80;
    NetSystem(1, 1) = 1, NetSystem(1, 2) = 2;
}

// An NMEA log that gpsbabel writes from positions (degrees), one second apart; a position with
// fix false is written as a receiver without a fix writes it (RMC "V", GGA quality 0). "" when
// gpsbabel is not installed or failed.
struct BabelFix {
    double lat = 0, lon = 0;
    bool fix = true;
};
inline std::string GpsbabelNmea(const std::string& folder, const std::vector<BabelFix>& fixes, const std::string& name) {
    const QString babel = QStandardPaths::findExecutable("gpsbabel");
    if (babel.isEmpty()) return "";
    std::string csv = "lat,lon,date,time,fix,sat\n";
    for (size_t i = 0; i < fixes.size(); ++i) {
        char row[160];
        std::snprintf(row, sizeof row, "%.7f,%.7f,2020/01/01,12:%02d:%02d,%s,%d\n", fixes[i].lat, fixes[i].lon,
                      static_cast<int>(i / 60 % 60), static_cast<int>(i % 60), fixes[i].fix ? "3d" : "none",
                      fixes[i].fix ? 8 : 0);
        csv += row;
    }
    const std::string in = folder + name + ".csv", out = folder + name + ".nmea";
    if (!WriteFileBytes(in, csv)) return "";
    QProcess p;
    p.start(babel, {"-i", "unicsv", "-f", PathToQ(in), "-x", "transform,trk=wpt", "-o", "nmea", "-F", PathToQ(out)});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return "";
    return out;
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

// The sample SRTM tile S23W043 (its 20 x 20 void block near -22.5, -42.5 in a plateau of about
// 400 m) in a folder of the database's first layer; nothing beyond longitude -42 (a missing tile).
struct SampleTileScope {
    std::string folder;
    bool ok = false;
    std::array<int16_t, 5> types{};
    std::array<std::string, 5> folders;
    int16_t mode = 0;
    bool landcover = false;
    SampleTileScope() {
        folder = test::TempDir() + "/Área de Trabalho/srtm/";
        const std::string zip = std::string(testpaths::SourceDir()) + "/data/samples/srtm/S23W043.hgt.zip";
        ok = UnzipArchive(zip, folder) && test::ReadFileBytes(folder + "S23W043.hgt").size() == 1201u * 1201u * 2u;
        for (int i = 0; i < 5; ++i) {
            types[static_cast<size_t>(i)] = SourceTypes[i];
            folders[static_cast<size_t>(i)] = SourceFolders[i];
            SourceTypes[i] = 0;
            SourceFolders[i].clear();
        }
        SourceTypes[0] = 1;
        SourceFolders[0] = folder;
        mode = ElevDataMode;
        landcover = LandcoverOn;
        LandcoverOn = false;
        ResetDatabaseReaders();
    }
    // The centre on the plateau north-west of the void block, on its database ground, the mobile
    // south of it, and a route file in folder along 22.5 S from 42.6 W over the block at 42.5 W on
    // to the missing tile past 42 W: its path, "" when the ground or the file could not be had.
    static std::string RouteAcrossTheVoid(const std::string& folder) {
        Units[1].Lon = -42.62f, Units[1].Lat = -22.45f;
        float elev = 0;
        if (GetDatabaseElevation(Units[1].Lat, Units[1].Lon, elev) < 0) return {};
        Units[1].Elev = elev;
        Units[2].Lon = -42.6f, Units[2].Lat = -22.6f;
        const std::string route = folder + "vazio.txt";
        return WriteFileBytes(route, "-22.5\t-42.6\t0\r\n-22.5\t-41.95\t0\r\n") ? route : std::string();
    }
    ~SampleTileScope() {
        for (int i = 0; i < 5; ++i) {
            SourceTypes[i] = types[static_cast<size_t>(i)];
            SourceFolders[i] = folders[static_cast<size_t>(i)];
        }
        ElevDataMode = mode;
        LandcoverOn = landcover;
        ResetDatabaseReaders();
    }
};

}  // namespace vantrel::test
