// A route file of the route coverage (OziExplorer line file, NMEA log of RMC or GGA sentences,
// TAB text) read point by point, or a best-sites position file (".plt", ".dat", ".txt"). The
// first input byte: bits 0-1 the kind of name (0 ".plt", 1 ".txt", 2 ".nmea", 3 ".dat"), bit 2 a
// best-sites position file. Invariants: every point read is finite, no more points than lines,
// and a position file holds at most its limit.
#include <algorithm>
#include <cmath>

#include "fuzz.h"
#include "routes/bestsites.h"
#include "routes/routefiles.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(route_files) {
    if (size < 1) return;
    const uint8_t how = data[0];
    static const char* const kNames[4] = {"rota.plt", "rota.txt", "rota.nmea", "rota.dat"};
    const std::string path = fuzz::WriteInput(data + 1, size - 1, kNames[how & 3]);
    const auto lines = static_cast<int64_t>(std::count(data + 1, data + size, '\n')) + 1;
    if (how & 4) {
        std::vector<BestSitePosition> positions;
        const PositionFileRead read = ReadBestSitesPositions(path, positions);
        fuzz::Trace("positions " + std::to_string(positions.size()) + " end " + std::to_string(static_cast<int>(read.end)));
        fuzz::Check(positions.size() <= static_cast<size_t>(kBestSitesMaxPositions), "at most the positions' limit");
        fuzz::Check(static_cast<int64_t>(positions.size()) <= lines, "no more positions than lines");
        if (read.end == PositionFileEnd::TooMany || read.end == PositionFileEnd::Failed)
            fuzz::Check(!read.message.empty(), "a refused position file says why");
        return;
    }
    RouteReader reader;
    std::string error;
    if (!reader.Open(path, error)) {
        fuzz::Check(!error.empty(), "a route file that cannot be read says why");
        return;
    }
    RoutePoint p;
    int64_t points = 0;
    while (points <= lines + 1 && reader.ReadLine(p)) {
        ++points;
        fuzz::Check(std::isfinite(p.lat) && std::isfinite(p.lon) && std::isfinite(p.alt), "a route point is finite");
    }
    fuzz::Trace("kind " + std::to_string(static_cast<int>(reader.Kind())) + ", points " + std::to_string(points));
    fuzz::Check(points <= lines, "no more route points than lines");
}
