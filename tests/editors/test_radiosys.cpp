// The radio system library files: names, listing, the reading walk, insert and remove, checked
// against bytes written by hand from the format (six CR LF lines a record, code page 1252).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

#include "core/datafolder.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"
#include "editors/radiosys.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// Gives each test an empty folder of its own and makes it the program folder, so library names
// resolve there. The folder name has spaces and an accented letter, which takes the path
// conversion through more than plain ASCII.
class RadioSysLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        LangInit();
        // GoogleTest builds a new fixture object for each test, so only the static counter can
        // keep the folder names apart: lib1, lib2 and so on.
        folder_ = test::TempDir() + "/Área de Trabalho/lib" + std::to_string(++count_) + "/";
        QDir().mkpath(PathToQ(folder_));
        SetProgramFolder(folder_);
    }
    // The program folder is shared by the whole process and would otherwise stay set for tests
    // outside this fixture.
    void TearDown() override { SetProgramFolder(""); }
    std::string Path() const { return folder_ + "Radiosys.dat"; }
    std::string folder_;
    static inline int count_ = 0;
};

// Two records as the page writes them: "Base VHF" 25 W, 0.5 µV, 2 dB, 6 dBi yagi.ant, 30 m,
// 0.05 dB/m; "Portátil" 5 W, 1 µV, 0 dB, 0 dBi omni, 1.5 m, 0.
const std::string kTwo =
    "Base VHF\r\n25\r\n0.5\r\n2\r\n6\tyagi.ant\r\n30\t0.05\r\n"
    "Port\xE1til\r\n5\r\n1\r\n0\r\n0\tomni.ant\r\n1.5\t0\r\n";

}  // namespace

// Zero and below give the plain name, other numbers are padded to two digits, and numbers above 99
// are held at 99, so 150 shares the file of 99.
TEST_F(RadioSysLibrary, FileNames) {
    EXPECT_EQ(RadioSysFileName(-1), "Radiosys.dat");
    EXPECT_EQ(RadioSysFileName(0), "Radiosys.dat");
    EXPECT_EQ(RadioSysFileName(5), "Radiosys05.dat");
    EXPECT_EQ(RadioSysFileName(42), "Radiosys42.dat");
    EXPECT_EQ(RadioSysFileName(150), "Radiosys99.dat");
    EXPECT_EQ(RadioSysPath("Radiosys05.dat"), folder_ + "Radiosys05.dat");
    // An existing file in another letter case is found.
    ASSERT_TRUE(test::WriteFileBytes(folder_ + "radiosys07.dat", kTwo));
    // The path returned carries the name as it stands on disk, so a later write goes to the
    // existing file instead of creating a second one that differs only in case.
    EXPECT_EQ(RadioSysPath("Radiosys07.dat"), folder_ + "radiosys07.dat");
}

TEST_F(RadioSysLibrary, ListsEverySixthLine) {
    ASSERT_TRUE(test::WriteFileBytes(Path(), kTwo + "  Curto  \r\n10\r\n"));
    std::vector<std::string> lines;
    std::string message;
    ASSERT_TRUE(ReadRadioSysLines(Path(), lines, message));
    // Twelve lines of kTwo and two of the cut record. The line end after the last line does not
    // add an empty fifteenth.
    EXPECT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[4], "6\tyagi.ant");
    // Names are at indices 0, 6 and 12, and are trimmed for the list: "  Curto  " gives "Curto".
    const std::vector<std::string> names = RadioSysNames(lines);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Base VHF");
    EXPECT_EQ(names[1], "Port\xE1til");
    EXPECT_EQ(names[2], "Curto");  // a record cut short is listed
    // No file: nothing, and no message.
    EXPECT_TRUE(ReadRadioSysLines(folder_ + "Radiosys03.dat", lines, message));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(message.empty());
}

TEST_F(RadioSysLibrary, RefusesWhatIsNoRegularFileOrTooLarge) {
    std::vector<std::string> lines;
    std::string message;
    // mkpath makes a folder with the library's own name, which exists but cannot be read as a
    // file. It must be removed again before the big file can take that name.
    QDir().mkpath(PathToQ(Path()));
    EXPECT_FALSE(ReadRadioSysLines(Path(), lines, message));
    EXPECT_NE(message.find("Radiosys.dat"), std::string::npos);
    QDir().rmdir(PathToQ(Path()));
    {
        // The inner block closes the file before it is read.
        QFile big(PathToQ(Path()));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // The size is exactly the limit, and that is already refused: a library must be smaller
        // than kReadWholeFileLimit.
        ASSERT_TRUE(big.resize(kReadWholeFileLimit));
    }
    // Cleared so that the text found below can only come from the second refusal.
    message.clear();
    EXPECT_FALSE(ReadRadioSysLines(Path(), lines, message));
    EXPECT_FALSE(message.empty());
    // Inserting into it changes nothing.
    RadioSysLines rec{"Novo", "1", "1", "0", "0\tomni.ant", "2\t0"};
    EXPECT_EQ(InsertRadioSys(Path(), rec, message), RadioSysChange::Failed);
    EXPECT_EQ(QFileInfo(PathToQ(Path())).size(), kReadWholeFileLimit);
}

TEST_F(RadioSysLibrary, ReadingWalkTakesTheLaterOfTwoEqualNames) {
    const std::string bytes = kTwo + "Base VHF\r\n50\r\n0.3\r\n1\r\n9\r\n12\r\n" + "Base VHF\r\n7\r\n";
    ASSERT_TRUE(test::WriteFileBytes(Path(), bytes));
    std::vector<std::string> lines;
    std::string message;
    ASSERT_TRUE(ReadRadioSysLines(Path(), lines, message));
    const std::vector<RadioSysRecord> found = FindRadioSysRecords(lines, "Base VHF");
    ASSERT_EQ(found.size(), 3u);
    // fields leaves out the name: fields[0] is the second line of the record and fields[3] the
    // fifth.
    EXPECT_EQ(found[0].fields[0], "25");
    EXPECT_EQ(found[1].fields[0], "50");
    EXPECT_EQ(found[1].fields[3], "9");  // a fifth line of one number: no antenna name
    EXPECT_EQ(SplitTabPair(found[1].fields[3]), std::make_pair(std::string("9"), std::string()));
    // A cut record gives fewer than five fields, so the size has to be checked before a field is
    // indexed.
    ASSERT_EQ(found[2].fields.size(), 1u);  // cut short: only what it has
    EXPECT_TRUE(FindRadioSysRecords(lines, "base vhf").empty());  // letter case counts in reading
    // Only the first two parts are kept. Without a tab the second is empty, and with a leading tab
    // the first is.
    EXPECT_EQ(SplitTabPair("1\t2\t3"), std::make_pair(std::string("1"), std::string("2")));
    EXPECT_EQ(SplitTabPair("\tx"), std::make_pair(std::string(), std::string("x")));
}

TEST_F(RadioSysLibrary, InsertWritesSixTrimmedLinesAfterTheOthers) {
    // A blank line where a name is due is a separator, not a record with an empty name. The insert
    // writes the library again from its records, so these two lines are gone afterwards.
    ASSERT_TRUE(test::WriteFileBytes(Path(), "\r\n  \r\n" + kTwo));  // two separators first
    // The long name goes in whole, and the decimal commas are written as given, not turned into
    // points.
    RadioSysLines rec{"UHF 35 caracteres de nome comprido!!", "2,5", "0,25", "1,5", "3\tomni.ant", "10\t0,1"};
    std::string message;
    EXPECT_EQ(InsertRadioSys(Path(), rec, message), RadioSysChange::Written);
    EXPECT_EQ(test::ReadFileBytes(Path()),
              kTwo + "UHF 35 caracteres de nome comprido!!\r\n2,5\r\n0,25\r\n1,5\r\n3\tomni.ant\r\n10\t0,1\r\n");
    // Into a missing library: the library with the one record.
    const std::string other = folder_ + "Radiosys02.dat";
    EXPECT_EQ(InsertRadioSys(other, rec, message), RadioSysChange::Written);
    EXPECT_EQ(test::ReadFileBytes(other),
              "UHF 35 caracteres de nome comprido!!\r\n2,5\r\n0,25\r\n1,5\r\n3\tomni.ant\r\n10\t0,1\r\n");
    // No temporary file is left in the folder.
    EXPECT_EQ(QDir(PathToQ(folder_)).entryList(QDir::Files).size(), 2);
}

// The name is compared with the lines of the file, not only with the names, ignoring case and
// surrounding blanks. So "25" is refused because the first record has 25 as its second line.
TEST_F(RadioSysLibrary, InsertRefusesAnyEqualLineAndLeavesTheFile) {
    ASSERT_TRUE(test::WriteFileBytes(Path(), kTwo));
    struct Case { const char* what; const char* name; const char* shown; } cases[] = {
        {"a name in other case", "PORTÁTIL", "Portátil"},
        {"a power line", "25", "25"},
        {"a threshold line", " 0.5 ", "0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RadioSysLines rec{L(c.name), "1", "1", "0", "0\tomni.ant", "2\t0"};
        std::string message;
        EXPECT_EQ(InsertRadioSys(Path(), rec, message), RadioSysChange::Refused);
        // The message quotes the line found in the file, not what was typed: "PORTÁTIL" is
        // answered with "Portátil".
        EXPECT_EQ(message, L("Sistema ") + L(c.shown) + L(" já existe!") + "\r\n" + L("Remova-o primeiro!"));
        EXPECT_EQ(test::ReadFileBytes(Path()), kTwo);
    }
    // An empty name is not inserted.
    std::string message;
    // Written out, a blank name would read as a separator and the next line, "1", as the name. The
    // result is Unchanged rather than Refused, as there is no clash to report.
    EXPECT_EQ(InsertRadioSys(Path(), RadioSysLines{"  ", "1", "1", "0", "0", "2"}, message), RadioSysChange::Unchanged);
    EXPECT_EQ(test::ReadFileBytes(Path()), kTwo);
}

// Removal ignores letter case, unlike FindRadioSysRecords. "BASE VHF" takes out both the first
// record and the last, "base vhf", and leaves only the one between them.
TEST_F(RadioSysLibrary, RemoveDropsEveryMatchingRecordOrLeavesTheFileUntouched) {
    const std::string bytes = "Base VHF\r\n25\r\n0.5\r\n2\r\n6\tyagi.ant\r\n30\t0.05\r\n"
                              "\r\n"
                              "  Port\xE1til \r\n 5 \r\n1\r\n0\r\n0\tomni.ant\r\n1.5\t0\r\n"
                              "base vhf\r\n1\r\n1\r\n1\r\n1\r\n1\r\n";
    ASSERT_TRUE(test::WriteFileBytes(Path(), bytes));
    std::string message;
    // With no match the file is not written at all, so its separator and its untrimmed lines
    // survive. They are tidied only when a record is really removed.
    EXPECT_EQ(RemoveRadioSys(Path(), "Ausente", message), RadioSysChange::Unchanged);
    EXPECT_EQ(test::ReadFileBytes(Path()), bytes);
    EXPECT_EQ(RemoveRadioSys(Path(), "", message), RadioSysChange::Unchanged);
    EXPECT_EQ(test::ReadFileBytes(Path()), bytes);
    EXPECT_EQ(RemoveRadioSys(Path(), "BASE VHF", message), RadioSysChange::Written);
    // First lines trimmed, field lines as read, the separator dropped.
    EXPECT_EQ(test::ReadFileBytes(Path()), "Port\xE1til\r\n 5 \r\n1\r\n0\r\n0\tomni.ant\r\n1.5\t0\r\n");
    // A missing library: nothing happens.
    EXPECT_EQ(RemoveRadioSys(folder_ + "Radiosys09.dat", "x", message), RadioSysChange::Unchanged);
    EXPECT_FALSE(QFileInfo::exists(PathToQ(folder_ + "Radiosys09.dat")));
}

// kTwo is 81 bytes and the new record 21, so the new file needs 102 bytes and the limit of 40
// stops the write partway. The old library must not have been touched by then.
TEST_F(RadioSysLibrary, AFailedWriteLeavesTheLibrary) {
    ASSERT_TRUE(test::WriteFileBytes(Path(), kTwo));
    std::string message;
    RadioSysChange change;
    {
        // The library is written before the limit begins, and the block ends it before the checks.
        // change is declared outside so that the result outlives the block.
        test::ScopedFileSizeLimit limit(40);  // the new file cannot be written whole
        ASSERT_TRUE(limit.ok());
        change = InsertRadioSys(Path(), RadioSysLines{"Novo", "1", "1", "0", "0", "2"}, message);
    }
    EXPECT_EQ(change, RadioSysChange::Failed);
    EXPECT_NE(message.find("Radiosys.dat"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(Path()), kTwo);
    // One file means that the partly written one was removed too.
    EXPECT_EQ(QDir(PathToQ(folder_)).entryList(QDir::Files).size(), 1);
}

TEST_F(RadioSysLibrary, ProgramDataFolderIsTheProgramFolderWhenWritable) {
    EXPECT_EQ(ProgramDataFolder(), folder_);
}

TEST_F(RadioSysLibrary, AnyLineEndReadsAndANameWithALineBreakStaysOneLine) {
    // kTwo with its line ends as other systems write them.
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Copies kTwo with each CR LF replaced by the given end. The extra step of i skips the LF of
    // the pair just handled.
    auto with = [](const std::string& end) {
        std::string s = kTwo;
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s.compare(i, 2, "\r\n") == 0) {
                out += end;
                ++i;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    std::string mixed = with("\n");
    // Both searches rely on the LF ends made above. The text then begins "Base VHF" CR LF, "25"
    // CR, "0.5" LF, so all three kinds of line end meet within one record.
    mixed.replace(mixed.find("25\n"), 3, "25\r");
    mixed.replace(mixed.find("Base VHF\n"), 9, "Base VHF\r\n");
    const std::vector<Case> cases = {{"CR only", with("\r")}, {"LF only", with("\n")}, {"CR LF", kTwo}, {"mixed", mixed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::WriteFileBytes(Path(), c.bytes));
        std::vector<std::string> lines;
        std::string message;
        ASSERT_TRUE(ReadRadioSysLines(Path(), lines, message));
        // A CR LF pair counts as one end. Counted as two, it would put blank lines between the
        // fields and move the names off their places.
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(RadioSysNames(lines), (std::vector<std::string>{"Base VHF", "Port\xE1til"}));
        const auto found = FindRadioSysRecords(lines, "Port\xE1til");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].fields[4], "1.5\t0");
        // An insert into it: every record kept, the new one as six lines, the file in CR LF.
        RadioSysLines rec{"Bad\r\nName", "1\r", "2\n", "3", "0\tomni.ant", "5\t0"};
        EXPECT_EQ(InsertRadioSys(Path(), rec, message), RadioSysChange::Written);
        ASSERT_TRUE(ReadRadioSysLines(Path(), lines, message));
        EXPECT_EQ(RadioSysNames(lines), (std::vector<std::string>{"Base VHF", "Port\xE1til", "BadName"}));
        EXPECT_EQ(test::ReadFileBytes(Path()), kTwo + "BadName\r\n1\r\n2\r\n3\r\n0\tomni.ant\r\n5\t0\r\n");
        // And it is removed by the name as typed.
        EXPECT_EQ(RemoveRadioSys(Path(), "Bad\r\nName", message), RadioSysChange::Written);
        // The file ends as kTwo, not as c.bytes: the CR LF ends written by the insert remain.
        EXPECT_EQ(test::ReadFileBytes(Path()), kTwo);
    }
}
