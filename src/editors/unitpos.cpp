// The unit window's position texts: the copied line and the pasted-text reader.
#include "editors/unitpos.h"

#include <cmath>

#include "core/helpers.h"
#include "core/oldsem.h"

namespace vantrel {

// Writes the layout the TAB branch of ParsePositionText reads back: two TABs part the three
// fields, and the closing CR LF is skipped there.
std::string PositionClipboardText(float lat, float lon, float elevM) {
    return SingleText(lat) + "\t" + SingleText(lon) + "\t" + SingleText(elevM) + "\r\n";
}

namespace {

// The text between the opening tag (found from its first "<tag") and the "<" before the first
// "/tag"; "" when either is missing.
std::string TagText(const std::string& text, const std::string& lower, const std::string& tag) {
    // Both searches run on the lower-case copy and the offsets are then used on text, so the two
    // strings must match position by position.
    const size_t open = lower.find("<" + tag);
    const size_t close = lower.find("/" + tag);
    if (open == std::string::npos || close == std::string::npos) return {};
    const size_t from = open + tag.size() + 2;  // after "<tag>"
    // close is the index of "/", so close - 1 is the "<" before it. In "<name>Rio</name>" from is
    // 6 and close is 10, which gives three characters from 6. A closing tag that comes too early
    // gives "" here, before the unsigned subtraction below could wrap to a huge length.
    if (close < 1 || close - 1 < from) return {};
    return text.substr(from, close - 1 - from);
}

// A number with "." as separator, blanks, TABs, CRs and line feeds ignored anywhere in it.
double DotNumber(const std::string& s) {
    std::string packed;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') packed += c;
    return Val(packed);
}

}  // namespace

PastedPosition ParsePositionText(const std::string& text) {
    PastedPosition p;
    if (text.empty()) return p;
    std::string lower = LowerAscii(text);
    const size_t mark = lower.find("<placemark");
    if (mark != std::string::npos) {
        std::string cut = text.substr(mark);
        std::string cutLower = lower.substr(mark);
        const size_t end = cutLower.find("/placemark");
        if (end != std::string::npos) {
            // Both copies are cut at the same place, so a tag this placemark lacks is not picked
            // up from a later one.
            cut.resize(end);
            cutLower.resize(end);
        }
        p.name = TagText(cut, cutLower, "name");
        const std::string coords = TagText(cut, cutLower, "coordinates");
        const size_t c1 = coords.find(',');
        const size_t c2 = c1 == std::string::npos ? std::string::npos : coords.find(',', c1 + 1);
        const std::string lon = coords.substr(0, c1);
        // For "-43.2,-22.9,15" c1 is 5 and c2 is 11: longitude "-43.2", latitude "-22.9", altitude
        // "15". Without a second comma the latitude runs to the end and the altitude text stays
        // empty.
        const std::string lat = c1 == std::string::npos ? std::string() : coords.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
        const std::string alt = c2 == std::string::npos ? std::string() : coords.substr(c2 + 1);
        p.lon = SingleTextExact(float(DotNumber(lon)));
        p.lat = SingleTextExact(float(DotNumber(lat)));
        p.alt = SingleTextExact(float(Round(DotNumber(alt), 1)));
        p.kind = 1;
        return p;
    }
    // Asking for both characters keeps "-22,9 TAB -43,2", where the comma is the decimal sign, out
    // of this branch and leaves it to the TAB reader.
    if (text.find(',') != std::string::npos && text.find('.') != std::string::npos) {
        const std::vector<std::string> parts = SplitText(text, ",");
        if (parts.size() != 2 && parts.size() != 3) return p;
        p.lat = parts[0];
        p.lon = parts[1];
        p.alt = parts.size() == 3 ? parts[2] : "0";
        p.kind = 2;
        return p;
    }
    int c = 0;
    std::string* fields[3] = {&p.lat, &p.lon, &p.alt};
    for (char ch : text) {
        if (ch == '\t') {
            // TABs past the third field still count, but the characters after them are dropped.
            ++c;
        } else if (ch != '\r' && ch != '\n' && c < 3) {
            *fields[c] += ch;
        }
    }
    // Without a TAB the whole text has landed in lat while kind stays 0, so kind has to be looked
    // at before the fields.
    if (c > 0) p.kind = 3;
    return p;
}

bool PastedLatLon(const PastedPosition& p, float& lat, float& lon) {
    bool okLat = false, okLon = false;
    const double la = ParseLocaleNumber(TrimText(p.lat), &okLat);
    const double lo = ParseLocaleNumber(TrimText(p.lon), &okLon);
    // lat and lon are written only once both values pass, so a refusal leaves the caller's pair
    // untouched. A longitude of 316.8 passes and is handed on as it is, not brought back to -43.2.
    if (!okLat || !okLon || !std::isfinite(la) || !std::isfinite(lo) || std::fabs(la) > 90 || std::fabs(lo) > 360)
        return false;
    lat = float(la);
    lon = float(lo);
    return true;
}

}  // namespace vantrel
