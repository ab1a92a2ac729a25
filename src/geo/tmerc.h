#pragma once
// Transverse Mercator in the UTM manner on the grid ellipsoid: the classic UTM-table series with
// the longitude difference in units of 10 000 arc seconds (scale factor 0.9996).
#include <cstdint>

namespace vantrel {

// Results of the last LatLonToUtm call (read right after the call).
extern int32_t UtmZone;       // zone 1..60
extern int32_t UtmEasting;    // metres, false easting 500000 and GridFalseEasting included
extern int32_t UtmNorthing;   // metres, GridFalseNorthing included, negative south of the equator

// Projects lon, lat (degrees, east and north positive) into UtmZone/UtmEasting/UtmNorthing.
// zone -1 takes the zone of lon (purely by longitude; the 180th meridian belongs to zone 60); any other
// value is rounded (halves to even) and forces that zone.
void LatLonToUtm(double lon, double lat, double zone = -1);

// The zone of a longitude, 1..60 (longitudes are first brought into -180..180; ±180 gives 60).
int32_t UtmZoneOf(double lon);

// The same series without rounding: easting and northing in metres for the given zone, with
// 500000, GridFalseEasting and GridFalseNorthing included.
void TmSeriesForward(double lon, double lat, int32_t zone, double& easting, double& northing);

// The inverse series alone, without the fixed shifts and without the zone's bounds: lon, lat
// (degrees) of a grid point of zone 1..60, easting with 500000 and northing negative south of the
// equator, no other false offsets. lon is not brought into -180..180. False for values that are no
// numbers, a zone outside 1..60 or a latitude outside -90 < lat < 90.
bool TmSeriesInverse(int32_t zone, double easting, double northing, double& lon, double& lat);

// Inverse of the series (footpoint latitude by eight fixed-point steps): easting and northing in
// metres without false offsets beyond 500000; northing negative south of the equator. The result
// carries the fixed shifts of +0.00001 degree in latitude and -0.00001 degree in longitude.
// False when the zone is not 1..60, the easting lies outside the zone (0.0001 degree tolerated) or
// the latitude outside -90 < lat < 90; lon comes back within -180 <= lon < 180.
bool UtmToLatLon(double zone, double easting, double northing, double& lon, double& lat);

}  // namespace vantrel
