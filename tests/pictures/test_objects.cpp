// Objects drawn on pictures: track files (header checks, pens, segments in and out of the
// picture, filled areas), labels files (anchors, crosses, boxes, longitude sign, the city list),
// the object folders and their tiles, text object files and the map overlays.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <QDir>
#include <QStringList>
#include <cmath>
#include <map>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "picturetest.h"
#include "pictures/imagefile.h"
#include "pictures/legend.h"
#include "pictures/mapcolors.h"
#include "pictures/objects.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// White reads the same in either byte order but red does not, so a colour taken from a QImage has
// to be converted before it is compared with kRed.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;  // window-system colour: red in the lowest byte

// A 200 x 100 map picture over 44..42 W, 22..23 S.
struct ObjectScope {
    PictureBox box;
    PictureGeoref geo;
    // One degree covers 100 pixels in both directions, so 22.5 S, 43 W falls near pixel (100, 50).
    // The drawing globals are set again by every new scope; a test that wants another value must
    // assign it after building the scope, or the constructor overwrites it.
    explicit ObjectScope(uint32_t background = kWhite) {
        box.SetAutoRedraw(true);
        box.SetPictureSize(200, 100);
        box.SetBackColor(background);
        box.Cls();
        geo.Pictype = pictype::Map;
        geo.ScaleWidth = 200;
        geo.ScaleHeight = 100;
        // The corners run clockwise from the upper left: 1 upper left, 2 upper right, 3 lower
        // right, 4 lower left. That is why the longitudes pair as 1 and 4, 2 and 3, and the
        // latitudes as 1 and 2, 3 and 4.
        geo.lon1 = geo.lon4 = -44;
        geo.lon2 = geo.lon3 = -42;
        geo.lat1 = geo.lat2 = -22;
        geo.lat3 = geo.lat4 = -23;
        // Folder and overlay drawing do nothing while BusyState is 0, so a scope has to look like
        // a running task.
        BusyState = 1;
        DrawTransparent = true;
        DrawFontName = "Arial";
        DrawFontSize = 10;
        DrawFontbold = true;
        DrawFontItalic = false;
    }
    // Only the task state and the program folder are put back. The font and transparency globals
    // keep their last values until another scope sets them.
    ~ObjectScope() {
        BusyState = 0;
        SetProgramFolder("");
    }
    // Converts the image's colour to window-system order, so the result compares directly with
    // kRed and VbRgb values. The mask drops whatever is in the top byte.
    uint32_t At(int x, int y) { return QRgbToVbColor(box.image().pixel(x, y)) & 0xFFFFFF; }
    // Takes latitude first, as the files do, and swaps the two for LatLonToPixel, which wants
    // longitude first. The fractional part is cut off, so probes next to a line may be one pixel
    // out; the tests therefore probe on round coordinates.
    QPoint Pixel(double lat, double lon) {
        float x = 0, y = 0;
        LatLonToPixel(geo, static_cast<float>(lon), static_cast<float>(lat), x, y);
        return {static_cast<int>(x), static_cast<int>(y)};
    }
    // Counts the pixels that differ from the background over the whole 200 x 100 picture. A scope
    // built on another colour must pass that colour here, or its bare background counts as ink.
    int Inked(uint32_t background = kWhite) {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) n += At(x, y) != background;
        return n;
    }
};

// Creates the folder with its parents and accepts one that exists already, so a test may ask for
// the same folder twice. The returned path ends in a slash because callers append file names
// directly.
std::string Folder(const std::string& name) {
    const std::string f = TempPath(name);
    QDir().mkpath(QString::fromStdString(f));
    return f + "/";
}

// A track file in the OziExplorer text layout.
std::string Track(const std::string& points, const std::string& line5 = "0,1,255,Track,0,0,2,8421376",
                  const std::string& count = "", const std::string& header = "OziExplorer Track Point File Version 2.1") {
    // The count line is taken from the line feeds in the points, so each point has to end in one.
    // Three points give "3". A test that needs a wrong or different count passes it as text, and
    // only an empty string means "work it out".
    int n = 0;
    for (char c : points) n += c == '\n';
    return header + "\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n" + line5 + "\r\n" +
           (count.empty() ? std::to_string(n) : count) + "\r\n" + points;
}

// Returns the full path so that the call can stand as the file argument of a drawing function. A
// failed write is reported but does not stop the test.
std::string WriteIn(const std::string& folder, const std::string& name, const std::string& text) {
    EXPECT_TRUE(WriteFileBytes(folder + name, text));
    return folder + name;
}

}  // namespace

TEST(TrackFile, HeaderAndValueChecks) {
    const std::string folder = Folder("tracks");
    // Three points inside the map, so any reader that accepts the file leaves ink. An empty
    // picture therefore means the file was refused, not that it missed the map.
    const std::string pts = "-22.5,-43.5,1,0\r\n-22.5,-42.5,0,0\r\n-22.8,-42.5,0,0\r\n";
    // Each row damages one value of an otherwise valid file. In "0,1,255,T" the second field is
    // the pen width and the third the colour, 255 being red. The two rows with count 0 show that
    // lines and areas treat it differently.
    const struct {
        const char* what;
        std::string text;
        bool filled;
        bool drawn;
    } cases[] = {
        {"valid lines", Track(pts), false, true},
        {"valid area", Track(pts), true, true},
        {"header of two fields", Track(pts, "0,1,255,T", "", "Ozi,Track"), false, false},
        {"line 5 of two fields", Track(pts, "0,1"), false, false},
        {"line 6 of two fields", Track(pts, "0,1,255,T", "3,4"), false, false},
        {"pen width no number", Track(pts, "0,wide,255,T"), false, false},
        {"pen width 0", Track(pts, "0,0,255,T"), false, false},
        {"colour no number", Track(pts, "0,1,red,T"), false, false},
        {"count no number", Track(pts, "0,1,255,T", "many"), false, false},
        {"count 0: lines up to 9999", Track(pts, "0,1,255,T", "0"), false, true},
        {"count 0: no area", Track(pts, "0,1,255,T", "0"), true, false},
        {"negative count", Track(pts, "0,1,255,T", "-3"), false, false},
    };
    for (const auto& c : cases) {
        // A fresh picture for each row, since ink left by a valid row would hide the refusal of
        // the next one. The file name stays the same and its content is replaced.
        ObjectScope s;
        DrawTrackFile(s.box, s.geo, WriteIn(folder, "L0case.plt", c.text), c.filled, 0);
        EXPECT_EQ(s.Inked() > 0, c.drawn) << c.what;
    }
    ObjectScope s;
    DrawTrackFile(s.box, s.geo, folder + "missing.plt", false, 0);
    EXPECT_EQ(s.Inked(), 0);
}

TEST(TrackFile, PointCountAndShortLinesEndTheFile) {
    const std::string folder = Folder("tracks2");
    ObjectScope s;
    // Count 2 of 3 points: only the first segment (along latitude -22.5).
    DrawTrackFile(s.box, s.geo,
                  WriteIn(folder, "L0n.plt", Track("-22.5,-43.5,1\r\n-22.5,-42.5,0\r\n-22.9,-42.5,0\r\n", "0,1,255,T", "2")),
                  false, 0);
    // Point a is the middle of the first segment. Point b is the middle of the second, from 22.5 S
    // to 22.9 S along 42.5 W, and would be red if the third point were read despite the count of
    // 2.
    const QPoint a = s.Pixel(-22.5, -43), b = s.Pixel(-22.7, -42.5);
    EXPECT_EQ(s.At(a.x(), a.y()), kRed);
    EXPECT_EQ(s.At(b.x(), b.y()), kWhite);
    // A point line of two fields ends the file there.
    ObjectScope t;
    // The short line ends in a line feed too, so the count written is 4 and covers the points
    // after it. What stops the reading is the missing field, not the count.
    DrawTrackFile(t.box, t.geo,
                  WriteIn(folder, "L0s.plt", Track("-22.5,-43.5,1\r\n-22.5,-42.5,0\r\n-22.9\r\n-22.9,-43.5,0\r\n")), false, 0);
    EXPECT_EQ(t.At(a.x(), a.y()), kRed);
    const QPoint c = t.Pixel(-22.9, -43);
    EXPECT_EQ(t.At(c.x(), c.y()), kWhite);
}

TEST(TrackFile, MaskPenByTheThirdLetterOfTheName) {
    const std::string folder = Folder("masks");
    const std::string pts = "-22.5,-43.5,1\r\n-22.5,-42.5,0\r\n";
    // The mask pen combines pen and picture bit by bit with AND: red 0x0000FF over blue 0xFF0000
    // gives 0, black. Over white it would give red, the same as the copy pen, so the background
    // has to be blue to tell the two apart.
    const uint32_t blue = VbRgb(0, 0, 255);
    const struct {
        const char* name;
        int mode;
        // The letter that counts is the one at index 2, in either case. In "Lm.plt" the m is the
        // second letter and the third character is the dot, so that file gets the copy pen.
        uint32_t result;  // red pen over blue
    } cases[] = {{"L1m-road.plt", draw::MaskPen, 0}, {"L1M-road.plt", draw::MaskPen, 0},
                 {"L1X-line00.plt", draw::CopyPen, kRed}, {"Lm.plt", draw::CopyPen, kRed}};
    for (const auto& c : cases) {
        ObjectScope s(blue);
        DrawTrackFile(s.box, s.geo, WriteIn(folder, c.name, Track(pts)), false, 0);
        // The draw mode stays set on the box after the file is drawn, which lets the test read it
        // back.
        EXPECT_EQ(s.box.DrawMode(), c.mode) << c.name;
        const QPoint p = s.Pixel(-22.5, -43);
        EXPECT_EQ(s.At(p.x(), p.y()), c.result) << c.name;
    }
}

TEST(TrackFile, SegmentsLeavingAndEnteringThePicture) {
    const std::string folder = Folder("segments");
    ObjectScope s;
    // In (-43.5) -> out east (-41) -> far out (-30, both out: nothing) -> back in (-43.5, lower).
    DrawTrackFile(s.box, s.geo,
                  WriteIn(folder, "L0seg.plt",
                          Track("-22.3,-43.5,1\r\n-22.3,-41,0\r\n-22.7,-30,0\r\n-22.7,-41,0\r\n-22.7,-43.5,0\r\n")),
                  false, 0);
    // Both probes lie at 42.2 W, about 20 pixels inside the right edge and far from any track
    // point. They can only be red if a segment with one end outside is drawn right up to the edge.
    const QPoint in1 = s.Pixel(-22.3, -42.2), in2 = s.Pixel(-22.7, -42.2);
    EXPECT_EQ(s.At(in1.x(), in1.y()), kRed);  // up to the first point outside
    EXPECT_EQ(s.At(in2.x(), in2.y()), kRed);  // again from the last point outside
    EXPECT_EQ(s.At(199, s.Pixel(-22.5, -42).y()), kWhite);  // the far excursion draws nothing
    // Code 1 is never joined to the point before.
    ObjectScope t;
    // The second and third points share longitude 42.5 W, so joining them would run a vertical
    // line through 22.5 S, where the probe looks.
    DrawTrackFile(t.box, t.geo, WriteIn(folder, "L0code.plt", Track("-22.3,-43.5,1\r\n-22.3,-42.5,0\r\n-22.7,-42.5,1\r\n")),
                  false, 0);
    const QPoint between = t.Pixel(-22.5, -42.5);
    EXPECT_EQ(t.At(between.x(), between.y()), kWhite);
    // Markers: a white ring of 1 and a black ring of 3 around each drawn point.
    ObjectScope m;
    // The last argument switches the markers on; the other track tests pass 0. The probe three
    // pixels below the end point is off the horizontal track line, so black there can only come
    // from the outer ring.
    DrawTrackFile(m.box, m.geo, WriteIn(folder, "L0mark.plt", Track("-22.5,-43.5,1\r\n-22.5,-42.5,0\r\n")), false, 1);
    const QPoint e = m.Pixel(-22.5, -42.5);
    EXPECT_EQ(m.At(e.x(), e.y() + 3), 0u);
    EXPECT_EQ(m.At(e.x(), e.y() + 1), kWhite);
}

TEST(TrackFile, AreasAreFilledOnlyWithAPointOnThePicture) {
    const std::string folder = Folder("areas");
    const uint32_t green = VbRgb(0, 200, 0);
    const std::string line5 = "0,1," + std::to_string(green) + ",Area";
    ObjectScope s;
    // A square around the whole picture, every corner outside: not filled.
    DrawTrackFile(s.box, s.geo,
                  WriteIn(folder, "F0out.plt", Track("-21,-45,1\r\n-21,-41,0\r\n-24,-41,0\r\n-24,-45,0\r\n", line5)), true, 0);
    // The square encloses the map completely, so filling it would have coloured the entire
    // picture. Zero ink shows that the decision rests on the corners and not on whether the area
    // overlaps the map.
    EXPECT_EQ(s.Inked(), 0);
    // Two areas (code 1 starts the second); the second has a corner inside.
    DrawTrackFile(s.box, s.geo,
                  WriteIn(folder, "F0in.plt",
                          Track("-21,-45,1\r\n-21,-41,0\r\n-24,-41,0\r\n-24,-45,0\r\n-22.2,-43.8,1\r\n-22.2,-43.2,0\r\n"
                                "-22.8,-43.2,0\r\n-22.8,-43.8,0\r\n",
                                line5)),
                  true, 0);
    // The first probe is the centre of the second area. The other lies outside that area but
    // inside the large first one, so white there shows that the two areas were kept apart and the
    // first was still left unfilled.
    const QPoint inside = s.Pixel(-22.5, -43.5), outside = s.Pixel(-22.5, -42.5);
    EXPECT_EQ(s.At(inside.x(), inside.y()), green);
    EXPECT_EQ(s.At(outside.x(), outside.y()), kWhite);
    EXPECT_EQ(s.box.FillColor(), green);
}

namespace {

// The text pixels of a label (anything not white outside the cross at p).
QRect InkBox(ObjectScope& s, const QPoint& p, uint32_t ignore = kWhite) {
    // A null QRect united with a pixel becomes that pixel, so no first-hit case is needed. Without
    // ink the rectangle stays null and isEmpty() reports it.
    QRect r;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // The cross reaches two pixels from the point in four directions. Its pixels are left
            // out because it has the colour of the text and would stretch the box to both sides of
            // the point for every anchor.
            const bool cross = (y == p.y() && std::abs(x - p.x()) <= 2) || (x == p.x() && std::abs(y - p.y()) <= 2);
            if (!cross && s.At(x, y) != ignore) r = r.united(QRect(x, y, 1, 1));
        }
    return r;
}

}  // namespace

TEST(LabelsFile, AnchorsPlaceTheTextAroundTheCross) {
    const std::string folder = Folder("labels");
    // Anchors 0 and 7 both end in the default branch: a number without a placement of its own puts
    // the text to the lower right, as 0 does.
    for (int anchor : {0, 1, 2, 3, 4, 7}) {
        ObjectScope s;
        // The fields are colour, latitude, longitude, text, anchor and background. The colour is
        // hexadecimal in window-system order, so 0000FF is red, and -1 as background asks for no
        // box.
        const std::string text = "Vantrel Labels\r\n0000FF,-22.5,-43,Ab," + std::to_string(anchor) + ",-1\r\n";
        DrawLabelsFile(s.box, s.geo, 0, WriteIn(folder, "anchor.dat", text));
        const QPoint p = s.Pixel(-22.5, -43);
        const QRect ink = InkBox(s, p);
        // An empty rectangle has its right edge at -1 and would satisfy "left of the point"
        // without any text, so the checks below are worthless unless there is ink.
        ASSERT_FALSE(ink.isEmpty()) << anchor;
        const bool cross = s.At(p.x() - 2, p.y()) == kRed && s.At(p.x() + 2, p.y()) == kRed &&
                           s.At(p.x(), p.y() - 2) == kRed && s.At(p.x(), p.y() + 2) == kRed;
        switch (anchor) {
        case 1: EXPECT_GE(ink.left(), p.x()); EXPECT_LT(ink.bottom(), p.y()); break;
        case 2: EXPECT_LT(ink.right(), p.x()); EXPECT_LT(ink.bottom(), p.y()); break;
        case 3: EXPECT_LT(ink.right(), p.x()); EXPECT_GE(ink.top(), p.y()); break;
        // The middle of the visible ink is not the middle of the text cell, as letters leave
        // uneven space above and below. Hence a tolerance of under 4 pixels instead of equality.
        case 4:
            EXPECT_LT(std::abs(ink.center().x() - p.x()), 4);
            EXPECT_LT(std::abs(ink.center().y() - p.y()), 4);
            break;
        default: EXPECT_GE(ink.left(), p.x()); EXPECT_GE(ink.top(), p.y()); break;
        }
        // With anchor 4 the text lies over the point itself, so the arms of the cross are not
        // checked there.
        if (anchor != 4) {
            EXPECT_TRUE(cross) << anchor;
        }
    }
}

TEST(LabelsFile, BackgroundBoxes) {
    const std::string folder = Folder("boxes");
    const uint32_t blue = VbRgb(0, 0, 255);
    // A colour in the background field gives a box whatever DrawTransparent says, and -1
    // suppresses it just as firmly. Only an empty field leaves the choice to DrawTransparent. The
    // box is then the inverse of the text colour: 0xFFFFFF - 0x0000FF = 0xFFFF00, which is
    // VbRgb(0, 255, 255).
    const struct {
        const char* back;
        bool transparent;
        uint32_t corner;  // colour just inside the text cell's upper-left corner
    } cases[] = {{"FF0000", true, blue}, {"FF0000", false, blue}, {"-1", true, kWhite}, {"-1", false, kWhite},
                 {"", true, kWhite}, {"", false, VbRgb(0, 255, 255)}};  // inverse of red
    for (const auto& c : cases) {
        ObjectScope s;
        // Has to follow the scope, whose constructor sets DrawTransparent to true.
        DrawTransparent = c.transparent;
        // Anchor 0: the text cell starts at the point itself.
        const std::string text = std::string("Vantrel Labels\r\n0000FF,-22.5,-43,Label,0,") + c.back + "\r\n";
        DrawLabelsFile(s.box, s.geo, 0, WriteIn(folder, "box.dat", text));
        const QPoint p = s.Pixel(-22.5, -43);
        // One pixel right and down from the point misses both arms of the cross, which lie in the
        // point's own row and column, and is still inside the text cell.
        EXPECT_EQ(s.At(p.x() + 1, p.y() + 1), c.corner) << "'" << c.back << "' " << c.transparent;
    }
}

TEST(LabelsFile, WithoutTheHeaderLongitudesAreWestPositive) {
    const std::string folder = Folder("sign");
    ObjectScope s;
    // Without the header, 43 is read as 43 W and lands in the middle of the map.
    DrawLabelsFile(s.box, s.geo, 0, WriteIn(folder, "old.dat", "0000FF,-22.5,43,West,0,-1\r\n"));
    EXPECT_GT(s.Inked(), 0);
    ObjectScope t;
    // The same 43 after a header means 43 E, far outside the map, so nothing appears. The header
    // is written in small letters here, so it also shows that case does not matter.
    DrawLabelsFile(t.box, t.geo, 0, WriteIn(folder, "new.dat", "vantrel labels\r\n0000FF,-22.5,43,East,0,-1\r\n"));
    EXPECT_EQ(t.Inked(), 0);
    // Short lines are skipped, a bad latitude ends the file.
    ObjectScope u;
    DrawLabelsFile(u.box, u.geo, 0,
                   WriteIn(folder, "bad.dat",
                           "Vantrel Labels\r\n0000FF,-22.5\r\n0000FF,-22.3,-43.5,A,0,-1\r\n0000FF,south,-43,B\r\n"
                           "0000FF,-22.8,-42.5,C,0,-1\r\n"));
    const QPoint a = u.Pixel(-22.3, -43.5), c = u.Pixel(-22.8, -42.5);
    // Two pixels to the right of a label's point is the tip of its cross, a fixed spot that does
    // not depend on the font. C is valid and on the map; it stays away only because the latitude
    // "south" ended the file before it.
    EXPECT_EQ(u.At(a.x() + 2, a.y()), kRed);
    EXPECT_EQ(u.At(c.x() + 2, c.y()), kWhite);
    // An anchor past its field's range ("7E35", "-7E35", 40000) is a bad value too: the labels
    // before it stay, it and those after it are not drawn.
    for (const char* anchor : {"7E35", "-7E35", "40000"}) {
        SCOPED_TRACE(anchor);
        ObjectScope w;
        DrawLabelsFile(w.box, w.geo, 0,
                       WriteIn(folder, "anchor.dat",
                               std::string("Vantrel Labels\r\n0000FF,-22.3,-43.5,A,0,-1\r\n0000FF,-22.5,-43,B,") +
                                   anchor + ",-1\r\n0000FF,-22.8,-42.5,C,0,-1\r\n"));
        // All three labels have good coordinates on the map, so a missing cross can only be due to
        // the anchor of B.
        const QPoint first = w.Pixel(-22.3, -43.5), bad = w.Pixel(-22.5, -43), after = w.Pixel(-22.8, -42.5);
        EXPECT_EQ(w.At(first.x() + 2, first.y()), kRed);
        EXPECT_EQ(w.At(bad.x() + 2, bad.y()), kWhite);
        EXPECT_EQ(w.At(after.x() + 2, after.y()), kWhite);
    }
    // A folder where a file was expected draws nothing (and ends).
    ObjectScope v;
    // Folder() creates a real directory with this name, so the path exists but cannot be read as a
    // file.
    DrawLabelsFile(v.box, v.geo, 0, Folder("sign/adir.dat"));
    DrawTrackFile(v.box, v.geo, Folder("sign/adir.plt"), false, 0);
    EXPECT_EQ(v.Inked(), 0);
}

TEST(LabelsFile, OneHeaderForEveryReaderAndWriter) {
    EXPECT_STREQ(kLabelsHeader, "Vantrel Labels");
    // IsLabelsHeader ignores case and blanks around the line but wants nothing else on it. The
    // looser mark fits a comparison of the first five letters without trimming: "Vantr" passes,
    // "Vant" is too short, and a single leading blank is enough to fail.
    struct Case {
        const char* line;
        bool header, mark;
    } cases[] = {{"Vantrel Labels", true, true},  {"  VANTREL labels \t", true, false}, {"vantrel labels x", false, true},
                 {"Vantrel", false, true},          {"Vantr", false, true},              {"Vant", false, false},
                 {" Vantrel Labels", true, false}, {"", false, false},                  {"Labels", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsLabelsHeader(c.line), c.header) << c.line;
        EXPECT_EQ(HasLabelsHeaderMark(c.line), c.mark) << c.line;
    }
}

TEST(LabelsFile, TheCityListComesFromTheProgramFolder) {
    ObjectScope s;
    const std::string prog = Folder("prog");
    SetProgramFolder(prog);
    WriteIn(prog, "cities.dat", "Vantrel Labels\r\n0000FF,-22.5,-43,Rio,0,FF0000\r\n");
    // The bare name is what selects the city list; the file is then looked up in the program
    // folder set above.
    DrawLabelsFile(s.box, s.geo, 0, "cities.dat");
    const QPoint p = s.Pixel(-22.5, -43);
    EXPECT_EQ(s.At(p.x() + 2, p.y()), kRed);
    EXPECT_EQ(s.At(p.x() + 1, p.y() + 1), kWhite);  // never the file's background
    // The same name with a folder in front is an ordinary labels file.
    ObjectScope t;
    // The program folder is still set while this file is drawn, so the folder in front of the name
    // alone makes the difference. The blue box then comes from FF0000 in the file, which the city
    // list ignored.
    const std::string other = Folder("other");
    WriteIn(other, "cities.dat", "Vantrel Labels\r\n0000FF,-22.5,-43,Rio,0,FF0000\r\n");
    DrawLabelsFile(t.box, t.geo, 0, other + "cities.dat");
    EXPECT_EQ(t.At(p.x() + 1, p.y() + 1), VbRgb(0, 0, 255));
}

TEST(LabelsFile, TheShippedCityListHoldsTheBrazilianCapitals) {
    const std::string path = std::string(VANTREL_BIN_DIR) + "/cities.dat";
    const std::string bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 100000u);
    EXPECT_LT(bytes.size(), 4u << 20);  // a few megabytes at most: every map reads it all
    // Latin-1 maps each byte to one character and back, so a name survives the way through QString
    // byte for byte even where code page 1252 assigns other characters.
    QStringList lines = QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size())).split("\r\n");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), "Vantrel Labels");
    EXPECT_EQ(lines.back(), "");  // the last line ends like the others
    std::map<std::string, std::pair<double, double>> places;  // name (code page 1252) -> lat, lon
    // Starts after the header and stops before the empty piece that the split leaves behind the
    // final line end.
    for (int n = 1; n + 1 < lines.size(); ++n) {
        const QStringList f = lines[n].split(',');
        // Exactly six fields also means that no place name contains a comma, which would shift the
        // anchor and background.
        ASSERT_EQ(f.size(), 6) << lines[n].toStdString();
        bool okLat = false, okLon = false;
        const double lat = f[1].toDouble(&okLat), lon = f[2].toDouble(&okLon);
        ASSERT_TRUE(okLat && okLon && std::fabs(lat) <= 90 && std::fabs(lon) <= 180) << lines[n].toStdString();
        ASSERT_FALSE(f[3].trimmed().isEmpty());
        EXPECT_EQ(f[0], "0");
        EXPECT_EQ(f[4], "0");
        // emplace keeps the first entry of a name and drops later ones, so among namesakes the one
        // nearest the top of the list is compared below.
        places.emplace(f[3].toLatin1().toStdString(), std::make_pair(lat, lon));
    }
    // Positions of the probes (GeoNames), and every state capital of Brazil inside Brazil.
    const struct {
        const char* name;
        double lat, lon;
    } probes[] = {{"Rio de Janeiro", -22.906, -43.182}, {"Brasília", -15.780, -47.930}, {"Manaus", -3.102, -60.025}};
    for (const auto& p : probes) {
        SCOPED_TRACE(p.name);
        const auto it = places.find(L(p.name));
        ASSERT_NE(it, places.end());
        // 0.02 degrees is about 2 km on the ground and two pixels on the map drawn further down.
        EXPECT_NEAR(it->second.first, p.lat, 0.02);
        EXPECT_NEAR(it->second.second, p.lon, 0.02);
    }
    const char* capitals[] = {"Aracaju", "Belém", "Belo Horizonte", "Boa Vista", "Brasília", "Campo Grande", "Cuiabá",
                              "Curitiba", "Florianópolis", "Fortaleza", "Goiânia", "João Pessoa", "Macapá", "Maceió",
                              "Manaus", "Natal", "Palmas", "Porto Alegre", "Porto Velho", "Recife", "Rio Branco",
                              "Rio de Janeiro", "Salvador", "São Luís", "São Paulo", "Teresina", "Vitória"};
    for (const char* name : capitals) {
        SCOPED_TRACE(name);
        const auto it = places.find(L(name));
        ASSERT_NE(it, places.end());
        // A coarse box around the country. It catches a lost sign or swapped coordinates: Rio with
        // longitude +43 would fail, and so would a namesake on another continent if it came first
        // in the list.
        EXPECT_TRUE(it->second.first > -34 && it->second.first < 6 && it->second.second > -74 && it->second.second < -28);
    }

    // Drawn as the city list on a map around Rio: its cross stands at its place (the largest
    // places come first and keep their room).
    ObjectScope s;
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");
    DrawLabelsFile(s.box, s.geo, 0, "cities.dat");
    const QPoint rio = s.Pixel(-22.906, -43.182);
    // The list gives each place the colour 0, as checked above, so the cross is black here and not
    // red as in the other label tests.
    EXPECT_EQ(s.At(rio.x() - 2, rio.y()), 0u);
    EXPECT_EQ(s.At(rio.x(), rio.y() - 2), 0u);
    EXPECT_GT(s.Inked(), 400);  // more places than Rio alone
    EXPECT_TRUE(s.box.image().save(QString::fromStdString(ArtifactDir() + "/cities_around_rio.png")));
}

TEST(LabelsFile, ACityWhoseNameWouldTouchOneDrawnIsLeftOut) {
    // At 100 pixels per degree Small lies about two pixels right of Big and two below, so their
    // names must overlap. Far is 50 pixels to the right, with room of its own.
    const std::string lines = "Vantrel Labels\r\n0000FF,-22.5,-43,Big,0,\r\n0000FF,-22.52,-42.98,Small,0,\r\n"
                              "0000FF,-22.5,-42.5,Far,0,\r\n";
    const std::string prog = Folder("declutter");
    WriteIn(prog, "cities.dat", lines);
    ObjectScope s;
    SetProgramFolder(prog);
    DrawLabelsFile(s.box, s.geo, 0, "cities.dat");
    const QPoint big = s.Pixel(-22.5, -43), small = s.Pixel(-22.52, -42.98), far = s.Pixel(-22.5, -42.5);
    EXPECT_EQ(s.At(big.x() - 2, big.y()), kRed);
    EXPECT_EQ(s.At(far.x() - 2, far.y()), kRed);
    // Small's name would reach past Big's to the right: nothing is drawn there.
    const auto redBeyondBig = [&](ObjectScope& o) {
        int n = 0;
        const int from = big.x() + static_cast<int>(o.box.TextWidth(std::string("Big"))) + 2;
        for (int y = small.y(); y < small.y() + 14; ++y)
            for (int x = from; x < far.x() - 3; ++x) n += o.At(x, y) == kRed;
        return n;
    };
    EXPECT_EQ(redBeyondBig(s), 0);
    // An ordinary labels file draws every label, overlapping or not.
    ObjectScope t;
    DrawLabelsFile(t.box, t.geo, 0, WriteIn(Folder("ordinary"), "places.dat", lines));
    // The same lines under another file name are drawn in full. This also shows that the strip
    // does catch Small's name, so the zero above is not due to looking in the wrong place.
    EXPECT_GT(redBeyondBig(t), 5);
}

TEST(ObjectFolders, SearchOrderAndTileNames) {
    // Longitudes take three digits and latitudes two. Longitudes wrap round: 180 is named W180,
    // and -181 becomes 179 E.
    EXPECT_EQ(LonTileName(-43), "W043");
    EXPECT_EQ(LonTileName(7), "E007");
    EXPECT_EQ(LonTileName(0), "E000");
    EXPECT_EQ(LonTileName(180), "W180");
    EXPECT_EQ(LonTileName(-181), "E179");
    EXPECT_EQ(LatTileName(-23), "S23");
    EXPECT_EQ(LatTileName(5), "N05");
    SetProgramFolder("/opt/vn/");
    // Tile numbers are rounded down, not towards zero: -43.5 gives W044, -42.2 gives W043, -23.5
    // gives S24 and -22.1 gives S23. The folders follow from west to east, and within one
    // longitude from south to north, after the program's own folder and the given one.
    PictureGeoref geo;
    geo.lon1 = geo.lon4 = -43.5f;
    geo.lon2 = geo.lon3 = -42.2f;
    geo.lat1 = geo.lat2 = -22.1f;
    geo.lat3 = geo.lat4 = -23.5f;
    const std::vector<std::string> expected = {"/opt/vn/object/",
                                               "/data/nets/object/",
                                               "/data/nets/object/W044/S24/",
                                               "/data/nets/object/W044/S23/",
                                               "/data/nets/object/W043/S24/",
                                               "/data/nets/object/W043/S23/"};
    // Blanks around the folder are removed, and a trailing slash is neither required nor doubled.
    EXPECT_EQ(ObjectSearchFolders(geo, " /data/nets/object/ "), expected);
    // Backslashes become slashes, and a last part "object" is recognised in any case, so no second
    // one is appended. The given folder keeps its spelling while the tile folders below it use
    // small letters.
    EXPECT_EQ(ObjectSearchFolders(geo, "\\data\\nets\\OBJECT"),
              (std::vector<std::string>{"/opt/vn/object/", "/data/nets/OBJECT/", "/data/nets/object/W044/S24/",
                                        "/data/nets/object/W044/S23/", "/data/nets/object/W043/S24/",
                                        "/data/nets/object/W043/S23/"}));
    // A single letter is not taken as a folder, which leaves only the program's own.
    EXPECT_EQ(ObjectSearchFolders(geo, "C"), (std::vector<std::string>{"/opt/vn/object/"}));
    // Corners that are no numbers give no tile folders.
    geo.lon2 = std::nanf("");
    // One bad corner is enough to drop all the tiles; the program folder and the given folder
    // remain.
    EXPECT_EQ(ObjectSearchFolders(geo, "/d").size(), 2u);
    SetProgramFolder("");
}

TEST(ObjectFolders, DrawsMatchingFilesOfTilesAndAFolderPatternsFirstMatch) {
    ObjectScope s;
    // An empty program folder keeps files from elsewhere out, because its object folder is
    // searched as well.
    SetProgramFolder(Folder("noprog"));
    const std::string base = Folder("objroot");
    const std::string tile = Folder("objroot/object/w044/s23");  // found without regard to case
    WriteIn(tile, "L3tile.plt", Track("-22.3,-43.9,1\r\n-22.3,-43.1,0\r\n"));
    WriteIn(tile, "F3tile.plt", Track("-22.3,-43.9,1\r\n-22.3,-43.1,0\r\n"));  // another pattern
    WriteIn(tile, "town.dat", "Vantrel Labels\r\n0000FF,-22.7,-43.5,Town,0,-1\r\n");
    // The pattern has to be a variable, not a literal, because DrawObjectFolder may write a
    // shortened pattern back into it, as shown further down.
    std::string lines = "L3*.plt";
    DrawObjectFolder(s.box, s.geo, base + "object", lines, false, 0);
    const QPoint p = s.Pixel(-22.3, -43.5);
    EXPECT_EQ(s.At(p.x(), p.y()), kRed);
    const QPoint town = s.Pixel(-22.7, -43.5);
    // Still white because the pattern for tracks does not match the labels file in the same tile.
    // The next call draws it with "*.dat", and passes the base folder without "object" to show
    // that both forms reach the same tile.
    EXPECT_EQ(s.At(town.x() + 2, town.y()), kWhite);
    std::string labels = "*.dat";
    DrawObjectFolder(s.box, s.geo, base, labels, false, 0);
    EXPECT_EQ(s.At(town.x() + 2, town.y()), kRed);

    // A pattern with a folder: only its first match, and the pattern keeps its file name part.
    ObjectScope t;
    const std::string own = Folder("ownfolder");
    WriteIn(own, "L1a.plt", Track("-22.3,-43.9,1\r\n-22.3,-43.1,0\r\n"));
    // Matches the pattern as well, but its line runs at 22.7 S, so the two files can be told apart
    // on the picture.
    WriteIn(own, "L1b.plt", Track("-22.7,-43.9,1\r\n-22.7,-43.1,0\r\n"));
    std::string pattern = own + "L1*.plt";
    DrawObjectFolder(t.box, t.geo, "", pattern, false, 0);
    EXPECT_EQ(pattern, "L1*.plt");
    EXPECT_EQ(t.At(p.x(), p.y()), kRed);
    const QPoint second = t.Pixel(-22.7, -43.5);
    EXPECT_EQ(t.At(second.x(), second.y()), kWhite);

    // No files are drawn once the task was stopped.
    ObjectScope u;
    // Must come after the scope, whose constructor starts the task again. The pattern is also
    // built afresh, since the call before cut the folder off the other string.
    BusyState = 0;
    std::string again = own + "L1*.plt";
    DrawObjectFolder(u.box, u.geo, "", again, false, 0);
    EXPECT_EQ(u.Inked(), 0);
}

TEST(ObjectFile, StylesLinesNotesAndTheBlankLineThatEndsIt) {
    const std::string folder = Folder("txtobj");
    // The section words come in mixed case, and one note lies seven degrees south of the map. The
    // last line section is complete and on the map, so its absence from the picture can only be
    // due to the blank line before it.
    const std::string text =
        "ignored,before,any,section\r\n"
        "BEGIN STYLE\r\n255,3,1,0\r\n"
        "begin line\r\n-22.5,-43.8\r\n-22.5,-42.2\r\n"
        "BEGIN NOTE\r\n-22.8,-43,Note\r\n-30,-43,Outside\r\n"
        "END\r\n-22.9,-43.9\r\n"
        "\r\n"
        "BEGIN LINE\r\n-22.2,-43.9\r\n-22.2,-42.1\r\n";
    ObjectScope s;
    // A text object file is drawn outside a running task. BusyState is set to 0 after the scope so
    // that the later check proves the call leaves it at 0 again.
    BusyState = 0;
    std::vector<std::string> kept;
    DrawObjectFile(s.box, s.geo, WriteIn(folder, "objects.txt", text),
                   [&](PictureBox&, const std::string& word) { kept.push_back(word); });
    // The keep prompt is replaced by a callback that records its word, so a single entry shows
    // that it was called exactly once.
    EXPECT_EQ(kept, std::vector<std::string>{"objects"});
    EXPECT_EQ(BusyState, 0);
    const QPoint l = s.Pixel(-22.5, -43);
    EXPECT_EQ(s.At(l.x(), l.y()), kRed);
    EXPECT_EQ(s.At(l.x(), l.y() + 1), kRed);  // 3 pixels wide
    EXPECT_EQ(s.At(l.x(), l.y() - 1), kRed);
    const QPoint n = s.Pixel(-22.8, -43);
    int black = 0;
    // Looks along 25 pixels through the note's point and asks only for more than four black ones,
    // which keeps the check independent of the font's exact width.
    for (int dx = -12; dx <= 12; ++dx) black += s.At(n.x() + dx, n.y()) == 0;
    EXPECT_GT(black, 4);  // the black box behind the note
    const QPoint after = s.Pixel(-22.2, -43);
    EXPECT_EQ(s.At(after.x(), after.y()), kWhite);  // after the blank line nothing is drawn
    s.box.image().save(QString::fromStdString(ArtifactDir() + "/text_object_file.png"));

    // A bad style ends the file without the keep prompt; a missing file draws nothing.
    ObjectScope t;
    BusyState = 0;
    // Forgets the entry of the first file, so that an empty list now really means the callback was
    // not called.
    kept.clear();
    DrawObjectFile(t.box, t.geo, WriteIn(folder, "bad.txt", "BEGIN STYLE\r\n255,0,0,0\r\nBEGIN LINE\r\n-22.5,-43\r\n"),
                   [&](PictureBox&, const std::string& word) { kept.push_back(word); });
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(BusyState, 0);
    DrawObjectFile(t.box, t.geo, folder + "none.txt", [&](PictureBox&, const std::string& w) { kept.push_back(w); });
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(t.Inked(), 0);
}

TEST(GdiLine, DrawsInItsColourAndRestoresTheForeColour) {
    ObjectScope s;
    s.box.SetForeColor(VbRgb(1, 2, 3));
    // The coordinates are rounded to whole pixels: 10.4 becomes 10 and 20.6 becomes 21, which
    // makes this a horizontal line in row 21.
    DrawGdiLine(s.box, 10.4f, 20.6f, 60.f, 21.f, kRed);
    EXPECT_EQ(s.box.ForeColor(), VbRgb(1, 2, 3));
    EXPECT_EQ(s.At(10, 21), kRed);
    EXPECT_EQ(s.At(40, 21), kRed);
    EXPECT_EQ(s.At(60, 21), kWhite);  // end point excluded
}

TEST(MapOverlays, OnlyWhatIsSwitchedOnAndOnlyWhileTheTaskRuns) {
    ObjectScope s;
    SetProgramFolder(Folder("overlayprog"));
    WriteIn(Folder("overlayprog"), "cities.dat", "Vantrel Labels\r\n0000FF,-22.5,-43,Rio,0,\r\n");
    // All three overlays are off at first: objects, cities and legend. They are controlled by
    // globals, so each step below changes one of them and draws again.
    DrawObjects = false;
    MapCorners.MapShowCities = 0;
    MapHeader.MapDrawMode = 5;
    MapLegendPos = 0;
    float bri = 70;
    EXPECT_FALSE(DrawMapOverlays(s.box, s.geo, "", bri));
    EXPECT_EQ(s.Inked(), 0);
    MapCorners.MapShowCities = -1;
    // Cities are switched on but the task is stopped, so the result has to stay false and the
    // picture empty. Setting BusyState back to 1 is then the only change before the call that
    // draws.
    BusyState = 0;
    EXPECT_FALSE(DrawMapOverlays(s.box, s.geo, "", bri));
    EXPECT_EQ(s.Inked(), 0);
    BusyState = 1;
    EXPECT_TRUE(DrawMapOverlays(s.box, s.geo, "", bri));
    EXPECT_GT(s.Inked(), 0);
    // The legend only for rainbow maps with a corner.
    ObjectScope t;
    MapCorners.MapShowCities = 0;
    MapLegendPos = 1;
    MapHeader.MapDrawMode = 0;
    EXPECT_FALSE(DrawMapOverlays(t.box, t.geo, "", bri));
    MapHeader.MapDrawMode = 5;
    // Cleared first, so that the 1 found afterwards must come from this call and not from a legend
    // drawn earlier.
    LastLegendKind = 0;
    EXPECT_TRUE(DrawMapOverlays(t.box, t.geo, "", bri));
    EXPECT_EQ(LastLegendKind, 1);
    // These globals outlive the scope, which does not restore them, so the test puts them back
    // itself.
    MapLegendPos = 1;
    MapHeader = MapHeaderRecord();
}

TEST(MapOverlays, CitiesAndObjectsOnARainbowMapForReview) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    // Western Europe, 12 W .. 20 E, 36 .. 56 N, 640 x 400 cells of synthetic relief.
    const int w = 640, h = 400;
    // The 640 x 400 cells cover 32 by 20 degrees, 0.05 degrees a cell. The two hills at cells
    // (400, 150) and (250, 90) therefore stand near 8 E, 48.5 N and 0.5 E, 51.5 N.
    ElevGrid.Resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double ax = (x - 400) / 90.0, ay = (y - 150) / 40.0, bx = (x - 250) / 50.0, by = (y - 90) / 60.0;
            // West of column 120 the subtracted 400 outweighs the base of 150 and the ripple of
            // 80, and the lower limit turns the result into flat sea level. The highest hill
            // reaches about 2630, within the range of int16_t and slightly above the top colour
            // elevation of 2500.
            ElevGrid.At(x, y) = static_cast<int16_t>(
                std::lround(std::max(0.0, 150 + 2400 * std::exp(-(ax * ax + ay * ay)) + 1200 * std::exp(-(bx * bx + by * by)) +
                                              80 * std::sin(x / 17.0) * std::cos(y / 23.0) - (x < 120 ? 400 : 0))));
        }
    MapHeader = MapHeaderRecord();
    MapHeader.MapSizeKm = 2200;
    MapHeader.MapDrawMode = 5;
    MapHeader.MapColorMinElev = 0;
    MapHeader.MapColorMaxElev = 2500;
    MapHeader.MapContours = 4;
    MapCorners.lon1 = MapCorners.lon4 = -12;
    MapCorners.lon2 = MapCorners.lon3 = 20;
    MapCorners.lat1 = MapCorners.lat2 = 56;
    MapCorners.lat3 = MapCorners.lat4 = 36;
    MapCorners.MapShowCities = -1;
    MapColors = {};
    TerrainColorFile = std::string(VANTREL_BIN_DIR) + "/colors.dat";
    // Neither this call nor ComposeMapBitmap takes arguments, so the header, corners, colour file
    // and elevations must be in the globals before them.
    PrepareMapColors();
    BusyState = 1;
    FIBITMAP* dib = ComposeMapBitmap();
    ASSERT_NE(dib, nullptr);
    PictureBox box;
    box.SetAutoRedraw(true);
    ASSERT_TRUE(BitmapToPicture(box, dib));
    // The caller owns the composed bitmap. It can be released here because the picture box goes on
    // being drawn on without it.
    UnloadBitmap(dib);
    // Must be taken before the corners are reset at the end, since it describes the map just
    // composed.
    const PictureGeoref geo = MapPictureGeoref();
    // An object folder with a filled area (layer 0) and a line (layer 1) in the mask pen.
    const std::string objects = Folder("europe/object");
    WriteIn(objects, "F0lake.plt",
            Track("47.6,8.5,1\r\n47.2,9.8,0\r\n46.4,9.6,0\r\n46.2,8.0,0\r\n", "0,1," + std::to_string(VbRgb(60, 120, 230)) + ",Lake"));
    // The m as third letter selects the mask pen, so the relief stays visible through the road.
    // The lake's third letter is an l, which leaves it with the copy pen.
    WriteIn(objects, "L1mroad.plt",
            Track("48.85,2.35,1\r\n47.3,5.0,0\r\n45.76,4.84,0\r\n43.3,5.37,0\r\n", "0,2," + std::to_string(VbRgb(200, 0, 0)) + ",Road"));
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");
    DrawObjects = true;
    DrawTransparent = false;
    DrawFontName = "Arial";
    DrawFontSize = 8;
    DrawFontbold = true;
    MapLegendPos = 1;
    float bri = 70;
    // The return value only tells that something was drawn. How the layers look together is left
    // to the saved picture.
    EXPECT_TRUE(DrawMapOverlays(box, geo, TempPath("europe/object"), bri));
    BusyState = 0;
    SetProgramFolder("");
    DrawObjects = false;
    // The globals go back to their defaults and the elevation grid shrinks to one cell, so that
    // later tests do not start from this map.
    MapCorners = MapCornersRecord();
    MapHeader = MapHeaderRecord();
    ElevGrid.Resize(1, 1);
    EXPECT_TRUE(box.image().save(QString::fromStdString(ArtifactDir() + "/map_cities_objects_legend.png")));
}
