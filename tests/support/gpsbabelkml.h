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

// Every KML output mode of gpsbabel worth telling apart: tracks as lines or gx:Track, with and
// without point placemarks and lines, without track data, with directions.
inline const std::vector<std::string>& EveryKmlMode() {
    static const std::vector<std::string> modes = {
        "kml",           "kml,track=1",         "kml,track=1,lines=0", "kml,track=1,points=0",  "kml,points=0",
        "kml,lines=0",   "kml,points=0,lines=0", "kml,trackdata=0",    "kml,trackdirection=1"};
    return modes;
}

// The usual GPS user's file: three waypoints Base, Morro and Antena, a route from Base through a
// point of its own to Antena, and a track of five points whose third stands on Morro.
inline bool WriteWaypointRouteGpx(const std::string& gpx) {
    return WriteFileBytes(
        gpx,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"vantrel-test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<wpt lat=\"-22.899600\" lon=\"-43.200000\"><ele>601</ele><name>Base</name></wpt>\n"
        "<wpt lat=\"-22.910000\" lon=\"-43.187000\"><ele>20</ele><name>Morro</name></wpt>\n"
        "<wpt lat=\"-22.920000\" lon=\"-43.174000\"><ele>30</ele><name>Antena</name></wpt>\n"
        "<rte><name>Rota</name>\n"
        "<rtept lat=\"-22.899600\" lon=\"-43.200000\"><ele>601</ele><name>Base</name></rtept>\n"
        "<rtept lat=\"-22.905000\" lon=\"-43.190000\"><ele>40</ele><name>Meio</name></rtept>\n"
        "<rtept lat=\"-22.920000\" lon=\"-43.174000\"><ele>30</ele><name>Antena</name></rtept>\n"
        "</rte>\n<trk><name>Ronda</name><trkseg>\n"
        "<trkpt lat=\"-22.930000\" lon=\"-43.210000\"><ele>5</ele><time>2024-01-01T00:00:00Z</time></trkpt>\n"
        "<trkpt lat=\"-22.920500\" lon=\"-43.199000\"><ele>6</ele><time>2024-01-01T00:01:00Z</time></trkpt>\n"
        "<trkpt lat=\"-22.910000\" lon=\"-43.187000\"><ele>7</ele><time>2024-01-01T00:02:00Z</time></trkpt>\n"
        "<trkpt lat=\"-22.915000\" lon=\"-43.180000\"><ele>8</ele><time>2024-01-01T00:03:00Z</time></trkpt>\n"
        "<trkpt lat=\"-22.925000\" lon=\"-43.170000\"><ele>9</ele><time>2024-01-01T00:04:00Z</time></trkpt>\n"
        "</trkseg></trk>\n</gpx>\n");
}

// Runs program with args; false (its error output printed) when it cannot run or fails.
inline bool RunTool(const char* program, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (exe.isEmpty()) return false;
    QProcess proc;
    proc.start(exe, args);
    if (!proc.waitForFinished(60000) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", program, proc.readAllStandardError().constData());
        return false;
    }
    return true;
}

// gpsbabel's KML of gpx in mode.
inline bool GpxToKml(const std::string& gpx, const std::string& kml, const std::string& mode) {
    return RunTool("gpsbabel", {QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"), QString::fromStdString(gpx),
                                QStringLiteral("-o"), QString::fromStdString(mode), QStringLiteral("-F"),
                                QString::fromStdString(kml)});
}

// ogr2ogr's KML of gpx with driver ("KML" or "LIBKML"); false when ogr2ogr is missing or fails.
inline bool OgrGpxToKml(const std::string& gpx, const std::string& kml, const std::string& driver) {
    QFile::remove(QString::fromStdString(kml));
    return RunTool("ogr2ogr", {QStringLiteral("-f"), QString::fromStdString(driver), QString::fromStdString(kml),
                               QString::fromStdString(gpx)});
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
