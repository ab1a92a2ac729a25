#pragma once
// gpsbabel's files of one GPX track with elevations at every point, at some, at none, or far below
// the ground: an OziExplorer track (-o ozi), an NMEA log of a receiver with a 3D fix (-o nmea; also
// as a "$GN" receiver with CR LF) and TAB text (-o xcsv with a style of tabs), made at test time.
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "geo/georef.h"
#include "pictures/frmPic.h"
#include "routescope.h"

namespace vantrel::test {

enum class Ele { All, Some, None, Below };
inline const char* EleName(Ele e) {
    switch (e) {
    case Ele::All: return "all";
    case Ele::Some: return "some";
    case Ele::None: return "none";
    default: return "below";
    }
}
// The elevation of track point i, or none. A gentle climb from 1000 m; "some" misses every third
// point; "below" lies 600 m under the 100 m terrain.
inline bool EleAt(Ele e, int i, double& ele) {
    if (e == Ele::None || (e == Ele::Some && i % 3 == 1)) return false;
    ele = e == Ele::Below ? -500 : 1000 + 2.0 * i;
    return true;
}

enum class Form { Ozi, Nmea, NmeaGn, Tab };
inline const char* FormName(Form f) {
    switch (f) {
    case Form::Ozi: return "ozi";
    case Form::Nmea: return "nmea";
    case Form::NmeaGn: return "nmea GN CRLF";
    default: return "xcsv tab";
    }
}

// gpsbabel's file of a GPX track through the given positions (lon, lat); "" when gpsbabel is
// not installed or failed. The NMEA log is the one a receiver with a 3D fix writes; its "$GN"
// form is the same log as a multi-constellation receiver talks it, lines ended by CR LF.
inline std::string Babel(const std::string& folder, const std::vector<std::pair<float, float>>& track, Ele e, Form f) {
    const QString babel = QStandardPaths::findExecutable("gpsbabel");
    if (babel.isEmpty()) return "";
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"vantrel test\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>t</name><trkseg>\n";
    for (size_t i = 0; i < track.size(); ++i) {
        double ele = 0;
        char time[64];
        std::snprintf(time, sizeof time, "2024-01-01T10:%02d:%02dZ", static_cast<int>(i / 60), static_cast<int>(i % 60));
        gpx += "<trkpt lat=\"" + test::Num(track[i].second) + "\" lon=\"" + test::Num(track[i].first) + "\">" +
               (EleAt(e, static_cast<int>(i), ele) ? "<ele>" + test::Num(ele) + "</ele>" : std::string()) + "<time>" +
               time + "</time><fix>3d</fix><sat>8</sat></trkpt>\n";
    }
    gpx += "</trkseg></trk>\n</gpx>\n";
    const std::string base = folder + EleName(e) + "_" + std::to_string(static_cast<int>(f));
    if (!test::WriteFileBytes(base + ".gpx", gpx)) return "";
    QStringList args;
    std::string out = base + ".txt";
    if (f == Form::Ozi) {
        out = base + ".plt";
        args = {"-i", "gpx", "-f", PathToQ(base + ".gpx"), "-o", "ozi", "-F", PathToQ(out)};
    } else if (f == Form::Tab) {
        const std::string style = folder + "tab.style";
        test::WriteFileBytes(style, "DESCRIPTION Tab text\nEXTENSION txt\nFIELD_DELIMITER TAB\nRECORD_DELIMITER NEWLINE\n"
                                    "BADCHARS TAB\nIFIELD LAT_DECIMAL, \"\", \"%.6f\"\nIFIELD LON_DECIMAL, \"\", \"%.6f\"\n"
                                    "IFIELD ALT_METERS, \"\", \"%.1f\"\n");
        args = {"-t", "-i", "gpx", "-f", PathToQ(base + ".gpx"), "-o", "xcsv,style=" + PathToQ(style), "-F", PathToQ(out)};
    } else {
        args = {"-i", "gpx", "-f", PathToQ(base + ".gpx"), "-o", "nmea", "-F", PathToQ(out)};
    }
    QProcess p;
    p.start(babel, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return "";
    if (f == Form::NmeaGn) {
        // The same sentences from a "$GN" talker, each with its sum made again, CR LF.
        std::string gn;
        for (std::string line : test::SplitText(test::ReadFileBytes(out), '\n')) {
            if (line.size() < 4 || line[0] != '$') continue;
            gn += test::NmeaSentence("GN" + line.substr(3, line.find('*') - 3)) + "\r\n";
        }
        test::WriteFileBytes(out, gn);
    }
    return out;
}

// The track's positions: pixels across the test world's picture.
inline std::vector<std::pair<float, float>> TrackAcross(const frmPic& pic, int points, float x0, float x1, float y0, float y1) {
    std::vector<std::pair<float, float>> t;
    for (int i = 0; i < points; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(points - 1);
        float lon = 0, lat = 0;
        PixelToLatLon(pic.Georef(), x0 + (x1 - x0) * f, y0 + (y1 - y0) * f, lon, lat);
        t.emplace_back(lon, lat);
    }
    return t;
}

}  // namespace vantrel::test
