#pragma once
// The wedges of direction-finding bearings on a map picture: from an observer along two side
// azimuths (bearing -/+ half the beam width) out to a maximum distance, in quadrilaterals of about
// six pixels of ground each; the quadrilaterals whose corners lie on both sides of the 180th
// meridian are left out. No windows here.
#include <QPoint>

#include <vector>

#include "geo/georef.h"

namespace vantrel {

// One step of a wedge: the quadrilateral P0, P1, P2, P3 (P0-P1 side 1, P2-P3 side 2); fill false
// when it is only a position the next one starts from.
struct FoxQuad {
    QPoint p0, p1, p2, p3;
    bool fill = false;
};

struct FoxWedge {
    std::vector<FoxQuad> quads;
    bool farEdge = false;  // the wedge reached its maximum distance: P1-P2 of the last step
    QPoint far1, far2;
};

// The step along a wedge, km: the ground distance of about 6 pixels of the picture's height (at
// least 0.01 km).
double FoxStepKm(const PictureGeoref& pic);

// The wedge from (lat0, lon0); bearing 0..360, width 0..150 degrees, maximum 0.01..20 000 km (the
// values are clamped). At most 100 000 steps.
FoxWedge TraceFoxWedge(const PictureGeoref& pic, double lat0, double lon0, double bearing, double width,
                       double maximumKm, double stepKm);

}  // namespace vantrel
