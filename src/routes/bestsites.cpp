// The best-sites search: position files, the grid of cells, the counts of one position computed
// on worker threads row by row, frame pictures, the colour pass, legend and keep question. Paints
// into a picture window's box and asks the keep question, so it works with widgets.
#include "routes/bestsites.h"

#include <QFile>
#include <QImage>
#include <QPointer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/uiservices.h"
#include "coverage/cartesian.h"
#include "coverage/covcells.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "geo/georef.h"
#include "link/linkbudget.h"
#include "link/pointlink.h"
#include "link/propagation.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/legend.h"
#include "pictures/mapcolors.h"
#include "pictures/netoverlays.h"
#include "pictures/picsave.h"
#include "routes/routefiles.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "toolkit/picturebox.h"

namespace vantrel {

BestSitesRun LastBestSites;

namespace {

constexpr uint8_t kNotPainted = 255;

// A ".plt" or ".dat" number: "." as separator, anything that is no finite number reads as 0.
float FileNumber(const std::vector<std::string>& f, size_t i) {
    if (i >= f.size()) return 0;
    const double v = Val(f[i]);
    return std::isfinite(v) && std::fabs(v) < 3.0e38 ? static_cast<float>(v) : 0.0f;
}

std::string LineMessage(const std::string& path, int64_t line) {
    return L("Erro de leitura no arquivo ") + PathShown(path) + L(", linha ") + std::to_string(line) + ".";
}

// Splits a ".txt" line at TABs: fields 1..9 kept, further fields dropped but their TABs counted.
// Returns the field counter (1 + the number of TABs).
int SplitTabLine(const std::string& line, std::array<std::string, 10>& f) {
    for (auto& s : f) s.clear();
    int counter = 1;
    for (char ch : line) {
        if (ch == '\t') {
            if (counter < 1000000) ++counter;
        } else if (counter <= 9) {
            f[static_cast<size_t>(counter)].push_back(ch);
        }
    }
    return counter;
}

// What one position's cells read on every thread: the link from a cell centre (the site) to the
// mobile (its position, antenna and, when given, its altitude) in the search's direction.
struct PositionPass {
    PointLinkInputs link;
    double gainDb = 0;          // G
};

// The grid of one run, fixed for the run: cell centres and whether each is computed.
struct CellGrid {
    int nx = -1, ny = -1, cell = 1;
    std::vector<float> lon, lat;     // cell centre position, x fastest
    std::vector<uint8_t> inside;     // 1: inside the selection with a position on the picture
    std::vector<uint8_t> rowInside;  // per row: 1 when the row's centre is inside the selection
    size_t Index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(nx + 1) + static_cast<size_t>(x);
    }
};

// Computes row y of one position: every inside cell gets its profile between the cell centre and
// the mobile, from the transmitting end, and one end-to-end call; reached cells count up and are
// marked in reached. A mobile closer to the cell centre than a profile can be is reached.
// Rows of several positions may run at once: a count goes up atomically (at most 32,767 positions,
// so it never overflows); reached (frame pictures only, one position at a time) may be null.
void ComputeRow(const CellGrid& g, const PositionPass& p, int y, CellScratch& scratch, std::vector<uint16_t>& hits,
                std::vector<uint16_t>& noLevel, std::vector<uint8_t>* reached, ModelOutcome& outcome, int64_t& pairs,
                int64_t& voidPairs) {
    outcome = ModelOutcome{};
    pairs = 0;
    voidPairs = 0;
    const size_t first = g.Index(0, y);
    if (reached)
        std::fill(reached->begin() + static_cast<std::ptrdiff_t>(first),
                  reached->begin() + static_cast<std::ptrdiff_t>(first + static_cast<size_t>(g.nx + 1)), uint8_t{0});
    auto count = [&](size_t i) {
        std::atomic_ref<uint16_t>(hits[i]).fetch_add(1, std::memory_order_relaxed);
        if (reached) (*reached)[i] = 1;
    };
    if (!g.rowInside[static_cast<size_t>(y)]) return;
    PropagationContext ctx = scratch.buf.Context();
    PointLinkInputs in = p.link;
    PointLinkResult r;
    for (int x = 0; x <= g.nx; ++x) {
        const size_t i = first + static_cast<size_t>(x);
        if (!g.inside[i]) continue;
        in.site.lon = g.lon[i];
        in.site.lat = g.lat[i];
        EvaluatePointLink(ctx, in, r);
        if (r.tooShort) {
            count(i);
            continue;
        }
        // A link over cells without data has no level: counted for the cell, whose class the
        // colour pass takes from its links with a level where the refused ones cannot change it.
        if (r.noData) {
            ++voidPairs;
            std::atomic_ref<uint16_t>(noLevel[i]).fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        if (!r.path) continue;
        const ModelOutcome& o = r.outcome;
        if (o.failed) outcome.failed = true;
        if (o.refusal != 0 && outcome.refusal == 0) outcome.refusal = o.refusal;
        ++pairs;
        if (p.gainDb - r.loss > 0) count(i);
    }
}

void PaintCell(PictureBox& box, const CellGrid& g, int x, int y, uint32_t colour) {
    const double left = static_cast<double>(x) * g.cell, top = static_cast<double>(y) * g.cell;
    box.Line(left, top, left + g.cell, top + g.cell, colour, lineflag::BoxFilled);
}

bool ValidUnit(int16_t u) { return u > 0 && static_cast<size_t>(u) < Units.size(); }

// Puts a unit's longitude and latitude back bit for bit however the search ends.
struct PositionGuard {
    int16_t unit = 0;
    float lon = 0, lat = 0;
    bool saved = false;
    void Save(int16_t u) {
        if (!ValidUnit(u)) return;
        unit = u;
        lon = Units[static_cast<size_t>(u)].Lon;
        lat = Units[static_cast<size_t>(u)].Lat;
        saved = true;
    }
    void Restore() {
        if (!saved || !ValidUnit(unit)) return;
        Units[static_cast<size_t>(unit)].Lon = lon;
        Units[static_cast<size_t>(unit)].Lat = lat;
    }
    ~PositionGuard() { Restore(); }
};

// Ends of the search after the task began that are not failures to tell.
struct QuietEnd {};

}  // namespace

PositionFileRead ReadBestSitesPositions(const std::string& path, std::vector<BestSitePosition>& positions) {
    PositionFileRead r;
    positions.clear();
    const std::string kind = LowerAscii(path.size() >= 3 ? path.substr(path.size() - 3) : path);
    r.altitudes = kind != "dat";
    auto add = [&](const BestSitePosition& p) {
        if (positions.size() >= static_cast<size_t>(kBestSitesMaxPositions)) {
            r.end = PositionFileEnd::TooMany;
            r.message = L("Posições demais (max=1024)");
            positions.clear();
            return false;
        }
        positions.push_back(p);
        if (r.altitudes && !p.hasAlt) ++r.counts.missingAlt;
        r.counts.points = static_cast<int64_t>(positions.size());
        return true;
    };
    // Track and route files, NMEA logs, tab text and anything else: the route reader's verdict,
    // as the route window gives it.
    RouteReader reader;
    std::string error;
    const bool opened = kind != "dat" && reader.Open(path, error);
    const bool log = opened && (reader.Kind() == RouteFileKind::RmcLog || reader.Kind() == RouteFileKind::GgaLog);
    auto fromRoute = [&]() {
        r = PositionFileRead{};
        positions.clear();
        if (!opened) {
            r.message = error;
            return r;
        }
        r.altitudes = !log;
        RoutePoint pt;
        for (int64_t i = 1; i <= reader.Count() && reader.ReadLine(pt); ++i) {
            if (!reader.LineGavePosition()) continue;
            BestSitePosition p;
            p.lat = static_cast<float>(pt.lat);
            p.lon = static_cast<float>(pt.lon);
            p.hasAlt = pt.hasAlt && !log;
            p.alt = p.hasAlt ? static_cast<float>(pt.alt) : 0.0f;
            if (!add(p)) return r;
        }
        r.counts = reader.Counts();
        if (positions.empty()) {
            r.message = L("Nenhuma posição válida no arquivo de percurso: ") + PathShown(GetPathFileName(path));
            return r;
        }
        r.end = PositionFileEnd::Read;
        return r;
    };
    if ((kind != "dat" && kind != "txt") || log) return fromRoute();
    QFile file(PathToQ(path));
    if (!IsFile(path) || !file.open(QIODevice::ReadOnly)) {
        r.message = L("Impossível ler ") + PathShown(path);
        return r;
    }
    int64_t line = 0;
    if (kind == "txt") {
        std::array<std::string, 10> f;
        while (!file.atEnd()) {
            QByteArray bytes = file.readLine();
            if (bytes.isEmpty() && file.error() != QFileDevice::NoError) break;
            ++line;
            std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (line == 1) continue;
            if (SplitTabLine(text, f) < 8) continue;
            BestSitePosition p;
            double lat = 0, lon = 0, alt = 0;
            if (!PositionFileNumber(f[3], lat) || !PositionFileNumber(f[4], lon) || std::fabs(lat) > 3.0e38 ||
                std::fabs(lon) > 3.0e38) {
                r.message = LineMessage(path, line);
                positions.clear();
                return r;
            }
            // An empty altitude or the -777 of the track formats is none, as the route reader
            // reads it: the position stands on the terrain.
            p.hasAlt = !NoAltitudeField(f[5]);
            if (p.hasAlt && (!PositionFileNumber(f[5], alt) || std::fabs(alt) > 3.0e38)) {
                r.message = LineMessage(path, line);
                positions.clear();
                return r;
            }
            p.lat = static_cast<float>(lat);
            p.lon = static_cast<float>(lon);
            p.alt = p.hasAlt ? static_cast<float>(alt) : 0.0f;
            if (!add(p)) return r;
        }
    } else {
        std::vector<std::string> f;
        while (!file.atEnd()) {
            const int count = ReadDelimitedLine(file, f, 1, 10, sep::Comma);
            ++line;
            if (count < 3 || line < 2) continue;
            BestSitePosition p;
            p.lat = FileNumber(f, 2);
            p.lon = FileNumber(f, 3);
            p.hasAlt = false;
            if (!add(p)) return r;
        }
    }
    if (file.error() != QFileDevice::NoError) {
        r.message = LineMessage(path, line + 1);
        positions.clear();
        return r;
    }
    // A ".txt" without a unit exchange line is the route window's tab text (or nothing it reads).
    if (kind == "txt" && positions.empty()) {
        file.close();
        return fromRoute();
    }
    if (positions.empty()) {
        r.message = L("Nenhuma posição válida no arquivo: ") + PathShown(GetPathFileName(path));
        return r;
    }
    r.end = PositionFileEnd::Read;
    return r;
}

// A mask pen would give two classes one colour over a dark or coloured map: a copy pen.
void SetBestSitesPen(PictureBox& box) { SetCellPen(box, true); }

int BestSitesColourStep(double score, double lowest, double highest) {
    if (highest == lowest) return score >= lowest ? 11 : 0;
    const double v = (score - lowest) / (highest - lowest) * 10 + 1;
    if (!std::isfinite(v)) return v > 0 ? 11 : 0;
    return static_cast<int>(RoundHalfEven(std::clamp(v, 0.0, 11.0)));
}

void BestSites(const std::string& source, float lowest, float highest, bool saveFrames, bool useFileAltitude) {
    LastBestSites = BestSitesRun{};
    BestSitesRun& run = LastBestSites;
    // Step 1.
    if (!ValidUnit(LinkUnitA) || LinkNet < 1 || static_cast<size_t>(LinkNet) >= Nets.size()) return;
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return;
    PositionGuard central, mobile;
    // Step 2.
    const std::string lowered = LowerAscii(source);
    const bool network = lowered.size() >= 3 && lowered.compare(lowered.size() - 3, 3, "net") == 0;
    if (network) {
        useFileAltitude = false;
    } else {
        if (LinkUnitA == LinkUnitB || !ValidUnit(LinkUnitB)) return;
        // A missing file is named as the route window names it, before anything is made.
        if (!FileExists(source)) {
            LangMsgBox(PositionFileMissingText(source), mb::Exclamation | mb::OKOnly);
            run.failed = true;
            return;
        }
    }
    central.Save(LinkUnitA);
    if (!network) mobile.Save(LinkUnitB);

    // Step 3: the frames folder.
    std::string extension;
    if (saveFrames) {
        extension = GetSettingValue("PicExt", "bmp");
        std::string framesFolder = ChooseFramesFolder();
        if (framesFolder.empty()) {
            std::string base = CovFileName.empty() ? ProgramWriteFolder() : NormalizePath(GetPathFolder(CovFileName));
            LangMsgBox(L("Impossível criar ") + PathShown(base + "frames"), mb::Exclamation | mb::OKOnly);
            run.failed = true;
            return;
        }
        if (FileExists(framesFolder + "cov*")) {
            if (LangMsgBox(L("Sobrescrever ") + "cov" + L(" arquivos BMP ?"), mb::YesNo | mb::Question) != mb::Yes)
                return;
            std::vector<std::string> old;
            const int count = ListFiles(framesFolder, "cov*", old, true);
            for (int k = 1; k <= count; ++k) QFile::remove(PathToQ(old[static_cast<size_t>(k)]));
        }
        run.framesFolder = framesFolder;
    }

    // Step 4.
    BringPictureToFront(*pic);
    QPointer<PictureBox> box = pic->Picture1;
    const TaskBegin begun = BeginTask(11);
    if (!begun) return;
    TaskTotal = 100;
    SetProgress(1);
    std::string message;
    PositionFileCounts fileCounts;
    try {
        // Step 5: the positions, read whole before anything is computed.
        std::vector<BestSitePosition> positions;
        bool fileAltitudes = false;  // the position file's kind carries altitudes
        int32_t N = 0;
        if (network) {
            N = static_cast<int32_t>(std::min<size_t>(Units.size() - 1, 32767));
        } else {
            const PositionFileRead read = ReadBestSitesPositions(source, positions);
            if (read.end != PositionFileEnd::Read) {
                message = read.message;
                throw std::runtime_error("positions");
            }
            if (!read.altitudes) useFileAltitude = false;
            fileAltitudes = read.altitudes;
            N = static_cast<int32_t>(positions.size());
            // The file's counts, in file points as the route window tells them: the altitudes far
            // below the map's terrain among all the file's positions.
            fileCounts = read.counts;
            fileCounts.implausibleAlt = 0;
            for (const BestSitePosition& fp : positions) {
                float terrain = 0;
                if (fileAltitudes && fp.hasAlt && MapTerrainAt(fp.lon, fp.lat, terrain) &&
                    ImplausibleFileAltitude(fp.alt, terrain))
                    ++fileCounts.implausibleAlt;
            }
            run.missingAltitudes = fileCounts.missingAlt;
            run.implausibleAltitudes = fileCounts.implausibleAlt;
            SetLinkBudget(LinkUnitA, LinkUnitB, LinkNet);
        }
        if (!box) throw QuietEnd{};

        // Step 6: selection, grid, centres (computed once for the run).
        const CellSelection sel = PictureSelection(*pic, CovSelectionOnly != 0);
        CellGrid g;
        g.cell = std::clamp<int>(CombCellSize, 1, 50);
        g.nx = CartesianLastCell(box->PixelWidth(), g.cell);
        g.ny = CartesianLastCell(box->PixelHeight(), g.cell);
        if (g.nx < 0 || g.ny < 0) g.nx = g.ny = -1;
        const size_t cells = g.nx < 0 ? 0 : static_cast<size_t>(g.nx + 1) * static_cast<size_t>(g.ny + 1);
        g.lon.assign(cells, 0);
        g.lat.assign(cells, 0);
        g.inside.assign(cells, 0);
        g.rowInside.assign(static_cast<size_t>(g.ny + 1), 0);
        const PictureGeoref georef = pic->Georef();
        const double half = g.cell / 2.0;
        for (int y = 0; y <= g.ny; ++y) {
            const double cy = static_cast<double>(y) * g.cell + half;
            if (sel.OutsideY(cy)) continue;
            g.rowInside[static_cast<size_t>(y)] = 1;
            for (int x = 0; x <= g.nx; ++x) {
                const double cx = static_cast<double>(x) * g.cell + half;
                if (sel.OutsideX(cx)) continue;
                const size_t i = g.Index(x, y);
                if (PixelToLatLon(georef, static_cast<float>(cx), static_cast<float>(cy), g.lon[i], g.lat[i]))
                    g.inside[i] = 1;
            }
        }
        run.nx = g.nx;
        run.ny = g.ny;
        run.cellPx = g.cell;
        run.hits.assign(cells, 0);
        run.noLevel.assign(cells, 0);
        std::vector<uint8_t> reached(cells, 0);
        GetClutterHeight(0);  // the clutter tables are read before any worker starts
        PositionPass p;
        p.link.net = LinkNet;
        p.link.entry = LRnewEntry();
        p.link.angles = PointLinkInputs::Angles::None;  // a cell counts by its loss alone
        const uint32_t frameColour = static_cast<uint32_t>(Plot.ColorArea) & 0xFFFFFFu;
        bool toldFailure = false;
        int32_t k = 0;
        const int16_t a = LinkUnitA;

        // Step 7. The positions' inputs are taken in order first (each its own budget); then the
        // rows of every position are computed as one stream, so that no core waits for the last
        // row of a position before the next one starts. Counts add up whatever the order. With
        // frame pictures, each position is painted and saved before the next one is computed.
        struct Evaluated {
            PositionPass pass;
            int16_t unit = 0;
            int32_t pos = 0;
        };
        std::vector<Evaluated> todo;
        for (int32_t pos = 1; pos <= N; ++pos) {
            if (network) {
                LinkUnitB = static_cast<int16_t>(pos);
                const size_t u = static_cast<size_t>(pos);
                const bool member = NetRole.InRange(LinkNet, LinkUnitB) && (NetRole(LinkNet, LinkUnitB) & 0x80) != 0;
                if (member && LinkUnitB != a && (Units[u].Flags & 1) != 0) SetLinkBudget(a, LinkUnitB, LinkNet);
                else LinkUnitB = 0;
            } else {
                UnitRecord& m = Units[static_cast<size_t>(LinkUnitB)];
                m.Lat = positions[static_cast<size_t>(pos - 1)].lat;
                m.Lon = positions[static_cast<size_t>(pos - 1)].lon;
            }
            if (LinkUnitB == 0) continue;
            const UnitRecord& mob = Units[static_cast<size_t>(LinkUnitB)];
            float gx = 0, gy = 0, elev = 0;
            uint8_t cls = 0;
            if (!LatLonToGridCell(mob.Lon, mob.Lat, gx, gy, elev, 1, cls)) continue;
            // The direction of the gain: the centre receives for "Centro Rx" and for the worst case
            // when that way has the smaller gain.
            const bool centreReceives =
                CovLinkDir == 1 || (CovLinkDir == 2 && NominalSystemGainBA < NominalSystemGainAB);
            Evaluated e;
            e.unit = LinkUnitB;
            e.pos = pos;
            e.pass = p;
            e.pass.gainDb = centreReceives ? NominalSystemGainBA : NominalSystemGainAB;
            e.pass.link.record = Propagation;
            e.pass.link.siteReceives = centreReceives;
            e.pass.link.site.antenna = Propagation.HeightA;
            e.pass.link.other.antenna = Propagation.HeightB;
            e.pass.link.other.lon = mob.Lon;
            e.pass.link.other.lat = mob.Lat;
            // A position without a file altitude stands on the terrain, as with the box off; one far
            // below the terrain is still used when the box asks for the file's.
            const BestSitePosition* fp = network ? nullptr : &positions[static_cast<size_t>(pos - 1)];
            e.pass.link.other.setGround = network || (useFileAltitude && fp->hasAlt);
            e.pass.link.other.ground = network ? mob.Elev : fp->alt;
            todo.push_back(e);
        }
        // A file none of whose positions lies on the elevation map gives nothing to count.
        if (!network && todo.empty()) {
            message = L("Nenhuma posição do arquivo sobre o mapa de elevação: ") + PathShown(GetPathFileName(source));
            throw std::runtime_error("positions");
        }
        const int16_t lastUnitB = LinkUnitB;
        const int rows = g.ny + 1;
        // A picture smaller than a cell has no rows: every position counts as evaluated.
        if (rows <= 0) k = static_cast<int32_t>(todo.size()), run.evaluated = k, todo.clear();
        // Positions in one stream: all of them, or one at a time with frame pictures.
        const size_t chunk = saveFrames ? 1 : 256;
        std::vector<ModelOutcome> itemOutcome;
        std::vector<int64_t> itemPairs, itemVoids;
        for (size_t from = 0; from < todo.size(); from += chunk) {
            const size_t count = std::min(chunk, todo.size() - from);
            const int items = static_cast<int>(count) * rows;
            itemOutcome.assign(static_cast<size_t>(items), ModelOutcome{});
            itemPairs.assign(static_cast<size_t>(items), 0);
            itemVoids.assign(static_cast<size_t>(items), 0);
            bool stopped = false, gone = false;
            auto compute = [&](int item, CellScratch& scratch) {
                const Evaluated& e = todo[from + static_cast<size_t>(item / rows)];
                ComputeRow(g, e.pass, item % rows, scratch, run.hits, run.noLevel, saveFrames ? &reached : nullptr,
                           itemOutcome[static_cast<size_t>(item)], itemPairs[static_cast<size_t>(item)],
                           itemVoids[static_cast<size_t>(item)]);
            };
            auto rowDone = [&](int item) {
                if (!box) {
                    gone = true;
                    return false;
                }
                const Evaluated& e = todo[from + static_cast<size_t>(item / rows)];
                const int y = item % rows;
                if (y == 0) {
                    SetProgress(std::max(1.0, static_cast<double>(e.pos) / N * 100));
                    LinkUnitB = e.unit;
                    UnitRecord& m = Units[static_cast<size_t>(e.unit)];
                    m.Lon = e.pass.link.other.lon;
                    m.Lat = e.pass.link.other.lat;
                    ClearNetOverlays();
                    if (saveFrames) SetCellPen(*box, false);
                    else DrawUnits(LinkUnitB, 0);
                }
                const ModelOutcome& o = itemOutcome[static_cast<size_t>(item)];
                if (o.failed && !toldFailure) {
                    toldFailure = true;
                    TellModelOutcome(o);
                } else if (o.refusal != 0) {
                    TellModelOutcome(o);
                }
                run.pairs += itemPairs[static_cast<size_t>(item)];
                run.voidPairs += itemVoids[static_cast<size_t>(item)];
                if (g.rowInside[static_cast<size_t>(y)]) {
                    for (int x = 0; x <= g.nx; ++x) {
                        const size_t i = g.Index(x, y);
                        if (saveFrames && reached[i]) PaintCell(*box, g, x, y, frameColour);
                        JobYield(false);
                    }
                    // The central unit stands where the last cell of the row was evaluated.
                    for (int x = g.nx; x >= 0; --x)
                        if (g.inside[g.Index(x, y)]) {
                            Units[static_cast<size_t>(a)].Lon = g.lon[g.Index(x, y)];
                            Units[static_cast<size_t>(a)].Lat = g.lat[g.Index(x, y)];
                            break;
                        }
                }
                DoEvents();
                if (BusyState == 0) {
                    stopped = true;
                    return false;
                }
                if (y == rows - 1) {
                    ++k;
                    run.evaluated = k;
                    if (saveFrames) {
                        DrawUnits(LinkUnitB, 0);
                        DoEvents();
                        if (!pic || !SavePicture(*pic, run.framesFolder + "cov" + FormatNumber(k, "0000") + "." + extension, true)) {
                            gone = true;  // SavePicture said why
                            return false;
                        }
                    }
                }
                return true;
            };
            const CellRunOutcome ran = RunCellRows(items, compute, rowDone);
            if (ran.failed) throw std::runtime_error("cells");
            if (stopped || gone) throw QuietEnd{};
        }
        LinkUnitB = lastUnitB;

        // Step 8.
        ClearNetOverlays();
        if (!box || !pic) throw QuietEnd{};
        SetBestSitesPen(*box);
        // Step 9: the colour pass.
        if (BusyState > 0 && k > 0) {
            run.steps.assign(cells, kNotPainted);
            for (int y = 0; y <= g.ny; ++y) {
                if (!box) throw QuietEnd{};
                if (g.rowInside[static_cast<size_t>(y)]) {
                    for (int x = 0; x <= g.nx; ++x) {
                        const double cx = static_cast<double>(x) * g.cell + half;
                        if (sel.OutsideX(cx)) continue;
                        const size_t i = g.Index(x, y);
                        const double score = static_cast<double>(run.hits[i]) / k * 100;
                        const int step = BestSitesColourStep(score, lowest, highest);
                        // The links without a level could each reach the cell or not: where all of
                        // them reaching would give another class, it has none (the map shows
                        // through); otherwise the links with a level decide it.
                        if (run.noLevel[i] != 0) {
                            const double most = static_cast<double>(run.hits[i] + run.noLevel[i]) / k * 100;
                            if (BestSitesColourStep(most, lowest, highest) != step) {
                                ++run.noLevelCells;
                                continue;
                            }
                        }
                        run.steps[i] = static_cast<uint8_t>(step);
                        PaintCell(*box, g, x, y, static_cast<uint32_t>(RainbowColors[static_cast<size_t>(step)]) & 0xFFFFFFu);
                        JobYield(false);
                    }
                }
                DoEvents();
                if (BusyState == 0) throw QuietEnd{};
            }
        }
        if (!box || !pic) throw QuietEnd{};
        // Step 10: the legend.
        if (CovLegendPos >= 1) {
            CovColorStyle = 2;
            for (size_t i = 0; i <= 10; ++i)
                RainbowLevels[i] = static_cast<float>(lowest + (static_cast<double>(highest) - lowest) * static_cast<double>(i) / 10);
            // Each step in the colour its cells have.
            DrawLegend(*box, pic->bri);
        }
        // Step 11.
        if (saveFrames && !SavePicture(*pic, run.framesFolder + "Combined." + extension, true)) throw QuietEnd{};
        // Step 12.
        PlayComplete();
        run.completed = true;
        if (box) KeepResult(*box, L("a cobertura"));
    } catch (const QuietEnd&) {
    } catch (const std::exception&) {
        run.failed = true;
    }
    // Step 13.
    if (box) ResetCellPen(*box);
    central.Restore();
    mobile.Restore();
    // What the position file's reading came to, in the route window's words: part of the task's
    // end, after what went wrong or after "Finalizado.".
    run.notice = PositionFileNotice(fileCounts);
    if (!message.empty()) {
        LangMsgBox(message, message == L("Posições demais (max=1024)") ? mb::OKOnly : mb::Exclamation | mb::OKOnly);
        // The task ends on what went wrong, never "Finalizado." with nothing read.
        NoteTaskFailure(run.notice.empty() ? message : message + "; " + run.notice);
    }
    if (run.completed && run.voidPairs > 0)
        NoteTaskNotice(L("Enlaces sobre células sem dados: ") + std::to_string(run.voidPairs));
    if (run.completed && run.noLevelCells > 0)
        NoteTaskNotice(L("Células sem classe (enlaces sem dados): ") + std::to_string(run.noLevelCells));
    if (message.empty()) NoteTaskNotice(run.notice);
    if (begun) EndTask();
}

}  // namespace vantrel
