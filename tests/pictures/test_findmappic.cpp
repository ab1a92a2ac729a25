// Finding the map picture of the map in memory: the active window first, then the first open one
// that qualifies (kind, corners, source, size), else the question and, on Yes, a composed picture.
#include <gtest/gtest.h>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "pichost.h"
#include "pictures/drawmap.h"
#include "pictures/findmappic.h"
#include "pictures/frmPic.h"
#include "pictures/mapcolors.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// A 61 x 41 map in white draw mode (composed without the support library).
struct FindScope {
    // Built before the constructor body and destroyed after the destructor body, so it brackets
    // every change the scope makes to the globals.
    test::PictureEnv env;
    FindScope() {
        ElevGrid.Resize(61, 41);
        MapHeader = MapHeaderRecord();
        MapHeader.MapSizeKm = 40;
        MapHeader.MapDrawMode = 6;
        MapCorners = MapCornersRecord();
        // Corners run clockwise from the upper left, so 1 and 4 share the west longitude, 2 and 3
        // the east one: 2 degrees wide, 1 degree high.
        MapCorners.lon1 = MapCorners.lon4 = -44;
        MapCorners.lon2 = MapCorners.lon3 = -42;
        MapCorners.lat1 = MapCorners.lat2 = -22;
        MapCorners.lat3 = MapCorners.lat4 = -23;
        MapColors = BuiltinMapColors();
        DrawToNewPicture = false;
        DrawObjects = false;
        CurrentPicture = nullptr;
        // Prompts are recorded globally; clearing them lets a test count only its own.
        ScriptedUi().Clear();
    }
    ~FindScope() {
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
        ElevGrid.Resize(1, 1);
        DrawToNewPicture = false;
    }
    // A map picture of the current map, spoilt by change.
    frmPic* Picture(const std::function<void(frmPic&)>& change = nullptr) {
        frmPic* pic = OpenPicture("", 1, false);
        pic->Pictype = 1;
        pic->lon1 = pic->lon4 = MapCorners.lon1;
        pic->lon2 = pic->lon3 = MapCorners.lon2;
        pic->lat1 = pic->lat2 = MapCorners.lat1;
        pic->lat3 = pic->lat4 = MapCorners.lat3;
        pic->Source = "serra.map";
        // The same 61 x 41 as the grid, one pixel for each grid point. The size is one of the
        // things that qualifies a picture.
        pic->Picture1->SetPictureSize(61, 41);
        // Runs last, so that it can overwrite any value set above while the rest stay valid. The
        // default null leaves a fully qualifying picture.
        if (change) change(*pic);
        return pic;
    }
};

TEST(FindMapPicture, TakesAQualifyingPictureWithoutAsking) {
    FindScope s;
    frmPic* good = s.Picture();
    EXPECT_TRUE(IsMapPictureOfMap(good));
    EXPECT_TRUE(FindMapPicture());
    EXPECT_EQ(CurrentPicture.data(), good);
    // Success alone would not tell a found picture from a composed one; the empty prompt list
    // shows the question was never reached.
    EXPECT_TRUE(ScriptedUi().prompts.empty());
}

TEST(FindMapPicture, PicturesThatDoNotQualifyAreSkipped) {
    struct Case {
        const char* what;
        std::function<void(frmPic&)> change;
    };
    // Each entry spoils a single property, so a case that wrongly passes points to the check that
    // failed. The moved corner goes from -44 to -43.999, a shift that float still resolves at this
    // magnitude.
    const Case cases[] = {
        {"plain picture", [](frmPic& p) { p.Pictype = 0; }},
        {"four-corner picture", [](frmPic& p) { p.Pictype = 2; }},
        {"corner moved", [](frmPic& p) { p.lon1 += 0.001f; }},
        {"stereo source", [](frmPic& p) { p.Source = "Stereo serra"; }},
        {"world map", [](frmPic& p) { p.Source = WorldMapTitle(); }},
        {"two pixels wider", [](frmPic& p) { p.Picture1->SetPictureSize(63, 41); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scope for each case sets CurrentPicture to null and drops earlier prompts, on
        // which the checks below rely.
        FindScope s;
        frmPic* bad = s.Picture(c.change);
        EXPECT_FALSE(IsMapPictureOfMap(bad));
        // The answer must be queued before the call, because the question is asked and answered
        // inside it.
        ScriptedUi().msgAnswers = {mb::No};
        EXPECT_FALSE(FindMapPicture());
        EXPECT_EQ(CurrentPicture.data(), nullptr);
        ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
        EXPECT_EQ(LangToUtf8(ScriptedUi().prompts[0].text), "Nenhuma imagem 2D válida\r\nCompor uma ?");
        EXPECT_EQ(ScriptedUi().prompts[0].flags, mb::Question | mb::YesNo);
    }
    // Of two open pictures only the second qualifies, so an unsuitable one must not end the
    // search, nor lead to the question.
    FindScope s;
    s.Picture([](frmPic& p) { p.Pictype = 0; });
    frmPic* good = s.Picture();
    EXPECT_TRUE(FindMapPicture());
    EXPECT_EQ(CurrentPicture.data(), good);  // the first open one that qualifies
}

TEST(FindMapPicture, YesComposesANewMapPicture) {
    FindScope s;
    // No picture is open here, so the search has to fall through to the question.
    ScriptedUi().msgAnswers = {mb::Yes};
    EXPECT_TRUE(FindMapPicture());
    ASSERT_NE(CurrentPicture.data(), nullptr);
    EXPECT_TRUE(IsMapPictureOfMap(CurrentPicture.data()));
    // The flag was false at the start and composing must not leave it set, or later drawing would
    // be affected.
    EXPECT_FALSE(DrawToNewPicture);
    EXPECT_EQ(BusyState, 0);
}

}  // namespace
}  // namespace vantrel
