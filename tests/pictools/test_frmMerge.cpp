// The merge dialog: the default zoom from the target's corners, contrast and brightness per source
// (stored when cancelled too, "Reset" on the current source only), stored sources out of range,
// every dispatch row calling its engine with its code, the preview, and pictures of the window;
// the rotate dialog refusing a box without a number.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <string>
#include <tuple>
#include <vector>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/supportlib.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "adrg_fixture.h"
#include "pictools/adrg.h"
#include "pictools/frmMerge.h"
#include "pictools/frmRotate.h"
#include "pictools/mergehooks.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "scriptedkeep.h"
#include "toolkit/controls.h"
#include "testpaths.h"
#include "toolkit/modalrunner.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Opens a picture of one colour with the corners numbered clockwise from the north-west: 1
// north-west, 2 north-east, 3 south-east, 4 south-west. The sides run along meridians and
// parallels, so four numbers are enough.
frmPic* Picture(int16_t kind, int w, int h, QRgb colour, float lonW, float lonE, float latS, float latN) {
    frmPic* win = OpenPicture("", kind, false);
    win->Picture1->SetPictureSize(w, h);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->image().fill(colour);
    win->PicSet();
    win->Pictype = kind;
    win->lon1 = win->lon4 = lonW;
    win->lon2 = win->lon3 = lonE;
    win->lat1 = win->lat2 = latN;
    win->lat3 = win->lat4 = latS;
    return win;
}

// Replaces the two tile and sheet engines by recorders and gives the stored settings known values,
// so a dialog made after it opens the same way in every test.
struct DialogEnv {
    PictureEnv pics;
    ScriptedKeep keep;
    std::vector<std::tuple<int, int, int>> webCalls;  // mode, code, zoom
    std::vector<std::pair<int, int>> sheetCalls;      // mode, kind
    std::string savedVe = VirtualEarthUrl, savedGoogle = GoogleMapUrl;
    DialogEnv() {
        // The recorders capture this object, so the destructor must take them out again; a later
        // call would otherwise write into a destroyed object.
        WebTilesMerge = [this](int16_t mode, int16_t code, frmPic*, int16_t zoom) { webCalls.emplace_back(mode, code, zoom); };
        MapSheetsMerge = [this](int16_t mode, int16_t kind, frmPic*) { sheetCalls.emplace_back(mode, kind); };
        VirtualEarthUrl = "ve";
        GoogleMapUrl = "g";
        // The stored number is 100 times the source plus its sub-option: 500 is source 5,
        // sub-option 0.
        SaveSettingValue("MergeSource", "500");
        for (int i = 0; i < 12; ++i) {
            // The setting names carry a two-digit source number, "00" to "11", hence the added
            // zero below ten.
            const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
            SaveSettingValue("MergeCon " + n, "1");
            SaveSettingValue("MergeBri " + n, "1");
        }
        MergeContrast = MergeBrightness = 1;
    }
    ~DialogEnv() {
        WebTilesMerge = nullptr;
        MapSheetsMerge = nullptr;
        VirtualEarthUrl = savedVe;
        GoogleMapUrl = savedGoogle;
        MergeContrast = MergeBrightness = 1;
    }
};

// The picture a window test saves and the share of its pixels in a colour.
std::string Shot(QWidget& w, const std::string& name) {
    const std::string dir = std::string(testpaths::BuildDir()) + "/test-artifacts/pictools";
    QDir().mkpath(PathToQ(dir));
    const std::string path = dir + "/" + name;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(w.grab().toImage().save(PathToQ(path)));
    return path;
}

}  // namespace

TEST(MergeDialog, DefaultZoomFromTheTargetsCorners) {
    DialogEnv env;
    // The zoom fits the picture's scale to a world 256 pixels wide at zoom 0 that doubles with
    // each step. A width of 257 pixels has 256 steps; over 360/256 degrees the whole world is 256
    // * 256 pixels, or 2 to the power 8 times 256, hence 8. Results outside 2 to 18 are brought to
    // the nearer bound.
    struct Case {
        const char* what;
        int widthPx;
        float spanDeg;
        int zoom;
    } cases[] = {
        {"256 pixels over 360/256 degrees: zoom 8", 257, 360.0f / 256, 8},
        {"256 pixels over 360 degrees or more: 2", 257, 360, 2},
        {"very fine: at most 18", 2001, 0.0001f, 18},
        {"a 1-pixel picture: no division by zero", 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmPic* p = Picture(1, c.widthPx, 50, qRgb(9, 9, 9), 0, c.spanDeg, -1, 0);
        EXPECT_EQ(frmMerge::DefaultZoom(*p), c.zoom);
        frmMerge d(p);
        EXPECT_EQ(d.HScroll[3]->value(), c.zoom);
        // The second zoom bar starts from the same default but ends at 15, so the very fine
        // picture gives 18 on one bar and 15 on the other.
        EXPECT_EQ(d.HScroll[7]->value(), std::min(c.zoom, 15));
        d.reject();
    }
}

TEST(MergeDialog, ContrastPerSourceStoredOnCancelAndResetTouchesOnlyTheCurrentSource) {
    DialogEnv env;
    frmPic* p = Picture(1, 40, 40, qRgb(9, 9, 9), -44, -43, -23, -22);
    {
        frmMerge d(p);
        EXPECT_EQ(d.SourceIndex, 5) << "MergeSource 500";
        EXPECT_EQ(LangToUtf8(FromQ(d.windowTitle())), "Mesclar imagens sobre " + LangToUtf8(p->Caption()));
        // The source comes first: the bars write to whichever source is current. Contrast 15 is
        // stored as 1.5 and brightness 30 also as 1.5, so the two bars have different steps.
        SetOptionValue(d.Source[1], true);
        d.HScroll[1]->setValue(15);
        d.HScroll[2]->setValue(30);
        SetOptionValue(d.Source[0], true);
        EXPECT_EQ(d.HScroll[1]->value(), 10) << "the scroll bars take the other source's values";
        d.HScroll[1]->setValue(3);
        // The operation is changed as well, to show that Reset puts it back to the first one
        // besides setting the contrast bar to 10.
        SetOptionValue(d.Mode[2], true);
        d.Command3_Click();  // Reset: only source 0
        EXPECT_EQ(d.HScroll[1]->value(), 10);
        EXPECT_TRUE(d.Mode[0]->isChecked());
        // Chosen after the Reset and followed by Cancel: the operation is stored too, and the next
        // dialog opens with it.
        SetOptionValue(d.Mode[3], true);
        d.Cancel_Click();
    }
    EXPECT_EQ(GetSettingValue("MergeCon 01", ""), "1.5");
    EXPECT_EQ(GetSettingValue("MergeBri 01", ""), "1.5");
    EXPECT_EQ(GetSettingValue("MergeCon 00", ""), "1");
    EXPECT_EQ(GetSettingValue("MergeMode", ""), "3");
    EXPECT_EQ(GetSettingValue("MergeSource", ""), "500") << "the source changes only through Mostrar";

    // A second dialog reads the values back: 1.5 from the settings has to become 15 on the bar
    // again.
    frmMerge again(p);
    SetOptionValue(again.Source[1], true);
    EXPECT_EQ(again.HScroll[1]->value(), 15);
    EXPECT_TRUE(again.Mode[3]->isChecked());
    again.reject();
}

TEST(MergeDialog, StoredSourcesOutOfRange) {
    DialogEnv env;
    frmPic* p = Picture(1, 40, 40, qRgb(9, 9, 9), -44, -43, -23, -22);
    struct Case {
        const char* stored;
        int source;
    } cases[] = {{"250", 2}, {"1300", 11}, {"-5", 0}, {"700", 5}, {"abc", 0}, {"100", 1}};
    // The last two digits do not affect the source: 250 gives 2. 1300 is above the highest source
    // and gives 11, -5 and a text that is no number give 0, and 700 ends up on source 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SaveSettingValue("MergeSource", c.stored);
        frmMerge d(p);
        EXPECT_EQ(d.SourceIndex, c.source);
        EXPECT_TRUE(d.Frame3[c.source]->isVisibleTo(&d));
        EXPECT_FALSE(d.Source[2]->isVisibleTo(&d)) << "Terraserver is never offered";
        d.reject();
    }
}

TEST(MergeDialog, EachDispatchRowCallsItsEngineWithItsCode) {
    DialogEnv env;
    frmPic* p = Picture(1, 257, 50, qRgb(9, 9, 9), 0, 360.0f / 256, -1, 0);  // zoom 8
    struct Case {
        int source;
        int subButton;  // 0: none
        int code;       // -1: a map-sheet call with that kind in sheetKind
        // Read for the rows with code -1 alone. The sheet kinds run against the buttons: 400 is
        // kind 2, 401 kind 1 and 402 kind 0.
        int sheetKind;
    } cases[] = {
        {2, 210, 15, 0},  {3, 301, 8, 0},  {3, 302, 7, 0},   {4, 400, -1, 2}, {4, 401, -1, 1}, {4, 402, -1, 0},
        {8, 801, 1, 0},   {8, 802, 2, 0},  {8, 803, 3, 0},   {9, 901, 15, 0}, {9, 902, 16, 0}, {10, 1001, 17, 0},
        {10, 1002, 5, 0}, {11, 0, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.subButton));
        // Both lists are emptied on each pass, so the size of 1 below counts this row's call
        // alone.
        env.webCalls.clear();
        env.sheetCalls.clear();
        frmMerge d(p);
        d.Source_Click(c.source);
        if (c.subButton) SetOptionValue(d.Source[c.subButton], true);
        SetOptionValue(d.Mode[1], true);
        // Apply_Click records the choice and Dispatch then calls the engine from it, so the order
        // matters. For button 803 the stored number is 100 * 8 + 3 = 803.
        d.Apply_Click();
        EXPECT_EQ(d.StoredSource, 100 * c.source + frmMerge::SubOptions()[size_t(c.source)]);
        d.Dispatch();
        if (c.code >= 0) {
            ASSERT_EQ(env.webCalls.size(), 1u);
            EXPECT_EQ(std::get<0>(env.webCalls[0]), 1);
            EXPECT_EQ(std::get<1>(env.webCalls[0]), c.code);
            // No row touches the zoom bar, so the engine gets the default zoom worked out from the
            // target's corners.
            EXPECT_EQ(std::get<2>(env.webCalls[0]), 8);
        } else {
            ASSERT_EQ(env.sheetCalls.size(), 1u);
            EXPECT_EQ(env.sheetCalls[0], std::make_pair(1, c.sheetKind));
        }
    }
    // The sub-option stays with its source for the rest of the run.
    frmMerge later(p);
    // 803 was the last row for source 8. The sub-options are reached through the class and not
    // through one dialog, which is why a new dialog still finds it.
    later.Source_Click(8);
    EXPECT_TRUE(later.Source[803]->isChecked());
    later.reject();

    // Without the internet engines their sources are greyed and "Mostrar" on them does nothing.
    WebTilesMerge = nullptr;
    MapSheetsMerge = nullptr;
    env.webCalls.clear();
    frmMerge grey(p);
    for (int s : {4, 8, 9, 10, 11}) EXPECT_FALSE(grey.Source[s]->isEnabled()) << s;
    for (int s : {0, 1, 5, 6}) EXPECT_TRUE(grey.Source[s]->isEnabled()) << s;
    // Called directly, since a greyed button takes no click; this checks that Apply_Click and
    // Dispatch hold back by themselves.
    grey.Source_Click(11);
    grey.Apply_Click();
    grey.Dispatch();
    EXPECT_TRUE(env.webCalls.empty());
}

TEST(MergeDialog, OtherPictureWithPreviewAndFileSourceScreenshots) {
    DialogEnv env;
    frmPic* target = Picture(1, 60, 40, qRgb(9, 9, 9), -44, -43, -23, -22);
    frmPic* other = Picture(2, 80, 40, qRgb(200, 30, 30), -44, -43, -23, -22);
    other->filename = "/tmp/Outra.png";
    // A third open picture of kind 0 with all corners at zero; the list must still have one entry,
    // so this one and the target are left out.
    Picture(0, 10, 10, qRgb(1, 1, 1), 0, 0, 0, 0)->filename = "/tmp/plain.png";  // not offered
    SaveSettingValue("LastMerge", "Outra.png");
    frmMerge d(target);
    ASSERT_EQ(d.Combo1->count(), 1);
    EXPECT_EQ(d.Combo1->currentText(), QStringLiteral("Outra.png"));
    d.Source_Click(0);
    d.show();
    ASSERT_TRUE(d.Picture1->isVisibleTo(&d));
    EXPECT_NEAR(double(d.Picture1->width()) / d.Picture1->height(), 2.0, 0.1) << "the chosen picture's proportions";
    const QImage shot = d.grab().toImage();
    // The preview's centre is converted to the dialog's coordinates, because the shot covers the
    // whole dialog.
    const QPoint centre = d.Picture1->mapTo(&d, d.Picture1->rect().center());
    EXPECT_EQ(shot.pixel(centre) & 0xFFFFFF, qRgb(200, 30, 30) & 0xFFFFFF) << "the preview shows the picture";
    Shot(d, "frmMerge_other_picture.png");

    // "Mostrar" over another picture warps it in with the dialog's operation.
    SetOptionValue(d.Mode[0], true);
    d.Apply_Click();
    d.Dispatch();
    // Both pictures have the same corners, so the middle of the 60 by 40 target is covered by the
    // other picture and takes its red. The merge asks once whether to keep the result.
    EXPECT_EQ(target->Picture1->screenImage(false).pixel(30, 20) & 0xFFFFFF, qRgb(200, 30, 30) & 0xFFFFFF);
    EXPECT_EQ(env.keep.questions.size(), 1u);

    frmMerge files(target);
    files.Source[1]->click();  // "Arquivo" checked, as a click leaves it
    ASSERT_TRUE(files.Source[1]->isChecked());
    EXPECT_FALSE(files.Source[0]->isChecked());
    files.show();
    EXPECT_TRUE(files.Text2->isVisibleTo(&files));
    const QImage f = files.grab().toImage();
    EXPECT_FALSE(f.isNull());
    Shot(files, "frmMerge_files.png");
    files.reject();
}

TEST(MergeDialog, BrowseButtonsGoThroughThePickers) {
    DialogEnv env;
    const std::string folder = TempDir() + "/Área de Trabalho/merge-pick";
    QDir().mkpath(PathToQ(folder));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. The files stay empty, as their names are enough for choosing the pattern.
    QFile(PathToQ(folder + "/a.jpg")).open(QIODevice::WriteOnly);
    QFile(PathToQ(folder + "/b.png")).open(QIODevice::WriteOnly);
    frmPic* p = Picture(1, 40, 40, qRgb(9, 9, 9), -44, -43, -23, -22);
    frmMerge d(p);
    // The first picker gets the folder and the second an empty answer, which stands for Cancel.
    ScriptedUi().fileAnswers = {folder, ""};
    d.Command4_Click();
    EXPECT_EQ(PathFromQ(d.Text2->text()), folder);
    EXPECT_EQ(d.Text3->text(), QStringLiteral("*.png")) << "bmp, png, jpg: the first found";
    d.Text6->setText(QStringLiteral("keep"));
    d.Command2_Click();
    EXPECT_EQ(d.Text6->text(), QStringLiteral("keep")) << "a cancelled picker changes nothing";
    d.reject();
}

// A drive letter, nothing or a root names the whole file tree: "Mostrar" on the ADRG/CADRG source
// asks for the folder first; Cancel leaves the picture and lists nothing, a chosen folder is used.
TEST(MergeDialog, AdrgSourceOnTheWholeFileTreeAsksForTheFolder) {
    DialogEnv env;
    const std::string saved = AdrgFolder;
    const std::string root = TempDir() + "/Área de Trabalho/merge-root";
    QDir().mkpath(PathToQ(root));
    // QFile::link fails when the name is taken, so a link left by an earlier run is removed first.
    // The link leads to the root, so the dialog has to see where a folder ends up and not just how
    // it is spelt.
    QFile::remove(PathToQ(root + "/raiz"));
    QFile::link(QStringLiteral("/"), PathToQ(root + "/raiz"));
    for (const std::string& folder : {std::string("C"), std::string("c:"), std::string(""), std::string("/"), root + "/raiz"})
        for (int cadrg : {0, 1}) {
            SCOPED_TRACE(folder + (cadrg ? " CADRG" : " ADRG"));
            frmPic* p = Picture(1, 40, 40, qRgb(9, 9, 9), -44, -43, -23, -22);
            // copy() makes an image with its own pixels, so a merge drawn into the picture could
            // not change the one it is compared with.
            const QImage before = p->Picture1->screenImage(false).copy();
            frmMerge d(p);
            d.Source_Click(6);
            d.Text6->setText(PathToQ(folder));
            d.Check2->setChecked(cadrg == 1);
            d.Apply_Click();
            // Cleared just before Dispatch, so the single prompt counted below belongs to it and
            // to nothing the dialog did earlier.
            ScriptedUi().Clear();
            ScriptedUi().fileAnswers = {""};
            d.Dispatch();
            ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
            EXPECT_EQ(ScriptedUi().prompts[0].kind, "folder") << ScriptedUi().LastMessageUtf8();
            EXPECT_TRUE(p->Picture1->screenImage(false) == before);
            // The list of questions is not emptied between passes, so a merge in any one of the
            // ten would show here.
            EXPECT_TRUE(env.keep.questions.empty());
            EXPECT_EQ(BusyState, 0);
        }
    // A folder chosen in the picker is merged from.
    if (!Support().IsLoaded()) Support().Load(std::string(VANTREL_BIN_DIR) + "/");
    const std::string data = TempDir() + "/Área de Trabalho/merge-adrg";
    ASSERT_TRUE(test::adrg::Distribution{}.Write(data));
    frmPic* p = Picture(2, 64, 64, qRgb(9, 9, 9), -47, -46, -23, -22);
    frmMerge d(p);
    d.Source_Click(6);
    d.Text6->setText(QStringLiteral("C"));
    d.Check2->setChecked(false);
    d.Apply_Click();
    ScriptedUi().Clear();
    ScriptedUi().fileAnswers = {data};
    d.Dispatch();
    // The chosen folder replaces the "C" from the box and is remembered in the global, which is
    // why the test saved it at the start and puts it back at the end.
    EXPECT_EQ(AdrgFolder, data);
    EXPECT_EQ(p->Picture1->screenImage(false).pixel(10, 10) & 0xFFFFFF, test::adrg::Distribution::TileColour(0));
    EXPECT_EQ(env.keep.questions.size(), 1u);
    AdrgFolder = saved;
}

TEST(RotateDialog, RefusesABoxWithoutANumberAndClamps) {
    PictureEnv pics;
    frmRotate d;
    EXPECT_EQ(d.Text1->text(), QStringLiteral("0"));
    EXPECT_EQ(d.Text2->text(), QStringLiteral("1"));
    // Refusing means one message and no run; the dialog stays usable, as the second click below
    // shows.
    d.Text2->setText(QStringLiteral("abc"));
    d.Command1_Click();
    EXPECT_FALSE(d.RunRequested);
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    // Numbers out of range are not refused but brought to the nearest bound: an angle of 400
    // becomes 360 and a factor of 0.01 becomes 0.05.
    d.Text1->setText(QStringLiteral("400"));
    d.Text2->setText(QStringLiteral("0.01"));
    d.Command1_Click();
    EXPECT_TRUE(d.RunRequested);
    EXPECT_FLOAT_EQ(d.Angle, 360);
    EXPECT_FLOAT_EQ(d.Factor, 0.05f);
    EXPECT_TRUE(LangToUtf8(FromQ(d.Label1->text())).find("Rotação (em sentido horário) (") == 0);
}
