// The void rule through the coverages, over the map extracted from the sample tiles
// (tests/support/voidtable.h): for every case of the table, placed by the cursor readout as a
// click places it, the horizon window shows the ground or "sem dados" and plots or says so, and
// the visual coverage runs or says so, never on the placeholder's 0 m; and for every case as a
// unit the user moved there, every coverage kind and the horizon from the unit refuse without
// ground (HAAT and the link window: their own suites), and with ground leaves every point whose profile rests on the void without a level
// (unpainted), counted in the same words.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include <string>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/text.h"
#include "core/settings.h"
#include "core/supportlib.h"
#include "coverage/cartesian.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "coverage/frmHorizon.h"
#include "coverage/fresnel.h"
#include "coverage/interference.h"
#include "coverage/polar.h"
#include "coverage/visual.h"
#include "covscope.h"
#include "geo/georef.h"
#include "network/moveunit.h"
#include "pictures/drawmap.h"
#include "pictures/mapcolors.h"
#include "pictools/shading.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/raster.h"
#include "mapworld.h"
#include "network/nettables.h"
#include "../pictures/pichost.h"
#include "pictures/cursorreadout.h"
#include "scriptedkeep.h"
#include "voidtable.h"

namespace vantrel {
namespace {

struct VoidCoverageScope {
    test::PictureEnv env;
    test::ScriptedKeep keep;
    std::string folder;
    frmPic* pic = nullptr;
    bool ok = false;
    VoidCoverageScope() {
        static int run = 0;
        folder = test::TempDir() + "/Área de Trabalho/cobertura" + std::to_string(++run) + "/";
        if (!test::ExtractSampleVoidMap(folder)) return;
        pic = test::OpenMapPicture(test::kVoidMapSide, test::kVoidMapSide);
        CurrentPicture = pic;
        InitNetTables(1, 1, 1);
        Units[1].Lon = -42.62f, Units[1].Lat = -22.45f;
        Units[1].Elev = 400;
        SetWorkerSlots(1);
        BusyState = 0;
        test::ScriptedUi().Clear();
        ok = pic != nullptr && !test::VoidTable().empty();
    }
    ~VoidCoverageScope() {
        SetWorkerSlots(0);
        BusyState = 0;
        CurrentPicture = nullptr;
        ExtractHooks() = {};
        MapNoData = 0;
        test::ClearMap();
        InitNetTables(1, 2, 1);
    }
};

}  // namespace

TEST(VoidTable, HorizonAndVisualCoverageFromTheCursorOnEveryCase) {
    VoidCoverageScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    for (const test::VoidCase& c : test::VoidTable()) {
        SCOPED_TRACE(c.what);
        CursorReadout(c.lon, c.lat, false);
        ASSERT_EQ(CursorLon, c.lon);

        // The horizon window with the cursor as the observer.
        test::ScriptedUi().Clear();
        CurrentUnit = 9;  // beyond the table: "Cursor"
        {
            frmHorizon w;
            const std::string ground = LangToUtf8(FromQ(w.Label3->text()));
            w.Command1_Click();
            if (c.ground) {
                EXPECT_EQ(ground, LangToUtf8(SingleText(c.altitude)));
                EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
                EXPECT_NE(w.PlotLeft, 0);
                EXPECT_EQ(w.ObsAlt, c.altitude);
            } else {
                EXPECT_EQ(ground, LangToUtf8(NoGroundText()));
                EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
                EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), LangToUtf8(NoGroundMessage()));
                EXPECT_EQ(w.PlotLeft, 0);
            }
        }

        // The visual coverage from the cursor, a short sight around it.
        test::VisualObserver(2, 10, 0.1f, 0.8f);
        CurrentUnit = 2;  // beyond the table: the cursor
        Plot.Area = 1;
        test::ScriptedUi().Clear();
        s.keep.questions.clear();
        const bool ran = VisualCoverage();
        EXPECT_EQ(ran, c.ground);
        if (c.ground) {
            EXPECT_EQ(s.keep.questions.size(), 1u);
            EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
        } else {
            EXPECT_TRUE(s.keep.questions.empty());
            EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
            EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), LangToUtf8(NoGroundMessage()));
            EXPECT_EQ(BusyState, 0);
        }
        CurrentPicture = s.pic;
    }
}

namespace {

// The count the status line gives after a run, -1 when it names none.
int64_t ToldVoidPoints() {
    const std::string one = CoverageVoidText(1), head = one.substr(0, one.size() - 1);
    const std::string said = StatusText();
    const size_t at = said.find(head);
    return at == std::string::npos ? -1 : std::atoll(said.c_str() + at + head.size());
}

// The picture pixels of the map's cells without data whose four neighbours lack data too (a
// cell at the block's rim may be covered by a neighbouring point's cell polygon).
std::vector<QPoint> InnerVoidPixels(const frmPic& pic) {
    std::vector<QPoint> out;
    for (int y = 1; y + 1 < ElevGrid.Height(); ++y)
        for (int x = 1; x + 1 < ElevGrid.Width(); ++x) {
            if (!ElevGrid.IsVoid(x, y) || !ElevGrid.IsVoid(x - 1, y) || !ElevGrid.IsVoid(x + 1, y) ||
                !ElevGrid.IsVoid(x, y - 1) || !ElevGrid.IsVoid(x, y + 1))
                continue;
            float lon = 0, lat = 0, px = 0, py = 0;
            test::VoidCellCentre(x, y, lon, lat);
            if (LatLonToPixel(pic.Georef(), lon, lat, px, py)) out.emplace_back(static_cast<int>(px), static_cast<int>(py));
        }
    return out;
}

void WhitePicture(frmPic& pic) {
    pic.Picture1->image().fill(Qt::white);
    pic.PicSet();
}

// Pixels of the list that are not white any more: a level painted over the void.
int PaintedOver(const frmPic& pic, const std::vector<QPoint>& pixels) {
    int n = 0;
    const QImage img = pic.Picture1->image();
    for (const QPoint& p : pixels)
        if (img.rect().contains(p) && (img.pixel(p) & 0xFFFFFF) != 0xFFFFFF) ++n;
    return n;
}

}  // namespace

TEST(VoidTable, EveryCoverageKindAndEveryTaskFromAUnitOnEveryCase) {
    VoidCoverageScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    test::MarkVoidEdgeRows();
    const std::vector<test::VoidCase> table = test::VoidTable();
    bool edgeRows = false;
    for (const test::VoidCase& c : table) edgeRows |= std::string(c.what) == "a void on the map's edge rows";
    ASSERT_TRUE(edgeRows);
    SaveSettingValue("NotAskGray", "1");
    SetLRnewOverride(&test::DistanceLRnew);
    test::OneNetwork(3);
    // The mobile and the interferer on the plateau, far from the void.
    for (int16_t u : {2, 3}) {
        CurrentUnit = u;
        MoveUnit(u == 2 ? -42.60f : -42.64f, u == 2 ? -22.30f : -22.62f);
        ASSERT_FALSE(Units[static_cast<size_t>(u)].NoGround);
    }
    LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1, InterferingUnit = 3;
    CoverageThreads = 2;
    const std::vector<QPoint> inner = InnerVoidPixels(*s.pic);
    ASSERT_GT(inner.size(), 100u);
    for (const test::VoidCase& c : table) {
        SCOPED_TRACE(c.what);
        // The unit as the user moves it there.
        CurrentUnit = 1;
        MoveUnit(c.lon, c.lat);
        ASSERT_EQ(Units[1].NoGround, !c.ground);
        CurrentPicture = s.pic;
        auto refusedOnce = [&](const char* kind) {
            EXPECT_EQ(test::ScriptedUi().MessageCount(), 1) << kind;
            EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), LangToUtf8(NoGroundMessage())) << kind;
            EXPECT_EQ(BusyState, 0) << kind;
            EXPECT_EQ(PaintedOver(*s.pic, {QPoint(0, 0)}), 0);
        };
        // Each kind: refused without ground; with it, nothing painted over the void and the count
        // told in the same words (above 0 from the site beside the void).
        auto ranClean = [&](const char* kind, int64_t counted) {
            EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << kind << ": " << test::ScriptedUi().LastMessageUtf8();
            EXPECT_EQ(PaintedOver(*s.pic, inner), 0) << kind;
            const QImage img = s.pic->Picture1->image();
            int painted = 0;
            for (int y = 0; y < img.height(); y += 3)
                for (int x = 0; x < img.width(); x += 3) painted += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
            EXPECT_GT(painted, 50) << kind << ": the coverage painted its levels";
            const int64_t told = ToldVoidPoints();
            EXPECT_EQ(told, counted > 0 ? counted : -1) << kind << ": " << StatusText();
            if (c.acrossVoid) {
                EXPECT_GT(counted, 0) << kind;
            }
        };

        // Polar.
        WhitePicture(*s.pic);
        test::WholeCircle(0, 12);
        Plot.AztInc = 2;
        Plot.AntAzt = 0;
        test::PolarPlot(0x00C000, 0, -200, -100);
        test::ScriptedUi().Clear();
        const bool polar = PolarCoverage();
        EXPECT_EQ(polar, c.ground);
        if (c.ground) ranClean("polar", LastCoverageVoidPoints);
        else refusedOnce("polar");

        // Cartesian, the unit the only fixed one.
        WhitePicture(*s.pic);
        CurrentPicture = s.pic;
        CombNet = 1, CombMobile = 2, CombCellSize = 5, CombUnitCode = 1, CombLinkDir = 0;
        CombBounds = {1, -200, 1, 50, 40, -100, 100, 200};
        CombColor[0] = 0x00C000;
        CovColorStyle = 0, CovSelectionOnly = 0, CovOptions = 0, CovLegendPos = 0;
        Plot.DMax = 1000;
        std::fill(UnitCombFlags.begin(), UnitCombFlags.end(), int16_t{0});
        UnitCombFlags[1] = 1;
        test::ScriptedUi().Clear();
        const bool cartesian = CombinedCoverage();
        EXPECT_EQ(cartesian, c.ground);
        if (c.ground) {
            int64_t marked = 0;
            const SigGridArray& r = LastCartesianGrids.ResultGrid;
            for (int j = 0; j <= r.UBoundY(); ++j)
                for (int i = 0; i <= r.UBoundX(); ++i) marked += r.At(i, j) == 19998;
            ranClean("cartesian", marked);
        } else {
            refusedOnce("cartesian");
        }

        // Interference from the unit against unit 3.
        WhitePicture(*s.pic);
        CurrentPicture = s.pic;
        Plot.ThresholdMode = 1, CovLevelLow = -200, CovLevelHigh = -100;
        IntfMinSI = -1000, IntfMaxDelay = 0, IntfTxDelay1 = IntfTxDelay2 = 0;
        Plot.ColorArea = 0x00C000;
        CombCellSize = 5;
        CovOptions = 0;
        test::ScriptedUi().Clear();
        const bool interference = InterferenceCoverage();
        EXPECT_EQ(interference, c.ground);
        if (c.ground) ranClean("interference", LastCoverageVoidPoints);
        else refusedOnce("interference");

        // Fresnel around the unit.
        WhitePicture(*s.pic);
        CurrentPicture = s.pic;
        Nets[1].MinFx = 900, Nets[1].MaxFx = 1100, Nets[1].Refractivity = 301;
        test::WholeCircle(0, 12);
        Plot.ColorArea = 0x00C000;
        CovOptions = covopt::Solid;
        FresnelClearanceMin = -1000, FresnelClearanceMax = 1000;
        test::ScriptedUi().Clear();
        FresnelCoverage();
        EXPECT_EQ(LastFresnelStats.end == FresnelRunStats::End::Finished, c.ground);
        if (c.ground) ranClean("Fresnel", LastFresnelStats.voids);
        else refusedOnce("Fresnel");

        // Visual from the unit.
        WhitePicture(*s.pic);
        CurrentPicture = s.pic;
        test::VisualObserver(2, 2, 0.1f, 12);
        Plot.Area = 1;
        test::ScriptedUi().Clear();
        const bool visual = VisualCoverage();
        EXPECT_EQ(visual, c.ground);
        if (c.ground) ranClean("visual", LastVisualStats.voids);
        else refusedOnce("visual");
        CurrentPicture = s.pic;

        // Horizon from the unit: its altitude field, then the plot or the refusal.
        test::ScriptedUi().Clear();
        CurrentUnit = 1;
        {
            frmHorizon w;
            EXPECT_EQ(LangToUtf8(FromQ(w.Label3->text())) == LangToUtf8(NoGroundText()), !c.ground);
            w.Command1_Click();
            if (c.ground) {
                EXPECT_NE(w.PlotLeft, 0);
                EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
                int none = 0;
                for (int a = 0; a < 360; ++a) none += std::isnan(w.Horizon.HorAngle[static_cast<size_t>(a)]) ? 1 : 0;
                EXPECT_EQ(ToldVoidPoints(), none > 0 ? none : -1) << StatusText();
                if (c.acrossVoid) {
                    EXPECT_GT(none, 0);
                }
            } else {
                EXPECT_EQ(w.PlotLeft, 0);
                refusedOnce("horizon");
            }
        }

    }
    CoverageThreads = 0;
    SetLRnewOverride(nullptr);
}

// The map composed in colour by the support library, then a polar coverage from the site beside
// the void with "Recompor imagem em escala de cinza" answered Sim: the picture is grey, the void
// stays in its own colour (which no class of the scale has) wherever the coverage left it without
// a level, the coverage's classes paint the rest. The grab is saved and looked at.
TEST(VoidTable, APolarCoverageOverTheVoidAfterTheGreyRecompositionKeepsTheVoidDistinct) {
    test::PictureEnv env;
    test::ScriptedKeep keep;
    const std::string folder = test::TempDir() + "/Área de Trabalho/cinza/";
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    SetFastDrawEntry(nullptr);
    ASSERT_TRUE(test::ExtractSampleVoidMap(folder)) << test::ScriptedUi().LastMessageUtf8();
    const std::vector<test::VoidCase> table = test::VoidTable();
    ASSERT_FALSE(table.empty());
    MapHeader.MapDrawMode = 5;
    MapColors.fill(0);
    PrepareMapColors();
    const int16_t legendPos = MapLegendPos;
    MapLegendPos = 0;
    DrawObjects = false;
    DrawToNewPicture = false;
    CurrentPicture = nullptr;
    BusyState = 0;
    ASSERT_TRUE(DrawMapPicture(nullptr));
    frmPic* pic = CurrentPicture.data();
    ASSERT_NE(pic, nullptr);
    ASSERT_NE(pic->Mapmode, 0);
    DrawToNewPicture = false;  // the grey recomposition goes into this window again
    // The program's own scale of twelve classes (white, blue to red, crimson), none of them the
    // void's colour.
    RainbowColorCount = 12;
    const auto component = [](double x) { return static_cast<int>(std::min(255.0, std::max(100.0, x))); };
    RainbowColors[0] = static_cast<int32_t>(VbRgb(255, 255, 255));
    for (int i = 1; i <= 10; ++i)
        RainbowColors[static_cast<size_t>(i)] = static_cast<int32_t>(
            VbRgb(component((i - 5.5) * 128), component((4.5 - std::abs(i - 5.5)) * 220), component((5.5 - i) * 128)));
    RainbowColors[11] = static_cast<int32_t>(VbRgb(255, 50, 90));
    for (const int32_t colour : RainbowColors) ASSERT_NE(colour & 0xFFFFFF, kVoidCellColor);

    SetLRnewOverride(&test::DistanceLRnew);
    test::OneNetwork(2);
    const test::VoidCase* site = nullptr;
    for (const test::VoidCase& c : table)
        if (c.acrossVoid) site = &c;
    ASSERT_NE(site, nullptr);
    CurrentUnit = 1;
    MoveUnit(site->lon, site->lat);
    CurrentUnit = 2;
    MoveUnit(-42.60f, -22.30f);
    LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
    test::WholeCircle(0, 12);
    Plot.AztInc = 1;
    Plot.AntAzt = 0;
    test::PolarPlot(0, 0, -200, -100);  // the colour scale
    CoverageThreads = 2;
    SaveSettingValue("NotAskGray", "0");
    test::ScriptedUi().Clear();
    test::ScriptedUi().msgAnswers = {mb::Yes};
    CurrentPicture = pic;
    ASSERT_TRUE(PolarCoverage());
    ASSERT_GE(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(test::ScriptedUi().prompts[0].text, L("Recompor imagem em escala de cinza"));
    EXPECT_EQ(pic->Mapmode, 0);
    EXPECT_GT(LastCoverageVoidPoints, 0);
    const QImage shot = pic->Picture1->image();
    ASSERT_TRUE(test::SaveArtifact(shot, "polar_void_grey.png"));

    const QRgb voidRgb = qRgb(kVoidCellColor & 0xFF, (kVoidCellColor >> 8) & 0xFF, (kVoidCellColor >> 16) & 0xFF);
    // Inside the void block: the void's colour, never a class or grey.
    int voidPixels = 0, inner = 0;
    for (const QPoint& p : InnerVoidPixels(*pic)) {
        ++inner;
        if ((shot.pixel(p) & 0xFFFFFF) == (voidRgb & 0xFFFFFF)) ++voidPixels;
    }
    ASSERT_GT(inner, 100);
    EXPECT_EQ(voidPixels, inner);
    // Far from the site (past the coverage's reach) the map is grey; near it the classes.
    const QRgb far = shot.pixel(shot.width() / 2, shot.height() - 60);
    EXPECT_TRUE(qRed(far) == qGreen(far) && qGreen(far) == qBlue(far)) << std::hex << far;
    float px = 0, py = 0;
    ASSERT_TRUE(LatLonToPixel(pic->Georef(), site->lon, site->lat, px, py));
    int classPixels = 0;
    for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            const QRgb p = shot.pixel(static_cast<int>(px) + dx, static_cast<int>(py) + dy) & 0xFFFFFF;
            for (const int32_t colour : RainbowColors)
                if (p == (SwapRgb(static_cast<uint32_t>(colour)) & 0xFFFFFF)) ++classPixels;
        }
    EXPECT_GT(classPixels, 0);

    // "Forçar escala de cinza" afterwards: the picture grey, the void still in its colour.
    GreyPicture();
    const QImage greyed = pic->Picture1->image();
    int stillVoid = 0;
    for (const QPoint& p : InnerVoidPixels(*pic)) stillVoid += (greyed.pixel(p) & 0xFFFFFF) == (voidRgb & 0xFFFFFF);
    EXPECT_EQ(stillVoid, inner);
    const QRgb near = greyed.pixel(static_cast<int>(px) + 5, static_cast<int>(py) + 5);
    EXPECT_TRUE(qRed(near) == qGreen(near) && qGreen(near) == qBlue(near)) << std::hex << near;

    CoverageThreads = 0;
    SetLRnewOverride(nullptr);
    MapLegendPos = legendPos;
    SaveSettingValue("NotAskGray", "0");
    CurrentPicture = nullptr;
    ExtractHooks() = {};
    MapNoData = 0;
    test::ClearMap();
    InitNetTables(1, 2, 1);
}

}  // namespace vantrel
