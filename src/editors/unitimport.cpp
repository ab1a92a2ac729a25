// Unit import readers: unit text and labels lines by their field tables, and the KML byte scanner.
#include "editors/unitimport.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/text.h"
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

// "\n" (backslash and a lower-case n) becomes CR LF; everything else is copied.
std::string DecodeDescription(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A name without characters below code 32.
std::string CleanName(const std::string& s) {
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 32) out += c;
    return out;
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

std::string CountLabel(const std::string& fileName, size_t count, const char* word) {
    return fileName + " (" + std::to_string(count) + " " + word + ")";
}

// The bytes of a regular file below the read limit; refused otherwise.
bool ReadRegularFile(const std::string& path, std::string& bytes, bool& missing) {
    const QFileInfo info(PathToQ(path));
    missing = !info.exists();
    if (missing || !info.isFile() || info.size() >= kReadWholeFileLimit) return false;
    if (info.size() == 0) {
        bytes.clear();
        return true;
    }
    bytes = ReadWholeFile(path);
    return !bytes.empty();
}

}  // namespace

ImportRead ParseUnitFile(const std::string& bytes, bool labels, const std::string& fileName) {
    ImportRead r;
    std::vector<std::string> f;
    bool header = true;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        const int n = SplitDelimitedLine(line, f, 1, 10, labels ? 0 : 1);
        if (header) {
            header = false;
            if (n == 0) continue;  // an empty first line: no header test, the next line is data
            const bool ok = labels ? IsLabelsHeader(f[1])
                                   : LowerAscii(f[1].substr(0, 4)) == "unit";
            if (!ok) {
                r.Refused = true;
                r.Label = CountLabel(fileName, 0, "entradas");
                return r;
            }
            continue;
        }
        if (n < (labels ? 4 : 9)) continue;
        std::string latText = f[labels ? 2 : 3], lonText = f[labels ? 3 : 4];
        if (latText.empty()) continue;
        if (!labels) {
            CommaToDot(latText);
            CommaToDot(lonText);
        }
        const double lat = ImportNumber(latText), lon = ImportNumber(lonText);
        if (lat == 0 && lon == 0) continue;
        if (!OnTheEarth(lat, lon)) continue;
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
            std::string elev = f[5];
            CommaToDot(elev);
            const double elevM = ImportNumber(elev);
            e.Record.Elev = std::isfinite(elevM) ? float(elevM) : 0.0f;
            int16_t icon = 0;
            if (!f[6].empty() && WholeNumber(f[6], icon)) EncodeIconNumber(icon, e.Record.Flags, e.IconByte);
            e.Record.ForeColor = HexToLong(f[7]);
            int16_t style = 0;
            if (WholeNumber(f[8], style)) e.Record.Style = uint8_t(style & 255);
            e.Record.BackColor = TrimText(f[9]) == "-1" ? 0xFFFFFF : HexToLong(f[9]);
        }
        e.Text = DecodeDescription(f[10]);
        r.Entries.push_back(std::move(e));
    }
    r.Label = CountLabel(fileName, r.Entries.size(), "entradas");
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
    if (!ReadRegularFile(path, bytes, r.Missing)) {
        r.Refused = !r.Missing;
        r.Label = CountLabel(fileName, 0, word);
        return r;
    }
    return parse(bytes, fileName);
}
}  // namespace

ImportRead LoadUnit(const std::string& path) {
    const bool labels = LowerAscii(path.size() >= 3 ? path.substr(path.size() - 3) : path) == "dat";
    return LoadWith(path, "entradas",
                    [labels](const std::string& bytes, const std::string& name) { return ParseUnitFile(bytes, labels, name); });
}

namespace {

// Replaces every kind of the five entities, one kind after the other, until none is left.
std::string ReplaceEntities(std::string s) {
    static const std::pair<const char*, const char*> entities[5] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&quot;", "\""}};
    for (const auto& [from, to] : entities) {
        const std::string key = from;
        for (;;) {
            const size_t at = LowerAscii(s).find(key);
            if (at == std::string::npos) break;
            s.replace(at, key.size(), to);
        }
    }
    return s;
}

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

// A KML number: a CR counts as a blank.
double KmlNumber(std::string s) {
    std::replace(s.begin(), s.end(), '\r', ' ');
    return ImportNumber(s);
}

}  // namespace

ImportRead ParseUnitKml(const std::string& bytes, const std::string& fileName) {
    ImportRead r;
    bool utf8 = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    enum { BeforeTag, InTag, AfterTag } state = BeforeTag;
    std::string tag, content, name, lon, lat, alt;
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
            if (tag == "/name") {
                name = content;
            } else if (tag == "/coordinates") {
                const size_t c1 = content.find(',');
                if (c1 != std::string::npos) {
                    lon = content.substr(0, c1);
                    const std::string rest = content.substr(c1 + 1);
                    const size_t c2 = rest.find(',');
                    if (c2 != std::string::npos) {
                        lat = rest.substr(0, c2);
                        alt = rest.substr(c2 + 1);
                    } else {
                        lat = rest;
                    }
                }
            } else if (tag == "/placemark") {
                const double lo = KmlNumber(lon), la = KmlNumber(lat);
                if ((lo != 0 || la != 0) && OnTheEarth(la, lo)) {
                    std::string shown = name;
                    shown.erase(0, shown.find_first_not_of(' ') == std::string::npos ? shown.size()
                                                                                      : shown.find_first_not_of(' '));
                    ImportEntry e = NewEntry(ReplaceEntities(shown));
                    e.Record.Flags = 1;
                    e.Record.Lat = float(la);
                    e.Record.Lon = float(lo);
                    const double elevM = KmlNumber(alt);
                    e.Record.Elev = std::isfinite(elevM) ? float(elevM) : 0.0f;
                    e.Record.ForeColor = 0xFFFFFF;
                    e.Record.BackColor = 0;
                    r.Entries.push_back(std::move(e));
                }
                name.clear();
                lon.clear();
                lat.clear();
                alt.clear();
            }
            content.clear();
        }
    }
    r.Label = CountLabel(fileName, r.Entries.size(), "entries");
    return r;
}

ImportRead LoadUnitKml(const std::string& path) { return LoadWith(path, "entries", ParseUnitKml); }

}  // namespace vantrel
