// The updater: its command line, the version text, the HTTPS download of the download area's
// files, the checks of an archive, the installation as one step, and the wizard window.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "core/paths.h"
#include "core/settings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/updatesite.h"
#include "internet/download.h"
#include "updater/Form1.h"
#include "updater/updater.h"
#include "updatefixtures.h"

using namespace vantrel;
using vantrel::test::ReadFileBytes;
using vantrel::test::ScriptedUi;
using vantrel::test::WriteFileBytes;

namespace {

std::string Noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s[i] = static_cast<char>(seed >> 24);
    }
    return s;
}

std::string Sha256Hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

std::string Utf8(const std::string& lang) { return ToQ(lang).toStdString(); }

}  // namespace

// An HTTPS download area on loopback with version 11.6.7, its archive, checksum and signature,
// and a copy of a program folder under an accented folder.
class UpdaterInstall : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string dir = test::TempDir() + "/authority";
        if (!updfix::MakeAuthority(dir)) return;
        www_ = test::TempDir() + "/www";
        QDir().mkpath(QString::fromStdString(www_ + "/download"));
        server_ = new test::LoopbackServer;
        if (!server_->Start(test::PythonWith(""), {"tls", QString::fromStdString(www_),
                                                   QString::fromStdString(dir + "/cert.pem"),
                                                   QString::fromStdString(dir + "/key.pem")}))
            return;
        SetFetchAuthorityFile(dir + "/cert.pem");
        SetUpdateSiteAddress(server_->Base("https"));
        key_ = updfix::NewKeyPair();
        up_ = !key_.publicHex.empty();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        SetFetchAuthorityFile("");
        SetUpdateSiteAddress("");
    }
    void SetUp() override {
        if (!up_) GTEST_SKIP() << "openssl or python3 missing: no HTTPS loopback server";
        ScriptedUi().Clear();
        SaveSystemSettingValue("UpdatePublicKey", key_.publicHex);
        SetUpdateClock(nullptr);
        SetUpdateProgressDisplay(nullptr);
        DownloadBase = UpdateDownloadBase();
        DownloadState = 0;
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = test::TempDir() + "/Área de Trabalho/" + name + "/";
        QDir(QString::fromStdString(folder_)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder_));
        WriteFileBytes(folder_ + "vnwbra", "old main program");
        QFile::setPermissions(QString::fromStdString(folder_ + "vnwbra"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        WriteFileBytes(folder_ + "colors.dat", "old colours");
        WriteFileBytes(folder_ + "keep.txt", "not in the archive");
        Serve("Version 11.6.7\r\n", Good());
    }
    void TearDown() override {
        ScriptedUi().Clear();
        ScriptedUi().yieldAction = nullptr;
        SetUpdateProgressDisplay(nullptr);
        SetUpdateClock(nullptr);
    }
    static std::vector<updfix::Entry> Good() {
        return {{"vnwbra", "new main program", 0755}, {"bin/colors.dat", "new colours", 0644},
                {"setuid-tool", "runs as its owner?", 04755}};
    }
    std::string Zip(const std::vector<updfix::Entry>& entries) {
        return updfix::ZipOf(entries, test::TempDir() + "/scratch.zip");
    }
    // Puts version.html and the archive with its checksum and signature into the download area.
    void Serve(const std::string& versionText, const std::vector<updfix::Entry>& entries) {
        const std::string d = www_ + "/download/";
        for (const char* f : {"version.html", "vnw1167bra.zip", "vnw1167bra.zip.sha256", "vnw1167bra.zip.sig"})
            QFile::remove(QString::fromStdString(d + f));
        WriteFileBytes(d + "version.html", versionText);
        archive_ = Zip(entries);
        WriteFileBytes(d + "vnw1167bra.zip", archive_);
        WriteFileBytes(d + "vnw1167bra.zip.sha256", Sha256Hex(archive_) + "  vnw1167bra.zip\n");
        WriteFileBytes(d + "vnw1167bra.zip.sig", updfix::Sign(key_, archive_));
    }
    std::string Area(const std::string& name) const { return www_ + "/download/" + name; }
    bool ArchiveLeft() const { return QFileInfo::exists(QString::fromStdString(TempPath() + "vnw1167bra.zip")); }

    static inline test::LoopbackServer* server_ = nullptr;
    static inline std::string www_;
    static inline updfix::KeyPair key_;
    static inline bool up_ = false;
    std::string folder_;
    std::string archive_;
};

TEST_F(UpdaterInstall, InstallsAVerifiedArchiveKeepingExecuteBits) {
    const std::string outcome = RunUpdateInstall("bra", folder_);
    EXPECT_EQ(Utf8(outcome), "Atualização bem sucedida !\r\nVersão 11.6.7");
    EXPECT_EQ(ReadFileBytes(folder_ + "vnwbra"), "new main program");
    EXPECT_EQ(updfix::ModeOf(folder_ + "vnwbra"), 0755u);
    EXPECT_EQ(ReadFileBytes(folder_ + "colors.dat"), "new colours");  // folder names dropped
    EXPECT_EQ(updfix::ModeOf(folder_ + "colors.dat"), 0644u);
    EXPECT_EQ(updfix::ModeOf(folder_ + "setuid-tool"), 0755u);  // never set-id
    EXPECT_EQ(ReadFileBytes(folder_ + "keep.txt"), "not in the archive");
    EXPECT_FALSE(ArchiveLeft());
    // No staging folder is left behind.
    EXPECT_EQ(QDir(QString::fromStdString(folder_)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
}

TEST_F(UpdaterInstall, RefusedArchivesLeaveTheProgramFolderByteForByte) {
    const std::string archiveFailure = "DLL Unzip não encontrada ou arquivo baixado incompleto !";
    const updfix::KeyPair other = updfix::NewKeyPair();
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"wrong checksum", [&] { WriteFileBytes(Area("vnw1167bra.zip.sha256"), std::string(64, 'a')); }},
        {"checksum too short", [&] { WriteFileBytes(Area("vnw1167bra.zip.sha256"), Sha256Hex(archive_).substr(0, 63)); }},
        {"checksum missing", [&] { QFile::remove(QString::fromStdString(Area("vnw1167bra.zip.sha256"))); }},
        {"signature by another key", [&] { WriteFileBytes(Area("vnw1167bra.zip.sig"), updfix::Sign(other, archive_)); }},
        {"signature of another archive",
         [&] { WriteFileBytes(Area("vnw1167bra.zip.sig"), updfix::Sign(key_, Zip({{"x", "y", 0644}}))); }},
        {"signature missing", [&] { QFile::remove(QString::fromStdString(Area("vnw1167bra.zip.sig"))); }},
        {"no key configured", [&] { SaveSystemSettingValue("UpdatePublicKey", "not a key"); }},
        {"entry with ..", [&] { Serve("Version 11.6.7", {{"vnwbra", "evil", 0755}, {"../escape", "x", 0644}}); }},
        {"absolute entry", [&] { Serve("Version 11.6.7", {{"/etc/evil", "x", 0644}}); }},
        {"not a zip (signed)",
         [&] {
             const std::string junk = "this is no zip archive at all";
             WriteFileBytes(Area("vnw1167bra.zip"), junk);
             WriteFileBytes(Area("vnw1167bra.zip.sha256"), Sha256Hex(junk));
             WriteFileBytes(Area("vnw1167bra.zip.sig"), updfix::Sign(key_, junk));
         }},
        {"truncated (signed)",
         [&] {
             const std::string cut = archive_.substr(0, archive_.size() / 2);
             WriteFileBytes(Area("vnw1167bra.zip"), cut);
             WriteFileBytes(Area("vnw1167bra.zip.sha256"), Sha256Hex(cut));
             WriteFileBytes(Area("vnw1167bra.zip.sig"), updfix::Sign(key_, cut));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve("Version 11.6.7", Good());
        SaveSystemSettingValue("UpdatePublicKey", key_.publicHex);
        c.prepare();
        const auto before = updfix::Snapshot(folder_);
        EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), archiveFailure);
        EXPECT_EQ(updfix::Snapshot(folder_), before);
        EXPECT_FALSE(ArchiveLeft());
    }
}

TEST_F(UpdaterInstall, VersionTextAndConnectionFailures) {
    const std::string connection = "Falha na conexão à internet...";
    struct Case {
        const char* what;
        std::string version;  // "" = no version.html
    };
    const std::vector<Case> cases = {
        {"three digits", "Version 1.6.7"},
        {"no digits", "Version"},
        {"digits after the first empty line only", "Version\r\n\r\n11.6.7"},
        {"ten megabytes", std::string(10 << 20, '7')},
        {"missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.version, Good());
        if (c.version.empty()) QFile::remove(QString::fromStdString(Area("version.html")));
        const auto before = updfix::Snapshot(folder_);
        EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), connection);
        EXPECT_EQ(updfix::Snapshot(folder_), before);
    }
    // A version whose archive is not there.
    Serve("Version 11.6.8", Good());
    const auto before = updfix::Snapshot(folder_);
    EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), connection);
    EXPECT_EQ(updfix::Snapshot(folder_), before);
}

TEST_F(UpdaterInstall, ReadOnlyProgramFolderChangesNothing) {
    const auto before = updfix::Snapshot(folder_);
    {
        test::ReadOnlyFolder ro(folder_.substr(0, folder_.size() - 1));
        if (!ro.Binds()) GTEST_SKIP() << "mode bits do not bind here";
        EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), "DLL Unzip não encontrada ou arquivo baixado incompleto !");
    }
    EXPECT_EQ(updfix::Snapshot(folder_), before);
}

TEST_F(UpdaterInstall, DownloadUpdateFileProgressAndRefusals) {
    WriteFileBytes(Area("b1536"), Noise(1536, 3));
    WriteFileBytes(Area("empty.html"), "");
    std::vector<std::string> shown;
    SetUpdateProgressDisplay([&](const std::string& t) { shown.push_back(t); });
    int64_t now = 0;
    SetUpdateClock([&] { return now += 1001; });  // every block more than a second after the last
    const std::string local = TempPath() + "b1536";
    ASSERT_EQ(DownloadUpdateFile("b1536", local), 1);
    EXPECT_EQ(ReadFileBytes(local), Noise(1536, 3));
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown.front(), "b1536\r\n0 k");
    EXPECT_EQ(shown.back(), "b1536\r\n2 k");
    EXPECT_EQ(DownloadState, 0);

    // Within one second only the first block is shown.
    shown.clear();
    SetUpdateClock([] { return int64_t{5000}; });
    ASSERT_EQ(DownloadUpdateFile("b1536", local), 1);
    EXPECT_EQ(shown.size(), 1u);

    struct Case {
        const char* what;
        std::string base, name;
    };
    const std::string https = UpdateDownloadBase();
    const std::string http = "http" + https.substr(5);
    const std::vector<Case> cases = {
        {"empty body", https, "empty.html"},
        {"404 page", https, "missing.html"},
        {"plain HTTP base", http, "b1536"},
        {"plain HTTP in capitals", "HTTP" + https.substr(5), "b1536"},
        {"another host", "https://localhost:1/download/", "b1536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(local, "was here");
        DownloadBase = c.base;
        EXPECT_EQ(DownloadUpdateFile(c.name, local), 0);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(local)));
        EXPECT_EQ(DownloadState, 0);
    }
    // A base without a scheme is fetched over HTTPS.
    DownloadBase = DownloadAreaCaption();
    EXPECT_EQ(DownloadUpdateFile("b1536", local), 1);
}

TEST_F(UpdaterInstall, CancelDuringEachDownload) {
    Serve("Version 11.6.7", {{"vnwbra", Noise(400 * 1024, 9), 0755}});
    const auto before = updfix::Snapshot(folder_);
    // During the archive: the archive failure, no archive left.
    SetUpdateProgressDisplay([](const std::string& t) {
        if (t.rfind("vnw1167bra.zip\r\n", 0) == 0) DownloadState = 2;
    });
    EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), "DLL Unzip não encontrada ou arquivo baixado incompleto !");
    EXPECT_FALSE(ArchiveLeft());
    EXPECT_EQ(updfix::Snapshot(folder_), before);
    // During the version text: the connection failure.
    SetUpdateProgressDisplay([](const std::string& t) {
        if (t.rfind("version.html\r\n", 0) == 0) DownloadState = 2;
    });
    EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), "Falha na conexão à internet...");
    EXPECT_EQ(updfix::Snapshot(folder_), before);
}

TEST_F(UpdaterInstall, WizardStepsScreenshotsAndCancel) {
    Form1 w("BRA," + UpdateDownloadBase(), folder_);
    bool ended = false;
    w.onEnd = [&] { ended = true; };
    w.show();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Atualização do Vantrel"));
    EXPECT_EQ(w.LangCode, "bra");
    EXPECT_EQ(DownloadBase, UpdateDownloadBase());
    EXPECT_TRUE(w.Label1->text().startsWith(QString::fromUtf8("Por favor feche todas as instâncias do")));
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_TRUE(w.Command2->isEnabled());
    const QImage s0 = test::GrabAndSave(w, "updater_step0.png");
    ASSERT_FALSE(s0.isNull());
    w.Command2->click();
    EXPECT_EQ(UpdateStep, 1);
    EXPECT_TRUE(w.Frame2->isVisible());
    EXPECT_TRUE(w.Label1->text().startsWith(QString::fromUtf8("Utilize\n") + QString::fromStdString(UpdateDownloadBase())));
    EXPECT_TRUE(w.Command1->isEnabled());
    const QImage s1 = test::GrabAndSave(w, "updater_step1.png");
    ASSERT_FALSE(s1.isNull());
    EXPECT_NE(s0, s1);  // the option frame and the new text show
    w.Command2->click();
    EXPECT_EQ(UpdateStep, 2);
    EXPECT_EQ(w.Label1->text(), QString::fromUtf8("Atualização bem sucedida !\nVersão 11.6.7"));
    EXPECT_EQ(w.Command3->text(), QString::fromUtf8("Terminar"));
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_FALSE(w.Command2->isEnabled());
    const QImage s2 = test::GrabAndSave(w, "updater_step2.png");
    ASSERT_FALSE(s2.isNull());
    // The outcome's text fits: the label is as tall as two lines of its font at least.
    EXPECT_GE(w.Label1->height(), 2 * w.Label1->fontMetrics().height());
    EXPECT_LE(w.Label1->fontMetrics().horizontalAdvance(
                  QString::fromUtf8("DLL Unzip não encontrada ou arquivo baixado incompleto !")),
              2 * w.Label1->width());
    ScriptedUi().Clear();
    w.Command3->click();
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(ScriptedUi().prompts[0].kind, "start");
    EXPECT_EQ(ScriptedUi().prompts[0].text, folder_ + "vnwbra");
    EXPECT_TRUE(ScriptedUi().prompts[0].args.empty());
    EXPECT_TRUE(ended);
}

TEST_F(UpdaterInstall, WizardCancelDuringTheArchive) {
    Serve("Version 11.6.7", {{"vnwbra", Noise(400 * 1024, 5), 0755}});
    const auto before = updfix::Snapshot(folder_);
    Form1 w("BRA," + UpdateDownloadBase(), folder_);
    bool ended = false;
    w.onEnd = [&] { ended = true; };
    ScriptedUi().yieldAction = [&] {
        if (DownloadState == 1 && w.Label1->text().startsWith("vnw1167bra.zip")) w.Command3->click();
    };
    w.Command2_Click();
    w.Command2_Click();
    ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(w.Label1->text(), QString::fromUtf8("DLL Unzip não encontrada ou arquivo baixado incompleto !"));
    EXPECT_FALSE(ended);  // the click during the download only cancelled it
    EXPECT_TRUE(ScriptedUi().prompts.empty());
    EXPECT_FALSE(ArchiveLeft());
    EXPECT_EQ(updfix::Snapshot(folder_), before);
}

TEST(UpdaterCommandLine, ReadsTheLanguageAndOnlyTheConfiguredBase) {
    const std::string base = UpdateDownloadBase();  // the build's site here
    struct Case {
        const char* what;
        std::string line;
        std::string lang;
        bool baseUsed;
    };
    const std::vector<Case> cases = {
        {"empty", "", "bra", false},
        {"configured base", "BRA," + base, "bra", true},
        {"without the final slash", "BRA," + base.substr(0, base.size() - 1), "bra", true},
        {"host in capitals", "BRA,HTTPS://VANTREL.EXAMPLE.ORG/download/", "bra", true},
        {"path in capitals", "BRA,https://vantrel.example.org/DOWNLOAD/", "bra", false},
        {"another host", "BRA,https://other.example/download/", "bra", false},
        {"plain http", "BRA,http://vantrel.example.org/download/", "bra", false},
        {"a longer host", "BRA,https://vantrel.example.org.evil.example/download/", "bra", false},
        {"user part", "BRA,https://vantrel.example.org@evil.example/download/", "bra", false},
        {"code and separator only", "BRA,", "bra", false},
        {"leading blanks", "  BRA," + base, "bra", false},
        {"5000 characters", "BRA," + base + std::string(5000, 'x'), "bra", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UpdaterCommandLine cl = ReadUpdaterCommandLine(c.line);
        EXPECT_EQ(cl.langCode, c.lang);
        EXPECT_EQ(IsConfiguredDownloadBase(cl.base), c.baseUsed);
    }
    EXPECT_EQ(DownloadAreaCaption(), "vantrel.example.org/download");
}

TEST(UpdaterCommandLine, WizardWithoutABaseWaitsForTheOption) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/nobase/";
    QDir().mkpath(QString::fromStdString(folder));
    Form1 w("BRA,https://other.example/download/", folder);
    bool ended = false;
    w.onEnd = [&] { ended = true; };
    EXPECT_TRUE(DownloadBase.empty());
    w.Command2_Click();
    EXPECT_EQ(UpdateStep, 1);
    EXPECT_TRUE(w.Label1->text().startsWith(QString::fromUtf8("Sescolha um endereço abaixo\npara baixar a atualização:")));
    EXPECT_FALSE(w.Command2->isEnabled());
    w.Command2_Click();  // disabled: nothing happens
    EXPECT_EQ(UpdateStep, 1);
    w.Option1[1]->click();
    EXPECT_EQ(DownloadBase, "vantrel.example.org/download");
    EXPECT_TRUE(w.Command2->isEnabled());
    // Back and forward: the option stays chosen and step 1 names it.
    w.Command1_Click();
    EXPECT_EQ(UpdateStep, 0);
    w.Command2_Click();
    EXPECT_TRUE(w.Label1->text().startsWith(QString::fromUtf8("Utilize\nvantrel.example.org/download\n ou sescolha")));
    // The close box does not start the main program.
    ScriptedUi().Clear();
    w.close();
    EXPECT_TRUE(ScriptedUi().prompts.empty());
    EXPECT_FALSE(ended);
    // "Cancelar" in step 0 starts it.
    Form1 w2("", folder);
    w2.onEnd = [&] { ended = true; };
    EXPECT_EQ(w2.LangCode, "bra");
    w2.Command3_Click();
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(ScriptedUi().prompts[0].kind, "start");
    EXPECT_TRUE(ended);
}

TEST(UpdaterVersion, DigitsOfTheVersionText) {
    struct Case {
        const char* what;
        std::string text, digits;
    };
    const std::vector<Case> cases = {
        {"one line", "Version 11.6.7", "1167"},
        {"CR LF lines", "Vantrel\r\nVersion 11.6.7\r\n", "1167"},
        {"stops at the first empty line", "Version 11.6.7\r\n\r\nbuild 99", "1167"},
        {"further digits before it", "Version 11.6.7 build 42\n", "6742"},
        {"three digits", "1.6.7", ""},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VersionDigitsOf(c.text), c.digits);
    }
    EXPECT_EQ(VersionOfDigits("1167"), "11.6.7");
    EXPECT_EQ(UpdateArchiveName("1167", "bra"), "vnw1167bra.zip");
}

TEST(UpdaterVersion, ChecksumAndSignatureFromBytesWrittenByHand) {
    // SHA-256 of "abc" (FIPS 180-2, appendix B.1) and the RFC 8032 test 1 Ed25519 vector.
    const std::string dir = test::TempDir() + "/Área de Trabalho/vectors/";
    WriteFileBytes(dir + "abc", "abc");
    EXPECT_TRUE(ArchiveChecksumMatches(dir + "abc",
                                       "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD  abc\n"));
    EXPECT_FALSE(ArchiveChecksumMatches(dir + "abc",
                                        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ae"));
    WriteFileBytes(dir + "empty", std::string());
    const std::string pub = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
    const QByteArray sig = QByteArray::fromHex(
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595b"
        "be24655141438e7a100b");
    // Test 1 signs the empty message; an empty archive is refused before any check.
    EXPECT_FALSE(ArchiveSignatureMatches(dir + "empty", sig.toStdString(), pub));
    // Test 2: the one-byte message 0x72.
    WriteFileBytes(dir + "r", "\x72");
    const std::string pub2 = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
    const QByteArray sig2 = QByteArray::fromHex(
        "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb430"
        "2aeeb00d291612bb0c00");
    EXPECT_TRUE(ArchiveSignatureMatches(dir + "r", sig2.toStdString(), pub2));
    EXPECT_FALSE(ArchiveSignatureMatches(dir + "r", sig2.toStdString(), pub));
    std::string bent = sig2.toStdString();
    bent[10] ^= 1;
    EXPECT_FALSE(ArchiveSignatureMatches(dir + "r", bent, pub2));
    EXPECT_FALSE(ArchiveSignatureMatches(dir + "r", sig2.toStdString().substr(0, 63), pub2));
}
