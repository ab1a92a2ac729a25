/*
 * Builds a KML document from the open network's global tables and saves it under a path the user
 * picks. Control runs from ExportNetworkKml, which asks for the path, through WriteNetworkKml,
 * which saves, to NetworkKmlText, which reads the tables and returns the whole document as one
 * string. That document has a folder of placed units, then a folder with one subfolder per
 * exported network holding its links. Names stay in language text until XmlText escapes them and
 * converts them to UTF-8.
 */
#include "network/netkml.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "network/antenna.h"
#include "network/netstyle.h"
#include "network/nettables.h"

namespace vantrel {

namespace {

// A float at its shortest decimal form, as a double.
double ShortestDouble(float v) {
    char buf[32];
    // The shortest form that reads back as the same float hides binary noise: 100.1f widened
    // directly would print as 100.099998 with six decimals, but through this text it prints as
    // 100.1. One byte of the buffer is held back for the terminator that strtod needs.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

// decimals fixed, then trailing zeros (and a bare point) dropped; "-0" becomes "0".
std::string Trimmed(double v, int decimals) {
    // NaN and infinity would print as words, which are no coordinates, so they become 0.
    if (!std::isfinite(v)) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // Zeros are dropped only behind a decimal point; without this test, 100 printed with no
    // decimals would shrink to 1. With six decimals, 12.500000 becomes 12.5 and 100.000000 becomes
    // 100.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

constexpr const char* kEol = "\r\n";

// Records are numbered from 1 and element 0 is not counted; an empty table gives 0, not -1.
int Count(const std::vector<UnitRecord>& v) { return std::max(0, static_cast<int>(v.size()) - 1); }

uint8_t Role(int net, int unit) { return NetRole.InRange(net, unit) ? NetRole(net, unit) : 0; }
// Bit 0x80 marks membership; the low seven bits hold the role number, so a role can be nonzero
// without membership.
bool Member(int net, int unit) { return (Role(net, unit) & 0x80) != 0; }

uint8_t Status(int net, int a, int b) { return LinkStatus.InRange(net, a, b) ? LinkStatus.Get(net, a, b) : 0; }

// A language text escaped for XML and converted to UTF-8.
std::string XmlText(const std::string& lang) { return TextToUtf8(EscapeXml(lang)); }

}  // namespace

// KML wants longitude before latitude. The trailing space separates this point from a following
// one.
std::string KmlCoordText(double lon, double lat, double altM) {
    return Trimmed(lon, 6) + "," + Trimmed(lat, 6) + "," + Trimmed(altM, 2) + " ";
}

std::string NetKmlCoordText(float lon, float lat, float altM) {
    return KmlCoordText(ShortestDouble(lon), ShortestDouble(lat), ShortestDouble(altM));
}

std::string NetworkKmlText(int reportMode) {
    const int units = Count(Units);
    const int nets = std::max(0, static_cast<int>(Nets.size()) - 1);
    const NetStyleBits style = DecodeNetStyle(NetStyle);
    std::string out;
    auto line = [&out](const std::string& s) { out += s; out += kEol; };

    line(XmlHeader() + "<kml xmlns=\"http://www.opengis.net/kml/2.2\">");
    line("<Document>");
    line("<Folder>");
    line("<name>" + XmlText(L("Unidades")) + "</name>");
    for (int u = 1; u <= units; ++u) {
        if (!UnitPlaced(static_cast<int16_t>(u))) continue;
        const UnitRecord& r = Units[static_cast<size_t>(u)];
        // Placemark height: ground + the highest antenna of the unit in any network, at least 2 m.
        float h = 2;
        for (int n = 1; n <= nets; ++n)
            if (Member(n, u)) h = std::max(h, MemberAntennaHeight(static_cast<int16_t>(n), static_cast<int16_t>(u)));
        line("<Placemark>");
        line("<name>" + XmlText(FixedWidthText(r.Name, UnitNameWidth)) + "</name>");
        line("<visibility>1</visibility>");
        line("<Point>");
        line("<extrude>1</extrude>");
        line("<altitudeMode>absolute</altitudeMode>");
        line("<coordinates>" + NetKmlCoordText(r.Lon, r.Lat, r.Elev + h) + "</coordinates>");
        line("</Point>");
        line("</Placemark>");
    }
    line("</Folder>");
    line("<Folder>");
    line("<name>" + XmlText(L("Redes")) + "</name>");
    for (int n = 1; n <= nets; ++n) {
        const NetRecord& net = Nets[static_cast<size_t>(n)];
        if (net.Flags < NetVisibleFlag) continue;
        int withRole = 0;
        // Counting stops at two, the least a link needs. Any nonzero role counts here, while the
        // pair loop also demands the member bit and a placed unit, so a network's folder can end
        // up without links.
        for (int u = 1; u <= units && withRole < 2; ++u)
            if (Role(n, u) != 0) ++withRole;
        if (withRole < 2) continue;
        line("<Folder>");
        line("<name>" + XmlText(FixedWidthText(net.Name, NetNameWidth)) + "</name>");
        // Starting b at a + 1 takes each pair once and never joins a unit to itself: three units
        // give 1-2, 1-3 and 2-3.
        for (int a = 1; a < units; ++a) {
            if (!UnitPlaced(static_cast<int16_t>(a)) || !Member(n, a)) continue;
            for (int b = a + 1; b <= units; ++b) {
                if (!UnitPlaced(static_cast<int16_t>(b)) || !Member(n, b)) continue;
                // Two members that both have role number 1 (0x81 & 0x7F) get no link; 0x81 with
                // 0x80 does.
                if ((Role(n, a) & 0x7F) == 1 && (Role(n, b) & 0x7F) == 1) continue;
                const UnitRecord& ua = Units[static_cast<size_t>(a)];
                const UnitRecord& ub = Units[static_cast<size_t>(b)];
                line("<Placemark>");
                line("<name>" + XmlText(TrimText(ua.Name) + " - " + TrimText(ub.Name)) + "</name>");
                // Both directions of the pair go into the colour. An empty colour leaves a
                // placemark with a name but no line.
                const std::string colour = KmlLinkColour(style, reportMode, Status(n, b, a), Status(n, a, b));
                if (!colour.empty()) {
                    // KML colours start with the alpha byte, so FF makes the line opaque.
                    line("<Style><LineStyle><color>FF" + colour + "</color><width>5</width></LineStyle></Style>");
                    line("<LineString>");
                    line("<altitudeMode>absolute</altitudeMode>");
                    line("<coordinates>");
                    // Line ends use the antenna height in this network, whereas the unit's
                    // placemark uses its highest in any network, so a line may end below the
                    // placemark.
                    line(NetKmlCoordText(ua.Lon, ua.Lat,
                                         ua.Elev + MemberAntennaHeight(static_cast<int16_t>(n), static_cast<int16_t>(a))));
                    line(NetKmlCoordText(ub.Lon, ub.Lat,
                                         ub.Elev + MemberAntennaHeight(static_cast<int16_t>(n), static_cast<int16_t>(b))));
                    line("</coordinates>");
                    line("</LineString>");
                }
                line("</Placemark>");
            }
        }
        line("</Folder>");
    }
    line("</Folder>");
    line("</Document>");
    line("</kml>");
    return out;
}

// An empty path returns false with an empty message; a failed save returns false with the reason
// from SaveFileWhole. The message pointer may be null.
bool WriteNetworkKml(const std::string& path, int reportMode, std::string* message) {
    if (message) message->clear();
    if (path.empty()) return false;
    std::string why;
    if (SaveFileWhole(path, NetworkKmlText(reportMode), why)) return true;
    if (message) *message = why;
    return false;
}

// Returns the saved path, or an empty string both on cancel and on failure; failure receives text
// only in the second case, after the user has seen it.
std::string ExportNetworkKml(int reportMode, std::string* failure) {
    if (failure) failure->clear();
    std::string initial = NetFileName;
    const size_t slash = initial.find_last_of('/');
    const size_t dot = initial.find_last_of('.');
    // A dot counts as an extension only after the last slash: "a/x.net" becomes "a/x", but "a.b/x"
    // stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) initial.erase(dot);
    if (!initial.empty()) initial += ".kml";
    const std::string path = Ui().PickSaveFile(initial, "KML", "*.kml", L("Exportar rede (KML)"), "kml");
    if (path.empty()) return {};
    std::string why;
    if (!WriteNetworkKml(path, reportMode, &why)) {
        LangMsgBox(why, mb::Exclamation);
        if (failure) *failure = why;
        return {};
    }
    return path;
}

}  // namespace vantrel
