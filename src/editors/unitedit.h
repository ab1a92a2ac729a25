#pragma once
// The working copy the unit properties window edits: the network tables, the unit references and
// the two display values, with the order table that ties each unit of the copy to the unit of the
// open network it came from. OK installs the copy; a unit the window left as it was keeps what
// live sources wrote into the open network meanwhile.
#include <cstdint>
#include <vector>

#include "network/nettables.h"

namespace vantrel {

struct UnitEdit {
    NetworkTables Tables;
    int16_t CurrentUnit = 1;
    int16_t LinkUnitA = 0, LinkUnitB = 0;
    int16_t GPSunit = 0;
    int16_t CombMobile = 0;       // mobile unit of the cartesian coverage
    int16_t InterferingUnit = 0;  // interfering transmitter of the interference coverage
    int16_t SoleSelectedUnit = 0; // the one unit with cartesian-coverage flags (picture Shift-click)
    int16_t ShowMemberUnitsOnly = 0;
    int16_t UnitFontLarge = 0;
    // Order[u]: the unit of the open network that unit u of the copy came from (0 for none);
    // element 0 unused.
    std::vector<int> Order;
    // Moved[u]: unit u of the copy was moved by the window (its move's effects run at OK).
    std::vector<uint8_t> Moved;
};

// A copy of the open network and the values above; Order is the identity.
UnitEdit TakeUnitEdit();

// The number in the copy of unit u of the open network (the unit the copy's Order ties to it);
// u itself when no unit of the copy came from it (0 and numbers outside the table among them).
int RenumberedUnit(const UnitEdit& edit, int u);

// Icon number of unit u of tables (a Flags of -1 first becomes 1); 1 outside the table.
int16_t UnitIconOf(NetworkTables& tables, int u);
// Sets it; a unit outside the table is passed over.
void SetUnitIconOf(NetworkTables& tables, int u, int16_t icon);

// Installs the copy into the open network. taken is the copy as it was taken at the window's
// opening: a unit whose record, icon byte and text are still as taken gets the open network's
// present record of the unit it came from (what live sources wrote meanwhile). Returns true when
// anything differed from the open network. The moved units' effects are left to the caller.
bool InstallUnitEdit(const UnitEdit& edit, const UnitEdit& taken);

}  // namespace vantrel
