// The interference coverage engine: both transmitters' levels per cell on worker threads, the
// decision table, painting in row order, antenna patterns and the keep question. Paints into a
// picture window's box and asks the keep question, so it works with widgets.
#include "coverage/interference.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/busy.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "coverage/covcells.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "geo/georef.h"
#include "geo/grids.h"
#include "link/linkbudget.h"
#include "link/pointlink.h"
#include "link/propagation.h"
#include "network/antenna.h"
#include "network/moveunit.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/antpattern.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "toolkit/picturebox.h"

namespace vantrel {

// Reset at the start of each run. The cell count is added up in rowDone from the parts' own
// counters, so the workers never write here.
InterferenceRunStats LastInterferenceStats;

namespace {

constexpr double kLightMPerS = 299792458;  // speed of light, m/s
constexpr double kDegRad = 0.017453292519943278;

// One transmitter as every thread reads it.
struct Transmitter {
    int16_t unit = 0;
    float lon = 0, lat = 0, elevM = 0;
    float aztDeg = 0, elvDeg = 0;
    int16_t slot = 0;
    float nominalGainDb = 0;
    double rtM = 0;          // earth radius + ground elevation + antenna height, m
    double delayOffsetM = 0; // activation delay in metres of light travel
    PropagationRecord record;  // the link budget's inputs, HeightA the antenna height in the network
    bool drawPattern = false;
};

// Filled in completely before the cells are computed and only read from then on, which lets the
// workers share it without a lock.
struct RunInputs {
    Transmitter tx[2];
    int16_t net = 0;
    LRnewFunction entry = nullptr;
    double radiusM = 0, dMaxM = 0;
    float sMinDb = 0, minSiDb = 0;
    bool delayTest = false;
    // Last column and row index; -1 means there is none.
    int cmax = -1, rmax = -1, cell = 1;
    CellSelection sel;
    PictureGeoref georef;
    // Pixel position of the middle of cell i: with cells of 4 pixels, cell 2 spans 8 to 12 and its
    // centre is 10.
    double Centre(int i) const { return static_cast<double>(i) * cell + cell * 0.5; }
};

// Level (dB over the mobile's threshold) and path (m) of one transmitter toward a position; false
// when no terrain profile could be built, or (noData set) the profile rests on map cells without
// data: no level.
bool Reach(const RunInputs& in, const Transmitter& t, float lon, float lat, PropagationBuffers& buf, float& level,
           double& path, ModelOutcome& outcome, bool& noData) {
    PropagationContext ctx = buf.Context();
    // A fresh copy for every call: nothing from the previous cell carries over, and the
    // transmitter's shared record stays unchanged.
    buf.Propagation = t.record;
    ProfileStats st;
    st.extremes = false;
    const int16_t n = BuildPathProfile(ctx, t.lon, t.lat, lon, lat, &st);
    if (n < 1) return false;
    // The transmitter's own sample gives way to its ground (below): the others decide.
    if (VoidsRefuseLevel(st.voids - (st.voidA ? 1 : 0))) {
        noData = true;
        return false;
    }
    // In the profile, [1] is the number of intervals, [2] their length, and the ground samples
    // start at [3]. The transmitter's own elevation must be in place before the ray angle and the
    // margin are worked out.
    buf.PathProfile[3] = t.elevM;
    const double el = ProfileRayAngle(ctx, static_cast<int16_t>(RoundHalfEven(buf.PathProfile[1])), false);
    ModelOutcome o;
    ComputeLinkMargin(ctx, in.net, 1, in.entry, o);
    if (o.failed) outcome.failed = true;
    // The first refusal is kept and a failure is never cleared, so one outcome can gather all the
    // cells of a part.
    if (o.refusal != 0 && outcome.refusal == 0) outcome.refusal = o.refusal;
    const double g = AntennaGain(static_cast<float>(buf.AzimuthAB), static_cast<float>(el), t.aztDeg, t.elvDeg, t.slot);
    // For example, a nominal gain of 150 dB, a loss of 140 dB and an antenna gain of -3 dB leave a
    // level of 7 dB.
    level = static_cast<float>(t.nominalGainDb - buf.Propagation.Loss + g);
    if (in.delayTest) {
        const double intervals = buf.PathProfile[1];
        // Index of the far end's ground sample: 200 intervals put it at 203. The clamp keeps the
        // index inside the array.
        const auto last = static_cast<size_t>(std::clamp(RoundHalfEven(intervals) + 3, 3.0, kPathArraySize - 1.0));
        const double rr = in.radiusM + buf.PathProfile[last] + buf.Propagation.HeightB;
        const double theta = intervals * buf.PathProfile[2] / in.radiusM;
        // Law of cosines on the two radii from the earth's centre and the angle between them: the
        // straight distance between the antennas. The activation delay is added as extra metres.
        // Without the delay test path stays as the caller set it, and the decision does not look
        // at it then.
        path = std::sqrt(t.rtM * t.rtM + rr * rr - 2 * t.rtM * rr * std::cos(theta)) + t.delayOffsetM;
    }
    return true;
}

}  // namespace

// Without a delay limit, transmitter 1 is the wanted one and 2 the interferer. With a limit either
// may serve, so the size of the difference counts and not its sign. Levels 4 and 14 with a
// required 9 dB are insufficient in the first case (-10) and sufficient in the second, if the
// threshold is 4 or lower.
InterferenceCell DecideInterferenceCell(float level1Db, float level2Db, double path1M, double path2M, float sMinDb,
                                        float minSiDb, double dMaxM) {
    const float si = level1Db - level2Db;
    if (!(dMaxM > 0)) {
        if (level1Db < sMinDb) return InterferenceCell::Untouched;
        return si >= minSiDb ? InterferenceCell::Sufficient : InterferenceCell::Insufficient;
    }
    if (level1Db < sMinDb && level2Db < sMinDb) return InterferenceCell::Untouched;
    if (std::fabs(si) >= minSiDb) return InterferenceCell::Sufficient;
    // Reached only when the levels are too close together. Paths of 30 and 20 km with a limit of 6
    // km are insufficient; 23 and 20 km are accepted.
    if (std::fabs(path1M - path2M) > dMaxM) return InterferenceCell::Insufficient;
    return InterferenceCell::DelayAccepted;
}

// Runs on the thread that owns the widgets: it checks and gathers the inputs, has the cells
// computed, paints them row by row and asks whether to keep the result. It returns true when the
// run reached its end without a stop or failure, whatever the answer to the keep question.
bool InterferenceCoverage() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    LastInterferenceStats = InterferenceRunStats{};
    const int16_t tx1 = LinkUnitA, tx2 = InterferingUnit, mobile = LinkUnitB, net = LinkNet;
    // Unit and network numbers start at 1; entry 0 is not a valid choice.
    auto validUnit = [](int16_t u) { return u >= 1 && static_cast<size_t>(u) < Units.size(); };
    if (!validUnit(tx1) || !validUnit(tx2) || !validUnit(mobile) || net < 1 || static_cast<size_t>(net) >= Nets.size())
        return false;
    // A QPointer turns null when its object is destroyed. Window events run at several points
    // below and the user may close the picture there, so it is tested again after them.
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic || !pic->Picture1 || (pic->Pictype != 1 && pic->Pictype != 2)) return false;
    if (RefuseUnitWithoutGround(tx1) || RefuseUnitWithoutGround(tx2)) return false;

    // Preparation 1 to 3.
    RunInputs in;
    const double phi = static_cast<double>(MapHeader.MapCenterLat) * kDegRad;
    // Radius of the ellipsoid at the latitude of the map's centre: EllipsoidA at the equator,
    // EllipsoidB at a pole. One radius serves the whole map.
    in.radiusM = 1 / std::sqrt(std::pow(std::sin(phi) / EllipsoidB, 2) + std::pow(std::cos(phi) / EllipsoidA, 2));
    // The delay limit becomes a path difference, so paths can be compared in metres: one
    // microsecond is about 300 m.
    in.dMaxM = static_cast<double>(IntfMaxDelay) * kLightMPerS;
    in.delayTest = IntfMaxDelay > 0;
    const int16_t units[2] = {tx1, tx2};
    const float delays[2] = {IntfTxDelay1, IntfTxDelay2};
    for (int k = 0; k < 2; ++k) {
        Transmitter& t = in.tx[k];
        const size_t u = static_cast<size_t>(units[k]);
        t.unit = units[k];
        t.lon = Units[u].Lon;
        t.lat = Units[u].Lat;
        t.elevM = Units[u].Elev;
        t.aztDeg = u < UnitCombAntAzt.size() ? UnitCombAntAzt[u] : 0.0f;
        t.elvDeg = u < UnitCombAntElv.size() ? UnitCombAntElv[u] : 0.0f;
        t.delayOffsetM = static_cast<double>(delays[k]) * kLightMPerS;
        float x = 0, y = 0, elev = 0;
        uint8_t cls = 0;
        // Only the success matters here: a transmitter off the grid ends the run before anything
        // is painted.
        if (!LatLonToGridCell(t.lon, t.lat, x, y, elev, 0, cls)) return false;
        // Patterns are loaded here, ahead of the workers, which get just the slot number.
        t.slot = LoadAntennaPattern(u < UnitCombAnt.size() ? UnitCombAnt[u] : std::string());
        t.drawPattern = u < UnitCombFlags.size() && (UnitCombFlags[u] & 2) != 0;
    }
    // 4 and 5.
    SavedMapDrawMode = MapHeader.MapDrawMode;
    BringPictureToFront(*pic);
    in.sel = PictureSelection(*pic, CovSelectionOnly != 0);
    const NetDrawingHold netDrawing;  // the network drawing, given back when the coverage ends
    AskGreyMap();
    // The current picture is read again, since it may no longer be the one found above. Everything
    // from here on uses this one.
    pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return false;
    // Remembers which picture was painted, to compare with the current one after the keep
    // question.
    QPointer<frmPic> source = pic;
    QPointer<PictureBox> box = pic->Picture1;
    // 6.
    const TaskBegin begun = BeginTask(11);
    // Up to here a plain return is enough. Once the task has begun and the pen is set, the code
    // must reach the end of the function, where both are undone; that is why problems below are
    // thrown and caught.
    if (begun.refused()) return false;
    SetCellPen(*box, (CovOptions & covopt::Solid) != 0);

    bool failed = false, finished = false;
    try {
        // 7.
        in.cell = CombCellSize;
        if (in.cell <= 0) throw std::range_error("cell size");
        // Rounded, so a cell cut by the edge counts if more than half of it shows: 803 pixels in
        // cells of 4 give 200.75, hence 201 columns and cmax = 200.
        in.cmax = static_cast<int>(RoundHalfEven(static_cast<double>(box->PixelWidth()) / in.cell)) - 1;
        in.rmax = static_cast<int>(RoundHalfEven(static_cast<double>(box->PixelHeight()) / in.cell)) - 1;
        DoEvents();
        // 8 and 9.
        for (Transmitter& t : in.tx) {
            // The results land in the globals Propagation and NominalSystemGainAB. They must be
            // copied before the next turn overwrites them with the other transmitter's.
            SetLinkBudget(t.unit, mobile, net);
            t.nominalGainDb = static_cast<float>(NominalSystemGainAB);
            t.record = Propagation;
            t.record.HeightA = MemberAntennaHeight(net, t.unit);
            t.rtM = in.radiusM + t.elevM + Propagation.HeightA;
        }
        PlotThresholdSet th;
        // Must follow the loop above, because it takes the frequency from the global Propagation.
        if (!ConvertPlotThresholds(th, tx1, mobile, net, Plot.ThresholdMode, 1, 0, CovLevelLow, CovLevelHigh,
                                   static_cast<float>(Propagation.Frequency)))
            throw std::range_error("thresholds");
        in.sMinDb = th.LevelLowRel;
        in.minSiDb = IntfMinSI;
        in.net = net;
        in.entry = LRnewEntry();
        in.georef = pic->Georef();
        GetClutterHeight(0);  // the clutter tables are read before any worker starts
        // 10.
        TaskTotal = static_cast<float>(in.rmax);

        const int columns = in.cmax + 1, rows = in.rmax + 1;
        // One byte a cell, 0 meaning nothing to paint. Separate bytes can be written by different
        // threads at the same time without a lock, which packed bits could not.
        std::vector<uint8_t> decided(static_cast<size_t>(std::max(0, columns)) * static_cast<size_t>(std::max(0, rows)),
                                     0);
        // Rows are computed in parts, each with its own outcome and count.
        const int parts = CellRowParts(std::max(0, columns));
        std::vector<ModelOutcome> partOutcome(static_cast<size_t>(std::max(0, rows)) * static_cast<size_t>(parts));
        std::vector<int32_t> partCells(partOutcome.size(), 0);
        std::vector<int64_t> partVoids(partOutcome.size(), 0);
        int64_t voidCells = 0;
        bool toldFailure = false, stopped = false, pictureGone = false;
        // Computes one part of row r. It writes only the outcome and counters of its own (row,
        // part) entry and the cells of its own column span, so parts never touch each other's
        // results. It must not touch widgets.
        auto compute = [&](int r, int part, CellScratch& scratch) {
            const size_t k = static_cast<size_t>(r) * static_cast<size_t>(parts) + static_cast<size_t>(part);
            ModelOutcome& outcome = partOutcome[k];
            outcome = ModelOutcome{};
            partCells[k] = 0;
            partVoids[k] = 0;
            const double yc = in.Centre(r);
            // Leaving early is fine because the entry's counters have just been cleared and the
            // cells are still 0.
            if (in.sel.OutsideY(yc)) return;
            uint8_t* row = decided.data() + static_cast<size_t>(r) * static_cast<size_t>(columns);
            int c0 = 0, c1 = 0;
            CellRowPart(columns, parts, part, c0, c1);
            for (int c = c0; c < c1; ++c) {
                const double xc = in.Centre(c);
                if (in.sel.OutsideX(xc)) continue;
                float lon = 0, lat = 0;
                if (!PixelToLatLon(in.georef, static_cast<float>(xc), static_cast<float>(yc), lon, lat)) continue;
                float level[2] = {0, 0};
                double path[2] = {0, 0};
                bool reached = true, noData = false;
                // Stops at the first transmitter that gives no level: a decision needs both, so
                // the second profile would be wasted work.
                for (int t = 0; t < 2 && reached; ++t)
                    reached = Reach(in, in.tx[t], lon, lat, scratch.buf, level[t], path[t], outcome, noData);
                // Counts every cell that was tried, including those left without a level.
                ++partCells[k];
                // A cell without a profile to either transmitter stays untouched; one whose profile
                // rests on cells without data too, counted.
                if (noData) ++partVoids[k];
                if (!reached) continue;
                row[c] = static_cast<uint8_t>(
                    DecideInterferenceCell(level[0], level[1], path[0], path[1], in.sMinDb, in.minSiDb, in.dMaxM));
            }
        };
        // Indexed by the stored decision, so the order must follow the values of InterferenceCell.
        // Entry 0 is never painted.
        const uint32_t colours[4] = {0, static_cast<uint32_t>(Plot.ColorArea), static_cast<uint32_t>(IntfFailColor),
                                     static_cast<uint32_t>(IntfDelayOkColor)};
        // Takes over a computed row: adds up its parts, reports model problems, paints it and lets
        // window events through. Returning false ends the run.
        auto rowDone = [&](int r) {
            // Events handled after the previous row may have closed the picture.
            if (!box) {
                pictureGone = true;
                return false;
            }
            const size_t first = static_cast<size_t>(r) * static_cast<size_t>(parts);
            for (int part = 0; part < parts; ++part) {
                LastInterferenceStats.cells += partCells[first + static_cast<size_t>(part)];
                voidCells += partVoids[first + static_cast<size_t>(part)];
            }
            const ModelOutcome o = MergedRowOutcome(partOutcome, first, parts);
            // A model failure is told once in a run, while a refusal is passed on for every row
            // that has one.
            if (o.failed && !toldFailure) {
                toldFailure = true;
                TellModelOutcome(o);
            } else if (o.refusal != 0) {
                TellModelOutcome(o);
            }
            if (!in.sel.OutsideY(in.Centre(r))) {
                const uint8_t* row = decided.data() + static_cast<size_t>(r) * static_cast<size_t>(columns);
                const double y0 = static_cast<double>(r) * in.cell;
                for (int c = 0; c < columns; ++c) {
                    if (row[c] != 0) {
                        const double x0 = static_cast<double>(c) * in.cell;
                        box->Line(x0, y0, x0 + in.cell, y0 + in.cell, colours[row[c]], lineflag::BoxFilled);
                    }
                    JobYield(false);
                }
            }
            SetProgress(r);
            DoEvents();
            // Tested right after the events, since this is where a stop by the user shows:
            // BusyState has gone to 0.
            if (BusyState == 0) {
                stopped = true;
                return false;
            }
            return true;
        };
        const CellRunOutcome ran = RunCellRowParts(rows, parts, compute, rowDone);
        LastInterferenceStats.paintSeconds = ran.doneSeconds;
        // A lost picture or a failed worker goes straight to the clean-up, without the keep
        // question. A stop by the user is no error; it skips the block below and leaves finished
        // false.
        if (ran.failed || pictureGone) throw std::runtime_error("cells");
        if (!stopped) {
            // 15 to 17.
            SetProgress(in.rmax);
            DoEvents();
            if (!box || !pic) throw std::runtime_error("picture closed");
            // Drawn after the last row so that the cells cannot paint over the patterns.
            for (const Transmitter& t : in.tx)
                if (t.drawPattern)
                    DrawAntennaPattern(*box, t.unit,
                                       static_cast<size_t>(t.unit) < UnitCombAnt.size() ? UnitCombAnt[t.unit] : "",
                                       static_cast<size_t>(t.unit) < UnitCombAntAzt.size() ? UnitCombAntAzt[t.unit] : 0,
                                       !(CovOptions & covopt::NoPatternDisc), !(CovOptions & covopt::SmallPattern));
            DoEvents();
            // The box is tested again after the events. If it is gone, the result counts as not
            // kept and the map's draw mode goes back to the one saved before the run.
            if (box && KeepResult(*box, L("cobertura interferente"))) {
                if (CurrentPicture) CurrentPicture->DimSig(0, 0, 0);
            } else {
                MapHeader.MapDrawMode = SavedMapDrawMode;
                if (CurrentPicture && CurrentPicture.data() != source.data()) CurrentPicture->DimSig(0, 0, 0);
            }
            // Read after the question, so a stop during it still makes the run unfinished. The
            // count of cells without data is told only for a finished run.
            finished = BusyState != 0;
            if (finished) TellCoverageVoids(voidCells);
        }
    } catch (const std::exception&) {
        // The exception goes no further; the caller sees only the false result.
        failed = true;
    }
    // 18: the mobile was never moved; the pen back; the task ends.
    if (box) ResetCellPen(*box);
    const bool result = finished && !failed;
    // Only a task begun by this call is ended here.
    if (begun.started()) EndTask();
    LastInterferenceStats.totalSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}

}  // namespace vantrel
