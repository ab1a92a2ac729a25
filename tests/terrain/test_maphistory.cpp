#include <gtest/gtest.h>

#include "core/text.h"
#include "terrain/elevmap.h"
#include "terrain/maphistory.h"

using namespace vantrel;

namespace {

struct RecordingHost : MapHistoryHost {
    int enables = 0;
    int prevImage = -1, nextImage = -1;
    std::vector<MapPropertiesRequest> dialogs;
    void EnableMapHistoryMenus() override { ++enables; }
    void ShowMapHistoryButtons(int p, int n) override {
        prevImage = p;
        nextImage = n;
    }
    void OpenMapProperties(const MapPropertiesRequest& r) override { dialogs.push_back(r); }
};

class MapHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearMapHistory();
        SetMapHistoryHost(&host);
    }
    void TearDown() override { SetMapHistoryHost(nullptr); }
    void Record(float lon, float lat, float size, int w, int h, const std::string& file) {
        MapHeader.MapCenterLon = lon;
        MapHeader.MapCenterLat = lat;
        MapHeader.MapSizeKm = size;
        ElevGrid.Resize(w, h);
        MapFileName = file;
        MapHistory(0);
    }
    RecordingHost host;
};

using namespace maphistoryimage;

}  // namespace

TEST_F(MapHistoryTest, FirstRecordEnablesMenusAndOneEntryShowsBothInactive) {
    Record(-47, -15, 30, 40, 30, "/maps/Serra.map");
    EXPECT_EQ(host.enables, 1);
    EXPECT_EQ(MapHistoryIndex, 1);
    EXPECT_EQ(host.prevImage, PrevInactive);
    EXPECT_EQ(host.nextImage, NextInactive);
    const MapHistoryEntry& e = MapHistoryList[1];
    EXPECT_EQ(e.centerLon, -47);
    EXPECT_EQ(e.centerLat, -15);
    EXPECT_EQ(e.sizeKm, 30);
    EXPECT_EQ(e.width, 40);
    EXPECT_EQ(e.height, 30);
    EXPECT_EQ(e.fileName, "Serra.map");
    Record(-46, -14, 20, 50, 50, "Novo.map");
    EXPECT_EQ(host.enables, 1);  // only the first record enables
    EXPECT_EQ(host.prevImage, PrevActive);
}

TEST_F(MapHistoryTest, SteppingBackThenRecordingAppendsAtTheEnd) {
    Record(1, 1, 10, 20, 20, "a.map");
    Record(2, 2, 10, 20, 20, "b.map");
    Record(3, 3, 10, 20, 20, "c.map");
    MapHistory(1);
    MapHistory(1);
    EXPECT_EQ(MapHistoryIndex, 1);
    EXPECT_EQ(host.prevImage, PrevInactive);
    EXPECT_EQ(host.nextImage, NextActive);
    Record(4, 4, 10, 20, 20, "d.map");
    EXPECT_EQ(MapHistoryList.size() - 1, 4u);
    EXPECT_EQ(MapHistoryIndex, 4);
    host.dialogs.clear();
    MapHistory(2);
    EXPECT_EQ(MapHistoryIndex, 4);
    EXPECT_EQ(host.nextImage, NextInactive);
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].entry, 4);
}

TEST_F(MapHistoryTest, SteppingOpensTheDialogWithTheEntry) {
    Record(-43.5f, -22.25f, 60, 800, 600, "/x/rio.map");
    Record(-46.6f, -23.5f, 30, 400, 300, "/x/serra.map");
    MapHistory(1);
    ASSERT_EQ(host.dialogs.size(), 1u);
    const MapPropertiesRequest& r = host.dialogs[0];
    EXPECT_EQ(LangToUtf8(r.caption), "Mapa#1 ..\\rio.map propriedades");
    EXPECT_EQ(r.centerLon, -43.5f);
    EXPECT_EQ(r.centerLat, -22.25f);
    EXPECT_EQ(r.width, 800);
    EXPECT_EQ(r.height, 600);
    EXPECT_EQ(r.sizeKm, 60);
    // Stepping back from entry 1 stays there and still opens the dialog with it.
    MapHistory(1);
    ASSERT_EQ(host.dialogs.size(), 2u);
    EXPECT_EQ(host.dialogs[1].entry, 1);
    MapHistory(2);
    EXPECT_EQ(LangToUtf8(host.dialogs[2].caption), "Mapa#2 ..\\serra.map propriedades");
}

TEST_F(MapHistoryTest, EmptyHistoryOpensNothing) {
    MapHistory(1);
    MapHistory(2);
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_EQ(MapHistoryIndex, 0);
    EXPECT_EQ(host.prevImage, PrevInactive);
    EXPECT_EQ(host.nextImage, NextInactive);
}
