#include "live/positionlog.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "geo/dmsangle.h"
#include "geo/position.h"
#include "geo/postext.h"
#include "live/gpsreceiver.h"
#include "live/udpchannel.h"
#include "network/nettables.h"
#include "network/moveunit.h"
#include "pictures/netoverlays.h"
#include "terrain/elevmap.h"

namespace vantrel {

namespace {

constexpr int kMaxFields = 10;

// The last character of a field, blanks after it aside: where a position text has its
// hemisphere letter.
std::string LastLetter(const std::string& s) {
    const std::string t = TrimText(s);
    return t.empty() ? std::string() : t.substr(t.size() - 1);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The datagram of a line the UDP monitor wrote (MonitorLineOf + its mark, udpchannel.h): the
// padded datagram, then TAB, fix time, TAB, "[ddd.ddd.ddd.ddd]", TAB, local time and " " or "*".
constexpr size_t kMonitorTail = 37;  // TAB + 8 + TAB + 17 + TAB + 8 + mark
bool MonitorLineParts(const std::string& line, std::string& datagram, char& mark) {
    const size_t n = line.size();
    if (n < kMonitorTail + 1) return false;
    const size_t t = n - kMonitorTail;
    if (line[t] != '\t' || line[t + 9] != '\t' || line[t + 10] != '[' || line[t + 26] != ']' ||
        line[t + 27] != '\t')
        return false;
    mark = line.back();
    if (mark != ' ' && mark != '*') return false;
    datagram = line.substr(0, t);
    return true;
}

enum class LineVerdict { Move, Pass, Refuse };

// What a move line asks for: its unit and position, or why it moves nothing (Pass: not a move of
// a unit of the table; Refuse: a move the channel would not have made, or numbers off their
// places or off the Earth).
LineVerdict ReadMoveLine(const std::string& line, const std::vector<std::string>& f, int16_t& unit, float& lon,
                         float& lat) {
    std::string datagram;
    char mark = 0;
    if (MonitorLineParts(line, datagram, mark)) {
        if (datagram.empty() || datagram[0] == '$') return LineVerdict::Pass;
        if (mark == '*' || !DatagramFault(datagram).empty()) return LineVerdict::Refuse;
        const double number = Val(datagram.substr(0, 4));
        if (number < 1 || number >= static_cast<double>(Units.size())) return LineVerdict::Pass;
        unit = static_cast<int16_t>(number);
        return DatagramPosition(datagram, lon, lat) ? LineVerdict::Move : LineVerdict::Refuse;
    }
    const std::string number = TrimText(f[1]);
    if (!number.empty() && number[0] == '$') return LineVerdict::Pass;  // an NMEA line of a log
    if (!AllDigits(number) || number.size() > 9) return LineVerdict::Refuse;
    const int n = std::stoi(number);
    if (n < 1 || static_cast<size_t>(n) >= Units.size()) return LineVerdict::Pass;
    if (f[2].empty() || f[3].empty()) return LineVerdict::Pass;  // a move needs both positions
    const std::optional<double> x = ReadDmsAngle(f[2], 3, DmsTenths::Ignored);
    const std::optional<double> y = ReadDmsAngle(f[3], 2, DmsTenths::Ignored);
    if (!x || !y) return LineVerdict::Refuse;
    // Only a hemisphere letter is one: "X" or none is no position, not one in the west.
    const int east = HemisphereSign(LastLetter(f[2]), true), north = HemisphereSign(LastLetter(f[3]), false);
    if (east == 0 || north == 0) return LineVerdict::Refuse;
    lon = static_cast<float>(east * *x);
    lat = static_cast<float>(north * *y);
    if (!PositionOnEarth(lat, lon)) return LineVerdict::Refuse;
    unit = static_cast<int16_t>(n);
    return LineVerdict::Move;
}

// One line without its line feed, carriage returns dropped; false at the end of the file.
bool ReadLogLine(QFile& file, std::string& line) {
    line.clear();
    if (file.atEnd()) return false;
    const QByteArray bytes = file.readLine();
    if (bytes.isEmpty()) return false;
    line.reserve(static_cast<size_t>(bytes.size()));
    for (const char c : bytes)
        if (c != '\r' && c != '\n') line += c;
    return true;
}

}  // namespace

PositionReplayOutcome ReplayPositionLog(const std::string& path) {
    PositionReplayOutcome out;
    if (!BeginTask(1)) return out;
    out.started = true;
    QFile file(PathToQ(path));
    const double length = static_cast<double>(file.size());
    bool stopped = false;
    if (file.open(QIODevice::ReadOnly)) {
        out.opened = true;
        std::vector<std::string> f;
        std::string line;
        bool delaySeen = false;
        for (;;) {
            if (!ReadLogLine(file, line) || SplitDelimitedLine(line, f, 1, kMaxFields, sep::Tab) == 0) {
                ShowNetwork(0);
                break;
            }
            DoEvents();
            if (BusyState == 0) {
                stopped = true;
                break;
            }
            if (Lower(TrimText(f[1])) == "delay") {
                delaySeen = true;
                ShowNetwork(-1);
                TaskTotal = 100;
                if (length > 0) SetProgress(100.0 * static_cast<double>(file.pos()) / length);
                Pause(std::min(10.0, std::max(1.0, Val(f[2]))));
                if (BusyState == 0) {  // stopped during the pause
                    stopped = true;
                    break;
                }
                continue;
            }
            int16_t unit = 0;
            float lon = 0, lat = 0;
            const LineVerdict verdict = ReadMoveLine(line, f, unit, lon, lat);
            if (verdict == LineVerdict::Pass) continue;
            // The own unit follows its own receiver: a line for it is one the channel refuses too.
            if (verdict == LineVerdict::Refuse || (GPSunit > 0 && unit == GPSunit)) {
                ++out.refused;
                continue;
            }
            if (lon == 0 && lat == 0) continue;
            UnitRecord& u = Units[static_cast<size_t>(unit)];
            u.Lon = lon;
            u.Lat = lat;
            TakeMapGround(u, true);  // the map's terrain; over cells without data none
            if (!delaySeen) DrawUnits(unit, 2);
            SendUnitPosition(unit);
            ++out.moved;
        }
        file.close();
    }
    // The last network redraw ended the task; a replay the user stopped ends as cancelled.
    if (!stopped) {
        BusyState = 1;
        // A replay that read nothing says so in place of "Finalizado.".
        const std::string refused =
            out.refused > 0 ? "; " + L("Linhas recusadas: ") + std::to_string(out.refused) : std::string();
        if (!out.opened) NoteTaskFailure(L("Impossível ler ") + PathShown(path));
        else if (out.moved == 0) NoteTaskFailure(L("Nenhuma posição válida no arquivo: ") + PathShown(GetPathFileName(path)) + refused);
        else if (out.refused > 0) NoteTaskNotice(L("Linhas recusadas: ") + std::to_string(out.refused));
    }
    EndTask();
    return out;
}

}  // namespace vantrel
