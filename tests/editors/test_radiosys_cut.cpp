// Inserting a system into a library whose last record is cut short: the new record would start
// inside the cut one, list as one of its numbers and never be removed, so the insert is refused
// with a message naming the file and the library stays byte for byte. The reproducer is the
// hostile library kept in the fuzz corpus; a whole library still takes the insert, and a full
// disk leaves it as it was with the one save message.
#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"
#include "editors/radiosys.h"
#include "smalldisk.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

std::string Folder(const std::string& name) {
    const std::string d = test::TempDir() + "/Área de Trabalho/" + name + "/";
    QDir(PathToQ(d)).removeRecursively();
    QDir().mkpath(PathToQ(d));
    return d;
}

const RadioSysLines kNew = {"Sistema Novo", "10", "1", "2", "3\tomni.ant", "20\t0.1"};

}  // namespace

TEST(RadioSysCut, InsertIntoACutLibraryIsRefusedAndNamesTheFile) {
    const std::string d = Folder("biblioteca cortada");
    const std::string path = d + "Radiosys.dat";
    const std::string cut = test::ReadFileBytes(std::string(VANTREL_FUZZ_CORPUS) + "/radio_system_library/radiosys-short-last-record.dat");
    ASSERT_FALSE(cut.empty());
    ASSERT_TRUE(test::WriteFileBytes(path, cut));
    std::string message;
    EXPECT_EQ(InsertRadioSys(path, kNew, message), RadioSysChange::Refused);
    EXPECT_EQ(LangToUtf8(message), "Sistema Sistema B incompleto em " + path + "\r\nComplete-o ou remova-o primeiro!");
    EXPECT_EQ(test::ReadFileBytes(path), cut);
    // The names listed stay those of the file: no new record off the six-line boundary.
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadRadioSysLines(path, lines, message));
    EXPECT_EQ(RadioSysNames(lines), (std::vector<std::string>{"Sistema A", "Sistema B"}));
    // Removing the cut record mends the library, and the insert goes in after it.
    EXPECT_EQ(RemoveRadioSys(path, "Sistema B", message), RadioSysChange::Written);
    EXPECT_EQ(InsertRadioSys(path, kNew, message), RadioSysChange::Written);
    ASSERT_TRUE(ReadRadioSysLines(path, lines, message));
    EXPECT_EQ(lines.size(), 12u);
    EXPECT_EQ(RadioSysNames(lines), (std::vector<std::string>{"Sistema A", "Sistema Novo"}));
    EXPECT_EQ(RemoveRadioSys(path, "sistema novo", message), RadioSysChange::Written);
    ASSERT_TRUE(ReadRadioSysLines(path, lines, message));
    EXPECT_EQ(RadioSysNames(lines), (std::vector<std::string>{"Sistema A"}));
}

TEST(RadioSysCut, FullDiskKeepsTheLibraryWithTheSaveMessage) {
    const std::string d = Folder("biblioteca cheia");
    test::SmallDisk disk(d, 64 * 1024);
    const std::string path = d + "Radiosys.dat";
    std::string old;
    for (int i = 0; i < 200; ++i) old += "Sistema " + std::to_string(i) + "\r\n10\r\n1\r\n2\r\n3\tomni.ant\r\n20\t0.1\r\n";
    ASSERT_TRUE(test::WriteFileBytes(path, old));
    int code = ENOSPC;
    std::optional<test::ScopedFileSizeLimit> limit;
    if (disk.ok()) {
        ASSERT_TRUE(disk.LeaveFree(0));
    } else {
        code = EFBIG;
        limit.emplace(1024);
    }
    std::string message;
    EXPECT_EQ(InsertRadioSys(path, kNew, message), RadioSysChange::Failed);
    limit.reset();
    EXPECT_EQ(LangToUtf8(message), "Impossível gravar " + path + "\n" + test::ReasonText(code));
    EXPECT_EQ(test::ReadFileBytes(path), old);
}
