// The link detail texts: worst reception, variability by statistics mode, single or double
// horizon, the obstruction model tag, the magnetic azimuth (regional separator, missing
// library), the antenna text, the warning line and the link without network.
#include <gtest/gtest.h>

#include <QLocale>

#include <string>

#include "core/lang.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "link/linkbudget.h"
#include "link/linkdetails.h"
#include "link/profiledraw.h"
#include "link/propagation.h"
#include "linkfixture.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {


// 1000 stands for no declination known, and the texts then leave out the magnetic azimuth.
double g_declination = 1000;
double Declination(double, double, double) { return g_declination; }

// The detail texts are not held in UTF-8, so the wanted piece goes through L before the search.
bool Has(const std::string& text, const char* utf8) { return text.find(L(utf8)) != std::string::npos; }

struct LinkDetails : ::testing::Test {
    void SetUp() override {
        TwoUnitNetwork(450);
        g_declination = 1000;
        SetDeclinationSource(&Declination);
        Propagation = PropagationRecord{};
        Propagation.Frequency = 450;
        Propagation.LineOfSight = 1;
        Propagation.SituationPct = 50;
        Propagation.TimePct = 90;
        Propagation.LocationPct = 70;
        // 500 intervals of 100 m agree with the 50 km distance set below.
        PathProfile[1] = 500;
        PathProfile[2] = 100;
        PathDistanceKm = 50;
        AzimuthAB = 2;
        AzimuthBA = 182;
        SystemGainAB = SystemGainBA = 150;
        WorstClearance = 0.5f;
        WorstClearanceKm = 12.34f;
    }
    void TearDown() override { SetDeclinationSource(nullptr); }
    // Both gains are 150 dB, so a loss of 150 - m gives a margin of exactly m.
    void Margin(double m) { Propagation.Loss = 150 - m; }
};

}  // namespace

TEST_F(LinkDetails, WorstReceptionByTheRoundedMargin) {
    // The margin rounded to a whole number picks the sentence, while the number printed keeps one
    // decimal. Both 0.4 and -0.5 round to 0 and read as just enough signal; -2.5 is reported as
    // 2.5 dB below.
    const struct {
        double margin;
        const char* text;
    } cases[] = {
        {0.4, "Pior recepção corresponde a sinal necessário a encontrar"},
        {-0.5, "Pior recepção corresponde a sinal necessário a encontrar"},
        {-2.5, "Pior recepção é 2.5 dB abaixo de sinal necessário a encontrar"},
        {1.5, "Pior recepção é 1.5 dB sobre o sinal necessário a encontrar"},
        {-30, "Pior recepção é 30.0 dB abaixo de sinal necessário a encontrar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.margin);
        Margin(c.margin);
        BuildLinkDetails(1, 2, 1);
        EXPECT_TRUE(Has(LinkDetail4, c.text)) << LangToUtf8(LinkDetail4);
    }
}

TEST_F(LinkDetails, VariabilityByStatisticsMode) {
    const struct {
        int mode;
        bool time, locations;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, false}, {101, true, false},
                 {202, true, false}, {3, true, true},  {203, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Propagation.StatMode = c.mode;
        BuildLinkDetails(1, 2, 1);
        EXPECT_EQ(Has(LinkDetail4, "90.000% de tempo, "), c.time);
        EXPECT_EQ(Has(LinkDetail4, "70.000% de locais, "), c.locations);
        EXPECT_TRUE(LinkDetail4.ends_with(L("50.000% de situações")));
    }
}

TEST_F(LinkDetails, HorizonsModeAndClearance) {
    Propagation.LineOfSight = 0;
    Propagation.HorizonDistA = 20000;
    Propagation.HorizonDistB = 20000;
    BuildLinkDetails(1, 2, 1);
    EXPECT_EQ(LinkDetail3, L(" Modo de propagação é difração, horizonte duplo, 0.5F1 a 12.3km"));
    // Moving one horizon from 20 to 25 km changes the text from double horizon to single
    // obstruction. The clearance loses its sign when printed, so -3.25 shows as 3.2.
    Propagation.HorizonDistA = 25000;
    Propagation.Scatter = 1;
    WorstClearance = -3.25f;
    BuildLinkDetails(1, 2, 1);
    EXPECT_EQ(LinkDetail3, L(" Modo de propagação é dispersão, obstrução única, 3.2F1 a 12.3km"));
    // Scatter is still 1 from the step above, so this also shows that line of sight takes
    // precedence over it.
    Propagation.LineOfSight = 1;
    BuildLinkDetails(1, 2, 1);
    EXPECT_EQ(LinkDetail3, L(" Modo de propagação é linha de visada, espaço livre mínimo 3.2F1 a 12.3km"));
}

TEST_F(LinkDetails, ObstructionModelTag) {
    const struct {
        float clearance;
        int los, twoRay;
        const char* tag;
    } cases[] = {
        {-1.0f, 1, 0, " ITM"}, {-0.99f, 1, 0, " TR"}, {-0.99f, 1, 1, " TRI"},
        {-0.99f, 0, 0, " Mix"}, {-0.99f, 1, 2, ""},   {-5.0f, 0, 2, ""},
    };
    Propagation.ObstructionLoss = -1.25;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        WorstClearance = c.clearance;
        Propagation.LineOfSight = c.los;
        Propagation.TwoRayMode = c.twoRay;
        BuildLinkDetails(1, 2, 1);
        EXPECT_EQ(LossTexts[1], L("Obstrução = -1.2 dB") + c.tag);
    }
    EXPECT_TRUE(LossTexts[5].empty());
}

TEST_F(LinkDetails, MagneticAzimuthFromTheDeclination) {
    // The azimuth is 2° and the declination 10°, so the magnetic azimuth is -8°, shown as 352°
    // after wrapping into the full circle.
    g_declination = 10;
    BuildLinkDetails(1, 2, 1);
    EXPECT_TRUE(Has(LinkDetail1, " Azimute do Norte Verdadeiro = 2.00°, Azimute do Norte Magnético = 352.00°"))
        << LangToUtf8(LinkDetail1);
    {
        // Numbers follow the regional decimal separator. The inner block limits the comma to these
        // two checks.
        ScopedLocale brazil(QLocale(QLocale::Portuguese, QLocale::Brazil));
        BuildLinkDetails(1, 2, 1);
        EXPECT_TRUE(Has(LinkDetail1, "Magnético = 352,00°"));
        EXPECT_TRUE(Has(LinkDetail1, " é 50,0 km (31,1 miles)"));
    }
    g_declination = 1000;   // no declination known
    BuildLinkDetails(1, 2, 1);
    EXPECT_FALSE(Has(LinkDetail1, "Magnético"));
    EXPECT_TRUE(Has(LinkDetail1, " Azimute do Norte Verdadeiro = 2.00°, ângulo de elevação = "));
    // Names without their blanks.
    EXPECT_TRUE(LinkDetail1.starts_with(L(" Distância entre Alfa e Bravo é 50.0 km (31.1 miles)\r\n")))
        << LangToUtf8(LinkDetail1);
}

TEST_F(LinkDetails, DeclinationLibraryBoundByName) {
    // Without a source function the declination comes from the library, so the fixture's stub has
    // to go first.
    SetDeclinationSource(nullptr);
    GeoMagLibrary().Unload();
    ASSERT_TRUE(GeoMagLibrary().Load(std::string(VANTREL_BIN_DIR) + "/"));
    Units[1].Lat = -23.5f;
    Units[1].Lon = -46.6f;
    BuildLinkDetails(1, 2, 1);
    // Today lies within the coefficients shipped (2025.0 to 2030.0) while this build is
    // young; São Paulo's declination is about 22° west.
    if (GeoMagDeclinationNow(-23.5, -46.6, 0) < 1000) {
        EXPECT_NEAR(GeoMagDeclinationNow(-23.5, -46.6, 0), -22, 3);
        // An azimuth of 2° less about -22° is near 24°, so only the leading digit is compared and
        // the yearly drift does not matter.
        EXPECT_TRUE(Has(LinkDetail1, "Magnético = 2"));
    }
    GeoMagLibrary().Unload();
    BuildLinkDetails(1, 2, 1);
    EXPECT_FALSE(Has(LinkDetail1, "Magnético"));
}

TEST_F(LinkDetails, GainsAntennasWarningAndNoNetwork) {
    SystemGainAB = -12.34;
    SystemGainBA = 140;
    SystemAntenna[1] = "yagi.ant";
    ElevAngleAB = 0.5;
    AntennaGainA = 11.5;
    Propagation.Warning = 3;
    BuildLinkDetails(1, 2, 1);
    EXPECT_TRUE(Has(LinkDetail4, "\r\n Ganho do sistema de Alfa até Bravo é -12.3 dB ( yagi.ant em 2.0 °0.50° ganho= 11.5 dBi )\r\n"))
        << LangToUtf8(LinkDetail4);
    EXPECT_TRUE(Has(LinkDetail4, "\r\n Ganho do sistema de Bravo a Alfa é 140.0 dB ( yagi.ant em 182.0 °"));
    EXPECT_TRUE(LinkDetail4.ends_with("\r\n Aviso 3"));
    EXPECT_TRUE(LinkDetail4.starts_with(L(" Freqüência média é 450.000 MHz\r\n Espaço Livre = ")));
    SystemAntenna[1] = "";
    Propagation.Warning = 0;
    BuildLinkDetails(1, 2, 1);
    EXPECT_TRUE(Has(LinkDetail4, "Ganho do sistema de Alfa até Bravo é -12.3 dB\r\n"));
    EXPECT_EQ(LinkDetail4.find("Aviso"), std::string::npos);

    // Network 0 means no network: the first text says so and the other three are emptied, so
    // nothing remains from the previous link.
    BuildLinkDetails(1, 2, 0);
    EXPECT_EQ(LinkDetail1, L(" Impossível mostrar detalhes"));
    EXPECT_TRUE(LinkDetail2.empty() && LinkDetail3.empty() && LinkDetail4.empty());
}

TEST_F(LinkDetails, ComputeSetsTheScaleToProfilePointsAndKeepsTextsWithoutProfile) {
    DefaultLinkSettings();
    SetDeclinationSource(&Declination);
    // 601 cells over 60 km are 100 m each, so units at x = 100 and x = 150 are 5 km and 50
    // intervals apart.
    MakeMap(601, 60, [](int, int) { return 100; });
    TwoUnitNetwork(450);
    PlaceUnit(1, 100, 300);
    PlaceUnit(2, 150, 300);
    SetLRnewOverride([](double* profile, double*, double*, double*, uint8_t*, uint8_t* rec) -> int32_t {
        PropagationRecord r = UnpackPropagation(rec);
        r.Loss = 120;
        r.LineOfSight = 1;
        (void)profile;
        PackInto(r, rec);
        return 0;
    });
    PictureBox box;
    box.resize(685, 193);
    ComputeLinkDetails(box, 1, 2, 1);
    // The scale counts profile points: 50 intervals plus one percent, half of it on each side, run
    // from -0.25 to 50.25.
    EXPECT_DOUBLE_EQ(box.ScaleWidth(), 1.01 * 50);
    EXPECT_DOUBLE_EQ(box.ScaleLeft(), -0.005 * 50);
    EXPECT_TRUE(Has(LinkDetail1, " é 5.0 km"));
    const std::string kept = LinkDetail1;
    PlaceUnit(2, 100.5, 300);   // too close: no profile, texts unchanged
    ComputeLinkDetails(box, 1, 2, 1);
    EXPECT_EQ(LinkDetail1, kept);
    SetLRnewOverride(nullptr);
}
