// The network KML export onto a full disk, a read-only folder and a name taken by a folder: the
// old file stays byte for byte and the one message names the file and the system's reason.
#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <cstring>
#include <optional>

#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"
#include "network/netkml.h"
#include "network/nettables.h"
#include "smalldisk.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Enough units for a KML of about 30 KB.
void MakeNetwork() {
    // The arguments are networks, units and systems, and the tables are used from index 1, so the
    // loop runs to 80 inclusive.
    InitNetTables(1, 80, 1);
    for (int u = 1; u <= 80; ++u) {
        Units[static_cast<size_t>(u)].Name = FixedWidthText(L("Estação ") + std::to_string(u), UnitNameWidth);
        Units[static_cast<size_t>(u)].Lon = -43 - u * 0.01f;
        Units[static_cast<size_t>(u)].Lat = -22 - u * 0.01f;
        // 0x80 is set for each unit, and the low bits hold the role: unit 1 gets 0x80, the others
        // 0x81.
        NetRole(1, static_cast<int16_t>(u)) = static_cast<uint8_t>(0x80 | (u == 1 ? 0 : 1));
    }
}

}  // namespace

TEST(NetKmlFullDisk, OldFileStaysWithOneMessage) {
    MakeNetwork();
    // The export must be larger than the 16384 bytes of the second case, or that write would fit
    // and nothing would fail.
    ASSERT_GT(NetworkKmlText(0).size(), 20000u);
    struct Case {
        const char* what;
        size_t freeBytes;
    };
    for (const Case& c : {Case{"0 bytes free", 0}, Case{"16 KB free", 16 * 1024}}) {
        SCOPED_TRACE(c.what);
        const std::string d = TempDir() + "/Área de Trabalho/kml-" + std::to_string(c.freeBytes) + "/";
        QDir(PathToQ(d)).removeRecursively();
        SmallDisk disk(d, 256 * 1024);
        const std::string path = d + "rede.kml";
        // The old file goes onto the disk before its space is taken; with 0 bytes free it could
        // not be written any more.
        ASSERT_TRUE(WriteFileBytes(path, "<kml>velho</kml>"));
        int code = ENOSPC;
        std::optional<ScopedFileSizeLimit> limit;
        if (disk.ok()) {
            ASSERT_TRUE(disk.LeaveFree(c.freeBytes));
        } else {
            // Without a small disk a file size limit of the same number of bytes stands in, and
            // the system then reports EFBIG instead of ENOSPC.
            code = EFBIG;
            limit.emplace(c.freeBytes);
        }
        ScriptedUi().Clear();
        ScriptedUi().fileAnswers = {path};
        EXPECT_EQ(ExportNetworkKml(0), "");
        // The limit ends here so that it covers the export and not the checks after it.
        limit.reset();
        EXPECT_EQ(ReadFileBytes(path), "<kml>velho</kml>");
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Impossível gravar " + path + "\n" + test::ReasonText(code));
    }
}

TEST(NetKmlFullDisk, FolderInPlaceOfTheFileSaysSo) {
    MakeNetwork();
    const std::string d = TempDir() + "/Área de Trabalho/kml-pasta/";
    // The folder takes the very name of the file, so the write meets EISDIR whatever the free
    // space.
    QDir().mkpath(PathToQ(d + "rede.kml"));
    std::string message;
    EXPECT_FALSE(WriteNetworkKml(d + "rede.kml", 0, &message));
    EXPECT_EQ(LangToUtf8(message), "Impossível gravar " + d + "rede.kml\n" + test::ReasonText(EISDIR));
    EXPECT_TRUE(QDir(PathToQ(d + "rede.kml")).exists());
}
