/*
 * Checks how a picture file becomes a picture window: finding the file, loading the image, and
 * taking kind, corners and source from the side file beside it. Most tests write an image and
 * perhaps a .dat or .adr file into a fresh folder, call OpenPicture and read the members of the
 * window it returns. One test runs the .dat reader without a window, in two steps: the text is
 * parsed into SideFileValues, which are then applied to a picture's members. Settings, the program
 * folder, the new-picture counter and the scripted message list are shared between calls, so tests
 * restore, clear or read them before relying on them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "core/lang.h"
#include "core/settings.h"
#include "core/supportlib.h"
#include "pichost.h"
#include "picturetest.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "badsidefiles.h"
#include "core/paths.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Deletes what an earlier run left, so no old side file can be picked up. The result ends in a
// slash, ready for a file name to be appended.
std::string Folder(const std::string& name) {
    const std::string d = TempPath(name);
    QDir(QString::fromStdString(d)).removeRecursively();
    QDir().mkpath(QString::fromStdString(d));
    return d + "/";
}

// The file format follows from the extension in the path. The fill colour is the one the
// plain-picture test looks for again on the screen.
void WriteImage(const std::string& path, int w = 40, int h = 30) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(10, 120, 200));
    ASSERT_TRUE(img.save(QString::fromStdString(path)));
}

}  // namespace

TEST(PicOpen, GeoreferenceOfKindMinusOneReadsAsMapWithoutParameters) {
    PictureEnv env;
    const std::string d = Folder("open_minus1");
    WriteImage(d + "a.bmp");
    // Written by hand: kind -1, four corner lines, Source, then values a map file would carry.
    ASSERT_TRUE(WriteFileBytes(d + "a.dat", "-1\r\n-44,-22\r\n-43,-22\r\n-43,-23\r\n-44,-23\r\nfonte\r\n5\r\n7\r\n"));
    // The side file decides the kind: 2 is passed here, yet the picture becomes a map.
    frmPic* w = OpenPicture(d + "a.bmp", 2, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Pictype, 1);
    EXPECT_EQ(w->lon1, -44.0f);
    EXPECT_EQ(w->lat3, -23.0f);
    EXPECT_EQ(w->Source, "fonte");
    // The 5 and 7 after the source line would be Mapmode and maxx in a file of kind 1; after -1
    // they are left unread.
    EXPECT_EQ(w->Mapmode, 0);
    EXPECT_EQ(w->maxx, 0.0f);
    EXPECT_NE(w->dib, nullptr);
    EXPECT_EQ(w->Picture1->width(), 40);
}

TEST(PicOpen, SideFileReaderCases) {
    const std::string d = Folder("open_readers");
    // The expected results: lon1 is the first number of the corners and lat4 the last, so together
    // they show whether reading got through all four. A value that was never reached stays 0, and
    // param0 is the first number after the source.
    struct Case {
        const char* name;
        std::string text;
        int16_t kind;
        float lon1, lat4;
        bool hasSource;
        float param0;
        std::string folder;
    } cases[] = {
        {"map with parameters", "1\r\n1.5,2.5\r\n3,4\r\n5,6\r\n7,8\r\nsrc\r\n4\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n\"/o/\"\r\n",
         1, 1.5f, 8, true, 4, "/o/"},
        {"ends after the corners", "1\r\n1,2\r\n3,4\r\n5,6\r\n7,8\r\n", 1, 1, 8, false, 0, ""},
        {"blanks and line ends separate", "2.6 junk\n 1 2\n3\n4 5 6\n7 8\nsrc\n", 3, 1, 8, true, 0, ""},
        {"text where a number belongs", "2\r\n1,2\r\nabc,4\r\n", 2, 1, 0, false, 0, ""},
        {"no number on the first line", "x\r\n", 0, 0, 0, false, 0, ""},
        {"empty file", "", 0, 0, 0, false, 0, ""},
        // A number a single float cannot hold stops the reading like text would: read into the
        // picture it would be saved as "INF" and the saved file would read back shifted.
        {"a corner beyond the float range", "1\r\n1,2\r\n3,4\r\n5,6\r\n7,4e38\r\nsrc\r\n", 1, 1, 0, false, 0, ""},
        {"the largest float", "1\r\n3.4e38,2\r\n3,4\r\n5,6\r\n7,-3.4e38\r\n", 1, 3.4e38f, -3.4e38f, false, 0, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileBytes(d + "s.dat", c.text));
        SideFileValues v;
        // Reading succeeds even for an empty or broken file: whatever came before the bad spot is
        // kept and the rest stays at zero.
        ASSERT_TRUE(ReadDatSideFile(d + "s.dat", v)) << c.name;
        EXPECT_EQ(v.kind, c.kind) << c.name;
        EXPECT_EQ(v.lon[0], c.lon1) << c.name;
        EXPECT_EQ(v.lat[3], c.lat4) << c.name;
        EXPECT_EQ(v.hasSource, c.hasSource) << c.name;
        EXPECT_EQ(v.params[0], c.param0) << c.name;
        EXPECT_EQ(v.objectFolder, c.folder) << c.name;
    }
    // The 3D file has no object-folder field: all twelve values are read all the same.
    ASSERT_TRUE(WriteFileBytes(d + "s.dat", "3\r\n0,0\r\n0,0\r\n0,0\r\n0,0\r\nv\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n"));
    SideFileValues v3;
    ReadDatSideFile(d + "s.dat", v3);
    EXPECT_EQ(v3.params[11], 12.0f);
    PictureMembers p;
    // The kind has to be set before the values are applied, because it decides which members the
    // twelve numbers go to: the first is amplx for kind 3 but Mapmode for kind 1.
    p.Pictype = v3.kind;
    ApplySideFileValues(p, v3);
    EXPECT_EQ(p.amplx, 1.0f);
    EXPECT_EQ(p.size, 6.0f);
    EXPECT_EQ(p.hmoy, 12.0f);
    // Whole members round halves to even.
    SideFileValues half;
    // 2.5 becomes 2 and 3.5 becomes 4; rounding halves up would give 3 for the first.
    half.params[0] = 2.5f;
    half.params[6] = 3.5f;
    PictureMembers q;
    q.Pictype = 1;
    ApplySideFileValues(q, half);
    EXPECT_EQ(q.Mapmode, 2);
    EXPECT_EQ(q.c1, 4);
}

TEST(PicOpen, AdrgCalibrationGivesFourCorners) {
    PictureEnv env;
    const std::string d = Folder("open_adr");
    WriteImage(d + "chart.png");
    // After the title come west, north, east and south. Longitudes are written as positive west,
    // so 45 is stored as -45, while the latitudes keep their sign.
    ASSERT_TRUE(WriteFileBytes(d + "chart.adr", "Carta ADRG\r\n45\r\n10\r\n44\r\n9\r\n"));
    frmPic* w = OpenPicture(d + "chart.png", 0, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Pictype, 2);
    EXPECT_EQ(w->Source, "Carta ADRG");
    const float got[] = {w->lon1, w->lat1, w->lon2, w->lat2, w->lon3, w->lat3, w->lon4, w->lat4};
    const float want[] = {-45, 10, -44, 10, -44, 9, -45, 9};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST(PicOpen, QuotedPathOtherCaseAndReuse) {
    PictureEnv env;
    const std::string d = Folder("open_case") ;
    QDir().mkpath(QString::fromStdString(d + "Maps"));
    WriteImage(d + "Maps/Area.bmp");
    // The quotes are dropped, and both the folder and the file name are matched without regard to
    // case.
    frmPic* w = OpenPicture("\"" + d + "maps/AREA.BMP\"", 2, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->filename, d + "Maps/Area.bmp");   // the file's own case
    EXPECT_EQ(w->Caption(), "..\\Area.bmp");
    EXPECT_EQ(w->Pictype, 0);   // kind 2 without side files
    EXPECT_EQ(w->Source, L("Imagem personalizada"));
    EXPECT_EQ(w->lon1, 0.0f);
    // A marker: if the second call read the file again, the source would be overwritten.
    w->Source = "kept";
    frmPic* again = OpenPicture(d + "MAPS/area.bmp", 2, false);
    EXPECT_EQ(again, w);
    EXPECT_EQ(again->Source, "kept");
    EXPECT_EQ(PictureWindows().size(), 1u);
    // The world map window is never reused.
    w->SetCaption(WorldMapTitle());
    // The caption alone marks the world map window, so the same file now gets a window of its own
    // although w still holds its name.
    frmPic* third = OpenPicture(d + "Maps/Area.bmp", 0, false);
    EXPECT_NE(third, w);
    EXPECT_EQ(PictureWindows().size(), 2u);
}

TEST(PicOpen, UnnamedPicturesAndMissingFiles) {
    PictureEnv env;
    SaveSettingValue("PicExt", "png");
    // The counter runs on across tests, so the expected names are built from its present value
    // rather than from 1.
    const int n = NewPictureCount;
    frmPic* a = OpenPicture("", 2, false);
    frmPic* b = OpenPicture("", 2, false);
    SaveSettingValue("PicExt", "bmp");
    EXPECT_EQ(a->filename, "Imagem" + std::to_string(n + 1) + ".png");
    EXPECT_EQ(b->filename, "Imagem" + std::to_string(n + 2) + ".png");
    EXPECT_EQ(b->Caption(), "..\\Imagem" + std::to_string(n + 2) + ".png");
    EXPECT_EQ(a->Pictype, 2);
    EXPECT_EQ(a->lat4, 0.0f);
    EXPECT_EQ(a->dib, nullptr);

    // A missing image gives a null window without any message, so the caller has to check the
    // result.
    EXPECT_EQ(OpenPicture(TempPath("nowhere/none.bmp"), 0, false), nullptr);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    // A .map name opens a window although no such file exists: kind -1 becomes a map, with no
    // bitmap and the picture hidden.
    frmPic* m = OpenPicture("x.map", -1, false);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->filename, "x.map");
    EXPECT_EQ(m->Caption(), "..\\x.map");
    EXPECT_EQ(m->Pictype, 1);
    EXPECT_EQ(m->dib, nullptr);
    EXPECT_TRUE(m->Picture1->isHidden());
}

TEST(PicOpen, BareNameSearchedInNetworkFolderThenProgramFolder) {
    PictureEnv env;
    const std::string net = Folder("open_netdir"), prog = Folder("open_progdir");
    // Each copy has its own width, so the width tells which file was loaded: 11 means the network
    // folder won over the program folder.
    WriteImage(net + "both.bmp", 11, 11);
    WriteImage(prog + "both.bmp", 22, 22);
    WriteImage(prog + "progonly.bmp", 33, 33);
    // The host names a file, not a folder; the search uses the folder that file is in.
    env.host.netFile = net + "rede.net";
    SetProgramFolder(prog);
    frmPic* a = OpenPicture("both.bmp", 0, false);
    frmPic* b = OpenPicture("PROGONLY.bmp", 0, false);
    // Reset before the first ASSERT, which would leave the test early and keep this folder set for
    // later ones.
    SetProgramFolder("");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->filename, net + "both.bmp");
    EXPECT_EQ(a->Picture1->width(), 11);
    EXPECT_EQ(b->filename, prog + "progonly.bmp");
}

TEST(PicOpen, DamagedImageOpensWithoutBitmap) {
    PictureEnv env;
    const std::string d = Folder("open_damaged");
    // The PNG signature is right but what follows is not, so the file is recognised and then fails
    // to decode. The window still opens and keeps the kind it was asked for.
    ASSERT_TRUE(WriteFileBytes(d + "bad.png", std::string("\x89PNG\r\n\x1a\n garbage", 17)));
    frmPic* w = OpenPicture(d + "bad.png", 1, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dib, nullptr);
    EXPECT_TRUE(w->Picture1->isHidden());
    EXPECT_EQ(w->Pictype, 1);
}

// Side files whose corners cannot georeference the picture: it opens as a plain picture (kind 0,
// corners 0, so the readout gives no position) with one message that names the side file and why;
// a good side file beside them opens georeferenced without a word.
TEST(PicOpen, UnusableCornersOpenAPlainPictureWithOneMessage) {
    PictureEnv env;
    const std::string d = Folder("Área de Trabalho/lados ruins");
    for (const sidefiles::BadSideFile& b : sidefiles::BadSideFiles()) {
        SCOPED_TRACE(b.name);
        WriteImage(d + b.name + ".png");
        ASSERT_TRUE(WriteFileBytes(d + b.name + ".dat", b.text));
        // Cleared in every round, so that the count of one message belongs to this file alone.
        ScriptedUi().Clear();
        frmPic* w = OpenPicture(d + b.name + ".png", 2, false);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        const std::string said = ScriptedUi().LastMessageUtf8();
        // Searching backwards from position 0 can only match at the very start, so the message
        // must begin with the side file's path.
        EXPECT_EQ(said.rfind(d + b.name + ".dat: ", 0), 0u) << said;
        EXPECT_NE(said.find(b.reason), std::string::npos) << said;
        EXPECT_EQ(w->Pictype, pictype::Plain);
        EXPECT_EQ(w->lon1, 0.0f);
        EXPECT_EQ(w->lat3, 0.0f);
        EXPECT_EQ(w->Picture1->width(), 40) << "the image itself is shown";
        float lon = 0, lat = 0;
        EXPECT_FALSE(PixelToLatLon(w->Georef(), 10, 10, lon, lat)) << "no position under the cursor";
        const QImage shown = GrabAndSave(*w->Picture1, std::string("picopen_plain_") + b.name + ".png");
        ASSERT_FALSE(shown.isNull());
        // The mask drops the alpha byte, so only the colour is compared.
        EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFF, qRgb(10, 120, 200) & 0xFFFFFF) << "the image, shown as it is";
    }
    WriteImage(d + "boa.png");
    ASSERT_TRUE(WriteFileBytes(d + "boa.dat", sidefiles::GoodSideFile()));
    // The last bad file left a message behind, which would spoil the count of 0.
    ScriptedUi().Clear();
    frmPic* good = OpenPicture(d + "boa.png", 2, false);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(good->Pictype, pictype::FourCorners);
    EXPECT_EQ(good->lon2, -43.0f);
}
