#include "network/moveunit.h"

#include "core/startsettings.h"
#include "network/nettables.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/voidcells.h"

namespace vantrel {

MoveUnitHooks& MoveHooks() {
    static MoveUnitHooks hooks;
    return hooks;
}

float GroundElevationAt(float lon, float lat) {
    if (ElevDataMode != 0) {
        float dbElev = 0;
        if (GetDatabaseElevation(lat, lon, dbElev) >= 0) return dbElev;
        return 0;
    }
    // Over cells without data the map has no ground there: none found, as off the map.
    float gridElev = 0;
    if (MapGroundAt(lon, lat, 0, gridElev) == Ground::Terrain) return gridElev;
    return 0;
}

void UnitMovedEffects(int16_t unit) {
    NetModified = true;  // the position is part of the network file
    MoveUnitHooks& hooks = MoveHooks();
    if (hooks.drawUnits) hooks.drawUnits(unit, 1);
    if (hooks.markUnitsMoved) hooks.markUnitsMoved();
    if ((GPSstatus & kGpsShareBit) && hooks.sendPosition) hooks.sendPosition(unit);
}

void MoveUnit(float lon, float lat) {
    const int16_t unit = CurrentUnit;
    if (unit < 1 || static_cast<size_t>(unit) >= Units.size()) return;
    UnitRecord& u = Units[static_cast<size_t>(unit)];
    u.Lon = lon;
    u.Lat = lat;
    u.Elev = GroundElevationAt(lon, lat);
    UnitMovedEffects(unit);
}

}  // namespace vantrel
