// Text on picture boxes, the font table, and the rendered sample picture.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <string>

#include "core/text.h"
#include "testsupport.h"
#include "toolkit/fonttable.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;

void Prepare(PictureBox& box, int w, int h) {
    box.SetPictureSize(w, h);
    box.SetAutoRedraw(true);
    box.SetBackColor(kWhite);
    box.Cls();
}

// Bounding box of the pixels that are not white.
QRect Ink(const QImage& img) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xffffff) != 0xffffff) r = r.united(QRect(x, y, 1, 1));
    return r;
}

TEST(PictureBoxText, PrintPaintsWithinTextWidthAndHeight) {
    struct Case { const char* font; double size; bool bold; bool italic; const char* text; };
    const Case cases[] = {
        {"MS Sans Serif", 8.25, false, false, "Vantrel 123 Mg"},
        {"Small Fonts", 7.5, false, false, "Torre Norte"},
        {"Arial", 12, true, false, "HWmw"},
        {"Courier New", 10, false, false, "l1 iI"},
        {"Times New Roman", 14, false, true, "Radio"},
    };
    for (const Case& c : cases) {
        PictureBox box;
        Prepare(box, 300, 60);
        box.SetFont(c.font, c.size, c.bold, c.italic);
        box.SetForeColor(kBlack);
        box.SetCurrentX(10);
        box.SetCurrentY(7);
        const double tw = box.TextWidth(std::string(c.text)), th = box.TextHeight(std::string(c.text));
        box.Print(std::string(c.text));
        const QRect ink = Ink(box.image());
        ASSERT_FALSE(ink.isNull()) << c.font;
        // The ink lies in the text cell; at most a side bearing short of its right edge (a pixel
        // of italic overhang allowed).
        EXPECT_GE(ink.left(), 10 - 1) << c.font;
        EXPECT_LE(ink.left(), 10 + 2) << c.font;
        EXPECT_LE(ink.right(), 10 + tw - 1 + (c.italic ? 2 : 0)) << c.font;
        EXPECT_GE(ink.right(), 10 + tw - 4) << c.font;
        EXPECT_GE(ink.top(), 7) << c.font;
        EXPECT_LE(ink.bottom(), 7 + th - 1) << c.font;
        // The position moves one line down and back to the left edge.
        EXPECT_DOUBLE_EQ(box.CurrentY(), 7 + th) << c.font;
        EXPECT_DOUBLE_EQ(box.CurrentX(), 0) << c.font;
    }
}

TEST(PictureBoxText, PrintStayingOnTheLineAndLineBreaks) {
    PictureBox box;
    Prepare(box, 200, 80);
    box.SetCurrentX(5);
    box.SetCurrentY(4);
    const double tw = box.TextWidth(std::string("abc"));
    box.Print(std::string("abc"), true);
    EXPECT_DOUBLE_EQ(box.CurrentX(), 5 + tw);
    EXPECT_DOUBLE_EQ(box.CurrentY(), 4);
    const double h1 = box.TextHeight(std::string("X"));
    EXPECT_GT(h1, 8);
    EXPECT_DOUBLE_EQ(box.TextHeight(std::string("a\r\nb")), 2 * h1);
    EXPECT_DOUBLE_EQ(box.TextWidth(std::string("ab\r\nabcd")), box.TextWidth(std::string("abcd")));
    EXPECT_EQ(box.TextWidth(std::string("")), 0);
    box.Print(std::string("\r\n"));
    EXPECT_DOUBLE_EQ(box.CurrentY(), 4 + 2 * h1);
    // Language texts keep their accents (code page 1252).
    box.Cls();
    box.Print(L("Conversão métrica"));
    EXPECT_FALSE(Ink(box.image()).isNull());
    EXPECT_EQ(box.TextWidth(L("ã")), box.TextWidth(QString::fromUtf8("ã")));
    // In a flipped scale the position still moves down the picture.
    box.Scale(0, 80, 200, 0);
    box.SetCurrentX(0);
    box.SetCurrentY(80);
    box.Print(std::string("x"));
    EXPECT_DOUBLE_EQ(box.CurrentY(), 80 - h1);
}

TEST(PictureBoxText, OpaqueTextFillsItsCell) {
    PictureBox box;
    Prepare(box, 100, 30);
    box.SetBackColor(0x00FF00);
    box.Cls();
    box.Line(0, 0, 99, 29, 0xFF0000, lineflag::BoxFilled);
    box.SetFontTransparent(false);
    box.SetCurrentX(2);
    box.SetCurrentY(2);
    const int w = box.TextWidthPixels("ab"), h = box.TextHeightPixels("ab");
    box.Print(std::string("ab"));
    EXPECT_EQ(box.Point(2, 2), 0x00FF00);
    EXPECT_EQ(box.Point(2 + w - 1, 2 + h - 1) == 0x00FF00 || box.Point(2 + w - 1, 2 + h - 1) == 0, true);
    EXPECT_EQ(box.Point(2 + w, 2), 0xFF0000);
}

TEST(FontTable, NamesMapToInstalledFonts) {
    EXPECT_EQ(MappedFontFamily(QString("MS Sans Serif")), QString("Liberation Sans"));
    EXPECT_EQ(MappedFontFamily(QString("arial")), QString("Liberation Sans"));
    EXPECT_EQ(MappedFontFamily(QString("Courier New")), QString("Liberation Mono"));
    EXPECT_EQ(MappedFontFamily(QString("Times New Roman")), QString("Liberation Serif"));
    EXPECT_EQ(MappedFontFamily(QString("small fonts")), QString("DejaVu Sans Condensed"));
    EXPECT_EQ(MappedFontFamily(QString("DejaVu Serif")), QString("DejaVu Serif"));
    EXPECT_EQ(MappedFontFamily(QString("No Such Font")), QString("Liberation Sans"));
    const QFont f = MapFont("MS Sans Serif", 8.25, true, false);
    EXPECT_EQ(f.pixelSize(), 11);
    EXPECT_TRUE(f.bold());
    EXPECT_EQ(QFontInfo(f).family(), QString("Liberation Sans"));
    EXPECT_EQ(MapFont("Arial", -3, false, false).pixelSize(), 11);  // bad size: the default 8 points
    EXPECT_EQ(f.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
    // The small screen font's stand-in, at the legend's 7 points: larger and smoothed, legible.
    const QFont small = MapFont("Small Fonts", 7, false, false);
    EXPECT_EQ(small.pixelSize(), 11);
    EXPECT_EQ(small.styleStrategy() & QFont::NoAntialias, 0);
}

// A sample of everything the box draws, for a reviewer to look at.
TEST(PictureBoxArtefact, DrawStylesHatchesAndText) {
    PictureBox box;
    Prepare(box, 600, 330);
    box.SetFont("MS Sans Serif", 8.25, false, false);
    // Fill styles 0..7.
    for (int f = 0; f <= 7; ++f) {
        const int x = 10 + f * 62;
        box.SetFillStyle(f);
        box.SetFillColor(0xC00000);
        box.SetDrawStyle(draw::Solid);
        box.Line(x, 10, x + 55, 60, 0, lineflag::Box);
        box.SetCurrentX(x);
        box.SetCurrentY(62);
        box.Print("Fill " + std::to_string(f));
    }
    // Draw styles 0..6 at widths 1 and 3.
    box.SetFillStyle(draw::FillTransparent);
    for (int s = 0; s <= 6; ++s) {
        const int y = 90 + s * 16;
        box.SetDrawStyle(s);
        box.SetDrawWidth(1);
        box.Line(10, y, 200, y, 0x0000C0);
        box.SetDrawWidth(3);
        box.Line(220, y, 400, y, 0x008000);
        box.SetDrawWidth(1);
        box.SetDrawStyle(draw::Solid);
        box.SetCurrentX(410);
        box.SetCurrentY(y - 6);
        box.Print("Style " + std::to_string(s));
    }
    // Circles, an ellipse, a pie and a polygon.
    box.SetDrawStyle(draw::Solid);
    box.Circle(40, 240, 25, 0x000000);
    box.SetFillStyle(draw::DiagonalCross);
    box.SetFillColor(0x00A0A0);
    box.Circle(110, 240, 25, 0x800080, NAN, NAN, 0.5);
    box.SetFillStyle(draw::FillSolid);
    box.SetFillColor(0x40C0FF);
    box.Circle(180, 240, 25, 0x000000, -0.3, -2.0);
    box.SetDrawWidth(2);
    box.SetFillStyle(draw::UpwardDiagonal);
    box.SetForeColor(0x004080);
    box.GdiPolygon({{230, 215}, {300, 225}, {270, 270}, {240, 250}});
    box.SetDrawWidth(1);
    // Text in several fonts.
    const char* fonts[] = {"MS Sans Serif", "Small Fonts", "Arial", "Courier New", "Times New Roman"};
    box.SetCurrentY(205);
    for (const char* f : fonts) {
        box.SetFont(f, 9, std::string(f) == "Arial", std::string(f) == "Times New Roman");
        box.SetCurrentX(410);
        box.SetForeColor(0x000000);
        box.Print(L(std::string(f) + " – Cobertura"));
    }
    // An XOR bar across the texts, the polygon and a circle.
    box.SetDrawMode(draw::XorPen);
    box.Line(250, 228, 560, 246, 0xFFFFFF, lineflag::BoxFilled);
    box.SetDrawMode(draw::CopyPen);
    const QImage shown = box.screenImage(true);
    const std::string path = test::ArtifactDir() + "/toolkit_picturebox_styles.png";
    ASSERT_TRUE(shown.save(QString::fromStdString(path)));
    EXPECT_FALSE(Ink(shown).isNull());
}

}  // namespace
}  // namespace vantrel
