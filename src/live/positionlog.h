#pragma once
// The replay of a position log as a long task (task 1): units moved to the positions of its
// lines, each sent on the UDP channel, with pauses at "delay" lines.
//
// PositionLog: text, lines ended by LF (CR ignored), TAB-separated fields, at most 10 read:
//   unit number | longitude ddd?mm?ss...H | latitude dd?mm?ss...H   moves that unit (the
//     separators are not checked, tenths ignored; H upper-cased against EastLetter / NorthLetter)
//   "delay" (any case) | seconds                                     redraws, shows progress and
//     pauses min(10, max(1, seconds)) s
// The first empty line, or the end, ends the replay. A multicast log is such a file.
#include <string>

namespace vantrel {

// Replays the log at path; returns when it ended or the user stopped it ("Cancelado pelo
// usuário" then, "Finalizado." otherwise).
void ReplayPositionLog(const std::string& path);

}  // namespace vantrel
