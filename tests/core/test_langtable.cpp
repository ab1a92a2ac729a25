#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <string>

#include "core/lang.h"
#include "core/langtable.h"
#include "core/uiservices.h"
#include "test_lang_support.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

std::string Masked(std::string s) {
    for (char& c : s) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x5A);
    return s;
}

// A table of two languages (Portuguese and Russian), lines ended by CR LF, written by hand.
const std::string kTable =
    "names\tPortugu\xC3\xAAs\t\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9\r\n"  // 1
    "codes\tpt\tru\r\n"                                                                     // 2
    "codepage\t1252\t1251\r\n"                                                              // 3
    "charset\t0\t204\r\n"                                                                   // 4
    "yes\t Sim \t\xD0\x94\xD0\xB0\r\n"                                                      // 5: " Да "
    "open\tAbrir...\t\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C\r\n"          // 6: "Открыть..."
    "save\tSalvar...\tSave... as\r\n"                                                       // 7
    "\r\n"                                                                                  // 8 (empty)
    "pt-only\tSomente\r\n"                                                                  // 9
    "last\tFim\tEnd";                                                                       // 10

class LanguageTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        cache_ = folder_.Folder() + "cache/";
        SetLanguageCacheFolder(cache_);
        ScriptedUi().Clear();
        SetLanguageFatalHandler([this] { ++fatal_; });
    }
    void TearDown() override {
        SetLanguageCacheFolder("");
        SetLanguageFatalHandler(nullptr);
        ScriptedUi().Clear();
    }
    std::string TextPath() const { return folder_.Folder() + "languages_utf8.txt"; }
    std::string CachePath() const { return cache_ + "language.bin"; }

    LangStateGuard guard_;
    ProgramFolderGuard folder_{"langtable"};
    std::string cache_;
    int fatal_ = 0;
};

TEST_F(LanguageTableTest, FirstLoadBuildsTheCacheAfterYesAndReadsTheChosenColumn) {
    ASSERT_TRUE(WriteFileBytes(TextPath(), kTable));
    LanguageIndex = 2;
    ScriptedUi().msgAnswers = {mb::Yes};
    ASSERT_TRUE(LoadLanguageTable());
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Rebuilt language binary file?");
    EXPECT_EQ(ScriptedUi().prompts[0].flags, mb::YesNo);

    // The cache is the masked header (modification time, CR LF) followed by the text file.
    const std::string header = LanguageCacheHeader(TextPath());
    const QDateTime mtime = QFileInfo(QString::fromStdString(TextPath())).lastModified().toUTC();
    EXPECT_EQ(header, mtime.toString(Qt::ISODateWithMs).toStdString() + "\r\n");
    EXPECT_EQ(ReadFileBytes(CachePath()), Masked(header + kTable));

    ASSERT_EQ(LanguageNames.size(), 3u);
    EXPECT_EQ(LanguageNames[1], "Portugu\xC3\xAAs");
    EXPECT_EQ(LanguageIndex, 2);
    EXPECT_EQ(LangEntry(3), "1251");
    EXPECT_EQ(LangEntry(4), "204");
    EXPECT_EQ(LangEntry(5), " \xD0\x94\xD0\xB0 ");                                        // blanks of column 1
    EXPECT_EQ(LangEntry(6), "\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C..."); // "..." added
    EXPECT_EQ(LangEntry(7), "Save... as");                                                // holds "..." already
    EXPECT_EQ(LangEntry(8), "");
    EXPECT_EQ(LangEntry(9), "");  // no field for the chosen language
    EXPECT_EQ(LangEntry(10), "End");
    EXPECT_EQ(LangEntry(0), "");
    EXPECT_EQ(LangEntry(11), "");
    EXPECT_EQ(LangEntry(-1), "");

    // A second start with a matching cache asks nothing.
    ScriptedUi().Clear();
    ASSERT_TRUE(LoadLanguageTable());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

TEST_F(LanguageTableTest, LanguageCountSkipsMulAndLimitsTheIndex) {
    ASSERT_TRUE(WriteFileBytes(TextPath(), "n\tA\tB\tC\r\nc\tpt\tmul\ten\r\ncp\t1252\t1252\t1252"));
    ScriptedUi().msgAnswers = {mb::Yes};
    LanguageIndex = 5;
    ASSERT_TRUE(LoadLanguageTable());
    EXPECT_EQ(LanguageIndex, 2);
    LanguageIndex = 0;
    ASSERT_TRUE(LoadLanguageTable());
    EXPECT_EQ(LanguageIndex, 1);
}

TEST_F(LanguageTableTest, ChangedTextFileAsksAgainAndNoKeepsTheOldCache) {
    ASSERT_TRUE(WriteFileBytes(TextPath(), kTable));
    LanguageIndex = 1;
    ScriptedUi().msgAnswers = {mb::Yes};
    ASSERT_TRUE(LoadLanguageTable());
    EXPECT_EQ(LangEntry(10), "Fim");

    // New content with another modification time: the question comes back.
    ASSERT_TRUE(WriteFileBytes(TextPath(), "n\tA\r\nc\tpt\r\ncp\t1252\r\ncs\t0\r\ny\tNovo\r\n"));
    QFile f(QString::fromStdString(TextPath()));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), QTimeZone::utc()),
                              QFileDevice::FileModificationTime));
    f.close();
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::No};
    ASSERT_TRUE(LoadLanguageTable());
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(LangEntry(10), "Fim");  // old cache
    EXPECT_EQ(LangEntry(5), " Sim ");

    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    ASSERT_TRUE(LoadLanguageTable());
    EXPECT_EQ(LangEntry(5), "Novo");
    EXPECT_EQ(LangEntry(10), "");
    EXPECT_EQ(ReadFileBytes(CachePath()).substr(0, 26), Masked("2001-02-03T04:05:06.000Z\r\n"));
}

TEST_F(LanguageTableTest, ShippedCacheWrittenByHandWorksWithoutTheTextFile) {
    ASSERT_TRUE(WriteFileBytes(folder_.Folder() + "Language.BIN", Masked("any header\r\n" + kTable)));
    LanguageIndex = 1;
    ASSERT_TRUE(LoadLanguageTable());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(LangEntry(5), " Sim ");
    EXPECT_EQ(LangEntry(9), "Somente");
}

TEST_F(LanguageTableTest, NoTableEndsTheProgramWithAMessage) {
    ASSERT_FALSE(LoadLanguageTable());
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "No Language file!");
    EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::Critical);

    // Refusing the first build leaves no cache either.
    ASSERT_TRUE(WriteFileBytes(TextPath(), kTable));
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::No};
    EXPECT_FALSE(LangInitWith("codepage=mul", "charset=0"));
    EXPECT_EQ(fatal_, 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "No Language file!");
}

TEST_F(LanguageTableTest, MultiLanguageBuildTakesCodePageAndEntriesFromTheTable) {
    ASSERT_TRUE(WriteFileBytes(TextPath(), kTable));
    ScriptedUi().msgAnswers = {mb::Yes};
    LanguageIndex = 2;
    ASSERT_TRUE(LangInitWith("codepage=mul", "charset=0"));
    EXPECT_EQ(UiCodePage, 1251);
    EXPECT_EQ(UiCharset, 204);
    EXPECT_TRUE(UnicodeMode);
    EXPECT_EQ(UiFontName, "Small Fonts");  // chosen before the table is read
    EXPECT_EQ(DecodeText("H_X5"), " \xC4\xE0 ");  // " Да " in code page 1251
    EXPECT_EQ(DecodeText("h_x6"), "\xCE\xF2\xEA\xF0\xFB\xF2\xFC...");
    EXPECT_EQ(DecodeText("H_X99"), "");
    EXPECT_EQ(LangToUtf8(DecodeText("041F")), "\xD0\x9F");  // hex texts decode into 1251 too
    EXPECT_EQ(DegreeSign, "\xB0");
    EXPECT_EQ(MicrovoltSign, "\xB5V");
}

}  // namespace
