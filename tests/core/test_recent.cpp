#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang.h"
#include "core/recent.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "test_lang_support.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

class FakeMainWindow : public RecentHost {
public:
    std::vector<std::string> items;
    std::string caption;
    void SetRecentItems(const std::vector<std::string>& captions) override { items = captions; }
    void SetCaption(const std::string& text) override { caption = text; }
};

class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRecentFiles();
        SetRecentHost(&host_);
        savedNet_ = NetFileName;
    }
    void TearDown() override {
        SetRecentHost(nullptr);
        ClearRecentFiles();
        NetFileName = savedNet_;
    }
    void Add(std::string p) { AddRecentFile(p); }
    std::vector<std::string> List() const { return {RecentFiles.begin(), RecentFiles.end()}; }

    FakeMainWindow host_;
    std::string savedNet_;
};

TEST_F(RecentFilesTest, ReordersAndDropsEntries) {
    for (int i = 8; i >= 1; --i) Add("/nets/n" + std::to_string(i) + ".net");
    EXPECT_EQ(List(), (std::vector<std::string>{"/nets/n1.net", "/nets/n2.net", "/nets/n3.net", "/nets/n4.net",
                                                "/nets/n5.net", "/nets/n6.net", "/nets/n7.net", "/nets/n8.net"}));
    // The file in entry 3 moves to the top; 0..2 move down; 4..7 stay.
    Add("/nets/n4.net");
    EXPECT_EQ(List(), (std::vector<std::string>{"/nets/n4.net", "/nets/n1.net", "/nets/n2.net", "/nets/n3.net",
                                                "/nets/n5.net", "/nets/n6.net", "/nets/n7.net", "/nets/n8.net"}));
    // A ninth file pushes the oldest out.
    Add("/nets/n9.net");
    EXPECT_EQ(List(), (std::vector<std::string>{"/nets/n9.net", "/nets/n4.net", "/nets/n1.net", "/nets/n2.net",
                                                "/nets/n3.net", "/nets/n5.net", "/nets/n6.net", "/nets/n7.net"}));
}

TEST_F(RecentFilesTest, SameFileNameInAnotherCaseAndFolderReplacesTheEntryKeepingItsOwnCase) {
    Add("/a/Alpha.net");
    Add("/a/beta.net");
    std::string p = "  /Other/Place/ALPHA.NET  ";
    AddRecentFile(p);
    EXPECT_EQ(p, "/Other/Place/ALPHA.NET");  // trimmed, case kept
    EXPECT_EQ(List(), (std::vector<std::string>{"/Other/Place/ALPHA.NET", "/a/beta.net", "", "", "", "", "", ""}));
}

TEST_F(RecentFilesTest, MenuItemsAndCaption) {
    NetFileName = "/home/u/Redes/Rede Sul.net";
    Add("/x/one.net");
    Add("C:\\old\\two.net");
    Add("/x/Three.NET");
    EXPECT_EQ(host_.items, (std::vector<std::string>{"&1 Three.NET", "&2 two.net", "&3 one.net", "", "", "", "", ""}));
    EXPECT_EQ(host_.caption, "..\\Rede Sul.net - " + AppTitle);
}

TEST_F(RecentFilesTest, RestoreKeepsOrderAndDropsMissingFilesAndSaveWritesAllEight) {
    ProgramFolderGuard folder("recent");
    ClearSystemStore();
    const std::string savedIni = IniPath;
    IniPath.clear();
    const std::string a = folder.Folder() + "First.net", b = folder.Folder() + "second.NET";
    ASSERT_TRUE(WriteFileBytes(a, "x"));
    ASSERT_TRUE(WriteFileBytes(b, "x"));
    ASSERT_TRUE(SaveSettingValue("Previous0", a));
    ASSERT_TRUE(SaveSettingValue("Previous1", b));
    ASSERT_TRUE(SaveSettingValue("Previous2", folder.Folder() + "deleted.net"));
    RestoreRecentFiles();
    EXPECT_EQ(List(), (std::vector<std::string>{a, b, "", "", "", "", "", ""}));
    SaveRecentFiles();
    EXPECT_EQ(GetSettingValue("Previous1", "?"), b);
    EXPECT_EQ(GetSettingValue("Previous2", "?"), "");
    EXPECT_EQ(GetSettingValue("Previous7", "?"), "");
    IniPath = savedIni;
    ClearSystemStore();
}

}  // namespace
