#pragma once
// The replay of a position log as a long task (task 1): units moved to the positions of its
// lines, each sent on the UDP channel, with pauses at "delay" lines.
//
// PositionLog: text, lines ended by LF (CR ignored), TAB-separated fields, at most 10 read:
//   unit number | longitude ddd?mm?ss...H | latitude dd?mm?ss...H   moves that unit (the
//     separators are not checked, tenths ignored; H by HemisphereSign (geo/postext.h): the UI
//     language's letters or N, S, E, W, any case; any other letter, or none, refuses the line;
//     the unit number all digits, the angles as ReadDmsAngle reads them and PositionOnEarth)
//   "delay" (any case) | seconds                                     redraws, shows progress and
//     pauses min(10, max(1, seconds)) s
// The first empty line, or the end, ends the replay. A multicast log is such a file: its lines
// (MonitorLine + mark, udpchannel.h) are read from their datagram, as the channel reads it, and
// only those the channel took move a unit; "*" lines and lines whose datagram DatagramFault
// refuses move nothing. A line for the own unit (GPSunit) never moves it. Lines of units outside
// the table, "$" lines and lines at 0 / 0 are passed over; every other line that moves nothing is
// counted as refused.
#include <string>

namespace vantrel {

struct PositionReplayOutcome {
    bool started = false;  // the task began (false when another long task runs)
    bool opened = false;   // the file could be read
    int moved = 0;         // lines that moved a unit
    int refused = 0;       // move lines refused (see above)
};
// Replays the log at path; returns when it ended or the user stopped it ("Cancelado pelo
// usuário" then; "Finalizado." when it moved a unit, with the count of lines refused; otherwise
// what it could not read: "Impossível ler <path>", "Nenhuma posição válida no arquivo: <name>").
PositionReplayOutcome ReplayPositionLog(const std::string& path);

}  // namespace vantrel
