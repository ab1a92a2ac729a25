#pragma once
// One link between a site and a moving end, as the drive test, the best-sites search and the link
// window opened at a route point evaluate it: the terrain profile runs from the transmitter (profile
// point 0) to the receiver, each end at its own antenna height and ground altitude, and the model
// runs end to end in that direction (Longley-Rice is not reciprocal). The site's pattern gain is
// looked up from the site's azimuth toward the other end and the ray angle at the site's antenna.
// Safe on worker threads with a context of their own (database profiles with the thread's own
// database readers in force, terrain/dbelev.h).
#include <cstdint>
#include <string>

#include "link/linkbudget.h"

namespace vantrel {

// One end of the link.
struct PointLinkEnd {
    float lon = 0, lat = 0;   // degrees
    double antenna = 0;       // m above ground
    bool setGround = false;   // true: ground is put at this end of the profile in place of the terrain
    float ground = 0;         // m
    float databaseGround = 0; // m: the ground a database profile's ray starts from
};

struct PointLinkInputs {
    PropagationRecord record;      // the run's inputs after its budget (heights are set from the ends)
    PointLinkEnd site, other;      // the site is the end whose pattern counts
    bool siteReceives = false;     // the other end transmits: the profile starts at it
    bool database = false;         // profiles from the elevation database
    int16_t net = 0;
    LRnewFunction entry = nullptr;
    // The azimuths and ray angles the caller reads: both ends', the site's alone or none (the
    // others stay 0).
    enum class Angles { Both, Site, None } angles = Angles::Both;
};

struct PointLinkResult {
    bool path = false;       // a profile of at least 2 intervals was built and the model ran
    bool tooShort = false;   // both ends on the map, closer than 2 grid intervals: no profile
    bool noData = false;     // refused: a profile sample fell on cells without data (a void, a missing tile)
    int32_t voidSamples = 0; // samples of the profile without terrain data (database or map)
    double loss = 0;         // dB, end to end
    double distanceKm = 0;
    double siteAzimuth = 0;  // degrees, true, from the site toward the other end
    double siteRayAngle = 0; // degrees, ray leaving the site's antenna toward the other end's antenna
    double otherAzimuth = 0, otherRayAngle = 0;  // the same from the other end toward the site
    float otherGround = 0;   // m: the other end's profile sample (0 without a profile unless set)
    float otherTerrain = 0;  // m: the terrain the profile had there before a set ground replaced it
    bool terrainKnown = false;  // otherTerrain holds a profile's sample that rests on data
    uint8_t lineOfSight = 0;
    double urban = 0, forest = 0;
    ModelOutcome outcome;
};

// The texts every window shows for a profile with samples without terrain data: "perfil com N
// amostras sem dados"; in place of a level, "sem dados (perfil com N amostras sem dados)".
std::string VoidProfileText(int32_t samples);
// The one rule of every link (the route in map and database mode, the link window, "&Enlace",
// the link status, best sites): a profile with samples without terrain data, from the map's cells
// without data or the database's voids and missing tiles, at an end or between, gives no level;
// never one over the placeholder those samples hold. The ground of a single position:
// terrain/voidcells.h.
inline bool VoidsRefuseLevel(int32_t voidSamples) { return voidSamples > 0; }
std::string NoDataLevelText(int32_t samples);

// A unit as one end: its position, its antenna height in network net and its own elevation as the
// ground (of the profile and of a database profile's ray).
PointLinkEnd UnitLinkEnd(int16_t net, int16_t unit);

// Builds the profile on ctx and runs the model for one link; r is reset first.
void EvaluatePointLink(PropagationContext& ctx, const PointLinkInputs& in, PointLinkResult& r);

}  // namespace vantrel
