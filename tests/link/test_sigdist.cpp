// The signal distribution graph: the link's own results kept, the bell's colours against the
// system gain, the verdict and margin texts (regional separator), a failed model run.
#include <gtest/gtest.h>

#include <QLocale>

#include "link/linkbudget.h"
#include "link/linkdetails.h"
#include "link/propagation.h"
#include "core/text.h"
#include "vnwdlx32/itm/itm.h"
#include "link/sigdist.h"
#include "linkfixture.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Loss by percentage: 120 dB at 50 %, 126 dB at 84.1 %, g_own at the network's own percentages;
// g_fail makes every call a failed one.
double g_own = 130;
bool g_fail = false;
// Counts model runs; tests zero it just before drawing, so the runs made by SetUp don't count.
int g_calls = 0;
// Stands in for the propagation model. It returns 0 even for a failed run, because the failure
// travels in the record's Reserved208 field.
int32_t PctLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    ++g_calls;
    PropagationRecord r = UnpackPropagation(rec);
    const int n = static_cast<int>(profile[1]);
    // With 120 dB at the median and 126 dB at 84.1 %, one standard deviation above it, the bell
    // has a sigma of 6 dB. The narrow range around 84.1 avoids comparing doubles for equality.
    r.Loss = r.TimePct == 50 ? 120 : r.TimePct > 84 && r.TimePct < 84.2 ? 126 : g_own;
    if (g_fail) r.Reserved208 = itm::kErrFrequency;
    // Loss grows linearly from 0 at index 3 to the full value at 3 + n; n must be at least 1, or
    // the division has no meaning. With n = 10 and 130 dB, PathLoss[13] holds 130.
    for (int i = 0; i <= n; ++i) pathLoss[3 + i] = r.Loss * i / n;
    PackInto(r, rec);
    return 0;
}


struct SigDist : ::testing::Test {
    PictureBox box;
    void SetUp() override {
        DefaultLinkSettings();
        TwoUnitNetwork(450);
        // 90 matches neither 50 nor 84.1, so the link's own run gets g_own.
        Nets[1].PctTime = Nets[1].PctLocations = Nets[1].PctSituations = 90;
        SetLRnewOverride(&PctLRnew);
        g_own = 130;
        g_fail = false;
        g_calls = 0;
        PathProfile[1] = 10;
        PathProfile[2] = 1000;
        SetLinkBudget(1, 2, 1);   // SystemGainAB = 150
        // Needs the override, the percentages, the profile and the budget set above; it leaves the
        // link's own results that the graph has to preserve.
        ComputeLinkMargin(1, 2, 1, 0);
        // The graph draws nothing while this text is empty, so any content will do.
        LinkDetail3 = "x";
        box.resize(685, 193);
        box.SetAutoRedraw(true);
        box.SetBackColor(VbRgb(190, 190, 190));
        ScriptedUi().Clear();
    }
    void TearDown() override { DefaultLinkSettings(); }
};

int Column(const QImage& img, int x, QRgb rgb) {
    int n = 0;
    // The mask drops the alpha byte, so rgb is given as plain 0xRRGGBB.
    for (int y = 0; y < img.height(); ++y) n += (img.pixel(x, y) & 0xFFFFFF) == rgb ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(SigDist, LeavesTheLinksOwnResults) {
    const PropagationRecord before = Propagation;
    const double marginBefore = std::min(SystemGainAB, SystemGainBA) - Propagation.Loss;
    g_calls = 0;
    SignalDistributionGraph(box, 1, 1, 2);
    // One run at 50 %, one at 84.1 %, and a last one at the link's own 90 % that restores the
    // shared results.
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(Propagation.Loss, before.Loss);
    EXPECT_EQ(Propagation.TimePct, 90);
    EXPECT_EQ(Propagation.SituationPct, 90);
    EXPECT_DOUBLE_EQ(std::min(SystemGainAB, SystemGainBA) - Propagation.Loss, marginBefore);
    // The per-point losses are overwritten by each run too, so their last point must be back at
    // 130 and not at the 126 of the 84.1 % run.
    EXPECT_DOUBLE_EQ(PathLoss[3 + 10], 130);
    EXPECT_TRUE(box.image().save(QString::fromStdString(Artifact("sigdist_success.png"))));
    // Green boxes up to G = 150, red beyond; the bell peaks at L50.
    const QImage img = box.image();
    EXPECT_GT(CountColour(img, 0x00FF00), 100);
    EXPECT_GT(CountColour(img, 0xFF0000), 10);
    // Column of the 150 dB gain, the last that may be green; its neighbour is counted too, to
    // allow for a pixel of rounding.
    const int atG = box.ToDevice(150, 0).x();
    EXPECT_GT(Column(img, atG + 1, 0x00FF00) + Column(img, atG, 0x00FF00), 0);
}

TEST_F(SigDist, NothingWithoutALinkOrNetwork) {
    // On a black picture even a cleared background would show, so the count below proves that no
    // pixel was touched.
    box.image().fill(Qt::black);
    LinkDetail3.clear();
    g_calls = 0;
    SignalDistributionGraph(box, 1, 1, 2);
    SignalDistributionGraph(box, 0, 1, 2);
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(CountColour(box.image(), 0), box.PixelWidth() * box.PixelHeight());
}

TEST_F(SigDist, FailedRunsAreDrawnAndTheStateRestored) {
    // Set after SetUp, so the link's own results start out valid and only the graph's runs fail.
    g_fail = true;
    SignalDistributionGraph(box, 1, 1, 2);
    EXPECT_EQ(Propagation.Loss, 1000);   // the restoring run failed as well: the model's answer
    EXPECT_EQ(Propagation.TimePct, 90);
    EXPECT_GT(CountColour(box.image(), 0x00FF00) + CountColour(box.image(), 0xFF0000), 0);
}

TEST_F(SigDist, VerdictAndMargin) {
    // The margin is the 150 dB gain less the own loss: 150 - 153.2 = -3.20 fails, while exactly
    // 0.00 still counts as success.
    const struct {
        double own;
        const char* text;
    } cases[] = {{153.2, " Falha (Margem = -3.20 dB)"}, {150, " Sucesso (Margem = 0.00 dB)"}, {148, " Sucesso (Margem = 2.00 dB)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        g_own = c.own;
        // Brings the link's results in line with the new g_own before the graph reads them.
        ComputeLinkMargin(1, 2, 1, 0);
        EXPECT_EQ(LangToUtf8(SignalDistributionGraph(box, 1, 1, 2)), c.text);
    }
    g_own = 153.2;
    ComputeLinkMargin(1, 2, 1, 0);
    SignalDistributionGraph(box, 1, 1, 2);
    EXPECT_TRUE(box.image().save(QString::fromStdString(Artifact("sigdist_failure.png"))));
    {
        // Only the decimal separator may change with the locale; the inner block limits it to this
        // one check.
        ScopedLocale brazil(QLocale(QLocale::Portuguese, QLocale::Brazil));
        EXPECT_EQ(LangToUtf8(SignalDistributionGraph(box, 1, 1, 2)), " Falha (Margem = -3,20 dB)");
    }
}

TEST_F(SigDist, NoVariabilityGivesOneNarrowPeak) {
    // L84 = L50: sigma 1 dB, the bell a peak of a few boxes at 120 dB.
    SetLRnewOverride([](double*, double*, double*, double*, uint8_t*, uint8_t* rec) -> int32_t {
        // The percentages are ignored, so every run gives the same 120 dB and the spread between
        // them is zero.
        PropagationRecord r = UnpackPropagation(rec);
        r.Loss = 120;
        const auto b = PackPropagation(r);
        std::copy(b.begin(), b.end(), rec);
        return 0;
    });
    // SetUp computed the link with the other stub, so it is computed again with this one.
    ComputeLinkMargin(1, 2, 1, 0);
    SignalDistributionGraph(box, 1, 1, 2);
    const QImage img = box.image();
    int tallColumns = 0;
    // A column counts as tall with more than 40 green pixels; a narrow peak has at least one such
    // column but fewer than 40 across the 685 pixel box.
    for (int x = 0; x < img.width(); ++x) tallColumns += Column(img, x, 0x00FF00) > 40 ? 1 : 0;
    EXPECT_GT(tallColumns, 0);
    EXPECT_LT(tallColumns, 40);
}

