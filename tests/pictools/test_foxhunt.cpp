// Direction-finding wedges: the trace of a wedge (steps, the 180th meridian, leaving the picture,
// zero width), then the window: rows kept for the run, the keep question only when a "Mostrar" of
// that opening drew, two crossing wedges drawn through the mask pen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <string>

#include "../pictures/pichost.h"
#include "mapworld.h"
#include "core/busy.h"
#include "core/text.h"
#include "network/nettables.h"
#include "pictools/foxgeom.h"
#include "pictools/frmFox.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "scripteddialog.h"
#include "scriptedkeep.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

void ResetRows() {
    FoxUnit.fill(0);
    FoxBearing.fill(0);
    FoxWidth.fill(0);
    FoxDistance.fill(0);
    FoxDrawn = false;
}

struct FoxEnv {
    PictureEnv pics;
    ScriptedKeep keep;
    FoxEnv() {
        ScriptedUi().Clear();
        ResetRows();
        InitNetTables(1, 3, 1);
        Units[1].Lat = -23.0f;
        Units[1].Lon = -43.5f;
        Units[2].Lat = -23.0f;
        Units[2].Lon = -42.5f;
        keep.answer = 2;
    }
    ~FoxEnv() { ResetRows(); }
};

}  // namespace

TEST(FoxGeometry, WedgeSteps) {
    const PictureGeoref g = BoxGeoref(-44, -42, -24, -22);
    const double step = FoxStepKm(g);
    EXPECT_NEAR(step, 6 * 2 * 3.14159265358979 / 180 * 6367 / 400, 1e-6);
    // 50 km north from the centre: every step but the first fills, the far edge comes.
    const FoxWedge w = TraceFoxWedge(g, -23, -43, 0, 20, 50, step);
    ASSERT_GT(w.quads.size(), 5u);
    EXPECT_FALSE(w.quads.front().fill);
    for (size_t i = 1; i < w.quads.size(); ++i) EXPECT_TRUE(w.quads[i].fill);
    EXPECT_TRUE(w.farEdge);
    // Leaving the picture ends the wedge without its far edge; widths 0 and 150 give no crash.
    EXPECT_FALSE(TraceFoxWedge(g, -23, -43, 0, 20, 5000, step).farEdge);
    const FoxWedge thin = TraceFoxWedge(g, -23, -43, 90, 0, 50, step);
    for (const FoxQuad& q : thin.quads) EXPECT_EQ(q.p1, q.p2);
    EXPECT_FALSE(TraceFoxWedge(g, -23, -43, 90, 150, 20000, step).quads.empty());
    // Starting outside the picture, the wedge is traced until it enters.
    const FoxWedge in = TraceFoxWedge(g, -23, -45, 90, 10, 300, step);
    EXPECT_FALSE(in.quads.empty());
    // Across the 180th meridian the quadrilaterals with corners on both sides are left out.
    const PictureGeoref world = BoxGeoref(-180, 180, -90, 90, 720, 360);
    const FoxWedge across = TraceFoxWedge(world, 0, 170, 90, 10, 2000, FoxStepKm(world));
    int skipped = 0;
    for (size_t i = 1; i < across.quads.size(); ++i) skipped += !across.quads[i].fill;
    EXPECT_GE(skipped, 1);
}

TEST(FoxGeometry, ANorthwardWedgeOfTwentyDegreesHasItsSidesAt350And10) {
    // 200 pixels a degree; the observer on pixel (200, 200). Each step's side pixels against the
    // points d km along azimuths 350 (side 1, west of north) and 10 (side 2) on a local flat
    // ground, to a pixel.
    const PictureGeoref g = BoxGeoref(-44, -42, -24, -22);
    const double step = FoxStepKm(g);
    const FoxWedge w = TraceFoxWedge(g, -23, -43, 0, 20, 50, step);
    ASSERT_GT(w.quads.size(), 5u);
    const double kmPerDegree = 3.14159265358979 / 180 * 6367;
    for (size_t i = 0; i < w.quads.size(); ++i) {
        SCOPED_TRACE(i);
        const double d = step * static_cast<double>(i + 1);
        auto expected = [&](double azimuth) {
            const double a = azimuth * 3.14159265358979 / 180;
            const double dLat = d * std::cos(a) / kmPerDegree;
            const double midLat = (-23 + dLat / 2) * 3.14159265358979 / 180;
            const double dLon = d * std::sin(a) / (kmPerDegree * std::cos(midLat));
            return QPointF(200 + 200 * dLon, 200 - 200 * dLat);
        };
        const QPointF s1 = expected(350), s2 = expected(10);
        EXPECT_NEAR(w.quads[i].p1.x(), s1.x(), 1.0);
        EXPECT_NEAR(w.quads[i].p1.y(), s1.y(), 1.0);
        EXPECT_NEAR(w.quads[i].p2.x(), s2.x(), 1.0);
        EXPECT_NEAR(w.quads[i].p2.y(), s2.y(), 1.0);
        EXPECT_LT(w.quads[i].p1.x(), 200 - (i > 1 ? 1 : 0));
        EXPECT_GT(w.quads[i].p2.x(), 200 + (i > 1 ? 1 : 0));
    }
}

TEST(frmFox, KeepQuestionOnlyWhenTheOpeningDrewAndRowsKeptForTheRun) {
    FoxEnv env;
    frmPic* w = BoxPicture(-44, -42, -24, -22);
    {
        ScriptedDialog<frmFox> script([](frmFox&) {}, &frmFox::Command2);
        ShowFoxHunt(nullptr, w);
    }
    EXPECT_TRUE(env.keep.questions.empty()) << "no keep question before the first Mostrar";
    {
        ScriptedDialog<frmFox> script([](frmFox& f) {
            EXPECT_EQ(FromQ(f.Text1[1]->text()), "0");
            EXPECT_EQ(FromQ(f.Text2[1]->text()), "5");
            EXPECT_EQ(FromQ(f.Text3[1]->text()), "100");
            f.Combo1[1]->setCurrentIndex(1);
            f.Check1[1]->setChecked(true);
            f.Text1[1]->setText(QStringLiteral("60"));
            f.Text2[1]->setText(QStringLiteral("10"));
            f.Text3[1]->setText(QStringLiteral("200"));
            f.Combo1[2]->setCurrentIndex(2);
            f.Check1[2]->setChecked(true);
            f.Text1[2]->setText(QStringLiteral("300"));
            f.Text2[2]->setText(QStringLiteral("15"));
            f.Text2[3]->setText(QStringLiteral("abc"));
            f.Text3[2]->setText(QStringLiteral("200"));
            f.Check1[3]->setChecked(true);  // checked without a unit: not drawn
            f.Command1_Click();
            f.Check1[2]->setChecked(false);
            f.Command1_Click();
            f.Check1[2]->setChecked(true);
            f.Command1_Click();
        }, &frmFox::Command2);
        ShowFoxHunt(nullptr, w);
    }
    ASSERT_EQ(env.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(env.keep.questions[0]), "Manter orientações na imagem ?");
    EXPECT_EQ(BusyState, 0);
    // Mask pen: the map shows through; the two row colours appear, white and black sides.
    EXPECT_GT(ColourCount(*w, FoxRowColour(1)), 200);
    EXPECT_GT(ColourCount(*w, FoxRowColour(2)), 200);
    EXPECT_GT(ColourCount(*w, 0), 20);
    SaveArtifact(w->Picture1->screenImage(false), "fox_two_wedges.png");
    EXPECT_EQ(FoxWidth[3], 0) << "a box that is no number keeps the stored value";
    // An opening that draws nothing asks nothing; a switched-off row reopens unchecked.
    FoxUnit[2] = static_cast<int16_t>(2 + 10000);
    {
        ScriptedDialog<frmFox> script([](frmFox& f) {
            EXPECT_EQ(f.Combo1[1]->currentIndex(), 1);
            EXPECT_TRUE(f.Check1[1]->isChecked());
            EXPECT_EQ(FromQ(f.Text1[1]->text()), "60");
            EXPECT_EQ(f.Combo1[2]->currentIndex(), 2);
            EXPECT_FALSE(f.Check1[2]->isChecked());
            EXPECT_EQ(FromQ(f.Text3[2]->text()), "200");
            EXPECT_EQ(f.Combo1[4]->currentIndex(), 0);
            EXPECT_EQ(FromQ(f.Text2[4]->text()), "5");
        }, &frmFox::Command2);
        ShowFoxHunt(nullptr, w);
    }
    EXPECT_EQ(env.keep.questions.size(), 1u) << "asked although this opening drew nothing";
    EXPECT_EQ(BusyState, 0);
    // An opening that draws asks again.
    {
        ScriptedDialog<frmFox> script([](frmFox& f) { f.Command1_Click(); }, &frmFox::Command2);
        ShowFoxHunt(nullptr, w);
    }
    EXPECT_EQ(env.keep.questions.size(), 2u);
    EXPECT_EQ(BusyState, 0);
}
