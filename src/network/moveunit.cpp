/*
 * Finds the ground under a unit when its position changes and sets off what follows a move.
 * ElevDataMode chooses between the elevation database and the map grid, and the result is kept as
 * a pair, Elev and NoGround, which tasks test through RefuseUnitWithoutGround. MoveUnit stores the
 * position before it calls TakeGround, because the ground is looked up from the record itself; the
 * effects on drawing and sharing come last.
 */
#include "network/moveunit.h"

#include <cmath>
#include <optional>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/uiservices.h"
#include "network/nettables.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/voidcells.h"

namespace vantrel {

MoveUnitHooks& MoveHooks() {
    // A static inside the function exists from the first call on, whatever the start-up order of
    // the program's files.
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

namespace {
// The map's ground at the unit's position; off the map the altitude offMap gives (the unit's own
// when it gives none).
void MapGroundOf(UnitRecord& u, std::optional<float> offMap) {
    float elev = 0;
    switch (MapGroundAt(u.Lon, u.Lat, 0, elev)) {
    case Ground::Terrain:
        u.Elev = elev;
        u.NoGround = false;
        break;
    case Ground::NoData:
        u.Elev = 0;
        u.NoGround = true;
        break;
    case Ground::OffMap:
        if (offMap) u.Elev = *offMap;
        u.NoGround = false;
        break;
    }
}
}  // namespace

void TakeGround(UnitRecord& u) {
    if (ElevDataMode == 0) return MapGroundOf(u, 0.0f);
    float dbElev = 0;
    // A negative result means that no layer answered; a value that is not finite counts as no
    // ground too.
    u.NoGround = !(GetDatabaseElevation(u.Lat, u.Lon, dbElev) >= 0 && std::isfinite(dbElev));
    u.Elev = u.NoGround ? 0 : dbElev;
}

void TakeMapGround(UnitRecord& u, bool keepOffMap) {
    MapGroundOf(u, keepOffMap ? std::nullopt : std::optional<float>(static_cast<float>(MapNoData)));
}

bool UnitWithoutGround(int16_t unit) {
    // The test for 1 comes before the cast, since a negative number would turn into a huge index.
    return unit >= 1 && static_cast<size_t>(unit) < Units.size() && Units[static_cast<size_t>(unit)].NoGround;
}

bool RefuseUnitWithoutGround(int16_t unit) {
    if (!UnitWithoutGround(unit)) return false;
    LangMsgBox(NoGroundMessage(), mb::Exclamation | mb::OKOnly);
    return true;
}

std::string UnitNoGroundText(int16_t unit) {
    if (unit < 1 || static_cast<size_t>(unit) >= Units.size()) return NoGroundMessage();
    return TrimText(Units[static_cast<size_t>(unit)].Name) + ": " + NoGroundMessage();
}

void UnitMovedEffects(int16_t unit) {
    NetModified = true;  // the position is part of the network file
    MoveUnitHooks& hooks = MoveHooks();
    // The hooks run after the record is complete, so they can read the new position and altitude
    // from it.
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
    TakeGround(u);
    if (u.NoGround) SetStatusText(UnitNoGroundText(unit));
    UnitMovedEffects(unit);
}

}  // namespace vantrel
