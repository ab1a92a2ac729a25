// Tile-name resolution without regard to case (exact stat first, kept folder listings refreshed
// when a folder changes) and the remembered misses that the poll timer expires.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/helpers.h"
#include "core/tileresolver.h"
#include "testsupport.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

std::string Root() {
    const std::string r =
        test::TempDir() + "/resolver/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    return r;
}

void Touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << "x";
}

}  // namespace

TEST(TileResolver, NamesFoundWithoutRegardToCaseAsFindFileNoCaseDoes) {
    const std::string root = Root();
    fs::remove_all(root);
    Touch(root + "SRTM/N45/N45W074.hgt");
    Touch(root + "Área de Trabalho/Tiles/s01w180.lcv");
    fs::create_directories(root + "SRTM/N46W074.hgt");  // a folder, not a file
    const struct {
        std::string asked, expected;
    } cases[] = {
        {root + "SRTM/N45/N45W074.hgt", root + "SRTM/N45/N45W074.hgt"},      // as given: one stat
        {root + "srtm\\n45\\n45w074.HGT", root + "SRTM/N45/N45W074.hgt"},    // every part in another case
        {root + "área de trabalho/TILES/S01W180.LCV", root + "Área de Trabalho/Tiles/s01w180.lcv"},
        {root + "SRTM/N45/N45W075.hgt", ""},                                   // no such file
        {root + "SRTM/N44/N44W074.hgt", ""},                                   // no such folder
        {root + "SRTM/N46W074.hgt", ""},                                       // a folder is no tile
        {root + "SRTM/", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveFileNoCase(c.asked), c.expected) << c.asked;
        // The same answers as the general helper where that finds a regular file.
        const std::string general = FindFileNoCase(c.asked);
        if (!c.expected.empty()) {
            EXPECT_EQ(general, c.expected) << c.asked;
        }
    }
    EXPECT_EQ(ResolveFolderNoCase(root + "srtm/n45"), root + "SRTM/N45/");
    EXPECT_EQ(ResolveFolderNoCase(root + "ÁREA DE TRABALHO\\tiles\\"), root + "Área de Trabalho/Tiles/");
    EXPECT_EQ(ResolveFolderNoCase(root + "srtm/n45/N45W074.hgt"), "");  // a file is no folder
    EXPECT_EQ(ResolveFolderNoCase(root + "nothing"), "");
    const FolderListingPtr l = ListFolderNoCase(root + "srtm");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Folder(), root + "SRTM/");
    EXPECT_EQ(l->Dir("n45"), "N45");
    EXPECT_EQ(l->Dir("n46w074.HGT"), "N46W074.hgt");
    EXPECT_EQ(l->File("n46w074.hgt"), "");
    EXPECT_EQ(l->FileCount(), 0u);
    EXPECT_TRUE(ListFolderNoCase(root + "srtm/N45")->AnyFile("n45W", ".HGT"));
    EXPECT_FALSE(ListFolderNoCase(root + "srtm/N45")->AnyFile("n46", ".hgt"));
}

TEST(TileResolver, AChangedFolderIsListedAgainAndTheSmallestSpellingWins) {
    const std::string root = Root();
    fs::remove_all(root);
    Touch(root + "tiles/N10E020.hgt");
    EXPECT_EQ(ResolveFileNoCase(root + "tiles/n11e020.hgt"), "");  // lists the folder
    Touch(root + "tiles/N11E020.HGT");                               // the folder changes
    EXPECT_EQ(ResolveFileNoCase(root + "tiles/n11e020.hgt"), root + "tiles/N11E020.HGT");
    Touch(root + "tiles/n11e020.HGT");
    EXPECT_EQ(ResolveFileNoCase(root + "tiles/N11e020.hgt"), root + "tiles/N11E020.HGT");  // "N" < "n"
    fs::remove(root + "tiles/N11E020.HGT");
    EXPECT_EQ(ResolveFileNoCase(root + "tiles/N11e020.hgt"), root + "tiles/n11e020.HGT");
    // A folder replaced by another of the same name is listed afresh.
    fs::remove_all(root + "tiles");
    Touch(root + "tiles/S05W010.hgt");
    EXPECT_EQ(ResolveFileNoCase(root + "TILES/s05w010.hgt"), root + "tiles/S05W010.hgt");
    EXPECT_EQ(ResolveFileNoCase(root + "TILES/n10e020.hgt"), "");
    ForgetFolderListings();
    EXPECT_EQ(ResolveFileNoCase(root + "TILES/s05w010.hgt"), root + "tiles/S05W010.hgt");
}

TEST(TileResolver, MissesLastUntilForgottenOrExpired) {
    ForgetAllTileMisses();
    MissMemory a, b;
    EXPECT_FALSE(AnyTileMisses());
    EXPECT_EQ(a.Find("N45W074"), nullptr);
    a.Remember("N45W074", 100.0, "/x/N45W074.lcv");
    a.Remember("N46W074", 103.0);
    b.Remember("7", 101.5);
    ASSERT_NE(a.Find("N45W074"), nullptr);
    EXPECT_EQ(*a.Find("N45W074"), "/x/N45W074.lcv");
    EXPECT_EQ(a.OldestSeconds(), 100.0);
    EXPECT_TRUE(AnyTileMisses());
    EXPECT_EQ(OldestTileMiss(), 100.0);
    // Exactly 5 s is not yet past the limit; a memory goes whole once its oldest miss is.
    EXPECT_EQ(ExpireTileMisses(105.0, 5.0), 0);
    EXPECT_EQ(ExpireTileMisses(105.5, 5.0), 1);
    EXPECT_TRUE(a.Empty());
    EXPECT_FALSE(b.Empty());
    EXPECT_EQ(OldestTileMiss(), 101.5);
    // Just before midnight, a miss recorded "after" now counts by the difference.
    EXPECT_EQ(ExpireTileMisses(95.0, 5.0), 1);
    EXPECT_FALSE(AnyTileMisses());
    b.Remember("8", 1.0);
    ForgetAllTileMisses();
    EXPECT_EQ(b.Find("8"), nullptr);
    EXPECT_EQ(OldestTileMiss(), 0.0);
}
