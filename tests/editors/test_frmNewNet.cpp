// The new-network window: the memory estimate, the counts read from the settings and clamped by
// their boxes, "Padrão", "Utilizar mapa", OK (tables made, counts stored) against Esc and the
// close box (nothing changes).
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "editors/frmNewNet.h"
#include "geo/postext.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

bool Red(const QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }

// Settings and working values as a test found them, given back afterwards.
struct NewNetScope {
    float lon = HomeLon, lat = HomeLat, size = HomeSize;
    NewNetScope(const char* nets, const char* units, const char* systems) {
        ScriptedUi().Clear();
        SaveSettingValue("NbNet", nets);
        SaveSettingValue("NbUnit", units);
        SaveSettingValue("NbSystem", systems);
        InitNetTables(3, 12, 4);
        Units[2].Name = FixedWidthText("Torre", UnitNameWidth);
    }
    ~NewNetScope() {
        HomeLon = lon;
        HomeLat = lat;
        HomeSize = size;
    }
};

}  // namespace

TEST(NewNetEstimate, MemoryOfTheTables) {
    struct Case {
        const char* what;
        int nets, units, systems;
        int32_t estimate;
        const char* text;
    };
    const Case cases[] = {
        {"the defaults", 25, 50, 25, 79700, "80K"},
        {"the largest tables", 50, 2000, 2000, 201023200, "201023K"},
        {"the smallest tables", 1, 10, 10, 1864, "2K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NewNetMemoryEstimate(c.nets, c.units, c.systems), c.estimate);
        EXPECT_EQ(NewNetEstimateText(c.estimate), c.text);
    }
    // Halves of a kilobyte round to the even number.
    EXPECT_EQ(NewNetEstimateText(2500), "2K");
    EXPECT_EQ(NewNetEstimateText(3500), "4K");
}

TEST(FrmNewNet, CountsFromTheSettingsClampedByTheirBoxes) {
    struct Case {
        const char* what;
        const char *nets, *units, *systems;
        const char *text1, *text2, *text3;
        bool red1, red2, red3;
        int n, u, s;
    };
    const Case cases[] = {
        {"the defaults", "25", "50", "25", "25", "50", "25", false, false, false, 25, 50, 25},
        {"small numbers are raised to 5", "3", "7", "99999", "5", "7", "99999", false, true, true, 5, 10, 2000},
        {"text that is no number reads 0", "abc", "x1", "", "5", "5", "5", false, true, true, 5, 10, 10},
        {"the leading number counts", "12 redes", "60.5", "30.5", "12", "60", "30", false, false, false, 12, 60, 30},
        {"above the networks' limit", "51", "2000", "10", "51", "2000", "10", true, false, false, 50, 2000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewNetScope scope(c.nets, c.units, c.systems);
        frmNewNet w;
        EXPECT_EQ(w.Text1->text().toStdString(), c.text1);
        EXPECT_EQ(w.Text2->text().toStdString(), c.text2);
        EXPECT_EQ(w.Text3->text().toStdString(), c.text3);
        EXPECT_EQ(Red(w.Text1), c.red1);
        EXPECT_EQ(Red(w.Text2), c.red2);
        EXPECT_EQ(Red(w.Text3), c.red3);
        EXPECT_EQ(w.Nets(), c.n);
        EXPECT_EQ(w.UnitCount(), c.u);
        EXPECT_EQ(w.SystemCount(), c.s);
        EXPECT_EQ(FromQ(w.Label5->text()), NewNetEstimateText(NewNetMemoryEstimate(c.n, c.u, c.s)));
        EXPECT_EQ(w.Text1->selectedText(), w.Text1->text()) << "filled with the whole text selected";

        // OK: the tables at the counts used, and those counts stored.
        w.Command1_Click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(TheNetwork.Tables.NetCount(), c.n);
        EXPECT_EQ(TheNetwork.Tables.UnitCount(), c.u);
        EXPECT_EQ(TheNetwork.Tables.SystemCount(), c.s);
        EXPECT_EQ(TrimText(Units[2].Name), TrimText(DefaultUnitName(2))) << "the old network is gone";
        EXPECT_EQ(GetSettingValue("NbNet", ""), std::to_string(c.n));
        EXPECT_EQ(GetSettingValue("NbUnit", ""), std::to_string(c.u));
        EXPECT_EQ(GetSettingValue("NbSystem", ""), std::to_string(c.s));
    }
}

TEST(FrmNewNet, TypingPadraoAndTheMapAsHome) {
    NewNetScope scope("25", "50", "25");
    HomeLon = -73.5f;
    HomeLat = 45.5f;
    HomeSize = 50;
    frmNewNet w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Inicialização de rede nova"));
    EXPECT_EQ(w.Label5->text(), QStringLiteral("80K"));
    EXPECT_TRUE(w.Command1->isDefault());
    LatToDms(45.5f);
    LonToDms(-73.5f);
    const std::string home = LatDmsTenths + " " + LonDmsTenths + " " + FormatNumberLocale(50, "0.00") + " Km";
    EXPECT_EQ(FromQ(w.Label6->text()), home);
    EXPECT_EQ(w.Label6->palette().color(QPalette::WindowText), QColor(0, 128, 0));

    // Typing: the count follows the box, clamped; the estimate follows the count.
    w.Text2->setText(QStringLiteral("2500"));
    EXPECT_TRUE(Red(w.Text2));
    EXPECT_EQ(w.UnitCount(), 2000);
    w.Text2->setText(QString());
    EXPECT_TRUE(Red(w.Text2)) << "an empty box reads 0";
    EXPECT_EQ(w.UnitCount(), 10);
    w.Text1->setText(QStringLiteral("50"));
    w.Text2->setText(QStringLiteral("2000"));
    w.Text3->setText(QStringLiteral("2000"));
    EXPECT_EQ(w.Label5->text(), QStringLiteral("201023K"));
    w.Command2_Click();
    EXPECT_EQ(w.Text1->text(), QStringLiteral("25"));
    EXPECT_EQ(w.Text2->text(), QStringLiteral("50"));
    EXPECT_EQ(w.Text3->text(), QStringLiteral("25"));
    EXPECT_FALSE(Red(w.Text1) || Red(w.Text2) || Red(w.Text3));
    EXPECT_EQ(w.Label5->text(), QStringLiteral("80K"));

    // "Utilizar mapa": only the home line changes.
    MapHeader.MapCenterLon = -47.25f;
    MapHeader.MapCenterLat = -22.75f;
    MapHeader.MapSizeKm = 12.5f;
    w.Command3_Click();
    EXPECT_FLOAT_EQ(HomeLon, -47.25f);
    EXPECT_FLOAT_EQ(HomeLat, -22.75f);
    EXPECT_FLOAT_EQ(HomeSize, 12.5f);
    EXPECT_EQ(w.Label5->text(), QStringLiteral("80K"));
    LatToDms(-22.75f);
    LonToDms(-47.25f);
    EXPECT_EQ(FromQ(w.Label6->text()), LatDmsTenths + " " + LonDmsTenths + " " + FormatNumberLocale(12.5, "0.00") + " Km");
    EXPECT_NE(FromQ(w.Label6->text()), home);

    w.show();
    const QImage shot = w.grab().toImage();
    shot.save(QString::fromStdString(ArtifactDir() + "/frmNewNet.png"));
    // The green home line is drawn along the bottom.
    bool green = false;
    for (int y = w.Label6->y(); y < w.Label6->y() + w.Label6->height() && !green; ++y)
        for (int x = w.Label6->x(); x < w.Label6->x() + w.Label6->width() && !green; ++x)
            green = shot.pixelColor(x, y) == QColor(0, 128, 0);
    EXPECT_TRUE(green);
}

TEST(FrmNewNet, EscAndTheCloseBoxChangeNothing) {
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "Esc" : "the close box");
        NewNetScope scope("30", "100", "40");
        HomeLon = 10;
        HomeLat = 20;
        HomeSize = 30;
        MapHeader.MapCenterLon = 1;
        frmNewNet w;
        w.Text1->setText(QStringLiteral("7"));
        w.Command3_Click();
        w.show();
        if (how == 0)
            QTest::keyClick(w.Text2, Qt::Key_Escape);
        else
            w.close();
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(TheNetwork.Tables.NetCount(), 3);
        EXPECT_EQ(TheNetwork.Tables.UnitCount(), 12);
        EXPECT_EQ(TrimText(Units[2].Name), "Torre");
        EXPECT_EQ(GetSettingValue("NbNet", ""), "30");
        EXPECT_EQ(GetSettingValue("NbUnit", ""), "100");
        EXPECT_FLOAT_EQ(HomeLon, 10);
        EXPECT_FLOAT_EQ(HomeLat, 20);
        EXPECT_FLOAT_EQ(HomeSize, 30);
    }
}

TEST(FrmNewNet, EnterIsOk) {
    NewNetScope scope("2", "20", "11");
    frmNewNet w;
    w.show();
    w.activateWindow();
    w.Text2->setFocus();
    QTest::keyClick(w.Text2, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(TheNetwork.Tables.NetCount(), 5);
    EXPECT_EQ(TheNetwork.Tables.UnitCount(), 20);
    EXPECT_EQ(TheNetwork.Tables.SystemCount(), 11);
}
