// The unit properties window's working copy and its install.
#include "editors/unitedit.h"

#include "core/startsettings.h"
#include "coverage/covglobals.h"
#include "pictures/picmouse.h"
#include "network/unitnames.h"

namespace vantrel {

// Takes a working copy of the open network's tables and of the globals that name units, and later
// writes that copy back. At the start Order is the identity and Moved is all zero. As the window
// renumbers or moves units, these two arrays keep the tie to the open network, and both the
// renumbering search and the install rely on them. The install also needs the copy as first taken,
// since comparing the two shows which units the window left alone.
UnitEdit TakeUnitEdit() {
    UnitEdit e;
    e.Tables = TheNetwork.Tables;
    e.CurrentUnit = CurrentUnit;
    e.LinkUnitA = LinkUnitA;
    e.LinkUnitB = LinkUnitB;
    e.GPSunit = GPSunit;
    e.CombMobile = CombMobile;
    e.InterferingUnit = InterferingUnit;
    e.SoleSelectedUnit = SoleSelectedUnit;
    e.ShowMemberUnitsOnly = ShowMemberUnitsOnly;
    e.UnitFontLarge = UnitFontLarge;
    const int units = e.Tables.UnitCount();
    e.Order.resize(size_t(units) + 1);
    for (int u = 0; u <= units; ++u) e.Order[size_t(u)] = u;
    e.Moved.assign(size_t(units) + 1, 0);
    return e;
}

int RenumberedUnit(const UnitEdit& edit, int u) {
    if (u < 1) return u;
    // With Order {0, 3, 1}, unit 3 gives 1 and unit 1 gives 2, while unit 2 is found nowhere and
    // comes back as 2.
    for (size_t i = 1; i < edit.Order.size(); ++i)
        if (edit.Order[i] == u) return int(i);
    return u;
}

int16_t UnitIconOf(NetworkTables& tables, int u) {
    if (u < 1 || u > tables.UnitCount() || size_t(u) >= tables.UnitIconByte.size()) return 1;
    UnitRecord& r = tables.Units[size_t(u)];
    // The 1 is stored in the table, not just used for this call, which is why tables is not const.
    if (r.Flags == -1) r.Flags = 1;
    return IconNumber(r.Flags, tables.UnitIconByte[size_t(u)]);
}

void SetUnitIconOf(NetworkTables& tables, int u, int16_t icon) {
    if (u < 1 || u > tables.UnitCount() || size_t(u) >= tables.UnitIconByte.size()) return;
    EncodeIconNumber(icon, tables.Units[size_t(u)].Flags, tables.UnitIconByte[size_t(u)]);
}

namespace {
bool UnitAsTaken(const UnitEdit& edit, const UnitEdit& taken, int u, int from) {
    // The range test on from must come first, because from indexes the taken tables below.
    if (from < 1 || from > taken.Tables.UnitCount() || edit.Moved[size_t(u)]) return false;
    const NetworkTables& a = edit.Tables;
    const NetworkTables& b = taken.Tables;
    return a.Units[size_t(u)] == b.Units[size_t(from)] && a.UnitIconByte[size_t(u)] == b.UnitIconByte[size_t(from)] &&
           a.UnitText[size_t(u)] == b.UnitText[size_t(from)];
}
}  // namespace

bool InstallUnitEdit(const UnitEdit& edit, const UnitEdit& taken) {
    NetworkTables tables = edit.Tables;
    const NetworkTables& live = TheNetwork.Tables;
    for (int u = 1; u <= tables.UnitCount(); ++u) {
        const int from = size_t(u) < edit.Order.size() ? edit.Order[size_t(u)] : 0;
        // Just the record comes from the live table; the icon byte and text stay the copy's. The
        // test against the live count guards the index if that table is now shorter than the one
        // taken.
        if (UnitAsTaken(edit, taken, u, from) && from <= live.UnitCount()) tables.Units[size_t(u)] = live.Units[size_t(from)];
    }
    // Has to run before the move below, as live refers to the very tables being replaced, and
    // before the globals are overwritten.
    const bool changed = !(tables == live) || edit.GPSunit != GPSunit || edit.CombMobile != CombMobile;
    TheNetwork.Tables = std::move(tables);
    UnitTableReplaced();
    CurrentUnit = edit.CurrentUnit;
    LinkUnitA = edit.LinkUnitA;
    LinkUnitB = edit.LinkUnitB;
    GPSunit = edit.GPSunit;
    CombMobile = edit.CombMobile;
    InterferingUnit = edit.InterferingUnit;
    SoleSelectedUnit = edit.SoleSelectedUnit;
    ShowMemberUnitsOnly = edit.ShowMemberUnitsOnly;
    UnitFontLarge = edit.UnitFontLarge;
    return changed;
}

}  // namespace vantrel
