#pragma once
// The Fresnel-zone clearance coverage: rays from the central unit LinkUnitA to every pixel of the
// ring one inside the picture's edge, along which each pixel first reached inside the distance
// band is decided once: painted when the smallest first-zone clearance of the straight path from
// the central antenna to a receiving antenna of the mobile unit LinkUnitB at that pixel lies in
// FresnelClearanceMin..FresnelClearanceMax. Earth bulge from the network's refractivity, the
// first-zone radius from its mid-band frequency, terrain from the map grid (no clutter). The
// picture is changed in a pixel buffer drawn back after each of the four sides.
//
// Which ray decides a pixel does not depend on any clearance, only on which rays reach it inside
// the band: the earliest of them in the order of the sides and their points. So every ray first
// claims the pixels it reaches (on all cores, the lowest ray number kept); then each side's rays
// compute the clearances of the pixels they won, on all cores (core/parallel.h), each painting
// only its own pixels, while the user-interface thread sees the rays through in order with
// progress, pause, slow-down and Stop after each. Every thread count gives the same picture.
#include <cstdint>

#include "link/propagation.h"  // EarthRadiusFactor

namespace vantrel {

// Whether a ray toward azimuth az (degrees, clockwise from the top of the picture, 0 <= az < 360)
// is cast for the sector aztMin..aztMax: both ends included when aztMin < aztMax; az >= aztMin or
// az < aztMax when the sector passes north (aztMax < aztMin); never when the two are equal.
bool InFresnelSector(float az, float aztMin, float aztMax);

// The smallest first-zone clearance (a fraction of the radius 17.3 sqrt(d1 d2 / (f d)) m) of the
// straight path from a transmitting antenna at altitude T (m) over step 0 of a ray to a receiving
// antenna Hr (m) above the ground at step a: over the steps b = 1 .. a - 1, the line altitude z
// (T plus b rises of (Hr + profile[a] - T) / a, summed one by one), the clearance
// (z - profile[b] - d1 d2 g) / sqrt(d1 d2) x sqrt(f d) / 17.3 with d1 = dist[b], d = dist[a],
// d2 = d - d1 (km), f in GHz and the bulge factor g (m / km²); all in single precision. 1e19 when
// there is no intermediate step (a below 2).
float FresnelClearanceOfPath(const float* profile, const float* dist, int a, float T, float Hr, float f, float g);

// How the last run ended and what it did, for the tests and the benchmark.
struct FresnelRunStats {
    enum class End { NotStarted, Finished, Stopped, Failed };
    End end = End::NotStarted;
    int passesDrawn = 0;     // sides whose pixels reached the picture
    int64_t raysCast = 0;    // rays seen through
    int64_t decided = 0;     // pixels decided, painted or not
    int64_t painted = 0;     // pixels painted
    int64_t voids = 0;       // pixels without a level: their ray rests on map cells without data
    double seconds = 0;      // wall-clock time from the task's start to the keep question
    double handSeconds = 0;  // of which the pixels were handed to their rays
    double drawSeconds = 0;  // and the sides' pixels drawn into the picture (user-interface thread)
};
extern FresnelRunStats LastFresnelStats;

// Runs the Fresnel coverage from the globals (LinkUnitA, LinkUnitB, LinkNet, Plot.AztMin/AztMax,
// Plot.DMin/DMax, Plot.ColorArea, CovOptions bit 0x80, FresnelClearanceMin/Max) on the active
// picture window, which becomes CurrentPicture. Returns at once, changing nothing, when the
// network or a unit is 0, the units are equal, or the central unit is off the picture. Otherwise a
// long task (code 11): the grey-map offer, the four sides, the keep question ("Cobertura
// Fresnel") and the signal layer emptied. Stop ends it without the keep question, the unfinished
// side not drawn; so does any failure (the bitmap not copied, a pixel outside the picture's
// bitmap when the picture is not one pixel per grid cell, a map without size).
void FresnelCoverage();

}  // namespace vantrel
