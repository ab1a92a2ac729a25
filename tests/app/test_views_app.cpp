// The views from a unit in the running program on the shipped sample: the link window's Observe
// draws at once (the sample picture is the map's own, nothing to compose), and the big view window
// opens at its picture's size within the document area, the rest of the picture behind its scroll
// bars; a 3D picture's new window likewise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include <string>

#include "app/vnwbra/startup.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/settings.h"
#include "link/frmLink.h"
#include "mainwindow/frmMain.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "runningprogram.h"
#include "toolkit/appsetup.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"
#include "view3d/mappicture.h"
#include "view3d/render3d.h"
#include "view3d/view3d.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// The program started as `vnwbra` with no argument on a private copy of the sample network.
class SampleViews : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = std::string(VANTREL_BIN_DIR) + "/";
        if (test::HasPortableSettings(bin_)) GTEST_SKIP() << "portable settings in the program folder";
        cwd_ = QDir::currentPath();
        test::PrepareProgramStart(bin_);
        static int run = 0;
        folder_ = test::TempDir() + "/Área de Trabalho/vistas" + std::to_string(++run) + "/";
        ASSERT_TRUE(test::CopySamples(bin_, folder_));
        IniPath.clear();
        SaveSettingValue("LastProject", folder_ + "sample.net");
        ScriptedUi().Clear();
        PrepareApplication(*qApp);
        StartupSeams seams = DefaultStartupSeams();
        seams.pause = [](double) { DoEvents(); };
        main_ = StartUp("", seams).mainWindow;
        ASSERT_NE(main_, nullptr);
        // Any question from here on is answered No: a compose question would end the view.
        ScriptedUi().Clear();
        ScriptedUi().msgAnswers = {mb::No, mb::No, mb::No};
    }
    void TearDown() override {
        ScriptedUi().Clear();
        test::CloseRunningProgram(main_, cwd_);
    }
    int Questions() const {
        int n = 0;
        for (const auto& p : ScriptedUi().prompts) n += p.kind == "msgbox";
        return n;
    }
    std::string bin_, folder_;
    QString cwd_;
    QPointer<frmMain> main_;
};

bool IsSkyOrBeyond(uint32_t p) { return p == 0xA6CAF0u || p == 0x146414u; }

// A window that shows its whole picture, or a scroll bar for each side that does not fit, and
// that takes no more room than its picture needs; the grab shows the picture's own pixels at
// the top left.
void ExpectShowsItsPicture(frmPic& w, const std::string& shot) {
    QApplication::processEvents();
    const QImage seen = test::GrabAndSave(w, shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(seen.isNull());
    const QImage& picture = w.Picture1->image();
    const bool wide = picture.width() > w.width(), tall = picture.height() > w.height();
    // Each side either holds the picture beside the other side's scroll bar, or scrolls.
    const int barW = w.VScroll1->isVisible() ? kScrollBarThickness : 0, barH = w.HScroll1->isVisible() ? kScrollBarThickness : 0;
    EXPECT_TRUE(picture.width() <= w.width() - barW || w.HScroll1->isVisible());
    EXPECT_TRUE(picture.height() <= w.height() - barH || w.VScroll1->isVisible());
    QMdiSubWindow* sub = w.SubWindow();
    ASSERT_NE(sub, nullptr);
    const QRect room = sub->mdiArea()->viewport()->rect();
    // Not the small default box: the frame fills the room on each side the picture overflows,
    // holds the picture on each side it does not, and lies wholly inside the room.
    if (wide) EXPECT_EQ(sub->width(), room.width());
    else EXPECT_GE(w.width(), picture.width());
    if (tall) EXPECT_EQ(sub->height(), room.height());
    else EXPECT_GE(w.height(), picture.height());
    EXPECT_TRUE(room.contains(sub->geometry())) << "inside the document area";
    // The part of the picture in view (scrolled or not) is what the grab shows there.
    const QPoint at = w.Picture1->mapTo(&w, QPoint(0, 0));
    const int x0 = std::max(0, -at.x()), x1 = std::min(picture.width(), std::min(seen.width(), w.width() - barW) - at.x());
    const int y0 = std::max(0, -at.y()), y1 = std::min(picture.height(), std::min(seen.height(), w.height() - barH) - at.y());
    ASSERT_GT(x1 - x0, 100);
    ASSERT_GT(y1 - y0, 100);
    int differ = 0;
    for (int y = y0; y < y1; y += 3)
        for (int x = x0; x < x1; x += 3)
            differ += (seen.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
}

// The link window's Observe at 20 degrees on the sample: the view in the window's own picture,
// no question asked, sky above and the map's ground below in the grab.
TEST_F(SampleViews, ObserveOnTheSampleDrawsTheViewWithoutAskingToCompose) {
    ASSERT_TRUE(FindMapPicture()) << "the sample picture is a map picture of the sample map";
    EXPECT_EQ(Questions(), 0);
    frmLink* link = ShowLinkWindowFor(1, 2);
    ASSERT_NE(link, nullptr);
    QApplication::processEvents();
    const QImage before = link->Picture1->image().copy();
    link->menu21_Click(3);
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(Questions(), 0) << "no compose question";
    const QImage& view = link->Picture1->image();
    EXPECT_NE(view, before);
    const QImage seen = test::GrabAndSave(*link, "app_views_observe_sample.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(seen.isNull());
    const QPoint at = link->Picture1->mapTo(link, QPoint(0, 0));
    EXPECT_TRUE(IsSkyOrBeyond(seen.pixel(at + QPoint(3, 3)) & 0xFFFFFF));
    int ground = 0;
    for (int x = 2; x < view.width() - 2; x += 4)
        ground += !IsSkyOrBeyond(seen.pixel(at + QPoint(x, view.height() - 3)) & 0xFFFFFF);
    EXPECT_GT(ground, view.width() / 8) << "the map's ground below";
}

// "Janela Grande": a new view window the size of its picture within the document area, the
// rest behind scroll bars; the same for a new 3D picture, small and large.
TEST_F(SampleViews, TheBigViewAndA3DPictureOpenAtTheirPicturesSize) {
    frmLink* link = ShowLinkWindowFor(1, 2);
    ASSERT_NE(link, nullptr);
    QApplication::processEvents();
    const size_t before = PictureWindows().size();
    link->menu21_Click(6);
    QApplication::processEvents();
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(Questions(), 0) << "no compose question";
    ASSERT_EQ(PictureWindows().size(), before + 1);
    frmPic* big = PictureWindows().back();
    ASSERT_EQ(big->Pictype, pictype::UnitView);
    ASSERT_NE(big->dib, nullptr);
    ExpectShowsItsPicture(*big, "app_views_big_window.png");

    for (QSize size : {QSize(300, 220), QSize(2000, 1500)}) {
        SCOPED_TRACE(size.width());
        ASSERT_TRUE(FindMapPicture());
        Set3DParams(false);
        View3D.width = static_cast<int16_t>(size.width());
        View3D.height = static_cast<int16_t>(size.height());
        View3D.ofx = size.width() / 2.0f;
        View3D.ofy = size.height() / 2.0f;
        New3DPicture = true;
        Draw3DPicture();
        frmPic* pic = PictureWindows().back();
        ASSERT_EQ(pic->Pictype, pictype::View3D);
        ASSERT_EQ(pic->Picture1->image().size(), size);
        ExpectShowsItsPicture(*pic, "app_views_3d_" + std::to_string(size.width()) + ".png");
    }
}

}  // namespace
}  // namespace vantrel
