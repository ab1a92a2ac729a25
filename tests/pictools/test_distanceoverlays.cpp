// Distance rings and the distance scale: the geometry without windows (units of length, label
// texts, reach, polylines across the 180th meridian and at a pole, the scale's proposal and box
// corner), then the drawing on map pictures and the two dialogs driven by script.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/settings.h"
#include "core/text.h"
#include "network/nettables.h"
#include "pictools/drawrings.h"
#include "pictools/frmCircle.h"
#include "pictools/frmScale.h"
#include "pictools/overlaygeom.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/picopen.h"
#include "scripteddialog.h"
#include "samplemap.h"
#include "scriptedkeep.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr double kKmPerDegree = 6367.0 * 3.14159265358979323846 / 180;
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Two units 20 km apart near 22.9 S 43.2 W, back colours red and green.
void TwoUnits() {
    InitNetTables(1, 2, 1);
    UnitCombFlags.assign(Units.size(), 0);
    Units[1].Lat = -22.9f;
    Units[1].Lon = -43.3f;
    Units[1].BackColor = static_cast<int32_t>(kRed);
    Units[1].ForeColor = 0xFFFFFF;
    Units[2].Lat = -22.9f;
    Units[2].Lon = -43.1f;
    Units[2].BackColor = static_cast<int32_t>(kGreen);
    Units[2].ForeColor = 0;
}

struct RingEnv {
    PictureEnv pics;
    ScriptedKeep keep;
    DialogFolder folder{"Área de Trabalho"};
    RingEnv() {
        ScriptedUi().Clear();
        TwoUnits();
        CurrentUnit = 0;
    }
    ~RingEnv() { ScriptedUi().yieldAction = nullptr; }
};

}  // namespace

// ---- geometry ----

TEST(DistanceGeometry, UnitsContrastAndLabels) {
    EXPECT_EQ(LengthUnitAt(5).metres, 1609) << "the mile of these dialogs";
    EXPECT_EQ(LengthUnitAt(3).suffix, "NM");
    EXPECT_EQ(LengthUnitAt(4).suffix, "'");
    EXPECT_EQ(LengthUnitAt(9).metres, 1);
    EXPECT_EQ(LengthUnitAt(0).suffix, "");
    EXPECT_DOUBLE_EQ(ScaleKmPerUnit(5), 1.609);
    EXPECT_DOUBLE_EQ(ScaleKmPerUnit(4), 0.0003048);
    struct { uint32_t in, out; } contrast[] = {
        {0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}, {0x7F8080, 0xFF0000}, {200 + 180 * 256 + 160 * 65536, 0}};
    for (auto c : contrast) EXPECT_EQ(ContrastColour(c.in), c.out) << std::hex << c.in;
    EXPECT_EQ(RingLabelText(1, 10, "km"), "10km");
    EXPECT_EQ(RingLabelText(2, 10, "km"), "20km");
    EXPECT_EQ(RingLabelText(40000, 10, "km"), "400000km") << "beyond ring 32767 the count goes on";
    EXPECT_EQ(RingLabelText(3, 100, "'"), "300'");
}

TEST(DistanceGeometry, ReachOfTheRings) {
    // Centre at the south-west corner of a 1 x 1 degree picture on the equator: the reach is the
    // diagonal, about 157 km.
    const PictureGeoref g = BoxGeoref(0, 1, 0, 1);
    const double r = PictureReachM(g, 0, 0);
    EXPECT_NEAR(r, std::sqrt(2.0) * kKmPerDegree * 1000 * std::cos(0.5 * 3.14159265358979 / 180) , 2000);
    EXPECT_GT(r, 150000);
    // Presets: the picture reach. "Outro" with a maximum below one step: one step.
    EXPECT_DOUBLE_EQ(RingReachM(r, 10000, 0), r);
    EXPECT_DOUBLE_EQ(RingReachM(r, 50000, 20000), 50000);
    EXPECT_DOUBLE_EQ(RingReachM(r, 10000, 30000), 30000.01);
    // Never beyond 20 000 km, also for a maximum of 1e30 and a whole-world reach.
    EXPECT_DOUBLE_EQ(RingReachM(4e7, 10000, 1e30), 2e7);
    EXPECT_DOUBLE_EQ(RingReachM(4e7, 10000, 0), 2e7);
    EXPECT_EQ(RingReachM(std::nan(""), 10000, 0), 0);
}

TEST(DistanceGeometry, RingsBreakAtTheAntimeridianAndLiftThePenAtThePole) {
    const PictureGeoref world = BoxGeoref(-180, 180, -90, 90, 720, 360);
    const std::vector<PolyVertex> ring = RingPolyline(world, 0, 179, 500000);
    ASSERT_EQ(ring.size(), 361u);
    int lifted = 0;
    for (size_t i = 1; i < ring.size(); ++i) {
        if (!ring[i].penDown) {
            ++lifted;
            continue;
        }
        EXPECT_LT(std::fabs(ring[i].x - ring[i - 1].x), 100) << "a joined segment crosses the picture at " << i;
    }
    EXPECT_EQ(lifted, 2) << "the ring crosses the 180th meridian twice";
    EXPECT_FALSE(ring[0].penDown);
    // Radials of a centre near the meridian break once as well.
    const std::vector<PolyVertex> east = RadialPolyline(world, 0, 179, 90, 1000000, 10000);
    ASSERT_EQ(east.size(), 101u);
    int eastLifts = 0;
    for (size_t i = 1; i < east.size(); ++i) eastLifts += !east[i].penDown;
    EXPECT_EQ(eastLifts, 1);
    // At a pole no destination can be computed: nothing is drawn, nothing non-finite comes out.
    EXPECT_TRUE(RingPolyline(world, 90, 0, 500000).empty());
    EXPECT_TRUE(RadialPolyline(world, -90, 0, 0, 1000000, 10000).empty());
    // A ring of 20 000 km on a 1-pixel picture: finite pixels only.
    const PictureGeoref tiny = BoxGeoref(10, 10.001, 10, 10.001, 1, 1);
    for (const PolyVertex& v : RingPolyline(tiny, 10, 10, 2e7)) {
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        EXPECT_LE(std::fabs(v.x), 1e6f);
    }
    EXPECT_TRUE(RingLabelPoints(tiny, 10, 10, 1e7).empty());
    EXPECT_EQ(RadialSpacingM(100000, 10000), 1000);
    EXPECT_EQ(RadialSpacingM(100000, 1000), 500);
}

TEST(DistanceGeometry, ScaleProposalAndCorners) {
    struct { double km; int saved; double value; int unit; double proposed; } rows[] = {
        {0.4, 2, 1, 1, 1000},   // 400 m, p = 600
        {30, 2, 1, 2, 50},      // p = 45
        {1400, 2, 1, 2, 5000},  // p = 2100
        {1, 1, 7, 2, 2},        // p = 1.5
        {0.004, 0, 1, 1, 10},   // 4 m, p = 6
        {30, 3, 2.6, 3, 3},     // a saved nautical mile keeps its value, rounded
        {30, 5, 7.2, 5, 7},
    };
    for (auto r : rows) {
        const ScaleProposal p = ProposeScale(r.km, r.saved, r.value);
        EXPECT_EQ(p.unit, r.unit) << r.km;
        EXPECT_EQ(p.value, r.proposed) << r.km;
    }
    struct { int corner; double x, y; } corners[] = {{1, 8, 8}, {2, 400 - 8 - 50, 8}, {3, 8, 300 - 8 - 12},
                                                      {4, 400 - 8 - 50, 300 - 8 - 12}, {0, 0, 0}, {7, 0, 0}};
    for (auto c : corners) {
        double x = -1, y = -1;
        ScaleBoxCorner(c.corner, 400, 300, 50, 12, x, y);
        EXPECT_EQ(x, c.x) << c.corner;
        EXPECT_EQ(y, c.y) << c.corner;
    }
    // 50 pixels of a 1 degree wide, 400 pixel picture on the equator.
    EXPECT_NEAR(ScaleSpanKm(0, 0, 0.125, 0), 0.125 * kKmPerDegree, 1e-9);
}

// ---- drawing ----

TEST(DrawRings, AroundTheCursorWithLabelsAndTheKeepQuestion) {
    RingEnv env;
    frmPic* w = BoxPicture(-43.6, -42.8, -23.3, -22.5);
    CursorLon = -43.2f;
    CursorLat = -22.9f;
    DrawRings(*w, 2, 10, ringopt::Labels | ringopt::Rings | ringopt::Radials, kBlue, 0);
    EXPECT_GT(ColourCount(*w, kBlue), 1500);
    ASSERT_EQ(env.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(env.keep.questions[0]), "Manter anéis na imagem ?");
    EXPECT_EQ(BusyState, 0);
    SaveArtifact(w->Picture1->screenImage(false), "rings_cursor.png");
    // The label box is filled with the ring colour, its text in the contrast colour (white).
    EXPECT_GT(ColourCount(*w, 0xFFFFFF), 0);
}

TEST(DrawRings, EveryCheckedUnitInItsOwnColours) {
    RingEnv env;
    frmPic* w = BoxPicture(-43.6, -42.8, -23.3, -22.5);
    UnitCombFlags[1] = UnitCombFlags[2] = 1;
    CurrentUnit = -1;
    env.keep.answer = 2;  // on screen only: PicCls wipes it
    DrawRings(*w, 2, 10, ringopt::Rings | ringopt::Labels, kBlue, 0);
    EXPECT_GT(ColourCount(*w, kRed), 500);
    EXPECT_GT(ColourCount(*w, kGreen), 500);
    EXPECT_EQ(ColourCount(*w, kBlue), 0) << "the dialog's colour is for the cursor only";
    SaveArtifact(w->Picture1->screenImage(false), "rings_two_units.png");
    // Only one checked: that unit alone.
    w->PicCls();
    UnitCombFlags[2] = 0;
    DrawRings(*w, 2, 10, ringopt::Rings, kBlue, 0);
    EXPECT_GT(ColourCount(*w, kRed), 500);
    EXPECT_EQ(ColourCount(*w, kGreen), 0);
}

TEST(DrawRings, StopOtherPicturesAndBadValuesDrawSafely) {
    RingEnv env;
    CursorLon = -43.2f;
    CursorLat = -22.9f;
    {
        // Stop after the first ring: what was drawn stays, no keep question.
        frmPic* w = BoxPicture(-43.6, -42.8, -23.3, -22.5);
        ScriptedUi().yieldAction = [] { BusyState = 0; };
        DrawRings(*w, 2, 10, ringopt::Rings, kBlue, 0);
        ScriptedUi().yieldAction = nullptr;
        EXPECT_GT(ColourCount(*w, kBlue), 0);
        EXPECT_TRUE(env.keep.questions.empty());
        EXPECT_EQ(BusyState, 0);
    }
    {
        // A plain picture starts no task at all.
        frmPic* w = BoxPicture(-43.6, -42.8, -23.3, -22.5, 400, 400, pictype::Plain);
        const int serial = TopLevelTaskSerial();
        DrawRings(*w, 2, 10, ringopt::Rings, kBlue, 0);
        EXPECT_EQ(TopLevelTaskSerial(), serial);
        EXPECT_EQ(ColourCount(*w, kBlue), 0);
    }
    // Steps of 0, below 0 and no number draw nothing; a maximum of 1e30, a pole centre, a
    // 1-pixel picture and 20 000 km end without a crash.
    struct { float step, maximum; double lat, lon; int w; } rows[] = {
        {0, 100, -22.9, -43.2, 400},          {-5, 0, -22.9, -43.2, 400},
        {std::nanf(""), 0, -22.9, -43.2, 400}, {5000, 1e30f, -22.9, -43.2, 400},
        {100, 0, 90, 0, 400},                  {5000, 20000, -22.9, -43.2, 1},
    };
    for (auto r : rows) {
        env.keep.questions.clear();
        frmPic* w = BoxPicture(r.lat > 80 ? -180 : -43.6, r.lat > 80 ? 180 : -42.8, r.lat > 80 ? -90 : -23.3,
                               r.lat > 80 ? 90 : -22.5, r.w, r.w);
        CursorLat = static_cast<float>(r.lat);
        CursorLon = static_cast<float>(r.lon);
        DrawRings(*w, 2, r.step, ringopt::Rings | ringopt::Labels | ringopt::Radials, kBlue, r.maximum);
        EXPECT_EQ(BusyState, 0);
        if (!(r.step > 0)) {
            EXPECT_EQ(ColourCount(*w, kBlue), 0) << r.step;
        }
    }
}

// ---- dialogs ----

TEST(frmCircle, RefusesAStepThatIsNoPositiveNumber) {
    RingEnv env;
    for (const char* typed : {"abc", "0", "-3", ""}) {
        ScriptedUi().Clear();
        bool drew = true;
        ScriptedDialog<frmCircle> script([&](frmCircle& f) {
            f.Option2[4]->setChecked(true);
            f.Text1->setText(QString::fromUtf8(typed));
            f.Command1_Click();
            drew = f.DrawRequested;
            f.reject();
        });
        ShowDistanceRings(nullptr, [] { return static_cast<frmPic*>(nullptr); });
        EXPECT_FALSE(drew) << typed;
        EXPECT_EQ(ScriptedUi().MessageCount(), 1) << typed;
    }
}

TEST(frmCircle, ShowStoresTheChoicesAndSelectsTheCheckedUnits) {
    RingEnv env;
    frmPic* w = BoxPicture(-43.6, -42.8, -23.3, -22.5);
    ScriptedDialog<frmCircle> script([](frmCircle& f) {
        EXPECT_TRUE(f.Option3[1]->isChecked());
        f.Option3[2]->click();
        ASSERT_EQ(f.List1->count(), 2);
        f.List1->item(0)->setCheckState(Qt::Checked);
        f.List1->item(1)->setCheckState(Qt::Checked);
        f.Option2[4]->click();
        f.Text1->setText(QStringLiteral("5"));
        f.Text2->setText(QStringLiteral("abc"));
        f.Option1[5]->click();
    }, &frmCircle::Command1);
    ShowDistanceRings(nullptr, [w] { return w; });
    EXPECT_EQ(CurrentUnit, -1);
    EXPECT_EQ(UnitCombFlags[1] & 1, 1);
    EXPECT_EQ(UnitCombFlags[2] & 1, 1);
    EXPECT_EQ(GetSettingValue("CircleUnit", ""), "5");
    EXPECT_EQ(GetSettingValue("CircleStep", ""), "4");
    EXPECT_EQ(GetSettingValue("CircleOther", ""), "5");
    EXPECT_GT(ColourCount(*w, kRed), 0);
    EXPECT_GT(ColourCount(*w, kGreen), 0);
    EXPECT_EQ(env.keep.questions.size(), 1u);
}

TEST(frmCircle, ColourWithAUnitCentreChangesThatUnitsLabel) {
    RingEnv env;
    CurrentUnit = 2;
    ScriptedUi().colorAnswers = {kBlue};
    ScriptedDialog<frmCircle> script([](frmCircle& f) {
        EXPECT_TRUE(f.Option3[2]->isChecked());
        EXPECT_EQ(f.List1->currentRow(), 1);
        EXPECT_EQ(static_cast<uint32_t>(f.SwatchColour()), kGreen);
        f.Command3_Click();
        EXPECT_EQ(static_cast<uint32_t>(f.SwatchColour()), kBlue);
    }, &frmCircle::Command2);
    ShowDistanceRings(nullptr, [] { return static_cast<frmPic*>(nullptr); });
    EXPECT_EQ(static_cast<uint32_t>(Units[2].BackColor), kBlue);
    EXPECT_EQ(static_cast<uint32_t>(Units[1].BackColor), kRed);
}

TEST(frmScale, ProposesAndDrawsInEveryCorner) {
    RingEnv env;
    // 50 pixels of a 400 pixel picture span 0.4 km on the equator.
    const double span = 0.4 / kKmPerDegree * 8;
    frmPic* w = BoxPicture(10, 10 + span, -span / 2, span / 2, 400, 300);
    for (int corner = 1; corner <= 4; ++corner) {
        env.keep.questions.clear();
        env.keep.answer = 2;
        double x = -1, y = -1, len = 0, h = 0;
        ScriptedDialog<frmScale> script([&](frmScale& f) {
            EXPECT_EQ(FromQ(f.Command1->text()), L("Mostrar"));
            EXPECT_EQ(FromQ(f.Command2->text()), L("Cancelar"));
            EXPECT_EQ(FromQ(f.Text1->text()), "1000");
            EXPECT_TRUE(f.Option1[1]->isChecked());
            f.Option2[corner]->click();
            f.Text1->setText(QStringLiteral("200"));
            f.Command1_Click();
            x = f.BoxX;
            y = f.BoxY;
            len = f.BoxLength;
            h = w->Picture1->TextHeight(std::string("200 m"));
        });
        SaveSettingValue("DistanceUnit", "2");
        ShowDistanceScale(nullptr, w);
        EXPECT_NEAR(len, 25, 0.1) << "200 m of 400 m per 50 pixels (corners in single precision)";
        double ex = 0, ey = 0;
        ScaleBoxCorner(corner, 400, 300, len, h, ex, ey);
        EXPECT_DOUBLE_EQ(x, ex);
        EXPECT_DOUBLE_EQ(y, ey);
        if (corner == 4) {
            EXPECT_DOUBLE_EQ(x, 400 - 8 - len);
            EXPECT_DOUBLE_EQ(y, 300 - 8 - h);
        }
        ASSERT_EQ(env.keep.questions.size(), 1u);
        EXPECT_EQ(LangToUtf8(env.keep.questions[0]), "Manter legenda na imagem ?");
        EXPECT_EQ(BusyState, 0);
        EXPECT_GT(ColourCount(*w, 0), 20) << "the black border";
        SaveArtifact(w->Picture1->screenImage(false), "scale_corner" + std::to_string(corner) + ".png");
        EXPECT_EQ(GetSettingValue("LegendPosition", ""), std::to_string(corner));
    }
}

TEST(frmScale, SavedImperialUnitKeepsItsValueAndBadTextDrawsTheLeast) {
    RingEnv env;
    const double span = 30 / kKmPerDegree * 8;
    frmPic* w = BoxPicture(10, 10 + span, -span / 2, span / 2, 400, 300);
    SaveSettingValue("DistanceUnit", "3");
    SaveSettingValue("DistanceValue", "12.4");
    double len = -1;
    ScriptedDialog<frmScale> script([&](frmScale& f) {
        EXPECT_EQ(FromQ(f.Text1->text()), "12");
        EXPECT_TRUE(f.Option1[3]->isChecked());
        f.Text1->setText(QStringLiteral("abc"));
        f.Command1_Click();
        len = f.BoxLength;
    });
    ShowDistanceScale(nullptr, w);
    EXPECT_NEAR(len, 0.0001 * 1.852 * 50 / 30, 1e-5);
    // Another kind of picture gets no dialog.
    frmPic* plain = BoxPicture(10, 11, 0, 1, 100, 100, pictype::Plain);
    ScriptedDialog<frmScale> none([](frmScale&) { ADD_FAILURE() << "opened on a plain picture"; });
    ShowDistanceScale(nullptr, plain);
}

TEST(DrawRings, LabelsSkipRatherThanOverlapOnTheSampleMap) {
    SampleMapScope sample(false);
    ASSERT_EQ(sample.failed, "");
    frmPic& w = *sample.pic;
    const PictureGeoref geo = w.Georef();
    float lon = 0, lat = 0;
    ASSERT_TRUE(PixelToLatLon(geo, geo.ScaleWidth / 2, geo.ScaleHeight / 2, lon, lat));
    CurrentUnit = 0;
    CursorLon = lon;
    CursorLat = lat;
    const double reachM = PictureReachM(geo, lon, lat);
    ASSERT_GT(reachM, 16000) << "two 8 km rings";
    struct Case {
        const char* what;
        float stepKm;
        bool everyLabel;
    } cases[] = {{"3 km", 3, false}, {"8 km", 8, true}};
    sample.keep.answer = 2;   // on screen only: PicCls wipes it for the next case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.PicCls();
        DrawRings(w, 2, c.stepKm, ringopt::Rings | ringopt::Labels, kBlue, 0);
        SaveArtifact(w.Picture1->screenImage(false), std::string("rings_sample_") + (c.everyLabel ? "wide" : "3km") + ".png");
        // The labels as drawn, measured in the font the drawing left set.
        PictureBox& box = *w.Picture1;
        const double stepM = c.stepKm * 1000.0, reach = RingReachM(reachM, stepM, 0);
        const std::vector<RingLabel> labels =
            RingLabels(geo, lat, lon, stepM, reach, c.stepKm, "km", [&box](const std::string& t, double& tw, double& th) {
                tw = box.TextWidth(t);
                th = box.TextHeight(t);
            });
        ASSERT_FALSE(labels.empty());
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j)
                ASSERT_FALSE(BoxesMeet(labels[i].box, labels[j].box)) << labels[i].text << " / " << labels[j].text;
        size_t places = 0;
        for (int64_t k = 1; k * stepM <= reach; ++k) places += RingLabelPoints(geo, lat, lon, k * stepM).size();
        if (c.everyLabel)
            EXPECT_EQ(labels.size(), places) << "wide rings keep every label";
        else
            EXPECT_LT(labels.size(), places) << "close rings leave labels out";
    }
}

// Ring labels around centres next to each edge of the picture: each box is moved inside the
// picture, flush with the edge it would cross (the right and bottom edges included).
TEST(DistanceGeometry, RingLabelsNearEveryEdgeStayInsideThePicture) {
    const TextMeasure measure = [](const std::string& t, double& w, double& h) {
        w = 7.0 * static_cast<double>(t.size());
        h = 13;
    };
    const PictureGeoref pic = BoxGeoref(-45, -44, -23, -22, 400, 400);
    const struct Centre {
        const char* edge;
        double lon, lat;
    } centres[] = {{"right", -44.004, -22.5}, {"left", -44.996, -22.5}, {"top", -44.5, -22.004}, {"bottom", -44.5, -22.996}};
    for (const Centre& c : centres) {
        SCOPED_TRACE(c.edge);
        const std::vector<RingLabel> labels = RingLabels(pic, c.lat, c.lon, 4000, 40000, 4, "km", measure);
        ASSERT_FALSE(labels.empty());
        bool flush = false;
        for (const RingLabel& l : labels) {
            SCOPED_TRACE(l.text + " at " + std::to_string(l.azimuth));
            EXPECT_GE(l.box.left, 0);
            EXPECT_GE(l.box.top, 0);
            EXPECT_LE(l.box.right, pic.ScaleWidth);
            EXPECT_LE(l.box.bottom, pic.ScaleHeight);
            const std::string edge = c.edge;
            flush = flush || (edge == "right" && l.box.right == pic.ScaleWidth) || (edge == "left" && l.box.left == 0) ||
                    (edge == "top" && l.box.top == 0) || (edge == "bottom" && l.box.bottom == pic.ScaleHeight);
        }
        EXPECT_TRUE(flush) << "a label moved flush with the edge";
    }
}

TEST(DistanceGeometry, LabelsThatAllCollideKeepTheFirst) {
    const std::vector<LabelBox> same(5, LabelBox{10, 10, 40, 24});
    const std::vector<bool> keep = KeepClearLabels(same);
    EXPECT_EQ(std::count(keep.begin(), keep.end(), true), 1);
    EXPECT_TRUE(keep[0]);
    // Touching boxes do not meet; one pixel more does; other axes do not count.
    EXPECT_FALSE(BoxesMeet({0, 0, 10, 10}, {10, 0, 20, 10}));
    EXPECT_TRUE(BoxesMeet({0, 0, 11, 10}, {10, 0, 20, 10}));
    EXPECT_EQ(KeepClearLabels({{0, 0, 11, 10}, {10, 0, 20, 10}}, {0, 1}), (std::vector<bool>{true, true}));
    // Boxes without a size, and far off the picture, draw nothing odd.
    const std::vector<bool> odd = KeepClearLabels({{5, 5, 5, 5}, {-1e12, 0, 1e12, 10}, {0, 0, 10, 10}});
    EXPECT_EQ(odd, (std::vector<bool>{false, true, false}));
    // Ring labels around a pole, of a 20 000 km step, on a 1-pixel picture: none odd.
    const TextMeasure fixed = [](const std::string& t, double& w, double& h) {
        w = 7.0 * static_cast<double>(t.size());
        h = 13;
    };
    const PictureGeoref world = BoxGeoref(-180, 180, -90, 90, 720, 360);
    EXPECT_TRUE(RingLabels(world, 90, 0, 1e6, 2e7, 1000, "km", fixed).empty());
    for (const RingLabel& l : RingLabels(world, 0, 0, 2e7, 2e7, 20000, "km", fixed))
        EXPECT_TRUE(std::isfinite(l.box.left) && std::isfinite(l.box.top)) << l.text;
    const PictureGeoref tiny = BoxGeoref(10, 10.001, 10, 10.001, 1, 1);
    for (const RingLabel& l : RingLabels(tiny, 10, 10, 50, 1e3, 50, "m", fixed))
        EXPECT_TRUE(std::isfinite(l.box.left) && std::isfinite(l.box.top)) << l.text;
}

// Two unit centres 4 km apart on the sample map, rings every 3 km, with the units' own labels shown: the ring labels
// of both centres are placed against each other and against the unit labels. Read from the grab
// (the label text is drawn in the box colour, so each label is a solid box): every label box is a
// rectangle of one centre's colour, none running into another, none under a unit label, none cut
// by the picture's edge.
namespace {

// The solid areas of the given colours on a grab (label boxes filled with a ring colour): pixels
// whose 3 x 3 neighbourhood is all one of them (lines are 1 pixel), connected, grown back by the
// pixel taken off. A line crossing a label cuts its interior in two: pieces of one colour that
// touch are one.
struct SolidPiece {
    QRect r;
    int colour;   // index into the colours
};
std::vector<SolidPiece> SolidPieces(const QImage& img, const std::vector<QRgb>& colours) {
    const int W = img.width(), H = img.height();
    std::vector<int> inner(size_t(W) * H, -1);
    for (int y = 1; y + 1 < H; ++y)
        for (int x = 1; x + 1 < W; ++x)
            for (size_t c = 0; c < colours.size(); ++c) {
                bool all = true;
                for (int dy = -1; dy <= 1 && all; ++dy)
                    for (int dx = -1; dx <= 1 && all; ++dx)
                        all = (img.pixel(x + dx, y + dy) & 0xFFFFFF) == (colours[c] & 0xFFFFFF);
                if (all) inner[size_t(y) * W + x] = int(c);
            }
    std::vector<SolidPiece> pieces;
    std::vector<char> seen(inner.size(), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t at = size_t(y) * W + x;
            if (inner[at] < 0 || seen[at]) continue;
            int x0 = x, x1 = x, y0 = y, y1 = y;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[at] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
                for (const auto& [qx, qy] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
                    if (qx < 0 || qy < 0 || qx >= W || qy >= H) continue;
                    const size_t q = size_t(qy) * W + qx;
                    if (inner[q] == inner[at] && !seen[q]) {
                        seen[q] = 1;
                        stack.push_back({qx, qy});
                    }
                }
            }
            pieces.push_back({QRect(QPoint(x0 - 1, y0 - 1), QPoint(x1 + 1, y1 + 1)), inner[at]});
        }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i)
            for (size_t j = i + 1; j < pieces.size() && !merged; ++j)
                if (pieces[i].colour == pieces[j].colour && pieces[i].r.adjusted(-1, -1, 1, 1).intersects(pieces[j].r)) {
                    pieces[i].r = pieces[i].r.united(pieces[j].r);
                    pieces.erase(pieces.begin() + long(j));
                    merged = true;
                }
    }
    return pieces;
}

// The first units of the network as ring centres around the middle of the picture, every other
// unit unchecked, drawn on the pictures; false when the network holds too few units.
struct CentreAt {
    float dLon, dLat;
    uint32_t back, fore;
};
bool CentresAround(const PictureGeoref& geo, const std::vector<CentreAt>& centres) {
    float lon = 0, lat = 0;
    if (!PixelToLatLon(geo, geo.ScaleWidth / 2, geo.ScaleHeight / 2, lon, lat)) return false;
    if (Units.size() < centres.size() + 1) return false;
    UnitCombFlags.assign(Units.size(), 0);
    for (size_t k = 1; k <= centres.size(); ++k) {
        UnitRecord& u = Units[k];
        u.Lon = lon + centres[k - 1].dLon;
        u.Lat = lat + centres[k - 1].dLat;
        u.Flags = 1;
        u.Style = 0;
        u.BackColor = int32_t(centres[k - 1].back);
        u.ForeColor = int32_t(centres[k - 1].fore);
        UnitCombFlags[k] = 1;
    }
    CurrentUnit = -1;
    DrawUnits(0, unitmode::MarksOnly);
    return true;
}

}  // namespace

TEST(DrawRings, TwoCentresLabelsMeetNeitherEachOtherNorTheUnitLabels) {
    SampleMapScope sample(false);
    ASSERT_EQ(sample.failed, "");
    frmPic& w = *sample.pic;
    const PictureGeoref geo = w.Georef();
    // Magenta and cyan (0x00BBGGRR), the texts in the same colours.
    ASSERT_TRUE(CentresAround(geo, {{-0.02f, 0.006f, 0xFF00FF, 0xFF00FF}, {0.02f, -0.006f, 0xFFFF00, 0xFFFF00}}));
    ASSERT_FALSE(UnitMarksOf(w).empty());
    sample.keep.answer = 2;
    DrawRings(w, 2, 3, ringopt::Rings | ringopt::Labels, 0, 0);
    ASSERT_EQ(sample.keep.questions.size(), 1u);
    const std::vector<UnitMark> marks = UnitMarksOf(w);
    ASSERT_FALSE(marks.empty()) << "the unit labels are shown again";
    GrabAndSave(*w.Picture1, "rings_two_centres.png");
    const QImage img = w.Picture1->screenImage(false).convertToFormat(QImage::Format_RGB32);
    const QRgb ring[2] = {qRgb(255, 0, 255), qRgb(0, 255, 255)};
    const int W = img.width(), H = img.height();
    const int textH = int(std::lround(w.Picture1->TextHeight(std::string("10km"))));
    int widest = 0;
    for (int k = 1; k <= 40; ++k)
        widest = std::max(widest, int(std::lround(w.Picture1->TextWidth(RingLabelText(k, 3, "km")))));
    // Each label is at most one text line high and as wide as the widest label; labels of the two
    // colours never share a pixel, and none lies on a unit's label.
    const std::vector<SolidPiece> pieces = SolidPieces(img, {ring[0], ring[1]});
    int labels[2] = {0, 0};
    for (size_t i = 0; i < pieces.size(); ++i) {
        const QRect r = pieces[i].r;
        bool dot = false;   // the filled dot that marks a centre
        for (int k = 1; k <= 2; ++k) {
            float cx = 0, cy = 0;
            LatLonToPixel(geo, Units[size_t(k)].Lon, Units[size_t(k)].Lat, cx, cy);
            dot = dot || QRect(int(cx) - 5, int(cy) - 5, 11, 11).contains(r);
        }
        if (dot) continue;
        SCOPED_TRACE("label at " + std::to_string(r.x()) + "," + std::to_string(r.y()));
        EXPECT_LE(r.height(), textH + 1) << "labels meet: taller than one";
        EXPECT_LE(r.width(), widest + 1) << "labels meet: wider than any";
        EXPECT_GE(r.left(), 0);
        EXPECT_GE(r.top(), 0);
        EXPECT_LT(r.right(), W) << "cut by the picture's edge";
        EXPECT_LT(r.bottom(), H) << "cut by the picture's edge";
        ++labels[pieces[i].colour];
        for (size_t j = 0; j < pieces.size(); ++j)
            if (pieces[j].colour != pieces[i].colour) {
                EXPECT_FALSE(r.intersects(pieces[j].r)) << "labels of the two centres meet";
            }
        for (const UnitMark& m : marks)
            if (m.labelShown) {
                EXPECT_FALSE(r.intersects(m.labelRect)) << "over the label of " << FromQ(m.caption);
            }
    }
    EXPECT_GE(labels[0], 4);
    EXPECT_GE(labels[1], 4);
}

// Three centres close together, with rings and radials: every label is drawn over every centre's
// lines, so no pixel of another centre's ring or radial lies inside any label box.
TEST(DrawRings, NoLineOfAnotherCentreCrossesALabel) {
    SampleMapScope sample(false);
    ASSERT_EQ(sample.failed, "");
    frmPic& w = *sample.pic;
    const PictureGeoref geo = w.Georef();
    // Magenta, cyan and orange (0x00BBGGRR), the texts black.
    ASSERT_TRUE(CentresAround(
        geo, {{-0.02f, 0.006f, 0xFF00FF, 0}, {0.02f, -0.006f, 0xFFFF00, 0}, {-0.035f, -0.018f, 0x0080FF, 0}}));
    sample.keep.answer = 2;
    DrawRings(w, 2, 3, ringopt::Rings | ringopt::Labels | ringopt::Radials, 0, 0);
    ASSERT_EQ(sample.keep.questions.size(), 1u);
    GrabAndSave(*w.Picture1, "rings_three_centres.png");
    const QImage img = w.Picture1->screenImage(false).convertToFormat(QImage::Format_RGB32);
    const std::vector<QRgb> ring = {qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 128, 0)};
    int labels[3] = {0, 0, 0}, crossed = 0, crossedBoxes = 0;
    for (const SolidPiece& p : SolidPieces(img, ring)) {
        bool dot = false;   // the filled dot that marks a centre
        for (int k = 1; k <= 3; ++k) {
            float cx = 0, cy = 0;
            LatLonToPixel(geo, Units[size_t(k)].Lon, Units[size_t(k)].Lat, cx, cy);
            dot = dot || QRect(int(cx) - 5, int(cy) - 5, 11, 11).contains(p.r);
        }
        if (dot) continue;
        ++labels[p.colour];
        int here = 0;
        for (int y = p.r.top(); y <= p.r.bottom(); ++y)
            for (int x = p.r.left(); x <= p.r.right(); ++x)
                for (int c = 0; c < 3; ++c)
                    here += c != p.colour && (img.pixel(x, y) & 0xFFFFFF) == (ring[size_t(c)] & 0xFFFFFF);
        crossed += here;
        crossedBoxes += here > 0;
    }
    for (int c = 0; c < 3; ++c) EXPECT_GE(labels[c], 3) << "centre " << c;
    EXPECT_EQ(crossed, 0) << "pixels of other centres' lines in " << crossedBoxes << " label boxes";
}
