#pragma once
// Moving the selected unit to a new position: its ground elevation there, its redraw on the map
// pictures, the request for the periodic network redraw and, when positions are shared between
// running copies, the send of its new position.
//
// The drawing, the redraw request and the position channel belong to higher subsystems: MoveUnit
// reaches them through MoveUnitHooks, which the application installs. Every hook may stay empty.
#include <cstdint>
#include <functional>

namespace vantrel {

struct MoveUnitHooks {
    // Draws one unit (or all with 0) on the map pictures; mode 1 moves it.
    std::function<void(int16_t unit, int mode)> drawUnits;
    // Marks that some unit moved since the last periodic network redraw (UnitsMoved = true).
    std::function<void()> markUnitsMoved;
    // Sends the unit's position datagram on the position channel.
    std::function<void(int16_t unit)> sendPosition;
};
MoveUnitHooks& MoveHooks();

// Bit of GPSstatus: receive and send unit positions between running copies.
constexpr int32_t kGpsShareBit = 0x10;

// Ground elevation at lon, lat (degrees, east and north positive), m: the elevation database when
// ElevDataMode is not 0, otherwise the map grid interpolated; 0 where none is found (off the map,
// no layer answering, or the map's altitude resting on cells without data).
float GroundElevationAt(float lon, float lat);
// What follows a unit's move once its position is stored: NetModified, its redraw, the units marked
// moved and, when sharing is on, its position sent.
void UnitMovedEffects(int16_t unit);

// Places CurrentUnit at lon, lat (degrees, east and north positive) with the ground elevation
// found there (m: the elevation database when ElevDataMode is not 0, otherwise the map grid
// interpolated; 0 when none is found), redraws it, marks the units moved and sends its position
// when sharing is on. Nothing happens when CurrentUnit is not a unit of the table.
void MoveUnit(float lon, float lat);

}  // namespace vantrel
