// The one message of a save that did not happen: "Impossível gravar <path>" and the system's
// reason, shown once through the message box with the caller's icon, the old file as it was.
#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "core/filesave.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "smalldisk.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

// Runs each failing save twice, once through SaveFileWholeOrSay, which shows the message, and once
// through SaveFileWhole, which hands it back, and expects the same text from both.
TEST(SaveFileWhole, EachFailureGivesTheOneMessageAndKeepsTheOldFile) {
    const std::string d = TempDir() + "/Área de Trabalho/mensagem/";
    QDir(PathToQ(d)).removeRecursively();
    SmallDisk disk(d, 64 * 1024);
    const std::string path = d + "relatório.txt";
    ASSERT_TRUE(WriteFileBytes(path, "velho"));
    QDir().mkpath(PathToQ(d + "pasta.txt"));
    struct Case {
        const char* what;
        std::string path;
        size_t bytes;
        int code;
    };
    // Without the small disk the last case falls back to a file size limit, so the reason expected
    // changes from ENOSPC to EFBIG. Its 204800 bytes exceed both the 65536 given to the disk and
    // the 1024 of the limit.
    const bool full = disk.ok();
    const Case cases[] = {
        {"a folder missing on the way", d + "não há/relatório.txt", 10, ENOENT},
        {"a folder where the file goes", d + "pasta.txt", 10, EISDIR},
        {"the disk full", path, 200 * 1024, full ? ENOSPC : EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ScopedFileSizeLimit> limit;
        // The limit covers just the two saves: it is lifted by the reset below, before the results
        // are checked.
        if (!full && c.code == EFBIG) limit.emplace(1024);
        ScriptedUi().Clear();
        EXPECT_FALSE(SaveFileWholeOrSay(c.path, std::string(c.bytes, 'n'), mb::Exclamation));
        std::string message;
        EXPECT_FALSE(SaveFileWhole(c.path, std::string(c.bytes, 'n'), message));
        limit.reset();
        EXPECT_EQ(LangToUtf8(message), "Impossível gravar " + c.path + "\n" + test::ReasonText(c.code));
        // Still one after two failed saves, so SaveFileWhole showed nothing itself. The assertion
        // also guards prompts.back() below against an empty list.
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Impossível gravar " + c.path + "\n" + test::ReasonText(c.code));
        EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::Exclamation);
        // Checks the old file in every case, also when the failing save aimed at another path.
        EXPECT_EQ(ReadFileBytes(path), "velho");
    }
    // A save that fits says nothing.
    ScriptedUi().Clear();
    EXPECT_TRUE(SaveFileWholeOrSay(path, "novo", mb::Exclamation));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(ReadFileBytes(path), "novo");
}
