// The radio link window's export read back by the viewer: a link over a synthetic map exported
// with ExportProfileToFile and loaded with LoadPathFile, under "." and "," decimal locales, the
// full 2002-interval profile included.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>

#include <cmath>
#include <string>

#include "../link/linkfixture.h"
#include "core/lang.h"
#include "core/text.h"
#include "link/exportprofile.h"
#include "link/linkdetails.h"
#include "link/propagation.h"
#include "link/profiledraw.h"
#include "samplemap.h"
#include "viewerfixture.h"

namespace vantrel {
namespace {

// Takes the place of the propagation call while the ExportRead tests run, so the loss figures come
// from the fixture's linear helper and not from the real model. The unnamed arguments are ignored
// and the result is 0 whatever the input.
int32_t StubLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    test::PackInto(test::LinearPathLoss(profile, pathLoss, rec, 80, 0.5), rec);
    return 0;
}

// The tests share global state (link settings, map, units, ExportRecords, PathProfile), so SetUp
// builds it anew before each test and TearDown restores the declination source and the default
// settings.
struct ExportRead : ::testing::Test {
    PictureBox box;
    void SetUp() override {
        test::DefaultLinkSettings();
        SetLRnewOverride(&StubLRnew);
        SetDeclinationSource([](double, double, double) { return 1000.0; });
        GetClutterHeight(-1);
        // The terrain depends on x alone and jumps between neighbouring columns: x = 100 gives 100
        // + 3700 % 90 = 110, x = 101 gives 147. A record read back one place off would therefore
        // miss the height tolerance. The class changes at x = 200.
        test::MakeMap(601, 60, [](int x, int) { return 100 + (x * 37) % 90; }, [](int x, int) { return x < 200 ? 2 : 12; });
        test::TwoUnitNetwork(450);
        test::PlaceUnit(1, 100, 300);
        test::PlaceUnit(2, 300, 300);
        ExportRecords = 0;
        LandcoverOn = true;
        box.resize(685, 193);
    }
    void TearDown() override {
        SetDeclinationSource(nullptr);
        test::DefaultLinkSettings();
    }
};

TEST_F(ExportRead, TheExportReadsBackUnderBothSeparators) {
    // The spaces and the accented letter in the folder name put the export and the reader through
    // a non-ASCII path as well.
    const std::string folder = test::TempDir() + "/Área de Trabalho";
    QDir().mkpath(QString::fromStdString(folder));
    for (const QLocale& l : {QLocale::c(), QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        SCOPED_TRACE(l.name().toStdString());
        test::LocaleScope scope(l);
        // Must run before the export: it fills PathProfile and PathLandCover, against which the
        // file is compared below.
        ComputeLinkDetails(box, 1, 2, 1);
        const std::string path = folder + "/enlace " + l.name().toStdString() + ".txt";
        ASSERT_TRUE(ExportProfileToFile(path, 1, 2, 1, "Enlace"));
        test::ScriptedUi().Clear();
        // Clears what the previous locale's pass loaded, so that a failed load cannot pass on
        // leftover values.
        pathview::ResetPathProfile();
        pathview::LoadPathFile(path);
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
        // PathProfile holds the number of intervals at 1, their length in metres at 2 and the
        // heights from 3 on. With n = 100 there are 101 points, the last height at index 103.
        const int n = static_cast<int>(PathProfile[1]);
        EXPECT_EQ(pathview::CountPathPoints(), n + 1);
        EXPECT_EQ(pathview::EndName[0], "Alfa");
        EXPECT_EQ(pathview::EndName[1], "Bravo");
        EXPECT_NEAR(pathview::EndHeight[0], Propagation.HeightA, 1e-3);
        EXPECT_NEAR(pathview::PathFrequency, 0.45, 1e-6);
        for (int i = 0; i <= n; i += 17) {
            SCOPED_TRACE(i);
            const auto s = static_cast<size_t>(i);
            // The tolerances here and on the altitude are just over half of 0.001 km and 0.1 m,
            // enough for rounding to those steps: 12.3456 km read as 12.346 is off by 0.0004.
            EXPECT_NEAR(pathview::ProfileDist[s], i * PathProfile[2] / 1000, 6e-4);
            EXPECT_NEAR(pathview::ProfileAlt[s], PathProfile[static_cast<size_t>(3 + i)], 0.051);
            EXPECT_EQ(pathview::ProfileClass[s], PathLandCover[static_cast<size_t>(3 + i)]);
            EXPECT_FLOAT_EQ(pathview::ProfileClutter[s], static_cast<float>(GetClutterHeight(PathLandCover[static_cast<size_t>(3 + i)])));
        }
    }
}

TEST_F(ExportRead, AFullProfileOf2002IntervalsKeepsItsLastRecord) {
    ComputeLinkDetails(box, 1, 2, 1);
    // The computed profile is overwritten with the longest one allowed, keeping the layout of
    // count, spacing and heights.
    PathProfile[1] = kMaxPathIntervals;
    PathProfile[2] = 10;
    for (int i = 0; i <= kMaxPathIntervals; ++i) PathProfile[static_cast<size_t>(3 + i)] = 100 + i % 13;
    // The last height is at index 3 + 2002 = 2005, so 2006 elements are in use, which is
    // kMaxPathIntervals + 4.
    NotePathArrayUse(kMaxPathIntervals + 4);
    const std::string path = test::TempDir() + "/completo.txt";
    ASSERT_TRUE(ExportProfileToFile(path, 1, 2, 1, "Enlace"));
    pathview::ResetPathProfile();
    const pathview::PathFileRead r = pathview::ReadPathFile(path);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(pathview::CountPathPoints(), kMaxPathIntervals + 1);
    // Intervals of 10 m are 0.01 km each, so the last point lies at 20.02 km.
    EXPECT_NEAR(pathview::ProfileDist[kMaxPathIntervals], kMaxPathIntervals * 0.01, 1e-3);
}

// The sample network's links computed with the real model, exported at the link's own resolution
// and at 2000 records, and opened in a viewer window: the viewer's length, frequency, K and
// free-space loss read as the link window shows them, the worst clearance within one interval.
TEST(ExportReadSample, TheViewerShowsTheLinkWindowsFigures) {
    test::SampleMapScope sample(true);
    ASSERT_EQ(sample.failed, "");
    const std::string folder = test::TempDir() + "/Área de Trabalho/perfis";
    QDir().mkpath(QString::fromStdString(folder));
    PictureBox box;
    box.resize(685, 193);
    struct Link {
        int16_t a, b;
    };
    for (const Link link : {Link{1, 2}, Link{2, 4}, Link{5, 4}, Link{1, 3}}) {
        for (int16_t records : {int16_t{0}, int16_t{2000}}) {
            SCOPED_TRACE(testing::Message() << link.a << " -> " << link.b << ", records " << records);
            ExportRecords = records;
            ComputeLinkDetails(box, link.a, link.b, 1);
            const double lengthKm = PathProfile[1] * PathProfile[2] / 1000;
            ASSERT_GT(lengthKm, 0);
            // The link's figures are copied before the export and the viewer run, so the
            // comparisons below rest on this computation.
            const std::string freeSpace = LossTexts[0];  // "Espaço Livre = 104.1 dB"
            const double worst = WorstClearance, worstKm = WorstClearanceKm;
            // The effective Earth radius factor from the surface refractivity: 301 gives 0.04665 *
            // exp(1.679) = 0.25, hence K = 1 / 0.75 = 1.333.
            const double k = 1 / (1 - 0.04665 * std::exp(Propagation.Refractivity / 179.3));
            const std::string path = folder + "/enlace " + std::to_string(link.a) + "-" + std::to_string(link.b) + ".txt";
            ASSERT_TRUE(ExportProfileToFile(path, link.a, link.b, 1, "Enlace"));
            ExportRecords = 0;
            test::Viewer v(900, 400, path);
            ASSERT_GT(pathview::PlotXMax, 0);
            const std::string label = v.w->Label2->text().toStdString();
            // Both lengths are compared as formatted text, since the test is about the figures a
            // user reads.
            EXPECT_EQ(FormatNumberLocale(pathview::PlotXMax, "0.00"), FormatNumberLocale(lengthKm, "0.00")) << label;
            EXPECT_NE(label.find(FormatNumberLocale(Propagation.Frequency / 1000, "0.000") + " GHz"), std::string::npos) << label;
            EXPECT_NE(label.find("K=" + FormatNumberLocale(k, "0.000")), std::string::npos) << label;
            // Keeps only the figure and its unit, because the viewer's label words the same loss
            // without the equals sign.
            const std::string shownLoss = freeSpace.substr(freeSpace.find("= ") + 2);
            EXPECT_NE(label.find(LangToUtf8(L("Espaço livre ")) + LangToUtf8(shownLoss)), std::string::npos)
                << label << " / " << LangToUtf8(freeSpace);
            // The worst clearance: the same figure as shown ("0.0" F1); at the link's own resolution
            // at the same point (within one interval), resampled where the resampled terrain puts it,
            // the link window's worst point then being as bad to the shown decimal.
            EXPECT_NEAR(pathview::MinClearance, worst, 0.05);
            if (records == 0) {
                EXPECT_NEAR(pathview::MinClearanceKm, worstKm, PathProfile[2] / 1000 + 1e-6) << worst << " F1";
            } else {
                // Finds the viewer's inner point closest to the link's worst one. Both end points
                // are left out: with 2001 points, i runs from 1 to 1999.
                int nearest = 1;
                for (int i = 1; i + 1 < pathview::CountPathPoints(); ++i)
                    if (std::fabs(pathview::ProfileDist[static_cast<size_t>(i)] - worstKm) <
                        std::fabs(pathview::ProfileDist[static_cast<size_t>(nearest)] - worstKm))
                        nearest = i;
                EXPECT_NEAR(pathview::ProfileClearance[static_cast<size_t>(nearest)], pathview::MinClearance, 0.05)
                    << "at " << worstKm << " km";
            }
        }
    }
}

}  // namespace
}  // namespace vantrel
