// The keep prompt window: its controls and place, the preselected choice on opening, clicks
// setting KeepMode, the close box acting as OK, and the modal prompt that KeepResult opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "pictools/frmKeep.h"
#include "pictools/keepresult.h"
#include "pictures/picopen.h"
#include "toolkit/screenunits.h"
#include "testsupport.h"

namespace vantrel {
namespace {

// The index of the checked option, which is also the KeepMode number it stands for, or -1 when
// none is checked.
int Checked(const frmKeep& f) {
    for (int i = 0; i < 4; ++i)
        if (f.Option1(i)->isChecked()) return i;
    return -1;
}

TEST(frmKeep, ControlsCaptionsAndSize) {
    KeepMode = 0;
    frmKeep f(nullptr, L("Manter cobertura na imagem ?"));
    EXPECT_EQ(FromQ(f.windowTitle()), L("Manter cobertura na imagem ?"));
    EXPECT_EQ(f.width(), static_cast<int>(TwipsToPixelsX(5220)));
    EXPECT_EQ(f.height(), static_cast<int>(TwipsToPixelsY(2235)));
    const char* captions[4] = {"Manter na imagem atual", "Manter em uma nova imagem", "Manter volátil", "Descartar"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(FromQ(f.Option1(i)->text()), L(captions[i]));
        // The options stand 480 twips apart, at 240, 720, 1200 and 1680; the pixel value is cut to
        // a whole number, as the window does.
        EXPECT_EQ(f.Option1(i)->y(), static_cast<int>(TwipsToPixelsY(240 + 480 * i)));
    }
    EXPECT_EQ(f.OKButton->text(), "OK");
    EXPECT_TRUE(f.OKButton->isDefault());
    EXPECT_TRUE(f.windowFlags() & Qt::Tool);

    f.show();
    QApplication::processEvents();
    const QImage shot = f.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(test::ArtifactDir() + "/pictools_frmKeep.png")));
    // Text was drawn: dark pixels where the option captions stand, none in the empty right margin.
    int dark = 0, darkMargin = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            // A grey value below 100 counts as dark. The margin is what lies both right of and
            // below the OK button, with two pixels left for its border.
            if (qGray(shot.pixel(x, y)) >= 100) continue;
            ++dark;
            if (x > f.OKButton->geometry().right() + 2 && y > f.OKButton->geometry().bottom() + 2) ++darkMargin;
        }
    EXPECT_GT(dark, 200);
    EXPECT_EQ(darkMargin, 0);
}

TEST(frmKeep, OpeningPreselectsTheLastChoiceButNeverDiscard) {
    struct Case {
        int16_t stored;
        int checked;
        int16_t after;
    };
    // A stored 3 opens on option 0 and KeepMode itself is set to 0. Numbers outside 0 to 3 check
    // no option and stay as they are.
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 0, 0}, {9, -1, 9}, {-1, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        KeepMode = c.stored;
        frmKeep f(nullptr, "?");
        EXPECT_EQ(Checked(f), c.checked);
        EXPECT_EQ(KeepMode, c.after);
    }
    // No scope restores KeepMode in these tests, so they put it back to 0 themselves.
    KeepMode = 0;
}

TEST(frmKeep, ClicksSetTheChoiceAndTheCloseBoxActsAsOk) {
    KeepMode = 0;
    frmKeep f(nullptr, "?");
    f.show();
    f.Option1(3)->click();
    EXPECT_EQ(KeepMode, 3);
    f.Option1(1)->click();
    EXPECT_EQ(KeepMode, 1);
    f.close();
    EXPECT_EQ(KeepMode, 1);
    // "Descartar" chosen, then the next prompt opens on "Manter na imagem atual".
    f.Option1(3)->click();
    frmKeep next(nullptr, "?");
    EXPECT_EQ(Checked(next), 0);
    EXPECT_EQ(KeepMode, 0);
}

TEST(frmKeep, KeepResultShowsItModallyByDefault) {
    test::PictureEnv env;
    // Without a chooser set, KeepResult has to open the real window instead of taking a scripted
    // answer.
    SetKeepChooser(nullptr);
    frmPic* pic = OpenPicture("", 1, false);
    pic->Picture1->SetPictureSize(40, 30);
    pic->Picture1->image().fill(Qt::white);
    pic->PicSet();
    KeepMode = 0;
    // An arbitrary busy state that must be found again after the prompt has closed.
    BusyState = 11;
    std::string caption;
    // KeepResult does not return until the window closes, so the clicks are queued beforehand and
    // run inside its event loop. If the modal window is not a frmKeep, the caption stays empty and
    // the check below fails.
    QTimer::singleShot(0, [&caption] {
        auto* f = qobject_cast<frmKeep*>(QApplication::activeModalWidget());
        if (!f) return;
        caption = FromQ(f->windowTitle());
        f->Option1(2)->click();
        f->OKButton->click();
    });
    // Option 2, "Manter volátil", makes KeepResult answer false.
    EXPECT_FALSE(KeepResult(*pic->Picture1, L("grade")));
    EXPECT_EQ(caption, L("Manter grade na imagem ?"));
    EXPECT_EQ(KeepMode, 2);
    EXPECT_EQ(BusyState, 11);
    BusyState = 0;
    KeepMode = 0;
}

}  // namespace
}  // namespace vantrel
