#pragma once
// The unit list operations on the unit window's working copy: sorting by name and moving one unit
// down or up with every table and unit reference renumbered, clearing units, and copying one
// unit's label style to others.
#include <string>
#include <vector>

#include "editors/unitedit.h"

namespace vantrel {

// The sort key of a 20-character name field: A-Z and À-Þ (but ×) lowered as the 1252 code page
// does, every other byte as it is; compared as unsigned bytes.
std::string UnitSortKey(const std::string& nameField);

// Reorders the copy: mode 1 sorts the units by name (the exchange sort over every pair, keys
// lowered once and carried with their records, blank names after every named one), 2 moves
// CurrentUnit one place down, 3 one place up; any other mode, or a move off either end, exchanges
// nothing. The unit-indexed tables follow their units, the (network, unit) tables are rewritten in
// the new order, every NetAntAzt of 10000 + k names k's new number (a k outside the table is left
// as it is), and CombMobile, CurrentUnit, LinkUnitA, LinkUnitB, GPSunit, InterferingUnit and
// SoleSelectedUnit take their units' new numbers (0 and other values outside the table stay).
// Order and Moved follow. Returns true when any unit moved.
bool ArrangeUnitEdit(UnitEdit& edit, int mode);

// "Limpar": the units (numbers outside the table ignored) become empty units in no network; their
// system, antenna height and pointing entries, UnitComb entries and references stay.
void ClearUnitEntries(NetworkTables& tables, const std::vector<int>& units);

// "Aplicar estilo": the units that take the style of current: every other unit when fewer than
// two are selected, else the selected ones but current. selected[u] for u = 1..units.
std::vector<int> StyleTargets(int units, int current, const std::vector<uint8_t>& selected);
// Copies fore colour, flags word, back colour, style byte and icon byte of unit from to each target.
void ApplyUnitStyle(NetworkTables& tables, int from, const std::vector<int>& targets);

}  // namespace vantrel
