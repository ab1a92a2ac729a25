// Unit import readers: unit text and labels lines by their field tables, and the KML byte scanner.
#include "editors/unitimport.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "core/helpers.h"
#include "core/kmlplaces.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/text.h"
#include "network/netfile.h"
#include "pictures/objects.h"

namespace vantrel {

double ImportNumber(const std::string& text) { return Val(text); }

int32_t HexToLong(const std::string& text) {
    uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        v = (v << 4) | uint32_t(d);
    }
    return static_cast<int32_t>(v);
}

namespace {

// A whole number field: rounded halves to even; nothing when it does not fit 16 bits.
bool WholeNumber(const std::string& text, int16_t& out) {
    const double v = ImportNumber(text);
    if (!std::isfinite(v) || v < -32768.5 || v > 32767.5) return false;
    out = static_cast<int16_t>(RoundHalfEven(v));
    return true;
}

// "\n" (backslash and a lower-case n) becomes CR LF; everything else is copied but the bytes below
// 32, which no export writes (a text written out and read in again stays the same); they go first,
// so that no "\n" forms across one. A text longer than a network file can store is cut there (never
// between the CR and the LF of a line break) and cut is set.
std::string DecodeDescription(const std::string& field, bool& cut) {
    std::string s;
    s.reserve(field.size());
    for (char c : field)
        if (static_cast<unsigned char>(c) >= 32) s += c;
    std::string out;
    cut = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += s[i];
        }
        if (out.size() > MaxNetFileText) {
            cut = true;
            out.resize(MaxNetFileText);
            if (out.back() == '\r') out.pop_back();
            break;
        }
    }
    return out;
}

// Whether text holds a number where Val reads one: after the blanks, TABs and line feeds that Val
// passes over, an optional sign and a digit, or a point and a digit. Val reads 0 from anything
// else, which is no position.
bool IsNumberText(const std::string& text) {
    std::string t;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') t += c;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i < t.size() && t[i] == '.') ++i;
    return i < t.size() && t[i] >= '0' && t[i] <= '9';
}

// An elevation field: empty gives 0 m; otherwise a number that a 32-bit float holds.
bool ElevationOf(const std::string& text, float& elevM) {
    if (text.find_first_not_of(" \t\n\r") == std::string::npos) {
        elevM = 0;
        return true;
    }
    if (!IsNumberText(text)) return false;
    const double v = ImportNumber(text);
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max())) return false;
    elevM = float(v);
    return true;
}

// A name without characters below code 32.
std::string CleanName(const std::string& s) {
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 32) out += c;
    return out;
}

// A place that is stored at (0, 0), the mark of an empty unit: the test runs on the floats the
// unit keeps, so that a place a hair from (0, 0) that rounds to it is no unit either.
bool StoredAtOrigin(double lat, double lon) {
    return std::fabs(lat) < 1 && std::fabs(lon) < 1 && float(lat) == 0 && float(lon) == 0;
}

bool OnTheEarth(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 360;
}

ImportEntry NewEntry(const std::string& name) {
    ImportEntry e;
    e.Record = UnitRecord();
    e.Record.Flags = 0;
    e.Record.ForeColor = 0;
    e.Record.BackColor = 0;
    e.ShownName = CleanName(name);
    e.Record.Name = FixedWidthText(e.ShownName, UnitNameWidth);
    return e;
}

// The file name, its count of entries, then what was left out or cut, or why it was refused.
std::string CountLabel(const std::string& fileName, const ImportRead& r, const char* word, const char* badOne,
                       const char* badMany) {
    std::string label = fileName + " (" + std::to_string(r.Entries.size()) + " " + word + ")";
    if (r.Refused && !r.Reason.empty()) label += ": " + r.Reason;
    if (r.BadLines > 0)
        label += ", " + std::to_string(r.BadLines) + " " + L(r.BadLines == 1 ? badOne : badMany) +
                 L(" sem coordenadas ou altitude válidas");
    if (r.Shapes == 1) label += ", " + L("1 linha, trilha ou área deixada de fora");
    if (r.Shapes > 1) label += ", " + std::to_string(r.Shapes) + L(" linhas, trilhas ou áreas deixadas de fora");
    if (r.TrackPoints == 1) label += ", " + L("1 ponto de trilha ou rota deixado de fora");
    if (r.TrackPoints > 1) label += ", " + std::to_string(r.TrackPoints) + L(" pontos de trilhas ou rotas deixados de fora");
    if (r.CutTexts == 1) label += ", " + L("1 descrição longa demais cortada");
    if (r.CutTexts > 1) label += ", " + std::to_string(r.CutTexts) + L(" descrições longas demais cortadas");
    return label;
}

// Splits bytes into lines: a line ends at LF, at CR LF or at a lone CR.
template <class Line>
void ForEachLine(const std::string& bytes, Line line) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = bytes.size();
        if (!line(std::string_view(bytes).substr(pos, end - pos))) return;
        pos = end + 1;
        if (end < bytes.size() && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
}

// The bytes of a regular file below the read limit; refused otherwise, with the reason.
bool ReadRegularFile(const std::string& path, std::string& bytes, bool& missing, std::string& reason) {
    const QFileInfo info(PathToQ(path));
    missing = !info.exists();
    if (missing) return false;
    if (!info.isFile()) {
        reason = L("não é um arquivo comum");
        return false;
    }
    if (info.size() >= kReadWholeFileLimit) {
        reason = L("grande demais");
        return false;
    }
    if (info.size() == 0) {
        bytes.clear();
        return true;
    }
    bytes = ReadWholeFile(path);
    if (bytes.empty()) reason = L("não pôde ser lido");
    return !bytes.empty();
}

}  // namespace

ImportRead ParseUnitFile(const std::string& bytes, bool labels, const std::string& fileName) {
    ImportRead r;
    std::vector<std::string> f;
    bool header = true;
    ForEachLine(bytes, [&](std::string_view line) {
        const int n = SplitDelimitedLine(line, f, 1, 10, labels ? 0 : 1);
        if (header) {
            header = false;
            if (n == 0) return true;  // an empty first line: no header test, the next line is data
            const bool ok = labels ? IsLabelsHeader(f[1])
                                   : LowerAscii(f[1].substr(0, 4)) == "unit";
            if (!ok) {
                r.Refused = true;
                r.Reason = L("cabeçalho desconhecido");
            }
            return ok;
        }
        if (n < (labels ? 4 : 9)) return true;
        std::string latText = f[labels ? 2 : 3], lonText = f[labels ? 3 : 4];
        if (!labels) {
            CommaToDot(latText);
            CommaToDot(lonText);
        }
        // A field that is no number would read 0 (a unit on the equator or the meridian): such a
        // line, an empty latitude among them, is left out and counted, as is a place off the Earth.
        if (!IsNumberText(latText) || !IsNumberText(lonText)) {
            ++r.BadLines;
            return true;
        }
        const double lat = ImportNumber(latText), lon = ImportNumber(lonText);
        if (StoredAtOrigin(lat, lon)) return true;
        float elevM = 0;
        std::string elevText = labels ? std::string() : f[5];
        CommaToDot(elevText);
        if (!OnTheEarth(lat, lon) || !ElevationOf(elevText, elevM)) {
            ++r.BadLines;
            return true;
        }
        ImportEntry e = NewEntry(f[labels ? 4 : 1]);
        e.Record.Lat = float(lat);
        e.Record.Lon = float(lon);
        if (labels) {
            e.Record.Flags = 1;
            e.Record.ForeColor = HexToLong(f[1]);
            int16_t anchor = 0;
            if (WholeNumber(f[5], anchor) && ImportNumber(f[5]) != 0) {
                e.Record.Style = 1;
                e.Record.BackColor = (~e.Record.ForeColor) & 0xFFFFFF;
            } else if (f[6].empty()) {
                e.Record.BackColor = (~e.Record.ForeColor) & 0xFFFFFF;
            } else {
                e.Record.BackColor = TrimText(f[6]) == "-1" ? 0xFFFFFF : HexToLong(f[6]);
            }
            e.IconByte = 0;  // icon 1
        } else {
            int16_t flags = 0;
            if (WholeNumber(f[2], flags)) e.Record.Flags = flags;
            e.Record.Elev = elevM;
            int16_t icon = 0;
            if (!f[6].empty() && WholeNumber(f[6], icon)) EncodeIconNumber(icon, e.Record.Flags, e.IconByte);
            e.Record.ForeColor = HexToLong(f[7]);
            int16_t style = 0;
            if (WholeNumber(f[8], style)) e.Record.Style = uint8_t(style & 255);
            e.Record.BackColor = TrimText(f[9]) == "-1" ? 0xFFFFFF : HexToLong(f[9]);
        }
        bool cut = false;
        e.Text = DecodeDescription(f[10], cut);
        r.CutTexts += cut ? 1 : 0;
        r.Entries.push_back(std::move(e));
        return true;
    });
    if (r.Refused) r.Entries.clear();
    r.Label = CountLabel(fileName, r, "entradas", "linha", "linhas");
    return r;
}

namespace {
// Reads path whole (a regular file below the limit) and parses it; a missing file reads nothing
// and any other unreadable one is refused, both with a count of 0.
template <class Parse>
ImportRead LoadWith(const std::string& path, const char* word, Parse parse) {
    std::string bytes;
    const std::string fileName = PathShown(GetPathFileName(path));
    ImportRead r;
    if (!ReadRegularFile(path, bytes, r.Missing, r.Reason)) {
        r.Refused = !r.Missing;
        r.Label = CountLabel(fileName, r, word, "linha", "linhas");
        return r;
    }
    return parse(bytes, fileName);
}
}  // namespace

std::string ReplaceKmlEntities(const std::string& text) {
    // Each character goes to the output; when the output then ends in a reference, the reference
    // becomes its character. A replaced "&" can start a new reference with what follows, which the
    // later characters complete; "<", ">", "'" and the quote can be part of none. No reference can
    // form from an earlier kind's replacement for a later kind, so replacing as soon as a reference
    // is complete gives what replacing kind after kind until none is left gives.
    static const std::pair<std::string_view, char> entities[5] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c != ';') continue;
        for (const auto& [key, to] : entities) {
            if (out.size() < key.size()) continue;
            bool same = true;
            for (size_t k = 0; k < key.size() && same; ++k) {
                const unsigned char b = static_cast<unsigned char>(out[out.size() - key.size() + k]);
                same = ((b >= 'A' && b <= 'Z') ? char(b + 32) : char(b)) == key[k];
            }
            if (!same) continue;
            out.resize(out.size() - key.size());
            out += to;
            break;
        }
    }
    return out;
}

ImportRead LoadUnit(const std::string& path) {
    const bool labels = LowerAscii(path.size() >= 3 ? path.substr(path.size() - 3) : path) == "dat";
    return LoadWith(path, "entradas",
                    [labels](const std::string& bytes, const std::string& name) { return ParseUnitFile(bytes, labels, name); });
}

namespace {

// Text decoded from UTF-8 into the code page (invalid sequences become "?"); plain ASCII as it is.
std::string DecodeUtf8(const std::string& bytes) {
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return bytes;
    return FromQ(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

// A KML field with each CR as a blank.
std::string KmlBlank(std::string s) {
    std::replace(s.begin(), s.end(), '\r', ' ');
    return s;
}

// A KML number: a CR counts as a blank.
double KmlNumber(const std::string& s) { return ImportNumber(KmlBlank(s)); }

}  // namespace

namespace {

// The text of attribute key (lower case) in a tag text already in lower case; "" when absent.
std::string TagAttribute(const std::string& tag, const std::string& key) {
    size_t at = 0;
    while ((at = tag.find(key, at)) != std::string::npos) {
        const bool startsWord = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\r' || tag[at - 1] == '\n');
        size_t k = at + key.size();
        while (k < tag.size() && (tag[k] == ' ' || tag[k] == '\t')) ++k;
        if (startsWord && k < tag.size() && tag[k] == '=') {
            ++k;
            while (k < tag.size() && (tag[k] == ' ' || tag[k] == '\t')) ++k;
            if (k < tag.size() && (tag[k] == '"' || tag[k] == '\'')) {
                const size_t close = tag.find(tag[k], k + 1);
                if (close != std::string::npos) return tag.substr(k + 1, close - k - 1);
            }
            return "";
        }
        at += key.size();
    }
    return "";
}

// A folder or document of a KML file: its name (lower case) and the one holding it (-1 none).
struct KmlFolder {
    std::string Name;
    int Parent = -1;
};

}  // namespace

ImportRead ParseUnitKml(const std::string& bytes, const std::string& fileName) {
    ImportRead r;
    bool utf8 = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    enum { BeforeTag, InTag, AfterTag } state = BeforeTag;
    std::string tag, content, name;
    // The geometries of the placemark being read: each Point (of a MultiGeometry too, or bare
    // coordinates) makes a station; lines, rings, areas, tracks and models are counted.
    int lineGeometries = 0;
    bool inPoint = false;
    struct PointText {
        std::string Lon, Lat, Alt;
    };
    std::vector<PointText> pointTexts;
    // Where each station stands in the file's folders: a writer's own route and track points are
    // told apart from the user's sites by that (core/kmlplaces.h).
    std::vector<KmlFolder> folders;
    std::vector<int> open;   // the folders and documents open now, innermost last
    bool inPlacemark = false;
    std::string schema;      // the SchemaData schemaUrl of the placemark being read
    struct Station {
        int Folder;
        std::string Schema;
    };
    std::vector<Station> stations;
    tag.reserve(64);
    content.reserve(256);
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const char c = bytes[i];
        if (c != '<' && c != '>') {
            // A run of ordinary characters, taken whole.
            size_t j = i + 1;
            while (j < n && bytes[j] != '<' && bytes[j] != '>') ++j;
            if (state == InTag) {
                for (size_t k = i; k < j; ++k) {
                    const unsigned char b = static_cast<unsigned char>(bytes[k]);
                    tag += (b >= 'A' && b <= 'Z') ? char(b + 32) : char(b);
                }
            } else if (state == AfterTag) {
                content.append(bytes, i, j - i);
            }
            i = j;
            continue;
        }
        ++i;
        if (c == '<') {
            tag.clear();
            state = InTag;
        } else {
            if (!utf8 && tag.find("utf-8") != std::string::npos) utf8 = true;
            if (utf8 && !content.empty()) content = DecodeUtf8(content);
            state = AfterTag;
            if (!tag.empty() && tag[0] != '/' && tag[0] != '?' && tag[0] != '!') {
                std::string element = tag.substr(0, tag.find_first_of(" \t\r\n/"));
                const size_t colon = element.rfind(':');
                if (colon != std::string::npos) element.erase(0, colon + 1);
                const bool empty = tag.back() == '/';
                if (element == "point")
                    inPoint = !empty;
                else if (element == "linestring" || element == "linearring" || element == "polygon" ||
                         element == "track" || element == "multitrack" || element == "model")
                    ++lineGeometries;
                else if ((element == "folder" || element == "document") && !empty) {
                    folders.push_back({std::string(), open.empty() ? -1 : open.back()});
                    open.push_back(int(folders.size()) - 1);
                } else if (element == "placemark" && !empty) {
                    inPlacemark = true;
                    schema.clear();
                } else if (element == "schemadata" && inPlacemark) {
                    schema = TagAttribute(tag, "schemaurl");
                }
            } else if ((tag == "/folder" || tag == "/document") && !open.empty()) {
                open.pop_back();
            } else if (tag == "/point" || tag == "/kml:point") {
                inPoint = false;
            }
            if (tag == "/name") {
                name = content;
                if (!inPlacemark && !open.empty() && folders[size_t(open.back())].Name.empty()) {
                    const size_t first = content.find_first_not_of(" \t\r\n");
                    const size_t last = content.find_last_not_of(" \t\r\n");
                    if (first != std::string::npos) folders[size_t(open.back())].Name = LowerAscii(content.substr(first, last - first + 1));
                }
            } else if (tag == "/coordinates" && inPlacemark && (inPoint || lineGeometries == 0)) {
                // A Point's position (or coordinates outside any geometry): its first tuple.
                PointText at;
                const size_t c1 = content.find(',');
                if (c1 != std::string::npos) {
                    at.Lon = content.substr(0, c1);
                    const std::string rest = content.substr(c1 + 1);
                    const size_t c2 = rest.find(',');
                    if (c2 != std::string::npos) {
                        at.Lat = rest.substr(0, c2);
                        at.Alt = rest.substr(c2 + 1);
                    } else {
                        at.Lat = rest;
                    }
                }
                pointTexts.push_back(std::move(at));
            } else if (tag == "/placemark") {
                const int folder = open.empty() ? -1 : open.back();
                // A line, ring, polygon, track or model is no station (counted once a placemark).
                if (lineGeometries > 0) ++r.Shapes;
                if (pointTexts.empty() && lineGeometries == 0) ++r.BadLines;
                for (const PointText& at : pointTexts) {
                    const double lo = KmlNumber(at.Lon), la = KmlNumber(at.Lat);
                    float elevM = 0;
                    std::string altText = at.Alt;
                    std::replace(altText.begin(), altText.end(), '\r', ' ');
                    const bool numbers = IsNumberText(KmlBlank(at.Lon)) && IsNumberText(KmlBlank(at.Lat));
                    if (!numbers || (!StoredAtOrigin(la, lo) && (!OnTheEarth(la, lo) || !ElevationOf(altText, elevM)))) {
                        ++r.BadLines;
                    } else if (!StoredAtOrigin(la, lo)) {
                        // The bytes below 32 go before the leading blanks and the references: a line
                        // feed inside a reference or before a blank would otherwise leave a name that
                        // reads back otherwise once written out.
                        const std::string clean = CleanName(name);
                        const size_t first = clean.find_first_not_of(' ');
                        ImportEntry e =
                            NewEntry(ReplaceKmlEntities(first == std::string::npos ? std::string() : clean.substr(first)));
                        e.Record.Flags = 1;
                        e.Record.Lat = float(la);
                        e.Record.Lon = float(lo);
                        e.Record.Elev = elevM;
                        e.Record.ForeColor = 0xFFFFFF;
                        e.Record.BackColor = 0;
                        r.Entries.push_back(std::move(e));
                        stations.push_back({folder, schema});
                    }
                }
                name.clear();
                lineGeometries = 0;
                pointTexts.clear();
                inPoint = false;
                inPlacemark = false;
            }
            content.clear();
        }
    }
    std::vector<ImportEntry> kept;
    kept.reserve(r.Entries.size());
    for (size_t k = 0; k < r.Entries.size(); ++k) {
        std::vector<std::string> chain;
        for (int f = stations[k].Folder; f >= 0; f = folders[size_t(f)].Parent) chain.insert(chain.begin(), folders[size_t(f)].Name);
        if (KmlWriterRoutePoint(chain, stations[k].Schema))
            ++r.TrackPoints;
        else
            kept.push_back(std::move(r.Entries[k]));
    }
    r.Entries = std::move(kept);
    r.Label = CountLabel(fileName, r, "entradas", "marcador", "marcadores");
    return r;
}

ImportRead LoadUnitKml(const std::string& path) { return LoadWith(path, "entradas", ParseUnitKml); }

}  // namespace vantrel
