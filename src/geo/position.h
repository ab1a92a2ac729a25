#pragma once
// The one rule every live or replayed position passes before it moves a unit, enters a heard list,
// is logged or is sent: a finite latitude within -90..90 and a finite longitude within -180..180
// degrees.
#include <cmath>

namespace vantrel {

// True when lat (degrees, -90..90) and lon (degrees, -180..180) are finite and inside those ranges.
inline bool PositionOnEarth(double lat, double lon) {
  return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

}  // namespace vantrel
