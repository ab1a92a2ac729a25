#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <string>

#include "core/supportlib.h"
#include "mainwindow/uniticons.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

std::string FreshFolder(const std::string& name) {
    const std::string d = TempDir() + "/" + name + "/";
    QDir(QString::fromStdString(d)).removeRecursively();
    QDir().mkpath(QString::fromStdString(d));
    return d;
}

void WriteIcon(const std::string& path, int size, QRgb colour) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(QString::fromStdString(path), "ICO")) << path;
}

}  // namespace

TEST(UnitIcons, BuiltInIconsFillEntries0To88) {
    LoadBuiltInUnitIcons(std::string(VANTREL_BIN_DIR) + "/icons/");
    ASSERT_EQ(ImgIcons.size(), 89u);
    for (int i = 0; i < 89; ++i) EXPECT_EQ(ImgIcons[static_cast<size_t>(i)].size(), QSize(16, 16)) << i;
}

TEST(UnitIcons, UserIconsOutside16To32PixelsAreNotAdded) {
    const std::string d = FreshFolder("icons-sizes");
    WriteIcon(d + "b16.ico", 16, qRgb(255, 0, 0));
    WriteIcon(d + "A32.ico", 32, qRgb(0, 255, 0));
    WriteIcon(d + "c15.ico", 15, qRgb(0, 0, 255));
    WriteIcon(d + "d33.ico", 33, qRgb(0, 0, 255));
    ASSERT_TRUE(WriteFileBytes(d + "e.ico", "not an icon"));
    WriteIcon(d + "f20.png", 20, qRgb(0, 0, 255));  // not "*.ico"
    LoadBuiltInUnitIcons(std::string(VANTREL_BIN_DIR) + "/icons/");
    EXPECT_EQ(AddUserUnitIcons(d), 2);
    ASSERT_EQ(ImgIcons.size(), 91u);
    // Sorted by name without regard to case: A32 before b16.
    EXPECT_EQ(ImgIcons[89].width(), 32);
    EXPECT_EQ(ImgIcons[90].width(), 16);
    EXPECT_EQ(QColor(ImgIcons[90].pixel(3, 3)), QColor(255, 0, 0));
}

TEST(UnitIcons, EntriesEndAt1022) {
    const std::string d = FreshFolder("icons-many");
    const int files = 1022 - 89 + 1 + 6;  // six more than there are free entries
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(qRgb(10, 20, 30));
    for (int i = 0; i < files; ++i)
        ASSERT_TRUE(img.save(QString::fromStdString(d) + QStringLiteral("u%1.ico").arg(i, 4, 10, QChar('0')), "ICO"));
    LoadBuiltInUnitIcons(std::string(VANTREL_BIN_DIR) + "/icons/");
    EXPECT_EQ(AddUserUnitIcons(d), 1022 - 89 + 1);
    EXPECT_EQ(ImgIcons.size(), 1023u);
    // Reloading starts the user entries again at 89.
    EXPECT_EQ(AddUserUnitIcons(FreshFolder("icons-none")), 0);
    EXPECT_EQ(ImgIcons.size(), 89u);
}
