/*
 * Puts the results of a computed link into words for display. ComputeLinkDetails draws the
 * profile, which gives the number of intervals, can replace the model results in Propagation with
 * those of a given record, widens the picture's scale and calls BuildLinkDetails. That function
 * computes no propagation itself: it reads the global record, budget, azimuths and worst
 * clearance, so these must all belong to the same pair when it runs. The result is four text
 * blocks and the separate loss lines.
 */
#include "link/linkdetails.h"

#include <cmath>
#include <exception>
#include <string>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "link/linkbudget.h"
#include "link/pointlink.h"
#include "link/profiledraw.h"
#include "link/propagation.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "toolkit/picturebox.h"

namespace vantrel {

std::string LinkDetail1, LinkDetail2, LinkDetail3, LinkDetail4;
std::array<std::string, 6> LossTexts;

namespace {

// Lies outside the range of real angles, so it can stand for "not known"; any value from here up
// is treated the same way.
constexpr double kUnknownDeclination = 1000;
constexpr double kMilesPerKm = 0.6214;

// While null, the declination comes from GeoMagDeclinationNow.
DeclinationSource g_declination = nullptr;

std::string F(double x, const char* picture) { return FormatNumberLocale(x, picture); }
std::string FS(double x, const char* picture) { return FormatSignedLocale(x, picture); }

bool ValidUnit(int16_t u) { return u >= 1 && u < static_cast<int>(Units.size()); }

std::string UnitName(int16_t u) { return ValidUnit(u) ? TrimText(Units[static_cast<size_t>(u)].Name) : std::string(); }

// " ( file em az° el° ganho= g dBi )" of the member's pattern file; "" for the isotropic antenna.
std::string AntennaText(int16_t net, int16_t unit, double azimuth, double elevation, double gain) {
    if (!NetSystem.InRange(net, unit)) return {};
    const int s = NetSystem(net, unit);
    if (s < 1 || s >= static_cast<int>(SystemAntenna.size())) return {};
    const std::string& file = SystemAntenna[static_cast<size_t>(s)];
    if (file.empty()) return {};
    return " ( " + file + L(" em ") + FS(azimuth, "0.0 ") + DegreeSign + FS(elevation, "0.00") + DegreeSign +
           L(" ganho= ") + FS(gain, "0.0") + " dBi )";
}

}  // namespace

void SetDeclinationSource(DeclinationSource source) { g_declination = source; }

void BuildLinkDetails(int16_t unitA, int16_t unitB, int16_t net) {
    if (net <= 0) {
        LinkDetail1 = L(" Impossível mostrar detalhes");
        LinkDetail2.clear();
        LinkDetail3.clear();
        LinkDetail4.clear();
        return;
    }
    const PropagationRecord& p = Propagation;
    const std::string sep = "\r\n ";
    // The same formula as in ComputeLinkMargin, worked out again from the globals, so it follows a
    // loss replaced by ComputeLinkDetails.
    const double margin = std::min(SystemGainAB, SystemGainBA) - p.Loss;
    const std::string nameA = UnitName(unitA), nameB = UnitName(unitB);

    LinkDetail1 = L(" Distância entre ") + nameA + L(" e ") + nameB + L(" é ") + F(PathDistanceKm, "0.0 km (") +
                  F(PathDistanceKm * kMilesPerKm, "0.0 miles)");
    LinkDetail1 += "\r\n" + L(" Azimute do Norte Verdadeiro = ") + AzimuthText(AzimuthAB);
    // The magnetic azimuth only when the declination is known; a failing source leaves it out.
    double declination = kUnknownDeclination;
    if (ValidUnit(unitA)) {
        const UnitRecord& a = Units[static_cast<size_t>(unitA)];
        try {
            declination = g_declination ? g_declination(a.Lat, a.Lon, a.Elev) : GeoMagDeclinationNow(a.Lat, a.Lon, a.Elev);
        } catch (const std::exception&) {
            declination = kUnknownDeclination;
        }
    }
    // Declination counts positive to the east, so it is subtracted: a true azimuth of 90° with a
    // declination of -20° gives 110° magnetic. The finite test also drops a NaN from the source.
    if (std::isfinite(declination) && declination < kUnknownDeclination)
        LinkDetail1 += L(", Azimute do Norte Magnético = ") + AzimuthText(AzimuthAB - declination);

    LinkDetail2 = L(" Variação de altitude é ") + F(static_cast<float>(PathElevMax - PathElevMin), "0.0 m");
    LinkDetail3 = L(" Modo de propagação é ");
    // Intervals times their length give the path in metres, the unit of the horizon distances it
    // is compared with.
    const double pathM = PathProfile[1] * PathProfile[2];
    LinkDetail1 += L(", ângulo de elevação = ") + FS(ElevAngleAB, "0.0000") + DegreeSign;

    if (p.LineOfSight != 0) {
        LinkDetail3 += L("linha de visada, espaço livre mínimo ");
    } else {
        LinkDetail3 += p.Scatter != 0 ? L("dispersão") : L("difração");
        // Two separate horizons are reported when together they cover less than 90% of the path.
        // On 30000 m the limit is 27000: horizons of 8000 and 12000 m read as double, 8000 and
        // 20000 m as a single obstruction.
        LinkDetail3 += 0.9 * pathM > p.HorizonDistA + p.HorizonDistB ? L(", horizonte duplo") : L(", obstrução única");
        LinkDetail3 += ", ";
    }
    LinkDetail3 += F(std::fabs(WorstClearance), "0.0") + L("F1 a ") + F(WorstClearanceKm, "0.0km");

    LinkDetail4 = L(" Freqüência média é ") + F(p.Frequency, "0.000 MHz") + sep;
    std::string tag;
    // The tag tells which method the obstruction loss is labelled with. A worst clearance of -1 or
    // less gives ITM; above that, line of sight gives TR, or TRI in mode 1, and a path without it
    // gives Mix. Modes from 2 up get no tag.
    if (p.TwoRayMode < 2) {
        if (WorstClearance > -1) tag = p.LineOfSight == 1 ? (p.TwoRayMode == 1 ? " TRI" : " TR") : " Mix";
        else tag = " ITM";
    }
    LossTexts[0] = L("Espaço Livre = ") + F(p.FreeSpaceLoss, "0.0 dB");
    LossTexts[1] = L("Obstrução = ") + FS(p.ObstructionLoss, "0.0 dB") + tag;
    LossTexts[2] = L("Urbano = ") + F(p.UrbanLoss, "0.0 dB");
    LossTexts[3] = L("Floresta = ") + F(p.ForestLoss, "0.0 dB");
    // The statistics share is whatever the other four parts leave over, so the five add up to the
    // total loss. With 140 dB in total, 110 free space, 12 obstruction and 3 urban, it is 15 dB;
    // it can be negative, hence the signed format.
    LossTexts[4] = L("Estatísticas = ") +
                   FS(p.Loss - p.UrbanLoss - p.ForestLoss - p.ObstructionLoss - p.FreeSpaceLoss, "0.0 dB");
    LinkDetail4 += LossTexts[0] + ", " + LossTexts[1] + ", " + LossTexts[2] + ", " + LossTexts[3] + ", " +
                   LossTexts[4] + sep;
    LinkDetail4 += L("Perda total de propagação é ") + F(p.Loss, "0.0 dB");
    if (p.TwoRayMode == 1) LinkDetail4 += L(" (modo de interferência (otimista))");
    LinkDetail4 += sep + L("Ganho do sistema de ") + nameA + L(" até ") + nameB + L(" é ") + FS(SystemGainAB, "0.0 dB") +
                   AntennaText(net, unitA, AzimuthAB, ElevAngleAB, AntennaGainA) + sep;
    LinkDetail4 += L("Ganho do sistema de ") + nameB + L(" a ") + nameA + L(" é ") + FS(SystemGainBA, "0.0 dB") +
                   AntennaText(net, unitB, AzimuthBA, ElevAngleBA, AntennaGainB) + sep;

    // The wording follows the rounded margin but the figure shown is the exact one: -0.6 rounds to
    // -1 and reads as 0.6 dB below, while 0.4 rounds to 0 and reads as matching the required
    // signal. A margin that is not finite also takes the matching branch.
    const double k = std::isfinite(margin) ? RoundHalfEven(margin) : 0;
    LinkDetail4 += L("Pior recepção ");
    if (k < 0) LinkDetail4 += L("é ") + F(std::fabs(margin), "0.0 dB") + L(" abaixo de");
    else if (k > 0) LinkDetail4 += L("é ") + F(std::fabs(margin), "0.0 dB") + L(" sobre o");
    else LinkDetail4 += L("corresponde a");
    LinkDetail4 += L(" sinal necessário a encontrar") + sep;

    // The hundreds of StatMode do not disturb this, as 100 is a multiple of 4: both 3 and 203 give
    // 3. Time is listed for 1 to 3, locations for 3 alone, and situations in every case.
    const int m = p.StatMode & 3;
    if (m > 0) LinkDetail4 += F(p.TimePct, "0.000") + L("% de tempo, ");
    if (m == 3) LinkDetail4 += F(p.LocationPct, "0.000") + L("% de locais, ");
    LinkDetail4 += F(p.SituationPct, "0.000") + L("% de situações");
    if (p.Warning > 0) LinkDetail4 += sep + L("Aviso") + " " + std::to_string(p.Warning);
    // A profile that gives no level (samples without terrain data): no mode of propagation, loss
    // or level to tell, the count in their place.
    if (VoidsRefuseLevel(PathVoidSamples)) {
        // Comes last because it overwrites what was built above; the distance, azimuth and
        // altitude texts stay.
        LinkDetail3 = " " + VoidProfileText(PathVoidSamples);
        LinkDetail4 = L(" Freqüência média é ") + F(p.Frequency, "0.000 MHz") + sep + L("Rx relativo=") +
                      NoDataLevelText(PathVoidSamples);
    }
}

void ComputeLinkDetails(PictureBox& box, int16_t unitA, int16_t unitB, int16_t net, const PropagationRecord* endRecord) {
    const int16_t n = DrawPathProfile(box, unitA, unitB, net);
    // Without a profile the texts and the picture's scale keep their previous state.
    if (n <= 0) return;
    if (endRecord) {
        PropagationRecord& p = Propagation;
        const PropagationRecord& e = *endRecord;
        // Only the model's results are copied. Inputs such as the heights, frequency and
        // statistics settings stay as they are in Propagation.
        p.Loss = e.Loss;
        p.HorizonDistA = e.HorizonDistA, p.HorizonDistB = e.HorizonDistB;
        p.HorizonAngleA = e.HorizonAngleA, p.HorizonAngleB = e.HorizonAngleB;
        p.EffCurvature = e.EffCurvature;
        p.FreeSpaceLoss = e.FreeSpaceLoss, p.ObstructionLoss = e.ObstructionLoss;
        p.UrbanLoss = e.UrbanLoss, p.ForestLoss = e.ForestLoss;
        p.Warning = e.Warning, p.LineOfSight = e.LineOfSight, p.Scatter = e.Scatter;
    }
    // Leaves half a percent of room on each side of the profile: with 600 intervals the scale runs
    // from -3 to 603.
    box.SetScaleWidth(1.01 * n);
    box.SetScaleLeft(-0.005 * n);
    BuildLinkDetails(unitA, unitB, net);
}

}  // namespace vantrel
