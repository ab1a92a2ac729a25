#include <gtest/gtest.h>

#include <QDir>

#include "core/supportlib.h"
#include "testsupport.h"

using namespace vantrel;

TEST(SupportLibrary, LoadsByNameFromTheProgramFolderAndAnswers37) {
    SupportLibrary lib;
    ASSERT_TRUE(lib.Load(std::string(VANTREL_BIN_DIR) + "/")) << "libvnwdlx32.so beside the programs";
    EXPECT_EQ(lib.InterfaceVersion(), 37);
    EXPECT_NE(lib.Entry("callback"), nullptr);
    EXPECT_EQ(lib.Entry("NoSuchEntry"), nullptr);
}

TEST(SupportLibrary, MissingLibraryIsDetected) {
    const std::string empty = test::TempDir() + "/emptyfolder/";
    QDir().mkpath(QString::fromStdString(empty));
    SupportLibrary lib;
    EXPECT_FALSE(lib.Load(empty));
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.InterfaceVersion(), -1);
}

namespace {
int g_calls = 0;
int g_lastProgress = -1;
extern "C" int CountingCallback(int32_t p) {
    ++g_calls;
    g_lastProgress = p;
    return p < 5 ? 1 : 0;
}
}  // namespace

TEST(SupportLibrary, RegistersTheProgressCallback) {
    SupportLibrary lib;
    ASSERT_TRUE(lib.Load(std::string(VANTREL_BIN_DIR) + "/"));
    using Fn = int (*)(int (*)(int32_t));
    auto fn = reinterpret_cast<Fn>(lib.Entry("callback"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(&CountingCallback), 37);
    // A second registration with null keeps the callback and still answers the version.
    EXPECT_EQ(fn(nullptr), 37);
}
