#pragma once
// What the APRS options dialog does to the program's state, apart from its controls: the five
// most recent servers kept in the settings, the port typed as text, the range filter around the map
// in memory, clearing the APRS units, giving a heard station to a unit, and the replay of an APRS
// log (the decoder's "APRS_log.txt" or one like it) as a long task.
//
// APRS log: text, one station a line ended by LF (CR ignored), fields separated by TAB:
//   call | time of day (not used) | latitude | longitude | icon byte (-1: icon left as it is)
// Latitude and longitude are degrees with "." as decimal point (north and east positive), blanks
// around them allowed. Lines of fewer than four fields, an empty call, a call holding control
// characters or longer than a unit name, or a position that is no number or out of range are
// passed over and counted.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// ---- recent servers ----

constexpr int kRecentAprsServers = 5;
struct RecentAprsServer {
    std::string host;  // "" when the entry is empty
    int32_t port = 0;  // TCP port, 0 when none
    bool operator==(const RecentAprsServer&) const = default;
};
// Entry 0 is the most recent.
using RecentAprsServers = std::array<RecentAprsServer, kRecentAprsServers>;

// A port typed or stored as text: the number at its start ("." decimal point) rounded halves to
// even; 0 for text that is no number and for a number outside 0..65535.
int32_t AprsPortFromText(const std::string& text);
// The settings "AprsHost" + n and "AprsPort" + n, n = 1..5, into entries 0..4. A host holding
// control characters or longer than 253 characters reads as empty; a port as AprsPortFromText.
RecentAprsServers ReadRecentAprsServers();
// Writes the five entries under "AprsHost" + n and "AprsPort" + n.
void SaveRecentAprsServers(const RecentAprsServers& list);
// Makes (host, port) the most recent server: nothing when an entry holds exactly that pair
// (false); otherwise entries 0..3 move down to 1..4 (entry 4 is dropped), the pair becomes entry 0,
// the list is saved and the result is true.
bool RememberAprsServer(RecentAprsServers& list, const std::string& host, int32_t port);

// ---- filter, clear, give ----

// The APRS-IS range filter of the map in memory: "r/" + MapCenterLat + "/" + MapCenterLon + "/" +
// (MapSizeKm rounded halves to even, + 1), the degrees with "." and up to 7 significant digits.
std::string AprsMapRangeFilter();
// Empties the heard lists; every unit from AprsMinUnit to the last that the feed holds (with
// usersToo every one, whatever its name) gets a blank name, position 0, 0, icon byte 0 and only
// bit 0 of its flags; the free block is then found again from AprsMinUnit. (The dialog asks which
// when AprsUserUnitsInRange is not 0.)
void ClearAprsUnits(bool usersToo = true);
// The units from AprsMinUnit to the last that hold a name or a position the feed did not put
// there (AprsFeedFilledUnit false): the user's, or of unknown origin.
int AprsUserUnitsInRange();
// Gives the first heard entry named exactly call to unit: CurrentUnit = unit, its name (20
// characters), its icon byte, icon page 0, then MoveUnit to the entry's position. False, with
// nothing changed, when unit is no unit of the table or no entry has that name.
bool GiveHeardStation(int16_t unit, const std::string& call);
// The information text of the heard entry named exactly call; "" when none.
std::string AprsHeardInfoOf(const std::string& call);

// ---- log replay ----

struct AprsReplayOutcome {
    bool started = false;  // the task began (false when another long task runs)
    bool opened = false;   // the file could be read
    int placed = 0;        // lines that moved or took a unit
    int passed = 0;        // lines passed over as unreadable (see the format above)
    bool stopped = false;  // the user stopped the replay
};
// Replays the APRS log at path as long task 20: the network overlays cleared, then each line, as
// fast as it is read, puts its station on a unit with the decoder's unit rules (AprsStationUnit:
// only units of the APRS range, a locked unit left as it is) when AprsServerFilter is not empty
// or the position lies on the map in memory; the unit is drawn with a dot (DrawUnits(u, 2)).
// The heard lists are left alone and AprsAcceptCalls does not apply: the user chose the file.
// Window events are let through after every line; Stop ends the replay.
AprsReplayOutcome ReplayAprsLog(const std::string& path);
// One line of the log already split into fields[1..count]: placed as ReplayAprsLog places it.
// 1 placed, 0 not placed (off the map without a filter, no unit free, unit locked), -1 unreadable.
int PlaceLoggedStation(const std::vector<std::string>& fields, int count);

}  // namespace vantrel
