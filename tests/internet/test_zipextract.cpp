/*
 * Checks the extraction of zip archives: flat output, passwords, damaged or oversized input,
 * listing and stopping. Each fixture test has its own folder and a scripted user; it typically
 * queues answers, prepares an archive, calls UnzipArchive and then compares the output folder, the
 * prompts and the Unzip globals. Those globals outlive a test and the fixture resets just the
 * password refusal, so tests set the size limit, options or listing themselves. A bad entry leaves
 * the good ones in place, while a refusal over the limits also removes what the archive had
 * already written.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <QDir>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "internet/zipextract.h"
#include "testsupport.h"
#include "zipfixtures.h"

using namespace vantrel;
using vantrel::test::ReadFileBytes;
using vantrel::test::ScriptedUi;
using vantrel::test::WriteFileBytes;
using namespace vantrel::zipfix;

namespace {

bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

// Names come in QDir's default order, by name ignoring case, so results can be compared as exact
// lists. Hidden entries and folders are included, which would reveal a leftover file or an
// unflattened sub-folder. A folder that does not exist gives an empty list as well.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> out;
    for (const QString& f : QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        out.push_back(f.toStdString());
    return out;
}

}  // namespace

class Zip : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedUi().Clear();
        // Once set, this global suppresses password prompts, so a value left by one test would
        // silence the next.
        UnzipPasswordRefused = false;
        inputs_ = 0;
        // As the application installs it: the masked input box of the UI services.
        SetInputBox([this](const std::string& prompt, const std::string& title, const std::string& defaultText) {
            // Counted before the answer is fetched, so a prompt shows up even when no answer is
            // queued.
            ++inputs_;
            return Ui().InputBox(prompt, title, defaultText, true);
        });
        dir_ = test::TempDir() + "/zip-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers of an earlier run would otherwise appear in the listings.
        QDir(QString::fromStdString(dir_)).removeRecursively();
        // mkpath makes dir_ on the way, where the tests write their archives.
        QDir().mkpath(QString::fromStdString(dir_ + "/out"));
    }
    void TearDown() override {
        // The installed lambda holds this, so it must go before the fixture object is destroyed.
        SetInputBox(nullptr);
        UnzipPasswordRefused = false;
        ScriptedUi().Clear();
    }
    std::string dir_;
    int inputs_ = 0;
};

TEST_F(Zip, LibraryPresent) { EXPECT_TRUE(UnzipDllPresent()); }

// Only the last part of an entry name is kept: data/deep/er/readme.txt lands as readme.txt. The
// folder entries leave nothing in the output.
TEST_F(Zip, SubFoldersExtractFlatAndReplace) {
    const std::string zip = dir_ + "/tiles.zip";
    ASSERT_TRUE(LibzipArchive(zip, {{"N45W074.hgt", std::string(3000, 'h')},
                                    {"data/deep/er/readme.txt", "inside folders"},
                                    {"data/second.txt", "second"}},
                              {"data/", "data/deep/"}));
    WriteFileBytes(dir_ + "/out/second.txt", "old");
    ASSERT_TRUE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(Listing(dir_ + "/out"), (std::vector<std::string>{"N45W074.hgt", "readme.txt", "second.txt"}));
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/readme.txt"), "inside folders");
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/second.txt"), "second");
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/N45W074.hgt"), std::string(3000, 'h'));
    EXPECT_EQ(ScriptedUi().prompts.size(), 0u);  // overwriting asks nothing
    EXPECT_NE(UnzipMessageLog.find("readme.txt"), std::string::npos);
}

// Slash and backslash both count as separators, and what follows the last one is the file name, so
// a/../../x4 becomes x4. The backslash cases matter where a file name may contain that character:
// left uncut, the second entry would become one oddly named file, which the last Exists check
// looks for.
TEST_F(Zip, EntriesNeverLeaveTheFolder) {
    const std::string zip = dir_ + "/evil.zip";
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"../x1", "one"},
                                              {"..\\x2", "two"},
                                              {"/tmp/x3", "three"},
                                              {"a/../../x4", "four"},
                                              {"..\\..\\sub\\x5", "five"}})));
    ASSERT_TRUE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(Listing(dir_ + "/out"), (std::vector<std::string>{"x1", "x2", "x3", "x4", "x5"}));
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/x2"), "two");
    EXPECT_FALSE(Exists(dir_ + "/x1"));
    EXPECT_FALSE(Exists(dir_ + "/x2"));
    EXPECT_FALSE(Exists(dir_ + "/..\\x2"));

    // An entry with no usable name is left out, and the archive does not count as extracted.
    const std::string zip2 = dir_ + "/dots.zip";
    ASSERT_TRUE(WriteFileBytes(zip2, BuildZip({{"ok.txt", "ok"}, {"..", "dots"}})));
    // The ".." entry fails the call, but ok.txt stays. The folder out2 was not made beforehand:
    // extraction creates its target.
    EXPECT_FALSE(UnzipArchive(zip2, dir_ + "/out2"));
    EXPECT_EQ(Listing(dir_ + "/out2"), (std::vector<std::string>{"ok.txt"}));
}

TEST_F(Zip, HandWrittenArchiveAndBadCrc) {
    const std::string zip = dir_ + "/hand.zip";
    // The explicit length is needed because the data starts with a zero byte; built from the
    // literal alone, the string would be empty.
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"a.txt", "alpha"}, {"folder/b.bin", std::string("\0\1\2\3", 4)}})));
    ASSERT_TRUE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/a.txt"), "alpha");
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/b.bin"), std::string("\0\1\2\3", 4));

    const std::string bad = dir_ + "/bad.zip";
    // The fourth field asks for a wrong checksum. A checksum can be judged only once the whole
    // entry is inflated, so the broken file must not be left behind, while the good one stays.
    ASSERT_TRUE(WriteFileBytes(bad, BuildZip({{"good.txt", "good"}, {"broken.txt", "broken", "", true}})));
    EXPECT_FALSE(UnzipArchive(bad, dir_ + "/out3"));
    EXPECT_EQ(Listing(dir_ + "/out3"), (std::vector<std::string>{"good.txt"}));  // nothing half-written
}

TEST_F(Zip, MissingOrDamagedArchive) {
    EXPECT_FALSE(UnzipArchive(dir_ + "/none.zip", dir_ + "/out"));
    const std::string whole = BuildZip({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    const std::string cut = dir_ + "/cut.zip";
    // A zip is read through the record at its end, which takes at least 22 bytes, so losing 30
    // breaks it even though the entry data comes first.
    ASSERT_TRUE(WriteFileBytes(cut, whole.substr(0, whole.size() - 30)));
    EXPECT_FALSE(UnzipArchive(cut, dir_ + "/out"));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/text.zip", "<html>not a zip</html>"));
    EXPECT_FALSE(UnzipArchive(dir_ + "/text.zip", dir_ + "/out"));
    // An archive that cannot be opened at all is reported by the return value alone, unlike one
    // refused over a certain entry.
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

TEST_F(Zip, PasswordAskedOnceAndKeptForTheArchive) {
    const std::string zip = dir_ + "/locked.zip";
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"one.txt", "first secret", "s3cret"},
                                              {"two.txt", "second secret", "s3cret"}})));
    // One answer for two locked entries: the second can open only if the first password is reused.
    ScriptedUi().inputAnswers = {"s3cret"};
    ASSERT_TRUE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(inputs_, 1);
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    EXPECT_EQ(ScriptedUi().prompts[0].kind, "input");
    EXPECT_EQ(LangToUtf8(ScriptedUi().prompts[0].text), "Digite a senha, por favor.");
    EXPECT_EQ(ScriptedUi().prompts[0].flags, 1);  // masked
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/one.txt"), "first secret");
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/two.txt"), "second secret");
}

TEST_F(Zip, RefusedPasswordIsNotAskedAgain) {
    const std::string zip = dir_ + "/locked.zip";
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"one.txt", "first", "pw"}, {"two.txt", "second", "pw"}})));
    // An empty answer counts as a refusal. It sets UnzipPasswordRefused, and while that stays set
    // the second call below fails without asking.
    ScriptedUi().inputAnswers = {""};
    EXPECT_FALSE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(inputs_, 1);
    EXPECT_TRUE(UnzipPasswordRefused);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);  // the user said no: nothing to tell
    EXPECT_TRUE(Listing(dir_ + "/out").empty());
    EXPECT_FALSE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(inputs_, 1);
}

// Three wrong answers use up the tries. This is handled as a bad archive, with a message naming
// the entry, and not as a refusal, so the flag stays clear.
TEST_F(Zip, WrongPasswordExtractsNothing) {
    const std::string zip = dir_ + "/locked.zip";
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"one.txt", "first", "right"}})));
    ScriptedUi().inputAnswers = {"wrong1", "wrong2", "wrong3"};
    EXPECT_FALSE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(inputs_, 3);
    EXPECT_TRUE(Listing(dir_ + "/out").empty());
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Arquivo compactado inválido ou grande demais: one.txt");
    EXPECT_FALSE(UnzipPasswordRefused);
}

TEST_F(Zip, WrongThenRightPassword) {
    const std::string zip = dir_ + "/locked.zip";
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"one.txt", "first", "right"}})));
    // A wrong answer is not reported while tries remain; the prompt simply comes again.
    ScriptedUi().inputAnswers = {"wrong", "right"};
    ASSERT_TRUE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(inputs_, 2);
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/one.txt"), "first");
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

TEST_F(Zip, WithoutAPromptNothingIsLatched) {
    const std::string zip = dir_ + "/locked.zip";
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"one.txt", "first", "pw"}})));
    // Without a box nobody has said no, so the call fails but the refusal stays unset; setting it
    // would block the second half of this test.
    SetInputBox(nullptr);
    EXPECT_FALSE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_FALSE(UnzipPasswordRefused);
    EXPECT_TRUE(Listing(dir_ + "/out").empty());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    // Once a prompt exists, the same archive opens.
    SetInputBox([](const std::string& p, const std::string& t, const std::string& d) { return Ui().InputBox(p, t, d, true); });
    // The box installed just above replaces the counting one, so inputs_ says nothing from here
    // on.
    ScriptedUi().inputAnswers = {"pw"};
    ASSERT_TRUE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/one.txt"), "first");
}

TEST_F(Zip, PasswordCutToTheBuffer) {
    ScriptedUi().inputAnswers = {"abcdefgh"};
    char buf[6];
    // Six bytes hold five characters and the terminator. Filling with z first means that the
    // terminator cannot come from memory that happened to be zero.
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(UnzipPassword(buf, 6, "", "x"), 0);
    EXPECT_STREQ(buf, "abcde");
}

TEST_F(Zip, ReplaceQuestion) {
    // Answers are used in order, one per call. UnzipArchive itself replaces files without this
    // question, as the sub-folder test shows.
    ScriptedUi().msgAnswers = {mb::Yes, mb::No, mb::Cancel};
    EXPECT_EQ(UnzipReplace("a.txt"), 102);
    EXPECT_EQ(UnzipReplace("a.txt"), 100);
    EXPECT_EQ(UnzipReplace("a.txt"), 104);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Sobrescrever a.txt?");
    EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::YesNoCancel + mb::Exclamation);
}

TEST_F(Zip, ListingLines) {
    // Both globals grow with each line, so they are emptied to make the count and the text start
    // here.
    UnzipListCount = 0;
    UnzipListing.clear();
    // The numbers are size, packed size, ratio, month, day, year, hour and minute. The listing
    // shows the size, the date with a two-digit year and the time; 600, 51 and the method do not
    // appear.
    UnzipListLine(1234, 600, 51, 6, 5, 2021, 9, 7, ' ', "N45W074.hgt", "Defl:N", 0, ' ');
    UnzipListLine(7, 7, 0, 12, 31, 1999, 23, 59, ' ', "b.txt", "Stored", 0, ' ');
    EXPECT_EQ(UnzipListCount, 2);
    // The name is filled to 50 characters (11 + 39, 5 + 45) and the size right-aligned in 7. The
    // header appears once, ahead of the first line.
    const std::string header = std::string("Filename:") + std::string(43, ' ') + "Size" + std::string(5, ' ') +
                               "Date" + std::string(5, ' ') + "Time" + std::string(6, ' ');
    const std::string l1 = "N45W074.hgt" + std::string(39, ' ') + "   1234" + "  " + "06/05/21" + "   9:07" +
                           std::string(6, ' ');
    const std::string l2 = "b.txt" + std::string(45, ' ') + "      7" + "  " + "12/31/99" + "  23:59" +
                           std::string(6, ' ');
    EXPECT_EQ(UnzipListing, header + "\r\n" + l1 + "\r\n" + l2 + "\r\n");
}

TEST_F(Zip, ListModeThroughTheLibrary) {
    const std::string zip = dir_ + "/list.zip";
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"a.txt", "alpha"}, {"sub/b.txt", "beta"}})));
    // The options are global and may hold values from an earlier extraction, so they are emptied
    // before the few needed here are set.
    UnzipOptions = {};
    UnzipOptions.nvflag = 1;
    UnzipOptions.lpszZipFN = zip;
    UnzipOptions.lpszExtractDir = dir_ + "/out";
    UnzipListCount = 0;
    // With nvflag set, each entry becomes a listing line and no file is written, as the empty
    // folder confirms.
    EXPECT_EQ(CallUnzipLibrary(), 0);
    EXPECT_EQ(UnzipListCount, 2);
    EXPECT_NE(UnzipListing.find("06/15/20  10:30"), std::string::npos) << UnzipListing;
    EXPECT_TRUE(Listing(dir_ + "/out").empty());
}


// Two limits apply: the total size, judged from the stated sizes and again by counting while
// inflating, and the ratio of output to packed data. Counting is needed because an archive can
// state 1000 bytes and hold far more.
TEST_F(Zip, ArchivesBeyondTheLimitsAreRefusedAndLeaveNothing) {
    const int32_t savedLimit = UnzipMaxMegabytes;
    // Four entries of 400 KiB each, deflated to about their own size.
    const std::string four = dir_ + "/four.zip";
    ASSERT_TRUE(LibzipArchive(four, {{"t1.hgt", Noise(400 << 10, 1)},
                                     {"t2.hgt", Noise(400 << 10, 2)},
                                     {"t3.hgt", Noise(400 << 10, 3)},
                                     {"t4.hgt", Noise(400 << 10, 4)}}));
    // 40 MiB of zeros deflate about 1:1000.
    const std::string zeros = dir_ + "/zeros.zip";
    ASSERT_TRUE(LibzipArchive(zeros, {{"N45W074.hgt", std::string(40u << 20, '\0')}}));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/four-small.zip", StateSizes(ReadFileBytes(four), 1000)));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/four-2gb.zip", StateSizes(ReadFileBytes(four), 600000000u)));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/zeros-small.zip", StateSizes(ReadFileBytes(zeros), 1000)));

    struct Case {
        const char* what;
        std::string archive;
        int32_t limitMb;
        const char* entry;  // named in the message
    };
    // With a limit of 1 MB, t1 and t2 make 819,200 bytes and t3 brings 1,228,800, so t3 is named.
    // At 600,000,000 stated bytes t1 alone is over 400 MB; the four together also exceed a signed
    // 32-bit integer.
    const Case cases[] = {
        {"bzip2 bomb stating 1 GiB", Hostile("zip-bomb-bzip2-1gib.hgt.zip"), 400, "S23W044.hgt"},
        {"entries stating 2.4 GB in all", dir_ + "/four-2gb.zip", 400, "t1.hgt"},
        {"entries stating more than the limit in all", four, 1, "t3.hgt"},
        {"entries stating 1000 bytes, counted past the limit", dir_ + "/four-small.zip", 1, "t3.hgt"},
        {"zeros stating 1000 bytes, counted past the ratio", dir_ + "/zeros-small.zip", 400, "N45W074.hgt"},
        {"zeros stating their size, past the ratio", zeros, 400, "N45W074.hgt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUi().Clear();
        UnzipMaxMegabytes = c.limitMb;
        // The pointer difference is the index in the array, which works because c is a reference;
        // each case gets a folder of its own.
        const std::string out = dir_ + "/out-" + std::to_string(&c - cases);
        EXPECT_FALSE(UnzipArchive(c.archive, out));
        EXPECT_TRUE(Listing(out).empty()) << Listing(out).size();
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(), std::string("Arquivo compactado inválido ou grande demais: ") + c.entry);
        EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::Exclamation);
    }
    // A tile of one class deflates as well as the zeros, and comes through under the grace.
    const std::string flat = dir_ + "/flat.zip";
    // 3601 x 3601 is 12,967,201 bytes, about 12.4 MiB. It passes where 40 MiB of zeros does not,
    // so the ratio rule spares smaller outputs.
    ASSERT_TRUE(LibzipArchive(flat, {{"N45W074.lcv", std::string(3601 * 3601, '\x0b')}}));
    UnzipMaxMegabytes = 400;
    ScriptedUi().Clear();
    EXPECT_TRUE(UnzipArchive(flat, dir_ + "/flat"));
    EXPECT_EQ(ReadFileBytes(dir_ + "/flat/N45W074.lcv").size(), 3601u * 3601u);
    // Within the limits the same kind of archive extracts.
    UnzipMaxMegabytes = 2;
    ScriptedUi().Clear();
    // Four times 409,600 is 1,638,400 bytes, under the limit of 2 MB.
    EXPECT_TRUE(UnzipArchive(four, dir_ + "/fits"));
    EXPECT_EQ(Listing(dir_ + "/fits").size(), 4u);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    // The fixture does not reset this global, so later tests would otherwise run with 2.
    UnzipMaxMegabytes = savedLimit;
}

TEST_F(Zip, RefusedArchiveRemovesOnlyItsOwnFiles) {
    // A refused archive removes only its own files: one already in the folder under another name stays.
    WriteFileBytes(dir_ + "/out/mine.hgt", "mine");
    const std::string zip = dir_ + "/bomb.zip";
    // The small entry comes first so that it is handled before the refusal; it must vanish too,
    // while mine.hgt stays.
    ASSERT_TRUE(LibzipArchive(zip, {{"small.txt", "small"}, {"N45W074.hgt", std::string(40u << 20, '\0')}}));
    EXPECT_FALSE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(Listing(dir_ + "/out"), (std::vector<std::string>{"mine.hgt"}));
}

TEST_F(Zip, StrongEncryptionIsUnsupportedWithoutAPrompt) {
    // Queued only to show that it goes unused: no password helps with an unsupported cipher. The
    // message is the general one, and the log holds the reason.
    ScriptedUi().inputAnswers = {"anything"};
    EXPECT_FALSE(UnzipArchive(Hostile("zip-leak-strong-encryption.zip"), dir_ + "/out"));
    EXPECT_EQ(inputs_, 0);
    EXPECT_TRUE(Listing(dir_ + "/out").empty());
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Arquivo compactado inválido ou grande demais: a");
    EXPECT_NE(UnzipMessageLog.find("unsupported encryption"), std::string::npos) << UnzipMessageLog;
}

TEST_F(Zip, OverlongEntryNameIsLeftOut) {
    const std::string zip = dir_ + "/long.zip";
    // Common file systems allow 255 bytes for one name. The entry is not shortened to fit, and its
    // full name is kept in UnzipFailedEntry.
    const std::string name(300, 'n');
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{name, "long"}})));
    EXPECT_FALSE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_TRUE(Listing(dir_ + "/out").empty());
    EXPECT_EQ(UnzipFailedEntry, name);
}

TEST_F(Zip, LongEntriesLetEventsAndStopThrough) {
    const std::string zip = dir_ + "/long.zip";
    ASSERT_TRUE(LibzipArchive(zip, {{"N45W074.hgt", Noise(6u << 20, 7)}}));
    BeginTask(19);
    const int before = ScriptedUi().yields;
    ASSERT_TRUE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_GE(ScriptedUi().yields - before, 5);  // one per MiB inflated
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/N45W074.hgt").size(), 6u << 20);

    // Stop during the entry: the extraction ends, the partial file goes, no message.
    int yields = 0;
    ScriptedUi().yieldAction = [&yields] {
        // Stopping at the second yield cuts the entry short, so the empty listing shows that the
        // partial file is removed. A count still at 2 shows that inflating did not go on.
        if (++yields == 2) StopTask();
    };
    EXPECT_FALSE(UnzipArchive(zip, dir_ + "/stopped"));
    // The lambda refers to the local counter, so it has to go before that leaves scope.
    ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(yields, 2);
    EXPECT_TRUE(Listing(dir_ + "/stopped").empty());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EndTask();
}
