// CADRG frames: frames written byte by byte decoded (codes, codebook, colour tables, absent
// subframes, the codebook offset 64), hostile frames refused with a reason, the strict overlap,
// and the merge of the frames of a folder in list order, with Stop.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "mapworld.h"
#include "adrgcadrg_fixture.h"
#include "core/busy.h"
#include "core/helpers.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "pictools/adrgcadrg.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "scriptedkeep.h"

using namespace vantrel;
using namespace vantrel::test;
using vantrel::test::cadrg::Frame;

namespace {

std::string NewFolder() {
    static int run = 0;
    const std::string f = TempDir() + "/Área de Trabalho/cadrg" + std::to_string(++run);
    QDir().mkpath(PathToQ(f));
    return f;
}

// A running task for the reader, which gives up when none runs.
struct Busy {
    int saved = BusyState;
    Busy() { BusyState = 1; }
    ~Busy() { BusyState = saved; }
};

// The colour of pixel (x, y), 1-based, decoded from subframe k by the default codes.
uint32_t Expected(int k) { return k % 5 == 4 ? 0xFFFFFFu : Frame::Colour(k % 5); }

frmPic* Picture(int w, int h, float lonW, float lonE, float latS, float latN) {
    frmPic* win = BoxPicture(lonW, lonE, latS, latN, w, h, pictype::FourCorners, 0x808080);
    return win;
}

// A frame buffer pixel's colour, and whether the frame covers it (its spare byte).
uint32_t Rgb(const PixelBuffer& b, int x, int y) { return b(x, y) & 0xFFFFFFu; }
bool Covered(const PixelBuffer& b, int x, int y) { return (b(x, y) >> 24) != 0; }

// A merge test's pictures and keep answers; the ADRG folder is put back afterwards.
struct CadrgEnv {
    PictureEnv pics;
    ScriptedKeep keep;
    std::string saved = AdrgFolder;
    CadrgEnv() { MergeContrast = MergeBrightness = 1; }
    ~CadrgEnv() { AdrgFolder = saved; }
};

// An M4 frame with subframes 1 and 7 absent and codebook entry 3 naming index 9 of 5 colours
// (transparent).
Frame FrameWithHoles() {
    Frame m;
    m.ic = "M4";
    m.absent[1] = m.absent[7] = true;
    m.colours = 5;
    m.nelut = "00005";
    m.entry = [](int c, int, int) { return uint8_t(c == 3 ? 9 : c % 4); };
    return m;
}

uint32_t At(frmPic* w, int x, int y) { return w->Picture1->screenImage(false).pixel(x, y) & 0xFFFFFF; }

}  // namespace

TEST(CadrgFrame, BigEndianNumbers) {
    const std::string path = NewFolder() + "/be.bin";
    ASSERT_TRUE(WriteFileBytes(path, std::string("\x01\x02\x03\x04\x7F\xFF\xFF\xFF\x80\x00\x00\x00\xAB", 13)));
    QFile f(PathToQ(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadBigEndian(2, f), 0x0102);
    EXPECT_EQ(ReadBigEndian(2, f), 0x0304);
    EXPECT_EQ(ReadBigEndian(4, f), 0x7FFFFFFF);
    EXPECT_EQ(ReadBigEndian(4, f), std::nullopt) << "2 to the 31 has no 32-bit value";
    EXPECT_EQ(ReadBigEndian(2, f), std::nullopt) << "past the end";
}

TEST(CadrgFrame, DecodesCodesCodebookAndColourTables) {
    Busy busy;
    const std::string folder = NewFolder();
    PixelBuffer b;
    std::string problem;
    // C4: every subframe present; code k in subframe k; codebook entry c is index c mod 5, and
    // index 4 is past the four colours: white.
    Frame f;
    ASSERT_TRUE(WriteFileBytes(folder + "/a.i21", f.Bytes()));
    ASSERT_TRUE(ReadCadrgFrame(folder + "/a.i21", -23.5f, -47.5f, -22.5f, -46.5f, b, &problem)) << LangToUtf8(problem);
    EXPECT_EQ(b.Width(), 1536);
    for (int k = 0; k < 36; ++k) EXPECT_EQ(Rgb(b, 256 * (k % 6) + 100, 256 * (k / 6) + 50), Expected(k)) << k;
    EXPECT_FLOAT_EQ(FrameExtent.south, -23);
    EXPECT_FLOAT_EQ(FrameExtent.north, -22.75f);
    EXPECT_FLOAT_EQ(FrameExtent.west, -47);
    EXPECT_FLOAT_EQ(FrameExtent.east, -46.75f);

    // The two codes of a group and the kernel's rows and columns.
    Frame g;
    g.code = [](int, int, int, int h) { return h == 0 ? 0x123 : 0xABC; };
    g.entry = [](int c, int r, int s) { return uint8_t(c == 0x123 ? (r + s) % 4 : c == 0xABC ? 3 - s : 0); };
    ASSERT_TRUE(WriteFileBytes(folder + "/g.i21", g.Bytes()));
    ASSERT_TRUE(ReadCadrgFrame(folder + "/g.i21", -23.5f, -47.5f, -22.5f, -46.5f, b));
    EXPECT_EQ(Rgb(b, 1, 1), Frame::Colour(0));
    EXPECT_EQ(Rgb(b, 2, 3), Frame::Colour(3));
    EXPECT_EQ(Rgb(b, 5, 1), Frame::Colour(3));
    EXPECT_EQ(Rgb(b, 8, 4), Frame::Colour(0));

    // M4 with absent subframes: those stay white, the present ones follow in order.
    const Frame m = FrameWithHoles();
    ASSERT_TRUE(WriteFileBytes(folder + "/m.i21", m.Bytes()));
    ASSERT_TRUE(ReadCadrgFrame(folder + "/m.i21", -23.5f, -47.5f, -22.5f, -46.5f, b, &problem)) << LangToUtf8(problem);
    EXPECT_EQ(Rgb(b, 256 + 10, 10), 0xFFFFFFu);
    EXPECT_EQ(Rgb(b, 256 + 10, 256 + 10), 0xFFFFFFu);
    EXPECT_FALSE(Covered(b, 256 + 10, 10)) << "absent: no cover";
    EXPECT_TRUE(Covered(b, 512 + 10, 10));
    EXPECT_EQ(Rgb(b, 512 + 10, 10), Frame::Colour(2));
    EXPECT_EQ(Rgb(b, 768 + 10, 10), 0xFFFFFFu) << "index 9 of 5 colours stays white";
    EXPECT_FALSE(Covered(b, 768 + 10, 10)) << "transparent: no cover";
    EXPECT_EQ(Rgb(b, 10, 1500), Frame::Colour(30 % 4));

    // An offset word of 64 places the codebook at 77.
    Frame o;
    o.offsetWord = 0x00070040;
    ASSERT_TRUE(WriteFileBytes(folder + "/o.i21", o.Bytes()));
    ASSERT_TRUE(ReadCadrgFrame(folder + "/o.i21", -23.5f, -47.5f, -22.5f, -46.5f, b));
    EXPECT_EQ(Rgb(b, 256 * 2 + 3, 3), Expected(2));
}

TEST(CadrgFrame, StrictOverlapAndFilesThatAreNoFrames) {
    Busy busy;
    const std::string folder = NewFolder();
    PixelBuffer b;
    std::string problem;
    ASSERT_TRUE(WriteFileBytes(folder + "/a.i21", Frame{}.Bytes()));
    // Touching the box at an edge only.
    EXPECT_FALSE(ReadCadrgFrame(folder + "/a.i21", -22.75f, -47.5f, -22.0f, -46.5f, b, &problem));
    EXPECT_FALSE(ReadCadrgFrame(folder + "/a.i21", -23.5f, -46.75f, -22.5f, -46.0f, b, &problem));
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(b.Empty()) << "nothing sized before the overlap";
    // A text, and a table of contents without image segment: silent.
    ASSERT_TRUE(WriteFileBytes(folder + "/ABCD.TXT", "um texto qualquer"));
    EXPECT_FALSE(ReadCadrgFrame(folder + "/ABCD.TXT", -90, -180, 90, 180, b, &problem));
    EXPECT_EQ(problem, "");
    std::string toc = Frame{}.Bytes().substr(0, 404);
    toc.replace(360, 3, "000");
    ASSERT_TRUE(WriteFileBytes(folder + "/A.TOC", toc));
    EXPECT_FALSE(ReadCadrgFrame(folder + "/A.TOC", -90, -180, 90, 180, b, &problem));
    EXPECT_EQ(problem, "");
}

TEST(CadrgFrame, HostileFramesAreRefusedWithAReason) {
    Busy busy;
    struct Case {
        const char* what;
        std::function<void(Frame&)> spoil;
    } cases[] = {
        {"LI001 past the end", [](Frame& f) { f.liDelta = 1; }},
        {"NELUT1 99999", [](Frame& f) { f.nelut = "99999"; }},
        {"NELUT1 letters", [](Frame& f) { f.nelut = "0A004"; }},
        {"codebook past the end",
         [](Frame& f) {
             f.ic = "M4";
             f.absent.fill(true);
             f.wordOverride = 0xFFFF;
         }},
        {"offset word 2 to the 31", [](Frame& f) { f.offsetWord = 0x80000004u; }},
        {"mask word 0x80000000", [](Frame& f) { f.ic = "M4"; f.maskWord = 0x80000000u; }},
        {"IGEOLO letters", [](Frame& f) { f.igeolo = std::string(60, 'X'); }},
        {"IGEOLO short", [](Frame& f) { f.igeolo = "2300S"; }},
        {"IGEOLO minutes 61", [](Frame& f) { f.igeolo = "226100S0470000W226100S0464500W230000S0464500W230000S0470000W"; }},
        // One past each field's range: seconds 61, a latitude of 90 degrees and one second, a
        // longitude of 180 degrees and one second.
        {"IGEOLO seconds 61", [](Frame& f) { f.igeolo = "225961S0470000W225961S0464500W230000S0464500W230000S0470000W"; }},
        {"IGEOLO latitude 90 0 1", [](Frame& f) { f.igeolo = "900001S0470000W900001S0464500W230000S0464500W230000S0470000W"; }},
        {"IGEOLO latitude 95", [](Frame& f) { f.igeolo = "950000S0470000W950000S0464500W230000S0464500W230000S0470000W"; }},
        {"IGEOLO longitude 180 0 1", [](Frame& f) { f.igeolo = "225900S1800001W225900S0464500W230000S0464500W230000S1800001W"; }},
        {"IGEOLO without area", [](Frame& f) { f.north = f.south; }},
        // One past each field's range: latitude 90, longitude 180, seconds 60.
        {"IGEOLO latitude 91", [](Frame& f) { f.igeolo = "910000N0470000W910000N0464500W230000S0464500W230000S0470000W"; }},
        {"IGEOLO latitude 90 0 1", [](Frame& f) { f.igeolo = "900001N0470000W900001N0464500W230000S0464500W230000S0470000W"; }},
        {"IGEOLO longitude 181", [](Frame& f) { f.igeolo = "220000N1810000E220000N1800000E230000S1800000E230000S1810000E"; }},
        {"IGEOLO seconds 61", [](Frame& f) { f.igeolo = "224500S0470061W224500S0464500W230000S0464500W230000S0470000W"; }},
        {"IGEOLO anticlockwise", [](Frame& f) { f.igeolo = "224500S0470000W230000S0470000W230000S0464500W224500S0464500W"; }},
        {"not vector quantised", [](Frame& f) { f.ic = "NC"; }},
        {"one colour table", [](Frame& f) { f.nluts = "1"; }},
        {"no geographic corners", [](Frame& f) { f.icords = 'U'; }},
    };
    const std::string folder = NewFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame f;
        c.spoil(f);
        ASSERT_TRUE(WriteFileBytes(folder + "/x.i21", f.Bytes()));
        PixelBuffer b;
        std::string problem;
        EXPECT_FALSE(ReadCadrgFrame(folder + "/x.i21", -90, -180, 90, 180, b, &problem));
        EXPECT_NE(problem, "");
    }
    // Cut at every length of the headers and the codebook's start, then by strides: never more
    // than the bytes there.
    const std::string whole = Frame{}.Bytes();
    for (size_t n = 0; n < whole.size(); n += n < 1200 ? 1 : 4093) {
        ASSERT_TRUE(WriteFileBytes(folder + "/cut.i21", whole.substr(0, n)));
        PixelBuffer b;
        std::string problem;
        EXPECT_FALSE(ReadCadrgFrame(folder + "/cut.i21", -90, -180, 90, 180, b, &problem)) << n;
        if (n >= 4) {
            EXPECT_NE(problem, "") << n;
        }
    }
}

TEST(CadrgMerge, FramesInListOrderTextsSilentDamagedNamedAndStop) {
    CadrgEnv env;
    const std::string folder = NewFolder();
    // Two frames side by side in the folder, a third over the first in folder "A.B" (searched as
    // a folder, after the folder's own files), a text and a damaged frame.
    Frame west, east, over;
    west.code = [](int, int, int, int) { return 0; };
    east.west = -46.75;
    east.east = -46.5;
    east.code = [](int, int, int, int) { return 1; };
    over.code = [](int, int, int, int) { return 2; };
    over.north = -22.875;
    ASSERT_TRUE(WriteFileBytes(folder + "/F1.I21", west.Bytes()));
    ASSERT_TRUE(WriteFileBytes(folder + "/F2.I21", east.Bytes()));
    ASSERT_TRUE(WriteFileBytes(folder + "/A.B/F3.I21", over.Bytes()));
    ASSERT_TRUE(WriteFileBytes(folder + "/ABCD.TXT", "leia-me"));
    Frame bad;
    bad.nelut = "99999";
    ASSERT_TRUE(WriteFileBytes(folder + "/F4.I21", bad.Bytes()));
    AdrgFolder = folder;
    frmPic* w = Picture(80, 40, -47, -46.5f, -23, -22.75f);
    MergeCadrg(0, w);
    EXPECT_EQ(At(w, 20, 5), Frame::Colour(0));
    EXPECT_EQ(At(w, 60, 20), Frame::Colour(1));
    EXPECT_EQ(At(w, 20, 35), Frame::Colour(2)) << "the later frame on top";
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("F4.I21"), std::string::npos);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8().find("ABCD.TXT"), std::string::npos);
    ASSERT_EQ(env.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(env.keep.questions[0]), "Manter CADRG na imagem ?");
    EXPECT_EQ(BusyState, 0);
    ASSERT_FALSE(GrabAndSave(*w->Picture1, "cadrg_merge.png").isNull());

    // Stop while the second frame decodes: the first stays on screen, no prompt.
    frmPic* s = Picture(80, 40, -47, -46.5f, -23, -22.75f);
    env.keep.questions.clear();
    ScriptedUi().Clear();
    // Once the first frame is on screen, Stop at the third yield after: inside the next decode.
    int after = 0;
    ScriptedUi().yieldAction = [&after, s] {
        if (BusyState <= 0) return;
        if (after == 0 && At(s, 20, 5) != Frame::Colour(0)) return;
        if (++after == 3) BusyState = 0;
    };
    MergeCadrg(0, s);
    ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(At(s, 20, 5), Frame::Colour(0));
    EXPECT_EQ(At(s, 60, 20), 0x808080u);
    EXPECT_TRUE(env.keep.questions.empty());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

// What a frame does not cover (absent subframes of an M4 frame, transparent colour indexes, the
// area past the frame) leaves the picture's pixels as they were.
TEST(CadrgMerge, WhatTheFrameDoesNotCoverStaysAsItWas) {
    CadrgEnv env;
    const std::string folder = NewFolder();
    const Frame m = FrameWithHoles();
    ASSERT_TRUE(WriteFileBytes(folder + "/M.I21", m.Bytes()));
    AdrgFolder = folder;
    // Wider than the frame (to -46.70, the frame ends at -46.75).
    constexpr int W = 190, H = 160;
    const double w0 = -47.0, e0 = -46.70, n0 = -22.75, s0 = -23.0;
    frmPic* pic = Picture(W, H, float(w0), float(e0), float(s0), float(n0));
    const QImage before = pic->Picture1->screenImage(false).copy();
    MergeCadrg(0, pic);
    ASSERT_EQ(env.keep.questions.size(), 1u);
    const QImage after = pic->Picture1->screenImage(false);
    const double px = 0.25 / 1536;  // a frame pixel, degrees
    int uncovered = 0, kept = 0, drawn = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double lon = w0 + (e0 - w0) * x / (W - 1), lat = n0 + (s0 - n0) * y / (H - 1);
            const double fx = (lon + 47) / px, fy = (-22.75 - lat) / px;  // frame pixels from its NW corner
            const int sub = int(fy / 256) * 6 + int(fx / 256);
            const bool inAbsent = fx >= 0 && fx < 1536 && fy >= 0 && fy < 1536 && (sub == 1 || sub == 7) &&
                                  std::fmod(fx, 256) > 1 && std::fmod(fx, 256) < 255 && std::fmod(fy, 256) > 1 &&
                                  std::fmod(fy, 256) < 255;
            if (inAbsent || fx > 1537) {
                ++uncovered;
                kept += after.pixel(x, y) == before.pixel(x, y);
            } else if (fx > 1 && fx < 1535 && sub == 2) {
                drawn += after.pixel(x, y) != before.pixel(x, y);
            }
        }
    EXPECT_GT(uncovered, 1000);
    EXPECT_EQ(kept, uncovered);
    EXPECT_GT(drawn, 100) << "the present subframes are drawn";
}

// A tree deeper than the search goes: the frames found are drawn and the message says the search
// stopped at a bound, with the entries examined. A drive letter lists nothing.
TEST(CadrgMerge, ATreePastTheBoundStopsWithTheCount) {
    CadrgEnv env;
    const std::string folder = NewFolder();
    Frame f;
    f.code = [](int, int, int, int) { return 0; };
    ASSERT_TRUE(WriteFileBytes(folder + "/F1.I21", f.Bytes()));
    std::string deep = folder + "/";
    for (int level = 0; level < 18; ++level) deep += "n/";
    ASSERT_TRUE(WriteFileBytes(deep + "F2.I21", f.Bytes()));
    AdrgFolder = folder;
    frmPic* w = Picture(40, 40, -47, -46.75f, -23, -22.75f);
    ScriptedUi().Clear();
    MergeCadrg(0, w);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    const std::string text = ScriptedUi().LastMessageUtf8();
    EXPECT_NE(text.find("parou num limite"), std::string::npos) << text;
    EXPECT_NE(text.find(" 18 entradas"), std::string::npos) << text;
    EXPECT_EQ(env.keep.questions.size(), 1u);
    EXPECT_EQ(At(w, 20, 20), Frame::Colour(0)) << "what was found is drawn";

    AdrgFolder = "C";
    env.keep.questions.clear();
    ScriptedUi().Clear();
    frmPic* c = Picture(40, 40, -47, -46.75f, -23, -22.75f);
    MergeCadrg(0, c);
    EXPECT_EQ(At(c, 20, 20), 0x808080u);
    EXPECT_TRUE(env.keep.questions.empty());
    EXPECT_EQ(BusyState, 0);
}

TEST(CadrgMerge, OverTheSampleMapPicture) {
    CadrgEnv env;
    frmPic* w = OpenPicture(std::string(VANTREL_BIN_DIR) + "/samples/sample.bmp", pictype::FourCorners, false);
    ASSERT_NE(w, nullptr);
    w->Pictype = pictype::FourCorners;
    w->lon1 = w->lon4 = -47.2f;
    w->lon2 = w->lon3 = -46.6f;
    w->lat1 = w->lat2 = -22.6f;
    w->lat3 = w->lat4 = -23.1f;
    // Four frames of a quarter degree, a checkerboard of kernels in colours and white.
    const std::string folder = NewFolder();
    int i = 0;
    for (double south : {-23.25, -23.0})
        for (double west : {-47.25, -47.0}) {
            Frame f;
            f.south = south;
            f.north = south + 0.25;
            f.west = west;
            f.east = west + 0.25;
            f.colours = 5;
            f.nelut = "00005";
            const int shade = i % 4;
            f.code = [shade](int, int row, int m, int) { return ((row / 4 + m / 2) % 2) ? shade : 4; };
            f.entry = [](int c, int, int) { return uint8_t(c); };
            ASSERT_TRUE(WriteFileBytes(folder + "/F" + std::to_string(++i) + ".I21", f.Bytes()));
            if (i == 1) {
                ASSERT_TRUE(WriteFileBytes(ArtifactDir() + "/cadrg-frame/F1.I21", f.Bytes()));
            }
        }
    AdrgFolder = folder;
    const QImage before = w->Picture1->screenImage(false).copy();
    MergeCadrg(2, w);
    const QImage after = w->Picture1->screenImage(false);
    int changed = 0;
    for (int y = 0; y < after.height(); y += 4)
        for (int x = 0; x < after.width(); x += 4) changed += (after.pixel(x, y) != before.pixel(x, y));
    EXPECT_GT(changed, after.width() * after.height() / 16 / 4);
    ASSERT_EQ(env.keep.questions.size(), 1u);
    ASSERT_FALSE(GrabAndSave(*w->Picture1, "cadrg_merge_sample.png").isNull());
}

// Frames decoded on several threads and warped in list order give the picture, the messages and
// the question of one thread; Stop on one thread leaves the earlier frames on screen as well.
TEST(CadrgMerge, AllCoresDrawThePictureOfOneThread) {
    CadrgEnv env;
    const std::string folder = NewFolder();
    // Six overlapping frames (later ones partly over earlier ones) and a damaged one among them.
    for (int i = 0; i < 6; ++i) {
        Frame f;
        f.west = -47 + 0.05 * i;
        f.east = f.west + 0.25;
        f.code = [i](int k, int, int, int) { return (k + i) % 5; };
        ASSERT_TRUE(WriteFileBytes(folder + "/F" + std::to_string(i) + ".I21", f.Bytes()));
    }
    Frame bad;
    bad.nelut = "99999";
    ASSERT_TRUE(WriteFileBytes(folder + "/F3A.I21", bad.Bytes()));
    AdrgFolder = folder;
    auto run = [&](int threadCount) {
        ScopedWorkerSlots threads(threadCount);
        ScriptedUi().Clear();
        env.keep.questions.clear();
        frmPic* w = Picture(120, 60, -47, -46.5f, -23, -22.75f);
        MergeCadrg(1, w);
        EXPECT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_NE(ScriptedUi().LastMessageUtf8().find("F3A.I21"), std::string::npos);
        EXPECT_EQ(env.keep.questions.size(), 1u);
        return w->Picture1->screenImage(false).copy();
    };
    const QImage one = run(1);
    const QImage all = run(4);
    EXPECT_TRUE(one == all);
    EXPECT_NE(one.pixel(100, 30) & 0xFFFFFF, 0x808080u) << "the frames are drawn";

    // Stop on one thread while the second frame decodes: the first stays on screen, no prompt.
    ScopedWorkerSlots threads(1);
    frmPic* s = Picture(120, 60, -47, -46.5f, -23, -22.75f);
    env.keep.questions.clear();
    ScriptedUi().Clear();
    int after = 0;
    const uint32_t before = At(s, 5, 30);
    ScriptedUi().yieldAction = [&after, s, before] {
        if (BusyState <= 0) return;
        if (after == 0 && At(s, 5, 30) == before) return;
        if (++after == 3) BusyState = 0;
    };
    MergeCadrg(0, s);
    ScriptedUi().yieldAction = nullptr;
    EXPECT_NE(At(s, 5, 30), before);
    EXPECT_EQ(At(s, 115, 30), 0x808080u);
    EXPECT_TRUE(env.keep.questions.empty());
}

// A search that places no frame says so, naming the folder (and the bound and count when the
// search stopped at one), and asks nothing: an empty folder, a folder holding only a link back to
// itself, a tree whose only frame lies past the depth bound.
TEST(CadrgMerge, NoFramePlacedIsNamedWithoutAKeepQuestion) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> fill;
        bool bound;
    } cases[] = {
        {"empty", [](const std::string&) {}, false},
        {"a link loop",
         [](const std::string& f) { ASSERT_TRUE(QFile::link(PathToQ(f), PathToQ(f + "/volta"))); }, false},
        {"past the bound",
         [](const std::string& f) {
             Frame frame;
             std::string deep = f + "/";
             for (int level = 0; level < 18; ++level) deep += "n/";
             ASSERT_TRUE(WriteFileBytes(deep + "F2.I21", frame.Bytes()));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CadrgEnv env;
        const std::string folder = NewFolder();
        c.fill(folder);
        AdrgFolder = folder;
        frmPic* w = Picture(40, 40, -47, -46.75f, -23, -22.75f);
        const QImage before = w->Picture1->screenImage(false).copy();
        ScriptedUi().Clear();
        MergeCadrg(0, w);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        const std::string text = ScriptedUi().LastMessageUtf8();
        EXPECT_NE(text.find("Nenhum quadro CADRG encontrado em"), std::string::npos) << text;
        EXPECT_NE(text.find(GetPathFileName(folder)), std::string::npos) << text;
        EXPECT_EQ(text.find("parou num limite") != std::string::npos, c.bound) << text;
        EXPECT_TRUE(env.keep.questions.empty());
        EXPECT_TRUE(w->Picture1->screenImage(false) == before);
        EXPECT_EQ(BusyState, 0);
    }
}
