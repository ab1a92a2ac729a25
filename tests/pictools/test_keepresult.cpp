// The keep decision after a drawing into a picture: silent keep, no task, each of the four
// choices (with the question asked through a scripted chooser), and the new picture's copy of the
// georeference and signal layer.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "pictures/siglayer.h"
#include "scriptedkeep.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"

namespace vantrel {
namespace {

constexpr uint32_t kRed = 0x0000FF, kWhite = 0xFFFFFF;

// A white 80 x 60 map picture whose bitmap is made, with a red square drawn on its box only, and a
// task running.
struct KeepScope {
    test::PictureEnv env;
    test::ScriptedKeep chooser;
    frmPic* pic = nullptr;
    KeepScope() {
        pic = OpenPicture("", 1, false);
        pic->Source = "serra.map";
        pic->lon1 = pic->lon4 = -44;
        pic->lon2 = pic->lon3 = -43;
        pic->lat1 = pic->lat2 = -22;
        pic->lat3 = pic->lat4 = -23;
        pic->Picture1->SetPictureSize(80, 60);
        pic->Picture1->image().fill(Qt::white);
        pic->PicSet();
        pic->PicIsNew = false;
        pic->Picture1->Line(10, 10, 30, 30, kRed, lineflag::BoxFilled);
        CurrentPicture = pic;
        KeepSilently = false;
        KeepMode = 0;
        BusyState = 11;
    }
    ~KeepScope() {
        KeepSilently = false;
        KeepMode = 0;
        BusyState = 0;
    }
    static uint32_t DibAt(frmPic& w, int x, int y) {
        return QRgbToVbColor(BitmapToImage(w.dib).pixel(x, y)) & 0xFFFFFF;
    }
    uint32_t BoxAt(frmPic& w, int x, int y) const { return static_cast<uint32_t>(w.Picture1->Point(x, y)) & 0xFFFFFF; }
};

TEST(KeepResult, SilentKeepAsksNothingAndKeepsInThePicture) {
    KeepScope s;
    KeepSilently = true;
    KeepMode = 2;  // the stored choice does not count
    EXPECT_TRUE(KeepResult(*s.pic->Picture1, L("cobertura")));
    EXPECT_TRUE(s.chooser.questions.empty());
    EXPECT_FALSE(KeepSilently);
    EXPECT_EQ(KeepScope::DibAt(*s.pic, 20, 20), kRed);
    EXPECT_TRUE(s.pic->PicIsNew);
    EXPECT_EQ(BusyState, 11);
}

TEST(KeepResult, WithoutATaskNothingIsAskedOrCommitted) {
    KeepScope s;
    BusyState = 0;
    KeepSilently = true;
    EXPECT_FALSE(KeepResult(*s.pic->Picture1, L("cobertura")));
    EXPECT_TRUE(s.chooser.questions.empty());
    EXPECT_FALSE(KeepSilently);
    EXPECT_EQ(s.BoxAt(*s.pic, 20, 20), kRed);               // still on screen
    EXPECT_EQ(KeepScope::DibAt(*s.pic, 20, 20), kWhite);     // not in the bitmap
    EXPECT_FALSE(s.pic->PicIsNew);
    EXPECT_EQ(BusyState, 0);
}

TEST(KeepResult, EachChoiceActsOnTheSourcePicture) {
    struct Case {
        const char* what;
        int16_t choice;
        bool result;
        uint32_t box, dib;
        bool changed;
    };
    const Case cases[] = {
        {"keep in the picture", 0, true, kRed, kRed, true},
        {"keep volatile: on screen only", 2, false, kRed, kWhite, false},
        {"discard", 3, false, kWhite, kWhite, false},
        {"a stored value outside 0..3 discards", 7, false, kWhite, kWhite, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeepScope s;
        s.chooser.answer = c.choice;
        BusyState = 14;
        EXPECT_EQ(KeepResult(*s.pic->Picture1, L("anéis")), c.result);
        ASSERT_EQ(s.chooser.questions.size(), 1u);
        EXPECT_EQ(s.chooser.questions[0], L("Manter anéis na imagem ?"));
        EXPECT_EQ(s.BoxAt(*s.pic, 20, 20), c.box);
        EXPECT_EQ(KeepScope::DibAt(*s.pic, 20, 20), c.dib);
        EXPECT_EQ(s.pic->PicIsNew, c.changed);
        EXPECT_EQ(BusyState, 14);
        EXPECT_EQ(CurrentPicture.data(), s.pic);
    }
}

TEST(KeepResult, NewPictureTakesTheDrawingGeoreferenceAndSignalLayer) {
    KeepScope s;
    s.pic->DimSig(7, 5, 10);
    s.pic->Sig.SigHeader.SigUnit = 1;
    s.pic->Sig.SigHeader.SigRefGain = 12.5f;
    s.pic->Sig.SigGrid.At(2, 3) = 420;
    s.chooser.answer = 1;
    const size_t windows = PictureWindows().size();
    EXPECT_FALSE(KeepResult(*s.pic->Picture1, L("cobertura")));
    EXPECT_EQ(s.chooser.questions.at(0), L("Manter cobertura na imagem ?"));
    ASSERT_EQ(PictureWindows().size(), windows + 1);
    frmPic* made = CurrentPicture.data();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made, s.pic);
    // The new window has the drawing, in its bitmap and on screen.
    EXPECT_EQ(KeepScope::DibAt(*made, 20, 20), kRed);
    EXPECT_EQ(s.BoxAt(*made, 20, 20), kRed);
    EXPECT_EQ(KeepScope::DibAt(*made, 50, 50), kWhite);
    EXPECT_TRUE(made->PicIsNew);
    // The same georeference and source.
    EXPECT_EQ(made->Pictype, 1);
    EXPECT_EQ(made->Source, "serra.map");
    EXPECT_EQ(made->lon2, -43.0f);
    EXPECT_EQ(made->lat4, -23.0f);
    // The same signal layer, header included.
    EXPECT_EQ(made->Sig.SigGrid, s.pic->Sig.SigGrid);
    EXPECT_EQ(made->Sig.SigGrid.At(2, 3), 420);
    EXPECT_EQ(made->Sig.SigHeader.SigCellSize, 10);
    EXPECT_EQ(made->Sig.SigHeader.SigRefGain, 12.5f);
    EXPECT_EQ(made->CurSig(25, 35), s.pic->CurSig(25, 35));
    // The source shows its former picture.
    EXPECT_EQ(s.BoxAt(*s.pic, 20, 20), kWhite);
    EXPECT_EQ(KeepScope::DibAt(*s.pic, 20, 20), kWhite);
    EXPECT_FALSE(s.pic->PicIsNew);
    EXPECT_EQ(BusyState, 11);
}

TEST(KeepResult, NewPictureWithoutSignalLayerHasNone) {
    KeepScope s;
    s.chooser.answer = 1;
    KeepResult(*s.pic->Picture1, L("grade"));
    frmPic* made = CurrentPicture.data();
    ASSERT_NE(made, s.pic);
    EXPECT_LE(made->Sig.SigHeader.SigCellSize, 0);
}

}  // namespace
}  // namespace vantrel
