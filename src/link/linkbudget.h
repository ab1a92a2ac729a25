#pragma once
// Link budget of a unit pair in a network, the terrain profile from the elevation map, and the
// Longley-Rice call that gives the link margin.
#include <array>
#include <cstdint>

namespace vantrel {

// Results of SetLinkBudget, valid until the next budget.
extern double ElevAngleAB, ElevAngleBA;              // degrees
extern double AntennaGainA, AntennaGainB;            // dBi: system gain plus pattern gain toward the other
extern double SystemGainAB, SystemGainBA;            // dB, with the pattern gains
extern double NominalSystemGainAB, NominalSystemGainBA;  // dB, with the nominal antenna gains

// Antenna height at or above which a height is an altitude above sea level (0: off);
// first line of fix_elev_thr.dat.
extern float FixedElevThreshold;

// Fills the budget globals and the inputs of Propagation for units a and b in network net.
// Units or a network outside the tables leave the affected values as they were.
void SetLinkBudget(int16_t a, int16_t b, int16_t net);

// The six values of a coverage's level bounds.
struct PlotThresholdSet {
    float Eirp = 0;          // dBm
    float RxGain = 0;        // dBi
    float RxLineLoss = 0;    // dB
    float RxThreshold = 0;   // dBm
    float LevelLowRel = 0;   // dB over RxThreshold
    float LevelHighRel = 0;  // dB over RxThreshold
};
// Converts a coverage's level bounds from its threshold unit (0 S-units, 1 dBm, 2 microvolts
// stored as dBm, 3 dBuV/m) into levels relative to the receiver threshold. reverse != 0: b
// transmits to a. Returns false (set unchanged) when a unit or the network lies outside the tables.
bool ConvertPlotThresholds(PlotThresholdSet& set, int16_t a, int16_t b, int16_t net, int16_t unitMode,
                           int32_t upperGiven, int16_t reverse, float low, float high, float frequency);

// Terrain profile between units a and b from the elevation map into the path arrays; returns the
// number of intervals (0: no profile). Sets AzimuthAB/AzimuthBA even without a profile.
int16_t BuildPathProfile(int16_t a, int16_t b);

// Runs the Longley-Rice call over the current profile and record; perPointOff > 0 asks for the
// end-to-end loss only. Returns min(SystemGainAB, SystemGainBA) - Loss (dB). A failed call shows
// "Erro de DLL" / "Impossível calcular." and counts as a loss of 1000 dB. Inputs the model refuses
// (its error code in Reserved208) also give a loss of 1000 dB; the reason is told once per run
// for each error code: "Frequência fora da faixa 20–20000 MHz do modelo", "Altura de antena fora
// da faixa 0,5–3000 m", otherwise the failed-call text with the code.
double ComputeLinkMargin(int16_t a, int16_t b, int16_t net, int16_t perPointOff);
// True when the model refused the inputs of the last ComputeLinkMargin: it computed no loss, and
// the link counts as not computed rather than as failed.
bool LastLinkRefused();
// Forgets which model refusals were told, so that the next one is told again (tests).
void ResetModelRefusalNotices();

// Ray angle at profile point i of the current profile (PathProfile, Propagation's heights), in
// the unit of network/unitgeom.h's ProfileRayAngle; reverse looks from unit B.
double ProfileRayAngle(int16_t i, bool reverse);

// The Longley-Rice entry as the margin calls it; tests may put a recording function in its place
// (null restores the support library's entry).
using LRnewFunction = int32_t (*)(double*, double*, double*, double*, uint8_t*, uint8_t*);
void SetLRnewOverride(LRnewFunction fn);

}  // namespace vantrel
