// The language cache rebuilt onto a full disk: the old cache stays byte for byte and is read, and
// one message names the cache file and the system's reason.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "core/lang.h"
#include "core/langtable.h"
#include "core/uiservices.h"
#include "smalldisk.h"
#include "test_lang_support.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

TEST(LanguageCacheFullDisk, OldCacheStaysAndIsRead) {
    LangStateGuard guard;
    ProgramFolderGuard folder{"Área de Trabalho cache"};
    const std::string cache = folder.Folder() + "cache/";
    SetLanguageCacheFolder(cache);
    SetLanguageFatalHandler([] {});
    const std::string text = folder.Folder() + "languages_utf8.txt";
    ASSERT_TRUE(WriteFileBytes(text, "n\tPortugu\xC3\xAAs\r\nc\tpt\r\ncp\t1252\r\ncs\t0\r\ny\tVelho\r\n"));
    SmallDisk disk(cache, 64 * 1024);
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    LanguageIndex = 1;
    ASSERT_TRUE(LoadLanguageTable());
    ASSERT_EQ(LangEntry(5), "Velho");
    const std::string old = ReadFileBytes(cache + "language.bin");
    ASSERT_FALSE(old.empty());

    // A larger table with another time: the rebuild does not fit.
    std::string bigger = "n\tPortugu\xC3\xAAs\r\nc\tpt\r\ncp\t1252\r\ncs\t0\r\ny\tNovo\r\n";
    bigger.append(40000, 'x');
    ASSERT_TRUE(WriteFileBytes(text, bigger));
    QFile f(QString::fromStdString(text));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), QTimeZone::utc()),
                              QFileDevice::FileModificationTime));
    f.close();
    int code = ENOSPC;
    std::optional<ScopedFileSizeLimit> limit;
    if (disk.ok()) {
        ASSERT_TRUE(disk.LeaveFree(16 * 1024));
    } else {
        code = EFBIG;
        limit.emplace(16 * 1024);
    }
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    ASSERT_TRUE(LoadLanguageTable());
    limit.reset();
    EXPECT_EQ(ReadFileBytes(cache + "language.bin"), old);
    EXPECT_EQ(LangEntry(5), "Velho");
    ASSERT_EQ(ScriptedUi().MessageCount(), 2);  // the rebuild question, then the failure
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Impossível gravar " + cache + "language.bin\n" + test::ReasonText(code));
    SetLanguageCacheFolder("");
    SetLanguageFatalHandler(nullptr);
    ScriptedUi().Clear();
}
