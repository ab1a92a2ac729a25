// The path picture: the mapping of distance and altitude to pixels, the scale steps, the labels'
// figures (free-space loss, site data), the clearance on the true geometry whatever the
// curvature option, land-cover bars, hostile profiles, and a sheet with every option on whose
// pixels are checked.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>

#include <cmath>

#include "core/oldsem.h"
#include "core/text.h"
#include "viewerfixture.h"

namespace vantrel {
namespace {

using namespace pathview;
using test::EvenRecords;
using test::PathFileText;
using test::Rec;
using test::Viewer;
using test::WritePathFile;

int CountColour(const QImage& img, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) ++n;
    return n;
}

QRgb Rgb(uint32_t vb) { return VbColorToQRgb(vb); }

void Load(const std::vector<std::string>& records, const std::string& freq = "0.300000", const std::string& k = "1.333") {
    LoadPathFile(WritePathFile("draw.txt", PathFileText(records, freq, k)));
}

TEST(PathScales, DistanceStepAltitudeStepAndFreeSpaceLoss) {
    struct Case {
        double spacing;
        float choice;
        float step;
    };
    for (const Case& c : std::vector<Case>{{60, 0, 100}, {150, 0, 200}, {250, 0, 500}, {0.05, 0, 0.1f}, {0.1, 0, 0.1f},
                                           {1.0, 0, 1}, {1.02, 0, 2}, {250, 2, 5}, {0.05, 1, 1}, {60, 3, 10}}) {
        SCOPED_TRACE(testing::Message() << c.spacing << " km, choice " << c.choice);
        EXPECT_FLOAT_EQ(DistanceScaleStep(c.spacing, c.choice), c.step);
    }
    EXPECT_DOUBLE_EQ(AltitudeGridStep(1000, 5), 100);   // 1000 / 200 = 5 lines is not more than 5
    EXPECT_DOUBLE_EQ(AltitudeGridStep(1000, 4.9), 200);
    EXPECT_DOUBLE_EQ(AltitudeGridStep(50000, 5), 5000);
    EXPECT_DOUBLE_EQ(AltitudeGridStep(3, 5), 1) << "none gives more lines: 1 m";
    // The model's constant (32.45 dB with MHz and km, the link window's figure): 10 km at 0.3 GHz.
    EXPECT_NEAR(FreeSpaceLossDb(0.3, 10), 92.45 + 20 * std::log10(0.3) + 20, 1e-9);
    EXPECT_EQ(FormatNumberLocale(FreeSpaceLossDb(0.3, 10), "0.0 dB"), "102.0 dB");
    EXPECT_EQ(FormatNumberLocale(FreeSpaceLossDb(0.15, 18.38), "0.0 dB"), "101.3 dB");
}

TEST(PathDrawing, MappingLabelsAndFreeSpaceLoss) {
    Viewer v(600, 360);
    Load(EvenRecords(10, 10.0, [](int i) { return 100 + 10 * (i % 3); }));
    EXPECT_EQ(v.Pic().PixelWidth(), 600);
    EXPECT_EQ(v.Pic().PixelHeight(), 360);
    EXPECT_FLOAT_EQ(PathX(0), 2);
    EXPECT_FLOAT_EQ(PathX(10), 596);
    EXPECT_NEAR(PathY(PlotYMax), 2, 1e-3);
    EXPECT_NEAR(PathY(PlotYMin), 344, 1e-3);
    ASSERT_TRUE(v.w->Label2->isVisible());
    const QString prop = v.w->Label2->text();
    EXPECT_TRUE(prop.contains(QString::fromUtf8("Espaço livre 102.0 dB"))) << prop.toStdString();
    EXPECT_TRUE(prop.startsWith(QStringLiteral("10.000 km\nK=1.333\n0.300 GHz\n"))) << prop.toStdString();
    EXPECT_EQ(v.w->Label1[1]->text(), QStringLiteral("Alfa\nAlt 0100.0 m\nAnt 0010.0 m"));
    EXPECT_EQ(v.w->Label1[2]->x() + v.w->Label1[2]->width(), 600 - 4) << "the right site's label ends 4 pixels in";
    EXPECT_EQ(v.w->Label1[1]->pos(), QPoint(3, 3));
    // Each label is as wide as its longest line.
    for (QLabel* l : {v.w->Label1[1], v.w->Label1[2], v.w->Label2, v.w->Label3}) {
        const QFontMetrics fm(l->font());
        for (const QString& line : l->text().split('\n')) EXPECT_GE(l->width(), fm.horizontalAdvance(line)) << line.toStdString();
    }
    // Regional separator in the texts.
    test::LocaleScope brazil(QLocale(QLocale::Portuguese, QLocale::Brazil));
    DrawPath();
    EXPECT_TRUE(v.w->Label2->text().contains(QString::fromUtf8("Espaço livre 102,0 dB")));
}

TEST(PathDrawing, TheScaleUnitStaysInsideAndClearOfTheLabels) {
    for (int width : {400, 1920}) {
        for (double km : {0.5, 18.377, 60.0, 250.0}) {
            SCOPED_TRACE(testing::Message() << km << " km at " << width << " px");
            Viewer v(width, 300);
            Load(EvenRecords(40, km, [](int i) { return 100 + 7 * (i % 5); }));
            ASSERT_GT(PlotXMax, 0);
            PictureBox& box = v.Pic();
            const double spacing = km / width * box.TextWidth(FormatPathNumber(km, " 0.0 "));
            const DistanceScalePlan plan = PlanDistanceScale(static_cast<float>(km), DistanceScaleStep(spacing, 0), width,
                                                             [&box](const std::string& t) { return box.TextWidth(t); });
            ASSERT_FALSE(plan.labels.empty());
            EXPECT_GE(plan.unitLeft, 0);
            EXPECT_LE(plan.unitLeft + plan.unitWidth, width);
            for (const DistanceScalePlan::Label& l : plan.labels)
                EXPECT_TRUE(l.left + l.width <= plan.unitLeft || l.left >= plan.unitLeft + plan.unitWidth) << l.text;
            EXPECT_DOUBLE_EQ(plan.unitLeft, plan.labels.back().left + plan.labels.back().width) << "beside the last label";
            // The unit's letters are on the picture: dark pixels in its box within the grey strip.
            const QImage img = v.Image();
            int ink = 0;
            for (int y = img.height() - 10; y < img.height(); ++y)
                for (int x = static_cast<int>(plan.unitLeft); x < static_cast<int>(plan.unitLeft + plan.unitWidth) && x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 64) ++ink;
            EXPECT_GT(ink, 3);
            if (width == 400 && km == 18.377) test::SaveArtifact(v.w->grab().toImage(), "pathviewer/scale_unit_18km.png");
        }
    }
}

TEST(PathDrawing, ClearanceIsTheSameWhicheverTheCurvatureBends) {
    Viewer v(700, 400);
    LoadPathFile(std::string(VANTREL_TEST_DATA) + "/sample_path.txt");
    ASSERT_GT(PlotXMax, 0);
    const auto onTerrain = ProfileClearance;
    const double minTerrain = MinClearance, minKm = MinClearanceKm;
    const QImage terrainPic = v.Image();
    v.w->menu32[2]->trigger();  // "&Feixe"
    EXPECT_FALSE(v.w->menu32[1]->isChecked());
    EXPECT_TRUE(v.w->menu32[2]->isChecked());
    EXPECT_FALSE(CurveOnTerrain);
    EXPECT_EQ(ProfileClearance, onTerrain);
    EXPECT_EQ(MinClearance, minTerrain);
    EXPECT_EQ(MinClearanceKm, minKm);
    EXPECT_NE(v.Image(), terrainPic) << "the beam sags instead of the terrain";
    // "&Terreno" twice: it stays checked, "&Feixe" not.
    v.w->menu32[1]->trigger();
    v.w->menu32[1]->trigger();
    EXPECT_TRUE(v.w->menu32[1]->isChecked());
    EXPECT_FALSE(v.w->menu32[2]->isChecked());
    EXPECT_EQ(v.Image(), terrainPic);
    // The smallest clearance: 547.07 sqrt(d1 d2 / (D f)) with f in MHz, the bulge d1 d2 / 12.75 / k.
    const size_t i = static_cast<size_t>(CursorIndex - 1);
    const double x = ProfileDist[i], d = ProfileDist[480] - x;
    const double r = 547.07 * std::sqrt(x * d / (ProfileDist[480] * 155.0));
    EXPECT_NEAR(FresnelRadius[i + 1], r, r * 1e-4);
    EXPECT_NEAR(EarthBulge[i], x * d / 12.75 / 1.333, 1e-3);
    EXPECT_EQ(MinClearanceKm, x) << "the cursor sits on the point of smallest clearance";
}

TEST(PathDrawing, LandCoverBarsAndTheGreyPicturesOfTooFewPoints) {
    Viewer v(600, 300);
    // Flat 10 km at 100 m; point 5 class 15 with 30 m of clutter, point 3 class 0 with 30 m.
    std::vector<std::string> recs;
    for (int i = 0; i <= 10; ++i) {
        const std::string cls = i == 5 ? "15" : "0";
        const std::string clutter = (i == 5 || i == 3) ? "30" : "0";
        recs.push_back(Rec(std::to_string(i), "100", cls, clutter));
    }
    Load(recs);
    const QImage img = v.Image();
    const int col5 = static_cast<int>(std::lround(PathX(5))), col3 = static_cast<int>(std::lround(PathX(3)));
    const float bulge5 = EarthBulge[5], bulge3 = EarthBulge[3];
    const int row5 = static_cast<int>(std::lround(PathY(100 + bulge5 + 15)));
    const int row3 = static_cast<int>(std::lround(PathY(100 + bulge3 + 15)));
    EXPECT_EQ(img.pixel(col5, row5) & 0xFFFFFF, 0x808080u) << "class 15: a grey bar";
    EXPECT_EQ(img.pixel(col3, row3) & 0xFFFFFF, Rgb(PathColors[2]) & 0xFFFFFF) << "class 0: sky above the ground";
    test::SaveArtifact(img, "pathviewer/landcover_bars.png");

    // Fewer than 3 valid points: the picture stays grey, nothing is shown.
    Load({Rec("0", "100"), Rec("5", "100"), Rec("4", "100"), Rec("6", "100")});
    const QImage grey = v.Image();
    EXPECT_EQ(CountColour(grey, qRgb(128, 128, 128)), grey.width() * grey.height());
    EXPECT_FALSE(v.w->Label2->isVisible());
    EXPECT_FALSE(v.w->Label3->isVisible());
}

TEST(PathDrawing, HostileProfilesStopQuietlyInsideThePicture) {
    Viewer v(500, 300);
    struct Case {
        const char* what;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"distances falling at point 10", [] {
             auto r = EvenRecords(20, 20.0, [](int i) { return 100 + i; });
             r[10] = Rec("3", "500");
             return r;
         }()},
        {"an altitude of 1e30", {Rec("0", "100"), Rec("1", "1e30"), Rec("2", "100")}},
        {"altitudes of -3e38 and 3e38", {Rec("0", "-3e38"), Rec("1", "3e38"), Rec("2", "100")}},
        {"a path of 1e-30 km", {Rec("0", "100"), Rec("1e-30", "100"), Rec("2e-30", "100")}},
        {"a path of 1e30 km", {Rec("0", "100"), Rec("1e30", "100"), Rec("2e30", "100")}},
        {"clutter of 1e35 m", {Rec("0", "100"), Rec("1", "100", "3", "1e35"), Rec("2", "100")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.records);
        const QImage img = v.Image();
        EXPECT_EQ(img.size(), QSize(500, 300));
        EXPECT_EQ(v.Pic().PixelWidth(), 500);
        QApplication::processEvents();
    }
    // The falling case draws up to point 9 only: the plot ends at 9 km.
    Load(cases[0].records);
    EXPECT_FLOAT_EQ(PlotXMax, 9);
}

TEST(PathDrawing, EveryOptionOnSheet) {
    Viewer v(900, 500);
    LoadPathFile(std::string(VANTREL_TEST_DATA) + "/sample_path.txt");
    for (int i = 1; i <= 4; ++i)
        if (!v.w->menu31[static_cast<size_t>(i)]->isChecked()) v.w->menu31[static_cast<size_t>(i)]->trigger();
    if (!v.w->menu3[8]->isChecked()) v.w->menu3[8]->trigger();
    ASSERT_TRUE(v.w->menu3[8]->isEnabled()) << "the sample has clutter";
    const QImage img = v.Image();
    test::SaveArtifact(img, "pathviewer/drawing_every_option.png");
    const QImage shown = test::GrabAndSave(*v.w, "pathviewer/window_every_option.png");
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(CountColour(img, qRgb(20, 20, 255)), 800) << "beam and masts";
    EXPECT_GT(CountColour(img, Rgb(PathColors[2])), 900 * 100) << "sky";
    EXPECT_GT(CountColour(img, Rgb(PathColors[0])), 900) << "earth band";
    EXPECT_GT(CountColour(img, Rgb(PathColors[1])), 900 * 20) << "terrain";
    EXPECT_GT(CountColour(img, Rgb(LandCoverColor(1))), 20) << "forest bars";
    EXPECT_GT(CountColour(img, qRgb(255, 255, 255)), 50) << "the dashed free-space line";
    const int grid = CountColour(img, Rgb(PathColors[3]));
    EXPECT_GT(grid, 3000) << "altitude grid";
    EXPECT_EQ(img.pixel(static_cast<int>(PathX(0.5f)), 486) & 0xFFFFFF, 0x808080u) << "distance scale strip";
    // The labels and the cursor line are in the window, not in the picture.
    EXPECT_GT(CountColour(shown, qRgb(255, 255, 0)), 100) << "the yellow cursor line";
    EXPECT_EQ(CountColour(img, qRgb(255, 255, 0)), 0);
    // Grid off, labels off: only the picture, the masts and the scale; the cursor still shows.
    for (int i = 1; i <= 3; ++i) v.w->menu35[static_cast<size_t>(i)]->trigger();
    EXPECT_LT(CountColour(v.Image(), Rgb(PathColors[3])), grid / 20) << "only the smoothed edges of the scale's texts";
    EXPECT_FALSE(v.w->Label1[1]->isVisible());
    EXPECT_FALSE(v.w->Label2->isVisible());
    EXPECT_TRUE(v.w->Label3->isVisible());
    // "&5 km": ticks every 5 km, 4 of them on a 24 km path.
    v.w->mnuhorz[3]->trigger();
    EXPECT_FLOAT_EQ(HorzScaleChoice, 2);
    const QImage ticks = v.Image();
    int tickCols = 0;
    for (int x = 0; x < ticks.width(); ++x)
        if ((ticks.pixel(x, 500 - 13) & 0xFFFFFF) == 0) ++tickCols;
    EXPECT_EQ(tickCols, 4);
}

// The cursor readout on the points beside the altitude grid's labels (the first and last points,
// the ones next to them, and the point of smallest clearance near either end) stands clear of
// the labels: in the picture's grab the columns of the labels show the picture's own pixels.
TEST(PathCursorReadout, StandsClearOfTheAltitudeLabels) {
    Viewer v(600, 360);
    v.w->menu35[3]->setChecked(true);
    // The site and propagation labels off: only the readout may stand over the picture.
    v.w->menu35[1]->setChecked(false);
    v.w->menu35[2]->setChecked(false);
    // An obstacle next to the left end, so that the smallest clearance lies there.
    Load(EvenRecords(60, 12.0, [](int i) { return i == 1 ? 400 : i == 59 ? 380 : 100 + 3 * (i % 4); }));
    ASSERT_GT(PlotXMax, 0);
    ASSERT_GT(AltitudeLabels.leftEndPx, 0) << "the grid's labels were drawn";
    ASSERT_LT(AltitudeLabels.rightStartPx, v.Pic().width());
    struct Case {
        const char* what;
        float value;
        int16_t mode;
    };
    const std::vector<Case> cases = {
        {"the smallest clearance", static_cast<float>(MinClearanceKm), 2},
        {"the first point", -5000, 0},
        {"the second point", 1, 0},
        {"the last point", 12.0f, 2},
        {"the point before the last", 11.8f, 2},
        {"a press on the left edge", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathCursor(c.value, c.mode);
        QApplication::processEvents();
        QLabel* readout = v.w->Label3;
        ASSERT_TRUE(readout->isVisible());
        const QRect r = readout->geometry();
        EXPECT_GE(r.left(), AltitudeLabels.leftEndPx);
        EXPECT_LE(r.right() + 1, AltitudeLabels.rightStartPx);
        const QImage drawn = v.Image().convertToFormat(QImage::Format_RGB32);
        const QImage seen = v.Pic().grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(seen.size(), drawn.size());
        test::SaveArtifact(seen, std::string("pathviewer/readout_") + std::to_string(&c - cases.data()) + ".png");
        // The cursor line's own column aside, the label columns show what was drawn there.
        const int line = v.Pic().LineCtl(1).x1;
        if (c.mode == 0 && c.value < 0) {
            EXPECT_LT(line, AltitudeLabels.leftEndPx) << "the first point lies under the labels";
        }
        int differ = 0;
        for (int y = 0; y < drawn.height() - 16; ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                if (x >= AltitudeLabels.leftEndPx && x < AltitudeLabels.rightStartPx) continue;
                if (std::abs(x - line) <= 1) continue;
                differ += seen.pixel(x, y) != drawn.pixel(x, y);
            }
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace
}  // namespace vantrel
