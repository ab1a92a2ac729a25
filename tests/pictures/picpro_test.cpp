// The drawing properties dialog: what it loads from the map blocks and the active picture, its
// control rules, "Mostrar" committing the working copies, "Cancelar" leaving the originals, the
// relative rainbow levels, the pickers and hooks, and a screenshot for review.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/busy.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "pichost.h"
#include "picturetest.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/frmPicPro.h"
#include "pictures/mapcolors.h"
#include "terrain/elevmap.h"
#include "toolkit/controls.h"
#include "toolkit/frmConversion.h"
#include "toolkit/textboxes.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// The current map (60 x 40 cells over 44..42 W, 23..22 S) and its white map picture, made
// active, whose members differ from MapHeader.
struct ProScope {
    // As a member it is ready before the constructor body draws into its area, and it outlives the
    // destructor body, so the windows close after the globals have been reset.
    PictureEnv env;
    // Not owned here: PictureEnv closes and deletes the window. Stays null when no picture is
    // asked for.
    frmPic* pic = nullptr;
    explicit ProScope(bool withPicture = true) {
        // These 60 x 40 cells are the size that the dialog's information text reports.
        ElevGrid.Resize(60, 40);
        MapHeader = MapHeaderRecord();
        MapHeader.MapDrawMode = 6;
        MapHeader.MapColorMinElev = -20;
        MapHeader.MapColorMaxElev = 1200;
        MapHeader.MapContrast = 30;
        MapHeader.MapBrightness = 70;
        MapHeader.MapLight = 335;
        MapHeader.MapContours = 2;
        MapHeader.MapMinElev = -20;
        MapHeader.MapMaxElev = 1200;
        MapHeader.MapMeanElev = 333.3f;
        MapCorners = MapCornersRecord();
        // Corners go clockwise from the upper left: 1 and 4 are west, 2 and 3 east, 1 and 2 north,
        // 3 and 4 south.
        MapCorners.lon1 = MapCorners.lon4 = -44;
        MapCorners.lon2 = MapCorners.lon3 = -42;
        MapCorners.lat1 = MapCorners.lat2 = -22;
        MapCorners.lat3 = MapCorners.lat4 = -23;
        MapFileName = "/data/maps/serra.map";
        DrawObjects = true;
        DrawTransparent = true;
        ObjectFolder = "/data/Objetos";
        // No interval is in force while the saved setting below holds 50. The dialog's box then
        // shows 50, so a commit and a mere load can be told apart.
        ContourInterval = 0;
        MapColorScale = 0;
        MapColorLevels = {};
        SaveSettingValue("Contour", "50");
        DrawToNewPicture = false;
        if (withPicture) {
            // Needs the grid, header and corners set above, as the picture is drawn from them.
            EXPECT_TRUE(DrawMapPicture(nullptr));   // draw mode 6: no library involved
            pic = CurrentPicture.data();
            pic->filename = "/data/maps/serra.bmp";
            pic->Source = "/data/maps/serra.map";
            pic->Mapmode = 5;
            pic->minx = 100;
            pic->maxx = 900;
            pic->con = 40;
            pic->bri = 60;
            pic->light = 300;
            // Bits 0 and 3, for the first and last of the four contour boxes.
            pic->c1 = 1 | 8;
            pic->adjust = 0;
            pic->city = 1;
            pic->hmin = 10;
            pic->hmax = 950;
            pic->hmoy = 400.5f;
            // The dialog is built without being told its picture, so the right window has to be
            // active beforehand.
            env.host.area.setActiveSubWindow(pic->SubWindow());
        }
        DrawToNewPicture = false;
        BusyState = 0;
        // Clears the hooks before a dialog is built; a test that needs one installs it after this.
        PicProHook() = PicProHooks{};
    }
    // The map, its corners, the grid and the drawing settings are global, so they are put back to
    // neutral values for the tests that follow.
    ~ProScope() {
        PicProHook() = PicProHooks{};
        DrawToNewPicture = false;
        DrawObjects = false;
        ObjectFolder.clear();
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
        MapFileName.clear();
        ElevGrid.Resize(1, 1);
        BusyState = 0;
    }
};

std::string Text(QLineEdit* box) { return FromQ(box->text()); }
std::string Utf8(const QString& s) { return s.toStdString(); }
// The dialog marks a number outside its range by red text.
bool IsRed(QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }

}  // namespace

// A picture whose values draw no map (range 0..0: an earlier version's clone, a picture the
// composition did not draw) starts the dialog from the map's own values, not from its.
TEST(frmPicPro, APictureWhoseValuesDrawNoMapStartsFromTheMaps) {
    ProScope s;
    s.pic->Mapmode = 0;
    s.pic->minx = 0;
    s.pic->maxx = 0;
    frmPicPro dlg;
    // The picture is still what the dialog works on; only the starting values change source.
    // Contours show it: 2 is the header's, where the picture's own c1 would give 9.
    EXPECT_EQ(dlg.Target(), s.pic);
    EXPECT_EQ(MapHeaderCopy.MapDrawMode, 6);
    EXPECT_EQ(MapHeaderCopy.MapColorMinElev, -20.f);
    EXPECT_EQ(MapHeaderCopy.MapColorMaxElev, 1200.f);
    EXPECT_EQ(MapHeaderCopy.MapContours, 2);
    EXPECT_EQ(Text(dlg.Text1), "-20.00");
    EXPECT_EQ(Text(dlg.Text2), "1200.00");
}

TEST(frmPicPro, LoadsTheActiveMapPicturesValues) {
    ProScope s;
    frmPicPro dlg;
    EXPECT_EQ(dlg.Target(), s.pic);
    // The folder is replaced by a fixed prefix and only the file name is kept.
    EXPECT_EQ(Utf8(dlg.windowTitle()), "..\\serra.bmp propriedades");
    EXPECT_TRUE(dlg.Option1(5)->isChecked());
    EXPECT_TRUE(dlg.Command7->isEnabled());
    EXPECT_FALSE(dlg.Command6->isEnabled());  // no stereo tool installed
    EXPECT_EQ(Text(dlg.Text1), "100.00");
    EXPECT_EQ(Text(dlg.Text2), "900.00");
    EXPECT_EQ(Text(dlg.Text3), "40");
    EXPECT_EQ(Text(dlg.Text4), "60");
    EXPECT_EQ(Text(dlg.Text5), "300");
    EXPECT_EQ(Text(dlg.Text7), "/data/Objetos");
    EXPECT_EQ(Text(dlg.Text8), "50");
    // c1 is 1 | 8, so bits 0 and 3 are on and bits 1 and 2 off.
    const bool contours[4] = {true, false, false, true};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg.Check1(i)->isChecked(), contours[i]) << i;
    EXPECT_TRUE(dlg.Check3->isChecked());
    EXPECT_TRUE(dlg.Check6->isChecked());
    EXPECT_TRUE(dlg.Check5->isEnabled());
    EXPECT_TRUE(dlg.Command4->isEnabled());
    EXPECT_EQ(Utf8(dlg.Label6->text()), "Azimute da iluminação (°)");
    // The statistics are the picture's hmin, hmax and hmoy, not the header's -20, 1200 and 333.3.
    // The third line says that the picture fits the map in memory.
    EXPECT_EQ(Utf8(dlg.Label1->text()),
              "Fonte de dados de altitude: /data/maps/serra.map\n"
              "Estatísticas do mapa: Mínimo 10.0 m - Máximo 950.0 m - Média 400.5 m\n"
              "Corresponde a  dados de altitude em memória\n"
              "Largura=60 Pixels  Altura=40 Pixels\n"
              "Caminho: /data/maps/");
    // The working copy holds the picture's values; MapHeader is untouched.
    EXPECT_EQ(MapHeaderCopy.MapDrawMode, 5);
    EXPECT_EQ(MapHeaderCopy.MapMeanElev, 400.5f);
    // The picture stores cities as 1, the map block as -1.
    EXPECT_EQ(MapCornersCopy.MapShowCities, -1);
    EXPECT_EQ(MapHeader.MapDrawMode, 6);

    // Another map in memory: the picture no longer corresponds to it.
    MapCorners.lon1 = -45;
    // The comparison is made again on each refresh, and one differing corner is enough to change
    // the answer.
    dlg.updatefields();
    EXPECT_NE(Utf8(dlg.Label1->text()).find("\nNão corresponde a dados de altitude em memória\n"), std::string::npos);
}

TEST(frmPicPro, NewPictureOrNoWindowReadsTheMapHeader) {
    {
        ProScope s;
        // Set before the dialog is built: the active picture is then passed over, although it is
        // there.
        DrawToNewPicture = true;
        frmPicPro dlg;
        EXPECT_EQ(Utf8(dlg.windowTitle()), "..\\Nova imagem propriedades");
        const std::string label = Utf8(dlg.Label1->text());
        // A search from the end that is limited to position 0 succeeds only if the label starts
        // with this text.
        EXPECT_EQ(label.rfind("Fonte de dados de altitude: /data/maps/serra.map\n", 0), 0u) << label;
        EXPECT_NE(label.find("Mínimo -20.0 m - Máximo 1200.0 m - Média 333.3 m"), std::string::npos) << label;
        // The last ten characters are the line break and the bare heading: a new picture has no
        // path yet.
        EXPECT_EQ(label.substr(label.size() - 10), "\nCaminho: ");
        EXPECT_TRUE(dlg.Option1(6)->isChecked());
        EXPECT_EQ(Text(dlg.Text1), "-20.00");
    }
    {
        // Without a picture window there is no target, and the label shrinks to a dash.
        ProScope s(false);
        frmPicPro dlg;
        EXPECT_EQ(dlg.Target(), nullptr);
        EXPECT_EQ(Utf8(dlg.Label1->text()), "-");
        EXPECT_EQ(Utf8(dlg.windowTitle()), "..\\Nova imagem propriedades");
    }
}

TEST(frmPicPro, DrawModeRulesAndRangeChecks) {
    ProScope s;
    frmPicPro dlg;
    struct Case {
        int mode;
        bool shading, colours, fields;
    };
    // Of these modes only 5 offers the colour scale. Mode 6 hides the frame with the fields but
    // leaves the shading boxes enabled, so the two are checked apart.
    const Case cases[] = {{0, true, false, true}, {3, false, false, true}, {4, false, false, true},
                          {5, true, true, true},  {6, true, false, false}};
    for (const Case& c : cases) {
        dlg.Option1(c.mode)->click();
        EXPECT_EQ(MapHeaderCopy.MapDrawMode, c.mode);
        EXPECT_EQ(dlg.Text3->isEnabled(), c.shading) << c.mode;
        EXPECT_EQ(dlg.Text5->isEnabled(), c.shading) << c.mode;
        EXPECT_EQ(dlg.Command7->isEnabled(), c.colours) << c.mode;
        // Asks isHidden, not isVisible: the dialog has not been shown, so no child would count as
        // visible.
        EXPECT_EQ(!dlg.Frame1->isHidden(), c.fields) << c.mode;
    }
    SetText(dlg.Text3, std::string("150"));
    EXPECT_TRUE(IsRed(dlg.Text3));
    // The box turns red, while the working copy gets the nearest permitted value: 150 becomes 100,
    // and below -5000 becomes -999.
    EXPECT_EQ(MapHeaderCopy.MapContrast, 100.f);
    SetText(dlg.Text3, std::string("55"));
    EXPECT_FALSE(IsRed(dlg.Text3));
    SetText(dlg.Text1, std::string("-5000"));
    EXPECT_EQ(MapHeaderCopy.MapColorMinElev, -999.f);
    // Cities off: no transparency choice; objects still want the font.
    dlg.Check3->click();
    EXPECT_FALSE(dlg.Check5->isEnabled());
    EXPECT_TRUE(dlg.Command4->isEnabled());
    dlg.Check6->click();
    // The font serves both cities and objects, so the button goes off when neither is drawn.
    EXPECT_FALSE(dlg.Command4->isEnabled());
}

TEST(frmPicPro, MostrarCommitsTheWorkingCopies) {
    ProScope s;
    frmPicPro dlg;
    SetText(dlg.Text3, std::string("150"));   // committed clamped
    SetText(dlg.Text2, std::string("1100"));
    SetText(dlg.Text8, std::string("25"));
    SetText(dlg.Text7, std::string("  /srv/Mapas/obj  "));
    // The boxes start at 1 | 8. This click adds 2 and the next takes 8 away, which leaves the 1 |
    // 2 expected below.
    dlg.Check1(1)->click();
    dlg.Check1(3)->click();
    dlg.Check6->click();
    dlg.Option1(6)->click();   // fields hidden, values still committed
    dlg.Command2->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Accepting leaves the program busy, ready for the drawing that follows; hence the reset at
    // the end of the test.
    EXPECT_EQ(BusyState, 1);
    EXPECT_EQ(MapHeader.MapDrawMode, 6);
    EXPECT_EQ(MapHeader.MapContrast, 100.f);
    // Not edited here: 60 is the picture's value replacing the header's 70, so the whole working
    // copy is committed, not just the changed fields.
    EXPECT_EQ(MapHeader.MapBrightness, 60.f);
    EXPECT_EQ(MapHeader.MapColorMinElev, 100.f);
    EXPECT_EQ(MapHeader.MapColorMaxElev, 1100.f);
    EXPECT_EQ(MapHeader.MapLight, 300.f);
    EXPECT_EQ(MapHeader.MapContours, 1 | 2);
    EXPECT_EQ(MapHeader.MapMinElev, 10.f);
    EXPECT_EQ(MapHeader.MapMeanElev, 400.5f);
    EXPECT_EQ(MapCorners.MapShowCities, -1);
    EXPECT_EQ(MapCorners.lon1, -44.f);
    EXPECT_EQ(ContourInterval, 25.f);
    // The interval is also saved as a setting, so it outlasts the dialog.
    EXPECT_EQ(GetSettingValue("Contour", "?"), "25");
    EXPECT_FALSE(DrawObjects);
    EXPECT_EQ(ObjectFolder, "/srv/Mapas/obj");
    // The trimmed folder goes to the target picture as well as to the global.
    EXPECT_EQ(s.pic->ObjDrive, "/srv/Mapas/obj");
    // Not the rainbow mode: the levels stay.
    EXPECT_EQ(MapColorLevels[10], 0);
    BusyState = 0;
}

TEST(frmPicPro, RelativeRainbowLevelsOnlyInModeFiveOfARelativeScale) {
    struct Case {
        int16_t scale;
        int mode;
        bool spread;
    };
    // Scale 0 is the relative one. The second case fails on the scale, the third on the mode, so
    // both conditions are needed.
    const Case cases[] = {{0, 5, true}, {1, 5, false}, {0, 2, false}};
    for (const Case& c : cases) {
        // Made anew for each case, because a commit changes the globals and the levels have to
        // start at zero.
        ProScope s;
        MapColorScale = c.scale;
        frmPicPro dlg;
        dlg.Option1(c.mode)->click();
        SetText(dlg.Text1, std::string("0"));
        SetText(dlg.Text2, std::string("1000"));
        dlg.Command2->click();
        // The range 0 to 1000 is spread over eleven levels in steps of 100, from 0 at index 0 to
        // 1000 at index 10. In the other cases they keep their zeros.
        for (int i = 0; i <= 10; ++i)
            EXPECT_EQ(MapColorLevels[static_cast<size_t>(i)], c.spread ? 100 * i : 0) << c.scale << " " << c.mode << " " << i;
    }
}

TEST(frmPicPro, CancelLeavesTheOriginals) {
    ProScope s;
    const MapHeaderRecord header = MapHeader;
    const MapCornersRecord corners = MapCorners;
    // Three ways out that must act alike: the cancel button, the Escape key and closing the
    // window.
    for (int closeKind = 0; closeKind < 3; ++closeKind) {
        frmPicPro dlg;
        dlg.show();
        SetText(dlg.Text3, std::string("10"));
        SetText(dlg.Text8, std::string("75"));
        SetText(dlg.Text7, std::string("/elsewhere"));
        dlg.Option1(1)->click();
        dlg.Check6->click();
        dlg.Check5->click();   // applied at once, and it stays
        // Read after the click, so the check further down shows that rejecting the dialog does not
        // undo it.
        const bool transparent = DrawTransparent;
        if (closeKind == 0) dlg.Command5->click();
        else if (closeKind == 1) QTest::keyClick(&dlg, Qt::Key_Escape);
        else dlg.close();
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << closeKind;
        EXPECT_EQ(BusyState, 0);
        // Compared as library blocks, which covers the header's fields in one step.
        EXPECT_EQ(ToLibraryBlock(MapHeader), ToLibraryBlock(header)) << closeKind;
        EXPECT_EQ(MapCorners.MapShowCities, corners.MapShowCities);
        EXPECT_EQ(ContourInterval, 0.f);
        EXPECT_EQ(GetSettingValue("Contour", "?"), "50");
        EXPECT_TRUE(DrawObjects);
        EXPECT_EQ(ObjectFolder, "/data/Objetos");
        EXPECT_EQ(s.pic->ObjDrive, "");
        EXPECT_EQ(DrawTransparent, transparent);
    }
    EXPECT_FALSE(DrawTransparent);   // clicked three times from true
}

TEST(frmPicPro, PickersAndHooks) {
    ProScope s;
    int colourScale = 0, stereo = 0, dialog3D = 0;
    bool new3D = false;
    QLineEdit* converted = nullptr;
    int16_t kind = -9;
    // Stands in for the modal conversion window, which would otherwise wait for a user, and notes
    // which box it was opened for.
    SetConversionModalRunner([&](frmConversion&) {
        converted = ConversionTextBox.data();
        kind = ConversionKind;
    });
    PicProHook().showColorScale = [&](QWidget*) { ++colourScale; };
    PicProHook().stereoPicture = [&] { ++stereo; };
    PicProHook().setNew3DPicture = [&](bool on) { new3D = on; };
    PicProHook().findMapPicture = [] { return true; };
    PicProHook().show3DPictureDialog = [&] { ++dialog3D; };
    {
        frmPicPro dlg;
        // Enabled because a stereo hook is present this time; it was installed before the dialog
        // was built.
        EXPECT_TRUE(dlg.Command6->isEnabled());
        ScriptedUi().Clear();
        // Family, size, bold, italic; the four checks after the click follow this order.
        ScriptedUi().fontAnswers.push_back(FontChoice{"DejaVu Sans", 11, false, true});
        dlg.Command4->click();
        EXPECT_EQ(DrawFontName, "DejaVu Sans");
        EXPECT_EQ(DrawFontSize, 11);
        EXPECT_FALSE(DrawFontbold);
        EXPECT_TRUE(DrawFontItalic);
        ScriptedUi().fileAnswers.push_back("/srv/objects");
        dlg.Command10->click();
        ASSERT_FALSE(ScriptedUi().prompts.empty());
        EXPECT_EQ(ScriptedUi().prompts.back().kind, "folder");
        EXPECT_EQ(ScriptedUi().prompts.back().title, L("Digite caimho para o diretório de objetos"));
        EXPECT_EQ(Text(dlg.Text7), "/srv/objects");
        // The one queued answer is used up, and an empty queue counts as cancelling.
        dlg.Command10->click();   // cancelled: the box keeps its folder
        EXPECT_EQ(Text(dlg.Text7), "/srv/objects");
        CovColorStyle = 2;
        dlg.Command7->click();
        // Preset to 2 above, so the 0 shows that the button itself resets the style.
        EXPECT_EQ(CovColorStyle, 0);
        EXPECT_EQ(colourScale, 1);
        dlg.show();
        QTest::mouseClick(dlg.Text2, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(converted, dlg.Text2);
        EXPECT_EQ(kind, 1);   // heights in feet and metres
        // Cleared so that the next two clicks can prove they open nothing: Text3 holds no height,
        // and Ctrl added to Shift does not count.
        converted = nullptr;
        QTest::mouseClick(dlg.Text3, Qt::LeftButton, Qt::ShiftModifier);
        QTest::mouseClick(dlg.Text1, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(converted, nullptr);
        // The runner refers to local variables of this test, so it is removed before they go away.
        SetConversionModalRunner(nullptr);
        // "Estéreo": the copies and the drawing settings go back, not the target's folder.
        SetText(dlg.Text4, std::string("45"));
        dlg.Command6->click();
        EXPECT_EQ(stereo, 1);
        EXPECT_EQ(MapHeader.MapBrightness, 45.f);
        EXPECT_EQ(ObjectFolder, "/srv/objects");
        EXPECT_EQ(s.pic->ObjDrive, "");
        // Unlike "Mostrar", this button does not leave the program busy.
        EXPECT_EQ(BusyState, 0);
    }
    {
        // "Imagem 3D": the edits are dropped.
        const MapHeaderRecord header = MapHeader;
        frmPicPro dlg;
        SetText(dlg.Text4, std::string("5"));
        dlg.Command3->click();
        EXPECT_TRUE(new3D);
        EXPECT_EQ(dialog3D, 1);
        // The brightness of 5 typed above was not committed: the header still holds the 45 from
        // the stereo step.
        EXPECT_EQ(ToLibraryBlock(MapHeader), ToLibraryBlock(header));
        EXPECT_EQ(BusyState, 0);
    }
}

TEST(frmPicPro, ScreenshotForReview) {
    ProScope s;
    frmPicPro dlg;
    dlg.show();
    // Lets the pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    const QImage shot = dlg.grab().toImage();
    // A rough check that the window has been laid out; the picture is saved for the eye and not
    // compared with a reference.
    EXPECT_GT(shot.width(), 300);
    EXPECT_TRUE(shot.save(QString::fromStdString(ArtifactDir() + "/frmPicPro.png")));
}
