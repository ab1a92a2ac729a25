/*
 * Builds a text report of antenna height above average terrain by sampling ground altitude along
 * radials around the antenna, then writes it to disk and opens it in the desktop's viewer. A
 * request is first bounded, then each radial is walked outward point by point; the known altitudes
 * feed both that radial's average and a running total for the closing figures. The text builder
 * only returns a string, while the function at the end does the saving, the status text and the
 * messages. The radial counter applies the same step limits and loop as the report, so the two
 * must change together.
 */
#include "routes/haatreport.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/busy.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/postext.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/voidcells.h"

namespace vantrel {

namespace {

constexpr double kKmPerDegree = 111;
constexpr double kRad = M_PI / 180;
const char* const kLineEnd = "\r\n";

// Infinity goes to the bound on its side; NaN fails the comparison with 0 and so becomes low.
float Within(float value, float low, float high) {
    if (!std::isfinite(value)) return value > 0 ? high : low;
    return std::max(low, std::min(high, value));
}

// A double in the regional format with up to 15 significant digits, no group separator.
std::string DoubleText(double value) {
    QLocale loc = RegionalLocale();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return FromQ(loc.toString(value, 'g', 15));
}

// The average (2 decimals, halves to even) and HAAT texts of a sum over count samples.
void Figures(double sum, long count, float antennaAltitude, std::string& average, std::string& haat) {
    // The caller must pass a count above zero. HAAT is taken from the rounded mean so that the
    // printed figures agree: antenna 850 and mean 612.34 give 237.66m.
    const double mean = Round(sum / static_cast<double>(count), 2);
    average = DoubleText(mean) + "m";
    haat = DoubleText(static_cast<double>(antennaAltitude) - mean) + "m";
}

// Terrain altitude at a sample position; false where none is known.
bool SampleAltitude(double lat, double lon, float& altitude) { return SourceGroundAt(lat, lon, altitude); }

// These limits keep the report's loops finite: at most 360 radials of 500 points. Latitude and
// longitude pass through unchanged.
HaatRequest Bounded(const HaatRequest& r) {
    HaatRequest b = r;
    b.azimuthStep = Within(r.azimuthStep, 1, 360);
    b.distanceStep = Within(r.distanceStep, 0.1f, 100);
    b.startDistance = Within(r.startDistance, 0.1f, 500);
    b.points = std::max<int16_t>(1, std::min<int16_t>(500, r.points));
    if (!std::isfinite(b.groundAltitude)) b.groundAltitude = 0;
    if (!std::isfinite(b.antennaHeight)) b.antennaHeight = 0;
    return b;
}

}  // namespace

int HaatRadialCount(float azimuthStep) {
    const float step = Within(azimuthStep, 1, 360);
    int n = 0;
    // Stopping at 359.9 rather than 360 keeps rounding in the summed float from adding a radial
    // that repeats north. A step of 45 gives 8 radials, a step of 100 gives 4 (0, 100, 200, 300),
    // and 360 gives 1.
    for (float a = 0; static_cast<double>(a) <= 359.9; a += step) ++n;
    return n;
}

std::string HaatReportText(const HaatRequest& request, const QDateTime& when) {
    const HaatRequest r = Bounded(request);
    const float antennaAltitude = r.groundAltitude + r.antennaHeight;
    const std::string rule(60, '-');
    std::string out;
    const auto line = [&out](const std::string& text) { out += text + kLineEnd; };

    const QLocale loc;
    line(L("Altura acima da média do terreno"));
    // The date day first whatever the regional format ("16 Dec 2026" under the C locale).
    line(L("Relatório gerado em ") + FromQ(loc.toString(when.time(), QLocale::ShortFormat)) + ", " +
         FromQ(when.date().toString(QStringLiteral("dd/MM/yyyy"))));
    line(rule);
    line(L("Coordenadas geográficas da antena"));
    line(LatToDms(r.latitude) + "," + LonToDms(r.longitude));
    line(PositionText(r.longitude, r.latitude));
    line(L("Altitude do solo: ") + SingleText(r.groundAltitude) + "m");
    line(rule);
    line(L("Altura acima da média do terreno: ") + SingleText(r.antennaHeight) + "m");
    line(rule);
    line("Azt(" + DegreeSign + ")\tD(km)\t" + L("Altitude do solo (m)"));

    double total = 0;
    long totalCount = 0;
    // Meridians converge away from the equator, so a given distance spans more degrees of
    // longitude there; the cosine corrects for it.
    const double cosLat = std::cos(static_cast<double>(r.latitude) * kRad);
    for (float a = 0; static_cast<double>(a) <= 359.9; a += r.azimuthStep) {
        const std::string az = FormatSignedLocale(a, "000");
        const double ca = std::cos(static_cast<double>(a) * kRad), sa = std::sin(static_cast<double>(a) * kRad);
        double sum = 0;
        long count = 0;
        for (int k = 0; k < r.points; ++k) {
            // Computed from k each time, so rounding doesn't build up along the radial. Start 3
            // and step 0.5 put k = 2 at 4 km.
            const float d = static_cast<float>(k) * r.distanceStep + r.startDistance;
            // Flat-earth offset with azimuth clockwise from north: cosine moves latitude, sine
            // longitude. At latitude 60, 11.1 km due east is 0.1 degree divided by 0.5, so 0.2
            // degree of longitude.
            const double lat = r.latitude + d / kKmPerDegree * ca;
            const double lon = r.longitude + d / kKmPerDegree / cosLat * sa;
            float altitude = 0;
            std::string text = "?";
            // A point without a known altitude still gets its row, with "?", but stays out of sums
            // and counts, so it doesn't pull the average towards zero.
            if (SampleAltitude(lat, lon, altitude)) {
                sum += altitude;
                ++count;
                total += altitude;
                ++totalCount;
                text = FormatSignedLocale(altitude, "0000.0");
            }
            line(az + "\t" + FormatSignedLocale(d, "00.00") + "\t" + text);
        }
        std::string average = "?", haat = "?";
        if (count > 0) Figures(sum, count, antennaAltitude, average, haat);
        line(az + "\t" + L("Média") + "\t" + average);
        line(az + "\tHAAT\t" + haat);
    }

    std::string average = "?", haat = "?";
    // The total weighs samples equally, not radials, so a radial with many gaps counts for less.
    // Below six known samples overall both figures stay "?", even though a radial needs just one
    // for its own.
    if (totalCount >= 6) Figures(total, totalCount, antennaAltitude, average, haat);
    line(rule);
    line(L("Altitude da antena acima do nível do mar ") + SingleText(antennaAltitude) + "m");
    line(L("Altitude média do terreno acima do nível do mar ") + average);
    line(rule);
    line("HAAT: " + haat);
    return out;
}

// True means the report was written and the viewer opened. False covers both a failed write and a
// failed viewer start; in the second case the file is still there.
bool HaatReport(float latitude, float longitude, float groundAltitude, float antennaHeight, float azimuthStep,
                float distanceStep, int16_t points, float startDistance) {
    HaatRequest r;
    r.latitude = latitude, r.longitude = longitude, r.groundAltitude = groundAltitude;
    r.antennaHeight = antennaHeight, r.azimuthStep = azimuthStep, r.distanceStep = distanceStep;
    r.points = points, r.startDistance = startDistance;
    const std::string path = ProgramWriteFile("Haat.txt");
    std::string error;
    SaveFailure failure;
    // UTF-8, as the desktop's text viewers read a file without a declared encoding.
    if (!WriteFilesWhole({{path, LangToUtf8(HaatReportText(r, QDateTime::currentDateTime()))}}, error, failure)) {
        LangMsgBox(L("Impossível criar relatório HAAT") + "\r\n" + SaveFailedText(failure), mb::Exclamation);
        return false;
    }
    // Where the report is, whether a viewer shows it or not.
    SetStatusText(L("Relatório HAAT gravado em ") + PathShown(path));
    if (!Ui().OpenWithDesktop(path)) {
        // The report is written; only the viewer did not start, for the reason the opener gave.
        std::string text = L("Relatório HAAT gravado em ") + PathShown(path) + "\r\n" +
                           L("Impossível abrir o relatório com o visualizador de textos");
        const std::string why = Ui().DesktopOpenFailure();
        if (!why.empty()) text += "\r\n" + why;
        LangMsgBox(text, mb::Exclamation);
        return false;
    }
    return true;
}

}  // namespace vantrel
