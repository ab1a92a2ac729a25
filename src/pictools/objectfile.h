#pragma once
// The object editor's files: line files (the OziExplorer track point text format, "*.plt") and
// labels files ("*.dat", first line "Vantrel Labels") as the editor holds them, one list line per
// file line with the fields joined by ","; their reading, their writing, and the import of the
// coordinates of a KML file as a new line file.
//
// Line file: "OziExplorer Track Point File Version 2.1", "WGS 84", "Altitude is in meters",
// "Reserved 3", "0," width "," colour (decimal RGB) "," description, the number of points, then
// latitude "," longitude "," code (1 starts a segment) "," altitude, one point a line.
// Labels file: "Vantrel Labels", then colour (hex RGB) "," latitude "," longitude "," text ","
// position (0..4) "," background (hex RGB or "-1"), one label a line.
// Every line is written trimmed and ended by CR LF; texts are language texts (code page bytes).
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/objects.h"

namespace vantrel {

// What the edited file is: 0 a line file, 1 a labels file.
extern int16_t ObjectFileKind;
// True while clicks on map pictures (and Enter in a picture window) add points to the editor.
extern bool ObjectPickMode;

// Most lines the editor reads from one file.
inline constexpr int kMaxObjectLines = 32768;
// List index of the first point of a line file, and of the count line before it.
inline constexpr int kFirstLinePoint = 6;
inline constexpr int kLineCountIndex = 5;
// List index of the line file's width and colour line.
inline constexpr int kLineStyleIndex = 4;

// Field n (counted from 1) of a list line: the characters between the (n - 1)th and the nth
// comma with double quotes left out, not trimmed; "" when the line has fewer fields.
std::string ObjectField(const std::string& line, int n);

// A number as the editor writes it into a point line: "." as decimal separator, whole numbers
// without a decimal part, at most `digits` significant digits, no exponent.
std::string ObjectNumberText(double v, int digits = 15);

// The header lines of a new line file (the count line "0" included); dateTime is the description
// after "0,1,0," (the creation date and time).
std::vector<std::string> NewLineFileLines(const std::string& dateTime);

// The bytes of the file the list stands for: a labels file (kind 1) every line; a line file
// (kind 0) list lines 0 to 4, the number of points (list lines from 6 on) and the points. Each
// line trimmed and ended by CR LF.
std::string ObjectFileBytes(const std::vector<std::string>& lines, int16_t kind);

// Writes ObjectFileBytes to path whole (a good older file is replaced only by a complete new one);
// false with error (language text, one description) when it could not be written.
bool SaveObject(const std::string& path, const std::vector<std::string>& lines, int16_t kind, std::string& error);

// What a read of an object file gave.
struct ObjectFileRead {
    enum class Status {
        Ok,
        CannotOpen,     // the file could not be opened
        NotLabelsFile,  // a labels file without its header line (also an empty one)
        NoKmlFile,      // the KML file does not exist
        TooLarge,       // a KML file above kKmlImportLimit bytes: nothing of it was read
        NoCoordinates,  // a KML file without one point to take
    };
    Status status = Status::Ok;
    std::vector<std::string> lines;  // the list lines (Ok only)
    int16_t kind = 0;                // 0 line file (also a KML import), 1 labels file
    bool metric = true;              // line file: altitudes in metres (false: feet)
    bool truncated = false;          // kMaxObjectLines lines were taken and more followed
    int firstEntry = -1;             // list index of the first entry (-1: the file has none)
    int headerAdded = 0;             // line file: header lines it lacked, taken from a new line file's
    int skipped = 0;                 // KML import: coordinate tuples left out (not 2 or 3 numbers)
    int writerPoints = 0;            // KML import: Points a writer added for its route and track points, left out
    int repeatedLines = 0;           // KML import: lines repeating one already taken, left out
    bool ok() const { return status == Status::Ok; }
};

// Reads an object file as the editor loads it; the kind follows the path's last three characters
// ("plt" a line file, "kml" the KML import, anything else a labels file). A line file keeps at
// most 4 fields a line and is in feet when its third line's first field, trimmed and lower-cased,
// ends in "feet"; one of fewer than six lines gets the missing lines of a new line file's header
// (dateTime the description), so that its points never stand in header places. A labels file
// must start with the one field "Vantrel Labels" (any case; an empty file is refused the same
// way) and keeps at most 6 fields a line, lines of 3 to 5 fields being completed (" ,0" for each
// missing field before the sixth, " ,-1" for the sixth). Fields are trimmed; empty lines skipped;
// at most kMaxObjectLines lines are read. dateTime: also the description of a KML import's header.
ObjectFileRead ReadObjectFile(const std::string& path, const std::string& dateTime);

// The KML import: the coordinates of every <coordinates> element (also one with attributes, and
// with a namespace prefix) become points of a new line file, the first of each element starting a
// segment; a gx:Track is one segment of its gx:coord elements (longitude, latitude and altitude
// parted by blanks). Once the file is read, the Points a writer adds for its own route and track
// points (KmlWriterRoutePoint, core/kmlplaces.h) are left out and counted in writerPoints, and a
// line repeating one already taken in repeatedLines; every other Point (one on a line's vertex,
// each Point of a MultiGeometry) stays a one-point segment. Tuples are separated by white space (or end at the next tag), their values by ",": two
// values are longitude and latitude (altitude 0), three longitude, latitude and altitude; a tuple
// of any other count, or with a value that is no decimal number or a position off the globe, is
// left out and counted in skipped. A tuple at 0, 0 is left out silently; an altitude of 0 is
// replaced by the terrain altitude of the data layers when one answers. The texts of the file are
// kept as they stand (lower-cased). A file above kKmlImportLimit bytes is refused unread
// (TooLarge); one without a point to take gives NoCoordinates; the import stops, truncated, at
// kMaxObjectLines list lines. The file is read in pieces, never whole.
ObjectFileRead ImportKml(const std::string& path, const std::string& dateTime);

}  // namespace vantrel
