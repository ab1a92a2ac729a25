#include "network/moveunit.h"

#include "core/startsettings.h"
#include "network/nettables.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"

namespace vantrel {

MoveUnitHooks& MoveHooks() {
    static MoveUnitHooks hooks;
    return hooks;
}

void MoveUnit(float lon, float lat) {
    const int16_t unit = CurrentUnit;
    if (unit < 1 || static_cast<size_t>(unit) >= Units.size()) return;
    UnitRecord& u = Units[static_cast<size_t>(unit)];
    u.Lon = lon;
    u.Lat = lat;

    float elev = 0;
    bool found = false;
    if (ElevDataMode != 0) {
        float dbElev = 0;
        found = GetDatabaseElevation(lat, lon, dbElev) >= 0;
        if (found) elev = dbElev;
    } else {
        float x = 0, y = 0, gridElev = 0;
        uint8_t landClass = 0;
        found = LatLonToGridCell(lon, lat, x, y, gridElev, 0, landClass);
        if (found) elev = gridElev;
    }
    u.Elev = found ? elev : 0;
    NetModified = true;  // the position is part of the network file

    MoveUnitHooks& hooks = MoveHooks();
    if (hooks.drawUnits) hooks.drawUnits(unit, 1);
    if (hooks.markUnitsMoved) hooks.markUnitsMoved();
    if ((GPSstatus & kGpsShareBit) && hooks.sendPosition) hooks.sendPosition(unit);
}

}  // namespace vantrel
