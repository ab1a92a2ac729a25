#pragma once
// Finding units by name without folding and comparing every name: one index of the unit names, blanks trimmed
// and letters folded (code page 1252 bytes compared as Latin-1 letters), each name to the unit
// indexes that carry it in ascending order. The index is rebuilt when the unit table was replaced
// or resized (UnitTableReplaced, or another size or place); a name written anywhere else is caught at the next
// look-up, which compares each stored name with the one indexed (bytes only, no folding).
#include <cstdint>
#include <string>

namespace vantrel {

// The key of a name in the index: blanks trimmed from both ends, letters folded to lower case.
std::string FoldedUnitName(const std::string& name);
// Lowest unit index >= from whose name, trimmed and folded, equals name trimmed and folded; -1 when
// none does. An empty name finds nothing.
int16_t FindUnitNamed(const std::string& name, int from = 1);
// The unit table was replaced (another network, the editors' tables installed) or resized: the
// index is rebuilt on the next look-up, and the generation below counts on.
void UnitTableReplaced();
// Counts the tables replaced since the start, for what else is kept per table (the APRS feed's
// free block).
uint64_t UnitTableGeneration();
// Writes unit's name (fitted to the name field) and moves it in the index; nothing for a unit
// outside the table.
void SetUnitName(int16_t unit, const std::string& name);

}  // namespace vantrel
