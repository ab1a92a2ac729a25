// Unit export: the three formats' lines and documents, the existing-file check, the whole write.
#include "editors/unitexport.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "network/netcsv.h"
#include "network/netkml.h"
#include "pictures/objects.h"

namespace vantrel {

namespace {
// Turns units of the network tables into a text, labels or KML file and proposes a name and
// filters for the save dialog. ExportUnitFile takes the format from the path, refuses what is not
// a regular file, and for the two line formats loads the old bytes and adds a line per unit. The
// whole result is built in memory before the single write, so a refusal on the way leaves the old
// file untouched. The line builders index the tables unchecked, so unit numbers must be valid, as
// those from ExportedUnits are.
constexpr const char* kCrLf = "\r\n";

std::string LowerTail(const std::string& path) {
    // A path under three characters is taken whole, since the subtraction would otherwise wrap. No
    // dot is required: a file named "mykml" also counts as "kml".
    return LowerAscii(path.size() >= 3 ? path.substr(path.size() - 3) : path);
}

// A name as the files hold it: a byte below 32 (TAB, CR, LF, NUL...) would end a field or a line
// of the text files and is no character of XML, so it is written as a blank.
std::string NameForFile(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return name;
}
}  // namespace

UnitFileFormat UnitFileFormatOf(const std::string& path) {
    const std::string tail = LowerTail(path);
    if (tail == "kml") return UnitFileFormat::Kml;
    if (tail == "txt") return UnitFileFormat::Text;
    return UnitFileFormat::Labels;
}

std::string HexColourText(int32_t colour) {
    char buf[16];
    // The cast makes a negative colour print as its 32-bit pattern, so -1 gives "FFFFFFFF".
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(colour));
    return buf;
}

std::string LabelNumberText(float value) {
    if (!std::isfinite(value)) return "0";
    char buf[32];
    // The G format turns to an exponent for large or very small values: 12345678 becomes
    // "1.234568E+07".
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
    std::string s = buf;
    // Only a zero directly before the point goes, so a plain "0" stays as it is.
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    return s;
}

std::string UnitTextHeader() {
    const std::string deg = "(" + DegreeSign + ")";
    return "Unit name\tEnabled\tLatitude" + deg + "\tLongitude" + deg +
           "\tElevation(m)\tIcon\tForecolor\tStyle\tBackcolor\tText";
}

std::string UnitTextLine(const NetworkTables& t, int u) {
    const UnitRecord& r = t.Units[size_t(u)];
    // The tables are const here, so a Flags of -1 is read as 1 in a local and the record keeps its
    // -1.
    const int16_t flags = r.Flags == -1 ? 1 : r.Flags;
    return TrimText(NameForFile(r.Name)) + "\t" + ((flags & 1) ? "1" : "0") + "\t" + SingleText(r.Lat) + "\t" +
           SingleText(r.Lon) + "\t" + SingleText(r.Elev) + "\t" +
           std::to_string(IconNumber(flags, t.UnitIconByte[size_t(u)])) + "\t" +
           HexColourText(r.ForeColor) + "\t" + std::to_string(r.Style) + "\t" + HexColourText(r.BackColor) + "\t" +
           UnitTextEscapedOf(t.UnitText[size_t(u)], 1);
}

std::string UnitLabelLine(const NetworkTables& t, int u) {
    const UnitRecord& r = t.Units[size_t(u)];
    std::string name = TrimText(NameForFile(r.Name));
    // A comma would split the field, so it becomes a dot before any quoting: A,"B" turns into
    // A."B" and is then written as "A.""B""".
    CommaToDot(name);
    // A double quote opens a quoted run for the labels readers: such a name goes in quotes, its
    // quotes doubled, and reads back as it was. Other names are written as they are.
    if (name.find('"') != std::string::npos) {
        std::string quoted = "\"";
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        name = quoted + "\"";
    }
    // Elevation, icon and text have no field in this format. The fifth field is a fixed 0, so
    // ParseUnitFile takes the background from the sixth, where it reads -1 as FFFFFF.
    return HexColourText(r.ForeColor) + "," + LabelNumberText(r.Lat) + "," + LabelNumberText(r.Lon) + "," + name +
           ",0," + (r.Style != 0 ? std::string("-1") : HexColourText(r.BackColor));
}

std::string UnitKmlDocument(const NetworkTables& t, const std::vector<int>& units) {
    std::string out;
    auto line = [&](const std::string& s) { out += s + kCrLf; };
    line(XmlHeader() + "<kml xmlns=\"http://www.opengis.net/kml/2.2\">");
    line("<Document>");
    line("<Folder>");
    line("<name>Units</name>");
    for (int u : units) {
        const UnitRecord& r = t.Units[size_t(u)];
        line("<Placemark>");
        // Control bytes are blanked and XML characters escaped while the name is still in the
        // program's own encoding; the change to UTF-8 comes last.
        line("<name>" + TextToUtf8(EscapeXml(NameForFile(r.Name))) + "</name>");
        const std::string text = UnitTextEscapedOf(t.UnitText[size_t(u)], 2);
        if (!text.empty()) line("<description>" + TextToUtf8(EscapeXml(text)) + "</description>");
        // A Flags of -1 has its low bit set, so it counts as visible without the mapping that
        // UnitTextLine does.
        line(std::string("<visibility>") + ((r.Flags & 1) ? "1" : "0") + "</visibility>");
        line("<Point>");
        line("<extrude>1</extrude>");
        line("<altitudeMode>absolute</altitudeMode>");
        line("<coordinates>" + NetKmlCoordText(r.Lon, r.Lat, r.Elev) + "</coordinates>");
        line("</Point>");
        line("</Placemark>");
    }
    line("</Folder>");
    line("</Document>");
    line("</kml>");
    return out;
}

std::vector<int> ExportedUnits(const NetworkTables& t, const std::vector<uint8_t>& selected) {
    std::vector<int> units;
    for (int u = 1; u <= t.UnitCount() && size_t(u) < selected.size(); ++u) {
        const UnitRecord& r = t.Units[size_t(u)];
        // Both coordinates must be exactly 0 for a unit to be dropped; one on the equator at
        // longitude 10 is kept.
        if (selected[size_t(u)] && !(r.Lat == 0 && r.Lon == 0)) units.push_back(u);
    }
    return units;
}

ExportResult ExportUnitFile(const std::string& path, const NetworkTables& t, const std::vector<int>& units,
                            std::string& error) {
    const UnitFileFormat format = UnitFileFormatOf(path);
    std::string bytes;
    // A folder, a FIFO or a device under that name is never replaced by the export.
    const QFileInfo info(PathToQ(path));
    auto refuse = [&](const std::string& reason) {
        error = SaveFailedText({PathShown(path), reason});
        return ExportResult::Failed;
    };
    if (info.exists() && info.isDir()) return refuse(SystemErrorText(EISDIR));
    if (info.exists() && !info.isFile()) return refuse(L("não é um arquivo comum"));
    if (format == UnitFileFormat::Kml) {
        bytes = UnitKmlDocument(t, units);
    } else {
        // The old bytes, read whole (a file too large to read is refused, never replaced).
        if (info.exists()) {
            if (info.size() >= kReadWholeFileLimit)
                return refuse(L("arquivo grande demais para ser lido (") + std::to_string(info.size()) + " bytes)");
            QFile f(PathToQ(path));
            // Cleared so that a value found after a failure belongs to this open; if none was set,
            // EACCES stands in.
            errno = 0;
            if (!f.open(QIODevice::ReadOnly)) return refuse(SystemErrorText(errno != 0 ? errno : EACCES));
            errno = 0;
            const QByteArray old = f.readAll();
            // A short read has to stop the export: the old bytes are written back with the new
            // lines, so whatever was not read would be lost from the file.
            if (f.error() != QFileDevice::NoError || old.size() != info.size())
                return refuse(SystemErrorText(errno != 0 ? errno : EIO));
            bytes.assign(old.constData(), size_t(old.size()));
        }
        if (!bytes.empty()) {
            const size_t end = bytes.find_first_of("\r\n");
            // With no line break in the file, end is npos and the whole content counts as the
            // first line.
            const std::string first = bytes.substr(0, end);
            const bool valid = format == UnitFileFormat::Text
                                   ? LowerAscii(first.substr(0, 4)) == "unit"
                                   : IsLabelsHeader(first);
            if (!valid) return ExportResult::InvalidFile;
            // Without this, the first new unit would be joined to an unfinished last line.
            if (bytes.back() != '\n') bytes += kCrLf;
        } else {
            bytes = (format == UnitFileFormat::Text ? UnitTextHeader() : std::string(kLabelsHeader)) + kCrLf;
        }
        // Units are added without looking for them among the old lines, so exporting the same unit
        // twice to a text or labels file leaves two lines.
        for (int u : units) bytes += (format == UnitFileFormat::Text ? UnitTextLine(t, u) : UnitLabelLine(t, u)) + kCrLf;
    }
    std::string why;
    SaveFailure failure;
    if (!WriteFilesWhole({{path, bytes}}, why, failure)) {
        error = SaveFailedText(failure);
        return ExportResult::Failed;
    }
    return ExportResult::Written;
}

std::pair<std::string, std::string> UnitExportProposal::PickerFilters() const {
    // The NUL is built by count because a "\0" literal would be taken as an empty string and add
    // nothing. The result is the description, a NUL and the pattern.
    auto entry = [](const std::pair<std::string, std::string>& f) { return f.first + std::string(1, '\0') + f.second; };
    // Indexes three filters unchecked, so the proposal must come from UnitExportProposalFor, which
    // fills all three.
    return {entry(filters[0]), entry(filters[1]) + std::string(1, '\0') + entry(filters[2])};
}

UnitExportProposal UnitExportProposalFor(const std::string& remembered) {
    std::string proposal = remembered;
    // The dot is looked for in the file name alone, so one in a folder name does not pass for an
    // extension: "v1.2/units" still gets ".kml".
    const size_t slash = proposal.find_last_of("\\/");
    const std::string fileName = slash == std::string::npos ? proposal : proposal.substr(slash + 1);
    if (fileName.find('.') == std::string::npos) proposal += ".kml";
    // A dot is sure to exist by now, and the last one splits the name: "site.v2.TXT" gives
    // "site.v2" and "txt", and an empty setting gives an empty name and "kml".
    const size_t dot = proposal.find_last_of('.');
    UnitExportProposal p;
    p.name = proposal.substr(0, dot);
    p.extension = LowerAscii(proposal.substr(dot + 1));
    const std::pair<std::string, std::string> kml{L("Arquivo Kml (KML)"), "*.kml"},
        txt{L("Arquivo texto (TXT)"), "*.txt"}, dat{L("Arquivo de rótulos (DAT)"), "*.dat"};
    // Any extension other than kml and dat puts the text filter first, while p.extension keeps
    // what the name had.
    if (p.extension == "kml")
        p.filters = {kml, txt, dat};
    else if (p.extension == "dat")
        p.filters = {dat, kml, txt};
    else
        p.filters = {txt, kml, dat};
    return p;
}

}  // namespace vantrel
