// The 2D map picture gate: which open picture windows pass (kind, corners, source, size), the
// active one first, and the question asked when none does.
#include <gtest/gtest.h>

#include "../pictures/pichost.h"
#include "core/lang.h"
#include "core/text.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"
#include "view3d/mappicture.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// A 51 x 41 grid of 5 km around 43 W 22 S; pictures made to fit it.
struct GateScope {
    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so the picture environment outlasts the map globals set and reset there.
    test::PictureEnv env;
    GateScope() {
        ElevGrid.Resize(51, 41);
        MapHeader = MapHeaderRecord();
        MapHeader.MapCenterLon = -43;
        MapHeader.MapCenterLat = -22;
        MapHeader.MapSizeKm = 5;
        // Comes last because the corners are worked out from the header fields set just above.
        ComputeMapCorners(MapHeader);
    }
    ~GateScope() {
        ElevGrid.Resize(1, 1);
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
    }
    // Copies the corners the constructor computed. Only the opposite corners 1 and 3 are filled
    // in, which is enough for the gate to accept the picture.
    frmPic* MapPicture(const std::string& caption) {
        frmPic* p = OpenPicture("", 1, false);
        p->Pictype = 1;
        p->lon1 = MapCorners.lon1, p->lat1 = MapCorners.lat1;
        p->lon3 = MapCorners.lon3, p->lat3 = MapCorners.lat3;
        p->Source = "sample.map";
        p->SetCaption(caption);
        // The upper bounds are one less than the point counts: 50 x 40 pixels for the 51 x 41
        // grid.
        p->Picture1->SetPictureSize(ElevGrid.UBoundX(), ElevGrid.UBoundY());
        return p;
    }
};

TEST(FindMapPicture, AcceptsOnlyAPictureOfTheCurrentMap) {
    struct Case {
        const char* what;
        std::function<void(frmPic&)> spoil;
        bool passes;
    };
    // Each entry changes one property of a fitting picture, so a refusal has a single cause.
    // Against the bound of 50, a width of 51 passes and 52 fails. A corner shift of 0.001 degree
    // is only about 100 m, far less than a 5 km cell, yet it is refused.
    const Case cases[] = {
        {"a fitting map picture", [](frmPic&) {}, true},
        {"one pixel wider", [](frmPic& p) { p.Picture1->SetPictureSize(ElevGrid.UBoundX() + 1, ElevGrid.UBoundY()); }, true},
        {"two pixels wider", [](frmPic& p) { p.Picture1->SetPictureSize(ElevGrid.UBoundX() + 2, ElevGrid.UBoundY()); }, false},
        {"kind 2", [](frmPic& p) { p.Pictype = 2; }, false},
        {"west corner off", [](frmPic& p) { p.lon1 += 0.001f; }, false},
        {"south corner off", [](frmPic& p) { p.lat3 -= 0.001f; }, false},
        {"a stereo picture", [](frmPic& p) { p.Source = "Stereo sample"; }, false},
        {"the world map", [](frmPic& p) { p.Source = WorldMapTitle(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scope per case keeps an earlier fitting picture from answering the search.
        GateScope s;
        frmPic* p = s.MapPicture("mapa.bmp");
        c.spoil(*p);
        ScriptedUi().Clear();
        // Declines the offer to compose a picture; passing cases never use this answer.
        ScriptedUi().msgAnswers = {mb::No};
        EXPECT_EQ(FindMapPicture(), c.passes);
        EXPECT_EQ(CurrentPicture.data(), c.passes ? p : nullptr);
        EXPECT_EQ(ScriptedUi().MessageCount(), c.passes ? 0 : 1);
        if (!c.passes) {
            EXPECT_EQ(ScriptedUi().prompts.back().text, L("Nenhuma imagem 2D válida") + "\r\n" + L("Compor uma ?"));
            EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::YesNo | mb::Question);
        }
    }
}

TEST(FindMapPicture, TakesTheActiveWindowFirstThenTheFirstOpened) {
    GateScope s;
    frmPic* first = s.MapPicture("a.bmp");
    frmPic* second = s.MapPicture("b.bmp");
    // Activates the later window, so that opening order alone would give the wrong result.
    s.env.host.area.setActiveSubWindow(second->SubWindow());
    ASSERT_EQ(ActivePicture(), second);
    EXPECT_TRUE(FindMapPicture());
    EXPECT_EQ(CurrentPicture.data(), second);
    // Spoils only the active window's kind; the search must then go on to the other one instead of
    // giving up.
    second->Pictype = 0;
    EXPECT_TRUE(FindMapPicture());
    EXPECT_EQ(CurrentPicture.data(), first);
}

}  // namespace
}  // namespace vantrel
