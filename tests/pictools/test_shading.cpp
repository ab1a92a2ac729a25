// Hill shading and grey: shadows cast away from the light behind a ridge, the light reduction
// and its limits, one thread against all cores, Stop leaving the picture as it was, the grey of
// the mean with the drawing mode of a kept picture, and the "Sombra" dialog (settings, a box that
// is no number, a screenshot).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/parallel.h"
#include "core/settings.h"
#include "core/text.h"
#include "pictools/frmShadow.h"
#include "pictools/keepresult.h"
#include "pictools/shading.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "scriptedkeep.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// A 61 x 41 grid of 4 km (100 m a cell) at 100 m with a north-south ridge of 600 m on columns
// 20..22, and a white map picture of one pixel a cell lit from the east.
struct ShadeScope {
    test::PictureEnv env;
    test::ScriptedKeep keep;
    frmPic* pic = nullptr;
    explicit ShadeScope(uint32_t colour = 0xFFFFFF) {
        KeepSilently = false;
        KeepMode = 0;
        ElevGrid.Resize(61, 41);
        for (int y = 0; y <= 40; ++y)
            for (int x = 0; x <= 60; ++x) ElevGrid.At(x, y) = x >= 20 && x <= 22 ? 600 : 100;
        MapHeader = MapHeaderRecord();
        MapHeader.MapSizeKm = 4;
        pic = OpenPicture("", 1, false);
        pic->Source = "serra.map";
        pic->light = 90;
        pic->Mapmode = 5;
        pic->Picture1->SetPictureSize(61, 41);
        pic->Picture1->image().fill(QColor::fromRgb(colour));
        pic->PicSet();
        CurrentPicture = pic;
    }
    ~ShadeScope() {
        SetWorkerSlots(0);
        ScriptedUi().yieldAction = nullptr;
        ElevGrid.Resize(1, 1);
        MapHeader = MapHeaderRecord();
    }
    QImage Shown() const { return pic->Picture1->image().copy(); }
};

TEST(ShadePicture, ShadowsFallAwayFromTheLightBehindTheRidge) {
    ShadeScope s;
    ShadePicture(15, 30);
    EXPECT_EQ(s.keep.questions.size(), 1u);
    EXPECT_EQ(BusyState, 0);
    const QImage shown = s.Shown();
    ASSERT_TRUE(shown.save(QString::fromStdString(test::ArtifactDir() + "/pictools_shading.png")));
    // 500 m of ridge at 15 degrees: a shadow of about 19 cells on its western side, none east of it.
    for (int y = 5; y <= 35; ++y) {
        SCOPED_TRACE(y);
        for (int x = 4; x <= 18; ++x) EXPECT_EQ(qRed(shown.pixel(x, y)), 178) << x;  // 255 x 0.7, halves to even
        for (int x = 20; x <= 60; ++x) EXPECT_EQ(shown.pixel(x, y), 0xFFFFFFFFu) << x;
        EXPECT_EQ(shown.pixel(0, y), 0xFFFFFFFFu);  // beyond the shadow's end
    }
}

TEST(ShadePicture, ReductionAndItsLimits) {
    struct Case {
        double reduction;
        int shadowRed;
    } cases[] = {{0, 255}, {-20, 255}, {100, 0}, {150, 0}, {50, 128}};  // 127.5 halves to even: 128
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reduction);
        ShadeScope s;
        ShadePicture(15, c.reduction);
        EXPECT_EQ(qRed(s.Shown().pixel(10, 20)), c.shadowRed);
        EXPECT_EQ(qRed(s.Shown().pixel(40, 20)), 255);
    }
}

TEST(ShadePicture, OneThreadDrawsWhatAllCoresDraw) {
    QImage one, all;
    for (int threads : {1, 0}) {
        ShadeScope s(0x80C040);
        for (int y = 0; y <= 40; ++y)
            for (int x = 0; x <= 60; ++x)
                ElevGrid.At(x, y) = static_cast<int16_t>(100 + 300 * std::sin(x * 0.3) * std::cos(y * 0.2) + 7 * (x % 3));
        s.pic->light = 335;
        SetWorkerSlots(threads);
        ShadePicture(10, 40);
        (threads == 1 ? one : all) = s.Shown();
    }
    EXPECT_TRUE(one == all);
    int dark = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) dark += one.pixel(x, y) != qRgb(0x80, 0xC0, 0x40);
    EXPECT_GT(dark, 50);
}

TEST(ShadePicture, StopLeavesThePictureAsItWasAndAsksNothing) {
    ShadeScope s;
    const QImage before = s.Shown();
    ScriptedUi().yieldAction = [] { StopTask(); };
    ShadePicture(15, 30);
    EXPECT_TRUE(s.Shown() == before);
    EXPECT_TRUE(s.keep.questions.empty());
    EXPECT_EQ(BusyState, 0);
}

TEST(GreyPicture, TheMeanOfRedGreenAndBlueAndTheDrawingModeOfAKeptPicture) {
    {
        ShadeScope s(0xFF0000);
        QImage& img = s.pic->Picture1->image();
        img.setPixel(3, 4, qRgb(10, 10, 11));
        img.setPixel(5, 6, qRgb(1, 2, 2));  // 5 / 3: 1.67 -> 2
        s.pic->PicSet();
        GreyPicture();
        const QImage shown = s.Shown();
        EXPECT_EQ(shown.pixel(0, 0), qRgb(85, 85, 85));
        EXPECT_EQ(shown.pixel(3, 4), qRgb(10, 10, 10));
        EXPECT_EQ(shown.pixel(5, 6), qRgb(2, 2, 2));
        EXPECT_EQ(s.keep.questions.size(), 1u);
        EXPECT_EQ(s.pic->Mapmode, 0);
        ASSERT_TRUE(shown.save(QString::fromStdString(test::ArtifactDir() + "/pictools_grey.png")));
    }
    {
        ShadeScope s(0xFF0000);
        s.keep.answer = 1;  // kept in a new picture: the source keeps its drawing mode
        GreyPicture();
        EXPECT_EQ(s.pic->Mapmode, 5);
        ASSERT_NE(CurrentPicture.data(), s.pic);
        EXPECT_EQ(CurrentPicture->Picture1->image().pixel(0, 0), qRgb(85, 85, 85));
    }
}

// Settings in a portable file of their own.
struct IniScope {
    std::string saved = IniPath;
    explicit IniScope(const std::string& bytes) {
        static int run = 0;
        IniPath = test::TempDir() + "/sombra" + std::to_string(++run) + "/vnw.ini";
        test::WriteFileBytes(IniPath, bytes);
    }
    ~IniScope() { IniPath = saved; }
};

TEST(frmShadow, OpensWithTheSettingsWithinTheirRangesAndRunsOnlyOnNumbers) {
    {
        IniScope ini("LightElevation\t95\r\nLightReduction\t-3\r\n");
        frmShadow d;
        EXPECT_EQ(FromQ(d.windowTitle()), L("Sombra"));
        EXPECT_EQ(FromQ(d.Label1->text()), L("Ângulo de elevação da luz") + " (" + DegreeSign + ")");
        EXPECT_EQ(FromQ(d.Text1->text()), "80");
        EXPECT_EQ(FromQ(d.Text2->text()), "0");
    }
    IniScope ini("");
    frmShadow d;
    EXPECT_EQ(FromQ(d.Text1->text()), "15");
    EXPECT_EQ(FromQ(d.Text2->text()), "30");
    d.show();
    QApplication::processEvents();
    const QImage shot = d.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(test::ArtifactDir() + "/pictools_frmShadow.png")));
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < d.Text1->x(); ++x) dark += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);  // the labels' text

    ScriptedUi().Clear();
    SetText(d.Text1, QStringLiteral("alto"));
    d.Command1_Click();
    EXPECT_FALSE(d.RunRequested);
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(GetSettingValue("LightElevation", "none"), "none");

    SetText(d.Text1, QStringLiteral("25"));
    SetText(d.Text2, QStringLiteral("45"));
    d.Command1_Click();
    EXPECT_TRUE(d.RunRequested);
    EXPECT_EQ(d.ElevationAngle, 25);
    EXPECT_EQ(d.Reduction, 45);
    EXPECT_EQ(GetSettingValue("LightElevation", ""), "25");
    EXPECT_EQ(GetSettingValue("LightReduction", ""), "45");
}

}  // namespace
}  // namespace vantrel
