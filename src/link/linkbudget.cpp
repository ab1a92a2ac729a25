/*
 * Works out whether a radio link holds: it samples the terrain between two points, adds up the
 * powers, gains and losses of the pair, and has the Longley-Rice model give the path loss.
 * SetLinkBudget reads the azimuths that BuildPathProfile writes, so the pair's profile comes
 * first, then the budget, then ComputeLinkMargin, which subtracts the model's loss from the weaker
 * direction's gain. The context overloads work on buffers handed to them and show no messages; the
 * plain ones wrap the program's globals. What went wrong in a computation travels in a
 * ModelOutcome and is shown to the user by TellModelOutcome.
 */
#include "link/linkbudget.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/supportlib.h"
#include "core/uiservices.h"
#include "link/propagation.h"
#include "link/smeter.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "vnwdlx32/itm/itm.h"

namespace vantrel {

double ElevAngleAB = 0, ElevAngleBA = 0;
double AntennaGainA = 0, AntennaGainB = 0;
double SystemGainAB = 0, SystemGainBA = 0;
double NominalSystemGainAB = 0, NominalSystemGainBA = 0;
float FixedElevThreshold = 0;

namespace {

LRnewFunction g_lrnewOverride = nullptr;

// Element 0 of the tables counts as outside, so an index of 0 is refused like one past the end.
bool ValidUnit(int16_t u) { return u >= 1 && u < static_cast<int>(Units.size()); }
bool ValidNet(int16_t n) { return n >= 1 && n < static_cast<int>(Nets.size()); }

// The system a member uses in a network, or null when the tables do not hold it.
const SystemRecord* MemberSystem(int16_t net, int16_t unit) {
    if (!NetSystem.InRange(net, unit)) return nullptr;
    const int s = NetSystem(net, unit);
    if (s < 1 || s >= static_cast<int>(Systems.size())) return nullptr;
    return &Systems[s];
}

// The floor keeps the logarithm finite for a power of zero: 10 W gives 40 dBm, 0 W gives -90 dBm.
double PowerDbm(double watts) { return 10 * std::log10(std::max(1e-12, watts)) + 30; }

}  // namespace

void SetLinkBudget(int16_t a, int16_t b, int16_t net) {
    const SystemRecord* sa = MemberSystem(net, a);
    const SystemRecord* sb = MemberSystem(net, b);
    // All or nothing: if either unit, the network or either system is missing, every budget global
    // keeps its previous value. The propagation inputs further down have their own, looser checks.
    const bool pairOk = ValidNet(net) && ValidUnit(a) && ValidUnit(b) && sa && sb;
    const double gA = sa ? sa->AntGainDbi : 0;
    const double gB = sb ? sb->AntGainDbi : 0;
    if (pairOk) {
        ElevAngleAB = UnitElevationAngle(net, a, b);
        ElevAngleBA = UnitElevationAngle(net, b, a);
        // The pattern gain is looked up toward the other unit, so AzimuthAB and AzimuthBA must
        // already belong to this pair. The elevation angles are set just above for the same
        // reason.
        AntennaGainA = MemberAntennaGain(net, a, static_cast<float>(AzimuthAB), static_cast<float>(ElevAngleAB)) + gA;
        AntennaGainB = MemberAntennaGain(net, b, static_cast<float>(AzimuthBA), static_cast<float>(ElevAngleBA)) + gB;
        const double lossA = MemberLineLoss(net, a), lossB = MemberLineLoss(net, b);
        // Both line losses count in each direction; only the transmit power and the receiver
        // threshold change sides. With 10 W (40 dBm), 0.5 dB of loss at each end and a threshold
        // of -107 dBm, this gives 40 - 1 + 107 = 146 dB before antenna gains.
        const double ab = PowerDbm(sa->TxPowerW) - lossA - lossB - sb->RxThresholdDbm;
        const double ba = PowerDbm(sb->TxPowerW) - lossB - lossA - sa->RxThresholdDbm;
        NominalSystemGainAB = ab + gA + gB;
        NominalSystemGainBA = ba + gA + gB;
        SystemGainAB = ab + AntennaGainA + AntennaGainB;
        SystemGainBA = ba + AntennaGainA + AntennaGainB;
    }
    if (!ValidNet(net)) return;
    const NetRecord& n = Nets[net];
    Propagation.Refractivity = n.Refractivity;
    Propagation.Polarization = n.Polarization;
    Propagation.Permittivity = n.Permittivity;
    Propagation.Conductivity = n.Conductivity;
    Propagation.Climate = n.Climate;
    const double urbanTree = net < static_cast<int>(NetUrbanTree.size()) ? NetUrbanTree[net] : 0;
    // The hundreds of StatMode ask ComputeLinkMargin for an urban or forest loss. They survive
    // only when the network has a percentage and the land cover map is off; otherwise 203 becomes
    // 3 and no such loss is requested.
    Propagation.StatMode = (urbanTree > 0 && !LandcoverOn) ? n.StatMode : n.StatMode % 100;
    if (ValidUnit(a)) Propagation.HeightA = MemberAntennaHeight(net, a);
    if (ValidUnit(b)) Propagation.HeightB = MemberAntennaHeight(net, b);
    Propagation.TimePct = n.PctTime;
    Propagation.LocationPct = n.PctLocations;
    Propagation.SituationPct = n.PctSituations;
    // The model gets the middle of the network's band: 144 to 148 MHz gives 146. The cast makes
    // the sum in double precision.
    Propagation.Frequency = (static_cast<double>(n.MinFx) + n.MaxFx) * 0.5;
}

bool ConvertPlotThresholds(PlotThresholdSet& set, int16_t a, int16_t b, int16_t net, int16_t unitMode,
                           int32_t upperGiven, int16_t reverse, float low, float high, float frequency) {
    // From here on the work is in terms of transmitter and receiver, so reverse matters only in
    // these two lines.
    const int16_t tx = reverse == 0 ? a : b;
    const int16_t rx = reverse == 0 ? b : a;
    const SystemRecord* st = MemberSystem(net, tx);
    const SystemRecord* sr = MemberSystem(net, rx);
    // Tested before the first write to set, which is what leaves it unchanged on failure.
    if (!st || !sr || !ValidUnit(tx) || !ValidUnit(rx)) return false;
    set.Eirp = static_cast<float>(PowerDbm(st->TxPowerW) - MemberLineLoss(net, tx) + st->AntGainDbi);
    set.RxGain = sr->AntGainDbi;
    set.RxLineLoss = MemberLineLoss(net, rx);
    set.RxThreshold = sr->RxThresholdDbm;
    const bool lowBand = frequency < 30;
    double ref = lowBand ? SUnitRefLow : SUnitRefHigh;
    double step = lowBand ? SUnitStepLow : SUnitStepHigh;
    if (unitMode == 0) {
        if (step == 0) step = 6;
        // s1 is S1 in dB over the receiver threshold, eight steps below S9; 20 log10(µV) - 107
        // turns microvolts into dBm. With 50.06 µV, 6 dB steps and a threshold of -107 dBm, S9 is
        // about -73 dBm, S1 -121 dBm, and s1 is -14. A reference of 0 puts S1 at the threshold
        // itself.
        const double s1 = ref == 0 ? 0 : 20 * std::log10(ref) - 107 - 8 * step - set.RxThreshold;
        // Up to 9 the bound is an S-number, taken half a step low: with s1 = -14 and 6 dB steps,
        // S5 gives -14 + 24 - 3 = 7. Above 9 it counts as dB over S9, taken 5 dB low: 20 gives S9
        // + 15 dB. An upper bound is widened upward by the same amounts.
        set.LevelLowRel = static_cast<float>(low > 9 ? s1 + 8 * step + low - 5 : s1 + (low - 1) * step - step / 2);
        if (upperGiven == 0) set.LevelHighRel = static_cast<float>(set.LevelLowRel + step / 2);
        else set.LevelHighRel = static_cast<float>(high > 9 ? s1 + 8 * step + high + 5 : s1 + (high - 1) * step + step / 2);
    } else if (unitMode == 3) {
        // k is the field strength that produces exactly the threshold at the receiver, so
        // subtracting it leaves dB over the threshold. At 100 MHz with a threshold of -107 dBm, 2
        // dBi and 0.5 dB of line loss, k is 8.71, and 20 dBµV/m becomes 11.29. The frequency used
        // is the one in Propagation, so that record must already be filled for the network; the
        // frequency argument only picks the S-unit band.
        const double k = 20 * std::log10(Propagation.Frequency) + 77.21 + set.RxThreshold - set.RxGain + set.RxLineLoss;
        set.LevelLowRel = static_cast<float>(low - k);
        set.LevelHighRel = static_cast<float>(high - k);
    } else {
        set.LevelLowRel = low - set.RxThreshold;
        set.LevelHighRel = high - set.RxThreshold;
    }
    return true;
}

PropagationContext GlobalPropagation() {
    return {Propagation, PathProfile, PathLoss, PathLandCover, AzimuthAB, AzimuthBA, nullptr};
}

int16_t BuildPathProfile(PropagationContext& ctx, float lonA, float latA, float lonB, float latB,
                         ProfileStats* stats) {
    // The program's own arrays are recognised by address. They are cleared before the profile is
    // written and tracked through NotePathArrayUse, while any other buffer is cleaned up at the
    // end by its extent.
    const bool global = &ctx.PathProfile == &PathProfile;
    // A worker's buffer: only what the last profile wrote is cleared, after this profile is written
    // (its samples overwrite the start of that extent).
    const size_t used =
        global ? 0 : ctx.profileExtent ? std::min<size_t>(*ctx.profileExtent, kPathArraySize) : kPathArraySize;
    if (global) ClearPathArrays();
    ProfileStats st;
    st.extremes = stats && stats->extremes;
    st.azimuths = stats ? stats->azimuths : AzimuthFrom::Both;
    // Done before any map check, so the context gets its azimuths even when no profile can be
    // built.
    PositionAzimuths(lonA, latA, lonB, latB, ctx.AzimuthAB, ctx.AzimuthBA, st.azimuths);
    int n = 0;
    // Without a map, or with corners that coincide, the scales below would divide by zero; n then
    // stays 0.
    if (MapHeader.MapSizeKm > 0 && MapCorners.lon2 != MapCorners.lon1 && MapCorners.lat2 != MapCorners.lat3) {
        const float sx = static_cast<float>(ElevGrid.UBoundX()) / (MapCorners.lon2 - MapCorners.lon1);
        const float sy = static_cast<float>(ElevGrid.UBoundY()) / (MapCorners.lat2 - MapCorners.lat3);
        auto toGrid = [&](float lon, float lat, float& x, float& y) {
            float dx = lon - MapCorners.lon1;
            // Takes the short way round the date line: with a west edge at 179° and a point at
            // -179°, dx is -358 and becomes 2.
            if (dx > 180) dx -= 360;
            if (dx < -180) dx += 360;
            x = dx * sx;
            y = (lat - MapCorners.lat3) * sy;
        };
        float xA, yA, xB, yB;
        toGrid(lonA, latA, xA, yA);
        toGrid(lonB, latB, xB, yB);
        const float ubx = static_cast<float>(ElevGrid.UBoundX()), uby = static_cast<float>(ElevGrid.UBoundY());
        // Both ends must lie on the grid. A path that leaves the map gets no profile rather than a
        // shortened one.
        const bool onMap = xA >= 0 && yA >= 0 && xB >= 0 && yB >= 0 && xA <= ubx && xB <= ubx && yA <= uby && yB <= uby;
        if (onMap) {
            st.elevMax = -1000;
            st.elevMin = 9999;
            const double d = std::sqrt(static_cast<double>(xB - xA) * (xB - xA) + static_cast<double>(yB - yA) * (yB - yA));
            // MapSizeKm is spread over the grid's vertical extent, so a distance in cells divided
            // by UBoundY is a share of that size.
            st.distanceKm = ElevGrid.UBoundY() > 0 ? d / ElevGrid.UBoundY() * MapHeader.MapSizeKm : 0;
            // About one interval per grid cell, up to the cap; beyond it the samples simply lie
            // further apart. A distance of 1.4 cells rounds to 1 and is reported as too short,
            // while 1.5 rounds to 2 and is accepted.
            n = static_cast<int>(RoundHalfEven(std::min(d, static_cast<double>(ProfileIntervalCap()))));
            if (n < 2) {
                n = 0;
                st.tooShort = true;
            } else {
                if (global) NotePathArrayUse(4 + static_cast<size_t>(n));
                // Layout handed to the model: element 1 holds the number of intervals, element 2
                // their length in metres, and the n + 1 heights start at element 3. A path of 30
                // km in 600 intervals has 50 m here.
                ctx.PathProfile[2] = st.distanceKm / n * 1000;
                const float stepX = (xB - xA) / n, stepY = (yB - yA) / n;
                double* h = ctx.PathProfile.data() + 3;
                uint8_t* c = ctx.PathLandCover.data() + 3;
                GridElevationLine(xA, yA, stepX, stepY, n, h, c);
                st.voids = GridVoidsOnLine(xA, yA, stepX, stepY, n);
                auto isVoid = [&](int i) {
                    return GridVoidAt(xA + static_cast<float>(i) * stepX, yA + static_cast<float>(i) * stepY);
                };
                st.dataFirst = 0, st.dataLast = n;
                // The program's own profile keeps which samples have no data, for its drawing.
                if (global) {
                    std::fill_n(PathSampleVoid.begin() + 3, static_cast<size_t>(n) + 1, uint8_t{0});
                    if (st.voids > 0)
                        for (int i = 0; i <= n; ++i) PathSampleVoid[3 + static_cast<size_t>(i)] = isVoid(i) ? 1 : 0;
                }
                if (st.voids > 0) {
                    st.voidA = isVoid(0);
                    st.voidB = isVoid(n);
                    while (st.dataFirst <= n && isVoid(st.dataFirst)) ++st.dataFirst;
                    // With no data on the whole line both ends become -1, which also stops the
                    // backward search below from running.
                    if (st.dataFirst > n) st.dataFirst = st.dataLast = -1;
                    while (st.dataLast >= 0 && isVoid(st.dataLast)) --st.dataLast;
                }
                // Clutter heights by class (classes past 15 count as 15), read once: the first
                // read loads the tables (which the model's call copies).
                float clutter[16];
                clutter[0] = GetClutterHeight(0);
                if (st.extremes) {
                    const bool cover = LandcoverOn;
                    if (cover)
                        for (int k = 1; k < 16; ++k) clutter[k] = GetClutterHeight(k);
                    float lo = st.elevMin, hi = st.elevMax;
                    for (int i = 0; i <= n; ++i) {
                        const float e = static_cast<float>(h[i]);
                        if (e < lo) lo = e;
                        // Clutter raises only the maximum; the minimum is bare ground. Without
                        // land cover every sample uses the height of class 0.
                        const float hc = e + clutter[cover ? std::min<int>(c[i], 15) : 0];
                        if (hc > hi) hi = hc;
                    }
                    st.elevMin = lo;
                    st.elevMax = hi;
                }
            }
        }
    }
    if (!global) {
        // Samples 3 .. n + 3 were all written; the rest of the old extent goes back to zero.
        const size_t kept = n > 0 ? 4 + static_cast<size_t>(n) : 0;
        if (used > 0) ctx.PathProfile[0] = 0;
        std::fill_n(ctx.PathLandCover.begin(), std::min<size_t>(3, used), uint8_t{0});
        if (used > kept) {
            std::fill_n(ctx.PathProfile.begin() + static_cast<std::ptrdiff_t>(kept), used - kept, 0.0);
            std::fill_n(ctx.PathLandCover.begin() + static_cast<std::ptrdiff_t>(kept), used - kept, uint8_t{0});
        }
    }
    // Written after the clearing above, which would otherwise wipe the count. Zero marks an empty
    // profile for later readers.
    ctx.PathProfile[1] = n;
    if (!global && ctx.profileExtent) *ctx.profileExtent = n > 0 ? 4 + static_cast<size_t>(n) : 3;
    if (stats) *stats = st;
    return static_cast<int16_t>(n);
}

int16_t BuildPathProfile(int16_t a, int16_t b) {
    // Reset first, so that units outside the table leave an empty result and not the figures of
    // the previous pair.
    PathElevMin = 0;
    PathElevMax = 0;
    PathDistanceKm = 0;
    PathVoidSamples = 0;
    if (!ValidUnit(a) || !ValidUnit(b)) {
        ClearPathArrays();
        PathProfile[1] = 0;
        return 0;
    }
    // The context holds references, so the call below writes straight into the global arrays and
    // azimuths; only the statistics have to be copied out afterwards.
    PropagationContext ctx = GlobalPropagation();
    ProfileStats st;
    const int16_t n = BuildPathProfile(ctx, Units[a].Lon, Units[a].Lat, Units[b].Lon, Units[b].Lat, &st);
    PathElevMin = st.elevMin;
    PathElevMax = st.elevMax;
    PathDistanceKm = st.distanceKm;
    PathVoidSamples = st.voids;
    return n;
}

double ProfileRayAngle(const PropagationContext& ctx, int16_t i, bool reverse) {
    return vantrel::ProfileRayAngle(i, reverse, ctx.PathProfile.data(), ctx.PathProfile.size(),
                                    ctx.Propagation.HeightA, ctx.Propagation.HeightB);
}

double ProfileRayAngle(int16_t i, bool reverse) { return ProfileRayAngle(GlobalPropagation(), i, reverse); }

void ProfileRayAngles(const PropagationContext& ctx, int16_t i, double& forward, double& reverse) {
    vantrel::ProfileRayAngles(i, ctx.PathProfile.data(), ctx.PathProfile.size(), ctx.Propagation.HeightA,
                              ctx.Propagation.HeightB, forward, reverse);
}

void SetLRnewOverride(LRnewFunction fn) { g_lrnewOverride = fn; }

LRnewFunction LRnewEntry() {
    if (g_lrnewOverride) return g_lrnewOverride;
    return reinterpret_cast<LRnewFunction>(Support().Entry("LRnew"));
}

namespace {

bool g_lastLinkRefused = false;

std::set<int32_t>& ToldRefusals() {
    static std::set<int32_t> told;
    return told;
}
int g_modelProblems = 0;
int g_refusalsTask = -1;  // the top-level task the told refusals belong to

// Tells, once per long task (or opening of the link window) for each model error code, why the
// model gave no loss.
void TellModelRefusal(int32_t code) {
    // A new top-level task starts with nothing told. Within one task, 200 points refused with the
    // same code show a single message.
    if (g_refusalsTask != TopLevelTaskSerial()) {
        ToldRefusals().clear();
        g_refusalsTask = TopLevelTaskSerial();
    }
    if (!ToldRefusals().insert(code).second) return;
    std::string why;
    if (code == itm::kErrFrequency)
        why = L("Frequência fora da faixa 20–20000 MHz do modelo");
    else if (code == itm::kErrHeightTx || code == itm::kErrHeightRx)
        why = L("Altura de antena fora da faixa 0,5–3000 m");
    else
        why = L("Erro de DLL") + "\r" + L("Impossível calcular.") + " (" + std::to_string(code) + ")";
    LangMsgBox(why, mb::Exclamation | mb::OKOnly);
}

}  // namespace

bool LastLinkRefused() { return g_lastLinkRefused; }

void ResetModelRefusalNotices() { ToldRefusals().clear(); }

int ModelProblemCount() { return g_modelProblems; }

// Sets the options, calls the model through entry and turns its loss into a margin. The record is
// both input and output, so the context afterwards holds the details of this computation.
double ComputeLinkMargin(PropagationContext& ctx, int16_t net, int16_t perPointOff, LRnewFunction entry,
                         ModelOutcome& outcome) {
    PropagationRecord& rec = ctx.Propagation;
    outcome = ModelOutcome{};
    rec.PointMode = perPointOff > 0 ? static_cast<int32_t>(RoundHalfEven(ctx.PathProfile[1])) : 0;
    rec.UrbanLoss = 0;
    rec.ForestLoss = 0;
    // A loss of 1000 dB keeps a failed point far below any usable margin: with system gains of 146
    // and 140 dB the result is -860.
    auto fail = [&] {
        outcome.failed = true;
        rec.Loss = 1000;
        return std::min(SystemGainAB, SystemGainBA) - rec.Loss;
    };
    const int k = rec.StatMode / 100;
    if (k == 1 || k == 2) {
        // Returns before the heights are shifted below, so there is nothing to undo on this path.
        if (net < 1 || net >= static_cast<int>(NetUrbanTree.size())) return fail();
        (k == 1 ? rec.UrbanLoss : rec.ForestLoss) = NetUrbanTree[net];
    }
    rec.LandCoverK = LandCoverK;
    rec.LandCoverM = LandCoverM;
    rec.LandCoverX = LandCoverX;
    rec.LandCoverY = LandCoverY;
    rec.TwoRayMode = TwoRayMode;
    const bool fixed = FixedElevThreshold > 0;
    if (fixed) {
        // Adding 100000 marks a height as an altitude for the model. With a threshold of 1000, a
        // height of 1500 goes in as 101500 and is brought back to 1500 after the call. The
        // comparison is made in float to match the threshold's type.
        if (static_cast<float>(rec.HeightA) >= FixedElevThreshold) rec.HeightA += 100000;
        if (static_cast<float>(rec.HeightB) >= FixedElevThreshold) rec.HeightB += 100000;
    }
    if (entry) {
        rec.Reserved208 = 0;  // the library writes its code here
        auto block = PackPropagation(rec);
        // The clutter tables are read-only for the library; it gets copies.
        std::array<double, 16> heights = ClutterHeight, densities = ClutterDensity;
        entry(ctx.PathProfile.data(), ctx.PathLoss.data(), heights.data(), densities.data(), ctx.PathLandCover.data(),
              block.data());
        // The whole record is replaced by what the library left in the block, shifted heights
        // included, which is why they are restored after this line. The call's return value is not
        // used; success is read from Reserved208.
        rec = UnpackPropagation(block.data());
    }
    if (fixed) {
        if (rec.HeightA > 99999) rec.HeightA -= 100000;
        if (rec.HeightB > 99999) rec.HeightB -= 100000;
    }
    // Checked only after the heights are back, so a missing entry does not leave shifted heights
    // in the record.
    if (!entry) return fail();
    // The model's own refusal of the inputs (frequency or height out of its range): no loss.
    if (!itm::Succeeded(rec.Reserved208)) {
        outcome.refusal = rec.Reserved208;
        rec.Loss = 1000;
    }
    return std::min(SystemGainAB, SystemGainBA) - rec.Loss;
}

void TellModelOutcome(const ModelOutcome& outcome) {
    // Counts every occurrence, including refusals whose message is held back as already told.
    if (outcome.failed || outcome.refusal != 0) ++g_modelProblems;
    if (outcome.failed)
        LangMsgBox(L("Erro de DLL") + "\r" + L("Impossível calcular."), mb::Exclamation | mb::OKOnly);
    else if (outcome.refusal != 0)
        TellModelRefusal(outcome.refusal);
}

// The unit arguments are unused: the margin belongs to whatever pair the last profile and budget
// were made for.
double ComputeLinkMargin(int16_t, int16_t, int16_t net, int16_t perPointOff) {
    PropagationContext ctx = GlobalPropagation();
    ModelOutcome outcome;
    const double margin = ComputeLinkMargin(ctx, net, perPointOff, LRnewEntry(), outcome);
    g_lastLinkRefused = outcome.refusal != 0;
    TellModelOutcome(outcome);
    return margin;
}

}  // namespace vantrel
