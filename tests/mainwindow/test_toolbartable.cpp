#include <gtest/gtest.h>

#include <string>

#include "mainwindow/toolbartable.h"

using namespace vantrel;

TEST(ToolbarTable, DefaultStringGivesTheDocumentedChoice) {
    const std::string applied = ApplyActBut(DefaultActBut);
    EXPECT_EQ(applied, DefaultActBut);
    // A few buttons of the built-in choice: 0 shown, 3 hidden, 15 (print) hidden, 62 shown.
    EXPECT_TRUE(ToolbarVisible[0]);
    EXPECT_FALSE(ToolbarVisible[3]);
    EXPECT_FALSE(ToolbarVisible[15]);
    EXPECT_TRUE(ToolbarVisible[62]);
    EXPECT_TRUE(ToolbarVisible[kStopButton]);
    EXPECT_TRUE(ToolbarVisible[kLandCoverEntry]);
    EXPECT_EQ(BuildActBut(), DefaultActBut);
}

TEST(ToolbarTable, OtherLengthsFallBackToTheDefault) {
    const std::string zeros64(64, '0');
    struct Case {
        std::string stored;
        std::string applied;
    } cases[] = {
        {std::string(63, '0'), DefaultActBut},
        {std::string(65, '0'), DefaultActBut},
        {"", DefaultActBut},
        {zeros64, zeros64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyActBut(c.stored), c.applied) << c.stored.size();
        const std::string written = BuildActBut();
        EXPECT_EQ(written.size(), 64u);
        EXPECT_EQ(written, c.applied);
        EXPECT_TRUE(ToolbarVisible[kStopButton]) << "Stop has no character and stays shown";
    }
}

TEST(ToolbarTable, CharactersMapToEntriesAndNonDigitsKeepTheEntryShown) {
    std::string s(64, '0');
    s[0] = '1';    // button 0
    s[5] = 'x';    // not a digit: stays shown
    s[62] = '7';   // a digit other than 1: hidden
    s[63] = '1';   // the land-cover label
    ApplyActBut(s);
    EXPECT_TRUE(ToolbarVisible[0]);
    EXPECT_FALSE(ToolbarVisible[1]);
    EXPECT_TRUE(ToolbarVisible[5]);
    EXPECT_FALSE(ToolbarVisible[62]);
    EXPECT_TRUE(ToolbarVisible[63]);
    EXPECT_TRUE(ToolbarVisible[64]);
    std::string expected(64, '0');
    expected[0] = '1';
    expected[5] = '1';
    expected[63] = '1';
    EXPECT_EQ(BuildActBut(), expected);
}
