// The best-sites search: colour steps, the three position file kinds written by hand (feet,
// fields that are no numbers, 1024 and 1025 positions, a 10 MB line), counts under a scripted
// model against the distance rule it follows, network mode's skipped units, frame folders and
// pictures, cancelled and failed runs that leave both units as they were, equal bounds, cell
// sizes out of range, and one thread against all cores.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "pictures/legend.h"
#include "core/supportlib.h"
#include "coverage/covcells.h"
#include "coverage/covglobals.h"
#include "coverage/polar.h"
#include "link/linkbudget.h"
#include "mapworld.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "terrain/extractmap.h"
#include "terrain/maphistory.h"
#include "routes/bestsites.h"
#include "bestscope.h"
#include "samplemap.h"
#include "scriptedkeep.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

using test::BestScope;
using test::ScriptedUi;

// Loss from the terrain: 140 dB, 0.1 dB per interval, 0.01 dB per metre of the profile's middle
// and of its mobile end, so the end altitude counts.
int32_t TerrainLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* record) {
    const int n = static_cast<int>(profile[1]);
    const double loss = 140 + 0.1 * n + 0.01 * profile[2 + n / 2] + 0.01 * profile[3 + n];
    std::memcpy(record + 92, &loss, 8);
    return 0;
}


bool SameBits(const UnitRecord& a, const UnitRecord& b) {
    return std::memcmp(&a.Lon, &b.Lon, 4) == 0 && std::memcmp(&a.Lat, &b.Lat, 4) == 0 && a == b;
}

// Hits the scripted distance model gives cell (x, y) of cell size c for positions at the pixels.
int ExpectedHits(const BestScope& s, int x, int y, int c, const std::vector<std::pair<float, float>>& pixels) {
    float lonA = 0, latA = 0;
    s.At(x * c + c / 2.0f, y * c + c / 2.0f, lonA, latA);
    int hits = 0;
    for (const auto& [px, py] : pixels) {
        float lon = 0, lat = 0;
        s.At(px, py, lon, lat);
        PropagationBuffers buf;
        PropagationContext ctx = buf.Context();
        const int16_t n = BuildPathProfile(ctx, lonA, latA, lon, lat);
        if (n >= 1 && 150 - (140 + 0.1 * n) > 0) ++hits;
    }
    return hits;
}

TEST(BestSitesSteps, DefaultPercentagesAndEqualBounds) {
    struct Case {
        const char* what;
        double score, low, high;
        int step;
    };
    const Case cases[] = {
        {"80 below the scale", 80, 90, 100, 0},      {"89 still below", 89, 90, 100, 0},
        {"90 the lowest", 90, 90, 100, 1},           {"92.5: v 3.5 rounds to even 4", 92.5, 90, 100, 4},
        {"95", 95, 90, 100, 6},                      {"99", 99, 90, 100, 10},
        {"100 the highest", 100, 90, 100, 11},       {"equal bounds, reached", 50, 50, 50, 11},
        {"equal bounds, above", 100, 50, 50, 11},    {"equal bounds, below", 49.9, 50, 50, 0},
        {"0 to 100: 25 gives 3.5, even 4", 25, 0, 100, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(BestSitesColourStep(c.score, c.low, c.high), c.step) << c.what;
}

TEST(BestSitesFiles, EachKindByItsRules) {
    BestScope s;
    const std::string plt = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet \r\n"
                            "Reserved 3\r\n0,2,255,x\r\n3\r\n-22.5,-43.25,0,1000\r\n-22.6,-43.3\r\n"
                            "-22.7,-43.35,1\r\nabc,-43.4,0,nan\r\n";
    const std::string pltMetres = "OziExplorer\nWGS 84\nAltitude is in metre\nfeet\n0,2,255\n1\n-22.5,-43.25,0,1000\n";
    const std::string dat = "Vantrel Labels\r\nFF,-22.1,-43.1,Morro,0,-1\r\n0,-22.2,-43.2\r\n0,-22.3\r\n";
    const std::string txt = "Nome\tx\tLat\tLon\tAlt\r\n"
                            "A\t1\t-22.5\t-43.25\t120.5\t\t\t\r\n"     // 7 TABs
                            "B\t1\t-22.6\t-43.3\t130\t\t\r\n"          // 6 TABs: ignored
                            "C\t1\t-22.7\t-43.35\t140\t\t\t\t\t\t\tX\r\n";  // more fields: dropped
    struct Case {
        const char* what;
        std::string name, bytes;
        PositionFileEnd end;
        std::vector<BestSitePosition> positions;
    };
    const Case cases[] = {
        // The route window's reader: the head's count of 3 points, lines without an altitude field
        // are positions without an altitude.
        {"plt in feet, the head's count, short lines without altitude", "P1.plt", plt, PositionFileEnd::Read,
         {{-22.5f, -43.25f, 304.8f, true}, {-22.6f, -43.3f, 0, false}, {-22.7f, -43.35f, 0, false}}},
        {"plt in metres: only line 3 names the unit", "P2.PLT", pltMetres, PositionFileEnd::Read, {{-22.5f, -43.25f, 1000}}},
        {"dat: fields 2 and 3 from line 2", "e.dat", dat, PositionFileEnd::Read,
         {{-22.1f, -43.1f, 0, false}, {-22.2f, -43.2f, 0, false}}},
        {"txt: at least 7 TABs, first line skipped", "u.txt", txt, PositionFileEnd::Read,
         {{-22.5f, -43.25f, 120.5f}, {-22.7f, -43.35f, 140}}},
        // The unit exchange text reads its altitudes as the route reader does: -777 and nothing are
        // none; either decimal separator.
        {"txt: -777 and an empty altitude are none", "u2.txt",
         "Nome\tx\tLat\tLon\tAlt\r\nA\t1\t-22,5\t-43,25\t-777\t\t\t\r\nB\t1\t-22.6\t-43.3\t\t\t\t\r\n"
         "C\t1\t-22.7\t-43.35\t140,5\t\t\t\r\nD\t1\t-22.8\t-43.4\t-777.0\t\t\t\r\n",
         PositionFileEnd::Read,
         {{-22.5f, -43.25f, 0, false}, {-22.6f, -43.3f, 0, false}, {-22.7f, -43.35f, 140.5f}, {-22.8f, -43.4f, 0, false}}},
        // Any other name is read as the route window reads it, and refused as it refuses it.
        {"other kind", "x.csv", "a,b,c\n", PositionFileEnd::Failed, {}},
        {"tab text of another name", "t.csv", "-22.5\t-43.25\t-777\n-22,6\t-43,3\t130,5\n", PositionFileEnd::Read,
         {{-22.5f, -43.25f, 0, false}, {-22.6f, -43.3f, 130.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BestSitePosition> got;
        const PositionFileRead r = ReadBestSitesPositions(s.File(c.name, c.bytes), got);
        ASSERT_EQ(r.end, c.end);
        if (c.end == PositionFileEnd::Failed) { EXPECT_EQ(r.message, L("formato de arquivo não reconhecido: ") + c.name); }
        ASSERT_EQ(got.size(), c.positions.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].lat, c.positions[i].lat, 1e-4) << i;
            EXPECT_NEAR(got[i].lon, c.positions[i].lon, 1e-4) << i;
            EXPECT_NEAR(got[i].alt, c.positions[i].alt, 1e-3) << i;
            EXPECT_EQ(got[i].hasAlt, c.positions[i].hasAlt) << i;
        }
    }
}

TEST(BestSitesFiles, BadFilesNameFileAndLine) {
    BestScope s;
    std::string many = "Vantrel Labels\r\n";
    for (int i = 0; i < 1024; ++i) many += "0,-22.5,-43.2,p\r\n";
    std::vector<BestSitePosition> got;
    EXPECT_EQ(ReadBestSitesPositions(s.File("m1024.dat", many), got).end, PositionFileEnd::Read);
    EXPECT_EQ(got.size(), 1024u);
    const PositionFileRead tooMany = ReadBestSitesPositions(s.File("m1025.dat", many + "0,-22.5,-43.2,p\r\n"), got);
    EXPECT_EQ(tooMany.end, PositionFileEnd::TooMany);
    EXPECT_EQ(tooMany.message, L("Posições demais (max=1024)"));

    const PositionFileRead abc =
        ReadBestSitesPositions(s.File("bad.txt", "h\r\nA\t1\t-22.5\t-43.2\t1\t\t\t\r\nB\t1\tabc\t-43.2\t1\t\t\t\r\n"), got);
    EXPECT_EQ(abc.end, PositionFileEnd::Failed);
    EXPECT_NE(abc.message.find("bad.txt"), std::string::npos) << abc.message;
    EXPECT_NE(abc.message.find(L(", linha 3")), std::string::npos) << abc.message;
    EXPECT_TRUE(got.empty());
    const PositionFileRead nan =
        ReadBestSitesPositions(s.File("nan.txt", "h\nA\t1\tnan\t-43.2\t1\t\t\t\n"), got);
    EXPECT_EQ(nan.end, PositionFileEnd::Failed);

    const std::string folderAsFile = s.folder + "pasta.plt";
    QDir().mkpath(PathToQ(folderAsFile));
    const PositionFileRead unreadable = ReadBestSitesPositions(folderAsFile, got);
    EXPECT_EQ(unreadable.end, PositionFileEnd::Failed);
    EXPECT_NE(unreadable.message.find("pasta.plt"), std::string::npos);

    // A 10 MB line is one line: no position from it, the next line still read.
    const std::string huge = "h\n" + std::string(10 * 1024 * 1024, 'x') + "\nA\t1\t-22.5\t-43.2\t1\t\t\t\n";
    EXPECT_EQ(ReadBestSitesPositions(s.File("big.txt", huge), got).end, PositionFileEnd::Read);
    EXPECT_EQ(got.size(), 1u);
}

TEST(BestSites, FileModeCountsFollowTheModelAndPaintTheScale) {
    BestScope s;
    const std::vector<std::pair<float, float>> pixels = {{20, 20}, {180, 180}, {100, 100}, {190, 10}};
    // The third position lies off the map (latitude 95): not evaluated.
    std::string path = s.Plt({{20, 20}, {180, 180}, {100, 100}, {190, 10}});
    {
        std::string text = test::ReadFileBytes(path);
        text += "95.0,-43.0,0,100\r\n";
        test::WriteFileBytes(path, text);
    }
    CovLegendPos = 1;
    const UnitRecord a0 = Units[1], b0 = Units[2];
    const QImage before = s.Shot();
    BestSites(path, 50, 100, false, false);
    const BestSitesRun& r = LastBestSites;
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.evaluated, 4);
    ASSERT_EQ(r.nx, 19);
    ASSERT_EQ(r.ny, 19);
    for (int y = 0; y <= r.ny; ++y)
        for (int x = 0; x <= r.nx; ++x) ASSERT_EQ(r.Hits(x, y), ExpectedHits(s, x, y, 10, pixels)) << x << "," << y;
    EXPECT_TRUE(SameBits(Units[1], a0));
    EXPECT_TRUE(SameBits(Units[2], b0));
    EXPECT_EQ(BusyState, 0);
    ASSERT_EQ(s.keep.questions.size(), 1u);
    EXPECT_NE(s.keep.questions[0].find(L("a cobertura")), std::string::npos);
    // Cells are painted in their step's colour with the mask pen over the white map; the legend
    // takes the top-left corner.
    const QImage shot = s.Shot();
    for (int y = 10; y <= r.ny; ++y)
        for (int x = 10; x <= r.nx; ++x) {
            const int step = BestSitesColourStep(r.Hits(x, y) * 100.0 / 4, 50, 100);
            ASSERT_EQ(shot.pixel(x * 10 + 5, y * 10 + 5) & 0xFFFFFF, static_cast<uint32_t>(RainbowColors[step] & 0xFFFFFF))
                << x << "," << y;
        }
    EXPECT_NE(shot.pixel(3, 3), before.pixel(3, 3));
    EXPECT_EQ(CovColorStyle, 0);
    EXPECT_FLOAT_EQ(RainbowLevels[5], 75);
    test::SaveArtifact(shot, "bestsites_flat.png");
}

TEST(BestSites, NetworkModeSkipsTheCentreNonMembersAndDisabledUnits) {
    BestScope s;
    NetRole(1, 3) = 0;          // not a member
    Units[4].Flags = 0;         // disabled
    BestSites("net", 90, 100, false, false);
    EXPECT_EQ(LastBestSites.evaluated, 1);  // unit 2 only
    for (int y = 0; y <= LastBestSites.ny; ++y)
        for (int x = 0; x <= LastBestSites.nx; ++x)
            ASSERT_EQ(LastBestSites.Hits(x, y), ExpectedHits(s, x, y, 10, {{10, 10}})) << x << "," << y;
    EXPECT_EQ(LinkUnitB, 0);  // the last unit looked at was disabled
}

// Over a map with a block of cells without data, a link whose profile rests on them has no level:
// the search ends saying how many links it refused and how many cells that left without a class
// (those whose refused links could change it), and those cells are not painted (the map shows
// through); over the same map without the block it says nothing of the kind.
TEST(BestSites, LinksOverCellsWithoutDataGiveNoClassAndAreCountedAtTheEnd) {
    for (const bool voids : {false, true}) {
        SCOPED_TRACE(voids);
        BestScope s;
        if (voids)
            for (int y = 90; y < 110; ++y)
                for (int x = 40; x < 60; ++x) ElevGrid.MarkVoid(x, y);
        const QImage before = s.Shot();
        BestSites("net", 90, 100, false, false);
        ASSERT_TRUE(LastBestSites.completed);
        const BestSitesRun& r = LastBestSites;
        const std::string head = L("Enlaces sobre células sem dados: ");
        if (voids) {
            EXPECT_GT(r.voidPairs, 0);
            EXPECT_GT(r.pairs, 0);
            EXPECT_GT(r.noLevelCells, 0);
            EXPECT_EQ(StatusText(), L("Finalizado.") + " " + head + std::to_string(r.voidPairs) + "; " +
                                        L("Células sem classe (enlaces sem dados): ") + std::to_string(r.noLevelCells));
            // A cell keeps the map's pixels only where its refused links, all reaching it or none,
            // would give two classes; every other cell has the class its links with a level give.
            const QImage shot = s.Shot();
            int64_t unpainted = 0, refusedButKept = 0;
            for (int y = 2; y <= r.ny; ++y)
                for (int x = 2; x <= r.nx; ++x) {
                    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(r.nx + 1) + static_cast<size_t>(x);
                    const int px = x * 10 + 5, py = y * 10 + 5;
                    if (px >= shot.width() || py >= shot.height()) continue;
                    const int least = BestSitesColourStep(100.0 * r.hits[i] / r.evaluated, 90, 100);
                    const int most = BestSitesColourStep(100.0 * (r.hits[i] + r.noLevel[i]) / r.evaluated, 90, 100);
                    if (least != most) {
                        ++unpainted;
                        EXPECT_EQ(r.steps[i], 255) << x << "," << y;
                        EXPECT_EQ(shot.pixel(px, py), before.pixel(px, py)) << x << "," << y;
                    } else {
                        EXPECT_EQ(r.steps[i], least) << x << "," << y;
                        if (r.noLevel[i] != 0) ++refusedButKept;
                    }
                }
            EXPECT_GT(unpainted, 0);
            EXPECT_LE(unpainted, r.noLevelCells);  // the cells looked at here, of all
            EXPECT_GT(refusedButKept, 0) << "a refused link alone takes no cell's class away";
            test::SaveArtifact(shot, "bestsites_void_cells.png");
        } else {
            EXPECT_EQ(LastBestSites.voidPairs, 0);
            EXPECT_EQ(StatusText().find(head), std::string::npos) << StatusText();
        }
    }
}

// A file altitude far below the terrain is counted only where the map has terrain under the
// position: over cells without data there is no terrain to compare it with.
TEST(BestSites, ImplausibleAltitudesAreCountedOnlyOverTerrain) {
    BestScope s;
    float lon = 0, lat = 0, gx = 0, gy = 0, elev = 0;
    uint8_t cls = 0;
    s.At(180, 180, lon, lat);
    ASSERT_TRUE(LatLonToGridCell(lon, lat, gx, gy, elev, 0, cls));
    for (int dy = -1; dy <= 2; ++dy)
        for (int dx = -1; dx <= 2; ++dx) ElevGrid.MarkVoid(static_cast<int>(gx) + dx, static_cast<int>(gy) + dy);
    const std::string path = s.Plt({{20, 20}, {180, 180}}, "baixo.plt", "Altitude is in metre", "-300");
    BestSites(path, 90, 100, false, false);
    ASSERT_TRUE(LastBestSites.completed);
    EXPECT_EQ(LastBestSites.evaluated, 2);
    EXPECT_EQ(LastBestSites.implausibleAltitudes, 1);
}

TEST(BestSites, OnlyTheCentralUnitLeavesNothingToCount) {
    BestScope s;
    for (int16_t u = 2; u <= 4; ++u) NetRole(1, u) = 0;
    CovLegendPos = 2;
    BestSites("NET", 90, 100, false, false);
    EXPECT_EQ(LastBestSites.evaluated, 0);
    EXPECT_TRUE(LastBestSites.steps.empty());
    EXPECT_EQ(s.keep.questions.size(), 1u);  // legend and question still come
}

TEST(BestSites, FramesFoldersPicturesAndCombined) {
    BestScope s;
    CovFileName = s.folder + "rede.cov";
    const std::string path = s.Plt({{20, 20}, {180, 180}});
    for (int run = 1; run <= 2; ++run) {
        BestSites(path, 90, 100, true, false);
        const std::string frames = s.folder + (run == 1 ? "frames001/" : "frames002/");
        EXPECT_EQ(LastBestSites.framesFolder, frames);
        EXPECT_TRUE(IsFile(frames + "cov0001.bmp")) << run;
        EXPECT_TRUE(IsFile(frames + "cov0002.bmp")) << run;
        EXPECT_FALSE(FileExists(frames + "cov0003.bmp"));
        EXPECT_TRUE(IsFile(frames + "Combined.bmp")) << run;
    }
    // The first frame shows the reached cells of the first position in the frame colour.
    QImage frame(PathToQ(s.folder + "frames001/cov0001.bmp"));
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.pixel(55, 45) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(frame.pixel(195, 195) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(BestSites, OldFramesInTheLastFolderAreDeletedOnlyOnYes) {
    BestScope s;
    CovFileName = s.folder + "rede.cov";
    for (int n = 1; n <= 999; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "frames%03d", n);
        QDir().mkpath(PathToQ(s.folder + name));
    }
    const std::string last = s.folder + "frames999/";
    test::WriteFileBytes(last + "cov0007.bmp", "old");
    test::WriteFileBytes(last + "outro.bmp", "keep");
    QDir().mkpath(PathToQ(last + "cov_pasta"));
    const std::string path = s.Plt({{20, 20}});
    struct Case {
        const char* what;
        int answer;
        bool ran;
    };
    for (const Case& c : {Case{"No: nothing computed", mb::No, false}, Case{"Yes: old frames go", mb::Yes, true}}) {
        SCOPED_TRACE(c.what);
        ScriptedUi().Clear();
        ScriptedUi().msgAnswers = {c.answer};
        const UnitRecord a0 = Units[1], b0 = Units[2];
        BestSites(path, 90, 100, true, false);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().prompts[0].text, L("Sobrescrever ") + "cov" + L(" arquivos BMP ?"));
        EXPECT_EQ(ScriptedUi().prompts[0].flags, mb::YesNo | mb::Question);
        EXPECT_EQ(LastBestSites.completed, c.ran);
        EXPECT_EQ(FileExists(last + "cov0007.bmp"), !c.ran);
        EXPECT_EQ(IsFile(last + "cov0001.bmp"), c.ran);
        EXPECT_TRUE(IsFile(last + "outro.bmp"));
        EXPECT_TRUE(QDir(PathToQ(last + "cov_pasta")).exists());  // only files are deleted
        EXPECT_TRUE(SameBits(Units[1], a0));
        EXPECT_TRUE(SameBits(Units[2], b0));
        EXPECT_EQ(BusyState, 0);
    }
}

TEST(BestSites, FramesFolderThatCannotBeMadeSaysSoOnce) {
    BestScope s;
    test::WriteFileBytes(s.folder + "arquivo", "x");
    CovFileName = s.folder + "arquivo/rede.cov";  // a file where the folder should be
    const std::string path = s.Plt({{20, 20}});
    const UnitRecord a0 = Units[1], b0 = Units[2];
    const QImage before = s.Shot();
    BestSites(path, 90, 100, true, false);
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_TRUE(LastBestSites.failed);
    EXPECT_TRUE(SameBits(Units[1], a0));
    EXPECT_TRUE(SameBits(Units[2], b0));
    EXPECT_EQ(s.Shot(), before);
    EXPECT_EQ(BusyState, 0);
}

TEST(BestSites, FramePictureThatCannotBeWrittenEndsTheRunWithOneMessage) {
    BestScope s;
    CovFileName = s.folder + "rede.cov";
    const std::string path = s.Plt({{20, 20}, {150, 150}});
    const UnitRecord a0 = Units[1], b0 = Units[2];
    {
        test::ScopedFileSizeLimit full(4096);  // a frame of 201 x 201 pixels does not fit
        BestSites(path, 90, 100, true, false);
    }
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_FALSE(LastBestSites.completed);
    EXPECT_EQ(LastBestSites.evaluated, 1);
    EXPECT_TRUE(s.keep.questions.empty());
    EXPECT_FALSE(FileExists(s.folder + "frames001/cov0001.bmp"));
    EXPECT_TRUE(SameBits(Units[1], a0));
    EXPECT_TRUE(SameBits(Units[2], b0));
    EXPECT_EQ(BusyState, 0);
}

TEST(BestSites, CancelledAndFailedRunsLeaveBothUnitsAsTheyWere) {
    struct Case {
        const char* what;
        std::string name, bytes;
        bool stop;
        int messages;
    };
    std::string many = "Vantrel Labels\r\n";
    for (int i = 0; i < 1025; ++i) many += "0,-22.5,-43.2,p\r\n";
    const Case cases[] = {
        {"stopped in the first position", "", "", true, 0},
        {"a txt field that is no number", "bad.txt", "h\nA\t1\t-22.5\t-43.0\t1\t\t\t\nB\t1\tabc\t1\t1\t\t\t\n", false, 1},
        {"1025 positions", "many.dat", many, false, 1},
        {"a kind the search does not read: said", "pos.csv", "1,2,3\n", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BestScope s;
        const std::string path = c.name.empty() ? s.Plt({{20, 20}, {150, 150}}) : s.File(c.name, c.bytes);
        int rows = 0;
        if (c.stop) {
            ScriptedUi().yieldAction = [&rows] {
                if (BusyState != 0 && ++rows == 5) BusyState = 0;
            };
        }
        const UnitRecord a0 = Units[1], b0 = Units[2];
        BestSites(path, 90, 100, false, false);
        ScriptedUi().yieldAction = nullptr;
        EXPECT_TRUE(SameBits(Units[1], a0));
        EXPECT_TRUE(SameBits(Units[2], b0));
        EXPECT_FALSE(LastBestSites.completed);
        EXPECT_TRUE(s.keep.questions.empty());
        EXPECT_TRUE(LastBestSites.steps.empty());
        EXPECT_EQ(ScriptedUi().MessageCount(), c.messages);
        EXPECT_EQ(BusyState, 0);
    }
    {
        BestScope s;
        s.File("bad.txt", "h\nA\t1\tx\t1\t1\t\t\t\n");
        BestSites(s.folder + "bad.txt", 90, 100, false, false);
        EXPECT_NE(ScriptedUi().LastMessageUtf8().find("bad.txt, linha 2"), std::string::npos)
            << ScriptedUi().LastMessageUtf8();
    }
}

TEST(BestSites, EqualBoundsPaintElevenWhereReachedAndZeroElsewhere) {
    BestScope s;
    CovLegendPos = 1;
    const std::string path = s.Plt({{20, 20}, {180, 180}});
    BestSites(path, 50, 50, false, false);
    const BestSitesRun& r = LastBestSites;
    ASSERT_TRUE(r.completed);
    int elevens = 0, zeros = 0;
    for (int y = 0; y <= r.ny; ++y)
        for (int x = 0; x <= r.nx; ++x) {
            const uint8_t step = r.steps[static_cast<size_t>(y) * 20 + static_cast<size_t>(x)];
            EXPECT_EQ(step, r.Hits(x, y) >= 1 ? 11 : 0);
            (step == 11 ? elevens : zeros) += 1;
        }
    EXPECT_GT(elevens, 0);
    EXPECT_GT(zeros, 0);
    EXPECT_EQ(s.keep.questions.size(), 1u);
}

TEST(BestSites, CellSizesOutOfRangeAndPicturesSmallerThanACell) {
    struct Case {
        const char* what;
        int width, cell, nx;
    };
    const Case cases[] = {
        {"cell 0 is taken as 1", 60, 0, 59},
        {"cell 500 is taken as 50", 201, 500, 3},
        {"a picture narrower than a cell", 20, 50, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BestScope s(c.width, 60);
        test::PlaceAtPixel(*s.pic, 1, 5, 5);
        CombCellSize = static_cast<int16_t>(c.cell);
        const UnitRecord a0 = Units[1], b0 = Units[2];
        BestSites(s.Plt({{10, 10}}), 90, 100, false, false);
        EXPECT_EQ(LastBestSites.nx, c.nx);
        EXPECT_TRUE(SameBits(Units[1], a0));
        EXPECT_TRUE(SameBits(Units[2], b0));
        EXPECT_EQ(BusyState, 0);
    }
}

TEST(BestSites, SelectionLimitsTheCells) {
    BestScope s;
    s.pic->Shape2().left = 50;
    s.pic->Shape2().top = 45;
    s.pic->Shape2().width = 60;   // centres 55 .. 105 inside, 115 outside
    s.pic->Shape2().height = 60;  // rows with centres 45 .. 95 inside, 105 outside
    CovSelectionOnly = 1;
    BestSites(s.Plt({{100, 100}}), 90, 100, false, false);
    const BestSitesRun& r = LastBestSites;
    for (int y = 0; y <= r.ny; ++y)
        for (int x = 0; x <= r.nx; ++x) {
            const bool inside = x >= 5 && x <= 10 && y >= 4 && y <= 9;
            EXPECT_EQ(r.steps[static_cast<size_t>(y) * 20 + static_cast<size_t>(x)] != 255, inside) << x << "," << y;
            if (!inside) {
                EXPECT_EQ(r.Hits(x, y), 0);
            }
        }
}

TEST(BestSites, FileAltitudeReachesTheModelAndEveryThreadCountAgrees) {
    BestScope s;
    SetLRnewOverride(&TerrainLRnew);
    for (int y = 0; y <= ElevGrid.UBoundY(); ++y)
        for (int x = 0; x <= ElevGrid.UBoundX(); ++x)
            ElevGrid.At(x, y) = static_cast<int16_t>(100 + 60 * std::sin(x * 0.11) * std::cos(y * 0.07));
    CombCellSize = 7;
    s.keep.answer = 2;  // on screen only: every run starts from the white bitmap
    const std::string path = s.Plt({{20, 20}, {180, 180}, {60, 150}, {120, 30}, {100, 100}}, "L1.plt", "Altitude is in feet");
    std::vector<uint16_t> hits[3][2];
    QImage shots[3][2];
    const int threads[3] = {1, 2, 0};
    for (int t = 0; t < 3; ++t)
        for (int alt = 0; alt < 2; ++alt) {
            s.pic->PicCls();
            CoverageThreads = threads[t];
            BestSites(path, 20, 100, false, alt == 1);
            ASSERT_TRUE(LastBestSites.completed);
            hits[t][alt] = LastBestSites.hits;
            shots[t][alt] = s.Shot();
        }
    for (int t = 1; t < 3; ++t)
        for (int alt = 0; alt < 2; ++alt) {
            EXPECT_EQ(hits[t][alt], hits[0][alt]) << threads[t];
            EXPECT_EQ(shots[t][alt], shots[0][alt]) << threads[t];
        }
    EXPECT_NE(hits[0][0], hits[0][1]);  // 30.48 m at the mobile end changes some counts
}

TEST(BestSites, FailingModelIsToldOnceAndCountsAsLost) {
    BestScope s;
    SetLRnewOverride(nullptr);
    Support().Unload();  // no model to call: every call fails (1000 dB)
    BestSites(s.Plt({{20, 20}, {150, 150}}), 90, 100, false, false);
    EXPECT_EQ(LastBestSites.evaluated, 2);
    for (uint16_t h : LastBestSites.hits) ASSERT_EQ(h, 0);
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
}

namespace {

// A search of the sample network's units from unit 1 in the worst direction, cells of 8 pixels
// over the whole picture, the legend in corner legendPos.
void SampleSearch(int16_t legendPos) {
    LinkUnitA = 1;
    LinkNet = 1;
    CovLinkDir = 2;
    CombCellSize = 8;
    CovSelectionOnly = 0;
    CovLegendPos = legendPos;
}

}  // namespace

TEST(BestSites, ResultWithLegendOverTheSampleMap) {
    const test::SampleMapScope sample(true);
    ASSERT_EQ(sample.failed, "");
    ASSERT_GE(Units.size(), 5u);
    SampleSearch(2);
    CoverageThreads = 0;
    const std::array<int32_t, 12> colours = {0xFFFFFF, 0x0000FF, 0x0040FF, 0x0080FF, 0x00C0FF, 0x00FFFF,
                                             0x00FFC0, 0x00FF80, 0x40FF00, 0x80FF00, 0xC0C000, 0x00A000};
    RainbowColors = colours;
    const std::vector<UnitRecord> before(Units.begin(), Units.end());
    BestSites("net", 40, 100, false, false);
    ASSERT_TRUE(LastBestSites.completed);
    EXPECT_EQ(LastBestSites.evaluated, static_cast<int32_t>(Units.size()) - 2);
    for (size_t u = 1; u < Units.size(); ++u) EXPECT_TRUE(SameBits(Units[u], before[u])) << u;
    const QImage shot = sample.pic->Picture1->image();
    test::SaveArtifact(shot, "bestsites_sample_map.png");
    int tinted = 0;
    for (uint8_t step : LastBestSites.steps) tinted += step != 0 && step != 255;
    EXPECT_GT(tinted, 20);
    EXPECT_EQ(sample.keep.questions.size(), 1u);
    CoverageThreads = 0;
}

// A position on a cell's centre is closer to it than a profile can be: the cell counts it, as
// its neighbours in reach do.
TEST(BestSites, ACellOnAPositionCountsIt) {
    BestScope s;
    const std::string path = s.Plt({{105, 105}});
    BestSites(path, 0, 100, false, false);
    const BestSitesRun& r = LastBestSites;
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.Hits(10, 10), 1);
    for (const auto& [x, y] : {std::pair{9, 10}, {11, 10}, {10, 9}, {10, 11}}) EXPECT_EQ(r.Hits(x, y), 1) << x << "," << y;
}

// The coverage scale as the start-up loads it from the program folder: twelve distinct colours,
// none white, each tinting a light map; every cell at the top step is painted and the legend has
// all its boxes, the 100 one among them.
TEST(BestSites, TheShippedScalePaintsEveryStepAndItsLegend) {
    BestScope s;
    const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
    SetProgramFolder(bin);
    ReadStartSettings(SettingsBatch::Main);
    EXPECT_EQ(ColorFile2, bin + "covcolors.dat");
    ASSERT_TRUE(LoadColorFile(ColorFile2, 1));
    std::set<uint32_t> distinct;
    for (int32_t c : RainbowColors) {
        const uint32_t rgb = static_cast<uint32_t>(c) & 0xFFFFFF;
        distinct.insert(rgb);
        EXPECT_NE(rgb & 0xDCEBEB, 0xDCEBEBu) << std::hex << rgb;  // RGB(235, 235, 220) changes under the mask
    }
    EXPECT_EQ(distinct.size(), 12u);
    // A missing file leaves the scale as it was.
    const auto loaded = RainbowColors;
    EXPECT_FALSE(LoadColorFile(s.folder + "nenhum.dat", 1));
    EXPECT_EQ(RainbowColors, loaded);
    SetProgramFolder(s.folder);
    CovLegendPos = 4;
    const QImage before = s.Shot();
    BestSites(s.Plt({{20, 20}, {180, 180}}), 50, 50, false, false);
    const BestSitesRun& r = LastBestSites;
    ASSERT_TRUE(r.completed);
    const QImage shot = s.Shot();
    test::SaveArtifact(shot, "bestsites_shipped_scale.png");
    int top = 0;
    for (int y = 0; y <= r.ny; ++y)
        for (int x = 0; x <= r.nx; ++x) {
            if (r.steps[static_cast<size_t>(y) * static_cast<size_t>(r.nx + 1) + static_cast<size_t>(x)] != 11) continue;
            ++top;
            EXPECT_NE(shot.pixel(x * 10 + 5, y * 10 + 5), before.pixel(x * 10 + 5, y * 10 + 5)) << x << "," << y;
        }
    EXPECT_GT(top, 10);
    PictureBox legend;
    legend.SetAutoRedraw(true);
    legend.SetPictureSize(400, 300);
    CovColorStyle = 2;
    float bri = 100;
    const LegendLayout layout = DrawLegend(legend, bri);
    EXPECT_EQ(layout.C, 12);
}

// A model that is plainly not reciprocal: 30 dB more when the transmitter stands above 200 m
// (the profile's first sample).
int32_t HighTransmitterLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* record) {
    const double loss = 140 + 0.1 * profile[1] + (profile[3] > 200 ? 30 : 0);
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

// Each cell's link runs from the transmitting end: with the mobile on a 300 m mast of the file
// ("Centro Rx") the model sees it at profile point 0; with the centre transmitting it does not.
TEST(BestSites, TheLinkRunsFromTheTransmittingEnd) {
    for (int dir : {0, 1}) {
        SCOPED_TRACE(dir);
        BestScope s;
        SetLRnewOverride(&HighTransmitterLRnew);
        float lon = 0, lat = 0;
        s.At(105, 105, lon, lat);
        const std::string path = s.File("alto.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\n"
                                                    "Altitude is in metre\r\nReserved 3\r\n0,2,255,trilha\r\n1\r\n" +
                                                        test::BestNum(lat) + "," + test::BestNum(lon) + ",0,300\r\n");
        CovLinkDir = static_cast<uint8_t>(dir);
        BestSites(path, 0, 100, false, true);
        const BestSitesRun& r = LastBestSites;
        ASSERT_TRUE(r.completed);
        // A cell 3 cells away is within reach from the centre, not from the high mobile.
        EXPECT_EQ(r.Hits(13, 10), dir == 0 ? 1 : 0);
        EXPECT_EQ(r.Hits(10, 10), 1);  // too close for a profile: reached either way
    }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {

namespace {

// CIE 1976 L*a*b* of an sRGB pixel (D65 white) and the difference of two pixels (CIE76 ΔE).
std::array<double, 3> ToLab(QRgb p) {
    auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(qRed(p)), g = linear(qGreen(p)), b = linear(qBlue(p));
    const double X = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double Z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}
double DeltaE(QRgb p, QRgb q) {
    const auto a = ToLab(p), b = ToLab(q);
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The map the program extracts from the shipped sample tiles over the sample map's area, composed
// in draw mode `mode` (1 colour by absolute altitude, 2 relative, 0 grey) into a map picture window of
// its own, which becomes the current picture; null when the extraction failed.
frmPic* ExtractedSampleMap(int16_t mode, const MapHeaderRecord& area) {
    const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
    frmPic* window = nullptr;
    ExtractMapHooks hooks;
    hooks.drawMapPicture = [&window](const std::string& name) {
        window = OpenPicture(name, -1, false);
        if (!window) return;
        CurrentPicture = window;
        FIBITMAP* dib = ComposeMapBitmap();
        if (!dib) return;
        window->Picture1->SetAutoRedraw(true);
        BitmapToPicture(*window->Picture1, dib);
        UnloadBitmap(dib);
        PictureMembers& m = *window;
        m.Pictype = 1;
        m.lon1 = MapCorners.lon1, m.lat1 = MapCorners.lat1, m.lon2 = MapCorners.lon2, m.lat2 = MapCorners.lat2;
        m.lon3 = MapCorners.lon3, m.lat3 = MapCorners.lat3, m.lon4 = MapCorners.lon4, m.lat4 = MapCorners.lat4;
        m.Mapmode = MapHeader.MapDrawMode;
        m.hmin = MapHeader.MapMinElev, m.hmax = MapHeader.MapMaxElev, m.hmoy = MapHeader.MapMeanElev;
        m.minx = MapHeader.MapColorMinElev, m.maxx = MapHeader.MapColorMaxElev;
        window->PicSet();
    };
    ExtractHooks() = hooks;
    MapColors = {};
    TerrainColorFile = bin + "colors.dat";
    SrtmInternetMode = 2;
    MapHeaderCopy = MapHeaderRecord{};
    MapHeaderCopy.MapCenterLon = area.MapCenterLon;
    MapHeaderCopy.MapCenterLat = area.MapCenterLat;
    MapHeaderCopy.MapSizeKm = area.MapSizeKm;
    MapHeaderCopy.MapDrawMode = mode;
    ExtractRequest r;
    r.types = {1, 0, 0, 0, 0};
    r.folders[0] = bin + "samples/srtm/";
    r.width = 300;
    r.height = 300;
    const bool made = ExtractMap(r);
    ExtractHooks() = {};
    return made ? window : nullptr;
}

}  // namespace

// Every pair of the shipped coverage scale's 12 steps, painted with the search's pen over the
// shipped sample map, over maps the program extracts from the sample tiles and draws by altitude
// (in colour, absolute and relative, and in grey) and over a light map, differs by more than ΔE 15 on at least 90 % of the
// picture; the search over the sample map and over an extracted map draws its legend in the
// colours its cells have (grabs of the picture windows).
TEST(BestSites, EveryPairOfTheShippedStepsStaysApartOnEveryMap) {
    const test::SampleMapScope sample(false);
    ASSERT_EQ(sample.failed, "");
    const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
    ASSERT_TRUE(Support().Load(bin));
    ASSERT_TRUE(LoadColorFile(bin + "covcolors.dat", 1));
    ASSERT_GE(Units.size(), 5u);
    // The sample tiles' area (the sample map lies elsewhere): the network moved there with it.
    MapHeaderRecord area;
    area.MapCenterLon = -43.1f, area.MapCenterLat = -22.7f, area.MapSizeKm = 60;
    const float dLon = area.MapCenterLon - MapHeader.MapCenterLon, dLat = area.MapCenterLat - MapHeader.MapCenterLat;

    // The search's legend: each step's cell in the step's own colour.
    auto expectLegend = [](frmPic& pic, const std::string& shotName) {
        PictureBox legend;
        legend.SetAutoRedraw(true);
        legend.SetPictureSize(pic.Picture1->image().width(), pic.Picture1->image().height());
        CovColorStyle = 2;
        float bri = 100;
        const LegendLayout l = DrawLegend(legend, bri);
        ASSERT_EQ(l.C, 12);
        // The window wide enough for the whole picture, legend included.
        pic.resize(pic.Picture1->image().width() + 40, pic.Picture1->image().height() + 60);
        const QImage shot = pic.grab().toImage();
        EXPECT_TRUE(test::SaveArtifact(shot, shotName));
        const QImage drawn = pic.Picture1->image();
        for (int c = 1; c < 12; ++c) {
            SCOPED_TRACE(c);
            const int x = l.x0 + (c % l.K) * l.W + l.W - 2, y = l.y0 + 2 * l.H * (c / l.K) + 2 * l.H + 1;
            const QRgb want = VbColorToQRgb(static_cast<uint32_t>(RainbowColors[static_cast<size_t>(c)]) & 0xFFFFFF);
            // The cell's shading leaves its right end within a few ΔE of the colour.
            EXPECT_LT(DeltaE(drawn.pixel(x, y), want), 8);
            EXPECT_EQ(drawn.pixel(x, y) & 0xFFFFFF, legend.image().pixel(x, y) & 0xFFFFFF);
        }
    };
    SampleSearch(1);
    CoverageThreads = 0;
    BestSites("net", 40, 100, false, false);
    ASSERT_TRUE(LastBestSites.completed);
    expectLegend(*sample.pic, "bestsites_sample_map_window.png");

    std::vector<std::pair<std::string, QImage>> maps = {
        {"sample", sample.pic->Picture1->image().convertToFormat(QImage::Format_RGB32)}};
    for (const int16_t mode : {int16_t{1}, int16_t{2}, int16_t{0}}) {
        SCOPED_TRACE(mode);
        frmPic* pic = ExtractedSampleMap(mode, area);
        ASSERT_NE(pic, nullptr) << test::ScriptedUi().LastMessageUtf8();
        const QImage drawn = pic->Picture1->image().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(test::SaveArtifact(drawn, "bestsites_extracted_map_mode" + std::to_string(mode) + ".png"));
        maps.emplace_back("extracted mode " + std::to_string(mode), drawn);
        if (mode == 1) {
            for (size_t u = 1; u < Units.size(); ++u) Units[u].Lon += dLon, Units[u].Lat += dLat;
            SampleSearch(2);
            BestSites("net", 40, 100, false, false);
            ASSERT_TRUE(LastBestSites.completed);
            expectLegend(*pic, "bestsites_extracted_map_window.png");
        }
    }
    QImage light(maps[0].second.size(), QImage::Format_RGB32);
    light.fill(qRgb(235, 235, 220));
    maps.emplace_back("light", light);

    for (const auto& [name, base] : maps) {
        SCOPED_TRACE(name);
        // A small picture keeps the 66 comparisons quick: one pixel in four each way.
        const QImage small = base.scaled(base.width() / 4, base.height() / 4);
        std::vector<QImage> painted;
        QImage sheet(small.width() * 4, small.height() * 3, QImage::Format_RGB32);
        for (int i = 0; i < 12; ++i) {
            PictureBox box;
            box.SetAutoRedraw(true);
            box.SetPictureSize(small.width(), small.height());
            box.image() = small.copy();
            SetBestSitesPen(box);
            box.Line(0, 0, small.width(), small.height(), static_cast<uint32_t>(RainbowColors[static_cast<size_t>(i)]) & 0xFFFFFF,
                     lineflag::BoxFilled);
            ResetCellPen(box);
            painted.push_back(box.image().convertToFormat(QImage::Format_RGB32));
            for (int y = 0; y < small.height(); ++y)
                for (int x = 0; x < small.width(); ++x)
                    sheet.setPixel((i % 4) * small.width() + x, (i / 4) * small.height() + y, painted.back().pixel(x, y));
        }
        test::SaveArtifact(sheet, "bestsites_scale_over_" + std::string(name == "sample" || name == "light" ? name : "extracted") +
                                      std::to_string(&name - &maps[0].first) + ".png");
        const double pixels = static_cast<double>(small.width()) * small.height();
        for (int i = 0; i < 12; ++i)
            for (int j = i + 1; j < 12; ++j) {
                int apart = 0;
                for (int y = 0; y < small.height(); ++y)
                    for (int x = 0; x < small.width(); ++x)
                        apart += DeltaE(painted[static_cast<size_t>(i)].pixel(x, y), painted[static_cast<size_t>(j)].pixel(x, y)) > 15;
                EXPECT_GE(apart / pixels, 0.9) << "steps " << i << " and " << j;
            }
    }
    CoverageThreads = 0;
}

}  // namespace vantrel
