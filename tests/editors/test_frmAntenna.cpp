// The antenna pattern viewer offscreen: its load in free choice and for a fixed antenna, the
// polar plot's rings, cuts and readout as pixels, the pointer and arrow keys, the scale box, the
// colour settings, the clipboard, the 3D view's shading, and screenshots of each view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "editors/antennaview.h"
#include "editors/frmAntenna.h"
#include "link/linkbudget.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"

using namespace vantrel;

namespace {

// A directional pattern: 0 dB ahead falling linearly to -20 dB behind, in both cuts (the
// vertical cut peaks at the horizon ahead, line 361 + 90).
std::string DirectionalPattern() {
    std::string text;
    for (int a = 0; a < 360; ++a) text += std::to_string(-20.0 * std::min(a, 360 - a) / 180.0) + "\r\n";
    for (int a = 0; a < 360; ++a) {
        const int off = std::abs(a - 90) > 180 ? 360 - std::abs(a - 90) : std::abs(a - 90);
        text += std::to_string(-20.0 * off / 180.0) + "\r\n";
    }
    return text;
}

class AntennaViewer : public ::testing::Test {
protected:
    void SetUp() override {
        LangInit();
        folder_ = test::TempDir() + "/Área de Trabalho/antenas/";
        QDir().mkpath(PathToQ(folder_));
        ASSERT_TRUE(test::WriteFileBytes(folder_ + "beam.ant", DirectionalPattern()));
        AntennaFolder = folder_;
        InitAntennaCache();
        InitNetTables(1, 2, 1);
        AntennaFile.clear();
        AntennaAzt = -1;
        AntennaElv = 0;
        AntennaGainA = 0;
        Plot.AntAzt = 0;
        PlotAntElv = 0;
        for (const char* key : {"AntGridColor", "AntPlotColor", "AntBackColor"}) SaveSettingValue(key, "");
        test::ScriptedUi().Clear();
    }
    void TearDown() override { SetModalRunner(nullptr); }

    std::unique_ptr<frmAntenna> Open() {
        auto w = std::make_unique<frmAntenna>();
        return w;
    }

    // The colour shown at a plot position of the view (program colour).
    static uint32_t At(frmAntenna& w, double x, double y) {
        const QPoint p = w.Picture1->ToDevice(x, y);
        return QRgbToVbColor(w.Picture1->image().pixel(p));
    }
    static uint32_t AtPolar(frmAntenna& w, double plotAngle, double r) {
        const PlotXY q = PolarPoint(plotAngle, r);
        return At(w, q.x, q.y);
    }
    static uint32_t Inverted(frmAntenna& w) { return (w.BackgroundColor() & 0xFFFFFFu) ^ 0xFFFFFFu; }
    static void Save(frmAntenna& w, const std::string& name) {
        EXPECT_TRUE(w.Picture1->image().save(QString::fromStdString(test::ArtifactDir() + "/" + name)));
    }
    static bool IsRed(QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }

    std::string folder_;
};

}  // namespace

TEST_F(AntennaViewer, FromTheMenuWithNoFileShowsTheIsotropicPattern) {
    auto w = Open();
    EXPECT_EQ(FromQ(w->windowTitle()), L("Diagrama de irradiação"));
    ASSERT_GE(w->Combo1->count(), 2);
    EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("omni.ant"));
    EXPECT_EQ(w->Combo1->itemText(1), QStringLiteral("beam.ant"));
    EXPECT_TRUE(w->Combo1->isEnabled());
    EXPECT_TRUE(w->Text1->isEnabled());
    EXPECT_EQ(w->ViewGain, 0);
    EXPECT_EQ(w->ViewScale, 20);
    EXPECT_EQ(w->ViewAzt, 0);
    EXPECT_EQ(w->ViewTilt, 0);
    EXPECT_EQ(AntennaAzt, 0);  // free choice: the readout starts at azimuth 0
    EXPECT_EQ(GetCtlCaption(w->Command1), "3D");
    EXPECT_EQ(FromQ(w->Label2->text()), L("Azimute  (") + DegreeSign + ")");
    EXPECT_EQ(FromQ(w->Label3->text()), L("Ganho (dBi)"));

    // Both cuts lie on the outer ring: the pointed cut in the plot colour over the reference cut.
    for (double p : {45.0, 135.0, 225.0, 305.0}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(AtPolar(*w, p, 1.0), w->PlotColor);
        EXPECT_EQ(AtPolar(*w, p, 0.85), w->BackgroundColor());
    }
    // The readout line points to the top.
    EXPECT_EQ(At(*w, 0, 0.5), Inverted(*w));
    EXPECT_EQ(w->CursorAngle, 0);
    const std::vector<std::string> lines = w->ReadoutLines(0, 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Cursor:");
    EXPECT_EQ(lines[1], "Azt 0.0" + DegreeSign);
    EXPECT_EQ(lines[2], L("Ângulo de elevação") + " 0.0" + DegreeSign);
    EXPECT_EQ(lines[3], "Ganho 0.0 dBi");
    Save(*w, "antenna_isotropic.png");
}

TEST_F(AntennaViewer, GainMovesTheCircleInsideTheOuterRing) {
    auto w = Open();
    SelectAllText(2.15, w->Text2);
    EXPECT_FLOAT_EQ(w->ViewGain, 2.15f);
    EXPECT_EQ(OuterRingLevel(w->ViewGain), 3);
    // r = 1 - 0.85 / 20 = 0.9575 (8.5 pixels inside the outer ring at 200 pixels a unit).
    EXPECT_EQ(AtPolar(*w, 45, 0.9575), w->PlotColor);
    EXPECT_NE(AtPolar(*w, 45, 0.93), w->PlotColor);
    EXPECT_EQ(w->ReadoutLines(0, 0)[3], "Ganho 2.2 dBi");
}

TEST_F(AntennaViewer, ScaleBoxTable) {
    auto w = Open();
    struct Case { const char* text; float scale; bool red; } cases[] = {
        {"25", 20, false}, {"35", 40, false}, {"5", 10, true}, {"abc", 10, true}, {"100", 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetText(w->Text3, std::string(c.text));
        EXPECT_EQ(w->ViewScale, c.scale);
        EXPECT_EQ(IsRed(w->Text3), c.red);
    }
    // Text that is no number counts 0.
    SetText(w->Text1, std::string("norte"));
    EXPECT_EQ(w->ViewAzt, 0);
    EXPECT_TRUE(IsRed(w->Text1) == false);  // 0 lies in 0..360
    SetText(w->Text2, std::string("x"));
    EXPECT_EQ(w->ViewGain, 0);
}

TEST_F(AntennaViewer, PointerGivesTheReadoutAndErasesTheOldOne) {
    auto w = Open();
    ASSERT_EQ(At(*w, 0, 0.5), Inverted(*w));  // readout of the load, toward the top
    w->Picture1_MouseDown(1.05, 0.2);
    EXPECT_EQ(w->CursorAngle, 79);
    EXPECT_NE(At(*w, 0, 0.5), Inverted(*w));
    EXPECT_EQ(AtPolar(*w, 79, 0.5), Inverted(*w));
    // Outside the squared distance 1.2: no readout, but the clean copy is back.
    w->Picture1_MouseDown(1.05, 0.35);
    EXPECT_EQ(w->CursorAngle, 79);
    EXPECT_NE(AtPolar(*w, 79, 0.5), Inverted(*w));
}

TEST_F(AntennaViewer, ArrowKeysStepTheReadoutWithAModifier) {
    auto w = Open();
    w->CursorAngle = 359;
    QTest::keyClick(w->Text1, Qt::Key_Right);  // no modifier: the box gets it
    EXPECT_EQ(w->CursorAngle, 359);
    QTest::keyClick(w->Text1, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w->CursorAngle, 0);
    QTest::keyClick(w->Combo1, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(w->CursorAngle, 359);
    EXPECT_EQ(AtPolar(*w, 359, 0.6), Inverted(*w));

    SetCheckValue(w->Check3, 1);
    w->CursorAngle = -179;
    QTest::keyClick(w->Text4, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(w->CursorAngle, 180);
    // Vertical 180 lies on the left.
    EXPECT_EQ(At(*w, -0.6, 0), Inverted(*w));
}

TEST_F(AntennaViewer, TargetDirectionOfAFixedAntenna) {
    AntennaFile = "BEAM.ANT";
    AntennaAzt = 123.6f;
    AntennaElv = -1.5f;
    Plot.AntAzt = 100;
    PlotAntElv = 2;
    AntennaGainA = 7.123;
    auto w = Open();
    EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("beam.ant"));
    EXPECT_FALSE(w->Combo1->isEnabled());
    EXPECT_FALSE(w->Text1->isEnabled());
    EXPECT_FALSE(w->Text4->isEnabled());
    EXPECT_FALSE(w->Text2->isEnabled());
    EXPECT_EQ(w->ViewAzt, 100);
    EXPECT_EQ(w->ViewTilt, 2);
    EXPECT_FLOAT_EQ(w->ViewGain, 7.12f);
    EXPECT_EQ(w->CursorAngle, 124);
    EXPECT_EQ(AtPolar(*w, 124, 0.6), Inverted(*w));
    const std::vector<std::string> lines = w->ReadoutLines(AntennaAzt, AntennaElv);
    EXPECT_EQ(lines[1], "Azt 123.6" + DegreeSign);
    EXPECT_EQ(lines[2], L("Ângulo de elevação") + " -1.5" + DegreeSign);
    Save(*w, "antenna_fixed_horizontal.png");

    SetCheckValue(w->Check3, 1);
    EXPECT_EQ(w->CursorAngle, -2);
    // 90 - (-1.5) = 91.5, to the even 92.
    EXPECT_EQ(AtPolar(*w, 92, 0.9), Inverted(*w));
    EXPECT_NE(AtPolar(*w, 89.5, 0.9), Inverted(*w));
    Save(*w, "antenna_fixed_vertical.png");

    // Keys and clicks do nothing for a fixed antenna.
    const QImage before = w->Picture1->image().copy();
    w->Picture1_MouseDown(0, 0.5);
    QTest::keyClick(w->Check1, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w->CursorAngle, -2);
    EXPECT_EQ(w->Picture1->image(), before);
}

TEST_F(AntennaViewer, LockedWithoutTargetAndOmniIgnoresThePointing) {
    AntennaFile = "omni.ant";
    AntennaAzt = -2;
    Plot.AntAzt = 45;
    PlotAntElv = -3;
    auto w = Open();
    EXPECT_FALSE(w->Combo1->isEnabled());
    EXPECT_EQ(w->ViewAzt, 0);
    EXPECT_EQ(w->ViewTilt, 0);
    // No readout: the top of the plot shows the grid colour or the background only.
    EXPECT_NE(At(*w, 0, 0.5), Inverted(*w));
}

TEST_F(AntennaViewer, BadInputs) {
    // A name not in the list selects omni.ant; a non-finite direction counts as -2.
    AntennaFile = "missing.ant";
    AntennaAzt = std::numeric_limits<float>::quiet_NaN();
    {
        auto w = Open();
        EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("omni.ant"));
        EXPECT_FALSE(w->Combo1->isEnabled());
        EXPECT_EQ(AntennaAzt, -2);
    }
    // A listed pattern whose file cannot be read draws isotropic, without a message.
    ASSERT_TRUE(test::WriteFileBytes(folder_ + "broken.ant", ""));
    InitAntennaCache();
    AntennaFile = "broken.ant";
    AntennaAzt = -1;
    SaveSettingValue("AntPlotColor", "green");
    SaveSettingValue("AntGridColor", "16777216");
    {
        auto w = Open();
        EXPECT_EQ(w->PlotColor, VbRgb(220, 220, 100));
        EXPECT_EQ(w->GridColor, VbRgb(100, 100, 100));
        EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("broken.ant"));
        EXPECT_EQ(AtPolar(*w, 135, 1.0), w->PlotColor);
    }
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
}

TEST_F(AntennaViewer, ColoursSurviveAReopen) {
    {
        auto w = Open();
        EXPECT_EQ(w->BackgroundColor(), VbRgb(128, 175, 128));
        test::ScriptedUi().colorAnswers = {VbRgb(10, 20, 30), VbRgb(200, 0, 0), VbRgb(255, 255, 255)};
        w->Command3_Click();
        w->Command4_Click();
        w->Command5_Click();
        EXPECT_EQ(w->PlotColor, VbRgb(10, 20, 30));
        EXPECT_EQ(AtPolar(*w, 45, 1.0), VbRgb(10, 20, 30));
        EXPECT_EQ(At(*w, 0.3, -0.5), VbRgb(255, 255, 255));
        w->Command4_Click();  // cancelled: unchanged
        EXPECT_EQ(w->GridColor, VbRgb(200, 0, 0));
        w->reject();
    }
    EXPECT_EQ(GetSettingValue("AntPlotColor", ""), std::to_string(VbRgb(10, 20, 30)));
    auto w = Open();
    EXPECT_EQ(w->PlotColor, VbRgb(10, 20, 30));
    EXPECT_EQ(w->GridColor, VbRgb(200, 0, 0));
    EXPECT_EQ(w->BackgroundColor(), VbRgb(255, 255, 255));
}

TEST_F(AntennaViewer, CopyPutsTheViewOnTheClipboard) {
    auto w = Open();
    w->Picture1_MouseDown(0.5, 0.5);
    w->Command2_Click();
    const QImage got = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(got.size(), w->Picture1->image().size());
    EXPECT_EQ(got.convertToFormat(QImage::Format_RGB32), w->Picture1->image().convertToFormat(QImage::Format_RGB32));
    // Clicks still read plot positions afterwards.
    w->Picture1_MouseDown(1.05, 0.2);
    EXPECT_EQ(w->CursorAngle, 79);
}

TEST_F(AntennaViewer, DirectionalPatternBothCutsWithReadout) {
    AntennaFile = "beam.ant";
    auto w = Open();
    EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("beam.ant"));
    SelectAllText(90.0, w->Text1);  // the beam to the east
    // Ahead on the outer ring, behind at the centre (-20 dB on a 20 dB scale).
    EXPECT_EQ(AtPolar(*w, 90, 1.0), w->PlotColor);
    EXPECT_NE(AtPolar(*w, 270, 1.0), w->PlotColor);
    EXPECT_EQ(AtPolar(*w, 180, 0.5), w->PlotColor);  // -10 dB to the south
    w->Picture1_MouseDown(0.9, 0.0);
    EXPECT_EQ(w->CursorAngle, 90);
    EXPECT_EQ(w->ReadoutLines(90, 0)[3], "Ganho 0.0 dBi");
    EXPECT_EQ(w->ReadoutLines(180, 0)[3], "Ganho -10.0 dBi");
    Save(*w, "antenna_beam_horizontal.png");

    // Vertical cut along the beam (the readout's azimuth 0): the zenith -10 dB, 30° up -3.33 dB.
    SelectAllText(0.0, w->Text1);
    SetCheckValue(w->Check3, 1);
    EXPECT_EQ(AtPolar(*w, 0, 0.5), w->PlotColor);
    EXPECT_EQ(AtPolar(*w, 60, 1 - 3.3333 / 20), w->PlotColor);
    EXPECT_NE(AtPolar(*w, 60, 0.93), w->PlotColor);
    w->Picture1_MouseDown(0, 0.9);
    EXPECT_EQ(w->CursorAngle, 90);
    Save(*w, "antenna_beam_vertical.png");
}

TEST_F(AntennaViewer, ThreeDIsotropicSphereFromAbove) {
    auto w = Open();
    SetCheckValue(w->Check1, 0);
    SetCheckValue(w->Check2, 0);
    w->Command1_Click();
    EXPECT_EQ(GetCtlCaption(w->Command1), "2D");
    EXPECT_FALSE(w->ViewBusy);
    EXPECT_NE(w->CleanPicture, nullptr);
    const int size = w->Picture1->PixelWidth();
    ASSERT_EQ(w->PatternViewSize, float(size));
    const QImage& img = w->Picture1->image();
    const int c = size / 2;
    EXPECT_EQ(QRgbToVbColor(img.pixel(c, c)), FacetColour(w->PlotColor, 237));
    EXPECT_EQ(QRgbToVbColor(img.pixel(c, c)), VbRgb(204, 204, 93));
    // Just inside the rim the shade is near the horizon level 128; outside it the background.
    const int rim = int(c * 0.91);
    const uint32_t nearRim = QRgbToVbColor(img.pixel(c + rim - 2, c));
    EXPECT_GE(nearRim & 255u, FacetColour(w->PlotColor, 128) & 255u);
    EXPECT_LE(nearRim & 255u, FacetColour(w->PlotColor, 150) & 255u);
    EXPECT_EQ(QRgbToVbColor(img.pixel(c + rim + 3, c)), w->BackgroundColor());
    // Grid and labels off: only facet shades of the plot colour on the background.
    for (int y = 0; y < size; y += 7)
        for (int x = 0; x < size; x += 7) {
            const uint32_t p = QRgbToVbColor(img.pixel(x, y));
            if (p == w->BackgroundColor()) continue;
            const int g = int((p >> 8) & 255u), b = int((p >> 16) & 255u), r = int(p & 255u);
            ASSERT_EQ(r, g) << x << "," << y;
            ASSERT_NEAR(b, r * 100.0 / 220.0, 1.0) << x << "," << y;
        }
    Save(*w, "antenna_3d_isotropic_plain.png");
    // A click over the 3D picture gives the readout with a thin line.
    w->Picture1_MouseDown(1.05, 0.2);
    EXPECT_EQ(w->CursorAngle, 79);
    EXPECT_EQ(w->Picture1->DrawWidth(), 1);
    // The button goes back to the polar plot.
    w->Command1_Click();
    EXPECT_EQ(GetCtlCaption(w->Command1), "3D");
}

TEST_F(AntennaViewer, ThreeDDirectionalFromAboveAndFromTheSide) {
    AntennaFile = "beam.ant";
    auto w = Open();
    SelectAllText(90.0, w->Text1);
    w->Command1_Click();
    const int size = w->Picture1->PixelWidth(), c = size / 2;
    const QImage& top = w->Picture1->image();
    // From above the beam to the east reaches the ring on the right; to the west it is at the centre.
    EXPECT_NE(QRgbToVbColor(top.pixel(c + int(c * 0.85), c)), w->BackgroundColor());
    EXPECT_EQ(QRgbToVbColor(top.pixel(c - int(c * 0.5), c + 5)), w->BackgroundColor());
    // The grid colour shows where the solid leaves the rings free, and the letters are there.
    bool gridSeen = false;
    for (int x = 0; x < c / 2 && !gridSeen; ++x)
        for (int y = 0; y < size && !gridSeen; ++y) gridSeen = QRgbToVbColor(top.pixel(x, y)) == w->GridColor;
    EXPECT_TRUE(gridSeen);
    Save(*w, "antenna_3d_beam_above.png");

    // From the side with the beam at azimuth 0 of the turned frame: it points to the right.
    SelectAllText(0.0, w->Text1);
    SetCheckValue(w->Check3, 1);
    w->Command1_Click();
    const QImage& side = w->Picture1->image();
    EXPECT_NE(QRgbToVbColor(side.pixel(c + int(c * 0.85), c)), w->BackgroundColor());
    EXPECT_EQ(QRgbToVbColor(side.pixel(c - int(c * 0.5), c + 5)), w->BackgroundColor());
    Save(*w, "antenna_3d_beam_side.png");
}

TEST_F(AntennaViewer, ShowAntennaViewerOpensTheWindowModallyThroughTheRunner) {
    SetAntennaViewer([](QWidget* owner) {
        frmAntenna viewer(owner);
        RunModal(viewer);
    });
    bool seen = false;
    SetModalRunner([&seen](QDialog& d) {
        auto* w = qobject_cast<frmAntenna*>(&d);
        EXPECT_NE(w, nullptr);
        if (w) {
            seen = true;
            EXPECT_FALSE(w->Combo1->isEnabled());
            EXPECT_FALSE(w->Text2->isEnabled());
        }
        d.reject();
        return int(QDialog::Rejected);
    });
    AntennaAzt = -2;
    ShowAntennaViewer(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(AntennaAzt, -2);
    SetAntennaViewer(nullptr);
}

TEST_F(AntennaViewer, TheReadoutMeetsNoAngleOrRingLabel) {
    auto w = Open();
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical);
        SetCheckValue(w->Check3, vertical);
        ASSERT_FALSE(w->LabelRects.empty());
        for (const PlotXY& at : {PlotXY{0.5, 0.5}, PlotXY{-0.4, -0.9}, PlotXY{0.9, -0.2}}) {
            w->Picture1_MouseDown(at.x, at.y);
            const QRectF r = w->ReadoutRect;
            EXPECT_GT(r.width(), 0.3);
            EXPECT_GT(r.height(), 0.2);
            // Inside the view, and apart from every label drawn with the rings.
            EXPECT_GE(r.left(), -1.1);
            EXPECT_LE(r.right(), 1.1);
            EXPECT_GE(r.top(), -1.1);
            EXPECT_LE(r.bottom(), 1.1);
            for (const QRectF& l : w->LabelRects)
                EXPECT_FALSE(l.intersects(r)) << "label at " << l.x() << ", " << l.y() << " readout at " << r.x() << ", " << r.y();
        }
    }
    Save(*w, "antenna_readout_apart.png");
}
