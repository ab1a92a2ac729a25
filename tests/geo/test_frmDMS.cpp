// The coordinate entry window: the three forms kept in step, the locator subsquare centre, grid
// texts that do not parse, boxes that hold no number, the hemisphere buttons, OK and Cancel.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <string>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "geo/frmDMS.h"
#include "toolkit/modalrunner.h"
#include "geo/grids.h"
#include "geo/postext.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// The grid system is global state shared by the tests. This guard selects one for the length of a
// test and puts the former one back, also when an ASSERT leaves early; otherwise the choice would
// leak into the next test.
struct GridScope {
    // The former name is copied in the initializer, before the body changes the selection.
    explicit GridScope(const char* name) : saved(GridName) { SelectGridSystem(std::string(name)); }
    ~GridScope() { SelectGridSystem(saved); }
    std::string saved;
};

std::string Box(QLineEdit* b) { return FromQ(b->text()); }
bool IsRed(QLineEdit* b) { return b->palette().color(QPalette::Text) == QColor(255, 0, 0); }

}  // namespace

// Worked through for GG87JC: longitude 6 * 20 + 8 * 2 + 9.5 / 12 - 180 = -43.208333, which is
// 43°12'30" west; latitude 6 * 10 + 7 + 2.5 / 24 - 90 = -22.895833, which is 22°53'45" south. The
// half steps move from the subsquare's corner to its centre.
TEST(FrmDMS, LocatorGivesTheSubsquareCentre) {
    const GridScope grid("QRA");
    frmDMS w(0, 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Coordenadas"));
    SetText(w.Text2, std::string("gg87jc"));
    EXPECT_EQ(Box(w.Text1(0)), "043");
    EXPECT_EQ(Box(w.Text1(1)), "12");
    EXPECT_EQ(Box(w.Text1(2)), "30.0");
    EXPECT_EQ(FromQ(w.Command1->text()), WestLetter);
    EXPECT_EQ(Box(w.Text1(3)), "22");
    EXPECT_EQ(Box(w.Text1(4)), "53");
    EXPECT_EQ(Box(w.Text1(5)), "45.0");
    EXPECT_EQ(FromQ(w.Command2->text()), SouthLetter);
    EXPECT_NEAR(w.lon, -43.208333, 1e-5);
    EXPECT_NEAR(w.lat, -22.895833, 1e-5);
    EXPECT_EQ(Box(w.Text2), "gg87jc") << "the typed text stays as typed";
    // Near 43 neighbouring 32-bit values lie about 3.8e-6 apart, so the tolerance is just over
    // half a step.
    EXPECT_NEAR(ParseLocaleNumber(Box(w.Text3(0))), -43.208333, 2e-6) << "six decimals of the 32-bit value";

    // Four characters: the south-west subsquare (AA) of the square.
    SetText(w.Text2, std::string("GG87"));
    // 68 is 6 * 10 + 8, the count of two-degree squares east of -180, and 0.5 / 24 is the middle
    // of the first subsquare. The result is about -43.95833.
    EXPECT_NEAR(w.lon, (0.5 / 24 + 68) * 2 - 180, 1e-5);
    EXPECT_NEAR(w.lat, 0.5 / 24 + 67 - 90, 1e-5);
    EXPECT_FALSE(IsRed(w.Text2)) << "no colouring for locators";
}

// A half-typed reference must not disturb the position or the other boxes, nor be overwritten
// itself, so that typing can go on. The former texts are kept for comparison after the failed
// edit.
TEST(FrmDMS, GridTextThatDoesNotParseOnlyTurnsRed) {
    const GridScope grid("UTM");
    frmDMS w(-46.5f, -23.5f);
    const std::string dmsLon = Box(w.Text1(0)), dec = Box(w.Text3(0)), decLat = Box(w.Text3(1));
    SetText(w.Text2, std::string("23 E684"));
    EXPECT_TRUE(IsRed(w.Text2));
    EXPECT_FLOAT_EQ(w.lon, -46.5f);
    EXPECT_FLOAT_EQ(w.lat, -23.5f);
    EXPECT_EQ(Box(w.Text1(0)), dmsLon);
    EXPECT_EQ(Box(w.Text3(0)), dec);
    EXPECT_EQ(Box(w.Text3(1)), decLat);
    EXPECT_EQ(Box(w.Text2), "23 E684");

    // A complete reference is taken and the box turns black again.
    SetText(w.Text2, GridText(-45.2, -22.9));
    // The reference comes from GridText, so this also checks that the window reads back what the
    // program writes.
    EXPECT_FALSE(IsRed(w.Text2));
    EXPECT_NEAR(w.lon, -45.2, 1e-4);
    EXPECT_NEAR(w.lat, -22.9, 1e-4);
}

TEST(FrmDMS, BoxesWithoutAFiniteNumberLeaveThePosition) {
    const GridScope grid("UTM");
    struct Case {
        const char* what;
        int dmsBox;    // Text1 index, or -1
        int decBox;    // Text3 index, or -1
        const char* text;
    } cases[] = {
        {"degrees letters", 0, -1, "abc"},     {"minutes letters", 1, -1, "x"},
        {"seconds overflow", 2, -1, "1e999"},  {"latitude nan", 3, -1, "nan"},
        {"decimal overflow", -1, 0, "1e999"},  {"decimal nan", -1, 1, "nan"},
        {"decimal letters", -1, 0, "leste"},   {"decimal infinity", -1, 1, "inf"},
    };
    // Each row opens a new window, so a position spoiled by one text cannot hide behind or cause
    // the failure of another. The row's index that is not -1 picks the box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmDMS w(12.25f, -33.5f);
        QLineEdit* box = c.dmsBox >= 0 ? w.Text1(c.dmsBox) : w.Text3(c.decBox);
        SetText(box, std::string(c.text));
        EXPECT_FLOAT_EQ(w.lon, 12.25f);
        EXPECT_FLOAT_EQ(w.lat, -33.5f);
    }
    // A readable edit after them is taken, clamped.
    frmDMS w(12.25f, -33.5f);
    // Out-of-range numbers are handled differently from unreadable ones: they change the position,
    // to the nearest limit.
    SetText(w.Text3(0), std::string("250"));
    EXPECT_FLOAT_EQ(w.lon, 180.0f);
    SetText(w.Text1(3), std::string("95"));
    EXPECT_FLOAT_EQ(w.lat, -90.0f) << "clamped, then the south letter negates";
}

// The start values are exact in 32 bits, so mirroring must give exactly the opposite sign and the
// text "-30.5". The letter, decimal box and grid box all have to follow one click; two clicks on
// the latitude button bring back the first value.
TEST(FrmDMS, HemisphereButtonMirrorsThePosition) {
    const GridScope grid("UTM");
    frmDMS w(30.5f, 10.25f);
    EXPECT_EQ(FromQ(w.Command1->text()), EastLetter);
    const std::string eastGrid = Box(w.Text2);
    w.Command1->click();
    EXPECT_EQ(FromQ(w.Command1->text()), WestLetter);
    EXPECT_FLOAT_EQ(w.lon, -30.5f);
    EXPECT_EQ(Box(w.Text3(0)), "-30.5");
    EXPECT_NE(Box(w.Text2), eastGrid);
    EXPECT_EQ(Box(w.Text2), GridText(-30.5, 10.25));
    w.Command2->click();
    EXPECT_FLOAT_EQ(w.lat, -10.25f);
    w.Command2->click();
    EXPECT_FLOAT_EQ(w.lat, 10.25f);
}

// The modal runner stands in for the dialog's own event loop: it gets the window that
// EnterCoordinates opens, edits it, closes it and returns its result. The cast holds only while
// EnterCoordinates opens a frmDMS. lon and lat carry over from one call to the next, so their
// values 1 and 2 show that a refused dialog wrote nothing.
TEST(FrmDMS, OkHandsThePositionBackCancelAndEscDoNot) {
    const GridScope grid("UTM");
    float lon = 1, lat = 2;
    SetModalRunner([](QDialog& d) {
        auto& w = static_cast<frmDMS&>(d);
        SetText(w.Text3(0), std::string("-47.25"));
        // The longitude has already been edited when Cancel is pressed, so the test shows that
        // edits stay inside the window until it is accepted.
        w.Command4->click();
        return d.result();
    });
    EXPECT_FALSE(EnterCoordinates(nullptr, lon, lat));
    EXPECT_EQ(lon, 1);
    EXPECT_EQ(lat, 2);

    SetModalRunner([](QDialog& d) {
        auto& w = static_cast<frmDMS&>(d);
        SetText(w.Text3(0), std::string("-47.25"));
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);
        return d.result();
    });
    EXPECT_FALSE(EnterCoordinates(nullptr, lon, lat));
    EXPECT_EQ(lon, 1);

    SetModalRunner([](QDialog& d) {
        auto& w = static_cast<frmDMS&>(d);
        SetText(w.Text3(0), std::string("-47.25"));
        SetText(w.Text3(1), std::string("-15.5"));
        w.show();
        // Return pressed inside a box must accept the dialog without a click on OK, and both
        // edited values then reach the caller.
        QTest::keyClick(w.Text3(1), Qt::Key_Return);
        return d.result();
    });
    EXPECT_TRUE(EnterCoordinates(nullptr, lon, lat));
    EXPECT_FLOAT_EQ(lon, -47.25f);
    EXPECT_FLOAT_EQ(lat, -15.5f);
    // The lambda would otherwise stay installed and drive dialogs opened by later tests.
    SetModalRunner(nullptr);
}

TEST(FrmDMS, Screenshot) {
    const GridScope grid("QRA");
    frmDMS w(-43.2f, -22.9f);
    w.show();
    SetText(w.Text2, std::string("GG87JC"));
    const QImage shot = w.grab().toImage();
    // ASSERT rather than EXPECT, since the pixel scan below needs a real image.
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString(test::ArtifactDir() + "/frmDMS.png")));
    // The OK button stands at the upper right; the degrees box of the longitude shows 043.
    EXPECT_GT(w.Command3->x(), w.Text1(2)->x());
    EXPECT_EQ(Box(w.Text1(0)), "043");
    // Something is drawn inside the grid box (its text).
    const QRect r = w.Text2->geometry();
    bool dark = false;
    // Two pixels are taken off each side so that the box's frame does not count as text, and the
    // clip to the image keeps pixel() within bounds.
    const QRect inside = r.adjusted(2, 2, -2, -2).intersected(shot.rect());
    for (int x = inside.left(); x <= inside.right() && !dark; ++x)
        for (int y = inside.top(); y <= inside.bottom() && !dark; ++y) dark = qGray(shot.pixel(x, y)) < 160;
    EXPECT_TRUE(dark);
}

TEST(FrmDMS, DecimalBoxesShowTheShortestTextOfTheSameValue) {
    const GridScope grid("UTM");
    // Degrees, minutes and seconds typed: the decimal box shows the fewest decimals (at most 6)
    // that read back as the very same 32-bit value; a value that needs more shows 6.
    const struct {
        const char* what;
        std::string deg, min, sec;
        std::string shown;
        bool exact;
    } cases[] = {
        {"43°12'00\"", "43", "12", "0", "43.2", true},
        {"whole degrees", "47", "0", "0", "47", true},
        {"a quarter", "22", "15", "0", "22.25", true},
        {"a third of a degree", "22", "20", "0", "22.333334", true},
        {"one second needs more than 6 decimals", "0", "0", "1", "0.000278", false},
    };
    // Near 22.33 the 32-bit values are about 1.9e-6 apart, and the one nearest to 22 + 20 / 60 is
    // about 22.33333397. That is why the third of a degree shows 22.333334 and not 22.333333. One
    // second is 0.00027778 degrees; at six decimals it becomes 0.000278, which is a different
    // value, so that row skips the read-back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frmDMS w(0, 0);
        SetText(w.Text1(0), c.deg);
        SetText(w.Text1(1), c.min);
        SetText(w.Text1(2), c.sec);
        const std::string shown = Box(w.Text3(0));
        EXPECT_EQ(shown, c.shown);
        if (c.exact) {
            // The parsed number is narrowed first: 43.2 as a double differs from the 32-bit value
            // nearest to it.
            EXPECT_EQ(static_cast<float>(ParseLocaleNumber(shown)), w.lon) << "reads back as the same value";
        }
    }
    frmDMS west(-43.2f, -22.9f);
    EXPECT_EQ(Box(west.Text3(0)), "-43.2");
    EXPECT_EQ(Box(west.Text3(1)), "-22.9");
    // The result is the double nearest to the short decimal. Merely widening the 32-bit value
    // would give about -43.20000076 and fail this exact comparison.
    EXPECT_EQ(ShortestDecimalDegrees(-43.2f), -43.2);
}
