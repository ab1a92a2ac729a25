#include <gtest/gtest.h>

#include "core/text.h"
#include "terrain/landcover.h"
#include "testsupport.h"

using namespace vantrel;

namespace {
void UseFile(const std::string& content) {
    LandHeightPath = test::TempDir() + "/lh.dat";
    test::WriteFileBytes(LandHeightPath, content);
    GetClutterHeight(-2);
}
}  // namespace

TEST(LandCover, DefaultsAndClassTable) {
    LandHeightPath = "";
    GetClutterHeight(-1);
    EXPECT_DOUBLE_EQ(ClutterHeight[2], 25);
    EXPECT_DOUBLE_EQ(ClutterDensity[2], 0.6);
    EXPECT_DOUBLE_EQ(ClutterHeight[14], 30);
    EXPECT_DOUBLE_EQ(ClutterDensity[14], 2);
    EXPECT_EQ(GetClutterHeight(15), 0.f);
    EXPECT_EQ(GetClutterHeight(200), 0.f);
    InitLandCoverClasses();
    EXPECT_EQ(LangToUtf8(LandCoverNames[0]), "Água");
    EXPECT_EQ(LangToUtf8(LandCoverNames[13]), "Urbano e edificado LO");
    EXPECT_EQ(LandCoverNames[1], "Evergreen Needleleaf Forest");
    EXPECT_EQ(GetLandCoverColor(0), 0u + 256u * 30 + 65536u * 70);
    EXPECT_EQ(GetLandCoverColor(15), 0xFFFFFFu);
    EXPECT_EQ(LandCoverColors[15], 0u);
}

TEST(LandCover, HeightsFileCases) {
    struct Case {
        const char* content;
        int cls;
        double height, density;
        int k;
        double m, x, y;
    };
    const Case cases[] = {
        {"12", 0, 12, 0, 0, 0, 0, 0},                 // single line: height only
        {"12", 1, 15, 1, 0, 0, 0, 0},                 // other classes keep defaults
        {"3,20\r\n,50", 1, 15, 0.5, 0, 0, 0, 0},      // comma then 50: density only
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n2,7,-1,0.5", 14, 15, 2, 2, 5, 0, 0.5},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n3,1,1", 0, 1, 0, 3, 0, 0, 0},  // three fields: K only
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n2.5,1,1,1", 0, 1, 0, 2, 1, 1, 1},  // K halves to even
        {" 1 2 . 5 , 3 0 ", 0, 12.5, 0.3, 0, 0, 0, 0},  // blanks anywhere skipped
        {"abc,xyz", 0, 0, 0, 0, 0, 0, 0},             // no number reads 0
    };
    for (const auto& c : cases) {
        UseFile(c.content);
        EXPECT_DOUBLE_EQ(ClutterHeight[c.cls], c.height) << c.content;
        EXPECT_DOUBLE_EQ(ClutterDensity[c.cls], c.density) << c.content;
        EXPECT_EQ(LandCoverK, c.k) << c.content;
        EXPECT_DOUBLE_EQ(LandCoverM, c.m) << c.content;
        EXPECT_DOUBLE_EQ(LandCoverX, c.x) << c.content;
        EXPECT_DOUBLE_EQ(LandCoverY, c.y) << c.content;
    }
}

TEST(LandCover, MissingOrWrongFileKeepsDefaults) {
    LandHeightPath = test::TempDir() + "/none.dat";
    GetClutterHeight(-2);
    EXPECT_DOUBLE_EQ(ClutterHeight[1], 15);
    LandHeightPath = test::TempDir() + "/lh.txt";
    test::WriteFileBytes(LandHeightPath, "99");
    GetClutterHeight(-2);
    EXPECT_DOUBLE_EQ(ClutterHeight[0], 0);
    // -1 never reads the file.
    UseFile("44");
    EXPECT_DOUBLE_EQ(ClutterHeight[0], 44);
    GetClutterHeight(-1);
    EXPECT_DOUBLE_EQ(ClutterHeight[0], 0);
}

TEST(LandCover, ShippedHeightsFileGivesTheDefaults) {
    LandHeightPath = std::string(VANTREL_BIN_DIR) + "/landheight.dat";
    GetClutterHeight(-2);
    EXPECT_DOUBLE_EQ(ClutterHeight[14], 30);
    EXPECT_DOUBLE_EQ(ClutterDensity[14], 2);
    EXPECT_DOUBLE_EQ(ClutterDensity[10], 0.05);
}
