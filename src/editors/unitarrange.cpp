// Sorting, moving, clearing and restyling units on the unit window's working copy.
#include "editors/unitarrange.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/helpers.h"

namespace vantrel {

std::string UnitSortKey(const std::string& nameField) {
    std::string key = nameField;
    for (char& c : key) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and fail the
        // range tests.
        const unsigned char b = static_cast<unsigned char>(c);
        // Upper and lower case lie 32 apart in both ranges: 0xC0 becomes 0xE0. 0xD7 is the
        // multiplication sign and would turn into the division sign 0xF7.
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) c = static_cast<char>(b + 32);
    }
    return key;
}

namespace {

// Rewrites a unit-indexed table in the new order: element i takes the old element order[i].
template <class T>
void Reorder(std::vector<T>& table, const std::vector<int>& order) {
    // A table too short for the order is left untouched rather than reordered in part.
    if (table.size() < order.size()) return;
    // Works from a copy, since writing in place would overwrite elements that later positions
    // still need. Element 0 and anything past the last unit stay where they are.
    std::vector<T> old(table.begin(), table.begin() + std::ptrdiff_t(order.size()));
    for (size_t i = 1; i < order.size(); ++i)
        if (order[i] != int(i)) table[i] = std::move(old[size_t(order[i])]);
}

// The same for a (network, unit) table, whose cells hold all networks of unit 1, then of unit 2...
// With aims, every value 10000 + k (k a unit of the table) becomes 10000 + k's new number.
template <class T>
void ReorderMatrix(NetMatrix<T>& m, const std::vector<int>& order, const std::vector<int>& renumber, bool aims) {
    const int units = int(order.size()) - 1;
    // A matrix made for another number of units is left alone, aims included.
    if (m.Units() != units) return;
    const size_t nets = size_t(m.Nets());
    std::vector<T>& cells = m.Cells();
    const std::vector<T> old = cells;
    for (int i = 1; i <= units; ++i)
        if (order[size_t(i)] != i)
            std::copy_n(old.begin() + std::ptrdiff_t(size_t(order[size_t(i)] - 1) * nets), nets,
                        cells.begin() + std::ptrdiff_t(size_t(i - 1) * nets));
    if (!aims) return;
    for (T& v : cells) {
        // Aims are rewritten in every cell, even those of units that stayed put, because the unit
        // aimed at may have moved. If unit 4 becomes unit 1, 10004 becomes 10001; values below
        // 10000 are no unit references.
        if (v < 10000) continue;
        const int aimed = int(v) - 10000;
        if (aimed >= 1 && aimed <= units) v = static_cast<T>(10000 + renumber[size_t(aimed)]);
    }
}

void Renumber(int16_t& ref, const std::vector<int>& renumber) {
    if (ref >= 1 && size_t(ref) < renumber.size()) ref = int16_t(renumber[size_t(ref)]);
}

// A 20-byte sort key as three big-endian words, so that comparing the words compares the bytes.
struct PackedKey {
    uint64_t a = 0, b = 0;
    uint32_t c = 0;
    bool blank = false;
    // Leaves blank out of the ordering; the sort in ArrangeUnitEdit must test that flag itself
    // before comparing.
    bool operator<(const PackedKey& o) const {
        if (a != o.a) return a < o.a;
        if (b != o.b) return b < o.b;
        return c < o.c;
    }
};

PackedKey Pack(const std::string& nameField) {
    const std::string key = UnitSortKey(nameField);
    // Zero filling puts a shorter key before a longer one that begins with it. Bytes past the
    // twentieth do not count.
    unsigned char bytes[20] = {};
    for (size_t i = 0; i < 20 && i < key.size(); ++i) bytes[i] = static_cast<unsigned char>(key[i]);
    PackedKey k;
    // Shifting left for each byte leaves the first in the highest place, so an earlier byte
    // outweighs all later ones in the word.
    for (int i = 0; i < 8; ++i) k.a = (k.a << 8) | bytes[i];
    for (int i = 8; i < 16; ++i) k.b = (k.b << 8) | bytes[i];
    for (int i = 16; i < 20; ++i) k.c = (k.c << 8) | bytes[i];
    k.blank = TrimText(nameField).empty();
    return k;
}

}  // namespace

// Works in two stages: the mode decides a new order as a list of old numbers, then the tables and
// references are rewritten from it. The inverse list, renumber, must be ready before any reference
// is translated, and a call that exchanges nothing returns before touching the copy.
bool ArrangeUnitEdit(UnitEdit& edit, int mode) {
    NetworkTables& t = edit.Tables;
    const int units = t.UnitCount();
    if (t.UnitIconByte.size() < size_t(units) + 1 || t.UnitText.size() < size_t(units) + 1) return false;
    // The exchanges are worked out on the order table alone (the sort's keys travel with it);
    // the records follow in one pass afterwards.
    std::vector<int> order(size_t(units) + 1);
    for (int i = 0; i <= units; ++i) order[size_t(i)] = i;
    bool moved = false;
    if (mode == 1) {
        std::vector<PackedKey> keys(size_t(units) + 1);
        for (int u = 1; u <= units; ++u) keys[size_t(u)] = Pack(t.Units[size_t(u)].Name);
        for (int i = 1; i < units; ++i) {
            PackedKey& ki = keys[size_t(i)];
            for (int j = i + 1; j <= units; ++j) {
                PackedKey& kj = keys[size_t(j)];
                // A blank name at place i gives way to whatever follows, and a blank at j never
                // moves ahead of a named unit, so blanks gather at the end. Equal names are not
                // exchanged with each other. After the inner loop place i is final.
                if (ki.blank || (!kj.blank && kj < ki)) {
                    std::swap(ki, kj);
                    std::swap(order[size_t(i)], order[size_t(j)]);
                    moved = true;
                }
            }
        }
    } else if (mode == 2 || mode == 3) {
        const int c = edit.CurrentUnit, other = mode == 2 ? c + 1 : c - 1;
        // Rejects a move off either end: with 5 units and unit 5 current, mode 2 asks for place 6
        // and nothing is exchanged.
        if (c >= 1 && c <= units && other >= 1 && other <= units) {
            std::swap(order[size_t(c)], order[size_t(other)]);
            moved = true;
        }
    }
    if (!moved) return false;

    std::vector<int> renumber(size_t(units) + 1, 0);
    // order maps new place to old number; renumber is its inverse. If old unit 3 comes first and 1
    // and 2 follow, order is 3, 1, 2 and renumber gives 1 -> 2, 2 -> 3, 3 -> 1.
    for (int i = 1; i <= units; ++i) renumber[size_t(order[size_t(i)])] = i;
    Reorder(t.Units, order);
    Reorder(t.UnitIconByte, order);
    Reorder(t.UnitText, order);
    Reorder(t.UnitCombFlags, order);
    Reorder(t.UnitCombAntAzt, order);
    Reorder(t.UnitCombAnt, order);
    Reorder(t.UnitCombAntElv, order);
    ReorderMatrix(t.NetRole, order, renumber, false);
    ReorderMatrix(t.NetSystem, order, renumber, false);
    ReorderMatrix(t.NetAntHeight, order, renumber, false);
    // The one matrix whose values can name units, hence the only call with aims set; the others
    // just move with their units.
    ReorderMatrix(t.NetAntAzt, order, renumber, true);
    ReorderMatrix(t.NetAntElv, order, renumber, false);
    // These fields hold unit numbers, so each is translated to go on pointing at the same unit
    // after the move.
    Renumber(edit.CombMobile, renumber);
    Renumber(edit.CurrentUnit, renumber);
    Renumber(edit.LinkUnitA, renumber);
    Renumber(edit.LinkUnitB, renumber);
    Renumber(edit.GPSunit, renumber);
    Renumber(edit.InterferingUnit, renumber);
    Renumber(edit.SoleSelectedUnit, renumber);
    // Indexed by unit like the tables above: elements change place, but their values are not
    // translated.
    Reorder(edit.Order, order);
    Reorder(edit.Moved, order);
    return true;
}

void ClearUnitEntries(NetworkTables& t, const std::vector<int>& units) {
    for (int u : units) {
        if (u < 1 || u > t.UnitCount()) continue;
        UnitRecord& r = t.Units[size_t(u)];
        r = UnitRecord();
        // The name field is filled with blanks to its full width; Pack trims it to nothing, so a
        // later sort puts the cleared unit after the named ones.
        r.Name = std::string(UnitNameWidth, ' ');
        r.ForeColor = 0xFFFFFF;
        r.BackColor = 0;
        r.Flags = 1;
        t.UnitText[size_t(u)].clear();
        t.UnitIconByte[size_t(u)] = 0;
        // Zeroing the role clears bit 7, the membership mark, in each network. The unit's other
        // per-network values are not touched.
        for (int k = 1; k <= t.NetRole.Nets(); ++k)
            if (t.NetRole.InRange(k, u)) t.NetRole(k, u) = 0;
    }
}

std::vector<int> StyleTargets(int units, int current, const std::vector<uint8_t>& selected) {
    int count = 0;
    // The count includes current. With 4 units and current 2, selecting only unit 2 gives 1, 3, 4,
    // while selecting 2 and 3 gives just 3.
    for (int u = 1; u <= units && size_t(u) < selected.size(); ++u) count += selected[size_t(u)] ? 1 : 0;
    std::vector<int> targets;
    for (int u = 1; u <= units; ++u) {
        if (u == current) continue;
        if (count < 2 || (size_t(u) < selected.size() && selected[size_t(u)])) targets.push_back(u);
    }
    return targets;
}

void ApplyUnitStyle(NetworkTables& t, int from, const std::vector<int>& targets) {
    if (from < 1 || from > t.UnitCount()) return;
    const UnitRecord& s = t.Units[size_t(from)];
    for (int u : targets) {
        if (u < 1 || u > t.UnitCount()) continue;
        UnitRecord& r = t.Units[size_t(u)];
        r.ForeColor = s.ForeColor;
        r.Flags = s.Flags;
        r.BackColor = s.BackColor;
        r.Style = s.Style;
        // The icon byte lives in a table beside the unit records, so it has to be copied
        // separately from the record's fields.
        t.UnitIconByte[size_t(u)] = t.UnitIconByte[size_t(from)];
    }
}

}  // namespace vantrel
