#pragma once
// Link budget of a unit pair in a network, the terrain profile from the elevation map, and the
// Longley-Rice call that gives the link margin.
#include <array>
#include <cstdint>

#include "link/propagation.h"
#include "network/unitgeom.h"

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

// The state one propagation computation works on: the record handed to the model, the path
// arrays and the azimuths of the profile. GlobalPropagation() is the program's own (the globals
// of propagation.h); a worker thread computes on a PropagationBuffers of its own. Everything else
// the computation reads (tables, map, settings) is only read, so contexts may be used on several
// threads at once while the user-interface thread leaves those inputs alone.
struct PropagationContext {
    PropagationRecord& Propagation;
    std::array<double, kPathArraySize>& PathProfile;
    std::array<double, kPathArraySize>& PathLoss;
    std::array<uint8_t, kPathArraySize>& PathLandCover;
    double& AzimuthAB;
    double& AzimuthBA;
    // Elements 0 .. *profileExtent - 1 of PathProfile and PathLandCover are the only ones that
    // may be non-zero (null: unknown): the next profile clears those alone. Whoever writes past
    // the profile's last point into the arrays must raise it.
    size_t* profileExtent = nullptr;
};
PropagationContext GlobalPropagation();
// Storage of a context of its own (all zero at first).
struct PropagationBuffers {
    PropagationRecord Propagation;
    std::array<double, kPathArraySize> PathProfile{};
    std::array<double, kPathArraySize> PathLoss{};
    std::array<uint8_t, kPathArraySize> PathLandCover{};
    double AzimuthAB = 0, AzimuthBA = 0;
    size_t profileExtent = kPathArraySize;
    PropagationContext Context() {
        return {Propagation, PathProfile, PathLoss, PathLandCover, AzimuthAB, AzimuthBA, &profileExtent};
    }
};

// Terrain profile between units a and b from the elevation map into the path arrays; returns the
// number of intervals (0: no profile). Sets AzimuthAB/AzimuthBA even without a profile.
int16_t BuildPathProfile(int16_t a, int16_t b);
// The same between two positions (degrees) into a context, leaving the unit table alone; the
// profile's length, extremes and distance go to stats when given (the extremes only when asked:
// a pass over every sample). Safe on worker threads.
struct ProfileStats {
    bool extremes = true;           // in: whether elevMin and elevMax are wanted
    double distanceKm = 0;          // km
    float elevMin = 0, elevMax = 0; // m, the maximum with clutter
    bool tooShort = false;          // both ends on the map, closer than 2 intervals: no profile
    int32_t voids = 0;              // samples resting on map cells without data
    bool voidA = false, voidB = false;  // the end's own sample among them
    int32_t dataFirst = -1, dataLast = -1;  // the first and last samples with data (-1: none)
    AzimuthFrom azimuths = AzimuthFrom::Both;  // in: the azimuths the context gets (the other -1)
};
int16_t BuildPathProfile(PropagationContext& ctx, float lonA, float latA, float lonB, float latB,
                         ProfileStats* stats = nullptr);

// The Longley-Rice entry as the margin calls it; tests may put a recording function in its place
// (null restores the support library's entry).
using LRnewFunction = int32_t (*)(double*, double*, double*, double*, uint8_t*, uint8_t*);

// Runs the Longley-Rice call over the current profile and record; perPointOff > 0 asks for the
// end-to-end loss only. Returns min(SystemGainAB, SystemGainBA) - Loss (dB). A failed call shows
// "Erro de DLL" / "Impossível calcular." and counts as a loss of 1000 dB. Inputs the model refuses
// (its error code in Reserved208) also give a loss of 1000 dB; the reason is told once per run
// for each error code: "Frequência fora da faixa 20–20000 MHz do modelo", "Altura de antena fora
// da faixa 0,5–3000 m", otherwise the failed-call text with the code.
double ComputeLinkMargin(int16_t a, int16_t b, int16_t net, int16_t perPointOff);
// What one computation on a context met, for the user-interface thread to tell: no entry to call
// (or the network's city or forest percentage missing), or the model's refusal code (0 none).
struct ModelOutcome {
    bool failed = false;
    int32_t refusal = 0;
};
// The Longley-Rice call on a context with a resolved entry (LRnewEntry()); shows nothing, so it
// runs on worker threads. The margin uses the budget globals of the last SetLinkBudget.
double ComputeLinkMargin(PropagationContext& ctx, int16_t net, int16_t perPointOff, LRnewFunction entry,
                         ModelOutcome& outcome);
// Tells what ComputeLinkMargin(ctx, ...) met, as the plain ComputeLinkMargin does (user-interface
// thread): a failed call each time, a refusal once for each code per long task started from idle
// (and per opening of the link window).
void TellModelOutcome(const ModelOutcome& outcome);
// True when the model refused the inputs of the last ComputeLinkMargin: it computed no loss, and
// the link counts as not computed rather than as failed.
bool LastLinkRefused();
// Forgets which model refusals were told, so that the next one is told again (the link window
// opening; tests).
void ResetModelRefusalNotices();
// Model failures and refusals passed to TellModelOutcome so far (told or not): a caller compares
// the count before and after a run to know whether every point got a loss.
int ModelProblemCount();

// Ray angle at profile point i of the current profile (PathProfile, Propagation's heights), in
// the unit of network/unitgeom.h's ProfileRayAngle; reverse looks from unit B.
double ProfileRayAngle(int16_t i, bool reverse);
double ProfileRayAngle(const PropagationContext& ctx, int16_t i, bool reverse);
// Both directions at once (forward from unit A, reverse from unit B).
void ProfileRayAngles(const PropagationContext& ctx, int16_t i, double& forward, double& reverse);

// Tests may put a recording function in place of the Longley-Rice entry (null restores the
// support library's entry).
void SetLRnewOverride(LRnewFunction fn);
// The entry ComputeLinkMargin calls: the override, else the support library's "LRnew" (null when
// the library has none). Resolve it on the user-interface thread.
LRnewFunction LRnewEntry();

}  // namespace vantrel
