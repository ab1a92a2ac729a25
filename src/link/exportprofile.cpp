/*
 * Turns the link held in the shared propagation arrays into either a text profile or a KML scene.
 * ExportProfileToFile picks the format from the path and collects the output in memory,
 * ExportProfile checks the input and fixes the end altitudes, and one of two writers does the
 * rest. PathProfile holds the interval count at [1], the step in metres at [2] and the altitudes
 * from [3] on. ExportRecords chooses the resolution: 0 keeps the link's own points, any other
 * value has the terrain sampled again with that many points. The link must therefore be computed
 * before an export.
 */
#include "link/exportprofile.h"

#include <QLocale>
#include <QUrl>
#include <sstream>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/helpers.h"
#include "core/filesave.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/version.h"
#include "link/dbprofile.h"
#include "link/linkdetails.h"
#include "link/propagation.h"
#include "network/netcsv.h"
#include "network/netkml.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"

namespace vantrel {

namespace {

constexpr const char* kEol = "\r\n";

// Index 0 of Units does not count as a unit, so unit numbers start at 1.
bool ValidUnit(int u) { return u >= 1 && u < static_cast<int>(Units.size()); }

// Shortest plain decimal form, up to 15 significant digits, "." separator.
std::string T(double x) {
    // NaN and infinity have no plain decimal form, so they become "0".
    if (!std::isfinite(x)) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    std::string s = buf;
    // %.15g turns to exponent form below 0.0001 and from 1e15 up. Such values are printed again
    // with six decimals and lose their trailing zeros: 0.00001234 gives "0.000012", 1e-7 gives
    // "0". The loop stops at the point, so the zeros of a whole number stay.
    if (s.find_first_of("eE") != std::string::npos) {
        std::snprintf(buf, sizeof buf, "%.6f", x);
        s = buf;
        while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
            const bool dot = s.back() == '.';
            s.pop_back();
            if (dot) break;
        }
    }
    // A tiny negative value such as -1e-7 is trimmed down to "-0", and negative zero prints that
    // way too.
    if (s == "-0") s = "0";
    return s;
}
// A blank takes the place of the missing minus sign: 12.5 gives " 12.5", -3 gives "-3".
std::string TPlus(double x) { return (x >= 0 ? " " : "") + T(x); }

// The print form with the regional separator: a blank, the shortest form, a blank.
std::string P(double x) {
    // Without this option a region's thousands separators would get into the numbers; with a
    // decimal comma, 1234.5 gives " 1234,5 ".
    QLocale loc = RegionalLocale();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return " " + FromQ(loc.toString(x, 'g', 15)) + " ";
}

std::string Name(int16_t u) { return ValidUnit(u) ? TrimText(Units[static_cast<size_t>(u)].Name) : std::string(); }

// Escapes only. The text stays in the UI code page until line() in WriteKml converts it to UTF-8,
// so it must not be converted beforehand.
std::string E(const std::string& langText) { return EscapeXml(langText); }

void WriteProfileFile(std::ostream& out, int16_t a, int16_t b, int16_t net, int n) {
    auto line = [&out](const std::string& s) { out << s << kEol; };
    line(AppLongName);
    line(L("Versão ") + std::to_string(AppVersionMajor) + "." + std::to_string(AppVersionMinor));
    line(L("** Dados da esquerda **"));
    line(L(" Nome"));
    line(L(" Altura da antena (m)"));
    line(L("** Dados da direita **"));
    line(L(" Nome"));
    line(L(" Altura da antena (m)"));
    line(L("** Dados do enlace **"));
    line(L(" Freqüência (GHz)"));
    line(L(" Fator de curvatura da Terra"));
    line(L("** Perfil da trajetória **"));
    line(L(" Registros: Distância(km) Altitude(m) Cor(0-15) Altura(m) Perda(dB) [ Latitude(°) Longitude(°) Xmap Ymap "
           "AltitudeEnlace(m) EspaçoLivre(m) PrimeiroFresnel(m) Taxa ]"));
    // The lines above go through the translation, this marker does not. After it the meaning
    // depends on position alone: name and antenna height of each end, frequency, curvature factor,
    // then the records.
    line("Start");
    line(Name(a));
    line(FormatSignedLocale(Propagation.HeightA, "0.000"));
    line(Name(b));
    line(FormatSignedLocale(Propagation.HeightB, "0.000"));
    if (net > 0) {
        line(FormatSignedLocale(Propagation.Frequency / 1000, "0.000000"));
        // Effective earth radius factor from the surface refractivity: 301 gives exp(1.679) =
        // 5.36, times 0.04665 = 0.25, so 1 / 0.75 = 1.333.
        line(FormatSignedLocale(1 / (1 - 0.04665 * std::exp(Propagation.Refractivity / 179.3)), "0.000000000"));
    } else {
        // Without a network there is no frequency to give, but both lines are still written so
        // that the records begin at the same position.
        line(" 0 ");
        line("1.333");
    }
    // Original resolution: the records come from the path arrays and end after the loss, without
    // the bracketed columns named in the heading.
    if (ExportRecords == 0) {
        const double stepKm = PathProfile[2] / 1000;
        for (int i = 0; i <= n; ++i) {
            const int cls = PathLandCover[static_cast<size_t>(3 + i)];
            // With a step of 30 m, record 100 lies at 3 km. A negative loss is written as 0.
            line(FormatNumberLocale(i * stepKm, "0000.000") + "\t" +
                 FormatSignedLocale(PathProfile[static_cast<size_t>(3 + i)], "0000.0") + "\t" + P(cls) + "\t" +
                 P(GetClutterHeight(cls)) + "\t" +
                 FormatNumberLocale(std::max(0.0, PathLoss[static_cast<size_t>(3 + i)]), "000.0"));
        }
        return;
    }
    const UnitRecord& ua = Units[static_cast<size_t>(a)];
    // The ray ends are ground elevation plus antenna height. Mode 9 merely stands for a file
    // number, which makes the call write record lines to out. It takes intervals, not points, so
    // 500 records need 499.
    const UnitRecord& ub = Units[static_cast<size_t>(b)];
    // The records run over the length the link window evaluated (its profile's intervals times
    // their length), whatever the resolution chosen, so the viewer shows the window's distance.
    BuildDatabaseProfile(ua.Lat, ua.Lon, ua.Elev + Propagation.HeightA, ub.Lat, ub.Lon, ub.Elev + Propagation.HeightB,
                         ExportRecords - 1, 9, &out, PathProfile[1] * PathProfile[2] / 1000);
}

void WriteKml(std::ostream& out, int16_t a, int16_t b, int16_t net, int n, const std::string& caption) {
    const UnitRecord& ua = Units[static_cast<size_t>(a)];
    const UnitRecord& ub = Units[static_cast<size_t>(b)];
    BuildDatabaseProfile(ua.Lat, ua.Lon, ua.Elev + Propagation.HeightA, ub.Lat, ub.Lon, ub.Elev + Propagation.HeightB,
                         ExportRecords == 0 ? n : ExportRecords - 1, pflmode::List);
    // This refers to the shared vector itself. Another BuildDatabaseProfile call before the
    // document is finished would replace the points under it.
    const std::vector<ProfilePointRecord>& pts = ProfilePoints;
    const int last = std::max(0, static_cast<int>(pts.size()) - 1);
    const int mid = static_cast<int>(RoundHalfEven(last / 2.0));
    const double pathM = PathProfile[1] * PathProfile[2];
    const bool withNet = net > 0 && net < static_cast<int>(Nets.size());
    auto line = [&out](const std::string& langText) { out << TextToUtf8(langText) << kEol; };
    // KML coordinates put longitude before latitude.
    auto K = [&](int i, double alt) { return KmlCoordText(pts[static_cast<size_t>(i)].Lon, pts[static_cast<size_t>(i)].Lat, alt); };
    const ProfilePointRecord& m = pts[static_cast<size_t>(mid)];
    // The camera aims at the middle of the ray from a distance equal to the path length, at right
    // angles to the path. For a link running east (azimuth 90) the heading is 0: it looks north,
    // with A on the left and B on the right.
    const std::string view = "<LookAt><altitudeMode>absolute</altitudeMode><longitude>" + TPlus(m.Lon) +
                             "</longitude><latitude>" + TPlus(m.Lat) + "</latitude><altitude>" + TPlus(m.RayAltitude) +
                             "</altitude><range>" + TPlus(pathM) + "</range><tilt>80.0</tilt><heading>" +
                             TPlus(AzimuthAB - 90) + "</heading></LookAt>";
    const std::string netName = withNet ? TrimText(Nets[static_cast<size_t>(net)].Name) : std::string();
    std::string title = Name(a) + " - " + Name(b);
    if (withNet) title += " [" + netName + "]";
    std::string desc;
    if (withNet) desc = LinkDetail1 + kEol + netName + kEol + LinkDetail2 + kEol + LinkDetail3 + kEol + LinkDetail4;
    else desc = FormatNumber(PathDistanceKm, "0") + " km";

    out << XmlHeader();
    line("<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>" + E(title) + "</name>");
    line("<description>" + E(desc) + "</description>");
    line(view);
    // The station icon beside the programs, as a file URL: a bare path with a blank, "#" or "%" is
    // no valid reference (the URL is plain ASCII, the same bytes in any encoding of the file).
    const std::string iconHref =
        QUrl::fromLocalFile(PathToQ(ProgramFolder() + "antenna.png")).toString(QUrl::FullyEncoded).toStdString();
    // Writes one end of the link: the icon at antenna height and a mast from the terrain up to it.
    // The viewing range is a fiftieth of the path but at least the antenna height h: 600 m for 30
    // km. The plus flag changes only the number form, not the values.
    auto station = [&](int16_t unit, int i, double h, double heading, bool plus) {
        const ProfilePointRecord& p = pts[static_cast<size_t>(i)];
        auto num = [plus](double x) { return plus ? TPlus(x) : T(x); };
        line("<Placemark><name>" + E(Name(unit)) + "</name>");
        line("<LookAt><altitudeMode>absolute</altitudeMode><longitude>" + num(p.Lon) + "</longitude><latitude>" +
             num(p.Lat) + "</latitude><altitude>" + num(p.RayAltitude) + "</altitude>");
        line("<range>" + num(std::max(pathM / 50, h)) + "</range><tilt>70.0</tilt><heading>" + num(heading) +
             "</heading></LookAt>");
        line("<description>" + E(UnitTextEscaped(unit, 2)) + "</description>");
        line("<Style><LineStyle><color>ffff0000</color><width>5</width></LineStyle>");
        line("<IconStyle><Icon><href>" + E(iconHref) + "</href></Icon></IconStyle></Style>");
        line("<MultiGeometry><Point><altitudeMode>absolute</altitudeMode>");
        line("<coordinates>" + K(i, p.RayAltitude) + "</coordinates></Point>");
        line("<LineString><altitudeMode>absolute</altitudeMode><coordinates>");
        line(K(i, p.TerrainAltitude));
        line(K(i, p.RayAltitude) + "</coordinates></LineString></MultiGeometry></Placemark>");
    };
    // Each camera looks towards the other end, turned 20 degrees so that both stand on the same
    // side of the path as the general view.
    station(a, 0, Propagation.HeightA, AzimuthAB - 20, true);
    station(b, last, Propagation.HeightB, AzimuthBA + 20, false);
    // This folder stays open across the Fresnel zones and is closed after them, with or without a
    // network.
    line("<Folder><name>" + E(caption) + "</name><Placemark><name>" + E(L("Feixe")) + "</name>");
    line(view);
    line("<Style><LineStyle><color>c0ff0000</color><width>3</width></LineStyle></Style>");
    line("<LineString><altitudeMode>absolute</altitudeMode><coordinates>");
    // Every point is needed, not just the ends, because the earth bulge bends the ray in absolute
    // altitudes.
    for (int i = 0; i <= last; ++i) line(K(i, pts[static_cast<size_t>(i)].RayAltitude));
    line("</coordinates></LineString></Placemark>");
    // The Fresnel radii are 0 without a network, so the zones would collapse onto the beam.
    if (withNet) {
        struct Zone {
            double value;
            const char* suffix;
            const char* style;
            // Multiplies the first zone's radius. Zone n is the square root of n times as wide, so
            // 10 m for the first gives 14.1 m for the second and 17.3 m for the third.
            double factor;
            bool closed;
        };
        // Colours are in KML order: alpha, blue, green, red. The second and third zones start
        // hidden.
        const Zone zones[] = {
            {0.6, "F1", "<Style><LineStyle><color>b000ff00</color><width>2</width></LineStyle></Style>", 0.6, false},
            {1, "F1", "<Style><LineStyle><color>b000ffff</color><width>2</width></LineStyle></Style>", 1, true},
            {1, "F2", "<visibility>0</visibility><Style><LineStyle><color>b00000ff</color><width>2</width></LineStyle></Style>",
             1.4142135623731, true},
            {1, "F3", "<visibility>0</visibility><Style><LineStyle><color>b00000ff</color><width>2</width></LineStyle></Style>",
             1.73205080756888, true},
        };
        for (const Zone& z : zones) {
            line("<Placemark><name>" + FormatNumber(z.value, "0.0") + z.suffix + "</name>");
            line(view);
            line(z.style);
            line("<LineString><altitudeMode>absolute</altitudeMode><coordinates>");
            for (int i = 0; i <= last; ++i) {
                const ProfilePointRecord& p = pts[static_cast<size_t>(i)];
                line(K(i, z.closed ? p.RayAltitude + z.factor * p.FresnelRadius : p.RayAltitude - z.factor * p.FresnelRadius));
            }
            // A closed zone runs out along the upper edge and back along the lower one. The radius
            // is 0 at both ends, so the outline meets itself there.
            if (z.closed)
                for (int i = last; i >= 0; --i) {
                    const ProfilePointRecord& p = pts[static_cast<size_t>(i)];
                    line(K(i, p.RayAltitude - z.factor * p.FresnelRadius));
                }
            line("</coordinates></LineString></Placemark>");
        }
        line("");
    }
    line("</Folder>");
    if (LandcoverOn) {
        line("<Folder><name>" + E(L("Cobertura terrestre")) + "</name>");
        for (int j = 0; j <= 15; ++j) {
            const double clutter = GetClutterHeight(j);
            // Classes without height would draw nothing; the negated test also drops NaN.
            if (!(clutter > 0)) continue;
            const bool present = std::any_of(pts.begin(), pts.end(), [j](const ProfilePointRecord& p) { return p.LandCoverClass == j; });
            if (!present) continue;
            char colour[16];
            // The mask keeps the colour at six digits, so with the alpha in front it has the eight
            // KML expects.
            std::snprintf(colour, sizeof colour, "b0%06X", static_cast<unsigned>(LandCoverColors[static_cast<size_t>(j)] & 0xFFFFFF));
            line("");
            line("<Placemark><name>" + E(LandCoverNames[static_cast<size_t>(j)]) + "</name>");
            line(view);
            line(std::string("<visibility>1</visibility><Style><LineStyle><color>") + colour +
                 "</color><width>10</width></LineStyle></Style><MultiGeometry>");
            // Each point gets its own upright bar from the terrain to the clutter top, so separate
            // stretches of a class are not joined.
            for (int i = 0; i <= last; ++i) {
                const ProfilePointRecord& p = pts[static_cast<size_t>(i)];
                if (p.LandCoverClass != j) continue;
                line("<LineString><altitudeMode>absolute</altitudeMode><coordinates>" + K(i, p.TerrainAltitude) +
                     K(i, p.TerrainAltitude + clutter) + "</coordinates></LineString>");
            }
            line("</MultiGeometry></Placemark>");
        }
        line("");
        line("</Folder>");
    }
    line("");
    line("</Document></kml>");
}

}  // namespace

bool ExportProfile(std::ostream& out, bool kml, int16_t unitA, int16_t unitB, int16_t net, const std::string& caption) {
    // Written as a negation so that a NaN count is refused too. The units are checked here because
    // the writers index Units without a test.
    if (!(PathProfile[1] >= 3) || !ValidUnit(unitA) || !ValidUnit(unitB)) return false;
    const int n = static_cast<int>(std::min(RoundHalfEven(PathProfile[1]), double(kMaxPathIntervals)));
    // Changes the shared profile, not a copy, and must come before the writers read it.
    PathProfile[3] = Units[static_cast<size_t>(unitA)].Elev;
    PathProfile[static_cast<size_t>(3 + n)] = Units[static_cast<size_t>(unitB)].Elev;
    if (kml) WriteKml(out, unitA, unitB, net, n, caption);
    else WriteProfileFile(out, unitA, unitB, net, n);
    return static_cast<bool>(out);
}

bool ExportProfileToFile(const std::string& path, int16_t unitA, int16_t unitB, int16_t net, const std::string& caption) {
    // Only the last three characters count; no dot is looked for.
    const bool kml = path.size() >= 3 && LowerAscii(path.substr(path.size() - 3)) == "kml";
    if (!(PathProfile[1] >= 3)) return false;
    // Collecting everything in memory first means a failed export never touches the file.
    std::ostringstream out;
    if (!ExportProfile(out, kml, unitA, unitB, net, caption)) return false;
    std::string message;  // the window says its own text
    return SaveFileWhole(path, out.str(), message);
}

}  // namespace vantrel
