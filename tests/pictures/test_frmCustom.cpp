// The custom georeference dialog: the load of a rectangular and of a rotated picture, OK by each
// method, the calibration file, "Cursor" and "Modificar", and the refusals that leave the picture
// as it was (a pole as centre, a picture one pixel high, a size under 11 m, a closed picture).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/text.h"
#include "geo/frmDMS.h"
#include "toolkit/modalrunner.h"
#include "badsidefiles.h"
#include "pichost.h"
#include "picturetest.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmCustom.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A plain picture of w x h pixels with the given corners (upper-left, upper-right, lower-right,
// lower-left), with a little drawing.
frmPic* Picture(int w, int h, float lon1, float lat1, float lon2, float lat2, float lon3, float lat3, float lon4,
                float lat4) {
    frmPic* win = OpenPicture("", pictype::Plain, false);
    win->Picture1->SetPictureSize(w, h);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->Cls();
    win->PicSet();
    win->Pictype = pictype::Plain;
    win->lon1 = lon1, win->lat1 = lat1, win->lon2 = lon2, win->lat2 = lat2;
    win->lon3 = lon3, win->lat3 = lat3, win->lon4 = lon4, win->lat4 = lat4;
    win->Source = "Scanner";
    return win;
}

frmPic* NorthUp(int w, int h) { return Picture(w, h, 20, 10, 21.25f, 10, 21.25f, 9, 20, 9); }

std::string Box(QLineEdit* b) { return FromQ(b->text()); }
// The dialog marks a doubtful or refused value by the text colour in the box's palette, so that is
// what gets compared.
bool IsRed(QLineEdit* b) { return b->palette().color(QPalette::Text) == QColor(255, 0, 0); }

struct CustomEnv {
    PictureEnv pics;
    ~CustomEnv() {
        // The dialog goes first, then the pending deletions are run, all before the member pics is
        // destroyed. The modal runner is global and would otherwise stay in force for the next
        // test.
        CloseCustomGeoref();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetModalRunner(nullptr);
    }
};

}  // namespace

TEST(FrmCustom, RectangularPictureLoadsCentreAndSize) {
    CustomEnv env;
    frmPic* pic = NorthUp(1000, 800);
    frmCustom* d = ShowCustomGeoref(pic, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Imagem personalizada"));
    EXPECT_EQ(FromQ(d->Label5->text()), "Retangular - Largura=1000 Pixels  Altura=800 Pixels");
    // Method 1 is centre and size, method 0 the four corners. Equal corner coordinates on each
    // side make the dialog start with method 1.
    EXPECT_EQ(d->Method(), 1);
    EXPECT_TRUE(d->Command7(1)->font().bold());
    EXPECT_FALSE(d->Command7(0)->font().bold());
    EXPECT_TRUE(d->Frame1(0)->isHidden());
    // Boxes 0 to 3 are the corners, box 4 is the centre: (20 + 21.25) / 2 = 20.625 and (10 + 9) /
    // 2 = 9.5.
    EXPECT_EQ(Box(d->lon(4)), "020.62500");
    EXPECT_EQ(TrimText(Box(d->lat(4))), "09.50000");
    EXPECT_EQ(Box(d->lon(0)), "020.00000");
    EXPECT_EQ(TrimText(Box(d->lat(0))), "10.00000");
    // The size is the height on the ground: 1 degree of latitude on a sphere of radius 6367 km is
    // 6367 x pi / 180 = 111.125 km.
    EXPECT_EQ(Box(d->SizeKm), "111.125");
    EXPECT_EQ(Box(d->Text1), "Scanner");
    EXPECT_FALSE(d->lat(0)->isEnabled()) << "positions change only through Modificar and Cursor";
    d->grab().save(QString::fromStdString(ArtifactDir() + "/frmCustom_centre.png"));

    // The blanks at both ends must be gone from Source after OK.
    SetText(d->Text1, std::string("  Carta 1:50000  "));
    d->Command8->click();
    const double k = kDegToRad;
    // Height back in degrees, very nearly 1. The width follows from square pixels: 999 / 799
    // counts the steps between the outermost pixels, not the pixels, and the division by cos 9.5
    // widens it because degrees of longitude shrink away from the equator: 1.2503 / 0.9863 =
    // 1.268. The picture thus ends slightly wider than the 1.25 degrees it started with.
    const double h = 111.125 / 6367 / k;
    const double w = 999.0 / 799.0 * h / std::cos(9.5 * k);
    EXPECT_NEAR(w, 1.268, 0.001);
    EXPECT_EQ(pic->Pictype, 2);
    // The corners are stored as float, so the comparisons need a tolerance; the centre must stay
    // where the boxes put it.
    EXPECT_NEAR(pic->lon2 - pic->lon1, w, 1e-4);
    EXPECT_NEAR(pic->lat1 - pic->lat4, h, 1e-5);
    EXPECT_NEAR((pic->lon1 + pic->lon2) / 2, 20.625, 1e-5);
    EXPECT_NEAR((pic->lat1 + pic->lat4) / 2, 9.5, 1e-5);
    // Centre and size can only give a north-up picture, so the left corners share a longitude and
    // the lower ones a latitude.
    EXPECT_FLOAT_EQ(pic->lon1, pic->lon4);
    EXPECT_FLOAT_EQ(pic->lat3, pic->lat4);
    EXPECT_EQ(pic->Source, "Carta 1:50000");
    EXPECT_EQ(ScriptedUi().prompts.size(), 0u) << "a picture never saved offers no file";
}

TEST(FrmCustom, RotatedPictureKeepsFourCornersAndLatitudeNearThePole) {
    CustomEnv env;
    // The upper-left corner lies 0.1 degree north of the upper-right one. That tilt alone rules
    // out the rectangular method.
    frmPic* pic = Picture(400, 300, 20, 10.1f, 21, 10, 21, 9, 20, 9);
    frmCustom* d = ShowCustomGeoref(pic, nullptr);
    EXPECT_EQ(d->Method(), 0);
    EXPECT_TRUE(d->Command7(0)->font().bold());
    // rfind with position 0 matches only at the start, so this is a test of the prefix.
    EXPECT_EQ(FromQ(d->Label5->text()).rfind(L("Não r") + "etangular", 0), 0u);
    d->grab().save(QString::fromStdString(ArtifactDir() + "/frmCustom_corners.png"));

    // Corner 2 through the coordinate entry: 89.5 N shows red; OK stores it all the same.
    MapHeaderCopy.MapCenterLon = -1;
    // Values no map would have here, so that any trace the coordinate entry leaves in the shared
    // MapHeaderCopy shows up below.
    MapHeaderCopy.MapCenterLat = -2;
    // Stands in for the modal loop: it fills in the dialog, presses its button and returns the
    // result, so nothing waits for a user. The cast holds only while frmDMS is the dialog being
    // run. The inner d hides the frmCustom of the same name.
    SetModalRunner([](QDialog& d) {
        auto& w = static_cast<frmDMS&>(d);
        SetText(w.Text3(0), std::string("21.5"));
        SetText(w.Text3(1), std::string("89.5"));
        w.Command3->click();
        return d.result();
    });
    // Corner buttons count from 0, so index 1 is corner 2, the upper right.
    d->Command6_Click(1);
    EXPECT_EQ(Box(d->lon(1)), "021.50000");
    EXPECT_EQ(Box(d->lat(1)), "89.50000");
    EXPECT_TRUE(IsRed(d->lat(1)));
    // The busy state has to be balanced again once the coordinate entry is closed.
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(MapHeaderCopy.MapCenterLon, -1) << "the map dialog's working copy is given back";
    EXPECT_EQ(MapHeaderCopy.MapCenterLat, -2);
    // Cancel in the coordinate entry leaves the boxes.
    SetModalRunner([](QDialog& d) {
        auto& w = static_cast<frmDMS&>(d);
        // A different longitude is typed before Cancel, so an unchanged box proves the typed value
        // was dropped rather than merely equal.
        SetText(w.Text3(0), std::string("5"));
        w.Command4->click();
        return d.result();
    });
    d->Command6_Click(1);
    EXPECT_EQ(Box(d->lon(1)), "021.50000");

    // Both values are exact in float, so the text in the box has no rounding digits.
    CursorLon = 20.25f;
    CursorLat = 9.75f;
    d->Command3_Click(3);
    // A position taken from the cursor comes without the padding and fixed decimals of the loaded
    // ones.
    EXPECT_EQ(Box(d->lon(3)), "20.25");
    d->Command8->click();
    EXPECT_EQ(pic->Pictype, 2);
    // Each corner now comes from its own origin: 2 from the coordinate entry, 4 from the cursor, 1
    // still from the load. OK must store them separately without squaring the picture up.
    EXPECT_FLOAT_EQ(pic->lat2, 89.5f);
    EXPECT_FLOAT_EQ(pic->lon2, 21.5f);
    EXPECT_FLOAT_EQ(pic->lon4, 20.25f);
    EXPECT_FLOAT_EQ(pic->lat4, 9.75f);
    EXPECT_FLOAT_EQ(pic->lat1, 10.1f);
    // The cursor position is global; it is put back to zero for the tests that follow.
    CursorLon = CursorLat = 0;
}

TEST(FrmCustom, RefusedOkLeavesThePictureAsItWas) {
    // Each case pairs one bad input with the boxes expected in red after OK. A refusal need not
    // colour anything: 0.005 km is 5 m, under the limit, yet neither box turns red.
    struct Case {
        const char* what;
        int height;
        const char* centreLat;
        const char* size;
        bool latRed, sizeRed;
    } cases[] = {
        {"size under 11 m", 800, "9.5", "0.005", false, false},
        {"empty size", 800, "9.5", "", false, true},
        {"centre at the north pole", 800, "90", "111", true, false},
        {"centre at the south pole", 800, "-90", "111", true, false},
        {"a picture one pixel high", 1, "9.5", "111", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CustomEnv env;
        frmPic* pic = NorthUp(1000, c.height);
        frmCustom* d = ShowCustomGeoref(pic, nullptr);
        // A one-pixel height may not open with centre and size, so the method is chosen by hand
        // when needed.
        if (d->Method() != 1) d->Command7_Click(1);
        SetText(d->lat(4), std::string(c.centreLat));
        SetText(d->SizeKm, std::string(c.size));
        // Read after typing and before OK, because the size box may already be red by then. The
        // last check accepts that red and otherwise expects exactly what the case says.
        const bool sizeRedBefore = IsRed(d->SizeKm);
        d->Command8->click();
        // Kind, corner and source are still those set by NorthUp, so a refusal must come before
        // the first write to the picture.
        EXPECT_EQ(pic->Pictype, 0) << "nothing applied";
        EXPECT_FLOAT_EQ(pic->lon1, 20);
        EXPECT_FLOAT_EQ(pic->lat1, 10);
        EXPECT_EQ(pic->Source, "Scanner");
        EXPECT_EQ(CustomGeorefWindow(), d) << "the dialog stays open";
        EXPECT_EQ(IsRed(d->lat(4)), c.latRed);
        EXPECT_EQ(IsRed(d->SizeKm), c.sizeRed || sizeRedBefore);
    }
}

TEST(FrmCustom, OkAfterThePictureClosedDoesNothing) {
    CustomEnv env;
    frmPic* pic = NorthUp(100, 80);
    frmCustom* d = ShowCustomGeoref(pic, nullptr);
    CloseAllPictures();
    // The dialog outlives its picture, and its target must turn null rather than point to a closed
    // window. OK then has nothing to write to and leaves the dialog open.
    EXPECT_EQ(d->Target(), nullptr);
    d->Command8->click();
    EXPECT_EQ(CustomGeorefWindow(), d);
}

TEST(FrmCustom, SavedPictureOffersItsCalibrationFile) {
    CustomEnv env;
    // The accent and the blanks make the path a test of the file name's encoding on its way
    // through dialog and file functions.
    const std::string folder = TempDir() + "/Área de Trabalho";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string jpg = folder + "/scan.jpg";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString(jpg), "JPG"));
    frmPic* pic = NorthUp(64, 48);
    // A file name is what makes OK offer the calibration file; pictures made by Picture() have
    // none.
    pic->filename = jpg;
    frmCustom* d = ShowCustomGeoref(pic, nullptr);
    d->Command7_Click(0);
    ScriptedUi().fileAnswers = {folder + "/scan.dat"};
    d->Command8->click();
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    const auto& ask = ScriptedUi().prompts.front();
    EXPECT_EQ(ask.kind, "save");
    // The suggested name is the picture's own path with the extension changed to .dat.
    EXPECT_EQ(ask.text, folder + "/scan.dat");
    EXPECT_EQ(LangToUtf8(ask.title), "Gravar arquivo de calibração");
    const std::string dat = ReadFileBytes(folder + "/scan.dat");
    std::istringstream lines(dat);
    std::string line;
    int n = 0;
    std::string first;
    // getline splits at the line feed and keeps a carriage return, which is why the first line is
    // cut at '\r' below. Without one, find gives npos and the whole line is taken.
    while (std::getline(lines, line)) {
        if (n == 0) first = line;
        ++n;
    }
    // Six lines: the kind (2, four corners), one for each corner, and one more; the source text
    // must be somewhere among them.
    EXPECT_EQ(n, 6) << dat;
    EXPECT_EQ(TrimText(first.substr(0, first.find('\r'))), "2");
    EXPECT_NE(dat.find("Scanner"), std::string::npos);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(jpg))) << "the picture itself is not rewritten";
    // The dialog is deleted by a posted event, so the queue has to run before the window can be
    // expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CustomGeorefWindow(), nullptr) << "OK closes the dialog";
}

// The table of side files whose corners cannot place a picture, typed into "Quatro cantos": OK
// refuses each in one message with its reason before anything changes (the picture keeps its
// kind, corners and source, no calibration file is offered, the dialog stays open); the good side
// file's corners are applied.
TEST(FrmCustom, TypedCornersThatCannotPlaceThePictureAreRefusedWithWhy) {
    auto corners = [](const std::string& text) {
        // Lines 2 to 5 of a side file: "longitude,latitude" of each corner.
        std::vector<std::pair<std::string, std::string>> c;
        std::istringstream in(text);
        std::string line;
        // Skips the first line, which holds the kind and not a corner.
        std::getline(in, line);
        // Reading ends at four corners, at the end of the text or at a line without a comma. A
        // result shorter than four tells the caller that the text is incomplete.
        while (c.size() < 4 && std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t comma = line.find(',');
            if (comma == std::string::npos) break;
            c.emplace_back(line.substr(0, comma), line.substr(comma + 1));
        }
        return c;
    };
    for (const sidefiles::BadSideFile& b : sidefiles::BadSideFiles()) {
        const auto typed = corners(b.text);
        // The size check comes first and the && keeps a false once found, so a single "nan" or a
        // missing corner drops the case.
        bool numbers = typed.size() == 4;
        for (const auto& [lon, lat] : typed) numbers = numbers && lon != "nan" && lat != "nan";
        if (!numbers) continue;  // a box without a number keeps the corner it had
        SCOPED_TRACE(b.name);
        CustomEnv env;
        frmPic* pic = NorthUp(200, 100);
        // With a file name set, a successful OK would offer a calibration file. The single message
        // box below therefore also shows that no file was offered.
        pic->filename = TempDir() + "/Área de Trabalho/" + b.name + ".png";
        frmCustom* d = ShowCustomGeoref(pic, nullptr);
        // NorthUp opens with centre and size, while the typed corners count only under method 0.
        if (d->Method() != 0) d->Command7_Click(0);
        for (int i = 0; i < 4; ++i) {
            SetText(d->lon(i), typed[static_cast<size_t>(i)].first);
            SetText(d->lat(i), typed[static_cast<size_t>(i)].second);
        }
        // Only what OK itself says is to be counted, not anything recorded while the boxes were
        // filled.
        ScriptedUi().Clear();
        d->Command8->click();
        ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
        EXPECT_EQ(ScriptedUi().prompts[0].kind, "msgbox");
        const std::string said = ScriptedUi().LastMessageUtf8();
        EXPECT_EQ(said.rfind("Georreferência não aplicada:", 0), 0u) << said;
        EXPECT_NE(said.find(b.FourCornerReason()), std::string::npos) << said;
        EXPECT_EQ(pic->Pictype, pictype::Plain) << "nothing applied";
        EXPECT_FLOAT_EQ(pic->lon1, 20);
        EXPECT_FLOAT_EQ(pic->lat1, 10);
        EXPECT_FLOAT_EQ(pic->lon3, 21.25f);
        EXPECT_EQ(pic->Source, "Scanner");
        EXPECT_EQ(CustomGeorefWindow(), d) << "the dialog stays open";
    }
    // The accepted case goes through the same steps, so the refusals above cannot come from the
    // way the corners are typed.
    CustomEnv env;
    frmPic* pic = NorthUp(200, 100);
    frmCustom* d = ShowCustomGeoref(pic, nullptr);
    if (d->Method() != 0) d->Command7_Click(0);
    const auto good = corners(sidefiles::GoodSideFile());
    // Must stop the test here, since the loop below indexes four entries.
    ASSERT_EQ(good.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SetText(d->lon(i), good[static_cast<size_t>(i)].first);
        SetText(d->lat(i), good[static_cast<size_t>(i)].second);
    }
    ScriptedUi().Clear();
    d->Command8->click();
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(pic->Pictype, pictype::FourCorners);
    // Far from the 20 and 9 set by NorthUp, so these values can only come from the typed corners.
    EXPECT_FLOAT_EQ(pic->lon1, -44);
    EXPECT_FLOAT_EQ(pic->lat3, -23);
}
