#include <gtest/gtest.h>

#include <zip.h>

#include <QDir>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/text.h"
#include "internet/zipextract.h"
#include "testsupport.h"

using namespace vantrel;
using vantrel::test::ReadFileBytes;
using vantrel::test::ScriptedUi;
using vantrel::test::WriteFileBytes;

namespace {

// ---- zip files written byte by byte (stored entries, optional traditional PKWARE encryption) ----

uint32_t Crc32Update(uint32_t crc, unsigned char byte) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    return crc;
}

uint32_t Crc32(const std::string& data) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = Crc32Update(c, b);
    return c ^ 0xFFFFFFFFu;
}

// The three keys of the traditional PKWARE cipher.
struct PkKeys {
    uint32_t k0 = 305419896u, k1 = 591751049u, k2 = 878082192u;
    void Update(unsigned char c) {
        k0 = Crc32Update(k0, c);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = Crc32Update(k2, static_cast<unsigned char>(k1 >> 24));
    }
    unsigned char Stream() const {
        const uint32_t t = (k2 | 2) & 0xFFFFu;
        return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
    }
    std::string Encrypt(const std::string& plain) {
        std::string out(plain.size(), '\0');
        for (size_t i = 0; i < plain.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(plain[i]);
            out[i] = static_cast<char>(c ^ Stream());
            Update(c);
        }
        return out;
    }
};

void Le16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Le32(std::string& s, uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

struct RawEntry {
    RawEntry(std::string n, std::string d, std::string pw = "", bool bad = false)
        : name(std::move(n)), data(std::move(d)), password(std::move(pw)), badCrc(bad) {}
    std::string name;
    std::string data;
    std::string password;  // "" = not encrypted
    bool badCrc = false;
};

std::string BuildZip(const std::vector<RawEntry>& entries) {
    std::string file, central;
    const uint32_t dosTime = (10u << 11) | (30u << 5), dosDate = ((2020u - 1980u) << 9) | (6u << 5) | 15u;
    for (const RawEntry& e : entries) {
        const uint32_t crc = e.badCrc ? Crc32(e.data) ^ 0x5A5A5A5Au : Crc32(e.data);
        std::string payload = e.data;
        uint16_t flags = 0;
        if (!e.password.empty()) {
            flags = 1;
            PkKeys keys;
            for (unsigned char c : e.password) keys.Update(c);
            std::string header = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB";
            header += static_cast<char>(crc >> 24);  // check byte: high byte of the CRC
            payload = keys.Encrypt(header + e.data);
        }
        const uint32_t offset = static_cast<uint32_t>(file.size());
        std::string common;
        Le16(common, 20);  // version needed
        Le16(common, flags);
        Le16(common, 0);   // stored
        Le16(common, dosTime);
        Le16(common, dosDate);
        Le32(common, crc);
        Le32(common, static_cast<uint32_t>(payload.size()));
        Le32(common, static_cast<uint32_t>(e.data.size()));
        Le16(common, static_cast<uint32_t>(e.name.size()));
        Le16(common, 0);  // extra length
        Le32(file, 0x04034b50);
        file += common + e.name + payload;
        Le32(central, 0x02014b50);
        Le16(central, 20);  // made by
        central += common;
        Le16(central, 0);  // comment length
        Le16(central, 0);  // disk
        Le16(central, 0);  // internal attributes
        Le32(central, 0);  // external attributes
        Le32(central, offset);
        central += e.name;
    }
    const uint32_t cdOffset = static_cast<uint32_t>(file.size());
    file += central;
    Le32(file, 0x06054b50);
    Le16(file, 0);
    Le16(file, 0);
    Le16(file, static_cast<uint32_t>(entries.size()));
    Le16(file, static_cast<uint32_t>(entries.size()));
    Le32(file, static_cast<uint32_t>(central.size()));
    Le32(file, cdOffset);
    Le16(file, 0);
    return file;
}

// ---- zip files written with libzip (deflated entries, folders) ----

bool LibzipArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files,
                   const std::vector<std::string>& folders = {}) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& d : folders) zip_dir_add(z, d.c_str(), ZIP_FL_ENC_UTF_8);
    for (const auto& [name, data] : files) {
        // Own copy of the bytes (libzip reads them when the archive is closed and frees them).
        void* copy = std::malloc(data.size() + 1);
        std::memcpy(copy, data.data(), data.size());
        zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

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
        UnzipPasswordRefused = false;
        inputs_ = 0;
        SetInputBox([this](const std::string& prompt, const std::string& title, const std::string&) {
            ++inputs_;
            ScriptedUi().prompts.push_back({"input", prompt, 0, title, {}});
            std::string a;
            if (!ScriptedUi().fileAnswers.empty()) {
                a = ScriptedUi().fileAnswers.front();
                ScriptedUi().fileAnswers.erase(ScriptedUi().fileAnswers.begin());
            }
            return a;
        });
        dir_ = test::TempDir() + "/zip-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(QString::fromStdString(dir_)).removeRecursively();
        QDir().mkpath(QString::fromStdString(dir_ + "/out"));
    }
    void TearDown() override {
        SetInputBox(nullptr);
        UnzipPasswordRefused = false;
        ScriptedUi().Clear();
    }
    std::string dir_;
    int inputs_ = 0;
};

TEST_F(Zip, LibraryPresent) { EXPECT_TRUE(UnzipDllPresent()); }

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
    EXPECT_FALSE(UnzipArchive(zip2, dir_ + "/out2"));
    EXPECT_EQ(Listing(dir_ + "/out2"), (std::vector<std::string>{"ok.txt"}));
}

TEST_F(Zip, HandWrittenArchiveAndBadCrc) {
    const std::string zip = dir_ + "/hand.zip";
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"a.txt", "alpha"}, {"folder/b.bin", std::string("\0\1\2\3", 4)}})));
    ASSERT_TRUE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/a.txt"), "alpha");
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/b.bin"), std::string("\0\1\2\3", 4));

    const std::string bad = dir_ + "/bad.zip";
    ASSERT_TRUE(WriteFileBytes(bad, BuildZip({{"good.txt", "good"}, {"broken.txt", "broken", "", true}})));
    EXPECT_FALSE(UnzipArchive(bad, dir_ + "/out3"));
    EXPECT_EQ(Listing(dir_ + "/out3"), (std::vector<std::string>{"good.txt"}));  // nothing half-written
}

TEST_F(Zip, MissingOrDamagedArchive) {
    EXPECT_FALSE(UnzipArchive(dir_ + "/none.zip", dir_ + "/out"));
    const std::string whole = BuildZip({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    const std::string cut = dir_ + "/cut.zip";
    ASSERT_TRUE(WriteFileBytes(cut, whole.substr(0, whole.size() - 30)));
    EXPECT_FALSE(UnzipArchive(cut, dir_ + "/out"));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/text.zip", "<html>not a zip</html>"));
    EXPECT_FALSE(UnzipArchive(dir_ + "/text.zip", dir_ + "/out"));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

TEST_F(Zip, PasswordAskedOnceAndKeptForTheArchive) {
    const std::string zip = dir_ + "/locked.zip";
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"one.txt", "first secret", "s3cret"},
                                              {"two.txt", "second secret", "s3cret"}})));
    ScriptedUi().fileAnswers = {"s3cret"};
    ASSERT_TRUE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(inputs_, 1);
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    EXPECT_EQ(LangToUtf8(ScriptedUi().prompts[0].text), "Digite a senha, por favor.");
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/one.txt"), "first secret");
    EXPECT_EQ(ReadFileBytes(dir_ + "/out/two.txt"), "second secret");
}

TEST_F(Zip, RefusedPasswordIsNotAskedAgain) {
    const std::string zip = dir_ + "/locked.zip";
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"one.txt", "first", "pw"}, {"two.txt", "second", "pw"}})));
    ScriptedUi().fileAnswers = {""};
    EXPECT_FALSE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(inputs_, 1);
    EXPECT_TRUE(UnzipPasswordRefused);
    EXPECT_TRUE(Listing(dir_ + "/out").empty());
    EXPECT_FALSE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(inputs_, 1);
}

TEST_F(Zip, WrongPasswordExtractsNothing) {
    const std::string zip = dir_ + "/locked.zip";
    ASSERT_TRUE(WriteFileBytes(zip, BuildZip({{"one.txt", "first", "right"}})));
    ScriptedUi().fileAnswers = {"wrong1", "wrong2", "wrong3"};
    EXPECT_FALSE(UnzipArchive(zip, dir_ + "/out"));
    EXPECT_EQ(inputs_, 3);
    EXPECT_TRUE(Listing(dir_ + "/out").empty());
}

TEST_F(Zip, PasswordCutToTheBuffer) {
    ScriptedUi().fileAnswers = {"abcdefgh"};
    char buf[6];
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(UnzipPassword(buf, 6, "", "x"), 0);
    EXPECT_STREQ(buf, "abcde");
}

TEST_F(Zip, ReplaceQuestion) {
    ScriptedUi().msgAnswers = {mb::Yes, mb::No, mb::Cancel};
    EXPECT_EQ(UnzipReplace("a.txt"), 102);
    EXPECT_EQ(UnzipReplace("a.txt"), 100);
    EXPECT_EQ(UnzipReplace("a.txt"), 104);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Sobrescrever a.txt?");
    EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::YesNoCancel + mb::Exclamation);
}

TEST_F(Zip, ListingLines) {
    UnzipListCount = 0;
    UnzipListing.clear();
    UnzipListLine(1234, 600, 51, 6, 5, 2021, 9, 7, ' ', "N45W074.hgt", "Defl:N", 0, ' ');
    UnzipListLine(7, 7, 0, 12, 31, 1999, 23, 59, ' ', "b.txt", "Stored", 0, ' ');
    EXPECT_EQ(UnzipListCount, 2);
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
    UnzipOptions = {};
    UnzipOptions.nvflag = 1;
    UnzipOptions.lpszZipFN = zip;
    UnzipOptions.lpszExtractDir = dir_ + "/out";
    UnzipListCount = 0;
    EXPECT_EQ(CallUnzipLibrary(), 0);
    EXPECT_EQ(UnzipListCount, 2);
    EXPECT_NE(UnzipListing.find("06/15/20  10:30"), std::string::npos) << UnzipListing;
    EXPECT_TRUE(Listing(dir_ + "/out").empty());
}
