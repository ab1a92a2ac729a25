#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <regex>
#include <type_traits>

#include "core/sysprobe.h"
#include "testsupport.h"

using namespace vantrel;

TEST(HexToLong, DigitsOverflowAndOddCharacters) {
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"00e9", 233},          {"00E9", 233},     {"", 0},
        {"7FFFFFFF", 2147483647},
        {"FFFFFFFF", 268435455},  // the eighth digit would overflow and is skipped
        {"80000000", 134217728},  // likewise
        {"1a", 26},             {"0", 0},
        {"G", 16},              // "G" - 48 - 7 = 16: not rejected, taken into the arithmetic
    };
    for (const Case& c : cases) EXPECT_EQ(HexToLong(c.text), c.expected) << c.text;
}

TEST(HexText, UpperCaseNoLeadingZerosUnsignedPattern) {
    EXPECT_EQ(HexText(0), "0");
    EXPECT_EQ(HexText(233), "E9");
    EXPECT_EQ(HexText(static_cast<uint32_t>(-1)), "FFFFFFFF");
    EXPECT_EQ(HexText(0x0001F41Au), "1F41A");
}

TEST(VolumeSerial, ZeroBecomesTheTimeOfDayAndTopBitGivesEightDigits) {
    // 12.3456 s after midnight: 12346 ms (12345.6 rounded) = 0x303A.
    EXPECT_EQ(SerialToHex(0, 12.3456), "303A");
    EXPECT_EQ(SerialToHex(0x8000ABCDu, 12.0), "8000ABCD");
    EXPECT_EQ(SerialToHex(0x1A2B3C4Du, 12.0), "1A2B3C4D");
    EXPECT_TRUE(std::regex_match(VolumeSerialHex(), std::regex("[0-9A-F]{1,8}")));
    EXPECT_FALSE(IsWine());
}

TEST(VarMinMax, SecondArgumentOnEqualityAndCommonType) {
    auto a = VarMin(3, 3.0);
    static_assert(std::is_same_v<decltype(a), double>);
    EXPECT_EQ(a, 3.0);
    auto b = VarMax(10, 10.0);
    static_assert(std::is_same_v<decltype(b), double>);
    EXPECT_EQ(VarMax(-1, 0), 0);
    EXPECT_EQ(VarMin(-1, 0), -1);
    EXPECT_EQ(VarMin(2, 1.5), 1.5);
    EXPECT_EQ(VarMax(2, 1.5), 2.0);
    const int16_t s1 = 7, s2 = -7;
    auto c = VarMax(s1, s2);
    static_assert(std::is_same_v<decltype(c), int16_t>);
    EXPECT_EQ(c, 7);
    // Mixed signedness compares by value, not by converted bit pattern.
    EXPECT_EQ(VarMax(-1, 1u), 1u);
    // Equal values: the second argument's own value (-0.0, not 0.0).
    EXPECT_TRUE(std::signbit(VarMin(0.0, -0.0)));
    EXPECT_TRUE(std::signbit(VarMax(0.0, -0.0)));
    static_assert(VarMax(VarMin(150, 100), 0) == 100, "usable in constant clamps");
}

TEST(ReadWholeFile, SizeLimitsEmptyMissingAndFolder) {
    const std::string dir = test::TempDir() + "/readwhole/";
    std::string big(static_cast<size_t>(kReadWholeFileLimit - 1), 'x');
    big[0] = '\0';
    big[big.size() - 1] = '\xFF';
    ASSERT_TRUE(test::WriteFileBytes(dir + "just_below.bin", big));
    ASSERT_TRUE(test::WriteFileBytes(dir + "limit.bin", std::string(static_cast<size_t>(kReadWholeFileLimit), 'y')));
    ASSERT_TRUE(test::WriteFileBytes(dir + "empty.bin", ""));
    ASSERT_TRUE(test::WriteFileBytes(dir + "small.txt", std::string("a\r\nb\0c", 6)));
    EXPECT_EQ(ReadWholeFile(dir + "just_below.bin"), big);
    EXPECT_EQ(ReadWholeFile(dir + "limit.bin"), "");
    EXPECT_EQ(ReadWholeFile(dir + "empty.bin"), "");
    EXPECT_EQ(ReadWholeFile(dir + "missing.bin"), "");
    EXPECT_EQ(ReadWholeFile(dir), "");
    EXPECT_EQ(ReadWholeFile(""), "");
    EXPECT_EQ(ReadWholeFile(dir + "small.txt"), std::string("a\r\nb\0c", 6));
}

TEST(FileExists, FilesFoldersAndWildcards) {
    const std::string dir = test::TempDir() + "/exists/";
    ASSERT_TRUE(test::WriteFileBytes(dir + "icon.ico", "i"));
    EXPECT_TRUE(FileExists(dir + "icon.ico"));
    EXPECT_TRUE(FileExists(dir));
    EXPECT_TRUE(FileExists(test::TempDir()));
    EXPECT_FALSE(FileExists(dir + "none.ico"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(FileExists(dir + "*.ico"));
    EXPECT_TRUE(FileExists(dir + "ICON.?CO"));
    EXPECT_FALSE(FileExists(dir + "*.txt"));
    EXPECT_FALSE(FileExists(dir + "nofolder/*.ico"));
}

TEST(TempFiles, PrivateFolderAndNameForm) {
    const std::string tmp = TempPath();
    ASSERT_FALSE(tmp.empty());
    EXPECT_EQ(tmp.back(), '/');
    EXPECT_EQ(TempPath(), tmp) << "made once per run";
    QFileInfo info(QString::fromStdString(tmp));
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);

    const std::string saved = TempFolder;
    TempFolder = tmp;
    const std::string a = TempFileName("txt");
    const std::string b = TempFileName("txt");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(tmp + "vntmp", 0), 0u) << a;
    EXPECT_TRUE(std::regex_match(a.substr(tmp.size()), std::regex("vntmp[0-9A-F]+\\.txt"))) << a;
    EXPECT_FALSE(FileExists(a)) << "no file is created";
    // An extension cannot lead out of the folder.
    EXPECT_EQ(TempFileName("../x").find('/', tmp.size()), std::string::npos);
    // Without a temporary folder (the path viewer) names have no folder part.
    TempFolder.clear();
    EXPECT_TRUE(std::regex_match(TempFileName("kml"), std::regex("vntmp[0-9A-F]+\\.kml")));
    TempFolder = saved;
}

TEST(MemoryStatus, WholeMegabytesHalvesToEven) {
    EXPECT_EQ(MemoryStatusTextFrom("MemTotal:        4193280 kB\nMemFree:    10 kB\nMemAvailable:    1570816 kB\n"),
              "1534/4095 MB");
    // 1536.5 MB goes to 1536, 1537.5 MB to 1538; MemFree stands in for a missing MemAvailable.
    EXPECT_EQ(MemoryStatusTextFrom("MemTotal: 1574400 kB\nMemFree: 1573376 kB\n"), "1536/1538 MB");
    EXPECT_EQ(MemoryStatusTextFrom("garbage"), "0/0 MB");
    EXPECT_TRUE(std::regex_match(MemoryStatusText(), std::regex("[0-9]+/[0-9]+ MB")));
}

TEST(XmlHeader, BomThenDeclarationNoLineEnd) {
    EXPECT_EQ(XmlHeader(), std::string("\xEF\xBB\xBF" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}
