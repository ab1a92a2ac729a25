// The latitude-longitude and locator grids: spacings, floored starts with bold lines at the same
// multiples on both sides of 0, label texts, the column rule of turned labels, then the drawing
// on map pictures (turned labels, transparency, Stop, a locator grid) and the dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "geo/postext.h"
#include "core/settings.h"
#include "core/text.h"
#include "pictools/drawgrid.h"
#include "pictools/frmDrawGrid.h"
#include "pictools/gridgeom.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "mapworld.h"
#include "scripteddialog.h"
#include "scriptedkeep.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr uint32_t kBlue = 0xFF0000;

struct GridEnv {
    PictureEnv pics;
    ScriptedKeep keep;
    DialogFolder folder{"Área de Trabalho"};
    GridEnv() { ScriptedUi().Clear(); }
    ~GridEnv() { ScriptedUi().yieldAction = nullptr; }
};

}  // namespace

TEST(GridGeometry, SpacingsStartsAndBoldLines) {
    // The locator grid is fine at exactly 1 degree of latitude, coarse above.
    EXPECT_DOUBLE_EQ(GridSpacingAt(6, 1.0).latStep, 1.0 / 24);
    EXPECT_DOUBLE_EQ(GridSpacingAt(6, 1.0).lonStep, 1.0 / 12);
    EXPECT_DOUBLE_EQ(GridSpacingAt(6, 1.01).lonStep, 2);
    EXPECT_EQ(GridSpacingAt(0, 5).latBold, 0);
    EXPECT_EQ(GridSpacingAt(2, 5).latBold, 4);
    EXPECT_EQ(GridSpacingAt(5, 5).label, GridLabel::Hundredths);
    // A span across 0: floored start, bold at the same multiples on both sides.
    const std::vector<GridLine> lines = GridLines(-0.6, 0.6, 0.25, 4);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_DOUBLE_EQ(lines.front().value, -0.75);
    EXPECT_DOUBLE_EQ(lines.back().value, 0.5);
    for (const GridLine& l : lines) EXPECT_EQ(l.bold, l.value == 0) << l.value;
    const std::vector<GridLine> tens = GridLines(-25, 25, 1, 10);
    int bold = 0;
    for (const GridLine& l : tens) bold += l.bold;
    EXPECT_EQ(bold, 5) << "-20, -10, 0, 10, 20";
    EXPECT_TRUE(GridLines(0, 1, 0, 1).empty());
    EXPECT_TRUE(GridLines(0, 1, std::nan(""), 1).empty());
    // Column rule: clear to the left of the column or wholly right of it.
    EXPECT_TRUE(LongitudeLabelClear(10, 8, 20, 60));
    EXPECT_FALSE(LongitudeLabelClear(30, 8, 20, 60));
    EXPECT_FALSE(LongitudeLabelClear(65, 8, 20, 60));
    EXPECT_TRUE(LongitudeLabelClear(70, 8, 20, 60));
}

TEST(GridGeometry, LabelTexts) {
    const std::string dms = LatToDms(-22.5f);
    EXPECT_EQ(GridLabelText(-22.5, true, GridLabel::DegreesMinutesSeconds), dms);
    const std::string dm = GridLabelText(-22.5, true, GridLabel::DegreesMinutes);
    EXPECT_EQ(dm, dms.substr(0, dms.size() - 4) + dms.back());
    EXPECT_EQ(dm.back(), SouthLetter.back());
    EXPECT_EQ(GridLabelText(-43.25, false, GridLabel::Tenths), FormatNumberLocale(-43.25, "0.0") + DegreeSign);
    EXPECT_EQ(GridLabelText(1.5, false, GridLabel::Hundredths), FormatNumberLocale(1.5, "0.00") + DegreeSign);
}

TEST(DrawGrid, LatLonGridWithTurnedLabels) {
    GridEnv env;
    frmPic* w = BoxPicture(-44, -42, -24, -22);
    DrawGrid(*w, 2, kBlue, gridopt::Labels);
    ASSERT_EQ(env.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(env.keep.questions[0]), "Manter grade na imagem ?");
    // Bold whole-degree meridian at -43 (x = 200) is 2 pixels wide; a quarter-degree line 1.
    EXPECT_GT(ColourCount(*w, kBlue, QRect(199, 175, 3, 1)), 1);
    EXPECT_EQ(ColourCount(*w, kBlue, QRect(248, 175, 5, 1)), 1);
    // Turned longitude labels along the top: their boxes fill columns near the meridians there,
    // none inside the latitude label column at the left edge.
    EXPECT_GT(ColourCount(*w, kBlue, QRect(150, 0, 60, 30)), 60);
    SaveArtifact(w->Picture1->screenImage(false), "grid_latlon.png");
    EXPECT_EQ(BusyState, 0);
}

TEST(DrawGrid, LocatorGridTransparentLabelsAndStop) {
    GridEnv env;
    {
        frmPic* w = BoxPicture(-43.5, -42.5, -23, -22);
        DrawGrid(*w, 6, kBlue, gridopt::Labels | gridopt::Transparent);
        // Fine locator grid on exactly 1 degree: 25 parallels and 13 meridians.
        int rows = 0;
        const QImage img = w->Picture1->screenImage(false);
        for (int y = 0; y < 400; ++y) rows += (img.pixel(317, y) & 0xFFFFFFu) == 0x0000FFu;
        EXPECT_GE(rows, 24);
        SaveArtifact(img, "grid_qra.png");
    }
    {
        // Stop after the first line of a 0.01 degree grid over the whole world.
        env.keep.questions.clear();
        frmPic* w = BoxPicture(-180, 180, -90, 90, 720, 360);
        int yields = 0;
        ScriptedUi().yieldAction = [&yields] {
            if (++yields >= 1) BusyState = 0;
        };
        DrawGrid(*w, 5, kBlue, gridopt::Labels);
        ScriptedUi().yieldAction = nullptr;
        EXPECT_TRUE(env.keep.questions.empty());
        EXPECT_GT(yields, 0);
        EXPECT_LT(ColourCount(*w, kBlue, QRect(0, 0, 720, 360)), 2000) << "a line or so, not 54 000 of them";
        EXPECT_EQ(BusyState, 0);
    }
    {
        // A plain picture: no task.
        frmPic* w = BoxPicture(0, 1, 0, 1, 100, 100, pictype::Plain);
        const int serial = TopLevelTaskSerial();
        DrawGrid(*w, 1, kBlue, 1);
        EXPECT_EQ(TopLevelTaskSerial(), serial);
    }
}

TEST(frmDrawGrid, ShowStoresTheStyleAndDraws) {
    GridEnv env;
    frmPic* w = BoxPicture(-44, -42, -24, -22);
    ScriptedDialog<frmDrawGrid> script([](frmDrawGrid& f) {
        EXPECT_TRUE(f.Option1[0]->isChecked());
        EXPECT_TRUE(f.Option2[1]->isChecked());
        f.Option1[1]->click();
        EXPECT_FALSE(f.Frame2->isVisibleTo(&f));
        f.Check1->setChecked(false);
    }, &frmDrawGrid::Command1);
    ShowCoordinateGrid(nullptr, [w] { return w; });
    EXPECT_EQ(GetSettingValue("GRDindex", ""), "6");
    EXPECT_EQ(GetSettingValue("CircleLabel", ""), "0");
    EXPECT_EQ(env.keep.questions.size(), 1u) << "labels off: the keep question still comes";
}

TEST(frmDrawGrid, SwitchedToUtmASpacingIsCheckedAndDrawn) {
    struct Case {
        const char* what;
        const char* stored;   // GRDindex
        int w;                 // picture pixels a side over 2 x 2 degrees at 23 S
        int checked;           // the UTM option checked
    } cases[] = {
        {"from the locator grid, 1 km lines 4.5 px apart: 10 km", "6", 1000, 10},
        {"from the locator grid on 5000 px, 1 km lines 22 px apart", "6", 5000, 9},
        {"stored 'Outro'", "11", 1000, 11},
        {"stored 100 m", "8", 1000, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridEnv env;
        SaveSettingValue("GRDindex", c.stored);
        SaveSettingValue("CircleOther", "3000");
        frmPic* w = BoxPicture(-47, -45, -24, -22, c.w, c.w);
        int checked = -1;
        ScriptedDialog<frmDrawGrid> script([&](frmDrawGrid& f) {
            f.Option1[2]->click();
            for (int i = 8; i <= 11; ++i)
                if (f.Option3[i]->isChecked()) checked = i;
            const QImage shot = f.grab().toImage();
            EXPECT_FALSE(shot.isNull());
            shot.save(QString::fromStdString(ArtifactDir() + "/drawgrid_utm_" + c.stored + ".png"));
        }, &frmDrawGrid::Command1);
        ShowCoordinateGrid(nullptr, [w] { return w; });
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(GetSettingValue("GRDindex", ""), std::to_string(c.checked));
        if (c.checked == 8) continue;   // 100 m lines: refused on this picture
        EXPECT_LT(ColourCount(*w, 0xFFFFFF, QRect(0, 0, c.w, c.w)), c.w * c.w) << "Mostrar draws the grid";
        EXPECT_EQ(env.keep.questions.size(), 1u);
    }
}

TEST(DrawGrid, LabelsSkipRatherThanOverlap) {
    struct Case {
        const char* what;
        float index;
        double spanDeg;
        bool everyLabel;
    } cases[] = {{"1 minute over 1 degree", 3, 1, false}, {"1 degree over 4 degrees", 1, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridEnv env;
        frmPic* w = BoxPicture(-44, -44 + c.spanDeg, -23, -23 + c.spanDeg);
        DrawGrid(*w, c.index, kBlue, gridopt::Labels);
        SaveArtifact(w->Picture1->screenImage(false),
                     std::string("grid_labels_") + (c.everyLabel ? "wide" : "1min") + ".png");
        const PictureGeoref geo = w->Georef();
        const GridSpacing sp = GridSpacingAt(static_cast<int>(c.index), c.spanDeg);
        const std::vector<GridLine> parallels = GridLines(-23, -23 + c.spanDeg, sp.latStep, sp.latBold);
        const std::vector<GridLine> meridians = GridLines(-44, -44 + c.spanDeg, sp.lonStep, sp.lonBold);
        PictureBox& box = *w->Picture1;
        const std::vector<GridLabelPlace> labels =
            GridLabels(geo, parallels, meridians, sp.label, [&box](const std::string& t, double& tw, double& th) {
                tw = box.TextWidth(t);
                th = box.TextHeight(t);
            });
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j)
                ASSERT_FALSE(BoxesMeet(labels[i].box, labels[j].box)) << labels[i].text << " / " << labels[j].text;
        const auto lat = std::count_if(labels.begin(), labels.end(), [](const GridLabelPlace& l) { return l.latitude; });
        const auto lon = static_cast<long>(labels.size()) - lat;
        if (c.everyLabel) {
            EXPECT_EQ(lat, static_cast<long>(parallels.size()));
            EXPECT_GE(lon, static_cast<long>(meridians.size()) - 1) << "one may fall in the latitude column";
        } else {
            EXPECT_LT(lat, static_cast<long>(parallels.size()));
            EXPECT_LT(lon, static_cast<long>(meridians.size()));
            EXPECT_GT(lat, 5);
        }
    }
}

// The dialog speaks Portuguese throughout and always has a latitude-longitude spacing checked,
// whatever style was stored (the locator grid, a UTM spacing); switched to Lat-Lon it draws.
TEST(frmDrawGrid, EveryStoredStyleLeavesALatLonSpacingCheckedAndTheTextsPortuguese) {
    const struct {
        const char* stored;
        int checked;
    } cases[] = {{"6", 1}, {"9", 1}, {"11", 1}, {"3", 3}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        GridEnv env;
        SaveSettingValue("GRDindex", c.stored);
        frmPic* w = BoxPicture(-44, -42, -24, -22);
        std::string minute;
        int checked = -1;
        ScriptedDialog<frmDrawGrid> script([&](frmDrawGrid& f) {
            minute = FromQ(f.Option2[3]->text());
            for (int i = 0; i <= 5; ++i)
                if (f.Option2[i]->isChecked()) checked = i;
            f.Option1[0]->click();
        }, &frmDrawGrid::Command1);
        ShowCoordinateGrid(nullptr, [w] { return w; });
        EXPECT_EQ(minute, L("1 minuto"));
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(GetSettingValue("GRDindex", ""), std::to_string(c.checked));
        // 10 degrees draw no line on these 2 degrees: nothing to keep.
        EXPECT_EQ(env.keep.questions.size(), c.checked == 0 ? 0u : 1u);
    }
}

// A spacing wider than the picture, away from its multiples, draws no line on it: nothing is
// asked, and the picture is as it was.
TEST(DrawGrid, AGridThatDrawsNothingAsksNothing) {
    GridEnv env;
    frmPic* w = BoxPicture(-44.8, -44.2, -23.8, -23.2);
    const QImage before = w->Picture1->screenImage(false).copy();
    DrawGrid(*w, 0, kBlue, gridopt::Labels);
    EXPECT_TRUE(env.keep.questions.empty());
    EXPECT_TRUE(w->Picture1->screenImage(false) == before);
    EXPECT_EQ(BusyState, 0);
    // One degree over the same picture draws nothing either; over one degree's line it does.
    frmPic* across = BoxPicture(-44.5, -43.5, -23.8, -23.2);
    DrawGrid(*across, 1, kBlue, gridopt::Labels);
    EXPECT_EQ(env.keep.questions.size(), 1u);
}
