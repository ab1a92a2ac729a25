/*
 * Keeps one shared index from folded unit names to unit indexes, so that a look-up folds only the
 * name it is given. FindUnitNamed first has Sync bring the index up to date, then searches the
 * list under its key. Sync either rebuilds everything or hands the units whose stored bytes
 * changed to Reindex. SetUnitName changes table and index together, while UnitTableReplaced only
 * marks the index stale and leaves the work to the next look-up.
 */
#include "network/unitnames.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "network/nettables.h"

namespace vantrel {

namespace {

// keyOf and raw run parallel to the table, slot 0 unused. An empty keyOf entry means the unit
// stands in no list.
struct NameIndex {
    std::unordered_map<std::string, std::vector<int16_t>> units;  // folded name -> ascending indexes
    std::vector<std::string> keyOf;                               // unit -> its key
    std::vector<std::string> raw;                                 // unit -> the name as indexed
    const UnitRecord* table = nullptr;                            // the table indexed
    size_t size = 0;
    bool valid = false;
};
NameIndex g_index;

unsigned char FoldLatin1(unsigned char c) {
    // Adding 32 turns 0xC0 into 0xE0 just as it turns 'A' into 'a'. 0xD7 is the multiplication
    // sign, not a letter, and stays.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 32);
    return c;
}

// Capped because the lists hold int16_t. An empty table gives 0, so loops starting at 1 do
// nothing.
size_t LastIndexed() { return std::min<size_t>(Units.empty() ? 0 : Units.size() - 1, 32767); }

void Rebuild() {
    g_index.units.clear();
    g_index.keyOf.assign(Units.size(), std::string());
    g_index.raw.assign(Units.size(), std::string());
    for (size_t i = 1; i <= LastIndexed(); ++i) {
        std::string key = FoldedUnitName(Units[i].Name);
        // Going upward keeps each list sorted by appending alone, which the binary searches
        // elsewhere rely on.
        if (!key.empty()) g_index.units[key].push_back(static_cast<int16_t>(i));
        g_index.keyOf[i] = std::move(key);
        g_index.raw[i] = Units[i].Name;
    }
    g_index.table = Units.data();
    g_index.size = Units.size();
    g_index.valid = true;
}

void Remove(const std::string& key, int16_t unit) {
    const auto it = g_index.units.find(key);
    if (it == g_index.units.end()) return;
    auto& list = it->second;
    const auto at = std::lower_bound(list.begin(), list.end(), unit);
    if (at != list.end() && *at == unit) list.erase(at);
    if (list.empty()) g_index.units.erase(it);
}

// Unit's entry moved to its present name.
void Reindex(size_t unit) {
    const auto u = static_cast<int16_t>(unit);
    // Updated even when the key stays the same, as from "abc" to "ABC"; otherwise Sync would meet
    // the same difference at each look-up.
    g_index.raw[unit] = Units[unit].Name;
    std::string key = FoldedUnitName(Units[unit].Name);
    std::string& old = g_index.keyOf[unit];
    if (key == old) return;
    if (!old.empty()) Remove(old, u);
    if (!key.empty()) {
        auto& list = g_index.units[key];
        list.insert(std::lower_bound(list.begin(), list.end(), u), u);
    }
    // Overwritten last, because Remove above still needs the former key.
    old = std::move(key);
}

// The index made to agree with the table: rebuilt for another table, otherwise every unit whose
// name differs from the one indexed moved to its new name (names written anywhere are caught so;
// the pass compares the stored bytes only).
void Sync() {
    if (!g_index.valid || g_index.table != Units.data() || g_index.size != Units.size()) {
        Rebuild();
        return;
    }
    for (size_t i = 1; i <= LastIndexed(); ++i)
        if (Units[i].Name != g_index.raw[i]) Reindex(i);
}

}  // namespace

std::string FoldedUnitName(const std::string& name) {
    const size_t a = name.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    const size_t b = name.find_last_not_of(' ');
    std::string key = name.substr(a, b - a + 1);
    for (char& c : key) c = static_cast<char>(FoldLatin1(static_cast<unsigned char>(c)));
    return key;
}

int16_t FindUnitNamed(const std::string& name, int from) {
    const std::string key = FoldedUnitName(name);
    if (key.empty()) return -1;
    Sync();
    const auto it = g_index.units.find(key);
    if (it == g_index.units.end()) return -1;
    const auto& list = it->second;
    // The clamp keeps the cast within int16_t. With the list 3, 8, 20, from = 5 gives 8 and from =
    // 21 gives -1.
    const auto at = std::lower_bound(list.begin(), list.end(), static_cast<int16_t>(std::clamp(from, 1, 32767)));
    return at == list.end() ? -1 : *at;
}

namespace {
uint64_t g_generation = 0;  // tables replaced since the start
}  // namespace

void UnitTableReplaced() {
    g_index.valid = false;
    ++g_generation;
}

uint64_t UnitTableGeneration() { return g_generation; }

void SetUnitName(int16_t unit, const std::string& name) {
    if (unit < 1 || static_cast<size_t>(unit) >= Units.size()) return;
    Units[static_cast<size_t>(unit)].Name = FixedWidthText(name, UnitNameWidth);
    // An index that does not describe this table is left alone, since the next look-up rebuilds it
    // anyway.
    if (g_index.valid && g_index.table == Units.data() && g_index.size == Units.size() &&
        static_cast<size_t>(unit) <= LastIndexed())
        Reindex(static_cast<size_t>(unit));
}

}  // namespace vantrel
