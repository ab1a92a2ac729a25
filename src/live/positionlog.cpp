#include "live/positionlog.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "geo/postext.h"
#include "live/udpchannel.h"
#include "network/nettables.h"
#include "pictures/netoverlays.h"
#include "terrain/elevmap.h"

namespace vantrel {

namespace {

constexpr int kMaxFields = 10;

std::string Mid(const std::string& s, size_t from, size_t count) {
    return from >= 1 && from - 1 < s.size() ? s.substr(from - 1, count) : std::string();
}

std::string UpperLast(const std::string& s) {
    if (s.empty()) return {};
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s.back()))));
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Degrees + (minutes + seconds / 60) / 60 from the fixed positions of a field.
double Angle(const std::string& field, size_t degreeDigits) {
    const double degrees = Val(Mid(field, 1, degreeDigits));
    const double minutes = Val(Mid(field, degreeDigits + 2, 2));
    const double seconds = Val(Mid(field, degreeDigits + 5, 2));
    return degrees + (minutes + seconds / 60) / 60;
}

}  // namespace

void ReplayPositionLog(const std::string& path) {
    if (!BeginTask(1)) return;
    QFile file(PathToQ(path));
    const double length = static_cast<double>(file.size());
    bool stopped = false;
    if (file.open(QIODevice::ReadOnly)) {
        std::vector<std::string> f;
        bool delaySeen = false;
        for (;;) {
            if (ReadDelimitedLine(file, f, 1, kMaxFields, sep::Tab) == 0) {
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
            const double number = std::round(Val(f[1]));
            if (number < 1 || number >= static_cast<double>(Units.size())) continue;
            if (f[2].empty() || f[3].empty()) continue;  // a move needs both positions
            float lon = static_cast<float>(Angle(f[2], 3));
            if (UpperLast(f[2]) != EastLetter) lon = -lon;
            float lat = static_cast<float>(Angle(f[3], 2));
            if (UpperLast(f[3]) != NorthLetter) lat = -lat;
            if (lon == 0 && lat == 0) continue;
            const int16_t unit = static_cast<int16_t>(number);
            UnitRecord& u = Units[static_cast<size_t>(unit)];
            u.Lon = lon;
            u.Lat = lat;
            float x = 0, y = 0, elev = 0;
            uint8_t landClass = 0;
            if (LatLonToGridCell(lon, lat, x, y, elev, 0, landClass)) u.Elev = elev;
            if (!delaySeen) DrawUnits(unit, 2);
            SendUnitPosition(unit);
        }
        file.close();
    }
    // The last network redraw ended the task; a replay the user stopped ends as cancelled.
    if (!stopped) BusyState = 1;
    EndTask();
}

}  // namespace vantrel
