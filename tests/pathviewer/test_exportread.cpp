// The radio link window's export read back by the viewer: a link over a synthetic map exported
// with ExportProfileToFile and loaded with LoadPathFile, under "." and "," decimal locales, the
// full 2002-interval profile included.
#include <gtest/gtest.h>

#include <QDir>

#include <cmath>

#include "../link/linkfixture.h"
#include "core/lang.h"
#include "core/text.h"
#include "link/exportprofile.h"
#include "link/linkdetails.h"
#include "link/propagation.h"
#include "viewerfixture.h"

namespace vantrel {
namespace {

int32_t StubLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    test::PackInto(test::LinearPathLoss(profile, pathLoss, rec, 80, 0.5), rec);
    return 0;
}

struct ExportRead : ::testing::Test {
    PictureBox box;
    void SetUp() override {
        test::DefaultLinkSettings();
        SetLRnewOverride(&StubLRnew);
        SetDeclinationSource([](double, double, double) { return 1000.0; });
        GetClutterHeight(-1);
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
    const std::string folder = test::TempDir() + "/Área de Trabalho";
    QDir().mkpath(QString::fromStdString(folder));
    for (const QLocale& l : {QLocale::c(), QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        SCOPED_TRACE(l.name().toStdString());
        test::LocaleScope scope(l);
        ComputeLinkDetails(box, 1, 2, 1);
        const std::string path = folder + "/enlace " + l.name().toStdString() + ".txt";
        ASSERT_TRUE(ExportProfileToFile(path, 1, 2, 1, "Enlace"));
        test::ScriptedUi().Clear();
        pathview::ResetPathProfile();
        pathview::LoadPathFile(path);
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
        const int n = static_cast<int>(PathProfile[1]);
        EXPECT_EQ(pathview::CountPathPoints(), n + 1);
        EXPECT_EQ(pathview::EndName[0], "Alfa");
        EXPECT_EQ(pathview::EndName[1], "Bravo");
        EXPECT_NEAR(pathview::EndHeight[0], Propagation.HeightA, 1e-3);
        EXPECT_NEAR(pathview::PathFrequency, 0.45, 1e-6);
        for (int i = 0; i <= n; i += 17) {
            SCOPED_TRACE(i);
            const auto s = static_cast<size_t>(i);
            EXPECT_NEAR(pathview::ProfileDist[s], i * PathProfile[2] / 1000, 6e-4);
            EXPECT_NEAR(pathview::ProfileAlt[s], PathProfile[static_cast<size_t>(3 + i)], 0.051);
            EXPECT_EQ(pathview::ProfileClass[s], PathLandCover[static_cast<size_t>(3 + i)]);
            EXPECT_FLOAT_EQ(pathview::ProfileClutter[s], static_cast<float>(GetClutterHeight(PathLandCover[static_cast<size_t>(3 + i)])));
        }
    }
}

TEST_F(ExportRead, AFullProfileOf2002IntervalsKeepsItsLastRecord) {
    ComputeLinkDetails(box, 1, 2, 1);
    PathProfile[1] = kMaxPathIntervals;
    PathProfile[2] = 10;
    for (int i = 0; i <= kMaxPathIntervals; ++i) PathProfile[static_cast<size_t>(3 + i)] = 100 + i % 13;
    NotePathArrayUse(kMaxPathIntervals + 4);
    const std::string path = test::TempDir() + "/completo.txt";
    ASSERT_TRUE(ExportProfileToFile(path, 1, 2, 1, "Enlace"));
    pathview::ResetPathProfile();
    const pathview::PathFileRead r = pathview::ReadPathFile(path);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(pathview::CountPathPoints(), kMaxPathIntervals + 1);
    EXPECT_NEAR(pathview::ProfileDist[kMaxPathIntervals], kMaxPathIntervals * 0.01, 1e-3);
}

}  // namespace
}  // namespace vantrel
