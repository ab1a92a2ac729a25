#pragma once
// The route coverage engine: replays a recorded route as positions of the mobile unit, computes
// the link between the central unit and every route point in the run's one direction (one terrain
// profile from the transmitting end and one end-to-end Longley-Rice call each, link/pointlink.h)
// and keeps one result per point in the route arrays; with an output
// file it also writes the route data. The points are computed on worker threads in rows of
// points (coverage/covcells.h); results, the output file and progress are taken in point order
// on the user-interface thread, so every thread count gives the same arrays and files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geo/georef.h"
#include "routes/routefiles.h"

namespace vantrel {

// The route arrays, numbered from 1 (element 0 unused); after a completed run all hold n + 1
// elements, n >= 2 the route point count.
struct RouteArrays {
    std::vector<float> RouteLat, RouteLon, RouteFileAlt;  // degrees, degrees, m
    std::vector<uint8_t> RouteSegmentStart;               // 1 at the first point of a drawn piece
    std::vector<float> RouteMargin;                       // dB above the receiver threshold
    std::vector<float> RouteDistance, RouteOdometer;      // km
    std::vector<float> RouteAzimuth, RouteElevAngle;      // degrees
    std::vector<float> RouteAltitude;                     // m
    std::vector<uint8_t> RouteLineOfSight;
    std::vector<uint8_t> RoutePath;                       // 1 where a path was built and a level computed
    std::vector<float> RouteAntGain;                      // dB, the centre's pattern gain in the level
    std::vector<uint8_t> RouteAltKnown;                   // 0 where the file gave no altitude
    // Samples without terrain data of the point's profile (0: none); a point with some has no
    // path: its level was refused (link/pointlink.h VoidsRefuseLevel).
    std::vector<int32_t> RouteNoData;
    bool HasPath(size_t i) const { return i < RoutePath.size() && RoutePath[i] != 0; }
    bool HasFileAltitude(size_t i) const { return i >= RouteAltKnown.size() || RouteAltKnown[i] != 0; }
    bool NoData(size_t i) const { return VoidSamples(i) > 0 && !HasPath(i); }
    int32_t VoidSamples(size_t i) const { return i < RouteNoData.size() ? RouteNoData[i] : 0; }
    int32_t Count() const { return RouteLon.empty() ? 0 : static_cast<int32_t>(RouteLon.size() - 1); }
    // Route point i as the route files name a point (its file altitude, known or not).
    RoutePoint Point(size_t i) const;
};

// The window's choices for one run.
struct RouteJob {
    int16_t centralUnit = 0, mobileUnit = 0, net = 0;  // net 0: no network chosen
    float maxStep = 100;                               // m
    bool useFileAltitude = false;
    int linkDir = 0;                                   // 0 centre transmits, 1 centre receives, 2 worst case
    std::string pattern;                               // antenna pattern of the central unit
    bool showPattern = false;
    int16_t patternIndex = 0;
    float antAzimuth = 0, antTilt = 0;                 // degrees, clamped to 0..360 and -90..90
    std::string routePath;                             // route file
    std::string outputPath;                            // "" no route data; "...kml" KML, else text
    bool hasPicture = false;                           // false: no point is inside
    PictureGeoref picture;
    int pointsPerRow = 64;                             // route points one worker computes at a time
    double yieldSeconds = 1;                           // least time between two yields
    // Hooks of the window (any may be empty): events let through, false when the run is to stop;
    // progress against total; drawing of the result; selection of the first point.
    std::function<bool()> yield;
    std::function<void(double count, double total)> progress;
    std::function<void()> draw;
    std::function<void()> inspectFirst;
};

enum class RouteRunEnd { Completed, NoResult, Stopped, Failed };

struct RouteRunOutcome {
    RouteRunEnd end = RouteRunEnd::NoResult;
    std::string message;     // the one message shown ("" none): a missing, empty or unreadable route
                             // file, or route data that could not be saved
    std::string notice;      // shown in the route window's status line ("" none): why a run gave
                             // nothing, the sentences and positions the route reader refused, the
                             // points without an altitude and those without elevation data
    int64_t records = 0;     // route data records written
    int workers = 0;         // most threads that computed points in one pass
    int64_t sharedReaderRows = 0;  // rows of database points that waited for the readers kept
                                   // for threads beyond the run's count (each thread has its own)
    double pointsSeconds = 0;      // wall time of the route points' computation (the second pass);
                                   // the rest of a run does not divide over the threads
};

// Values the run leaves for the drawing, the inspection and the link window.
struct RouteRunValues {
    double rxThreshold = 0;             // dBm, receiver threshold of the chosen direction
    double yellow = -3, green = 3;      // colour thresholds, dB
    int16_t patternSlot = 0;
};
extern RouteRunValues LastRouteRun;

// Colour class of a relative level: 'g' at or above green, 'y' above yellow, else 'r'.
char RouteLevelClass(double margin, double yellow, double green);

// Runs one route job into arrays. Sets BusyState to 1 and back to 0; the mobile unit's position
// in Units is put back bit for bit on every end.
RouteRunOutcome RunRouteJob(const RouteJob& job, RouteArrays& arrays);

}  // namespace vantrel
