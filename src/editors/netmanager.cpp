// The network manager's associations and the enlarging of the network tables.
#include "editors/netmanager.h"

#include <algorithm>

#include "core/helpers.h"

namespace vantrel {

namespace {

// Membership is bit 7 of the role byte; the lower bits play no part here. The range test comes
// first, so a network or unit outside the role table counts as no member instead of being read.
bool Member(const NetworkTables& t, int net, int unit) {
    return t.NetRole.InRange(net, unit) && (t.NetRole(net, unit) & 0x80) != 0;
}

// The systems marked in used (index = system number), in table order, into list2/entry2.
void AddUsedSystems(const NetworkTables& t, const std::vector<uint8_t>& used, ManagerLists& out) {
    // Walking the flags by ascending system number lists a system once however many members share
    // it, and keeps table order whatever order the members were met in.
    for (int s = 1; s <= t.SystemCount(); ++s) {
        if (!used[static_cast<size_t>(s)]) continue;
        out.list2.push_back(TrimText(t.Systems[static_cast<size_t>(s)].Name));
        out.entry2.push_back(static_cast<int16_t>(s));
    }
}

}  // namespace

ManagerLists BuildManagerLists(const NetworkTables& t, ManagerView view, int k) {
    ManagerLists out;
    const int nets = t.NetCount(), units = t.UnitCount(), systems = t.SystemCount();
    auto markSystem = [&](std::vector<uint8_t>& used, int16_t s) {
        // A system number outside 1..systems would index past the flags. It is skipped here but
        // still stands in entry1, where it matches nothing in entry2.
        if (s >= 1 && s <= systems) used[static_cast<size_t>(s)] = 1;
    };
    if (view == ByNetwork) {
        if (k < 1 || k > nets) return out;
        std::vector<uint8_t> used(static_cast<size_t>(systems) + 1, 0);
        for (int u = 1; u <= units; ++u) {
            if (!Member(t, k, u)) continue;
            out.list1.push_back(TrimText(t.Units[static_cast<size_t>(u)].Name));
            // entry1 gets the system number here, not the unit's: ManagerAssociated pairs a member
            // with a system by comparing the two numbers. As non-members are skipped, a position
            // in list1 is not a unit number.
            out.entry1.push_back(t.NetSystem(k, u));
            markSystem(used, t.NetSystem(k, u));
        }
        AddUsedSystems(t, used, out);
    } else if (view == ByUnit) {
        if (k < 1 || k > units) return out;
        std::vector<uint8_t> used(static_cast<size_t>(systems) + 1, 0);
        for (int n = 1; n <= nets; ++n) {
            if (!Member(t, n, k)) continue;
            out.list1.push_back(TrimText(t.Nets[static_cast<size_t>(n)].Name));
            out.entry1.push_back(t.NetSystem(n, k));
            markSystem(used, t.NetSystem(n, k));
        }
        AddUsedSystems(t, used, out);
    } else {
        if (k < 1 || k > systems) return out;
        // Networks are only flagged during the unit walk and listed after it. If unit 1 uses
        // system k in network 3 and unit 2 uses it in network 1, list2 still gives network 1
        // before network 3.
        std::vector<uint8_t> usedIn(static_cast<size_t>(nets) + 1, 0);
        for (int u = 1; u <= units; ++u) {
            bool listed = false;
            for (int n = 1; n <= nets; ++n) {
                if (!Member(t, n, u) || t.NetSystem(n, u) != k) continue;
                if (!listed) {
                    out.list1.push_back(TrimText(t.Units[static_cast<size_t>(u)].Name));
                    out.entry1.push_back(static_cast<int16_t>(u));
                    // The network loop runs on after the unit is listed, because each further
                    // network where it uses system k must still be flagged in usedIn.
                    listed = true;
                }
                usedIn[static_cast<size_t>(n)] = 1;
            }
        }
        for (int n = 1; n <= nets; ++n) {
            if (!usedIn[static_cast<size_t>(n)]) continue;
            out.list2.push_back(TrimText(t.Nets[static_cast<size_t>(n)].Name));
            out.entry2.push_back(static_cast<int16_t>(n));
        }
        // Sized only now that both lists are complete. Here entry1 holds units and entry2
        // networks, so equal numbers mean nothing and the pairs need a table of their own.
        out.assoc.assign(out.entry1.size(), std::vector<uint8_t>(out.entry2.size(), 0));
        for (size_t a = 0; a < out.entry1.size(); ++a)
            for (size_t b = 0; b < out.entry2.size(); ++b)
                if (Member(t, out.entry2[b], out.entry1[a]) && t.NetSystem(out.entry2[b], out.entry1[a]) == k)
                    out.assoc[a][b] = 1;
    }
    return out;
}

// a and b are 0-based list positions, not table numbers; a position outside its list, such as -1,
// belongs to nothing.
bool ManagerAssociated(const ManagerLists& lists, ManagerView view, int a, int b) {
    if (a < 0 || b < 0 || static_cast<size_t>(a) >= lists.entry1.size() || static_cast<size_t>(b) >= lists.entry2.size())
        return false;
    if (view == BySystem) return lists.assoc[static_cast<size_t>(a)][static_cast<size_t>(b)] == 1;
    // Both sides are system numbers in the other two views. With entry1 = 2, 5, 2 and entry2 = 2,
    // 5, row 0 of list2 goes with rows 0 and 2 of list1.
    return lists.entry1[static_cast<size_t>(a)] == lists.entry2[static_cast<size_t>(b)];
}

NetworkTables EnlargeNetTables(const NetworkTables& old, int nets, int units, int systems) {
    const int oldNets = old.NetCount(), oldUnits = old.UnitCount(), oldSystems = old.SystemCount();
    NetworkTables t = MakeNetTables(std::max(nets, oldNets), std::max(units, oldUnits), std::max(systems, oldSystems));
    // Starts at 1, so element 0 keeps what MakeNetTables gave it, as do the elements beyond the
    // old count.
    auto copyFrom1 = [](const auto& from, auto& to, int count) {
        // Element by element: a side table shorter than its count (never in a sound file) is
        // copied as far as it goes.
        for (int i = 1; i <= count; ++i) {
            const size_t at = static_cast<size_t>(i);
            if (at < from.size() && at < to.size()) to[at] = from[at];
        }
    };
    copyFrom1(old.Units, t.Units, oldUnits);
    copyFrom1(old.UnitIconByte, t.UnitIconByte, oldUnits);
    copyFrom1(old.UnitText, t.UnitText, oldUnits);
    copyFrom1(old.UnitCombFlags, t.UnitCombFlags, oldUnits);
    copyFrom1(old.UnitCombAntAzt, t.UnitCombAntAzt, oldUnits);
    copyFrom1(old.UnitCombAntElv, t.UnitCombAntElv, oldUnits);
    copyFrom1(old.UnitCombAnt, t.UnitCombAnt, oldUnits);
    copyFrom1(old.Systems, t.Systems, oldSystems);
    copyFrom1(old.SystemLossPerM, t.SystemLossPerM, oldSystems);
    copyFrom1(old.SystemAntenna, t.SystemAntenna, oldSystems);
    copyFrom1(old.Nets, t.Nets, oldNets);
    copyFrom1(old.NetUrbanTree, t.NetUrbanTree, oldNets);
    // The matrices are copied by (network, unit) and not as one block, since their cells run
    // through all networks of unit 1, then of unit 2. Going from 2 to 3 networks moves cell (1, 2)
    // from flat position 2 to 3.
    for (int n = 1; n <= oldNets; ++n) {
        for (int u = 1; u <= oldUnits; ++u) {
            // Each old matrix is tested by itself, so one that is smaller than the counts leaves
            // the new defaults in the cells it lacks.
            if (old.NetRole.InRange(n, u)) t.NetRole(n, u) = old.NetRole(n, u);
            if (old.NetAntHeight.InRange(n, u)) t.NetAntHeight(n, u) = old.NetAntHeight(n, u);
            if (old.NetSystem.InRange(n, u)) t.NetSystem(n, u) = old.NetSystem(n, u);
            if (old.NetAntAzt.InRange(n, u)) t.NetAntAzt(n, u) = old.NetAntAzt(n, u);
            if (old.NetAntElv.InRange(n, u)) t.NetAntElv(n, u) = old.NetAntElv(n, u);
        }
    }
    return t;
}

}  // namespace vantrel
