/*
 * Passes the map centre of MapHeaderCopy through the coordinate window and signals acceptance in
 * BusyState.
 */
#include "terrain/coordentry.h"

#include "core/busy.h"
#include "geo/frmDMS.h"
#include "terrain/elevmap.h"

namespace vantrel {

bool EditMapCopyCentre(QWidget* owner) {
    // The window edits these locals, so a refused entry leaves MapHeaderCopy untouched.
    float lon = MapHeaderCopy.MapCenterLon, lat = MapHeaderCopy.MapCenterLat;
    if (!EnterCoordinates(owner, lon, lat)) return false;
    MapHeaderCopy.MapCenterLon = lon;
    MapHeaderCopy.MapCenterLat = lat;
    BusyState = 1;
    return true;
}

}  // namespace vantrel
