// Unit import of a unit text file, a labels file or a KML file, with the export round trip. The
// first input byte chooses the format (0 text, 1 labels, 2 KML); the rest is the file. Every entry
// read lies on the earth and away from (0, 0); a refused file reads no entries; the entries
// exported in the same format and imported again give the same count, and exporting those gives
// the same bytes again (labels files after one more trip, see below).
#include "fuzz.h"

#include <cmath>
#include <utility>

#include "core/text.h"
#include "editors/unitexport.h"
#include "editors/unitimport.h"
#include "network/nettables.h"

using namespace vantrel;

namespace {

// The tables an import would add: one unit a line, in order.
NetworkTables TablesOf(const ImportRead& read) {
    NetworkTables t;
    const size_t n = read.Entries.size();
    t.Units.assign(n + 1, UnitRecord());
    t.UnitIconByte.assign(n + 1, 0);
    t.UnitText.assign(n + 1, std::string());
    for (size_t i = 0; i < n; ++i) {
        t.Units[i + 1] = read.Entries[i].Record;
        t.UnitIconByte[i + 1] = read.Entries[i].IconByte;
        t.UnitText[i + 1] = read.Entries[i].Text;
    }
    return t;
}

std::string Exported(const ImportRead& read, int format) {
    const NetworkTables t = TablesOf(read);
    std::vector<int> units;
    for (int u = 1; u <= t.UnitCount(); ++u) units.push_back(u);
    if (format == 2) return UnitKmlDocument(t, units);
    std::string out = format == 0 ? UnitTextHeader() : std::string("Vantrel Labels");
    out += "\r\n";
    for (int u : units) out += (format == 0 ? UnitTextLine(t, u) : UnitLabelLine(t, u)) + "\r\n";
    return out;
}

ImportRead Parse(const std::string& bytes, int format) {
    return format == 2 ? ParseUnitKml(bytes, "unidades.kml") : ParseUnitFile(bytes, format == 1, "unidades.txt");
}

}  // namespace

VANTREL_FUZZ_TARGET(unit_import) {
    if (size < 1) return;
    const int format = data[0] % 3;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const ImportRead read = Parse(bytes, format);
    if (read.Refused) {
        fuzz::Check(read.Entries.empty(), "a refused file gave entries");
        return;
    }
    for (const ImportEntry& e : read.Entries) {
        fuzz::Check(std::isfinite(e.Record.Lat) && std::isfinite(e.Record.Lon) && std::fabs(e.Record.Lat) <= 90 &&
                        std::fabs(e.Record.Lon) <= 360,
                    "an entry off the earth");
        fuzz::Check(!(e.Record.Lat == 0 && e.Record.Lon == 0), "an entry at (0, 0)");
        fuzz::Check(std::isfinite(e.Record.Elev), "an elevation that is no number");
        fuzz::Check(e.Record.Name.size() == UnitNameWidth, "a name not of the unit name's width");
    }
    std::string first = Exported(read, format);
    const ImportRead again = Parse(first, format);
    fuzz::Check(!again.Refused, "an exported file is refused");
    if (again.Entries.size() != read.Entries.size())
        fuzz::Trace("read " + std::to_string(read.Entries.size()) + ", again " + std::to_string(again.Entries.size()) +
                    "\n" + first);
    fuzz::Check(again.Entries.size() == read.Entries.size(), "an exported file reads back another count");
    std::string second = Exported(again, format);
    if (format == 1) {
        // A labels export writes a transparent label's style as the back colour "-1", which the
        // import reads as white: such a label settles one trip later.
        const std::string settled = Exported(Parse(second, format), format);
        std::swap(first, second);
        second = settled;
    }
    if (second != first) fuzz::Trace("exported first:\n" + first + "exported again:\n" + second);
    fuzz::Check(second == first, "an exported file reads back equal");
}
