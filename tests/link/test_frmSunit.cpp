// The S-meter scale dialog: the preset found from the stored scale, "Personalizar" from a relative
// scale, the IARU preview, relative mode, stored values outside the box ranges, OK and Cancel.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <limits>
#include <string>

#include "core/text.h"
#include "link/frmSunit.h"
#include "link/smeter.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/picturebox.h"

using namespace vantrel;

namespace {

// Puts one S-meter scale into the four shared globals for the length of a scope. The dialog takes
// its starting state from these globals, so a Scale has to be declared before its frmSunit.
// Declared in that order, it also outlives the dialog. The destructor writes the fixed scale 0, 6,
// 0, 3 and not the values found on entry, so a later test starts from that scale.
struct Scale {
    Scale(float a, float b, float c, float d) {
        SUnitRefLow = a;
        SUnitStepLow = b;
        SUnitRefHigh = c;
        SUnitStepHigh = d;
    }
    ~Scale() {
        SUnitRefLow = 0;
        SUnitStepLow = 6;
        SUnitRefHigh = 0;
        SUnitStepHigh = 3;
    }
};

// Converts to UTF-8 because the expected captions, such as "Nível S9 (µV)", are UTF-8 literals.
std::string Text(QLabel* l) { return LangToUtf8(FromQ(l->text())); }
std::string Box(QLineEdit* b) { return FromQ(b->text()); }
bool IsRed(QLineEdit* b) { return b->palette().color(QPalette::Text) == QColor(255, 0, 0); }
// Gives the index of the first checked button, or -1 when none is checked, which matches no
// expected preset or mode.
int Chosen(const ControlArray<QRadioButton>& options, int count) {
    for (int i = 0; i < count; ++i)
        if (options(i)->isChecked()) return i;
    return -1;
}

}  // namespace

TEST(FrmSunit, StoredScaleChoosesItsPreset) {
    struct Case {
        const char* what;
        float a, b, c, d;
        // Preset 0 is the program's own scale, 1 the IARU one and 2 a custom one; mode 0 is
        // relative and 1 absolute. Only preset 2 leaves the boxes and the mode open to editing.
        int preset, mode;
        bool editable;
    } cases[] = {
        {"the program's own", 0, 6, 0, 3, 0, 0, false},
        {"IARU Region 1", 50.06f, 6, 5.01f, 6, 1, 1, false},
        {"a custom relative one", 0, 6, 0, 6, 2, 0, true},
        {"a custom absolute one", 40, 5, 4, 5, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Scale s(c.a, c.b, c.c, c.d);
        frmSunit d;
        EXPECT_EQ(Chosen(d.Option2, 3), c.preset);
        EXPECT_EQ(Chosen(d.Option1, 2), c.mode);
        EXPECT_EQ(d.Text1(2)->isEnabled(), c.editable);
        EXPECT_EQ(d.Option1(1)->isEnabled(), c.editable);
        // isHidden tells the box's own state; isVisible would be false in every case, as this
        // dialog is never shown.
        EXPECT_EQ(d.Text1(1)->isHidden(), c.mode == 0);
    }
    EXPECT_EQ(SUnitPreset(50.06f, 6, 5.01f, 6), 1);
    // Floats near 50 lie about 0.000004 apart, so the extra 0.0000001 rounds away and the preset
    // still matches, while 50.07 is a different value and counts as custom.
    EXPECT_EQ(SUnitPreset(50.0600001f, 6, 5.01f, 6), 1) << "the same 32-bit value";
    EXPECT_EQ(SUnitPreset(50.07f, 6, 5.01f, 6), 2);
}

TEST(FrmSunit, CustomFromARelativeScaleAndTheIaruPreview) {
    const Scale s(0, 6, 0, 6);
    frmSunit d;
    d.show();
    EXPECT_EQ(LangToUtf8(FromQ(d.windowTitle())), "Opções S-Unit");
    EXPECT_EQ(Text(d.Label2), "Nível S9 (µV)");
    EXPECT_EQ(Text(d.Label3), "Nível S9 (µV)");
    // Relative: the hidden S9 boxes hold 50.06 and 5.01; the preview shows no values.
    EXPECT_TRUE(d.Text1(1)->isHidden());
    EXPECT_EQ(Box(d.Text1(1)), "50.06");
    EXPECT_EQ(Box(d.Text1(3)), "5.01");
    EXPECT_EQ(Box(d.Text1(4)), "6");
    for (int k : {1, 9, 13, 21, 33}) EXPECT_EQ(Text(d.Label5(k)), "") << k;
    d.Picture1->screenImage(true).save(QString::fromStdString(test::ArtifactDir() + "/frmSunit_custom.png"));
    d.grab().save(QString::fromStdString(test::ArtifactDir() + "/frmSunit_custom_window.png"));
    d.Option1(1)->click();
    EXPECT_FALSE(d.Text1(1)->isHidden());
    EXPECT_EQ(Text(d.Label5(13)), "< 30MHz");
    EXPECT_EQ(Text(d.Label5(33)), ">= 30MHz");

    // OK in relative mode stores 0 for both S9 levels whatever the boxes hold.
    d.Option1(0)->click();
    // Only the low step is edited, so OK must store 5 for it and keep 6 for the high one.
    SetText(d.Text1(2), std::string("5"));
    d.Command1->click();
    EXPECT_EQ(SUnitRefLow, 0);
    EXPECT_EQ(SUnitRefHigh, 0);
    EXPECT_EQ(SUnitStepLow, 5);
    EXPECT_EQ(SUnitStepHigh, 6);
}

TEST(FrmSunit, IaruPreviewValues) {
    const Scale s(50.06f, 6, 5.01f, 6);
    frmSunit d;
    d.show();
    EXPECT_EQ(Text(d.Label5(9)), "50.06");
    // Each S-unit below S9 is one 6 dB step: 50.06 / 10^(6/20) = 25.09. Above S9 the labels go up
    // by 10 dB: 50.06 x 10^(10/20) = 158.3 at label 10, and 30 dB gives 1583 at label 12.
    EXPECT_EQ(Text(d.Label5(8)), "25.09");
    EXPECT_EQ(Text(d.Label5(10)), "158.3");
    EXPECT_EQ(Text(d.Label5(12)), "1583");
    EXPECT_EQ(Text(d.Label5(29)), "5.01");
    // Labels 1..12 centred on x = k: S9 stands right of S8.
    EXPECT_GT(d.Label5(9)->geometry().center().x(), d.Label5(8)->geometry().center().x());
    EXPECT_LE(d.Label5(13)->geometry().right(), d.Picture1->width());
    const QImage shot = d.grab().toImage();
    shot.save(QString::fromStdString(test::ArtifactDir() + "/frmSunit_iaru.png"));
    // The S9 box of the preview is green, the S9+10 box red.
    const QImage scale = d.Picture1->screenImage(false);
    // Turns scale coordinates into a pixel: x runs from 0.3 to 14.0 across the width and y from 0
    // to 8 down the height. For x = 9 that is 8.7 / 13.7, about 0.635 of the width; x = 9.5 falls
    // in the white gap between two boxes.
    const auto at = [&](double x, double y) {
        return scale.pixelColor(static_cast<int>((x - 0.3) / 13.7 * scale.width()), static_cast<int>(y / 8 * scale.height()));
    };
    EXPECT_EQ(at(9, 3), QColor(0, 255, 0));
    EXPECT_EQ(at(10, 3), QColor(255, 0, 0));
    EXPECT_EQ(at(9.5, 3), QColor(255, 255, 255));
    // Cancel changes nothing.
    d.Command2->click();
    EXPECT_EQ(SUnitRefLow, 50.06f);

    // Replaces the values set by s while s is still alive; both destructors later write the same
    // scale, so their order does not matter.
    const Scale own(0, 6, 0, 3);
    frmSunit o;
    o.show();
    o.grab().save(QString::fromStdString(test::ArtifactDir() + "/frmSunit_own.png"));
    EXPECT_EQ(Text(o.Label5(9)), "");
}

TEST(FrmSunit, StoredValuesOutsideTheRangesShowClampedAndRed) {
    // Both levels lie outside their boxes' range: 60000 is cut to 50000 and -3 raised to 0.005.
    // The NaN fails any "above 0" comparison, which also discards the low step of 25.
    const Scale s(60000, 25, -3, std::numeric_limits<float>::quiet_NaN());
    frmSunit d;
    EXPECT_EQ(Chosen(d.Option2, 3), 2);
    EXPECT_EQ(Chosen(d.Option1, 2), 1) << "both S9 levels differ from 0";
    EXPECT_EQ(Box(d.Text1(1)), "50000");
    EXPECT_TRUE(IsRed(d.Text1(1)));
    EXPECT_EQ(Box(d.Text1(3)), "0.005");
    EXPECT_TRUE(IsRed(d.Text1(3)));
    // A step that is no number: the steps are not both above 0, so 6 and 3 are proposed.
    EXPECT_EQ(Box(d.Text1(2)), "6");
    EXPECT_FALSE(IsRed(d.Text1(2)));
    SetText(d.Text1(4), std::string("abc"));
    EXPECT_TRUE(IsRed(d.Text1(4)) || Box(d.Text1(4)) == "abc");
    // OK stores what the boxes were clamped to, not the values the dialog was opened with.
    d.Command1->click();
    EXPECT_EQ(SUnitRefLow, 50000);
    EXPECT_EQ(SUnitRefHigh, 0.005f);
    EXPECT_EQ(SUnitStepLow, 6);
    EXPECT_FLOAT_EQ(SUnitStepHigh, 0.1f) << "not a number counts 0, clamped to the lower bound";
}
