#pragma once
// gpsbabel and ogr2ogr (gdal-bin; both in scripts/deps) as independent writers of KML. gpsbabel: one GPX of 3 waypoints, a route of
// 4 points and a track of trackPoints points, written by gpsbabel in one of its KML output modes.
// Every position of the GPX differs from every other, so that a reader can be held to each once.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "testsupport.h"

namespace vantrel::test::gpsbabel {

inline bool Present() { return !QStandardPaths::findExecutable(QStringLiteral("gpsbabel")).isEmpty(); }

// The output modes: plain, tracks also as gx:Track, no point placemarks, no lines.
inline const std::vector<std::string>& KmlModes() {
    static const std::vector<std::string> modes = {"kml", "kml,track=1", "kml,points=0", "kml,lines=0"};
    return modes;
}

struct Positions {
    std::vector<std::pair<double, double>> waypoints, route, track;   // (lat, lon)
};

// The positions of the GPX: waypoints near -22.9, -43.2, the route east of them, the track south.
inline Positions GpxPositions(int trackPoints) {
    Positions p;
    for (int i = 0; i < 3; ++i) p.waypoints.emplace_back(-22.9 - 0.01 * i, -43.2 + 0.013 * i);
    for (int i = 0; i < 4; ++i) p.route.emplace_back(-22.7 - 0.002 * i, -43.0 - 0.003 * i);
    for (int i = 0; i < trackPoints; ++i) p.track.emplace_back(-23.0 - 0.00001 * i, -43.5 + 0.00002 * i);
    return p;
}

// Writes the GPX at gpx and gpsbabel's KML of it in mode at kml; false (reason printed) on failure.
inline bool WriteKml(const std::string& gpx, const std::string& kml, const std::string& mode, int trackPoints) {
    const Positions p = GpxPositions(trackPoints);
    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.6f", v);
        return std::string(b);
    };
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx version=\"1.1\" creator=\"vantrel-test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    const char* names[] = {"Base", "Morro", "Antena"};
    for (size_t i = 0; i < p.waypoints.size(); ++i)
        t += "<wpt lat=\"" + num(p.waypoints[i].first) + "\" lon=\"" + num(p.waypoints[i].second) + "\"><ele>" +
             std::to_string(10 * (i + 1)) + "</ele><name>" + names[i] + "</name></wpt>\n";
    t += "<rte><name>Rota</name>\n";
    for (size_t i = 0; i < p.route.size(); ++i)
        t += "<rtept lat=\"" + num(p.route[i].first) + "\" lon=\"" + num(p.route[i].second) + "\"><ele>30</ele><name>R" +
             std::to_string(i) + "</name></rtept>\n";
    t += "</rte>\n<trk><name>Ronda</name><trkseg>\n";
    for (size_t i = 0; i < p.track.size(); ++i) {
        char when[40];
        std::snprintf(when, sizeof when, "2024-01-01T%02d:%02d:%02dZ", int(i / 3600) % 24, int(i / 60) % 60, int(i % 60));
        t += "<trkpt lat=\"" + num(p.track[i].first) + "\" lon=\"" + num(p.track[i].second) + "\"><ele>5</ele><time>" +
             when + "</time></trkpt>\n";
    }
    t += "</trkseg></trk>\n</gpx>\n";
    if (!WriteFileBytes(gpx, t)) return false;
    QProcess proc;
    proc.start(QStandardPaths::findExecutable(QStringLiteral("gpsbabel")),
               {QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"), QString::fromStdString(gpx),
                QStringLiteral("-o"), QString::fromStdString(mode), QStringLiteral("-F"), QString::fromStdString(kml)});
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) {
        std::fprintf(stderr, "gpsbabel %s failed: %s\n", mode.c_str(), proc.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The GeoJSON of a station, a trail, a marker on the trail and a pair of points, as ogr2ogr writes
// it in KML (written at test time, GDAL being an independent producer); "" when ogr2ogr is missing
// or fails.
inline std::string OgrKml(const std::string& folder) {
    if (QStandardPaths::findExecutable(QStringLiteral("ogr2ogr")).isEmpty()) return "";
    const std::string json = folder + "formas.geojson", kml = folder + "formas.kml";
    WriteFileBytes(json, R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Torre"},"geometry":{"type":"Point","coordinates":[-43.5,-22.5,700]}},
{"type":"Feature","properties":{"name":"Trilha"},"geometry":{"type":"LineString","coordinates":[[-43.1,-22.1],[-43.2,-22.2],[-43.3,-22.25],[-43.4,-22.3]]}},
{"type":"Feature","properties":{"name":"Marco"},"geometry":{"type":"Point","coordinates":[-43.2,-22.2]}},
{"type":"Feature","properties":{"name":"Duas"},"geometry":{"type":"MultiPoint","coordinates":[[-44,-23],[-44.1,-23.1]]}}]})");
    QFile::remove(QString::fromStdString(kml));
    QProcess proc;
    proc.start(QStandardPaths::findExecutable(QStringLiteral("ogr2ogr")),
               {QStringLiteral("-f"), QStringLiteral("KML"), QString::fromStdString(kml), QString::fromStdString(json)});
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) return "";
    return kml;
}

}  // namespace vantrel::test::gpsbabel
