#pragma once
// Moving the selected unit to a new position: its ground elevation there, its redraw on the map
// pictures, the request for the periodic network redraw and, when positions are shared between
// running copies, the send of its new position.
//
// The drawing, the redraw request and the position channel belong to higher subsystems: MoveUnit
// reaches them through MoveUnitHooks, which the application installs. Every hook may stay empty.
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

struct UnitRecord;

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
// The one rule of a unit's ground (every writer of a unit's altitude from a position goes
// through it): the terrain where the source has some, and NoGround cleared; over cells without
// data (the map's voids and missing tiles, or no database layer answering) no ground: NoGround
// set and Elev 0 (no altitude, never the placeholder such a cell holds). Off the map (map source) the
// unit gets 0 m without NoGround, as before any map.
//
// The ground of u at its position from the source the tasks read (ElevDataMode: the database or
// the map): the move of the selected unit and the unit dialog's moves.
void TakeGround(UnitRecord& u);
// The ground of u at its position from the map in memory (the live sources): off the map it keeps
// its altitude when keepOffMap, else gets MapNoData.
void TakeMapGround(UnitRecord& u, bool keepOffMap);
// True when the unit is a unit of the table standing without ground (NoGround).
bool UnitWithoutGround(int16_t unit);
// Every task started from a unit (HAAT, horizon, visual, polar, cartesian, Fresnel, interference,
// the link window) asks first: a unit without ground shows the cursor's message
// ("Posição sobre células sem dados: sem altitude do solo") and the task does not start. True
// when refused.
bool RefuseUnitWithoutGround(int16_t unit);
// What the status line says after a unit was placed without ground: "<name>: " and that message.
std::string UnitNoGroundText(int16_t unit);

// What follows a unit's move once its position is stored: NetModified, its redraw, the units marked
// moved and, when sharing is on, its position sent.
void UnitMovedEffects(int16_t unit);

// Places CurrentUnit at lon, lat (degrees, east and north positive) with the ground found there
// (TakeGround; over cells without data none, said on the status line), redraws it, marks the units moved and sends its position
// when sharing is on. Nothing happens when CurrentUnit is not a unit of the table.
void MoveUnit(float lon, float lat);

}  // namespace vantrel
