// Georeferenced pictures merged into map pictures: the per-pixel operations through a picture
// merge, the overlap test, side files (hand-written, cut short, text and NaN corners, other
// kinds), the file merge over an accented folder in name order, and the derived pictures
// (rotation, projection, orthorectification).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "pictools/keepresult.h"
#include "pictools/mergetarget.h"
#include "pictools/picgeometry.h"
#include "pictools/picmerge.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "badsidefiles.h"
#include "gdaltools.h"
#include "pictures/netoverlays.h"
#include "samplemap.h"
#include "scriptedkeep.h"
#include "testpaths.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

struct MergeEnv {
    PictureEnv pics;
    ScriptedKeep keep;
    std::string savedPath = MergePath, savedFilter = MergeFilter;
    bool savedWhite = PngWhiteTransparent;
    std::string folder;
    MergeEnv() {
        MergeContrast = MergeBrightness = 1;
        static int run = 0;
        folder = TempDir() + "/Área de Trabalho/mrg" + std::to_string(++run);
        QDir().mkpath(PathToQ(folder));
    }
    ~MergeEnv() {
        MergePath = savedPath;
        MergeFilter = savedFilter;
        PngWhiteTransparent = savedWhite;
        MergeContrast = MergeBrightness = 1;
        ScriptedUi().yieldAction = nullptr;
    }
    void Write(const std::string& name, const std::string& bytes) const {
        QFile f(PathToQ(folder + "/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    // An image of one colour with its side file over the box.
    void Image(const std::string& name, int w, int h, QRgb colour, float lonW, float lonE, float latS, float latN,
               int kind = 1) const {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(PathToQ(folder + "/" + name)));
        const std::string base = name.substr(0, name.rfind('.'));
        Write(base + ".dat", std::to_string(kind) + "\r\n" + Corner(lonW, latN) + Corner(lonE, latN) + Corner(lonE, latS) +
                                 Corner(lonW, latS));
    }
    static std::string Corner(float lon, float lat) {
        return std::to_string(lon) + "," + std::to_string(lat) + "\r\n";
    }
};

// A picture of w x h pixels of one colour over the box, with its bitmap.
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
    win->Source = "Mapa";
    return win;
}

// Every *.png of the folder merged (copy, no white transparency) into a new 40 x 40 picture of
// -44..-43, -23..-22 in grey 9; before: that picture as it was.
frmPic* MergeAll(const MergeEnv& env, QImage& before) {
    MergePath = env.folder;
    MergeFilter = "*.png";
    PngWhiteTransparent = false;
    frmPic* dst = Picture(1, 40, 40, qRgb(9, 9, 9), -44, -43, -23, -22);
    before = dst->Picture1->screenImage(false).copy();
    ScriptedUi().Clear();
    MergeImageFiles(dst, 0);
    return dst;
}

QRgb At(frmPic* w, int x, int y) { return w->Picture1->screenImage(false).pixel(x, y) & 0xFFFFFF; }

// Makes the window the document area's active child.
void ActivateForTest(frmPic* w) {
    if (w->SubWindow()) w->SubWindow()->mdiArea()->setActiveSubWindow(w->SubWindow());
    ASSERT_EQ(ActivePicture(), w);
}

CornerArray Lats(float s, float n) { return {0, n, n, s, s}; }
CornerArray Lons(float w, float e) { return {0, w, e, e, w}; }

}  // namespace

TEST(PictureMerge, PerPixelOperationsThroughAPictureMerge) {
    struct Case {
        const char* what;
        QRgb source, target;
        int16_t mode;
        float contrast, brightness;
        bool white;
        QRgb expected;
    } cases[] = {
        {"contrast 1, brightness 1, bilinear: the source", qRgb(10, 100, 200), qRgb(50, 50, 50), 0, 1, 1, false, qRgb(10, 100, 200)},
        {"contrast 0: flat middle grey", qRgb(10, 100, 200), qRgb(50, 50, 50), 0, 0, 1, false, qRgb(128, 128, 128)},
        {"brightness 2 adds 128, at most 255", qRgb(10, 100, 200), qRgb(50, 50, 50), 0, 1, 2, false, qRgb(138, 228, 255)},
        {"add, brightness 1: half and half", qRgb(10, 100, 200), qRgb(50, 50, 50), 1, 1, 1, false, qRgb(30, 75, 125)},
        {"add, nearest: half and half too", qRgb(10, 100, 200), qRgb(50, 50, 50), 1, 1, 1, true, qRgb(30, 75, 125)},
        {"add, brightness 2: the source", qRgb(10, 100, 200), qRgb(50, 50, 50), 1, 1, 2, false, qRgb(10, 100, 200)},
        {"multiply", qRgb(255, 128, 0), qRgb(100, 100, 100), 2, 1, 1, false, qRgb(100, 50, 0)},
        {"bitwise AND", qRgb(0xF0, 0x0F, 0xFF), qRgb(0x3C, 0x3C, 0x3C), 3, 1, 1, false, qRgb(0x30, 0x0C, 0x3C)},
        {"nearest ignores contrast", qRgb(10, 100, 200), qRgb(50, 50, 50), 0, 0, 2, true, qRgb(10, 100, 200)},
        {"(253,253,253) skipped with white transparency", qRgb(253, 253, 253), qRgb(50, 50, 50), 0, 1, 1, true, qRgb(50, 50, 50)},
        {"(252,255,255) merged", qRgb(252, 255, 255), qRgb(50, 50, 50), 0, 1, 1, true, qRgb(252, 255, 255)},
        {"(253,253,253) bilinear without transparency", qRgb(253, 253, 253), qRgb(50, 50, 50), 0, 1, 1, false, qRgb(253, 253, 253)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeEnv env;
        frmPic* src = Picture(1, 6, 5, c.source, -44, -43, -23, -22);
        frmPic* dst = Picture(1, 6, 5, c.target, -44, -43, -23, -22);
        MergeContrast = c.contrast;
        MergeBrightness = c.brightness;
        MergePicture(src, dst, c.mode, true, c.white);
        EXPECT_EQ(At(dst, 0, 0), c.expected & 0xFFFFFF);
        EXPECT_EQ(At(dst, 5, 4), c.expected & 0xFFFFFF);
        ASSERT_EQ(env.keep.questions.size(), 1u);
        EXPECT_EQ(env.keep.questions[0], "Manter merged picture na imagem ?");
        EXPECT_EQ(MergeTargetBox.data(), dst->Picture1);
        EXPECT_EQ(BusyState, 0);
    }
    // Contrast and brightness are left out unless asked for.
    MergeEnv env;
    frmPic* src = Picture(1, 6, 5, qRgb(10, 100, 200), -44, -43, -23, -22);
    frmPic* dst = Picture(1, 6, 5, qRgb(0, 0, 0), -44, -43, -23, -22);
    MergeContrast = 0;
    MergePicture(src, dst, 0, false, false);
    EXPECT_EQ(At(dst, 3, 3), qRgb(10, 100, 200) & 0xFFFFFF);
}

TEST(PictureMerge, TargetWithoutBitmapOrOnePixelOrStopped) {
    MergeEnv env;
    frmPic* src = Picture(1, 8, 8, qRgb(1, 2, 3), -44, -43, -23, -22);
    // A one-pixel target takes the source's corner pixel, no division by zero.
    frmPic* dot = Picture(1, 1, 1, qRgb(9, 9, 9), -44, -43, -23, -22);
    MergePicture(src, dot, 0, true, false);
    EXPECT_EQ(At(dot, 0, 0), qRgb(1, 2, 3) & 0xFFFFFF);
    // No bitmap yet: made from the box first.
    frmPic* bare = OpenPicture("", 1, false);
    bare->Picture1->SetPictureSize(5, 5);
    bare->Picture1->image().fill(qRgb(9, 9, 9));
    bare->lon1 = bare->lon4 = -44;
    bare->lon2 = bare->lon3 = -43;
    bare->lat1 = bare->lat2 = -22;
    bare->lat3 = bare->lat4 = -23;
    ASSERT_EQ(bare->dib, nullptr);
    MergePicture(src, bare, 0, true, false);
    EXPECT_EQ(At(bare, 2, 2), qRgb(1, 2, 3) & 0xFFFFFF);
    EXPECT_EQ(env.keep.questions.size(), 2u);
    // Stop during the warp: no question, the picture as it was.
    env.keep.questions.clear();
    frmPic* big = Picture(1, 40, 200, qRgb(9, 9, 9), -44, -43, -23, -22);
    ScriptedUi().yieldAction = [] { BusyState = 0; };
    MergePicture(src, big, 0, true, false);
    ScriptedUi().yieldAction = nullptr;
    EXPECT_TRUE(env.keep.questions.empty());
    EXPECT_EQ(At(big, 10, 100), qRgb(9, 9, 9) & 0xFFFFFF);
}

TEST(PictureMerge, QuadsOverlapByCornersOrCentres) {
    struct Case {
        const char* what;
        CornerArray latsA, lonsA, latsB, lonsB;
        bool overlap;
    } cases[] = {
        {"B inside A", Lats(-23, -22), Lons(-44, -43), Lats(-22.6f, -22.4f), Lons(-43.6f, -43.4f), true},
        {"A inside B", Lats(-22.6f, -22.4f), Lons(-43.6f, -43.4f), Lats(-23, -22), Lons(-44, -43), true},
        {"a plus sign: no corner inside, the centres", Lats(-22.6f, -22.4f), Lons(-44, -43), Lats(-23, -22),
         Lons(-43.6f, -43.4f), true},
        {"side by side", Lats(-23, -22), Lons(-44, -43), Lats(-23, -22), Lons(-42.9f, -42), false},
        {"far apart", Lats(-23, -22), Lons(-44, -43), Lats(10, 11), Lons(5, 6), false},
        {"corner overlapping", Lats(-23, -22), Lons(-44, -43), Lats(-23.5f, -22.5f), Lons(-43.5f, -42.5f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QuadsOverlap(c.latsA, c.lonsA, c.latsB, c.lonsB), c.overlap);
        EXPECT_EQ(QuadsOverlap(c.latsB, c.lonsB, c.latsA, c.lonsA), c.overlap);
    }
}

TEST(PictureMerge, SideFilesReadByHandWrittenBytes) {
    MergeEnv env;
    struct Case {
        const char* what;
        const char* image;
        const char* side;  // name of the side file
        std::string bytes;
        int16_t kind;
    } cases[] = {
        {"x.jpeg reads x.dat", "x.jpeg", "x.dat", "2\r\n-44,-22\r\n-43,-22.5\r\n-43.2,-23\r\n-44.1,-23.1\r\nsrc\r\n", 2},
        {"x.jpg reads x.dat", "x.jpg", "x.dat", "2\r\n-44,-22\r\n-43,-22.5\r\n-43.2,-23\r\n-44.1,-23.1\r\n", 2},
        {"a side file found without regard to case", "y.png", "Y.DAT", "1\n-44,-22\n-43,-22\n-43,-23\n-44,-23\n", 1},
        {"three lines", "t.png", "t.dat", "1\r\n-44,-22\r\n-43,-22\r\n", 0},
        {"text where a corner belongs", "a.png", "a.dat", "1\r\n-44,-22\r\nabc,-22\r\n-43,-23\r\n-44,-23\r\n", 0},
        {"a NaN corner", "n.png", "n.dat", "1\r\n-44,-22\r\n-43,nan\r\n-43,-23\r\n-44,-23\r\n", 0},
        {"kind 7 is given as written", "k.png", "k.dat", "7\r\n-44,-22\r\n-43,-22\r\n-43,-23\r\n-44,-23\r\n", 7},
        {"no side file", "none.png", "other.txt", "1\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(PathToQ(env.folder)).removeRecursively();
        QDir().mkpath(PathToQ(env.folder));
        env.Write(c.side, c.bytes);
        CornerArray lats{}, lons{};
        EXPECT_EQ(ReadPictureCorners(env.folder + "/" + c.image, lats, lons), c.kind);
        if (c.kind == 2) {
            EXPECT_FLOAT_EQ(lons[1], -44);
            EXPECT_FLOAT_EQ(lats[2], -22.5f);
            EXPECT_FLOAT_EQ(lons[4], -44.1f);
            EXPECT_FLOAT_EQ(lats[4], -23.1f);
        }
    }
}

TEST(PictureMerge, FileMergeInNameOrderSkippingWhatDoesNotServe) {
    MergeEnv env;
    // Two images over the same area: "a" and "B" in name order without regard to case, "B" last.
    env.Image("a.png", 10, 10, qRgb(200, 0, 0), -44, -43, -23, -22);
    env.Image("B.png", 10, 10, qRgb(0, 200, 0), -44, -43.5f, -23, -22);
    env.Image("far.png", 10, 10, qRgb(0, 0, 200), 10, 11, 10, 11);
    env.Image("seven.png", 10, 10, qRgb(0, 0, 200), -44, -43, -23, -22, 7);
    env.Write("broken.png", "not an image at all");
    env.Write("broken.dat", "1\r\n-44,-22\r\n-43,-22\r\n-43,-23\r\n-44,-23\r\n");
    env.Write("short.png", "");
    env.Write("short.dat", "1\r\n-44,-22\r\n");
    MergePath = env.folder;
    MergeFilter = "*.png";
    PngWhiteTransparent = false;
    frmPic* dst = Picture(1, 40, 40, qRgb(9, 9, 9), -44, -43, -23, -22);
    MergeImageFiles(dst, 0);
    EXPECT_EQ(At(dst, 5, 20), qRgb(0, 200, 0) & 0xFFFFFF) << "B.png after a.png";
    EXPECT_EQ(At(dst, 35, 20), qRgb(200, 0, 0) & 0xFFFFFF);
    // B.png's last column is centred on -43.5 and reaches half a pixel (1/36 degree) further:
    // target column 20 (-43.487) lies on it, column 21 (-43.462) past it.
    EXPECT_EQ(At(dst, 20, 20), qRgb(0, 200, 0) & 0xFFFFFF);
    EXPECT_EQ(At(dst, 21, 20), qRgb(200, 0, 0) & 0xFFFFFF);
    ASSERT_EQ(env.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(env.keep.questions[0]), "Manter imagem mesclada na imagem ?");
    EXPECT_EQ(BusyState, 0);
    // The files left out for a reason are named once each in one message: the image that does
    // not load, the side file cut short; the others (far away, another kind) are no candidates.
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    const std::string text = ScriptedUi().LastMessageUtf8();
    for (const char* name : {"broken.png", "short.png"}) {
        EXPECT_NE(text.find(name), std::string::npos) << text;
        EXPECT_EQ(text.find(name), text.rfind(name)) << text;
    }
    for (const char* name : {"a.png", "B.png", "far.png", "seven.png"}) EXPECT_EQ(text.find(name), std::string::npos) << text;
    ScriptedUi().Clear();

    // A folder holding no overlapping image (and none refused) leaves the picture as it was and
    // asks nothing.
    for (const char* name : {"broken.png", "broken.dat", "short.png", "short.dat"})
        ASSERT_TRUE(QFile::remove(PathToQ(env.folder + "/" + name)));
    env.keep.questions.clear();
    frmPic* north = Picture(1, 20, 20, qRgb(9, 9, 9), 60, 61, 60, 61);
    MergeImageFiles(north, 0);
    EXPECT_EQ(At(north, 10, 10), qRgb(9, 9, 9) & 0xFFFFFF);
    EXPECT_TRUE(env.keep.questions.empty());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);

    // Add with brightness 1 blends half and half, nearest sampling too.
    env.keep.questions.clear();
    MergeFilter = "a.png";
    frmPic* blend = Picture(1, 20, 20, qRgb(0, 100, 0), -44, -43, -23, -22);
    MergeImageFiles(blend, 1);
    EXPECT_EQ(At(blend, 10, 10), qRgb(100, 50, 0) & 0xFFFFFF);

    // Stop during the scan: no merge, no question.
    env.keep.questions.clear();
    MergeFilter = "*.png";
    frmPic* stopped = Picture(1, 20, 20, qRgb(9, 9, 9), -44, -43, -23, -22);
    ScriptedUi().yieldAction = [] { BusyState = 0; };
    MergeImageFiles(stopped, 0);
    ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(At(stopped, 10, 10), qRgb(9, 9, 9) & 0xFFFFFF);
    EXPECT_TRUE(env.keep.questions.empty());
}

TEST(PictureGeometry, RotationStretchKeepsTheAreaAndTurnsTheContent) {
    MergeEnv env;
    frmPic* src = Picture(1, 40, 20, qRgb(9, 9, 9), -44, -43, -23, -22);
    // Left quarter red: after a turn by 90 degrees it is the top quarter.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) src->Picture1->image().setPixel(x, y, qRgb(255, 0, 0));
    src->PicSet();
    ActivateForTest(src);
    const size_t before = PictureWindows().size();
    FitRotatePicture(0, 2);
    ASSERT_EQ(PictureWindows().size(), before + 1);
    frmPic* twice = PictureWindows().back();
    EXPECT_EQ(twice->Picture1->PixelWidth(), 80);
    EXPECT_EQ(twice->Picture1->PixelHeight(), 40);
    EXPECT_EQ(twice->Pictype, pictype::FourCorners);
    // Angle 0 gives the source's own corners at every factor, and every pixel shows the source.
    EXPECT_NEAR(twice->lon1, -44, 1e-4);
    EXPECT_NEAR(twice->lon3, -43, 1e-4);
    EXPECT_NEAR(twice->lat1, -22, 1e-4);
    EXPECT_NEAR(twice->lat3, -23, 1e-4);
    EXPECT_EQ(At(twice, 70, 20), qRgb(9, 9, 9) & 0xFFFFFF);
    EXPECT_EQ(At(twice, 5, 20), qRgb(255, 0, 0) & 0xFFFFFF);
    int white = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) white += At(twice, x, y) == 0xFFFFFFu;
    EXPECT_EQ(white, 0) << "no white row or column";

    ActivateForTest(src);
    FitRotatePicture(90, 1);
    frmPic* turned = PictureWindows().back();
    EXPECT_EQ(turned->Picture1->PixelWidth(), 20) << "BW = h";
    EXPECT_EQ(turned->Picture1->PixelHeight(), 40) << "BH = w";
    EXPECT_EQ(At(turned, 10, 3), qRgb(255, 0, 0) & 0xFFFFFF) << "the source's left edge on top";
    EXPECT_EQ(At(turned, 10, 36), qRgb(9, 9, 9) & 0xFFFFFF);
    EXPECT_TRUE(env.keep.questions.empty()) << "no prompt";

    // A plain picture works through the unit square and keeps it.
    frmPic* plain = Picture(0, 10, 10, qRgb(7, 7, 7), 0, 0, 0, 0);
    ActivateForTest(plain);
    FitRotatePicture(45, 1);
    EXPECT_EQ(plain->Pictype, pictype::FourCorners);
    EXPECT_FLOAT_EQ(plain->lon2, 1);
    EXPECT_FLOAT_EQ(plain->lat1, 1);
    EXPECT_EQ(PictureWindows().back()->Picture1->PixelWidth(), 14);
    EXPECT_TRUE(env.keep.questions.empty());
}

TEST(PictureGeometry, ProjectionAndOrthorectification) {
    MergeEnv env;
    frmPic* north = Picture(1, 50, 40, qRgb(9, 9, 9), 10, 20, 50, 60);
    ActivateForTest(north);
    size_t count = PictureWindows().size();
    ProjectPicture();
    ASSERT_EQ(PictureWindows().size(), count + 1);
    frmPic* p = PictureWindows().back();
    EXPECT_EQ(p->Pictype, pictype::FourCorners);
    EXPECT_GT(p->lon2 - p->lon1, p->lon3 - p->lon4) << "wider on top in the north";
    EXPECT_EQ(p->Picture1->PixelHeight(), 40);
    EXPECT_GT(p->Picture1->PixelWidth(), 50);

    frmPic* south = Picture(1, 50, 40, qRgb(9, 9, 9), 10, 20, -60, -50);
    ActivateForTest(south);
    ProjectPicture();
    p = PictureWindows().back();
    EXPECT_GT(p->lon3 - p->lon4, p->lon2 - p->lon1) << "wider at the bottom in the south";

    // More than 180 degrees of longitude: no window.
    frmPic* wide = Picture(1, 50, 40, qRgb(9, 9, 9), -100, 100, 0, 10);
    ActivateForTest(wide);
    count = PictureWindows().size();
    ProjectPicture();
    EXPECT_EQ(PictureWindows().size(), count);

    // Orthorectifying a map picture does nothing; a four-corner picture gets a kind 1 picture.
    ActivateForTest(north);
    OrthoPicture();
    EXPECT_EQ(PictureWindows().size(), count);
    frmPic* quad = Picture(2, 50, 40, qRgb(9, 9, 9), 10, 11, 0, 1);
    quad->lon1 = 10.2f;
    quad->Source = "Quadro";
    ActivateForTest(quad);
    OrthoPicture();
    ASSERT_EQ(PictureWindows().size(), count + 2);
    frmPic* o = PictureWindows().back();
    EXPECT_EQ(o->Pictype, pictype::Map);
    EXPECT_EQ(LangToUtf8(o->Source), "Quadro (Ortoretificado)");
    EXPECT_FLOAT_EQ(o->lon1, 10);
    EXPECT_FLOAT_EQ(o->lon2, 11);
    EXPECT_EQ(o->Picture1->PixelWidth(), 50);
    EXPECT_EQ(o->Picture1->PixelHeight(), 50) << "latSpan / cos / span x 49 + 1";
    EXPECT_EQ(At(o, 25, 25), qRgb(9, 9, 9) & 0xFFFFFF);
    EXPECT_EQ(At(o, 0, 0), qRgb(255, 255, 255) & 0xFFFFFF) << "not covered: white";
    EXPECT_TRUE(env.keep.questions.empty());
}

// A georeferenced image file merged over the sample map picture with white transparency: the
// picture of the window shows its colour where it lies and the map elsewhere.
TEST(PictureMerge, AnImageFileOverTheSampleMapPicture) {
    MergeEnv env;
    frmPic* map = OpenPicture(std::string(VANTREL_BIN_DIR) + "/samples/sample.bmp", pictype::Map, false);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->Pictype, pictype::Map) << "its side file makes it a map picture of the sample map";
    const QImage before = map->Picture1->screenImage(false).copy();
    // A blue ring on white, over the middle of the map.
    QImage ring(200, 200, QImage::Format_RGB32);
    ring.fill(Qt::white);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const int r2 = (x - 100) * (x - 100) + (y - 100) * (y - 100);
            if (r2 > 60 * 60 && r2 < 90 * 90) ring.setPixel(x, y, qRgb(20, 40, 220));
        }
    ASSERT_TRUE(ring.save(PathToQ(env.folder + "/anel.png")));
    env.Write("anel.dat", "1\r\n-47.1,-22.4\r\n-46.9,-22.4\r\n-46.9,-22.6\r\n-47.1,-22.6\r\n");
    MergePath = env.folder;
    MergeFilter = "*.PNG";
    PngWhiteTransparent = true;
    MergeImageFiles(map, 0);
    ASSERT_EQ(env.keep.questions.size(), 1u);
    const QImage after = map->Picture1->screenImage(false);
    int blue = 0, kept = 0, total = 0;
    for (int y = 0; y < after.height(); y += 2)
        for (int x = 0; x < after.width(); x += 2) {
            ++total;
            blue += (after.pixel(x, y) & 0xFFFFFF) == (qRgb(20, 40, 220) & 0xFFFFFF);
            kept += after.pixel(x, y) == before.pixel(x, y);
        }
    EXPECT_GT(blue, total / 50) << "the ring is drawn";
    EXPECT_GT(kept, total / 2) << "white is transparent: the map shows around it";
    const std::string dir = std::string(VANTREL_BUILD_DIR) + "/test-artifacts/pictools";
    QDir().mkpath(PathToQ(dir));
    EXPECT_TRUE(map->Picture1->grab().toImage().save(PathToQ(dir + "/picture_merge_sample.png")));
}

// ---------------------------------------------------------------------------------------------
// Placement against gdalwarp. Both pictures' corners are their corner pixels' centres; GDAL gets
// the same georeference as edges (half a pixel further out) or as ground control points at the
// corner pixels' centres. A pixel-coded source (pixel i, j holds the number 1 + i + j Ws as its
// colour) shows which source pixel each target pixel took.

namespace {

struct Geo {
    double lon[4], lat[4];  // corners 1..4 (upper-left, upper-right, lower-right, lower-left)
};

Geo Axis(double w, double e, double s, double n) { return {{w, e, e, w}, {n, n, s, s}}; }

uint32_t Code(int i, int j, int ws) { return static_cast<uint32_t>(1 + i + j * ws); }

std::string SideFile(int kind, const Geo& g) {
    std::string t = std::to_string(kind) + "\r\n";
    for (int k = 0; k < 4; ++k) {
        char b[96];
        std::snprintf(b, sizeof b, "%.9g,%.9g\r\n", g.lon[k], g.lat[k]);
        t += b;
    }
    return t;
}

// The source as a GeoTIFF GDAL reads: kind 1 by its edges, kind 2 by four control points and an
// affine fit (the corners form a parallelogram).
bool GdalSource(const std::string& png, const std::string& tif, int ws, int hs, int kind, const Geo& g) {
    using namespace vantrel::test::gdal;
    bool ok = false;
    if (kind == 1) {
        const double dx = (g.lon[1] - g.lon[0]) / (ws - 1), dy = (g.lat[0] - g.lat[3]) / (hs - 1);
        Run("gdal_translate", {"-q", "-a_srs", "EPSG:4326", "-a_ullr", Num(g.lon[0] - dx / 2), Num(g.lat[0] + dy / 2),
                               Num(g.lon[1] + dx / 2), Num(g.lat[3] - dy / 2), png, tif},
            &ok);
    } else {
        const double px[4] = {0.5, ws - 0.5, ws - 0.5, 0.5}, py[4] = {0.5, 0.5, hs - 0.5, hs - 0.5};
        std::vector<std::string> args{"-q", "-a_srs", "EPSG:4326"};
        for (int k = 0; k < 4; ++k)
            for (const std::string& v : {std::string("-gcp"), Num(px[k]), Num(py[k]), Num(g.lon[k]), Num(g.lat[k])})
                args.push_back(v);
        args.push_back(png);
        args.push_back(tif);
        Run("gdal_translate", args, &ok);
    }
    return ok;
}

// gdalwarp of the source onto the target's grid (wt x ht, kind 1 corners t).
QImage GdalWarp(const std::string& tif, const std::string& out, const Geo& t, int wt, int ht, const char* method) {
    using namespace vantrel::test::gdal;
    const double dx = (t.lon[1] - t.lon[0]) / (wt - 1), dy = (t.lat[0] - t.lat[3]) / (ht - 1);
    bool ok = false;
    Run("gdalwarp", {"-q", "-overwrite", "-order", "1", "-r", method, "-wo", "INIT_DEST=0", "-t_srs", "EPSG:4326", "-te",
                     Num(t.lon[0] - dx / 2), Num(t.lat[3] - dy / 2), Num(t.lon[1] + dx / 2), Num(t.lat[0] + dy / 2),
                     "-ts", std::to_string(wt), std::to_string(ht), tif, out},
        &ok);
    return ok ? vantrel::test::gdal::ReadRaster(out) : QImage();
}

frmPic* Target(int w, int h, const Geo& t) {
    frmPic* win = Picture(1, w, h, qRgb(0, 0, 0), 0, 0, 0, 0);
    win->lon1 = float(t.lon[0]), win->lon2 = float(t.lon[1]), win->lon3 = float(t.lon[2]), win->lon4 = float(t.lon[3]);
    win->lat1 = float(t.lat[0]), win->lat2 = float(t.lat[1]), win->lat3 = float(t.lat[2]), win->lat4 = float(t.lat[3]);
    return win;
}

}  // namespace

TEST(PictureMergePlacement, ImageFilesTakeTheSourcePixelGdalwarpNearTakes) {
    if (!vantrel::test::gdal::Present()) GTEST_SKIP() << "gdal_translate, gdalwarp (gdal-bin) are not installed";
    struct Case {
        const char* what;
        int kind;
        Geo source;
        int factor;  // target pixels per source pixel, about
    } cases[] = {
        {"kind 1 at 2x", 1, Axis(-44, -43.125, -22.6875, -22), 2},
        {"kind 1 at 10x", 1, Axis(-44, -43.125, -22.6875, -22), 10},
        // Turned by about 20 degrees: corner 1 at (-44, -22), across (+0.82, -0.3), down (+0.25, +0.65).
        {"kind 2 turned", 2, {{-44, -43.18, -42.93, -43.75}, {-22, -22.3, -22.95, -22.65}}, 3},
    };
    constexpr int Ws = 23, Hs = 17;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeEnv env;
        QImage img(Ws, Hs, QImage::Format_RGB32);
        for (int j = 0; j < Hs; ++j)
            for (int i = 0; i < Ws; ++i) img.setPixel(i, j, 0xFF000000u | Code(i, j, Ws));
        const std::string png = env.folder + "/codes.png";
        ASSERT_TRUE(img.save(PathToQ(png)));
        env.Write("codes.dat", SideFile(c.kind, c.source));
        ASSERT_TRUE(GdalSource(png, env.folder + "/codes.tif", Ws, Hs, c.kind, c.source));
        // A target reaching past the source on every side, its corners between source pixels.
        double w = 1e9, e = -1e9, s = 1e9, n = -1e9;
        for (int k = 0; k < 4; ++k) {
            w = std::min(w, c.source.lon[k]), e = std::max(e, c.source.lon[k]);
            s = std::min(s, c.source.lat[k]), n = std::max(n, c.source.lat[k]);
        }
        const Geo t = Axis(w - 0.0137, e + 0.0211, s - 0.0173, n + 0.0093);
        const int wt = c.factor * Ws + 7, ht = c.factor * Hs + 5;
        const QImage ref = GdalWarp(env.folder + "/codes.tif", env.folder + "/near.tif", t, wt, ht, "near");
        ASSERT_EQ(ref.width(), wt);
        MergePath = env.folder;
        MergeFilter = "*.png";
        PngWhiteTransparent = false;
        frmPic* dst = Target(wt, ht, t);
        MergeImageFiles(dst, 0);
        int compared = 0, same = 0, notAdjacent = 0;
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < wt; ++x) {
                const uint32_t a = At(dst, x, y), b = ref.pixel(x, y) & 0xFFFFFF;
                if (a == 0 && b == 0) continue;
                ++compared;
                if (a == b) {
                    ++same;
                    continue;
                }
                // A tie: the two pixels are neighbours, or one merge put the edge pixel where the
                // other put none.
                if (a == 0 || b == 0) continue;
                const int ia = int(a - 1) % Ws, ja = int(a - 1) / Ws, ib = int(b - 1) % Ws, jb = int(b - 1) / Ws;
                if (std::abs(ia - ib) > 1 || std::abs(ja - jb) > 1) ++notAdjacent;
            }
        EXPECT_GT(compared, Ws * Hs * c.factor * c.factor / 2);
        EXPECT_GE(same, compared * 0.999) << same << " of " << compared;
        EXPECT_EQ(notAdjacent, 0);
    }
}

TEST(PictureMergePlacement, PicturesSampledBilinearlyAsGdalwarpDoes) {
    if (!vantrel::test::gdal::Present()) GTEST_SKIP() << "gdal_translate, gdalwarp (gdal-bin) are not installed";
    struct Case {
        const char* what;
        int kind;
        Geo source;
    } cases[] = {
        {"kind 1", 1, Axis(-44, -43.125, -22.6875, -22)},
        {"kind 2 turned", 2, {{-44, -43.18, -42.93, -43.75}, {-22, -22.3, -22.95, -22.65}}},
    };
    constexpr int Ws = 29, Hs = 21;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeEnv env;
        frmPic* src = Picture(int16_t(c.kind), Ws, Hs, qRgb(0, 0, 0), 0, 0, 0, 0);
        src->lon1 = float(c.source.lon[0]), src->lon2 = float(c.source.lon[1]);
        src->lon3 = float(c.source.lon[2]), src->lon4 = float(c.source.lon[3]);
        src->lat1 = float(c.source.lat[0]), src->lat2 = float(c.source.lat[1]);
        src->lat3 = float(c.source.lat[2]), src->lat4 = float(c.source.lat[3]);
        QImage& img = src->Picture1->image();
        for (int j = 0; j < Hs; ++j)
            for (int i = 0; i < Ws; ++i)
                img.setPixel(i, j, qRgb(int(128 + 100 * std::sin(i * 0.9) * std::cos(j * 0.7)), (i * 37 + j * 91) % 256,
                                        int(128 + 120 * std::cos(i * 0.5 + j * 1.3))));
        src->PicSet();
        const std::string png = env.folder + "/smooth.png";
        ASSERT_TRUE(img.save(PathToQ(png)));
        ASSERT_TRUE(GdalSource(png, env.folder + "/smooth.tif", Ws, Hs, c.kind, c.source));
        double w = 1e9, e = -1e9, s = 1e9, n = -1e9;
        for (int k = 0; k < 4; ++k) {
            w = std::min(w, c.source.lon[k]), e = std::max(e, c.source.lon[k]);
            s = std::min(s, c.source.lat[k]), n = std::max(n, c.source.lat[k]);
        }
        const Geo t = Axis(w + 0.0137, e - 0.0211, s + 0.0173, n - 0.0093);
        const int wt = 2 * Ws + 3, ht = 2 * Hs + 1;
        const QImage ref = GdalWarp(env.folder + "/smooth.tif", env.folder + "/bilinear.tif", t, wt, ht, "bilinear");
        ASSERT_EQ(ref.width(), wt);
        frmPic* dst = Target(wt, ht, t);
        MergePicture(src, dst, 0, false, false);
        // Off the edges: target pixels whose source position lies a pixel or more inside.
        const PictureGeoref g = src->Georef();
        int compared = 0, worst = 0;
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < wt; ++x) {
                const double lon = t.lon[0] + (t.lon[1] - t.lon[0]) * x / (wt - 1);
                const double lat = t.lat[0] + (t.lat[3] - t.lat[0]) * y / (ht - 1);
                float sx = 0, sy = 0;
                LatLonToPixelExact(g, float(lon), float(lat), sx, sy);
                if (!(sx >= 1 && sx <= Ws - 2 && sy >= 1 && sy <= Hs - 2)) continue;
                ++compared;
                const QRgb a = At(dst, x, y), b = ref.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_GT(compared, wt * ht / 3);
        EXPECT_LE(worst, 1);
    }
}

TEST(PictureMergePlacement, OnePixelSourcesAndTargetsAndCornersBeyondNumbers) {
    MergeEnv env;
    // A 1 x 1 source (its corners one point) over a 5 x 5 target: no crash, nothing read outside.
    frmPic* one = Picture(1, 1, 1, qRgb(200, 10, 10), -44, -44, -22, -22);
    frmPic* dst = Picture(1, 5, 5, qRgb(9, 9, 9), -44, -43, -23, -22);
    MergePicture(one, dst, 0, false, false);
    // Corners 1e30 and NaN: nothing drawn, no crash.
    for (float bad : {1e30f, std::nanf("")}) {
        frmPic* src = Picture(1, 8, 8, qRgb(200, 10, 10), -44, -43, -23, -22);
        src->lon2 = bad;
        frmPic* t = Picture(1, 6, 6, qRgb(9, 9, 9), -44, -43, -23, -22);
        MergePicture(src, t, 0, false, false);
        SUCCEED();
    }
    // A 1 x 1 target whose corners are one point spans no width or height: refused as every
    // merge refuses such a target, with nothing drawn.
    frmPic* src = Picture(1, 4, 4, qRgb(0, 0, 0), -44, -43, -23, -22);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) src->Picture1->image().setPixel(i, j, qRgb(10 * i, 10 * j, 77));
    src->PicSet();
    frmPic* dot = Picture(1, 1, 1, qRgb(9, 9, 9), -43 - 1.0f / 3, -43 - 1.0f / 3, -22 - 1.0f / 3, -22 - 1.0f / 3);
    ScriptedUi().Clear();
    MergePicture(src, dot, 0, false, true);
    EXPECT_EQ(At(dot, 0, 0), qRgb(9, 9, 9) & 0xFFFFFF);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("largura e altura"), std::string::npos);
}

// Side files whose corners are no place on the earth (1e30, 400 degrees, infinite, not a number)
// or enclose no area (all four equal, all on one line) are refused: each is named once with its
// reason in one message, nothing of them is drawn, and with nothing merged nothing is asked.
// With a good image beside them the message comes before the keep question.
TEST(PictureMerge, SideFilesGivingNoAreaOnTheEarthAreNamedAndNotDrawn) {
    MergeEnv env;
    struct Bad {
        const char* name;
        const char* corners;
        const char* reason;
    } bad[] = {
        {"huge.png", "1e30,-22\r\n-43,-22\r\n-43,-23\r\n-44,-23\r\n", "fora de"},
        {"far400.png", "-44,-22\r\n400,-22\r\n400,-23\r\n-44,-23\r\n", "fora de"},
        {"lat400.png", "-44,400\r\n-43,400\r\n-43,-23\r\n-44,-23\r\n", "fora de"},
        {"inf.png", "-44,-22\r\ninf,-22\r\n-43,-23\r\n-44,-23\r\n", "infinitos"},
        {"nan.png", "-44,-22\r\n-43,nan\r\n-43,-23\r\n-44,-23\r\n", "infinitos"},
        // Kind 1: corners 1, 2 and 4 give the width and the height.
        {"point.png", "-43.5,-22.5\r\n-43.5,-22.5\r\n-43.5,-22.5\r\n-43.5,-22.5\r\n", "largura"},
        {"line.png", "-44,-22\r\n-43,-23\r\n-43,-23\r\n-44,-22\r\n", "largura"},
    };
    for (const Bad& b : bad) {
        QImage img(10, 10, QImage::Format_RGB32);
        img.fill(qRgb(200, 0, 0));
        ASSERT_TRUE(img.save(PathToQ(env.folder + "/" + b.name)));
        const std::string base = std::string(b.name).substr(0, std::string(b.name).rfind('.'));
        env.Write(base + ".dat", std::string("1\r\n") + b.corners);
    }
    QImage before;
    frmPic* dst = MergeAll(env, before);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    const std::string text = ScriptedUi().LastMessageUtf8();
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        const size_t at = text.find(b.name);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(at, text.rfind(b.name)) << "named once: " << text;
        const size_t end = text.find("\r\n", at);
        EXPECT_NE(text.substr(at, end - at).find(b.reason), std::string::npos) << text;
    }
    EXPECT_TRUE(dst->Picture1->screenImage(false) == before) << "nothing drawn from them";
    EXPECT_TRUE(env.keep.questions.empty());
    EXPECT_EQ(BusyState, 0);

    // A good image beside them is merged; the message comes first, then the question.
    env.Image("good.png", 10, 10, qRgb(0, 200, 0), -44, -43, -23, -22);
    ScriptedUi().Clear();
    frmPic* dst2 = Picture(1, 40, 40, qRgb(9, 9, 9), -44, -43, -23, -22);
    MergeImageFiles(dst2, 0);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8().find("good.png"), std::string::npos);
    ASSERT_EQ(env.keep.questions.size(), 1u);
    EXPECT_EQ(At(dst2, 20, 20), qRgb(0, 200, 0) & 0xFFFFFF);
}

// The network shown over the sample map is shown again once a merge is kept (the end of the
// merge's task gives it back): its unit labels are drawn over the merged picture.
TEST(PictureMerge, TheNetworkOverlayStaysAfterAKeptMerge) {
    SampleMapScope sample(false);
    ASSERT_EQ(sample.failed, "");
    frmPic& map = *sample.pic;
    const std::string folder = TempDir() + "/Área de Trabalho/rede mesclada";
    QDir().mkpath(PathToQ(folder));
    QImage img(50, 50, QImage::Format_RGB32);
    img.fill(qRgb(30, 160, 40));
    ASSERT_TRUE(img.save(PathToQ(folder + "/verde.png")));
    const PictureGeoref g = map.Georef();
    auto corner = [](float lon, float lat) { return std::to_string(lon) + "," + std::to_string(lat) + "\r\n"; };
    ASSERT_TRUE(WriteFileBytes(folder + "/verde.dat", "2\r\n" + corner(g.lon1, g.lat1) + corner(g.lon2, g.lat2) +
                                                        corner(g.lon3, g.lat3) + corner(g.lon4, g.lat4)));
    // The overlay hooks of the running program, put back as they were for the tests after this one.
    struct Hooks {
        const bool clearing = InstalledBusyHooks().clearOverlays;
        const bool drawing = InstalledBusyHooks().netDrawing;
        const PictureHooks saved = PicHooks();
        Hooks() { InstallNetOverlays(); }
        ~Hooks() {
            if (!clearing) SetClearOverlaysHook({});
            if (!drawing) SetNetDrawingHooks({});
            PicHooks().clearNetOverlays = saved.clearNetOverlays;
            PicHooks().paintUnits = saved.paintUnits;
        }
    } hooks;
    ShowNetwork(1);
    const size_t shown = UnitMarksOf(map).size();
    ASSERT_GT(shown, 0u);
    const std::string savedPath = MergePath, savedFilter = MergeFilter;
    MergePath = folder;
    MergeFilter = "*.png";
    sample.keep.answer = 0;
    MergeImageFiles(&map, 0);
    MergePath = savedPath;
    MergeFilter = savedFilter;
    ASSERT_EQ(sample.keep.questions.size(), 1u);
    EXPECT_EQ(map.Picture1->screenImage(false).pixel(5, 5) & 0xFFFFFF, qRgb(30, 160, 40) & 0xFFFFFF) << "merged";
    EXPECT_EQ(UnitMarksOf(map).size(), shown);
    const QImage withNet = GrabAndSave(*map.Picture1, "merge_with_network.png").convertToFormat(QImage::Format_RGB32);
    // The merged picture is green all over: the labels are what is not green where they lie.
    const QRgb green = qRgb(30, 160, 40) & 0xFFFFFF;
    int differ = 0;
    for (const UnitMark& m : UnitMarksOf(map))
        if (m.labelShown)
            for (int y = m.labelRect.top(); y <= m.labelRect.bottom(); ++y)
                for (int x = m.labelRect.left(); x <= m.labelRect.right(); ++x)
                    if (withNet.valid(x, y)) differ += (withNet.pixel(x, y) & 0xFFFFFF) != green;
    EXPECT_GT(differ, 10) << "the unit labels drawn over the merged picture";
}

// Side files judged by the geometry their kind uses: corners given anticlockwise (a transposed
// or mirrored image) are refused and named, as the picture opener refuses them; corners in a line, up to the error of
// their decimals, or kind-1 corners 1, 2 and 4 spanning no width or height are refused and named;
// an image whose corners leave the open picture untouched is named, not counted as merged. A kind-1
// file's corner 3 is not used. With nothing merged there is no question.
TEST(PictureMerge, SideFilesJudgedByTheGeometryOfTheirKind) {
    struct Case {
        const char* name;
        int kind;
        const char* corners;
        const char* reason;   // nullptr: merged
    } cases[] = {
        // Corners listed anticlockwise (a transposed or mirrored picture: moving right across it
        // would run along the latitude, or westward) cannot place it.
        {"anti.png", 2, "-44,-22\r\n-44,-23\r\n-43,-23\r\n-43,-22\r\n", "anti-horário"},
        {"mirrored.png", 1, "-43,-22\r\n-44,-22\r\n-44,-23\r\n-43,-23\r\n", "anti-horário"},
        {"mirrored2.png", 2, "-43,-22\r\n-44,-22\r\n-44,-23\r\n-43,-23\r\n", "anti-horário"},
        {"corner3.png", 1, "-44,-22\r\n-43,-22\r\n0,0\r\n-44,-23\r\n", nullptr},
        {"decimals.png", 2, "-43.1,-22.1\r\n-43.2,-22.2\r\n-43.3,-22.3\r\n-43.4,-22.4\r\n", "área"},
        {"flat1.png", 1, "-44,-22\r\n-43,-22\r\n-43,-23\r\n-44,-22\r\n", "largura"},
        {"narrow1.png", 1, "-44,-22\r\n-44,-22\r\n-43,-23\r\n-44,-23\r\n", "largura"},
        {"nan2.png", 2, "-44,-22\r\n-43,-22\r\nnan,-23\r\n-44,-23\r\n", "infinitos"},
        {"beside.png", 2, "-44,-22\r\n-43,-22\r\n-43,-23\r\n-44,-23.0000001\r\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergeEnv env;
        QImage img(10, 10, QImage::Format_RGB32);
        img.fill(qRgb(200, 0, 0));
        for (int y = 0; y < 5; ++y) img.setPixel(0, y, qRgb(0, 0, 200));   // a mark at the top of the left column
        ASSERT_TRUE(img.save(PathToQ(env.folder + "/" + c.name)));
        const std::string base = std::string(c.name).substr(0, std::string(c.name).rfind('.'));
        env.Write(base + ".dat", std::to_string(c.kind) + "\r\n" + c.corners);
        QImage before;
        frmPic* dst = MergeAll(env, before);
        const QImage after = dst->Picture1->screenImage(false);
        int changed = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) changed += after.pixel(x, y) != before.pixel(x, y);
        if (!c.reason) {
            EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
            EXPECT_EQ(env.keep.questions.size(), 1u);
            EXPECT_GT(changed, 40 * 40 / 2);
        } else {
            ASSERT_EQ(ScriptedUi().MessageCount(), 1);
            const std::string text = ScriptedUi().LastMessageUtf8();
            const size_t at = text.find(c.name);
            ASSERT_NE(at, std::string::npos) << text;
            EXPECT_NE(text.substr(at).find(c.reason), std::string::npos) << text;
            EXPECT_EQ(changed, 0);
            EXPECT_TRUE(env.keep.questions.empty()) << "nothing merged: no question";
        }
        SaveArtifact(after, std::string("merge_side_") + base + ".png");
    }
}

// The table of unusable side files through "Outra imagem": each picture opens plain with its one
// message, and merging it into a map picture is refused by its name in one message of its own,
// with nothing drawn and no keep question. Corners made unusable after opening are refused the
// same way, with their reason. Through the image-folder merge each is named with its reason.
TEST(PictureMerge, OtherPictureWithUnusableCornersIsRefusedByName) {
    MergeEnv env;
    frmPic* target = Picture(1, 40, 40, qRgb(9, 9, 9), -44, -43, -23, -22);
    const QImage before = target->Picture1->screenImage(false).copy();
    for (const sidefiles::BadSideFile& b : sidefiles::BadSideFiles()) {
        SCOPED_TRACE(b.name);
        QImage img(10, 10, QImage::Format_RGB32);
        img.fill(qRgb(200, 0, 0));
        const std::string image = env.folder + "/" + b.name + ".png";
        ASSERT_TRUE(img.save(PathToQ(image)));
        env.Write(std::string(b.name) + ".dat", b.text);
        ScriptedUi().Clear();
        frmPic* source = OpenPicture(image, 2, false);
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1) << "the opener's one message";
        EXPECT_NE(ScriptedUi().LastMessageUtf8().find(b.reason), std::string::npos) << ScriptedUi().LastMessageUtf8();
        EXPECT_EQ(source->Pictype, pictype::Plain);
        ScriptedUi().Clear();
        MergePicture(source, target, 2, true, false);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        const std::string said = ScriptedUi().LastMessageUtf8();
        EXPECT_NE(said.find(std::string(b.name) + ".png"), std::string::npos) << said;
        EXPECT_TRUE(env.keep.questions.empty()) << "nothing asked";
        EXPECT_TRUE(target->Picture1->screenImage(false) == before) << "nothing drawn";
        EXPECT_EQ(BusyState, 0);
        // The same corners on a picture that kept its kind: refused with their reason.
        frmPic* placed = Picture(1, 10, 10, qRgb(200, 0, 0), -44, -43, -23, -22);
        placed->filename = image;
        SideFileValues v;
        ReadDatSideFile(env.folder + "/" + b.name + ".dat", v);
        if (v.cornersWhole && (v.kind == 1 || v.kind == 2)) {
            placed->Pictype = v.kind;
            placed->lon1 = v.lon[0], placed->lat1 = v.lat[0], placed->lon2 = v.lon[1], placed->lat2 = v.lat[1];
            placed->lon3 = v.lon[2], placed->lat3 = v.lat[2], placed->lon4 = v.lon[3], placed->lat4 = v.lat[3];
            ScriptedUi().Clear();
            KeepSilently = true;
            MergePicture(placed, target, 0, false, false);
            EXPECT_FALSE(KeepSilently) << "the silent keep the refused merge was to make is dropped";
            ASSERT_EQ(ScriptedUi().MessageCount(), 1);
            EXPECT_NE(ScriptedUi().LastMessageUtf8().find(b.reason), std::string::npos) << ScriptedUi().LastMessageUtf8();
            EXPECT_TRUE(env.keep.questions.empty());
            EXPECT_TRUE(target->Picture1->screenImage(false) == before);
        }
    }
    // The folder merge names each with its reason in its one message, and asks nothing.
    QImage unchanged;
    ScriptedUi().Clear();
    frmPic* dst = MergeAll(env, unchanged);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    const std::string text = ScriptedUi().LastMessageUtf8();
    for (const sidefiles::BadSideFile& b : sidefiles::BadSideFiles()) {
        const size_t at = text.find(std::string(b.name) + ".png:");
        ASSERT_NE(at, std::string::npos) << b.name << ": " << text;
        EXPECT_NE(text.substr(at, text.find("\r\n", at) - at).find(b.reason), std::string::npos) << text;
    }
    EXPECT_TRUE(dst->Picture1->screenImage(false) == unchanged);
    EXPECT_TRUE(env.keep.questions.empty());
}

// The table of side files whose corners cannot place a picture, as the corners of "Outra imagem"'s
// target (and a pasted picture's zero corners): refused as every merge refuses its target, in one
// message naming the target and why, with nothing drawn and no keep question.
TEST(PictureMerge, OtherPictureIntoATargetWhoseCornersCannotPlaceItIsRefused) {
    MergeEnv env;
    frmPic* source = Picture(1, 10, 10, qRgb(200, 0, 0), -44, -43, -23, -22);
    struct Target {
        std::string name;
        SideFileValues v;
        std::string reason;
    };
    std::vector<Target> targets;
    for (const sidefiles::BadSideFile& b : sidefiles::BadSideFiles()) {
        env.Write(std::string("alvo_") + b.name + ".dat", b.text);
        Target t{b.name, {}, b.reason};
        ReadDatSideFile(env.folder + "/alvo_" + b.name + ".dat", t.v);
        if (!t.v.cornersWhole || (t.v.kind != 1 && t.v.kind != 2)) continue;
        targets.push_back(t);
    }
    Target pasted{"colada", {}, "não delimitam área"};
    pasted.v.kind = 2;  // a pasted picture: four corners, all zero
    targets.push_back(pasted);
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        frmPic* target = Picture(1, 40, 40, qRgb(9, 9, 9), -44, -43, -23, -22);
        target->filename = env.folder + "/alvo_" + t.name + ".png";
        target->Pictype = t.v.kind;
        target->lon1 = t.v.lon[0], target->lat1 = t.v.lat[0], target->lon2 = t.v.lon[1], target->lat2 = t.v.lat[1];
        target->lon3 = t.v.lon[2], target->lat3 = t.v.lat[2], target->lon4 = t.v.lon[3], target->lat4 = t.v.lat[3];
        const QImage before = target->Picture1->screenImage(false).copy();
        ScriptedUi().Clear();
        KeepSilently = true;
        MergePicture(source, target, 0, false, false);
        EXPECT_FALSE(KeepSilently) << "the silent keep the refused merge was to make is dropped";
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        const std::string said = ScriptedUi().LastMessageUtf8();
        EXPECT_EQ(said.rfind("Nada mesclado em", 0), 0u) << said;
        EXPECT_NE(said.find("alvo_" + t.name + ".png"), std::string::npos) << said;
        EXPECT_NE(said.find(t.reason), std::string::npos) << said;
        EXPECT_TRUE(env.keep.questions.empty()) << "nothing asked";
        EXPECT_TRUE(target->Picture1->screenImage(false) == before) << "nothing drawn";
        EXPECT_EQ(BusyState, 0);
    }
}
