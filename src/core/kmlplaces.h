#pragma once
// What a KML file's Point placemarks are, for the importers that read them (the unit import, the
// object editor's line import).
#include <string>
#include <vector>

namespace vantrel {

// True when a Point placemark is one a KML writer adds for the points of its own routes and
// tracks, not a site of the user. Only the writers' own marks tell it:
//   gpsbabel puts them in a folder "Points" inside a route's or track's own folder in the folder
//     "Routes" or "Tracks";
//   GDAL (drivers KML and LIBKML) in the layers "route_points" and "track_points": a folder or
//     document of that name, or a SchemaData of that schema ("#route_points", "#route_points.schema").
// Nothing else does: a placemark on a line's end or vertex, or in a folder below a line's, is the
// user's. folders: the names of the folders and documents holding the placemark, outermost first
// (blanks around them and letter case do not count); schemaUrl: that of its SchemaData ("" none).
bool KmlWriterRoutePoint(const std::vector<std::string>& folders, const std::string& schemaUrl);

}  // namespace vantrel
