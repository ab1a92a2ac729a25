#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "testsupport.h"
#include "testpaths.h"

namespace vantrel::test {

namespace {
QTemporaryDir* g_tmp = nullptr;
std::string g_tmpPath;
ScriptedUiServices g_ui;
}  // namespace

ScriptedUiServices& ScriptedUi() { return g_ui; }
const std::string& TempDir() { return g_tmpPath; }

std::string ArtifactDir() {
    const std::string d = std::string(VANTREL_BUILD_DIR) + "/test-artifacts";
    QDir().mkpath(QString::fromStdString(d));
    return d;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::string Srtm3Tile(const std::function<int16_t(int row, int col)>& height) {
    constexpr int kSide = 1201;
    std::string bytes(static_cast<size_t>(kSide) * kSide * 2, '\0');
    for (int row = 0; row < kSide; ++row)
        for (int col = 0; col < kSide; ++col) {
            const uint16_t v = static_cast<uint16_t>(height(row, col));
            const size_t at = (static_cast<size_t>(row) * kSide + col) * 2;
            bytes[at] = static_cast<char>(v >> 8);
            bytes[at + 1] = static_cast<char>(v & 0xff);
        }
    return bytes;
}

bool WriteFlatSrtm3Tile(const std::string& path, int16_t heightM) {
    if (QFileInfo::exists(QString::fromStdString(path))) return true;
    return WriteFileBytes(path, Srtm3Tile([heightM](int, int) { return heightM; }));
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace vantrel::test

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    vantrel::test::g_tmp = &tmp;
    vantrel::test::g_tmpPath = tmp.path().toStdString();
    // The system settings store of tests lives in the private folder, never the user's.
    const QString cfg = tmp.path() + "/config";
    QDir().mkpath(cfg);
    qputenv("XDG_CONFIG_HOME", cfg.toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, cfg);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, cfg);
    QApplication app(argc, argv);
    vantrel::SetUiServices(&vantrel::test::g_ui);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    vantrel::SetUiServices(nullptr);
    return rc;
}
