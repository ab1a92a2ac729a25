#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <functional>

#include "network/antenna.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// A fresh folder of pattern files for one test, made the antenna folder; the caches emptied.
struct AntennaFolderFixture : ::testing::Test {
    std::string folder;
    void SetUp() override {
        static int n = 0;
        folder = test::TempDir() + "/ant" + std::to_string(++n) + "/";
        QDir().mkpath(QString::fromStdString(folder));
        AntennaFolder = folder;
        InitAntennaCache();
    }
    void TearDown() override {
        AntennaFolder.clear();
        InitAntennaCache();
    }
    // Writes lines (CR LF after each) as a pattern file.
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        std::string bytes;
        for (const auto& l : lines) bytes += l + "\r\n";
        ASSERT_TRUE(test::WriteFileBytes(folder + name, bytes));
    }
    // 720 lines from two functions of the whole angle.
    void WritePattern(const std::string& name, const std::function<std::string(int)>& h,
                      const std::function<std::string(int)>& v) {
        std::vector<std::string> lines;
        for (int a = 0; a < 360; ++a) lines.push_back(h(a));
        for (int a = 0; a < 360; ++a) lines.push_back(v(a));
        Write(name, lines);
    }
};

std::string Num(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", x);
    return buf;
}

// The test pattern: H(0) = 3, H(1) = 1, H(a) = -a/10 elsewhere; V(a) = -a/20 - 1.
double TestH(int a) { return a == 0 ? 3 : a == 1 ? 1 : -a / 10.0; }
double TestV(int a) { return -a / 20.0 - 1; }

}  // namespace

using AntennaPattern = AntennaFolderFixture;

TEST_F(AntennaPattern, IsotropicNamesTakeSlotZeroAndEveryGainIsZero) {
    WritePattern("omni.ant", [](int) { return "7"; }, [](int) { return "7"; });  // never read
    for (const char* name : {"", "omni.ant", "OMNI.ANT", "  Omni.Ant "}) EXPECT_EQ(LoadAntennaPattern(name), 0) << name;
    EXPECT_EQ(PatternNextSlot, 0);
    for (float az : {0.0f, 90.0f, 181.5f})
        for (float el : {-90.0f, 0.0f, 33.0f, 90.0f}) EXPECT_EQ(AntennaGain(az, el, 12, 5, 0), 0.0);
    EXPECT_EQ(PatternGainH(10, 0), 0.0);
    EXPECT_EQ(PatternGainV(10, 0), 0.0);
}

TEST_F(AntennaPattern, LinesAreTrimmedCommaReadAsDotAndClamped) {
    // Bytes as a pattern editor writes them: decimal comma, blanks, out-of-range values, text.
    Write("lines.ant", {"12,5", "  -3.0  ", "250", "-400", "abc", "7dB", "", "1e1", "+2.25"});
    const int16_t s = LoadAntennaPattern("lines.ant");
    ASSERT_EQ(s, 1);
    const std::vector<float> want = {12.5f, -3, 100, -100, 0, 7, 0, 10, 2.25f};
    for (size_t a = 0; a < want.size(); ++a) EXPECT_EQ(PatternH[s][a], want[a]) << a;
    EXPECT_EQ(PatternH[s][360], 12.5f);  // wrap-around element
    for (int a = 0; a <= 360; ++a) EXPECT_EQ(PatternV[s][a], 0.0f);
}

TEST_F(AntennaPattern, VerticalCutOfHalfAFileIsMirroredToTheBack) {
    std::vector<std::string> lines(360, "0");
    for (int a = 0; a <= 180; ++a) lines.push_back(Num(-a / 4.0));  // 541 lines
    Write("half.ant", lines);
    Write("horiz.ant", std::vector<std::string>(360, "-1"));  // 360 lines
    const int16_t half = LoadAntennaPattern("half.ant");
    const int16_t horiz = LoadAntennaPattern("horiz.ant");
    EXPECT_EQ(PatternV[half][359], PatternV[half][1]);
    EXPECT_EQ(PatternV[half][200], PatternV[half][160]);
    EXPECT_EQ(PatternV[half][181], PatternV[half][179]);
    EXPECT_EQ(PatternV[half][160], -40.0f);
    EXPECT_EQ(PatternV[half][360], 0.0f);
    for (int a = 0; a <= 360; ++a) {
        EXPECT_EQ(PatternV[horiz][a], 0.0f);
        EXPECT_EQ(PatternH[horiz][a], -1.0f);
    }
}

TEST_F(AntennaPattern, CacheCyclesFifteenSlotsAndFindsNamesWithoutRegardToCase) {
    for (int i = 1; i <= 16; ++i)
        WritePattern("p" + std::to_string(i) + ".ant", [i](int) { return std::to_string(-i); },
                     [](int) { return "0"; });
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(LoadAntennaPattern("p" + std::to_string(i) + ".ant"), i);
    EXPECT_EQ(LoadAntennaPattern("P3.ANT"), 3);  // found in the cache, other capitals
    EXPECT_EQ(LoadAntennaPattern("p16.ant"), 1);  // the sixteenth evicts the first
    EXPECT_EQ(PatternH[1][0], -16.0f);
    EXPECT_EQ(LoadAntennaPattern("p1.ant"), 2);  // the first comes back in the next slot
    EXPECT_EQ(PatternH[2][0], -1.0f);
    EXPECT_EQ(PatternNames[2], "p1.ant");
}

TEST_F(AntennaPattern, FileWithCapitalsIsFoundAndTheNameKeepsItsCase) {
    WritePattern("Yagi6EL.ANT", [](int a) { return a == 0 ? "9" : "-20"; }, [](int) { return "0"; });
    const int16_t s = LoadAntennaPattern("Yagi6el.ant");
    ASSERT_EQ(s, 1);
    EXPECT_EQ(PatternNames[1], "Yagi6el.ant");
    EXPECT_EQ(PatternH[1][0], 9.0f);
    EXPECT_EQ(LoadAntennaPattern("YAGI6EL.ANT"), 1);
}

TEST_F(AntennaPattern, MissingOrShortFileNeverKeepsTheEvictedGains) {
    for (int i = 1; i <= 15; ++i)
        WritePattern("f" + std::to_string(i) + ".ant", [](int) { return "-7"; }, [](int) { return "-9"; });
    for (int i = 1; i <= 15; ++i) LoadAntennaPattern("f" + std::to_string(i) + ".ant");
    ASSERT_EQ(PatternH[1][5], -7.0f);
    // A missing file takes slot 1 and reads as the isotropic pattern.
    EXPECT_EQ(LoadAntennaPattern("nowhere.ant"), 1);
    for (int a = 0; a <= 360; ++a) {
        EXPECT_EQ(PatternH[1][a], 0.0f);
        EXPECT_EQ(PatternV[1][a], 0.0f);
    }
    // A short file in slot 2: the lines it lacks read as empty lines (0 dB), not the old -7 / -9.
    Write("short.ant", {"-1", "-2"});
    EXPECT_EQ(LoadAntennaPattern("short.ant"), 2);
    EXPECT_EQ(PatternH[2][1], -2.0f);
    EXPECT_EQ(PatternH[2][2], 0.0f);
    EXPECT_EQ(PatternV[2][100], 0.0f);
}

TEST_F(AntennaPattern, CutsInterpolateLinearlyAndAreZeroOutsideTheTable) {
    WritePattern("cut.ant", [](int a) { return a == 10 ? "-3" : a == 11 ? "-5" : "0"; },
                 [](int a) { return a == 20 ? "2" : "0"; });
    const int16_t s = LoadAntennaPattern("cut.ant");
    EXPECT_DOUBLE_EQ(PatternGainH(10.5, s), -4);
    EXPECT_DOUBLE_EQ(PatternGainH(10.25, s), -3.5);
    EXPECT_DOUBLE_EQ(PatternGainV(19.5, s), 1);
    EXPECT_EQ(PatternGainH(360, s), 0.0);
    EXPECT_EQ(PatternGainH(-0.5, s), 0.0);
    EXPECT_EQ(PatternGainH(10.5, 16), 0.0);
    EXPECT_EQ(PatternGainH(10.5, -1), 0.0);
    EXPECT_EQ(PatternGainH(std::nan(""), s), 0.0);
}

TEST_F(AntennaPattern, GainTurnsTiltsAndBlendsTheTwoCuts) {
    WritePattern("t.ant", [](int a) { return Num(TestH(a)); }, [](int a) { return Num(TestV(a)); });
    const int16_t s = LoadAntennaPattern("t.ant");
    ASSERT_EQ(s, 1);
    struct Case {
        float az, el, antAz, tilt;
        double want;
        const char* what;
    };
    const double hTilt = 0.7 * 3 + 0.3 * 1;
    const Case cases[] = {
        {90, 0, 0, 0, -9, "horizontal plane: H(90)"},
        {359.96f, 0, 0, 0, 3, "relative azimuth -0.04 rounds to 0: H(0)"},
        {0.26f, 0, 0, 0, hTilt, "0.26 rounds to 0.3: 0.7 H(0) + 0.3 H(1)"},
        {135, 0, 45, 0, -9, "antenna turned to 45: H(90)"},
        {0, 10, 0, 10, 3, "tilt 10 toward the beam: H(0)"},
        {200, 10, 200, 10, 3, "turned and tilted toward the beam: H(0)"},
        {0, 90, 0, 0, TestV(0), "straight up: V(0)"},
        {77, -90, 0, 0, TestV(180), "straight down: V(180)"},
        {0, 45, 0, 0, (3 - TestV(90)) * 0.5 + TestV(45), "front, 45 up: H fades into V"},
        {180, 30, 0, 0, (-18 - TestV(270)) * (1 - 30.0 / 90) + TestV(300), "behind, 30 up: back half of V"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AntennaGain(c.az, c.el, c.antAz, c.tilt, s), std::round(c.want * 100) / 100, 1e-9) << c.what;
    // Results come rounded to 0.01 dB.
    const double g = AntennaGain(33.3f, 12.1f, 10, 3, s);
    EXPECT_NEAR(g * 100, std::round(g * 100), 1e-6);
}

TEST_F(AntennaPattern, MemberGainUsesThePointingOrTheAimedUnit) {
    WritePattern("t.ant", [](int a) { return Num(TestH(a)); }, [](int a) { return Num(TestV(a)); });
    InitNetTables(1, 3, 2);
    SystemAntenna[2] = " T.ANT ";
    Units[1].Lat = 0, Units[1].Lon = 0;
    Units[2].Lat = 0, Units[2].Lon = 1;  // due east
    NetRole(1, 1) = 128;
    NetSystem(1, 1) = 2;
    NetAntAzt(1, 1) = 455;  // 45.5 degrees
    NetAntElv(1, 1) = -20;  // -2 degrees
    const int16_t s = LoadAntennaPattern("t.ant");
    EXPECT_EQ(MemberAntennaGain(1, 1, 100, 3), AntennaGain(100, 3, 45.5f, -2, s));
    EXPECT_EQ(MemberAntennaGain(1, 1, 45.5f, -2), 3);

    NetAntAzt(1, 1) = 10002;  // aimed at unit 2
    const float tilt = static_cast<float>(UnitElevationAngle(1, 1, 2));
    EXPECT_LT(tilt, 0);
    EXPECT_EQ(MemberAntennaGain(1, 1, 90, tilt), 3);
    EXPECT_EQ(MemberAntennaGain(1, 1, 180, 0), AntennaGain(180, 0, 90, tilt, s));

    NetSystem(1, 2) = 1;  // system without a pattern
    EXPECT_EQ(MemberAntennaGain(1, 2, 123, 4), 0);
    EXPECT_EQ(MemberAntennaGain(0, 1, 90, 0), 0);
    EXPECT_EQ(MemberAntennaGain(1, 4, 90, 0), 0);
}

TEST(AntennaMember, HeightAndLineLossFollowTheOverride) {
    InitNetTables(2, 3, 2);
    Systems[2].LineLossDb = 2;
    Systems[2].AntHeightM = 10;
    SystemLossPerM[2] = 0.05f;
    NetSystem(1, 1) = 2;
    struct Case {
        float override;
        float loss;
        float height;
    };
    for (const Case& c : {Case{30, 3, 30}, Case{5, 1.75f, 5}, Case{0, 2, 10}, Case{12.5f, 2.125f, 12.5f},
                          Case{-3, 2, -3}}) {
        NetAntHeight(1, 1) = c.override;
        EXPECT_FLOAT_EQ(MemberLineLoss(1, 1), c.loss) << c.override;
        EXPECT_FLOAT_EQ(MemberAntennaHeight(1, 1), c.height) << c.override;
    }
    NetAntHeight(1, 1) = 1;
    SystemLossPerM[2] = 1;  // a lowered antenna never gives a negative loss
    EXPECT_EQ(MemberLineLoss(1, 1), 0);
    EXPECT_EQ(MemberAntennaHeight(0, 1), 0);
    EXPECT_EQ(MemberAntennaHeight(1, 0), 0);
    EXPECT_EQ(MemberAntennaHeight(3, 1), 0);
    EXPECT_EQ(MemberLineLoss(1, 9), 0);
    NetSystem(1, 2) = 7;  // a system outside the table
    EXPECT_EQ(MemberLineLoss(1, 2), 0);
    EXPECT_EQ(MemberAntennaHeight(1, 2), 0);
}

TEST_F(AntennaPattern, ListOffersOmniFirstThenTheFilesSorted) {
    Write("b.ant", {"0"});
    Write("A.ant", {"0"});
    Write("omni.ant", {"0"});
    Write("notes.txt", {"0"});
    EXPECT_EQ(AntennaListNames(), (std::vector<std::string>{"omni.ant", "A.ant", "b.ant"}));
}

TEST(AntennaNumbers, LeadingNumberReadsTheStartOfTheText) {
    struct Case {
        const char* text;
        double want;
    };
    for (const Case& c : {Case{"12.5", 12.5}, Case{"  -3", -3}, Case{"1e3x", 1000}, Case{"2e", 2}, Case{"abc", 0},
                          Case{"", 0}, Case{".5", 0.5}, Case{"-", 0}, Case{"1e-400", 0}, Case{"7,5", 7}})
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.want) << c.text;
    EXPECT_TRUE(std::isinf(LeadingNumber("1e400")));
}
