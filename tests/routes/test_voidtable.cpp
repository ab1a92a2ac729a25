// The void rule through the route window's owners, over the map extracted from the sample tiles
// (tests/support/voidtable.h): a map-mode route across the void and "&Enlace" at each of its points
// give the same level to 0.01 dB or both "sem dados"; each case of the table through the route (map
// and database), "&Enlace", HAAT from the cursor and best sites gives the table's verdict.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include <string>
#include <vector>

#include "core/paths.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "link/frmLink.h"
#include "link/pointlink.h"
#include "pictures/cursorreadout.h"
#include "network/moveunit.h"
#include "routes/bestsites.h"
#include "routes/frmHaat.h"
#include "routes/frmRoute.h"
#include "routescope.h"
#include "routes/routefiles.h"
#include "scriptedkeep.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "voidtable.h"

namespace vantrel {
namespace {

// The route window over the extracted void map with the real model: the centre on the plateau
// north-west of the void, on the map's terrain.
struct VoidRouteScope : test::RouteScope {
    test::ScriptedKeep keep;
    std::array<int16_t, 5> types{};
    std::array<std::string, 5> folders;
    int16_t mode = 0;
    bool ok = false;
    VoidRouteScope() {
        for (int i = 0; i < 5; ++i) types[static_cast<size_t>(i)] = SourceTypes[i], folders[static_cast<size_t>(i)] = SourceFolders[i];
        mode = ElevDataMode;
        ElevDataMode = 0;
        const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
        SetLRnewOverride(nullptr);
        if (!Support().Load(bin)) return;
        if (!test::ExtractSampleVoidMap(folder)) return;
        test::SetMapCorners(*pic);
        pic->PicSet();
        CurrentPicture = pic;
        LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
        AntennaFile = "omni.ant";
        Plot.AntAzt = 0, PlotAntElv = 0;
        CovOptions = 0;
        CovReverse = 0;
        NetAntHeight(1, 1) = 30;
        NetAntHeight(1, 2) = 2;
        Units[1].Lon = -42.62f, Units[1].Lat = -22.45f;
        float elev = 0;
        if (!MapTerrainAt(Units[1].Lon, Units[1].Lat, elev)) return;
        Units[1].Elev = elev;
        Units[2].Lon = -42.6f, Units[2].Lat = -22.6f;
        Units[2].Elev = 0;
        test::ScriptedUi().Clear();
        ok = !test::VoidTable().empty();
    }
    ~VoidRouteScope() {
        for (int i = 0; i < 5; ++i) SourceTypes[i] = types[static_cast<size_t>(i)], SourceFolders[i] = folders[static_cast<size_t>(i)];
        ElevDataMode = mode;
        ResetDatabaseReaders();
        ExtractHooks() = {};
        MapNoData = 0;
        RouteWindowOpen = false;
    }
    std::string RouteFile(const std::vector<std::pair<double, double>>& latLon, const std::string& name) const {
        std::string text;
        for (const auto& [lat, lon] : latLon) text += test::Num(lat) + "\t" + test::Num(lon) + "\t0\r\n";
        test::WriteFileBytes(folder + name, text);
        return folder + name;
    }
};

// What "&Enlace" showed at the window's current point.
struct LinkSeen {
    bool shown = false, path = false;
    double loss = 0, nominal = 0;
    std::string notice;
    QImage grab;
};

LinkSeen OpenLinkAtPoint(frmRoute& w) {
    LinkSeen seen;
    SetModalRunner([&](QDialog&) {
        if (frmLink* link = LinkWindow()) {
            seen.shown = true;
            seen.path = link->LinkEnd.path;
            seen.loss = link->LinkEnd.loss;
            seen.nominal = NominalSystemGainAB;
            seen.notice = link->VoidProfileNotice;
            seen.grab = link->grab().toImage();
        }
        return int(QDialog::Rejected);
    });
    w.mnuLink_Click();
    SetModalRunner(nullptr);
    return seen;
}

// The route's level at point k and "&Enlace" there agree: the same level to 0.01 dB, or both
// "sem dados" with the same count.
void ExpectSameVerdict(frmRoute& w, size_t k, const LinkSeen& seen) {
    const RouteArrays& A = w.Route;
    ASSERT_TRUE(seen.shown);
    if (A.HasPath(k)) {
        ASSERT_TRUE(seen.path) << seen.notice;
        EXPECT_NEAR(seen.nominal - seen.loss + A.RouteAntGain[k], A.RouteMargin[k], 0.01);
        EXPECT_TRUE(seen.notice.empty()) << seen.notice;
    } else {
        ASSERT_TRUE(A.NoData(k));
        EXPECT_FALSE(seen.path);
        EXPECT_EQ(w.StripTexts[7], L("Rx relativo=") + L("sem dados"));
        EXPECT_EQ(seen.notice.rfind(L("Rx relativo=") + L("sem dados"), 0), 0u) << seen.notice;
    }
}

}  // namespace

// A map-mode route west to east along the void block's middle row, through the block and on over
// the missing tile: at every point the route and "&Enlace" give the same level, or both "sem
// dados"; the points whose profile rests on the block or the missing tile have no level.
TEST(VoidTable, MapRouteAndTheLinkWindowAgreeAtEveryPointAcrossTheVoid) {
    VoidRouteScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    const std::vector<test::VoidCase> table = test::VoidTable();
    const float lat = table[0].lat;
    const std::string route = s.RouteFile({{lat, -42.66}, {lat, -41.92}}, "através do vazio.txt");
    frmRoute w;
    SetText(w.Text1, PathToQ(route));
    SetText(w.Text2, QStringLiteral("1500"));
    SetOptionValue(w.Option2(0), true);  // the centre transmits, as the link window's first unit
    w.Command1_Click();
    ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed) << w.LastOutcome.notice;
    const RouteArrays& A = w.Route;
    ASSERT_GE(A.Count(), 40);
    int levels = 0, none = 0;
    for (int32_t i = 1; i <= A.Count(); ++i) {
        const size_t k = static_cast<size_t>(i);
        SCOPED_TRACE(std::to_string(i) + " at " + std::to_string(A.RouteLon[k]));
        // The point's own ground: a point on the block or past 42 W has none, and no level.
        float elev = 0;
        if (MapGroundAt(A.RouteLon[k], A.RouteLat[k], 0, elev) != Ground::Terrain) {
            EXPECT_TRUE(A.NoData(k));
        }
        w.Picture1_MouseDown(1, 0, static_cast<float>(i), 0);
        const LinkSeen seen = OpenLinkAtPoint(w);
        ExpectSameVerdict(w, k, seen);
        if (A.HasPath(k)) ++levels;
        else ++none;
        if (i == 1 || !A.HasPath(k)) test::SaveArtifact(seen.grab, "voidtable_route_link_" + std::to_string(i) + ".png");
    }
    EXPECT_GT(levels, 5);
    EXPECT_GT(none, 5);
    EXPECT_NE(w.LastOutcome.notice.find(L("Pontos sem dados de elevação no perfil (sem nível): ") + std::to_string(none)),
              std::string::npos)
        << w.LastOutcome.notice;
    w.reject();
    BusyState = 0;
}

// Each case of the table as a route point, in map and database mode, and "&Enlace" there: the
// table's verdict (a level where the map has terrain, "sem dados" where not); the database's own
// ground decides the database mode's verdict (on the block and the missing tile none, far from it
// the terrain), and the route and "&Enlace" still agree.
TEST(VoidTable, EveryCaseThroughTheRouteAndTheLinkWindowInBothModes) {
    VoidRouteScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    for (const int16_t mode : {int16_t{0}, int16_t{1}}) {
        ElevDataMode = mode;
        if (mode == 1) {
            const std::string db = s.folder + "banco/";
            const std::string zip = std::string(testpaths::SourceDir()) + "/data/samples/srtm/S23W043.hgt.zip";
            ASSERT_TRUE(UnzipArchive(zip, db));
            test::UseSampleVoidDatabase(db);
        }
        for (const test::VoidCase& c : test::VoidTable()) {
            SCOPED_TRACE(std::string(c.what) + (mode == 0 ? " (map)" : " (database)"));
            float elev = 0;
            const bool ground = SourceGroundAt(c.lat, c.lon, elev);
            // The database has its own edge: only the map's is the table's.
            if (mode == 0 || std::string(c.what) != "on its edge") {
                EXPECT_EQ(ground, c.ground);
            }
            // The case and a point 10 m north of it (a route needs two): the case is point 1.
            const std::string route = s.RouteFile({{c.lat, c.lon}, {c.lat + 0.0001, c.lon}}, "caso.txt");
            frmRoute w;
            SetText(w.Text1, PathToQ(route));
            SetText(w.Text2, QStringLiteral("100"));
            SetOptionValue(w.Option2(0), true);
            w.Command1_Click();
            ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed) << w.LastOutcome.notice;
            ASSERT_GE(w.Route.Count(), 1);
            EXPECT_EQ(w.Route.HasPath(1), ground);
            EXPECT_EQ(w.Route.NoData(1), !ground);
            w.Picture1_MouseDown(1, 0, 1, 0);
            ExpectSameVerdict(w, 1, OpenLinkAtPoint(w));
            w.reject();
            BusyState = 0;
        }
    }
}

// HAAT from the cursor placed on each case (through the cursor readout, as a click does) and
// from a unit the user moved there: where the map has no ground one message says so and no report
// is written ("Altitude do solo: 0m" never); elsewhere the report stands the antenna on the cell's
// terrain.
TEST(VoidTable, HaatFromTheCursorAndFromAUnitOnEveryCase) {
    VoidRouteScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    SetProgramFolder(s.folder);
    const std::string report = s.folder + "Haat.txt";
    for (const bool fromUnit : {false, true})
        for (const test::VoidCase& c : test::VoidTable()) {
            SCOPED_TRACE(std::string(c.what) + (fromUnit ? " (unit)" : " (cursor)"));
            QFile::remove(PathToQ(report));
            if (fromUnit) {
                CurrentUnit = 1;
                MoveUnit(c.lon, c.lat);
                ASSERT_EQ(Units[1].NoGround, !c.ground);
                CurrentUnit = 1;
            } else {
                CursorReadout(c.lon, c.lat, false);
            }
            test::ScriptedUi().Clear();
            frmHaat w;
            w.Combo1->setCurrentIndex(fromUnit ? 0 : w.Combo1->count() - 1);  // the unit or "Cursor"
            w.Command1->click();
            if (c.ground) {
                EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
                const std::string text = test::ReadFileBytes(report);
                EXPECT_NE(text.find("Altitude do solo: " + std::to_string(static_cast<int>(fromUnit ? Units[1].Elev : c.altitude)) + "m"),
                          std::string::npos)
                    << text.substr(0, 400);
            } else {
                EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
                EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), LangToUtf8(NoGroundMessage()));
                EXPECT_FALSE(QFile::exists(PathToQ(report)));
                EXPECT_EQ(w.result(), 0);  // the dialog stays: nothing accepted
            }
        }
}

// Best sites over the whole picture in cells of cell pixels, no legend, on two threads.
void BestSitesOnTwoThreads(int16_t cell) {
    CombCellSize = cell;
    CovSelectionOnly = 0;
    CovLegendPos = 0;
    CovFileName.clear();
    CoverageThreads = 2;
}

// A 35-fix track about 3 km west of the void, and one across it: best sites over the map with
// its void, and over the same map with the void filled from its west edge. Every cell the void
// run paints has the class the filled run gives it, every cell whose links all have a level is
// painted, and a cell goes without class only where its refused links could change it.
TEST(VoidTable, BestSitesKeepEveryClassTheFilledVoidRunGives) {
    VoidRouteScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    BestSitesOnTwoThreads(10);
    const std::vector<test::VoidCase> table = test::VoidTable();
    int x0 = -1, cy = -1;
    for (const test::VoidCase& c : table)
        if (std::string(c.what) == "on its edge") x0 = c.x, cy = c.y;
    ASSERT_GE(x0, 0);
    auto track = [&](int x, const std::string& name, bool across) {
        std::string plt = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in feet\r\nReserved 3\r\n"
                          "0,2,255,trilha\r\n35\r\n";
        for (int k = 0; k < 35; ++k) {
            float lon = 0, lat = 0;
            if (across) test::VoidCellCentre(x - 40 + 3 * k, cy + 1, lon, lat);
            else test::VoidCellCentre(x, cy - 50 + 3 * k, lon, lat);
            plt += test::Num(lat) + "," + test::Num(lon) + ",0,-777\r\n";
        }
        EXPECT_TRUE(test::WriteFileBytes(s.folder + name, plt));
        return s.folder + name;
    };
    const std::string beside = track(x0 - 11, "beside.plt", false), across = track(x0, "across.plt", true);
    std::vector<BestSitesRun> withVoid;
    for (const std::string& path : {beside, across}) {
        BestSites(path, 0, 100, false, false);
        ASSERT_TRUE(LastBestSites.completed) << test::ScriptedUi().LastMessageUtf8();
        withVoid.push_back(LastBestSites);
        test::SaveArtifact(s.pic->Picture1->image(), withVoid.size() == 1 ? "bestsites_beside_void.png" : "bestsites_across_void.png");
    }
    // The void filled from its west edge, row by row; no cell without data left west of the tile.
    for (int y = 0; y < ElevGrid.Height(); ++y)
        for (int x = 1; x < ElevGrid.Width(); ++x)
            if (ElevGrid.IsVoid(x, y) && !ElevGrid.IsVoid(x - 1, y)) {
                int e = x;
                while (e < ElevGrid.Width() && ElevGrid.IsVoid(e, y)) ++e;
                if (e >= ElevGrid.Width()) break;  // the missing tile stays as it is
                for (int k = x; k < e; ++k) ElevGrid.At(k, y) = ElevGrid.At(x - 1, y);
            }
    std::vector<uint8_t> mask = ElevGrid.VoidMask();
    for (int y = 0; y < ElevGrid.Height(); ++y)
        for (int x = 0; x < ElevGrid.Width(); ++x) {
            float lon = 0, lat = 0;
            test::VoidCellCentre(x, y, lon, lat);
            if (lon < -42.1f) mask[static_cast<size_t>(y) * static_cast<size_t>(ElevGrid.Width()) + static_cast<size_t>(x)] = 0;
        }
    ASSERT_TRUE(ElevGrid.SetVoidMask(mask));
    int run = 0;
    for (const std::string& path : {beside, across}) {
        SCOPED_TRACE(path);
        BestSites(path, 0, 100, false, false);
        ASSERT_TRUE(LastBestSites.completed);
        const BestSitesRun& v = withVoid[static_cast<size_t>(run++)];
        const BestSitesRun& f = LastBestSites;
        ASSERT_EQ(v.steps.size(), f.steps.size());
        EXPECT_GT(v.voidPairs, 0);
        int64_t kept = 0, without = 0;
        for (size_t i = 0; i < v.steps.size(); ++i) {
            if (v.steps[i] == 255) {
                if (f.steps[i] != 255) {
                    // Left without class only where its refused links could change it.
                    ++without;
                    EXPECT_GT(v.noLevel[i], 0) << i;
                    const int least = BestSitesColourStep(100.0 * v.hits[i] / v.evaluated, 0, 100);
                    const int most = BestSitesColourStep(100.0 * (v.hits[i] + v.noLevel[i]) / v.evaluated, 0, 100);
                    EXPECT_NE(least, most) << i;
                }
                continue;
            }
            ++kept;
            EXPECT_EQ(v.steps[i], f.steps[i]) << i;
        }
        EXPECT_GT(kept, 0);
        EXPECT_LE(without, v.noLevelCells);  // the rest: cells the filled run leaves unpainted too (the missing tile)
        // Cells whose links all have a level are every one painted, as in the filled run.
        for (size_t i = 0; i < v.steps.size(); ++i)
            if (v.noLevel[i] == 0 && f.steps[i] != 255) {
                EXPECT_NE(v.steps[i], 255) << i;
            }
    }
    CoverageThreads = 0;
}

// Best sites with one position on each case: where the position has no ground every cell's link
// is refused, no cell gets a class and the end says so on one line; elsewhere the position's own
// cell gets its class.
TEST(VoidTable, BestSitesWithAPositionOnEveryCase) {
    VoidRouteScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    BestSitesOnTwoThreads(25);
    for (const test::VoidCase& c : test::VoidTable()) {
        SCOPED_TRACE(c.what);
        const std::string plt = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in feet\r\nReserved 3\r\n"
                                "0,2,255,caso\r\n1\r\n" +
                                test::Num(c.lat) + "," + test::Num(c.lon) + ",0,-777\r\n";
        const std::string path = s.folder + "caso.plt";
        ASSERT_TRUE(test::WriteFileBytes(path, plt));
        test::ScriptedUi().Clear();
        BestSites(path, 0, 100, false, false);
        const BestSitesRun& r = LastBestSites;
        ASSERT_TRUE(r.completed) << test::ScriptedUi().LastMessageUtf8();
        ASSERT_EQ(r.evaluated, 1);
        const std::string noLevel = L("Células sem classe (enlaces sem dados): ");
        if (!c.ground) {
            EXPECT_EQ(r.pairs, 0);
            EXPECT_GT(r.voidPairs, 0);
            for (const uint8_t step : r.steps) EXPECT_EQ(step, 255);
            EXPECT_NE(StatusText().find(L("Enlaces sobre células sem dados: ") + std::to_string(r.voidPairs) + "; " + noLevel +
                                        std::to_string(r.noLevelCells)),
                      std::string::npos)
                << StatusText();
        } else {
            float px = 0, py = 0;
            ASSERT_TRUE(LatLonToPixel(s.pic->Georef(), c.lon, c.lat, px, py));
            const int cx = static_cast<int>(px) / r.cellPx, cy = static_cast<int>(py) / r.cellPx;
            const size_t i = static_cast<size_t>(cy) * static_cast<size_t>(r.nx + 1) + static_cast<size_t>(cx);
            ASSERT_LT(i, r.steps.size());
            EXPECT_NE(r.steps[i], 255);
            EXPECT_EQ(r.noLevel[i], 0);
        }
        // The file's own notice (a position without an altitude) on the same line as the counts.
        EXPECT_EQ(StatusText().rfind(L("Finalizado."), 0), 0u) << StatusText();
        EXPECT_NE(StatusText().find(MissingAltitudesNotice(1, 1)), std::string::npos) << StatusText();
    }
    CoverageThreads = 0;
}

}  // namespace vantrel
