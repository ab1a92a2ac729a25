// The cartesian coverage engine: per fixed unit a pass over the cells (computed on worker threads,
// merged and painted in row order), frames, the combined painting, the covered area, the signal
// layer and the coverage data file. Paints into a picture window's box and asks the keep question,
// so it works with widgets.
#include "coverage/cartesian.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "core/busy.h"
#include "core/dialogs.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "coverage/covbounds.h"
#include "coverage/covcells.h"
#include "coverage/covcolors.h"
#include "coverage/covdata.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "coverage/polar.h"
#include "geo/georef.h"
#include "link/linkbudget.h"
#include "link/pointlink.h"
#include "link/propagation.h"
#include "link/smeter.h"
#include "network/antenna.h"
#include "network/moveunit.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/legend.h"
#include "pictures/netoverlays.h"
#include "pictures/piclayout.h"
#include "pictures/picsave.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "toolkit/picturebox.h"

namespace vantrel {

// Computes and paints the coverage that a set of fixed units gives to one mobile over the cells of
// a picture. CombinedCoverage checks the run, then for each fixed unit sets the loss limits and
// lets worker threads fill UnitGrid through ComputeRow; each finished row is merged into the
// combined grids and painted. A last pass paints the combined result and counts the covered area,
// and a data file may follow. Cell values are tenths of a dB of loss relative to the unit's lower
// bound, so smaller is stronger. BusyState at zero means stop, and is tested after events have
// run.
CartesianGrids LastCartesianGrids;
CartesianRunStats LastCartesianStats;

namespace {

constexpr int kSolidPen = 0, kNullPen = 5;
constexpr uint32_t kGreen = 0x00FF00, kYellow = 0x00FFFF, kRed = 0x0000FF;
// The marks lie above every computed value, which ComputeRow caps at kWeakest. The merge relies on
// this order: a grid filled with kNoValue loses to the first real value in a plain less-than test,
// and a test for kNoProfile or more picks out the cells that hold neither a value nor the void
// mark.
constexpr int16_t kNoValue = 20000, kNoProfile = 19999;
// A cell whose profile from a unit rests on map cells without data: no level, left unpainted (once
// one unit's profile to it is refused, the best or the sum of the others is not the cell's).
constexpr int16_t kVoidProfile = 19998;
// Largest cell value kept: anything weaker still reads as a value below the no-value marks.
constexpr int32_t kWeakest = 18999, kStrongest = -32768;
// Degrees to radians as the range test of the maximum range takes it.
constexpr double kRangeK = 0.017453292519943278;

// What one fixed unit's pass reads on every thread.
struct UnitPass {
    int16_t unit = 0;
    int16_t net = 0;
    float lonU = 0, latU = 0, elevU = 0;
    float aztDeg = 0, elvDeg = 0;
    int16_t slot = 0;
    // A copy of the global Propagation taken once the unit's link budget is set. ComputeRow copies
    // it again for each cell, so that no cell starts from what the model left behind for the one
    // before.
    PropagationRecord record;
    LRnewFunction entry = nullptr;
    int32_t lowLossLimit = 0;
    bool maxRange = false;
    float dMaxKm = 0;
};

// What the whole run reads on every thread.
struct GridGeometry {
    // W and H are the last column and row index, not counts: loops run up to and including them,
    // and a row has W + 1 cells.
    int W = 0, H = 0, cell = 1;
    CellSelection sel;
    PictureGeoref georef;
    // Cell corner and the computed position (the centre, or the pixel itself for cell 1).
    double Corner(int i) const { return static_cast<double>(i) * cell; }
    double Centre(int i) const { return cell > 1 ? Corner(i) + cell / 2.0 : static_cast<double>(i); }
};

// The colour rules of one painting: the limits and budget of the unit they belong to.
struct PaintRules {
    int32_t low = 0, high = 0;       // LowLossLimit, HighLossLimit (tenths of a dB)
    double nominalGain = 0;          // NominalSystemGainAB of that unit (dB)
    float rxThreshold = 0;           // dBm
    float frequencyMHz = 0;
    int16_t unitCode = 1;
    bool rainbow = false;
    bool networkStyle = false;
    bool upper = false;
    bool solid = false;
};

// Colour index of the rainbow scale for a cell value v (tenths of a dB below the lower bound).
int RainbowIndexOf(const PaintRules& r, int32_t v) {
    // The lowest colour is for levels under the lower bound and the highest for those at the upper
    // bound or beyond, which leaves N - 2 steps between them. The clamp keeps at least one such
    // step.
    const int N = std::clamp<int>(RainbowColorCount, 3, 12);
    double index = 0;
    if (r.unitCode == 0) {
        // S units do not follow the loss in a straight line, so the cell value is first turned
        // back into a level in dB and then into an S value. The scale runs between the S bounds:
        // lo gives index 1 and hi gives N - 1.
        const double level = r.nominalGain - (static_cast<double>(v) + r.low) / 10;
        const int16_t s = SUnitValue(static_cast<float>(level + r.rxThreshold), static_cast<float>(level), r.frequencyMHz);
        const double lo = CombBounds[0], hi = CombBounds[4];
        if (s == 0) index = 0;
        else if (hi != lo) index = (s - lo) / (hi - lo) * (N - 2) + 1;
        else index = s >= lo ? N - 1 : 0;
    } else {
        const double span = static_cast<double>(r.high) - r.low;
        // Span is negative when the upper bound is the stronger one, and so is v above the lower
        // bound. With low 1200, high 800, N 12 and v -100, the result is -100 / -400 * 10 + 1 =
        // 3.5, floored to 3. With v 1 it falls just under 1 and becomes 0, the colour below the
        // bound.
        if (span != 0) index = std::floor(v / span * (N - 2) + 1);
        else index = v <= 0 ? N - 1 : 0;
    }
    // This comes before the conversion to int, which is undefined for a value that is not finite.
    if (!std::isfinite(index)) index = 0;
    return static_cast<int>(RoundHalfEven(std::max(0.0, std::min<double>(N - 1, index))));
}

// The colour of a cell of one unit's pass (or of the combined grid outside best station): false
// when it is not painted. covered tells whether the final count takes it as covered.
bool CellColour(const PaintRules& r, int32_t v, uint32_t& colour, bool& covered) {
    // Adding the limit gives the loss itself in tenths of a dB. It is done in 64 bits because
    // LossLimit lets the limit reach two thousand million.
    const int64_t cellLoss = static_cast<int64_t>(v) + r.low;
    if (r.networkStyle) {
        // With low 1200 and high 800, a loss of 700 is green, 1000 yellow and 1200 red. The top
        // bit of each NetStyle byte only switches the painting of its colour: covered is set
        // before it is looked at, so a colour switched off still counts in the area.
        if (cellLoss <= r.high) {
            colour = kGreen;
            covered = true;
            return (NetStyle[2] & 0x80) != 0;
        }
        if (cellLoss < r.low) {
            colour = kYellow;
            covered = true;
            return (NetStyle[1] & 0x80) != 0;
        }
        colour = kRed;
        covered = false;
        return (NetStyle[0] & 0x80) != 0;
    }
    if (r.rainbow) {
        const int index = RainbowIndexOf(r, v);
        // Covered is settled before the two returns below, so a cell that the upper bound leaves
        // unpainted still counts in the area in this style.
        covered = index >= 1;
        if (r.upper && cellLoss <= r.high) return false;
        if (r.solid && index < 1) return false;
        colour = static_cast<uint32_t>(RainbowColors[static_cast<size_t>(index)]);
        return true;
    }
    covered = !(cellLoss > r.low || (r.upper && cellLoss <= r.high));
    colour = static_cast<uint32_t>(CombColor[0]);
    return covered;
}

void PaintBox(PictureBox& b, double x, double y, int cell, uint32_t colour) {
    b.Line(x, y, x + cell, y + cell, colour, lineflag::BoxFilled);
}

// Computes columns i0 .. i1 - 1 of one row of a unit's pass into grid (its UnitGrid): 20000 for a
// cell not computed, 19999 without a terrain profile, 19998 over a profile resting on cells without
// data (no level), else the value. outcome keeps what the model met.
void ComputeRow(const GridGeometry& g, const UnitPass& p, int j, int i0, int i1, CellScratch& scratch,
                SigGridArray& grid, ModelOutcome& outcome, int64_t& computed, int64_t& voids) {
    // Outcome and voids start afresh here, but computed is only added to, so the caller has to
    // clear it. A cell skipped below is not written at all and keeps the kNoValue that the caller
    // filled in before the pass.
    outcome = ModelOutcome{};
    voids = 0;
    const double yc = g.Centre(j);
    if (g.sel.OutsideY(yc)) return;
    PropagationBuffers& buf = scratch.buf;
    PropagationContext ctx = buf.Context();
    // The range test treats the surroundings of the unit as flat: differences in longitude are
    // shrunk by the cosine of the unit's own latitude, worked out once for the row.
    const double cosLat = std::cos(p.latU * kRangeK);
    for (int i = i0; i < i1; ++i) {
        const double xc = g.Centre(i);
        if (g.sel.OutsideX(xc)) continue;
        float lon = 0, lat = 0;
        if (!PixelToLatLon(g.georef, static_cast<float>(xc), static_cast<float>(yc), lon, lat)) continue;
        if (p.maxRange) {
            const double dLat = static_cast<double>(lat) - p.latU, dLon = (static_cast<double>(lon) - p.lonU) * cosLat;
            // Degrees become radians and then kilometres. A cell one degree due north of the unit
            // gives 0.0174533 * 6367, about 111.1 km, and is skipped when the maximum range is 100
            // km.
            const float d = static_cast<float>(std::sqrt(dLat * dLat + dLon * dLon) * kRangeK * 6367);
            if (d > p.dMaxKm) continue;
        }
        ++computed;
        buf.Propagation = p.record;
        ProfileStats st;
        st.extremes = false;
        const int16_t n = BuildPathProfile(ctx, p.lonU, p.latU, lon, lat, &st);
        if (n <= 0) {
            grid.At(i, j) = kNoProfile;
            continue;
        }
        // The unit's own sample gives way to its ground (below): the others decide.
        if (VoidsRefuseLevel(st.voids - (st.voidA ? 1 : 0))) {
            grid.At(i, j) = kVoidProfile;  // no level over map cells without data
            ++voids;
            continue;
        }
        // The unit's stored ground height replaces the first sample of the profile. This has to
        // precede both the ray angle and the link margin, which work from the same buffers.
        buf.PathProfile[3] = p.elevU;
        const double angle =
            ProfileRayAngle(ctx, static_cast<int16_t>(RoundHalfEven(buf.PathProfile[1])), false);
        ModelOutcome o;
        ComputeLinkMargin(ctx, p.net, 1, p.entry, o);
        // The first refusal met in these columns is the one kept, and a failure stays set whatever
        // later cells give.
        if (o.failed && !outcome.failed) outcome.failed = true;
        if (o.refusal != 0 && outcome.refusal == 0) outcome.refusal = o.refusal;
        const double gain = AntennaGain(static_cast<float>(buf.AzimuthAB), static_cast<float>(angle), p.aztDeg,
                                        p.elvDeg, p.slot);
        // The antenna gain lowers the loss, and the result is held in tenths. A loss of 132.46 dB
        // with 5 dB of gain gives 1275; against a low limit of 1300 the cell gets -25, which is
        // 2.5 dB better than the lower bound.
        const double cellLoss = RoundHalfEven((buf.Propagation.Loss - gain) * 10);
        double v = RoundHalfEven(cellLoss - p.lowLossLimit);
        // A result that is not a number would pass through the clamp unchanged, and its conversion
        // to int16_t is undefined, so it becomes the weakest value first.
        if (!std::isfinite(v)) v = kWeakest;
        grid.At(i, j) = static_cast<int16_t>(std::clamp<double>(v, kStrongest, kWeakest));
    }
}

// A fill of every cell of a grid with a value, one row at a time with events let through; false
// when the run was stopped meanwhile.
bool FillGrid(SigGridArray& grid, int16_t value) {
    std::fill(grid.Cells().begin(), grid.Cells().end(), value);
    DoEvents();
    return BusyState != 0;
}

// The fixed-unit test of the run's start: bit 1, not the mobile, member of the network, on the map.
bool IsFixedUnit(size_t u) {
    // The two tables may differ in length, so both are checked before either is read. The limit of
    // 32767 keeps the unit number intact in the int16_t below.
    if (u < 1 || u >= UnitCombFlags.size() || u >= Units.size() || u > 32767) return false;
    const auto unit = static_cast<int16_t>(u);
    if (!(UnitCombFlags[u] & 1) || unit == CombMobile) return false;
    if (!NetRole.InRange(CombNet, unit) || !(NetRole(CombNet, unit) & 0x80)) return false;
    float x = 0, y = 0, elev = 0;
    uint8_t cls = 0;
    return LatLonToGridCell(Units[u].Lon, Units[u].Lat, x, y, elev, 1, cls);
}

std::string DigitsText(int n, const char* pattern) { return FormatNumber(n, pattern); }

// The lower and upper bound of the run in dBm-like form (microvolts converted).
void RunBounds(float& lower, float& upper) {
    // The clamp keeps both reads within the first eight entries: the lower bound stands at the
    // code and its upper bound four places on, so code 1 pairs entries 1 and 5.
    const int code = std::clamp<int>(CombUnitCode, 0, 3);
    lower = CombBounds[static_cast<size_t>(code)];
    upper = CombBounds[static_cast<size_t>(code + 4)];
    if (CombUnitCode == 2) {
        lower = static_cast<float>(MicrovoltsToDbm(lower));
        upper = static_cast<float>(MicrovoltsToDbm(upper));
    }
}

int32_t LossLimit(double tenths) {
    const double r = RoundHalfEven(tenths);
    // Converting a non-finite number to an integer is undefined, so it ends the run through the
    // catch in CombinedCoverage. Finite values are held at two thousand million, which fits in 32
    // bits.
    if (!std::isfinite(r)) throw std::range_error("loss limit");
    return static_cast<int32_t>(std::clamp(r, -2.0e9, 2.0e9));
}

}  // namespace

int CartesianLastCell(int sidePx, int cellPx) {
    // The -1 for a bad size is what the caller tests as "no cells".
    if (cellPx <= 0 || sidePx < 0) return -1;
    // A leftover strip of more than half a cell gets a cell of its own, a smaller one is left out.
    // With 800 pixels and cells of 3, 266.67 rounds to 267 and the last index is 266. With 10
    // pixels and cells of 4, the tie at 2.5 goes to the even 2 and the last index is 1.
    return static_cast<int>(RoundHalfEven(static_cast<double>(sidePx) / cellPx)) - 1;
}

std::vector<int16_t> CartesianFixedUnits() {
    // The numbers come out in ascending order, which the binary search in CombinedCoverage depends
    // on.
    std::vector<int16_t> units;
    for (size_t u = 1; u < UnitCombFlags.size(); ++u)
        if (IsFixedUnit(u)) units.push_back(static_cast<int16_t>(u));
    return units;
}

std::string FrameSafeName(const std::string& unitName) {
    const std::string name = TrimText(unitName);
    std::string safe;
    for (char ch : name) {
        const auto code = static_cast<unsigned char>(ch);
        // Codes below 48 take in the space, the dot, the hyphen and the slash. The code is read as
        // unsigned so that bytes above 127 of accented letters are kept instead of counting as
        // negative. Runs of underscores shrink to one: "St. Ana" becomes "St_Ana".
        if (code < 48 || ch == '\\' || ch == ':') ch = '_';
        if (ch == '_' && !safe.empty() && safe.back() == '_') continue;
        safe.push_back(ch);
    }
    return safe;
}

std::string ChooseFramesFolder() {
    std::string base = CovFileName.empty() ? ProgramWriteFolder() : NormalizePath(GetPathFolder(CovFileName));
    if (!base.empty() && base.back() != '/') base += '/';
    // The first number without a folder is taken and its folder made at once; an empty text means
    // it could not be made. When all 999 exist, the last one is used again, and this is how the
    // caller can come upon frames already there.
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = base + "frames" + DigitsText(n, "000") + "/";
        if (QDir(PathToQ(candidate)).exists()) continue;
        return QDir().mkpath(PathToQ(candidate)) ? candidate : std::string();
    }
    return base + "frames999/";
}

bool CombinedCoverage() {
    using Clock = std::chrono::steady_clock;
    // Up to the start of the task, a refusal simply returns false. From there on errors are thrown
    // to the one catch below, so that the exit steps after it still run and the task is ended.
    const Clock::time_point started = Clock::now();
    LastCartesianStats = CartesianRunStats{};
    int64_t voidCells = 0;  // cells left without a level: a profile to them rests on map cells without data
    // Start 1: the mobile and the network.
    if (CombMobile < 1 || static_cast<size_t>(CombMobile) >= Units.size()) return false;
    if (CombNet < 1 || static_cast<size_t>(CombNet) >= Nets.size()) return false;
    if (!NetRole.InRange(CombNet, CombMobile) || !(NetRole(CombNet, CombMobile) & 0x80)) return false;
    // These pointers turn null when their object is destroyed. Events run during the computation
    // and may close the picture, so the pointers are tested again after such points.
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return false;

    // Start 2 and 3: the fixed units and the selection (read before any overlay picture).
    const std::vector<int16_t> fixedUnits = CartesianFixedUnits();
    for (const int16_t u : fixedUnits)
        if (RefuseUnitWithoutGround(u)) return false;
    GridGeometry g;
    g.sel = PictureSelection(*pic, CovSelectionOnly != 0);
    // Start 4: the frames' picture type.
    const bool frames = (CovOptions & covopt::Frames) != 0;
    std::string extension = GetSettingValue("PicExt", "bmp");
    if (frames && (CovOptions & covopt::PngFrames)) {
        extension = "png";
        frmPic* source = ActivePicture() ? ActivePicture() : pic.data();
        if (frmPic* overlay = NewOverlayPicture(*source)) pic = overlay;
        if (!pic || !pic->Picture1) return false;
    }
    QPointer<frmPic> source = pic;
    QPointer<PictureBox> box = pic->Picture1;

    // Start 5.
    const TaskBegin begun = BeginTask(11);
    if (begun.refused()) return false;
    TaskTotal = static_cast<float>(fixedUnits.size());
    // The text is kept so that each unit's name is added to the original status and not to that of
    // the unit before.
    const std::string status = StatusText();

    CartesianGrids& grids = LastCartesianGrids;
    // Emptied before anything can fail, so an early error does not leave the grids of the previous
    // run to be taken for this one's. The grids stay available after the return.
    grids = CartesianGrids{};
    bool failed = false;
    bool refused = false;
    double areaKm2 = 0;
    std::string framesFolder;
    PaintRules rules;  // the limits of the last fixed unit computed
    PlotThresholdSet lastBudget;
    std::optional<NetDrawingHold> netDrawing;  // taken at start 7, given back when the coverage ends
    try {
        // Start 6: the frames folder.
        if (frames) {
            framesFolder = ChooseFramesFolder();
            if (framesFolder.empty()) throw std::runtime_error("frames folder");
            LastCartesianStats.framesFolder = framesFolder;
            // Matters when ChooseFramesFolder had to reuse its last folder. The old frames are
            // deleted after a yes, so they do not mix with the new ones.
            if (FileExists(framesFolder + "cov*")) {
                if (LangMsgBox(L("Sobrescrever ") + "cov" + L(" arquivos BMP ?"), mb::YesNo | mb::Question) != mb::Yes) {
                    refused = true;
                    throw std::runtime_error("refused");
                }
                std::vector<std::string> old;
                // The paths are read from index 1 up to count, not from 0.
                const int count = ListFiles(framesFolder, "cov*", old, true);
                for (int k = 1; k <= count; ++k) QFile::remove(PathToQ(old[static_cast<size_t>(k)]));
            }
        }
        // Start 7: the map draw mode, the picture in front, overlays hidden.
        SavedMapDrawMode = MapHeader.MapDrawMode;
        BringPictureToFront(*pic);
        netDrawing.emplace();
        if (!box) throw std::runtime_error("picture closed");

        // Start 8: the grid and its four arrays.
        g.cell = CombCellSize;
        g.W = CartesianLastCell(box->PixelWidth(), g.cell);
        g.H = CartesianLastCell(box->PixelHeight(), g.cell);
        if (g.W < 0 || g.H < 0) throw std::range_error("no cells");
        // The last column and row are stored as int16_t in the signal header, hence the limit. If
        // one of the four grids cannot be sized, all are dropped together.
        if (g.W > 32767 || g.H > 32767 || !grids.ResultGrid.Resize(g.W, g.H) || !grids.BestUnitGrid.Resize(g.W, g.H) ||
            !grids.BestValueGrid.Resize(g.W, g.H) || !grids.UnitGrid.Resize(g.W, g.H)) {
            grids = CartesianGrids{};
            LangMsgBox(L("Memória insuficiente"), mb::Exclamation | mb::OKOnly);
            throw std::range_error("memory");
        }
        // BestValueGrid has to start above every computed value, or the first unit's level would
        // not win the comparison in the merge.
        if (!FillGrid(grids.ResultGrid, kNoValue) || !FillGrid(grids.BestValueGrid, kNoValue))
            throw std::runtime_error("stopped");
        g.georef = pic->Georef();
        // Start 9 and 10.
        const float separation = IntfMinSI * 10;
        rules.solid = (CovOptions & covopt::Solid) != 0;
        SetCellPen(*box, rules.solid);
        if (pic->dib == nullptr) pic->PicSet();
        rules.unitCode = CombUnitCode;
        rules.rainbow = CovColorStyle == 1;
        rules.networkStyle = (CovOptions & covopt::NetworkStyle) != 0;
        rules.upper = (CovOptions & covopt::UpperBound) != 0;
        const bool sum = (CovOptions & covopt::SumLevels) != 0;
        GetClutterHeight(0);  // the clutter tables are read before any worker starts
        const LRnewFunction entry = LRnewEntry();
        // Rows are computed in parts, each with its own outcome and count.
        const int parts = CellRowParts(g.W + 1);
        // One slot for each part of each row, at row * parts + part: with 4 parts, part 2 of row 3
        // uses slot 14. Each part writes to its own slot, so the workers need no lock.
        std::vector<ModelOutcome> partOutcome((static_cast<size_t>(g.H) + 1) * static_cast<size_t>(parts));
        std::vector<int64_t> partComputed(partOutcome.size(), 0), partVoids(partOutcome.size(), 0);
        bool toldFailure = false;
        int unitsDone = 0, frame = 0;

        for (size_t u = 1; u < UnitCombFlags.size(); ++u) {
            // The list taken at the start decides here, not a new test, so flags changed while
            // events run do not bring in further units. The cap at 32767 stops a large index from
            // wrapping round to a small unit number.
            if (!std::binary_search(fixedUnits.begin(), fixedUnits.end(), static_cast<int16_t>(std::min<size_t>(u, 32767)))) {
                SetProgress(unitsDone);
                continue;
            }
            const auto unit = static_cast<int16_t>(u);
            pic->PicCls();
            SetStatusText(status + L(" com ") + Units[u].Name);
            // ComputeRow leaves skipped cells untouched, so without this refill they would keep
            // the previous unit's values.
            if (!FillGrid(grids.UnitGrid, kNoValue)) throw std::runtime_error("stopped");
            UnitPass p;
            p.unit = unit;
            p.net = CombNet;
            p.slot = LoadAntennaPattern(u < UnitCombAnt.size() ? UnitCombAnt[u] : std::string());
            // Has to come before the thresholds, the header and the copy into p.record, since
            // these read Propagation and NominalSystemGainAB for this unit.
            SetLinkBudget(unit, CombMobile, CombNet);
            float lower = 0, upper = 0;
            RunBounds(lower, upper);
            PlotThresholdSet th;
            if (!ConvertPlotThresholds(th, unit, CombMobile, CombNet, CombUnitCode, 1, CombLinkDir, lower, upper,
                                       static_cast<float>(Propagation.Frequency)))
                throw std::range_error("thresholds");
            // The largest loss at which the receiver still gets its threshold level. With an EIRP
            // of 50, a gain of 2, a line loss of 1 and a threshold of -107, this is 158 dB.
            const float unitGain = th.Eirp + th.RxGain - th.RxLineLoss - th.RxThreshold;
            float lowMargin = th.LevelLowRel, highMargin = th.LevelHighRel;
            if (rules.networkStyle) {
                // The low seven bits hold the margin shifted by 50, giving -50 to 77 dB; the top
                // bit is the paint switch that CellColour reads. A byte of 194 means 16 dB,
                // painted.
                lowMargin = static_cast<float>((NetStyle[0] & 127) - 50);
                highMargin = static_cast<float>((NetStyle[1] & 127) - 50);
            }
            // A higher margin allows less loss, so high is normally the smaller number. From 158
            // dB, margins of 10 and 40 dB give low 1480 and high 1180.
            rules.low = LossLimit((static_cast<double>(unitGain) - lowMargin) * 10);
            rules.high = LossLimit((static_cast<double>(unitGain) - highMargin) * 10);
            rules.nominalGain = NominalSystemGainAB;
            rules.rxThreshold = th.RxThreshold;
            rules.frequencyMHz = static_cast<float>(Propagation.Frequency);
            lastBudget = th;
            // The signal header of this unit.
            SignalGridHeader& h = CoverageSigHeader;
            h.SigUnit = CombUnitCode;
            h.SigRefGain = static_cast<float>(NominalSystemGainAB);
            h.SigFrequency = static_cast<float>(Propagation.Frequency);
            h.SigThreshold = th.RxThreshold;
            // At 100 MHz the logarithm term is 40, so a threshold of -107, a line loss of 1 and a
            // gain of 2 give 9.21.
            h.SigFieldOffset = static_cast<float>(h.SigThreshold + th.RxLineLoss - th.RxGain + 77.21 +
                                                  20 * std::log10(static_cast<double>(h.SigFrequency)));
            // Cell values are relative to this unit's low limit; adding the offset gives the loss
            // back.
            h.SigCellOffset = static_cast<float>(rules.low);
            h.SigLastColumn = static_cast<int16_t>(g.W);
            h.SigLastRow = static_cast<int16_t>(g.H);
            h.SigCellSize = CombCellSize;

            p.lonU = Units[u].Lon;
            p.latU = Units[u].Lat;
            p.elevU = Units[u].Elev;
            p.aztDeg = u < UnitCombAntAzt.size() ? UnitCombAntAzt[u] : 0.0f;
            p.elvDeg = u < UnitCombAntElv.size() ? UnitCombAntElv[u] : 0.0f;
            p.record = Propagation;
            p.entry = entry;
            p.lowLossLimit = rules.low;
            p.maxRange = (CovOptions & covopt::MaxRange) != 0;
            p.dMaxKm = Plot.DMax;

            bool stopped = false, pictureGone = false;
            SigGridArray& unitGrid = grids.UnitGrid;
            auto compute = [&](int j, int part, CellScratch& scratch) {
                const size_t k = static_cast<size_t>(j) * static_cast<size_t>(parts) + static_cast<size_t>(part);
                int i0 = 0, i1 = 0;
                CellRowPart(g.W + 1, parts, part, i0, i1);
                // Cleared here because ComputeRow only adds to this count.
                partComputed[k] = 0;
                ComputeRow(g, p, j, i0, i1, scratch, unitGrid, partOutcome[k], partComputed[k], partVoids[k]);
            };
            // Takes a finished row, merges it into the combined grids and paints it. Returning
            // false ends the pass, with the reason left in pictureGone or stopped for the tests
            // after the run.
            auto rowDone = [&](int j) {
                if (!box) {
                    pictureGone = true;
                    return false;
                }
                const size_t first = static_cast<size_t>(j) * static_cast<size_t>(parts);
                for (int part = 0; part < parts; ++part) {
                    LastCartesianStats.cellsComputed += partComputed[first + static_cast<size_t>(part)];
                }
                const ModelOutcome o = MergedRowOutcome(partOutcome, first, parts);
                // A failed model is reported once in the whole run, while a refusal is passed on
                // for each row that has one.
                if (o.failed && !toldFailure) {
                    toldFailure = true;
                    TellModelOutcome(o);
                } else if (o.refusal != 0) {
                    TellModelOutcome(o);
                }
                if (!g.sel.OutsideY(g.Centre(j))) {
                    const double y = g.Corner(j);
                    for (int i = 0; i <= g.W; ++i) {
                        // A reference, so the void and no-profile marks are turned into kNoValue
                        // in UnitGrid itself. The signal file saved for the frame then holds
                        // neither mark.
                        int16_t& v = unitGrid.At(i, j);
                        if (v == kVoidProfile) {
                            // No level: the cell stays without one whatever the other units give.
                            v = kNoValue;
                            grids.ResultGrid.At(i, j) = kVoidProfile;
                        } else if (v == kNoProfile) {
                            // No profile: a mark only where no unit gave a value yet.
                            v = kNoValue;
                            int16_t& r = grids.ResultGrid.At(i, j);
                            if (r >= kNoProfile) r = kNoProfile;
                        } else if (v < kSigNoValue && grids.ResultGrid.At(i, j) != kVoidProfile) {
                            int16_t& best = grids.BestValueGrid.At(i, j);
                            int16_t& bestUnit = grids.BestUnitGrid.At(i, j);
                            // A unit owns the cell only if it leads by the separation; otherwise
                            // the owner is 0. With a separation of 60, levels of -100 and then
                            // -130 leave no owner. A third unit at -200 leads by 70 and takes the
                            // cell, and a fourth at -150, only 50 behind, clears it again.
                            if (v < best) {
                                bestUnit = (static_cast<float>(best) - v >= separation) ? unit : int16_t{0};
                                best = v;
                            } else if (bestUnit != 0 && static_cast<float>(v) - best < separation) {
                                bestUnit = 0;
                            }
                            int16_t& r = grids.ResultGrid.At(i, j);
                            r = sum ? AddLevels(r, v) : best;
                            uint32_t colour = 0;
                            bool covered = false;
                            if (CellColour(rules, v, colour, covered)) PaintBox(*box, g.Corner(i), y, g.cell, colour);
                        }
                        JobYield(false);
                    }
                }
                // The bar shows at least a fiftieth of the total from the first row on. With two
                // units done and row 50 of 100 reached, progress is 2.5 units. A grid of one row
                // would divide by zero, hence the test of H.
                const double progress =
                    std::max<double>(TaskTotal / 50.0, unitsDone + (g.H > 0 ? static_cast<double>(j) / g.H : 0.0));
                SetProgress(progress);
                DoEvents();
                if (BusyState == 0) {
                    stopped = true;
                    return false;
                }
                return true;
            };
            const CellRunOutcome ran = RunCellRowParts(g.H + 1, parts, compute, rowDone);
            LastCartesianStats.paintSeconds += ran.doneSeconds;
            // Checked before the stop, although each of them leaves through the same catch.
            if (ran.failed || pictureGone) throw std::runtime_error("cells");
            if (stopped) throw std::runtime_error("stopped");
            ++frame;
            if (frames) {
                DoEvents();
                const std::string name = "cov" + DigitsText(frame, "0000") + "_" + FrameSafeName(Units[u].Name);
                const std::string base = framesFolder + PathFromQ(ToQ(name));
                if (CurrentPicture) SavePicture(*CurrentPicture, base + "." + extension, true);
                // Saved before the next unit refills UnitGrid and rewrites the header.
                if (CovOptions & covopt::KeepSignal) SaveSigFile(base + ".sig", CoverageSigHeader, grids.UnitGrid);
            }
            ++unitsDone;
            SetProgress(unitsDone);
        }
        LastCartesianStats.fixedUnits = unitsDone;

        // Final painting.
        if (!box || !pic) throw std::runtime_error("picture closed");
        pic->PicCls();
        BeginTask(11);
        TaskTotal = static_cast<float>(g.H);
        SetStatusText(StatusText() + " ");
        DoEvents();
        int64_t covered = 0;
        const Clock::time_point finalPainting = Clock::now();
        for (int j = 0; j <= g.H; ++j) {
            if (!box) throw std::runtime_error("picture closed");
            const double y = g.Corner(j);
            for (int i = 0; i <= g.W; ++i) {
                const double x = g.Corner(i);
                // The corner decides here, while ComputeRow tested the centre. A cell at the edge
                // of the selection can therefore hold a value and still be neither painted nor
                // counted.
                if (g.sel.OutsideX(x) || g.sel.OutsideY(y)) {
                    JobYield(false);
                    continue;
                }
                const int16_t r = grids.ResultGrid.At(i, j);
                if (r == kVoidProfile) {
                    ++voidCells;  // unpainted: the map shows through
                } else if (r == kNoProfile) {
                    // The red line needs a visible pen. The pen for the filled cells is put back
                    // straight after, or the following boxes would be drawn with the wrong
                    // outline.
                    box->SetDrawStyle(kSolidPen);
                    box->Line(x, y, x + g.cell, y + g.cell, kRed);
                    box->SetDrawStyle(rules.solid ? kSolidPen : kNullPen);
                } else if (r < kSigNoValue) {
                    const int64_t cellLoss = static_cast<int64_t>(r) + rules.low;
                    if (CovOptions & covopt::BestStation) {
                        const int16_t best = grids.BestUnitGrid.At(i, j);
                        // A cell where no station leads clearly has owner 0 and is neither painted
                        // nor counted, however strong its level is.
                        if (!(cellLoss > rules.low || best <= 0 || (rules.upper && cellLoss <= rules.high))) {
                            ++covered;
                            const size_t n = std::min<size_t>(static_cast<size_t>(best), Units.size() - 1);
                            PaintBox(*box, x, y, g.cell, static_cast<uint32_t>(Units[n].BackColor));
                        }
                    } else {
                        uint32_t colour = 0;
                        bool isCovered = false;
                        if (CellColour(rules, r, colour, isCovered)) PaintBox(*box, x, y, g.cell, colour);
                        if (isCovered) ++covered;
                    }
                }
                JobYield(false);
            }
            SetProgress(j);
            DoEvents();
            if (BusyState == 0) throw std::runtime_error("stopped");
        }
        LastCartesianStats.paintSeconds += std::chrono::duration<double>(Clock::now() - finalPainting).count();
        const double cells = (static_cast<double>(g.H) + 1) * (static_cast<double>(g.W) + 1);
        // The covered share of all cells, including those outside the selection, is applied to the
        // area of the whole picture: 500 of 2000 cells on 400 km² give 100 km².
        areaKm2 = CurrentPicture ? covered / cells * PictureAreaKm2(CurrentPicture->Georef()) : 0;
        SetProgress(g.H);
        DoEvents();
        if (!box || !pic) throw std::runtime_error("picture closed");
        // Legend, antenna patterns, sound.
        if (CovLegendPos > 0) {
            if (CovOptions & covopt::NetworkStyle) {
                // DrawLegend takes the style from the global, so it is switched for this one call
                // and then put back.
                const int16_t style = CovColorStyle;
                CovColorStyle = 3;
                DrawLegend(*box, pic->bri);
                CovColorStyle = style;
            } else if (!(CovOptions & covopt::BestStation) && CovColorStyle == 1) {
                Plot.ThresholdMode = CombUnitCode;
                DrawLegend(*box, pic->bri);
                CovColorStyle = 1;
            }
        }
        DrawFixedAntennas();
        DoEvents();
        PlayComplete();
        // Keep question and signal layer.
        if (box && KeepResult(*box, L("cobertura"))) {
            if (CurrentPicture) {
                CurrentPicture->DimSig(0, 0, 0);
                if (CovOptions & covopt::KeepSignal) CurrentPicture->SetSig(grids.ResultGrid);
            }
        } else {
            MapHeader.MapDrawMode = SavedMapDrawMode;
            if (CurrentPicture && CurrentPicture.data() != source.data()) {
                CurrentPicture->DimSig(0, 0, 0);
                if (CovOptions & covopt::KeepSignal) CurrentPicture->SetSig(grids.ResultGrid);
            }
        }
        if (frames && CurrentPicture) SavePicture(*CurrentPicture, framesFolder + "Combined." + extension, true);
    } catch (const std::exception&) {
        // A stop by the user and a refused overwrite also arrive here as exceptions, but they do
        // not count as failures.
        if (!refused && BusyState != 0) failed = true;
    }

    // Exit steps (every way out after the task began).
    if (box) ResetCellPen(*box);
    // A zero area also skips the log entry, the readout and the data file below.
    if (BusyState == 0 || failed) areaKm2 = 0;
    if (areaKm2 > 0) {
        const std::string areaText = L("Área coberta é ") + PatternNumber(areaKm2, "0") + L(" km²");
        const std::string caption = CurrentPicture ? CurrentPicture->Caption() : std::string();
        LogCoverage(L("Cobertura cartesiana") + "\r\n" + areaText + L(" sobre ") + caption);
        if (PictureHost* host = GetPictureHost()) host->SetReadoutText(areaText);
        if (CovOptions & covopt::DataFile) {
            if (TxtFileName.empty()) TxtFileName = "CoverageData.txt";
            const std::string path = PickSaveFile(TxtFileName, L("Arquivo texto (TXT)"), "*.txt",
                                                  L("Gravar dados de cobertura"), "txt");
            DoEvents();
            BeginTask(11);
            TaskTotal = static_cast<float>(g.H);
            SetStatusText(StatusText() + L(" (gravando dados no arquivo)"));
            if (!path.empty()) {
                // The file is made whole in memory and replaces the old one only when complete.
                const double span = (static_cast<double>(rules.low) - rules.high) / 10;
                // The level in dBm that belongs to the low limit. With the budget of 50, 2 and 1
                // and a low limit of 1480, it is 51 - 148 = -97, which is 10 dB above a threshold
                // of -107.
                const double lowerDbm = static_cast<double>(lastBudget.Eirp) + lastBudget.RxGain -
                                        lastBudget.RxLineLoss - static_cast<double>(rules.low) / 10;
                std::string bytes = GridRangeLine(span, lowerDbm);
                for (size_t u = 1; u < UnitCombFlags.size() && u < Units.size(); ++u) {
                    const auto unit = static_cast<int16_t>(std::min<size_t>(u, 32767));
                    if (!NetRole.InRange(CombNet, unit) || !(NetRole(CombNet, unit) & 0x80)) continue;
                    std::string kind;
                    if (unit == CombMobile) kind = L("Estação móvel");
                    else if (UnitCombFlags[u] & 1) kind = L("Estação fixa");
                    else if (CovOptions & covopt::ListMobiles) kind = L("Não selecionado");
                    else continue;
                    bytes += GridUnitLine(kind, unit, Units[u].Name, Units[u].Lat, Units[u].Lon, Units[u].Elev);
                }
                bytes += GridHeadingLine();
                // The rows' lines are written on all cores, each row into a text of its own, and
                // appended in row order (with progress, events and Stop after every row) while
                // the picture whose georeference they use stays the current one.
                const int half = g.cell / 2;
                constexpr size_t kCellLineBytes = 36;  // a line as "-22.12345\t-045.12345\t-123.4\t12\r\n"
                const frmPic* linesPicture = CurrentPicture.data();
                // The workers use this copy and do not touch the picture, which may be closed by
                // the events that run between rows.
                const PictureGeoref linesGeoref = linesPicture ? linesPicture->Georef() : PictureGeoref{};
                std::vector<std::string> rowLines(static_cast<size_t>(g.H) + 1);
                bool complete = true;
                const ScopedWorkerSlots lineThreads(CoverageThreads);
                const Clock::time_point writing = Clock::now();
                RunOwnItemsInOrder(
                    g.H + 1, 2, 1,
                    [&](int j, int) {
                        if (!linesPicture) return;
                        std::string& out = rowLines[static_cast<size_t>(j)];
                        const double y = g.Corner(j);
                        for (int i = 0; i <= g.W; ++i) {
                            const int16_t r = grids.ResultGrid.At(i, j);
                            if (r >= kSigNoValue) continue;
                            const double x = g.Corner(i);
                            if (g.sel.OutsideX(x) || g.sel.OutsideY(y)) continue;
                            float lon = 0, lat = 0;
                            if (!PixelToLatLon(linesGeoref, static_cast<float>(x + half), static_cast<float>(y + half),
                                               lon, lat))
                                continue;
                            // Reserved at the row's first line and sized for the columns still to
                            // come, so a row without levels takes no memory. With W 99 and the
                            // first level in column 40, that is 60 lines or 2160 bytes.
                            if (out.empty()) out.reserve(static_cast<size_t>(g.W - i + 1) * kCellLineBytes);
                            // The sign is turned round so that larger means stronger: a value of
                            // -123 is written as 12.3 dB above the lower bound.
                            AppendGridCellLine(out, lat, lon, -static_cast<double>(r) / 10, grids.BestUnitGrid.At(i, j));
                        }
                    },
                    [&](int j) {
                        std::string& lines = rowLines[static_cast<size_t>(j)];
                        if (linesPicture && CurrentPicture.data() == linesPicture) bytes += lines;
                        // The swap gives the row's memory back at once; clearing the text would
                        // keep it until all rows are written.
                        std::string().swap(lines);
                        SetProgress(j);
                        DoEvents();
                        if (BusyState == 0) complete = false;
                        return complete;
                    });
                LastCartesianStats.dataSeconds = std::chrono::duration<double>(Clock::now() - writing).count();
                // After a stop the text is incomplete, so nothing is saved and an existing file
                // keeps its contents.
                if (complete) SaveFileWholeOrSay(path, bytes, mb::Exclamation);
            }
        }
    }
    // Clean-up.
    if (BusyState > 0 && !failed) {
        if (CurrentPicture) CurrentPicture->PicIsNew = true;
    } else if (frames && !framesFolder.empty()) {
        QDir folder(PathToQ(framesFolder));
        // Removed only when empty, hidden and system entries included, so frames saved before the
        // stop or failure remain.
        if (folder.exists() && folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            folder.rmdir(folder.absolutePath());
    }
    // Taken before the task is ended, because it depends on BusyState.
    const bool result = BusyState != 0 && !failed;
    if (result) TellCoverageVoids(voidCells);
    // A task that was already running before this call is left for its owner to end.
    if (begun.started()) EndTask();
    LastCartesianStats.totalSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}

}  // namespace vantrel
