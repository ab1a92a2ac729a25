// The cartesian coverage: grid sizes, the exact values of a scripted model (loss limits, cell
// loss, cell value, signal header), the best-unit rule and the amplitude sum, the no-profile
// mark, the covered area, the mobile's position on every ending, frames folders and frame
// signal files, the data file, bad set-ups, one thread against all cores with the real model, and
// a best-station run over the sample map saved under test-artifacts.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "coverage/covrun.h"
#include "coverage/cartesian.h"
#include "coverage/covcells.h"
#include "coverage/covcolors.h"
#include "coverage/covdata.h"
#include "covscope.h"
#include "network/antenna.h"
#include "network/netopen.h"
#include "samplemap.h"
#include "terrain/mapfile.h"

namespace vantrel {
namespace {

using test::GridScope;
using test::ScriptedUi;

constexpr int32_t kFill = 0x00C000;
constexpr int32_t kWhite = 0xFFFFFF;

// 201 x 201 pixels (20.1 km), cell 5: 40 x 40 cells. Mobile 2; fixed unit 1 at pixel (52, 102),
// unit 3 at (152, 102) (flagged fixed only where a test says so).
struct CartScope : GridScope {
    explicit CartScope(int side = 201, int units = 3) : GridScope(side, units, "cart") {
        CombNet = 1;
        CombMobile = 2;
        CombCellSize = 5;
        CombUnitCode = 1;
        CombBounds = {1, -107, 1, 50, 40, -67, 100, 200};
        CombColor[0] = kFill;
        CombLinkDir = 0;
        CovColorStyle = 0;
        CovSelectionOnly = 0;
        CovOptions = 0;
        CovLegendPos = 0;
        IntfMinSI = 10;
        Plot.DMax = 1000;
        Place(2, 20, 20);
        Place(1, 52, 102);
        if (units >= 3) Place(3, 152, 102);
        UnitCombFlags[1] = 1;
        Units[1].Name = FixedWidthText(" Alto. da  Serra", UnitNameWidth);
        if (units >= 3) Units[3].Name = FixedWidthText("Morro", UnitNameWidth);
        Units[1].BackColor = 0x0000FF;
        if (units >= 3) Units[3].BackColor = 0xFF0000;
    }
    // The value the engine must give cell (i, j) for fixed unit u under the scripted model: the
    // profile from u to the cell centre, loss 140 + 0.1 n dB, LowLossLimit 1500 (gain 150 dB,
    // lower bound at the threshold); 19999 without a profile.
    int16_t Expected(int16_t u, int i, int j) const {
        float lon = 0, lat = 0;
        PixelToLatLon(pic->Georef(), i * 5 + 2.5f, j * 5 + 2.5f, lon, lat);
        PropagationBuffers buf;
        PropagationContext ctx = buf.Context();
        const int16_t n = BuildPathProfile(ctx, Units[static_cast<size_t>(u)].Lon, Units[static_cast<size_t>(u)].Lat,
                                           lon, lat);
        if (n <= 0) return 19999;
        const double cellLoss = RoundHalfEven(test::ScriptedLossDb(n) * 10);
        return static_cast<int16_t>(RoundHalfEven(cellLoss - 1500));
    }
};

bool SameBits(const UnitRecord& a, const UnitRecord& b) {
    return std::memcmp(&a.Lon, &b.Lon, 4) == 0 && std::memcmp(&a.Lat, &b.Lat, 4) == 0;
}

TEST(CartesianGrid, CellCounts) {
    struct Case {
        const char* what;
        int side, cell, last;
    };
    const Case cases[] = {
        {"1000 px at 5: 200 columns", 1000, 5, 199}, {"800 px at 5: 160 rows", 800, 5, 159},
        {"1002 px: 200.4 gives 200", 1002, 5, 199},  {"1003 px: 200.6 gives 201", 1003, 5, 200},
        {"cell 1: one a pixel", 640, 1, 639},        {"cell 500 on 1000 px", 1000, 500, 1},
        {"half a cell rounds to even 0", 250, 500, -1}, {"cell 0", 1000, 0, -1},
        {"zero-size picture", 0, 5, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(CartesianLastCell(c.side, c.cell), c.last) << c.what;
}

TEST(CartesianGrid, SafeFrameNames) {
    EXPECT_EQ(FrameSafeName(" Alto. da  Serra   "), "Alto_da_Serra");
    EXPECT_EQ(FrameSafeName("A-B/C\\D:E"), "A_B_C_D_E");
    EXPECT_EQ(FrameSafeName(L("Estação 2")), L("Estação_2"));
    EXPECT_EQ(FrameSafeName("--x--"), "_x_");
}

TEST(CartesianCoverage, ScriptedModelGivesExactValuesAndTheSignalLayer) {
    CartScope s;
    CovOptions = covopt::KeepSignal;
    const UnitRecord mobileBefore = Units[2];
    ASSERT_TRUE(CombinedCoverage());
    EXPECT_EQ(BusyState, 0);
    const CartesianGrids& g = LastCartesianGrids;
    ASSERT_EQ(g.ResultGrid.UBoundX(), 39);
    ASSERT_EQ(g.ResultGrid.UBoundY(), 39);
    // The header of the one fixed unit.
    EXPECT_EQ(CoverageSigHeader.SigUnit, 1);
    EXPECT_FLOAT_EQ(CoverageSigHeader.SigCellOffset, 1500);
    EXPECT_FLOAT_EQ(CoverageSigHeader.SigRefGain, 150);
    EXPECT_FLOAT_EQ(CoverageSigHeader.SigThreshold, -107);
    EXPECT_EQ(CoverageSigHeader.SigLastColumn, 39);
    EXPECT_EQ(CoverageSigHeader.SigCellSize, 5);
    // Every cell's value, and the no-profile mark at the unit's own cell.
    int covered = 0, marks = 0;
    for (int j = 0; j <= 39; ++j)
        for (int i = 0; i <= 39; ++i) {
            const int16_t want = s.Expected(1, i, j);
            ASSERT_EQ(g.ResultGrid.At(i, j), want) << i << "," << j;
            ASSERT_EQ(g.UnitGrid.At(i, j), want == 19999 ? 20000 : want);
            if (want == 19999) ++marks;
            else if (want <= 0) ++covered;
        }
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(g.ResultGrid.At(10, 20), 19999);
    EXPECT_EQ(test::ModelCalls(), 40 * 40 - 1);
    // Painting: covered cells in the fill colour, the others untouched, the red diagonal.
    EXPECT_EQ(s.At(13 * 5 + 1, 20 * 5 + 1), kFill);   // v < 0 near the unit
    EXPECT_EQ(s.At(39 * 5 + 1, 39 * 5 + 1), kWhite);  // far away, below the lower bound
    EXPECT_EQ(s.At(50 + 1, 100 + 1), 0x0000FF);       // no profile: the red diagonal
    EXPECT_EQ(s.At(50 + 4, 100 + 1), kWhite);
    // The area of the covered cells only, logged and shown.
    const double area = covered / (40.0 * 40) * PictureAreaKm2(s.pic->Georef());
    const std::string areaText = L("Área coberta é ") + PatternNumber(area, "0") + L(" km²");
    EXPECT_EQ(s.env.host.readout, areaText);
    const QStringList log = ToQ(s.Log()).split("\r\n");
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(FromQ(log[1]), L("Cobertura cartesiana"));
    EXPECT_EQ(FromQ(log[2]), areaText + L(" sobre plano.bmp"));
    // Kept: the grid is the picture's signal layer, and the readout reads it.
    ASSERT_EQ(s.keep.questions.size(), 1u);
    EXPECT_EQ(s.keep.questions[0], L("Manter cobertura na imagem ?"));
    EXPECT_TRUE(s.pic->Sig.SigGrid == g.ResultGrid);
    const int16_t v = g.ResultGrid.At(13, 20);
    EXPECT_EQ(s.pic->CurSig(13 * 5 + 2, 20 * 5 + 2), FormatNumber(150 - (v + 1500) / 10.0f - 107, "0.0") + "dBm");
    EXPECT_TRUE(s.pic->PicIsNew);
    EXPECT_TRUE(SameBits(Units[2], mobileBefore));
}

// The grid of a run with the given fixed units and options (a fresh scope each time).
SigGridArray RunGrid(std::initializer_list<int16_t> fixedUnits, int16_t options, SigGridArray* best = nullptr,
                     QImage* picture = nullptr) {
    CartScope s;
    IntfMinSI = 5;
    UnitCombFlags[1] = 0;
    for (int16_t u : fixedUnits) UnitCombFlags[static_cast<size_t>(u)] = 1;
    CovOptions = options;
    EXPECT_TRUE(CombinedCoverage());
    if (best) *best = LastCartesianGrids.BestUnitGrid;
    if (picture) *picture = s.pic->Picture1->image().copy();
    return LastCartesianGrids.ResultGrid;
}

// Rows of many cells are computed in parts: every cell still gets its value, and the picture is
// the same on 1, 2 and 64 threads (cell size 1: the centre is the cell's corner).
// Over a block of map cells without data, the cells whose profile rests on them get no level (no
// value in the result, nothing painted) and the coverage ends saying how many; without the block,
// nothing of the kind.
TEST(CartesianCoverage, CellsOverCellsWithoutDataAreCountedAtTheEnd) {
    for (const bool voids : {false, true}) {
        SCOPED_TRACE(voids);
        CartScope s;
        if (voids)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) ElevGrid.MarkVoid(x, y);
        ASSERT_TRUE(CombinedCoverage());
        const std::string one = CoverageVoidText(1), head = one.substr(0, one.size() - 1);
        const std::string said = StatusText();
        const size_t at = said.find(head);
        if (!voids) {
            EXPECT_EQ(at, std::string::npos) << said;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << said;
        const int n = std::atoi(said.c_str() + at + head.size());
        EXPECT_GT(n, 0);
        EXPECT_LT(n, 40 * 40);
        // The count is the cells left without a value.
        int without = 0;
        const SigGridArray& r = LastCartesianGrids.ResultGrid;
        for (int j = 0; j <= r.UBoundY(); ++j)
            for (int i = 0; i <= r.UBoundX(); ++i) without += r.At(i, j) == 19998;
        EXPECT_EQ(without, n);
    }
}

TEST(CartesianCoverage, RowsComputedInPartsGiveEveryCellItsValue) {
    ASSERT_EQ(CellRowParts(259), 4);
    QImage onOne;
    int callsOnOne = 0;
    for (int threads : {1, 2, 64}) {
        SCOPED_TRACE(threads);
        CartScope s(260);
        CombCellSize = 1;
        CoverageThreads = threads;
        ASSERT_TRUE(CombinedCoverage());
        const CartesianGrids& g = LastCartesianGrids;
        ASSERT_EQ(g.ResultGrid.UBoundX(), 259);
        PropagationBuffers buf;
        PropagationContext ctx = buf.Context();
        int wrong = 0;
        for (int j = 0; j <= 259; j += 7)
            for (int i = 0; i <= 259; ++i) {
                float lon = 0, lat = 0;
                PixelToLatLon(s.pic->Georef(), static_cast<float>(i), static_cast<float>(j), lon, lat);
                const int16_t n = BuildPathProfile(ctx, Units[1].Lon, Units[1].Lat, lon, lat);
                const int16_t want = n <= 0 ? int16_t{19999}
                                            : static_cast<int16_t>(RoundHalfEven(
                                                  RoundHalfEven(test::ScriptedLossDb(n) * 10) - 1500));
                wrong += g.ResultGrid.At(i, j) != want;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(test::ModelCalls(), 260 * 260 - 20);  // every cell with a profile, once
        const QImage shot = s.pic->Picture1->image().convertToFormat(QImage::Format_RGB32);
        if (threads == 1) {
            onOne = shot;
            callsOnOne = test::ModelCalls();
        } else {
            EXPECT_TRUE(shot == onOne);
            EXPECT_EQ(test::ModelCalls(), callsOnOne);
        }
    }
}

TEST(CartesianCoverage, BestUnitRuleAndAmplitudeSum) {
    const SigGridArray one = RunGrid({1}, 0), three = RunGrid({3}, 0);
    SigGridArray best;
    QImage picture;
    const SigGridArray both = RunGrid({1, 3}, covopt::Solid | covopt::BestStation, &best, &picture);
    const SigGridArray summed = RunGrid({1, 3}, covopt::SumLevels);
    int leaders = 0, ties = 0;
    for (int j = 0; j <= 39; ++j)
        for (int i = 0; i <= 39; ++i) {
            const int16_t a = one.At(i, j), b = three.At(i, j);
            // Best value: the smaller of the two (a no-profile mark gives way to a value).
            const int16_t va = a == 19999 ? 20000 : a, vb = b == 19999 ? 20000 : b;
            ASSERT_EQ(both.At(i, j), std::min(va, vb)) << i << "," << j;
            // Best unit: the one ahead by IntfMinSI (5 dB) or more, else none.
            const int16_t want = va + 50 <= vb ? 1 : vb + 50 <= va ? 3 : 0;
            ASSERT_EQ(best.At(i, j), want) << i << "," << j;
            if (want != 0) ++leaders;
            else ++ties;
            // Sum: the amplitude sum, started from the no-value 20000.
            int16_t r = 20000;
            for (int16_t x : {a, b}) {
                if (x == 19999) r = r >= 19999 ? 19999 : r;
                else if (x < 19000) r = AddLevels(r, x);
            }
            ASSERT_EQ(summed.At(i, j), r) << i << "," << j;
        }
    EXPECT_GT(leaders, 100);
    EXPECT_GT(ties, 10);  // around the middle column neither unit leads
    // Best station: cells led by unit 1 in its label colour, by unit 3 in its own, ties unpainted.
    auto pixel = [&](int i, int j) { return static_cast<int32_t>(picture.pixel(i * 5 + 2, j * 5 + 2) & 0xFFFFFF); };
    EXPECT_EQ(pixel(12, 20), 0xFF0000);  // QImage is 0xRRGGBB: unit 1's red
    EXPECT_EQ(pixel(28, 20), 0x0000FF);  // unit 3's blue
    EXPECT_EQ(pixel(20, 20), kWhite);    // equally far: no best unit
}

TEST(CartesianCoverage, TheMobileStaysWhereItWasOnEveryEnding) {
    struct Case {
        const char* what;
        std::function<void(CartScope&)> set;
        bool result;
    };
    const Case cases[] = {
        {"finished", [](CartScope&) {}, true},
        {"stopped in the first pass",
         [](CartScope&) {
             ScriptedUi().yieldAction = [] {
                 static int n = 0;
                 if (BusyState != 0 && ++n % 7 == 0) StopTask();
             };
         },
         false},
        {"failing: the second unit's system is not in the table",
         [](CartScope&) {
             UnitCombFlags[3] = 1;
             NetSystem(1, 3) = 99;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CartScope s;
        Units[2].Lon = std::nextafter(Units[2].Lon, 0.0f);
        c.set(s);
        const UnitRecord before = Units[2];
        EXPECT_EQ(CombinedCoverage(), c.result);
        ScriptedUi().yieldAction = nullptr;
        EXPECT_TRUE(SameBits(Units[2], before));
        EXPECT_EQ(BusyState, 0);
        if (!c.result) {
            EXPECT_TRUE(s.keep.questions.empty());
            EXPECT_EQ(s.Log(), "");
        }
    }
}

TEST(CartesianCoverage, PreconditionsAndBadSetUps) {
    struct Case {
        const char* what;
        std::function<void(CartScope&)> spoil;
        bool taskEntered;
    };
    const Case cases[] = {
        {"mobile outside the table", [](CartScope&) { CombMobile = 9; }, false},
        {"mobile 0", [](CartScope&) { CombMobile = 0; }, false},
        {"network outside the table", [](CartScope&) { CombNet = 4; }, false},
        {"mobile not a member", [](CartScope&) { NetRole(1, 2) = 0; }, false},
        {"no picture", [](CartScope&) { CurrentPicture = nullptr; }, false},
        {"cell size 0", [](CartScope&) { CombCellSize = 0; }, true},
        {"cell size 500 on 201 pixels: no cell", [](CartScope&) { CombCellSize = 500; }, true},
        {"a picture of 2 x 2 pixels: no cell", [](CartScope& s) {
             s.pic->Picture1->SetPictureSize(2, 2);
             s.pic->PicSet();
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CartScope s;
        c.spoil(s);
        TaskTotal = -5;
        const UnitRecord before = Units[2];
        EXPECT_FALSE(CombinedCoverage());
        EXPECT_EQ(test::ModelCalls(), 0);
        EXPECT_EQ(BusyState, 0);
        if (!c.taskEntered) {
            EXPECT_EQ(TaskTotal, -5);
        }
        EXPECT_TRUE(SameBits(Units[2], before));
        EXPECT_TRUE(s.keep.questions.empty());
    }
    // Cell 500 on a 1000-pixel picture: 2 x 2 cells.
    CartScope s(1001);
    s.Place(1, 100, 100);
    CombCellSize = 500;
    EXPECT_TRUE(CombinedCoverage());
    EXPECT_EQ(LastCartesianGrids.ResultGrid.UBoundX(), 1);
}

TEST(CartesianCoverage, SelectionComputesCentresAndCountsCorners) {
    CartScope s;
    CovSelectionOnly = 1;
    ShapeControl& sel = s.pic->Shape2();
    sel.left = 40;
    sel.top = 52;
    sel.width = 60;
    sel.height = 31;
    EXPECT_TRUE(CombinedCoverage());
    const SigGridArray& r = LastCartesianGrids.ResultGrid;
    // Column 7: corner 35 outside, centre 37.5 outside: not computed. Column 8 (40, 42.5): in.
    EXPECT_EQ(r.At(7, 12), 20000);
    EXPECT_LT(r.At(8, 12), 19000);
    // Column 19: corner 95 in, centre 97.5 in; column 20 (100) out. Rows: 10 (50, 52.5) in,
    // 16 (80, 82.5) in, 17 (85) out.
    EXPECT_LT(r.At(19, 10), 19000);
    EXPECT_EQ(r.At(20, 12), 20000);
    EXPECT_LT(r.At(12, 16), 19000);
    EXPECT_EQ(r.At(12, 17), 20000);
    // Row 10's centre is inside but its corner (50) lies above the selection's top (52): computed,
    // neither painted nor counted.
    EXPECT_EQ(s.At(12 * 5 + 1, 10 * 5 + 1), kWhite);
    EXPECT_EQ(s.At(12 * 5 + 1, 11 * 5 + 1), kFill);
    int covered = 0;
    for (int j = 11; j <= 16; ++j)
        for (int i = 8; i <= 19; ++i)
            if (r.At(i, j) <= 0) ++covered;
    const double area = covered / (40.0 * 40) * PictureAreaKm2(s.pic->Georef());
    EXPECT_EQ(s.env.host.readout, L("Área coberta é ") + PatternNumber(area, "0") + L(" km²"));
}

TEST(CartesianCoverage, FramesFoldersFramesAndTheirSignalFiles) {
    CartScope s(201, 4);
    const std::string base = s.folder + "Área de Trabalho/";
    CovFileName = base + "rede.cov";
    for (int n = 1; n <= 5; ++n) ASSERT_TRUE(QDir().mkpath(PathToQ(base + "frames00" + std::to_string(n))));
    // A fixed unit off the map (3) is skipped and takes no frame number.
    UnitCombFlags[3] = 1;
    Units[3].Lon = MapCorners.lon1 - 1;
    UnitCombFlags[4] = 1;
    s.Place(4, 152, 102);
    Units[4].Name = FixedWidthText("Morro", UnitNameWidth);
    CovOptions = covopt::Frames | covopt::KeepSignal;
    ASSERT_TRUE(CombinedCoverage());
    const std::string frames = base + "frames006/";
    EXPECT_EQ(LastCartesianStats.framesFolder, frames);
    const std::string first = frames + "cov0001_Alto_da_Serra", second = frames + "cov0002_Morro";
    for (const std::string& f : {first + ".bmp", first + ".sig", second + ".bmp", second + ".sig",
                                 frames + "Combined.bmp"})
        EXPECT_TRUE(QFile::exists(PathToQ(f))) << f;
    EXPECT_FALSE(QFile::exists(PathToQ(frames + "cov0003_Morro.bmp")));
    SignalGridHeader h;
    SigGridArray grid;
    ASSERT_TRUE(LoadSigFile(second + ".sig", h, grid));
    EXPECT_TRUE(grid == LastCartesianGrids.UnitGrid);
    ASSERT_TRUE(LoadSigFile(first + ".sig", h, grid));
    EXPECT_FLOAT_EQ(h.SigCellOffset, 1500);
    EXPECT_EQ(grid.At(12, 20), s.Expected(1, 12, 20));
    EXPECT_EQ(grid.At(10, 20), 20000);
    // The first frame shows only unit 1's pass.
    const QImage frame1(PathToQ(first + ".bmp"));
    ASSERT_FALSE(frame1.isNull());
    EXPECT_EQ(frame1.pixel(12 * 5 + 2, 20 * 5 + 2) & 0xFFFFFF, 0x00C000u);
    EXPECT_EQ(frame1.pixel(35 * 5 + 2, 20 * 5 + 2) & 0xFFFFFF, 0xFFFFFFu);

    // A run stopped before its first frame removes the new folder frames007.
    {
        CartScope t;
        CovFileName = base + "rede.cov";
        CovOptions = covopt::Frames;
        ScriptedUi().yieldAction = [] {
            if (BusyState != 0) StopTask();
        };
        EXPECT_FALSE(CombinedCoverage());
        ScriptedUi().yieldAction = nullptr;
        EXPECT_EQ(LastCartesianStats.framesFolder, base + "frames007/");
        EXPECT_FALSE(QDir(PathToQ(base + "frames007")).exists());
        EXPECT_TRUE(QDir(PathToQ(base + "frames006")).exists());
    }
}

TEST(CartesianCoverage, FullFramesFoldersAskBeforeOverwriting) {
    CartScope s;
    const std::string base = s.folder + "full/";
    CovFileName = base + "rede.cov";
    for (int n = 1; n <= 999; ++n) ASSERT_TRUE(QDir().mkpath(PathToQ(base + "frames" + FormatNumber(n, "000"))));
    const std::string old = base + "frames999/cov0001_x.bmp";
    test::WriteFileBytes(old, "x");
    CovOptions = covopt::Frames;
    ScriptedUi().msgAnswers = {mb::No};
    EXPECT_TRUE(CombinedCoverage());
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    EXPECT_EQ(ScriptedUi().prompts[0].text, L("Sobrescrever cov arquivos BMP ?"));
    EXPECT_EQ(ScriptedUi().prompts[0].flags, mb::YesNo | mb::Question);
    EXPECT_EQ(test::ModelCalls(), 0);
    EXPECT_TRUE(QFile::exists(PathToQ(old)));
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    EXPECT_TRUE(CombinedCoverage());
    EXPECT_FALSE(QFile::exists(PathToQ(old)));
    EXPECT_TRUE(QFile::exists(PathToQ(base + "frames999/cov0001_Alto_da_Serra.bmp")));
}

TEST(CartesianCoverage, DataFileInTheGridLayout) {
    for (bool others : {false, true}) {
        SCOPED_TRACE(others);
        CartScope s;
        CovOptions = covopt::DataFile | (others ? covopt::ListMobiles : 0);
        const std::string path = s.folder + "dados.txt";
        ScriptedUi().fileAnswers = {path};
        ASSERT_TRUE(CombinedCoverage());
        EXPECT_EQ(TxtFileName, "CoverageData.txt");
        bool asked = false;
        for (const auto& p : ScriptedUi().prompts)
            if (p.kind == "save") {
                asked = true;
                EXPECT_EQ(p.title, L("Gravar dados de cobertura"));
                ASSERT_GE(p.args.size(), 3u);
                EXPECT_EQ(p.args[1], L("Arquivo texto (TXT)"));
            }
        EXPECT_TRUE(asked);
        const QStringList lines = ToQ(test::ReadFileBytes(path)).split("\r\n");
        ASSERT_GT(lines.size(), 5);
        EXPECT_EQ(lines[0], "Limite\t40.0dB\t-107.0dBm");
        int row = 1;
        EXPECT_TRUE(lines[row++].startsWith(QString::fromUtf8("Estação fixa\t1\tAlto. da  Serra\t")));
        EXPECT_TRUE(lines[row++].startsWith(QString::fromUtf8("Estação móvel\t2\t")));
        if (others) {
            EXPECT_TRUE(lines[row++].startsWith(QString::fromUtf8("Não selecionado\t3\tMorro\t")));
        }
        EXPECT_EQ(lines[row++], QString::fromUtf8("Latitude\tLongitude\tRx (dB)\tMelhor estação"));
        // One line per cell with a value (every cell but the unit's own), rows from the top.
        EXPECT_EQ(lines.size() - row - 1, 40 * 40 - 1);
        float lon = 0, lat = 0;
        PixelToLatLon(s.pic->Georef(), 2, 2, lon, lat);
        std::string want;
        AppendGridCellLine(want, lat, lon, -s.Expected(1, 0, 0) / 10.0, 1);
        EXPECT_EQ(FromQ(lines[row]) + "\r\n", want);
        // The file draws again: T from its range line.
        double T = 0;
        EXPECT_TRUE(SignalFileRange(FromQ(lines[0]), T));
        EXPECT_DOUBLE_EQ(T, 40);
    }
}

TEST(CartesianCoverage, AllCoresGiveTheOneThreadResult) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    struct Outcome {
        QImage picture;
        SigGridArray result, best;
        std::string readout, data;
    };
    auto runWith = [](int threads) {
        CartScope s(241);
        test::Relief(241);
        SetLRnewOverride(nullptr);
        Nets[1].MinFx = Nets[1].MaxFx = 450;
        NetAntHeight(1, 1) = 40;
        NetAntHeight(1, 3) = 40;
        UnitCombFlags[3] = 1;
        s.Place(3, 200, 60);
        for (size_t u : {1, 3}) {
            float x = 0, y = 0;
            uint8_t cls = 0;
            LatLonToGridCell(Units[u].Lon, Units[u].Lat, x, y, Units[u].Elev, 0, cls);
        }
        for (int i = 0; i < 12; ++i) RainbowColors[static_cast<size_t>(i)] = 0x0F0F0F * (i + 1);
        RainbowColorCount = 12;
        CovColorStyle = 1;
        CombCellSize = 3;
        CombBounds[1] = -115;
        CombBounds[5] = -55;
        CovOptions = covopt::DataFile | covopt::KeepSignal | covopt::Solid;
        CoverageThreads = threads;
        ScriptedUi().fileAnswers = {s.folder + "d.txt"};
        EXPECT_TRUE(CombinedCoverage());
        Outcome o;
        o.picture = s.pic->Picture1->image().copy();
        o.result = LastCartesianGrids.ResultGrid;
        o.best = LastCartesianGrids.BestUnitGrid;
        o.readout = s.env.host.readout;
        o.data = test::ReadFileBytes(s.folder + "d.txt");
        return o;
    };
    const Outcome one = runWith(1);
    EXPECT_FALSE(one.readout.empty());
    EXPECT_GT(one.data.size(), 10000u);
    for (int threads : {2, 4, 64}) {
        SCOPED_TRACE(threads);
        const Outcome many = runWith(threads);
        EXPECT_EQ(many.readout, one.readout);
        EXPECT_EQ(many.data, one.data);
        EXPECT_TRUE(many.result == one.result);
        EXPECT_TRUE(many.best == one.best);
        EXPECT_TRUE(many.picture == one.picture);
    }
    one.picture.save(QString::fromStdString(test::ArtifactDir() + "/coverage_cartesian_relief.png"));
    // The rainbow covers a good part of the picture.
    int painted = 0;
    for (int y = 1; y < one.picture.height(); y += 3)
        for (int x = 1; x < one.picture.width(); x += 3)
            if ((one.picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++painted;
    EXPECT_GT(painted, 80 * 80 / 5);
}

// Stop in the middle of a pass on all cores: the rows seen through before it are painted, the
// others not, the same picture for every thread count; Stop while the data file's lines are
// written leaves no file. The mobile is where it was and the task is over either way.
TEST(CartesianCoverage, StopInAParallelPassOrInTheDataFile) {
    // Cells beside unit 1 (52, 102) in rows 21 and 30: painted by a finished run.
    const int row21x = 57, row21y = 107, row30x = 57, row30y = 152;
    {
        CartScope s;
        ASSERT_TRUE(CombinedCoverage());
        ASSERT_NE(s.At(row21x, row21y), kWhite);
        ASSERT_NE(s.At(row30x, row30y), kWhite);
    }
    QImage onOne;
    for (int threads : {1, 2, 4, 64}) {
        SCOPED_TRACE(threads);
        for (bool inData : {false, true}) {
            CartScope s;
            UnitCombFlags[3] = 1;
            CoverageThreads = threads;
            const std::string path = s.folder + "dados.txt";
            if (inData) {
                CovOptions = covopt::DataFile;
                ScriptedUi().fileAnswers = {path};
            }
            int rounds = 0;
            // Stop once row 21 of the first unit shows, or in the fifth event round of the lines.
            ScriptedUi().yieldAction = [&] {
                if (BusyState == 0) return;
                if (!inData) {
                    if (s.At(row21x, row21y) != kWhite) StopTask();
                } else if (StatusText().find(L(" (gravando dados no arquivo)")) != std::string::npos && ++rounds == 5) {
                    StopTask();
                }
            };
            const UnitRecord mobile = Units[2];
            EXPECT_FALSE(CombinedCoverage());
            ScriptedUi().yieldAction = nullptr;
            EXPECT_EQ(BusyState, 0);
            EXPECT_TRUE(SameBits(Units[2], mobile));
            if (inData) {
                EXPECT_EQ(rounds, 5);
                EXPECT_FALSE(QFile::exists(PathToQ(path)));
                continue;
            }
            EXPECT_TRUE(s.keep.questions.empty());
            EXPECT_NE(s.At(row21x, row21y), kWhite);
            EXPECT_EQ(s.At(row30x, row30y), kWhite);  // computed perhaps, never painted
            const QImage shot = s.pic->Picture1->image().convertToFormat(QImage::Format_RGB32);
            if (threads == 1) onOne = shot;
            else EXPECT_TRUE(shot == onOne);
        }
    }
}

// Pause on all cores: once past half way the task is paused (Space) and held for five event
// rounds; while it is held the threads start no more rows than the look-ahead window, and the
// result is the unpaused one.
TEST(CartesianCoverage, PauseOnAllCoresHoldsTheRowsAndKeepsTheResult) {
    QImage unpaused;
    for (bool pause : {false, true}) {
        SCOPED_TRACE(pause);
        CartScope s(401);
        CoverageThreads = 4;
        bool paused = false, resumed = false;
        int rounds = 0, callsAtPause = 0, callsAtResume = 0;
        if (pause) {
            ScriptedUi().yieldAction = [&] {
                if (BusyState == 0) return;
                if (!paused && test::ModelCalls() > 80 * 80 / 2) {
                    paused = true;
                    TaskKeyPress(' ');
                    callsAtPause = test::ModelCalls();
                    return;
                }
                if (paused && !resumed && JobPaused && ++rounds == 5) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    callsAtResume = test::ModelCalls();
                    resumed = true;
                    TaskKeyPress(' ');
                }
            };
        }
        ASSERT_TRUE(CombinedCoverage());
        ScriptedUi().yieldAction = nullptr;
        EXPECT_FALSE(JobPaused);
        const QImage shot = s.pic->Picture1->image().convertToFormat(QImage::Format_RGB32);
        if (!pause) {
            unpaused = shot;
            continue;
        }
        EXPECT_TRUE(paused);
        EXPECT_TRUE(resumed);
        // Rows running when the pause came and those within the window: 80 cells a row.
        EXPECT_LE(callsAtResume - callsAtPause, (PiecesAheadOfDone() + 4 + 1) * 80);
        EXPECT_TRUE(shot == unpaused);
    }
}

TEST(CartesianCoverage, BestStationOverTheSampleMap) {
    const test::SampleMapScope sample(true);
    ASSERT_EQ(sample.failed, "");
    frmPic* pic = sample.pic;
    ASSERT_GE(Units.size(), 5u);
    CombNet = 1;
    CombMobile = 5;
    const int32_t colours[] = {0, 0x0000FF, 0x00FF00, 0xFF0000};
    for (size_t u = 1; u < UnitCombFlags.size(); ++u) UnitCombFlags[u] = u <= 3 ? 1 : 0;
    for (size_t u = 1; u <= 3; ++u) Units[u].BackColor = colours[u];
    CombCellSize = 4;
    CombUnitCode = 1;
    CombBounds = {1, -110, 1, 50, 40, -50, 100, 200};
    CovColorStyle = 0;
    CovSelectionOnly = 0;
    CovOptions = covopt::Solid | covopt::BestStation;
    CovLegendPos = 0;
    IntfMinSI = 3;
    CoverageThreads = 0;
    EXPECT_TRUE(CombinedCoverage());
    const QImage shot = pic->Picture1->image();
    shot.save(QString::fromStdString(test::ArtifactDir() + "/coverage_cartesian_best_station.png"));
    // Cells of each of the three stations' colours.
    int seen[4] = {0, 0, 0, 0};
    for (int y = 2; y < shot.height(); y += 4)
        for (int x = 2; x < shot.width(); x += 4) {
            const QRgb p = shot.pixel(x, y) & 0xFFFFFF;
            if (p == 0xFF0000) ++seen[1];
            if (p == 0x00FF00) ++seen[2];
            if (p == 0x0000FF) ++seen[3];
        }
    EXPECT_GT(seen[1], 10);
    EXPECT_GT(seen[2], 10);
    EXPECT_GT(seen[3], 10);
    EXPECT_EQ(sample.keep.questions.size(), 1u);
}


// The scripted model at one loss everywhere (dB), so that every cell stands at one margin.
double g_constantLossDb = 0;
int32_t ConstantLRnew(double*, double*, double*, double*, uint8_t*, uint8_t* record) {
    ++test::ModelCalls();
    std::memcpy(record + 92, &g_constantLossDb, 8);
    return 0;
}

TEST(CartesianCoverage, ALevelOnEachNetworkStyleBoundTakesItsColour) {
    // NetStyle 175, 181, 129: every class shown, yellow from margin -3 dB, green from +3 dB. The
    // unit's gain is 150 dB, so the green bound is a cell loss of 147.0 dB and the yellow one of
    // 153.0 dB: on the green bound a cell is green, on the yellow bound it is red (the yellow
    // class lies strictly between), a tenth inside either bound yellow.
    constexpr int32_t kGreen = 0x00FF00, kYellow = 0x00FFFF, kRed = 0x0000FF;  // red in the low byte
    struct Case {
        const char* what;
        double lossDb;
        int32_t colour;
    };
    const Case cases[] = {
        {"well above the green bound", 140, kGreen},
        {"exactly on the green bound", 147, kGreen},
        {"a tenth under the green bound", 147.1, kYellow},
        {"zero margin", 150, kYellow},
        {"a tenth over the yellow bound", 152.9, kYellow},
        {"exactly on the yellow bound", 153, kRed},
        {"well below the yellow bound", 160, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CartScope s;
        SetLRnewOverride(&ConstantLRnew);
        g_constantLossDb = c.lossDb;
        NetStyle = {175, 181, 129};
        CovOptions = covopt::NetworkStyle;
        ASSERT_TRUE(CombinedCoverage());
        // The lower loss limit the run took: 150 dB of gain and 3 dB of margin, in tenths.
        EXPECT_FLOAT_EQ(CoverageSigHeader.SigCellOffset, 1530);
        // Cells near, far and across the picture from the unit, none of them its own.
        for (const auto& [i, j] : {std::pair{2, 2}, std::pair{14, 20}, std::pair{39, 39}, std::pair{30, 5}}) {
            SCOPED_TRACE(testing::Message() << "cell " << i << ", " << j);
            EXPECT_EQ(s.At(i * 5 + 2, j * 5 + 2), c.colour);
        }
    }
}

}  // namespace
}  // namespace vantrel
