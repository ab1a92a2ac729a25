#pragma once
// The KML files both importers of Point placemarks read (the unit import, the object editor's
// line import), one table: gpsbabel in every output mode and ogr2ogr (drivers KML and LIBKML) of
// a GPS user's file whose route begins and ends on two waypoints and whose track passes over the
// third, and files written as users and other programs write them: a network whose link lines
// stand in the document above the folder of the sites they join, a Google-Earth-style file of
// nested folders (one of them a user's own "Points"), MultiGeometry placemarks, a gx:Track with
// the user's pins on its vertices. For each: the sites (every one once, in file order), the lines
// (placemarks of lines, tracks or areas; -1 where the writer's mode decides), and whether the
// writer added placemarks of its own for its route and track points (left out and counted).
#include <functional>
#include <string>
#include <vector>

#include "gpsbabelkml.h"
#include "testsupport.h"

namespace vantrel::test::kml {

struct Site {
    std::string name;
    double lat, lon;
};

struct Case {
    std::string what;
    // Writes the file at path; false when the tool that writes it is missing or failed.
    std::function<bool(const std::string& folder, const std::string& path)> make;
    std::vector<Site> sites;
    int lines = -1;
    bool writerPoints = false;
};

// The waypoints of gpsbabel::WriteWaypointRouteGpx.
inline std::vector<Site> GpsSites() {
    return {{"Base", -22.8996, -43.2}, {"Morro", -22.91, -43.187}, {"Antena", -22.92, -43.174}};
}

inline bool WriteText(const std::string& path, const std::string& body) {
    return WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">"
                                "<Document><name>arquivo</name>" + body + "</Document></kml>\n");
}

inline std::string PointMark(const std::string& name, double lat, double lon) {
    return "<Placemark><name>" + name + "</name><Point><coordinates>" + std::to_string(lon) + "," + std::to_string(lat) +
           ",0</coordinates></Point></Placemark>";
}

inline std::vector<Case> Cases() {
    std::vector<Case> cases;
    const std::vector<Site> gps = GpsSites();
    for (const std::string& mode : gpsbabel::EveryKmlMode()) {
        const bool points = mode.find("points=0") == std::string::npos;
        cases.push_back({"gpsbabel -o " + mode,
                         [mode](const std::string& folder, const std::string& path) {
                             return gpsbabel::Present() && gpsbabel::WriteWaypointRouteGpx(folder + "passeio.gpx") &&
                                    gpsbabel::GpxToKml(folder + "passeio.gpx", path, mode);
                         },
                         gps, -1, points});
    }
    for (const std::string driver : {"KML", "LIBKML"})
        cases.push_back({"ogr2ogr -f " + driver,
                         [driver](const std::string& folder, const std::string& path) {
                             return gpsbabel::WriteWaypointRouteGpx(folder + "passeio.gpx") &&
                                    gpsbabel::OgrGpxToKml(folder + "passeio.gpx", path, driver);
                         },
                         gps, 2, true});
    // A network: its links as lines in the document, then the folder of the sites at their ends.
    cases.push_back({"a network file with its lines above the folder of its sites",
                     [](const std::string&, const std::string& path) {
                         return WriteText(
                             path,
                             "<Placemark><name>Enlace 1</name><LineString><coordinates>-43.2,-22.8996,0 -43.187,-22.91,0"
                             "</coordinates></LineString></Placemark>"
                             "<Folder><name>Enlaces</name><Placemark><name>Enlace 2</name><LineString><coordinates>"
                             "-43.187,-22.91,0 -43.174,-22.92,0</coordinates></LineString></Placemark>"
                             "<Folder><name>Estações</name>" +
                                 PointMark("Base", -22.8996, -43.2) + PointMark("Morro", -22.91, -43.187) +
                                 PointMark("Antena", -22.92, -43.174) + "</Folder></Folder>");
                     },
                     gps, 2, false});
    // Folders in folders as Google Earth keeps them; a pin on a path's vertex; a folder of the
    // user's named "Points" (not in gpsbabel's "Routes" or "Tracks").
    cases.push_back({"Google Earth folders in folders",
                     [](const std::string&, const std::string& path) {
                         return WriteText(
                             path,
                             "<Folder><name>Meus lugares</name><Folder><name>Viagem</name>"
                             "<Placemark><name>Caminho</name><LineString><tessellate>1</tessellate><coordinates>"
                             "-43.3,-22.5,0 -43.35,-22.55,0 -43.4,-22.6,0</coordinates></LineString></Placemark>"
                             "<Folder><name>Paradas</name>" +
                                 PointMark("Mirante", -22.55, -43.35) +
                                 "</Folder><Folder><name>Points</name>" + PointMark("Pico", -22.6, -43.4) +
                                 "</Folder></Folder></Folder>" + PointMark("Casa", -22.5, -43.3));
                     },
                     {{"Mirante", -22.55, -43.35}, {"Pico", -22.6, -43.4}, {"Casa", -22.5, -43.3}}, 1, false});
    // A Point with its footprint, and two Points, each in one MultiGeometry.
    cases.push_back({"MultiGeometry",
                     [](const std::string&, const std::string& path) {
                         return WriteText(
                             path,
                             "<Placemark><name>Torre</name><MultiGeometry><Point><coordinates>-43.5,-22.5,700</coordinates>"
                             "</Point><Polygon><outerBoundaryIs><LinearRing><coordinates>-43.501,-22.501 -43.499,-22.501 "
                             "-43.499,-22.499 -43.501,-22.499 -43.501,-22.501</coordinates></LinearRing></outerBoundaryIs>"
                             "</Polygon></MultiGeometry></Placemark>"
                             "<Placemark><name>Par</name><MultiGeometry><Point><coordinates>-44,-23</coordinates></Point>"
                             "<Point><coordinates>-44.1,-23.1</coordinates></Point></MultiGeometry></Placemark>");
                     },
                     {{"Torre", -22.5, -43.5}, {"Par", -23, -44}, {"Par", -23.1, -44.1}}, 1, false});
    // A gx:Track, the user's pins on its first and last vertex in a folder under it.
    cases.push_back({"gx:Track with pins on its vertices",
                     [](const std::string&, const std::string& path) {
                         return WriteText(path,
                                          "<Folder><name>Trilhas</name><Placemark><name>Ronda</name><gx:Track>"
                                          "<when>2024-01-01T00:00:00Z</when><when>2024-01-01T00:01:00Z</when>"
                                          "<gx:coord>-43.5 -22.8996 601</gx:coord><gx:coord>-43.6 -22.7 5</gx:coord>"
                                          "</gx:Track></Placemark><Folder><name>Pontos</name>" +
                                              PointMark("Saída", -22.8996, -43.5) + PointMark("Chegada", -22.7, -43.6) +
                                              "</Folder></Folder>");
                     },
                     {{"Saída", -22.8996, -43.5}, {"Chegada", -22.7, -43.6}}, 1, false});
    return cases;
}

}  // namespace vantrel::test::kml
