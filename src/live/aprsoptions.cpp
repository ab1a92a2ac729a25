/*
 * Carries out what the user asks of the APRS feed outside the live link: remembered servers, a
 * range filter, emptied units, a heard station handed to a unit, and a log replayed onto the map.
 * The work goes through shared state: the unit table, the heard lists, the settings and the free
 * block that the decoder also uses. A replay reads the file line by line inside a long task and
 * passes the split fields to the placing routine, which takes its unit from the decoder's own
 * rules. Whether a unit belongs to the feed or to the user is decided by what the feed last noted
 * for it, so units written here for the feed have to be noted again.
 */
#include "live/aprsoptions.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "geo/position.h"
#include "live/aprs.h"
#include "network/moveunit.h"
#include "network/nettables.h"
#include "network/unitnames.h"
#include "pictures/netoverlays.h"
#include "terrain/elevmap.h"

namespace vantrel {

namespace {

constexpr size_t kMaxHostLength = 253;  // longest DNS name
constexpr int kLogFields = 10;           // fields of a log line read; more are dropped

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
// count as below 32, so accented text would be refused.
bool HasControl(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 32 || u == 127;
    });
}

// A whole field as a number ("." decimal point, blanks around it allowed); false for anything else.
bool FieldNumber(const std::string& field, double& value) {
    const QByteArray text = QByteArray::fromStdString(TrimText(field)).trimmed();
    if (text.isEmpty()) return false;
    bool ok = false;
    // QByteArray reads the number in the C locale, so a system with a decimal comma changes
    // nothing. It also accepts "nan" and "inf", which the finite test turns away.
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

// An empty table gives 0, so loops starting at unit 1 do not run; the cap keeps the index within
// int16_t.
int16_t LastUnitIndex() { return static_cast<int16_t>(std::min<size_t>(Units.empty() ? 0 : Units.size() - 1, 32767)); }

}  // namespace

// ---- recent servers ----

int32_t AprsPortFromText(const std::string& text) {
    const double v = RoundHalfEven(Val(text));
    // Tested after rounding, and written negated so that NaN fails too: "65534.5" gives 65534,
    // "65535.5" rounds to 65536 and gives 0.
    if (!(v >= 0 && v <= 65535)) return 0;
    return static_cast<int32_t>(v);
}

RecentAprsServers ReadRecentAprsServers() {
    RecentAprsServers list;
    for (int n = 1; n <= kRecentAprsServers; ++n) {
        RecentAprsServer& e = list[static_cast<size_t>(n - 1)];
        e.host = GetSettingValue("AprsHost" + std::to_string(n), "");
        if (HasControl(e.host) || e.host.size() > kMaxHostLength) e.host.clear();
        e.port = AprsPortFromText(GetSettingValue("Aprsport" + std::to_string(n), ""));
    }
    return list;
}

void SaveRecentAprsServers(const RecentAprsServers& list) {
    for (int n = 1; n <= kRecentAprsServers; ++n) {
        const RecentAprsServer& e = list[static_cast<size_t>(n - 1)];
        SaveSettingValue("AprsHost" + std::to_string(n), e.host);
        SaveSettingValue("AprsPort" + std::to_string(n), std::to_string(e.port));
    }
}

bool RememberAprsServer(RecentAprsServers& list, const std::string& host, int32_t port) {
    const RecentAprsServer wanted{host, port};
    // Host and port must both match, so the same host on another port becomes a new entry. A pair
    // already listed keeps its place and is not brought to the front.
    if (std::find(list.begin(), list.end(), wanted) != list.end()) return false;
    std::move_backward(list.begin(), list.end() - 1, list.end());
    list[0] = wanted;
    SaveRecentAprsServers(list);
    return true;
}

// ---- filter, clear, give ----

std::string AprsMapRangeFilter() {
    // The added 1 makes up for rounding down: 12.5 km rounds to 12 and gives 13. The bound below
    // keeps NaN or a huge size out of the integer cast, which would be undefined.
    const double radiusKm = RoundHalfEven(MapHeader.MapSizeKm) + 1;
    const std::string radius = std::isfinite(radiusKm) && std::abs(radiusKm) < 1e9
                                   ? std::to_string(static_cast<long long>(radiusKm))
                                   : std::string("1");
    return "r/" + PlainNumber(MapHeader.MapCenterLat) + "/" + PlainNumber(MapHeader.MapCenterLon) + "/" + radius;
}

void ClearAprsUnits(bool usersToo) {
    ClearAprsHeard();
    const int last = LastUnitIndex();
    // The counter is an int because an int16_t could never pass a last index of 32767. Unit 0 is
    // kept out even when AprsMinUnit is below 1.
    for (int i = std::max<int>(1, AprsMinUnit); i <= last; ++i) {
        if (!usersToo && !AprsFeedFilledUnit(static_cast<int16_t>(i))) continue;
        EmptyAprsUnit(static_cast<int16_t>(i));
        NetModified = true;
    }
    // The emptied units are the free block again, from AprsMinUnit.
    ComputeAprsFirstFree();
}

int AprsUserUnitsInRange() {
    int count = 0;
    const int last = LastUnitIndex();
    for (int i = std::max<int>(1, AprsMinUnit); i <= last; ++i) {
        const UnitRecord& u = Units[static_cast<size_t>(i)];
        const bool filled = !TrimText(u.Name).empty() || u.Lat != 0 || u.Lon != 0;
        if (filled && !AprsFeedFilledUnit(static_cast<int16_t>(i))) ++count;
    }
    return count;
}

bool GiveHeardStation(int16_t unit, const std::string& call) {
    if (unit < 1 || unit > LastUnitIndex()) return false;
    const int h = AprsHeardIndex(call);
    if (h < 0 || static_cast<size_t>(h) >= AprsHeardNames.size()) return false;
    const auto hi = static_cast<size_t>(h);
    // Set before MoveUnit, which is passed only a position and no unit. Every check that can fail
    // stands above, so a refusal changes nothing.
    CurrentUnit = unit;
    UnitRecord& u = Units[static_cast<size_t>(unit)];
    SetUnitName(unit, AprsHeardNames[hi]);
    if (static_cast<size_t>(unit) < UnitIconByte.size()) UnitIconByte[static_cast<size_t>(unit)] = AprsHeardIcon[hi];
    u.Flags = static_cast<int16_t>(u.Flags & 1);
    MoveUnit(AprsHeardLon[hi], AprsHeardLat[hi]);
    return true;
}

std::string AprsHeardInfoOf(const std::string& call) {
    const int h = AprsHeardIndex(call);
    return h >= 0 && static_cast<size_t>(h) < AprsHeardInfo.size() ? AprsHeardInfo[static_cast<size_t>(h)] : std::string();
}

// ---- log replay ----

int PlaceLoggedStation(const std::vector<std::string>& fields, int count) {
    // Fields count from 1, so the longitude is fields[4] and the vector needs at least five
    // elements.
    if (count <= 3 || fields.size() < 5) return -1;
    const std::string name = TrimText(fields[1]);
    if (name.empty() || name.size() > PlotAntNameWidth || HasControl(name)) return -1;
    double lat = 0, lon = 0;
    if (!FieldNumber(fields[3], lat) || !FieldNumber(fields[4], lon)) return -1;
    if (!PositionOnEarth(lat, lon)) return -1;
    // The icon byte: "-1" leaves the unit's icon as it is; no number or one outside a byte gives 0.
    int icon = 0;
    if (count >= 5 && fields.size() > 5) {
        double v = 0;
        // Fractions are cut: "7.9" gives 7, while "300" gives 0. A line without this field also
        // gives 0, which overwrites the unit's icon.
        if (FieldNumber(fields[5], v)) icon = v == -1 ? -1 : (v >= 0 && v <= 255 ? static_cast<int>(v) : 0);
    }

    float x = 0, y = 0, elev = 0;
    uint8_t landClass = 0;
    const bool onMap = LatLonToGridCell(static_cast<float>(lon), static_cast<float>(lat), x, y, elev, 0, landClass);
    // With a server filter set, stations off the map are placed as well. This comes before the
    // unit is chosen, so a skipped line takes none.
    if (AprsServerFilter.empty() && !onMap) return 0;
    bool feeds = false;
    const int16_t u = AprsStationUnit(name, &feeds);
    if (u < 1 || u > LastUnitIndex()) return 0;
    UnitRecord& unit = Units[static_cast<size_t>(u)];
    // AprsStationUnit returns locked units too, so the lock has to be tested before the first
    // write.
    if (unit.Locked == 255) return 0;
    SetUnitName(u, name);
    if (icon != -1 && static_cast<size_t>(u) < UnitIconByte.size()) UnitIconByte[static_cast<size_t>(u)] = static_cast<uint8_t>(icon);
    unit.Lon = static_cast<float>(lon);
    unit.Lat = static_cast<float>(lat);
    TakeMapGround(unit, false);  // as the decoder: no ground over cells without data, MapNoData off the map
    // Has to follow the name and position writes: it notes what the unit holds now, and a note
    // taken earlier would no longer match, leaving the unit counted as the user's.
    if (feeds) NoteAprsFeedUnit(u);  // as the decoder: a unit the user named like the call stays the user's
    DrawUnits(u, 2);
    return 1;
}

AprsReplayOutcome ReplayAprsLog(const std::string& path) {
    AprsReplayOutcome out;
    // The task takes the network drawing off the pictures and gives it back at its end.
    if (!BeginTask(20)) return out;
    out.started = true;
    QFile file(PathToQ(path));
    if (file.open(QIODevice::ReadOnly)) {
        out.opened = true;
        const double size = static_cast<double>(file.size());
        if (size > 0) TaskTotal = static_cast<float>(size);
        std::vector<std::string> fields;
        while (!file.atEnd() && BusyState != 0) {
            const int n = ReadDelimitedLine(file, fields, 1, kLogFields, sep::Tab);
            if (n > 0) {
                // A result of 0 (off the map, locked, no unit free) goes into neither count, so
                // placed and passed may add up to less than the lines read.
                const int placed = PlaceLoggedStation(fields, n);
                if (placed > 0) ++out.placed;
                else if (placed < 0) ++out.passed;
            }
            if (size > 0) SetProgress(static_cast<double>(file.pos()));
            // Lets the Stop command be handled; the loop then sees BusyState at 0 and ends before
            // the next line.
            DoEvents();
        }
        // Read before EndTask, so that nothing EndTask does to the state can pass for a Stop.
        out.stopped = BusyState == 0;
        file.close();
    }
    // Reached also when the file did not open, since a task begun must be ended.
    EndTask();
    return out;
}

}  // namespace vantrel
