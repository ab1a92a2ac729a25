// The plot-style preview: nothing but the terrain without fill and outline, the outline alone, the
// single colour with and without "Sólido", the rainbow of 3 colours and the network style; each
// render is saved under test-artifacts and its colours are counted.
#include <gtest/gtest.h>

#include <QImage>

#include <map>
#include <string>

#include "coverage/covpreview.h"
#include "core/startsettings.h"
#include "pictures/mapcolors.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"

namespace vantrel {
namespace {

constexpr uint32_t kBlue = 0xFF0000, kRed = 0x0000FF, kYellow = 0x00FFFF, kGreen = 0x00FF00;

struct Preview {
    PictureBox box;
    QImage terrain = PreviewTerrainPicture();
    Preview() {
        box.SetAutoRedraw(true);  // the preview keeps its drawing between repaints
        box.SetPictureSize(kPreviewSide, kPreviewSide);
        box.SetPicture(terrain);
        box.ScalePixels();
    }
    // Pixels by window-system colour.
    std::map<uint32_t, int> Colours() const {
        std::map<uint32_t, int> n;
        const QImage& img = const_cast<PictureBox&>(box).image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) ++n[QRgbToVbColor(img.pixel(x, y)) & 0xFFFFFF];
        return n;
    }
    int DiffersFromTerrain() const {
        const QImage& img = const_cast<PictureBox&>(box).image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != (terrain.pixel(x, y) & 0xFFFFFF);
        return n;
    }
    void Save(const std::string& name) {
        box.image().save(QString::fromStdString(test::ArtifactDir() + "/coverage_preview_" + name + ".png"));
    }
};

TEST(PlotStylePreview, TerrainIsGreyShadedRelief) {
    const QImage t = PreviewTerrainPicture();
    ASSERT_EQ(t.size(), QSize(kPreviewSide, kPreviewSide));
    int lo = 255, hi = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            const QRgb p = t.pixel(x, y);
            ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
            lo = std::min(lo, qRed(p));
            hi = std::max(hi, qRed(p));
        }
    EXPECT_GT(hi - lo, 40);  // shaded, not flat
}

TEST(PlotStylePreview, FourStylesAndTheirColours) {
    {
        Preview p;
        DrawCov(p.box, PreviewStyle{});
        EXPECT_EQ(p.DiffersFromTerrain(), 0);  // neither fill nor outline: only the terrain
    }
    {
        Preview p;
        PreviewStyle s;
        s.outline = true;
        s.contourColor = kBlue;
        DrawCov(p.box, s);
        p.Save("outline");
        const auto n = p.Colours();
        EXPECT_GT(n.count(kBlue) ? n.at(kBlue) : 0, 100);  // one closed ring
        EXPECT_EQ(p.DiffersFromTerrain(), n.count(kBlue) ? n.at(kBlue) : -1);  // and nothing else
    }
    {
        Preview p;
        PreviewStyle s;
        s.fill = true;
        s.solid = true;
        s.outline = true;
        s.areaColor = kGreen;
        s.contourColor = kRed;
        DrawCov(p.box, s);
        p.Save("single_solid");
        const auto n = p.Colours();
        EXPECT_GT(n.count(kGreen) ? n.at(kGreen) : 0, 300);
        EXPECT_GT(n.count(0xFFFFFF) ? n.at(0xFFFFFF) : 0, 20);  // opaque white band 0
    }
    {
        // Without "Sólido" the white band leaves the terrain, the colour is ANDed into it.
        Preview p;
        PreviewStyle s;
        s.fill = true;
        s.areaColor = kGreen;
        DrawCov(p.box, s);
        p.Save("single_mask");
        const auto n = p.Colours();
        EXPECT_EQ(n.count(kGreen), 0u);
        int greenish = 0;
        for (const auto& [c, k] : n)
            if ((c & 0xFF) == 0 && (c >> 16) == 0 && ((c >> 8) & 0xFF) > 0) greenish += k;
        EXPECT_GT(greenish, 300);
    }
    {
        Preview p;
        const auto saved = RainbowColors;
        const int16_t count = RainbowColorCount;
        for (int i = 0; i < 12; ++i) RainbowColors[static_cast<size_t>(i)] = 0x0A0A0A * (i + 1);
        RainbowColors[0] = kRed;
        RainbowColors[1] = kYellow;
        RainbowColors[2] = kBlue;
        RainbowColorCount = 3;  // band 0 colour 0, band 1 colour 1, bands 2..11 colour 2
        PreviewStyle s;
        s.fill = s.solid = s.rainbow = true;
        DrawCov(p.box, s);
        p.Save("rainbow3");
        const auto n = p.Colours();
        EXPECT_GT(n.count(kBlue) ? n.at(kBlue) : 0, n.count(kRed) ? n.at(kRed) : 0);
        EXPECT_GT(n.count(kYellow) ? n.at(kYellow) : 0, 20);
        EXPECT_EQ(n.count(0x0A0A0A * 4), 0u);  // colours beyond the count are not used
        RainbowColors = saved;
        RainbowColorCount = count;
    }
    {
        Preview p;
        PreviewStyle s;
        s.fill = s.solid = s.networkStyle = true;
        DrawCov(p.box, s);
        p.Save("network");
        const auto n = p.Colours();
        for (uint32_t c : {kRed, kYellow, kGreen}) EXPECT_GT(n.count(c) ? n.at(c) : 0, 20) << c;
    }
}

TEST(PlotStylePreview, TheShapeChangesAtEveryCall) {
    Preview a, b;
    PreviewStyle s;
    s.outline = true;
    DrawCov(a.box, s);
    DrawCov(b.box, s);
    EXPECT_FALSE(a.box.image() == b.box.image());
}

}  // namespace
}  // namespace vantrel
