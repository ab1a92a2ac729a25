#pragma once
// Route input and output files of the route coverage: the one reader of recorded routes and
// tracks (OziExplorer track line files, NMEA 0183 logs of RMC or GGA sentences, tab-separated
// text), which the route window and best sites both read with, and the writer of
// the route data (a tab-separated text file in code page 1252 with the regional decimal separator,
// or a KML document), both with lines ended by CR LF. The writer keeps the whole output in memory
// and saves it whole at the end of the run, so a failed save leaves the old file as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/filesave.h"

namespace vantrel {

enum class RouteFileKind { LineFile, RmcLog, GgaLog, TabText };

// The leading decimal number of a field ("." as decimal point; blanks before it skipped): 0 when
// the field does not begin with a number or the number is not finite.
double RouteFieldNumber(const std::string& field);

// One point read from a route line.
struct RoutePoint {
    double lat = 0, lon = 0, alt = 0;  // degrees, degrees, m (0 without an altitude)
    bool brk = false;                  // a line file's code 1: a new track segment starts here
    bool hasAlt = true;                // false: the file gave no altitude for this point
};

// True when a route file's altitude field says "no altitude": empty, not one number
// (PositionFileNumber), or -777 in any numeric form ("-777", "-777.0", " -777.00 ", "-7.77e2",
// "-777,0"), the value the track formats and their writers use for it. Every reader of route and
// position files asks this.
bool NoAltitudeField(const std::string& field);

// File altitudes more than this far below the terrain under the point (m) are no measurement:
// a receiver without a height fix, or a height above the ellipsoid taken for one above the sea.
constexpr double kImplausibleBelowTerrainM = 100;
inline bool ImplausibleFileAltitude(double fileAlt, double terrain) {
    return fileAlt < terrain - kImplausibleBelowTerrainM;
}
// The notices that count them, and the points without a file altitude, as count of the of file
// points read: "N de M pontos do arquivo".
std::string ImplausibleAltitudesNotice(int64_t count, int64_t of);
std::string MissingAltitudesNotice(int64_t count, int64_t of);

// What reading a position file came to, counted in file points, alike in every window that reads
// one (the route window, best sites).
struct PositionFileCounts {
    int64_t points = 0;          // positions read (repeats of a line included; none at (0, 0))
    int64_t missingAlt = 0;      // of them, without an altitude (files that carry altitudes)
    int64_t implausibleAlt = 0;  // of them, with an altitude far below the map's terrain there
    int64_t badSums = 0, tooLong = 0, noFix = 0;  // NMEA sentences of the log's kind refused
    int64_t refused = 0;         // positions refused: off the Earth, or no coordinates
};
// The one notice of it ("" when there is nothing to say), its parts joined by "; ".
std::string PositionFileNotice(const PositionFileCounts& counts);

// The message of a position file that is not there: "Arquivo não encontrado: <path>".
std::string PositionFileMissingText(const std::string& path);

// One whole number of a position file's field (blanks around it allowed), its decimal separator
// "." or ",": false for anything else. Tab text, the unit exchange text and altitude fields read
// their numbers by it.
bool PositionFileNumber(const std::string& field, double& value);

// The network's two-ray option as the route window and the route data name it (0 on line of
// sight, 1 interference, 2 not used; other values read as 2).
std::string TwoRayModeText(int32_t mode);

// Largest route file read, bytes.
constexpr int64_t kRouteFileLimit = 256LL * 1024 * 1024;

class RouteReader {
public:
    // Reads the route file and recognises its kind: an OziExplorer track, an NMEA log (its first
    // RMC or GGA sentence of any talker the NMEA reader takes, geo/nmea.h), or tab text with two
    // numbers first on some line. False when it is missing, cannot be read, is empty or too large,
    // or is none of those (GPX, KML, binary, comma-separated values, OziExplorer route or waypoint
    // files, logs without a position sentence: "formato de arquivo não reconhecido: <name>");
    // error then holds the one message to show.
    bool Open(const std::string& path, std::string& error);
    RouteFileKind Kind() const { return kind_; }
    double AltitudeFactor() const { return altFactor_; }
    // The number of lines to read: a line file's head count (0, or more than the lines after the
    // head: those lines, at most 99,999 for a 0), else the lines up to the first one with an empty
    // first field, the file's last line included.
    int64_t Count() const { return count_; }
    // The next point line; false at the end of the route (first field empty, or the end of the
    // file). An NMEA line that is not of the log's kind, or that the NMEA reader's one verdict
    // refuses (JudgeNmeaLine: too long, a wrong "*hh", no fix, no position) repeats the last
    // point; so does any position off the Earth. A tab text line without two numbers first reads
    // as (0, 0); its numbers take "." or "," as their decimal separator. A line at (0, 0) is no
    // point of the file: not counted, and skipped by every window.
    bool ReadLine(RoutePoint& point);
    // Sentences of the log's kind refused for their checksum so far.
    int64_t BadChecksums() const { return badSums_; }
    // Sentences of the log's kind without a fix so far: RMC status other than "A", GGA quality 0,
    // or empty or short position fields.
    int64_t NoFixSentences() const { return noFix_; }
    // Point lines of a line file or tab text read so far without an altitude.
    int64_t MissingAltitudes() const { return noAlt_; }
    // Positions refused so far: off the Earth, or NMEA coordinate fields that are no coordinates.
    int64_t RefusedPositions() const { return offEarth_; }
    // Positions taken so far (points of the route, repeats included).
    int64_t Positions() const { return positions_; }
    // Whether the line ReadLine read last gave a position of its own (not a repeat of the last).
    bool LineGavePosition() const { return lineTook_; }
    // Whether a line read so far gave an altitude (NMEA logs never do; a line file's -777 is none).
    bool SawAltitude() const { return sawAltitude_; }
    // Sentences of the log's kind refused as longer than the NMEA reader takes.
    int64_t LongSentences() const { return tooLong_; }
    // What the file's lines read so far came to (the implausible altitudes left to the window,
    // which knows the terrain).
    PositionFileCounts Counts() const;

private:
    std::vector<std::string> lines_;
    size_t next_ = 0;
    RouteFileKind kind_ = RouteFileKind::TabText;
    double altFactor_ = 1;
    int64_t count_ = 0;
    RoutePoint last_;
    std::vector<std::string> fields_;
    int64_t badSums_ = 0, offEarth_ = 0, tooLong_ = 0, noFix_ = 0, noAlt_ = 0, positions_ = 0;
    bool sawAltitude_ = false;
    bool lineTook_ = false;
};

// What the head of the route data names.
struct RouteDataHead {
    std::string routePath;    // path of the route file
    std::string centralName;  // language texts, as stored (20 and 30 characters)
    float centralLat = 0, centralLon = 0;
    std::string mobileName;
    std::string netName;
    std::string twoRay;       // TwoRayModeText of the network ("" none)
};

// Link values of one track record.
struct RouteRecordValues {
    double pathKm = 0, azimuth = 0, relative = 0, threshold = 0, urban = 0, forest = 0;
    bool path = true;    // false: no path, the azimuth and level fields stay empty
    bool noData = false; // the profile met a void: the level fields read "sem dados"
    double groundM = 0;  // terrain under the point (KML track of a point without altitude)
    bool ground = false; // groundM is known
};

// The ten TAB-separated fields of a text track record (without its line end).
std::string FormatTrackRecord(const RoutePoint& p, double odometer, const RouteRecordValues& v);
// The odometer's step (km) from point q to p on a spherical earth of 6367 km, with the climb
// between their altitudes where both have one (the ground distance alone where either has none).
// The route's strip and arrays and the data file's track odometer all step with it.
double RouteOdometerStep(const RoutePoint& p, const RoutePoint& q);

class RouteDataWriter {
public:
    // Starts the output: KML when the path's last three characters are "kml" in any case.
    void Begin(const std::string& path, const RouteDataHead& head);
    bool Active() const { return active_; }
    bool IsKml() const { return kml_; }
    // The record of one file line not at (0, 0); inside: the engine's inside flag after the line;
    // breakHere: the line starts a new track segment (KML); antennaM: the mobile antenna height.
    void WriteTrackPoint(const RoutePoint& p, bool inside, bool breakHere, const RouteRecordValues& v, float antennaM);
    // The same in two steps, so that the line can be formatted on any thread: the record's line
    // (a KML track coordinate or a text record, without its line end) at a given odometer, and
    // the writing of a line so formatted, as WriteTrackPoint writes it.
    std::string TrackLine(const RoutePoint& p, double odometer, const RouteRecordValues& v, float antennaM) const;
    void WriteTrackLine(const std::string& line, bool breakHere);
    void EndTrack();
    // One hidden point placemark (KML) of a route point; level: received level, dBm; style r, g, y.
    void WritePlacemark(float lon, float lat, float alt, double level, char style);
    // Its five lines (without the last line end), formatted on any thread, and their writing.
    // A point without a file altitude (hasAlt false) stands alt metres above the ground.
    static std::string PlacemarkLines(float lon, float lat, float alt, double level, char style, bool hasAlt = true);
    void WritePlacemarkLines(const std::string& lines);
    // Whether the route file gave altitudes: the KML track is absolute (file altitude + antenna)
    // with them, relative to the ground (the antenna height) without. Known before EndTrack, the
    // track's mode is set there; otherwise by Finish.
    void SetFileAltitudes(bool given) { fileAltitudes_ = given; }
    // Closes what is open (also after a stop or failure) and saves the file whole. False with the
    // one message in error when it could not be written.
    bool Finish(std::string& error);
    int64_t Records() const { return records_; }

private:
    void Line(const std::string& text);
    // The three placemark icons of the program folder beside a KML document just written.
    void CopyKmlIcons() const;
    // The track's altitude mode from fileAltitudes_ (once).
    void SetTrackAltitudeMode();
    std::string path_;
    // What is not yet handed to the file: a long output goes to its safe save in parts as it is
    // made (text from its start, KML once the track's altitude mode is set), the rest at Finish.
    std::string out_;
    std::unique_ptr<FileSaveStream> stream_;
    bool streamable_ = false, trackModeSet_ = false;
    bool active_ = false, kml_ = false, inTrack_ = false, inData_ = false, fileAltitudes_ = true;
    int64_t records_ = 0;
    int segment_ = 1;
    double odometer_ = 0;
    RoutePoint lastWritten_;
};

}  // namespace vantrel
