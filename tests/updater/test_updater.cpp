// The updater: its command line, the version text, the HTTPS download of the download area's
// files, the checks of an archive, the installation as one step, and the wizard window.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QProcess>

#include <functional>
#include <memory>
#include <set>
#include <vector>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/vnwbra/startup.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/updatesite.h"
#include "internet/download.h"
#include "updater/Form1.h"
#include "updater/updateinstall.h"
#include "updater/updater.h"
#include "transferends.h"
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

// An HTTPS download area on loopback with version 11.6.8, its archive, the signed manifest, and
// a copy of a program folder (version 11.6.7) under an accented folder.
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
        SetUpdatePublicKeyForTests(key_.publicHex);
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
        Serve("Version 11.6.8\r\n", Good());
    }
    void TearDown() override {
        SetUpdatePublicKeyForTests("");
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
    // The manifest of an archive's bytes for a version and language.
    static std::string ManifestOf(const std::string& archive, const std::string& version = "11.6.8",
                                  const std::string& lang = "bra", const std::string& name = "vnw1168bra.zip") {
        return "VANTREL-UPDATE 1\nVERSION " + version + "\nLANG " + lang + "\nARCHIVE " + name + "\nSIZE " +
               std::to_string(archive.size()) + "\nSHA256 " + Sha256Hex(archive) + "\n";
    }
    // Puts version.html, the archive, its manifest and the manifest's signature into the download
    // area, for the digits of versionText's version (1168 unless told).
    void Serve(const std::string& versionText, const std::vector<updfix::Entry>& entries,
               const std::string& digits = "1168") {
        const std::string d = www_ + "/download/";
        QDir(QString::fromStdString(d)).removeRecursively();
        QDir().mkpath(QString::fromStdString(d));
        WriteFileBytes(d + "version.html", versionText);
        archive_ = Zip(entries);
        const std::string version = VersionOfDigits(digits);
        const std::string name = "vnw" + digits + "bra.zip";
        WriteFileBytes(d + name, archive_);
        SignManifest(ManifestOf(archive_, version, "bra", name), digits);
    }
    // Replaces the manifest (signed with the test's key unless another signature is given).
    void SignManifest(const std::string& manifest, const std::string& digits = "1168") {
        const std::string d = www_ + "/download/vnw" + digits + "bra.manifest";
        WriteFileBytes(d, manifest);
        WriteFileBytes(d + ".sig", updfix::Sign(key_, manifest));
    }
    std::string Area(const std::string& name) const { return www_ + "/download/" + name; }
    bool ArchiveLeft() const {
        for (const char* f : {"vnw1168bra.zip", "vnw1168bra.manifest", "vnw1168bra.manifest.sig"})
            if (QFileInfo::exists(QString::fromStdString(UpdaterTempPath() + f))) return true;
        return false;
    }
    // True when the program folder holds an installation's leftovers.
    bool StagingLeft() const {
        return !QDir(QString::fromStdString(folder_))
                    .entryList({".vnupdate-*"}, QDir::AllEntries | QDir::Hidden | QDir::System)
                    .isEmpty();
    }

    static inline test::LoopbackServer* server_ = nullptr;
    static inline std::string www_;
    static inline updfix::KeyPair key_;
    static inline bool up_ = false;
    std::string folder_;
    std::string archive_;
};

TEST_F(UpdaterInstall, InstallsAVerifiedArchiveKeepingExecuteBits) {
    const std::string outcome = RunUpdateInstall("bra", folder_);
    EXPECT_EQ(Utf8(outcome), "Atualização bem sucedida !\r\nVersão 11.6.8");
    EXPECT_EQ(ReadFileBytes(folder_ + "vnwbra"), "new main program");
    EXPECT_EQ(updfix::ModeOf(folder_ + "vnwbra"), 0755u);
    EXPECT_EQ(ReadFileBytes(folder_ + "colors.dat"), "new colours");  // folder names dropped
    EXPECT_EQ(updfix::ModeOf(folder_ + "colors.dat"), 0644u);
    EXPECT_EQ(updfix::ModeOf(folder_ + "setuid-tool"), 0755u);  // never set-id
    EXPECT_EQ(ReadFileBytes(folder_ + "keep.txt"), "not in the archive");
    EXPECT_FALSE(ArchiveLeft());
    // No staging folder is left behind, only the install's lock file.
    EXPECT_EQ(QDir(QString::fromStdString(folder_)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder_ + ".vnupdate.lock")));
}

TEST_F(UpdaterInstall, RefusedUpdatesLeaveTheProgramFolderByteForByte) {
    const std::string nothing = " — nada foi instalado";
    const std::string badSignature = "Assinatura inválida" + nothing;
    const std::string badManifest = "Manifesto da atualização ilegível" + nothing;
    const std::string mismatch = "Manifesto não corresponde à versão oferecida" + nothing;
    const std::string altered = "Arquivo baixado incompleto ou alterado" + nothing;
    const std::string damaged = "Arquivo de atualização danificado" + nothing;
    const std::string unsafe = "Arquivo de atualização com nome inseguro" + nothing;
    const std::string special = "Arquivo de atualização com entrada que não é arquivo nem pasta" + nothing;
    const std::string repeated = "Arquivo de atualização com nome repetido (a.dat)" + nothing;
    const updfix::KeyPair other = updfix::NewKeyPair();
    const std::string manifestPath = Area("vnw1168bra.manifest");
    auto reSign = [&](const std::string& bytes) {
        WriteFileBytes(Area("vnw1168bra.zip"), bytes);
        SignManifest(ManifestOf(bytes));
    };
    auto withEntry = [&](const std::string& name, unsigned type) {
        std::vector<updfix::Entry> e = Good();
        e.push_back({name, "/etc/passwd", 0777, type});
        Serve("Version 11.6.8", e);
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"signature by another key",
         [&] { WriteFileBytes(manifestPath + ".sig", updfix::Sign(other, ReadFileBytes(manifestPath))); }, badSignature},
        {"the archive's signature",
         [&] { WriteFileBytes(manifestPath + ".sig", updfix::Sign(key_, archive_)); }, badSignature},
        {"63-byte signature",
         [&] { WriteFileBytes(manifestPath + ".sig", updfix::Sign(key_, ReadFileBytes(manifestPath)).substr(0, 63)); },
         badSignature},
        {"65-byte signature",
         [&] { WriteFileBytes(manifestPath + ".sig", updfix::Sign(key_, ReadFileBytes(manifestPath)) + "x"); },
         badSignature},
        {"signature missing", [&] { QFile::remove(QString::fromStdString(manifestPath + ".sig")); }, badSignature},
        {"no key in the build", [&] { SetUpdatePublicKeyForTests("not a key"); }, badSignature},
        {"manifest changed after signing",
         [&] {
             std::string m = ReadFileBytes(manifestPath);
             m.replace(m.find("11.6.8"), 6, "11.6.9");
             WriteFileBytes(manifestPath, m);
         },
         badSignature},
        {"CR LF manifest",
         [&] {
             std::string m = ManifestOf(archive_), crlf;
             for (char c : m) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             SignManifest(crlf);
         },
         badManifest},
        {"repeated key", [&] { SignManifest(ManifestOf(archive_) + "VERSION 11.6.8\n"); }, badManifest},
        {"a key given twice in place of another",
         [&] {
             std::string m = ManifestOf(archive_);
             m.replace(m.find("LANG bra"), 8, "VERSION 11.6.8");
             SignManifest(m);
         },
         badManifest},
        {"SIZE given twice in place of SHA256",
         [&] {
             std::string m = ManifestOf(archive_);
             const size_t at = m.find("SHA256 ");
             m.replace(at, m.find('\n', at) - at, "SIZE " + std::to_string(archive_.size()));
             SignManifest(m);
         },
         badManifest},
        {"VERSION 11.6.8x",
         [&] {
             std::string m = ManifestOf(archive_);
             m.replace(m.find("11.6.8"), 6, "11.6.8x");
             SignManifest(m);
         },
         badManifest},
        {"SIZE beyond the archive cap",
         [&] {
             std::string m = ManifestOf(archive_);
             const size_t at = m.find("SIZE ") + 5;
             m.replace(at, m.find('\n', at) - at, "999999999999999");
             SignManifest(m);
         },
         badManifest},
        {"2 MB manifest", [&] { SignManifest(ManifestOf(archive_) + std::string(2 << 20, '#')); }, badManifest},
        {"11.6.5 named as 11.6.8",
         [&] { SignManifest(ManifestOf(archive_, "11.6.5", "bra", "vnw1168bra.zip")); }, mismatch},
        {"another language", [&] { SignManifest(ManifestOf(archive_, "11.6.8", "eng", "vnw1168bra.zip")); }, mismatch},
        {"another archive", [&] { SignManifest(ManifestOf(archive_, "11.6.8", "bra", "vnw1169bra.zip")); }, mismatch},
        {"digest of another archive",
         [&] { WriteFileBytes(Area("vnw1168bra.zip"), Zip({{"vnwbra", "evil", 0755}})); }, altered},
        {"archive over SIZE", [&] { WriteFileBytes(Area("vnw1168bra.zip"), archive_ + "tail"); }, altered},
        {"archive under SIZE", [&] { WriteFileBytes(Area("vnw1168bra.zip"), archive_.substr(0, 100)); }, altered},
        {"entry with ..",
         [&] { Serve("Version 11.6.8", {{"vnwbra", "evil", 0755}, {"../escape", "x", 0644}}); }, unsafe},
        {"absolute entry", [&] { Serve("Version 11.6.8", {{"/etc/evil", "x", 0644}}); }, unsafe},
        {"entry named like the journal", [&] { Serve("Version 11.6.8", {{".vnupdate-journal", "x", 0644}}); }, unsafe},
        {"entry named like the install's lock", [&] { Serve("Version 11.6.8", {{".vnupdate.lock", "x", 0644}}); }, unsafe},
        // Flat in the folder, the second would land over the first.
        {"a.dat and sub/a.dat",
         [&] { Serve("Version 11.6.8", {{"vnwbra", "new", 0755}, {"a.dat", "first", 0644}, {"sub/a.dat", "second", 0644}}); },
         repeated},
        {"sub/a.dat and a.dat",
         [&] { Serve("Version 11.6.8", {{"sub/a.dat", "first", 0644}, {"vnwbra", "new", 0755}, {"a.dat", "second", 0644}}); },
         repeated},
        {"a.dat in two folders",
         [&] { Serve("Version 11.6.8", {{"one/a.dat", "first", 0644}, {"two/a.dat", "second", 0644}}); }, repeated},
        {"link entry", [&] { withEntry("passwd", S_IFLNK); }, special},
        {"FIFO entry", [&] { withEntry("pipe", S_IFIFO); }, special},
        {"device entry", [&] { withEntry("disk", S_IFCHR); }, special},
        {"not a zip (signed)", [&] { reSign("this is no zip archive at all"); }, damaged},
        {"truncated (signed)", [&] { reSign(archive_.substr(0, archive_.size() / 2)); }, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve("Version 11.6.8", Good());
        SetUpdatePublicKeyForTests(key_.publicHex);
        c.prepare();
        const auto before = updfix::Snapshot(folder_);
        EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), c.text);
        EXPECT_EQ(updfix::Snapshot(folder_), before);
        EXPECT_FALSE(ArchiveLeft());
        EXPECT_FALSE(StagingLeft());
    }
}

TEST_F(UpdaterInstall, OnlyANewerVersionInstalls) {
    const std::string installed = "11.6.7";
    ASSERT_EQ(BuildVersionText(), installed);
    struct Case {
        std::string digits;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"1165", "Versão 11.6.5 não é mais nova que a instalada (11.6.7) — nada foi instalado"},
        {"1167", "Versão 11.6.7 não é mais nova que a instalada (11.6.7) — nada foi instalado"},
        {"1159", "Versão 11.5.9 não é mais nova que a instalada (11.6.7) — nada foi instalado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        Serve("Version " + VersionOfDigits(c.digits), Good(), c.digits);
        const auto before = updfix::Snapshot(folder_);
        EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), c.text);
        EXPECT_EQ(updfix::Snapshot(folder_), before);
        EXPECT_FALSE(StagingLeft());
    }
    Serve("Version 12.0.0", Good(), "1200");
    EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), "Atualização bem sucedida !\r\nVersão 12.0.0");
}

TEST_F(UpdaterInstall, ManifestSignedByOpensslWithTheMakersScript) {
    // The maker's side: an openssl-made key, scripts/sign-update, openssl's own verification.
    const QString dir = QString::fromStdString(test::TempDir() + "/Área de Trabalho/maker");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    auto run = [](const QString& program, const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return -1;
        if (out) *out = p.readAllStandardOutput();
        return p.exitCode();
    };
    ASSERT_EQ(run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", dir + "/key.pem"}), 0);
    QByteArray der;
    ASSERT_EQ(run("openssl", {"pkey", "-in", dir + "/key.pem", "-pubout", "-outform", "DER", "-out", dir + "/pub.der"}), 0);
    der = QByteArray::fromStdString(ReadFileBytes((dir + "/pub.der").toStdString()));
    ASSERT_EQ(der.size(), 44);
    const std::string pub = der.right(32).toHex().toStdString();
    Serve("Version 11.6.8", Good());
    const QString archive = dir + "/vnw1168bra.zip";
    ASSERT_TRUE(WriteFileBytes(archive.toStdString(), archive_));
    const QString script = QString(::vantrel::testpaths::SourceDir()) + "/scripts/sign-update";
    ASSERT_EQ(run("sh", {script, archive, "11.6.8", "bra", dir + "/key.pem"}), 0);
    const std::string manifest = ReadFileBytes((dir + "/vnw1168bra.manifest").toStdString());
    EXPECT_EQ(manifest, ManifestOf(archive_));
    EXPECT_EQ(run("openssl", {"pkeyutl", "-verify", "-rawin", "-pubin", "-keyform", "DER", "-inkey", dir + "/pub.der",
                              "-in", dir + "/vnw1168bra.manifest", "-sigfile", dir + "/vnw1168bra.manifest.sig"}),
              0);
    WriteFileBytes(Area("vnw1168bra.manifest"), manifest);
    WriteFileBytes(Area("vnw1168bra.manifest.sig"), ReadFileBytes((dir + "/vnw1168bra.manifest.sig").toStdString()));
    // Under the test's own key the maker's signature is refused; under the maker's key it installs.
    const auto before = updfix::Snapshot(folder_);
    EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), "Assinatura inválida — nada foi instalado");
    EXPECT_EQ(updfix::Snapshot(folder_), before);
    SetUpdatePublicKeyForTests(pub);
    EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), "Atualização bem sucedida !\r\nVersão 11.6.8");
    EXPECT_EQ(ReadFileBytes(folder_ + "vnwbra"), "new main program");
}

TEST_F(UpdaterInstall, AKeyOnlyInTheSettingsOrTheEnvironmentIsNotBelieved) {
    // The seam unused: only the build's key counts, whatever the settings and the environment say.
    SetUpdatePublicKeyForTests("");
    ASSERT_NE(UpdatePublicKeyHex(), key_.publicHex);
    SaveSystemSettingValue("UpdatePublicKey", key_.publicHex);
    const std::string programFolder = ProgramFolder();
    WriteFileBytes(programFolder + "vnw.ini", "UpdatePublicKey\t" + key_.publicHex);
    SaveSettingValue("UpdatePublicKey", key_.publicHex);
    qputenv("VANTREL_UPDATE_PUBLIC_KEY", QByteArray::fromStdString(key_.publicHex));
    qputenv("UpdatePublicKey", QByteArray::fromStdString(key_.publicHex));
    const auto before = updfix::Snapshot(folder_);
    const std::string outcome = Utf8(RunUpdateInstall("bra", folder_));
    qunsetenv("VANTREL_UPDATE_PUBLIC_KEY");
    qunsetenv("UpdatePublicKey");
    QFile::remove(QString::fromStdString(programFolder + "vnw.ini"));
    SaveSystemSettingValue("UpdatePublicKey", "");
    EXPECT_EQ(outcome, "Assinatura inválida — nada foi instalado");
    EXPECT_EQ(updfix::Snapshot(folder_), before);
}

TEST_F(UpdaterInstall, ASecondMoveThatFailsPutsTheOldFilesBack) {
    // "a" is moved first; "b" finds something in its way that is not the program's: "a" is old
    // again, byte for byte, and what stood at "b" is left as it was (never removed, never opened).
    struct Case {
        const char* what;
        std::function<void(const std::string& b)> obstacle;
    } cases[] = {
        {"a folder holding a file of the user's",
         [](const std::string& b) {
             QDir().mkpath(QString::fromStdString(b));
             WriteFileBytes(b + "/inside", "the user's");
         }},
        {"a dangling link", [](const std::string& b) { ASSERT_EQ(::symlink("no-such-file", b.c_str()), 0); }},
        {"a FIFO", [](const std::string& b) { ASSERT_EQ(::mkfifo(b.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(QString::fromStdString(folder_)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder_));
        WriteFileBytes(folder_ + "a", "old a");
        c.obstacle(folder_ + "b");
        Serve("Version 11.6.8", {{"a", "new a", 0644}, {"b", "new b", 0644}});
        const auto before = updfix::Snapshot(folder_);
        const std::string outcome = Utf8(RunUpdateInstall("bra", folder_));
        EXPECT_EQ(outcome.rfind("Falha na instalação", 0), 0u) << outcome;
        EXPECT_NE(outcome.find("os arquivos antigos foram mantidos"), std::string::npos);
        EXPECT_EQ(ReadFileBytes(folder_ + "a"), "old a");
        EXPECT_EQ(updfix::Snapshot(folder_), before);
        EXPECT_FALSE(StagingLeft());
    }
}

TEST_F(UpdaterInstall, AFullDiskInstallsNothing) {
    Serve("Version 11.6.8", {{"vnwbra", Noise(600 * 1024, 4), 0755}, {"colors.dat", "new colours", 0644}});
    const std::string archive = test::TempDir() + "/full-disk.zip";
    WriteFileBytes(archive, archive_);
    const std::string disk = folder_ + "disk/";
    QDir().mkpath(QString::fromStdString(disk));
    const test::ChildOutcome out = test::OnSmallFileSystem(disk.substr(0, disk.size() - 1), 256, [&] {
        WriteFileBytes(disk + "vnwbra", "old main program");
        WriteFileBytes(disk + "colors.dat", "old colours");
        const auto before = updfix::Snapshot(disk);
        const UpdateOutcome o = InstallArchive(archive, disk);
        std::string said = Utf8(UpdateOutcomeText(o));
        if (updfix::Snapshot(disk) != before) said += " | folder changed";
        if (!QDir(QString::fromStdString(disk)).entryList({".vnupdate-*"}, QDir::AllEntries | QDir::Hidden).isEmpty())
            said += " | staging left";
        return test::ChildOutcome{0, said};
    });
    if (out.code == test::kNoSmallFileSystem) GTEST_SKIP() << "no small file system here: " << out.said;
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.said, "Disco cheio — nada foi instalado");
}

TEST_F(UpdaterInstall, VersionTextAndConnectionFailures) {
    const std::string noVersion = "Nenhuma versão em version.html — nada foi instalado";
    const std::string connection = "Falha na conexão à internet...\r\n127.0.0.1";
    struct Case {
        const char* what;
        std::string version;  // "" = no version.html
        std::string text;     // the outcome, or its beginning for a connection failure
    };
    const std::vector<Case> cases = {
        {"three digits", "Version 1.6.7", noVersion},
        {"no digits", "Version", noVersion},
        {"digits after the first empty line only", "Version\r\n\r\n11.6.8", noVersion},
        {"ten megabytes", std::string(10 << 20, '7'), connection + ": arquivo maior que o permitido"},
        {"missing", "", connection + " respondeu 404"},
        // More digits than the file names take would fetch another version's files (9968).
        {"five-digit major", "Version 99999.6.8\r\n",
         "Versão de version.html não cabe nos nomes dos arquivos de atualização: \"Version 99999.6.8\" — nada foi "
         "instalado"},
        {"a build number after", "Version 11.6.8 (build 7)",
         "Versão de version.html não cabe nos nomes dos arquivos de atualização: \"Version 11.6.8 (build 7)\" — nada "
         "foi instalado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.version, Good());
        if (c.version.empty()) QFile::remove(QString::fromStdString(Area("version.html")));
        const auto before = updfix::Snapshot(folder_);
        EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), c.text);
        EXPECT_EQ(updfix::Snapshot(folder_), before);
    }
    // A version whose manifest is not there.
    Serve("Version 11.6.9", Good());
    const auto before = updfix::Snapshot(folder_);
    EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), connection + " respondeu 404");
    EXPECT_EQ(updfix::Snapshot(folder_), before);
}

// The updater names why a connection failed as the main program does, each cause its own.
TEST_F(UpdaterInstall, EachConnectionFailureNamesItsCause) {
    const std::string other = test::TempDir() + "/updater-other-authority";
    ASSERT_TRUE(updfix::MakeAuthority(other));
    const std::string trusted = test::TempDir() + "/authority/cert.pem";
    struct Case {
        const char* what;
        std::string base, authority, text;
    };
    const std::string port = std::to_string(server_->Port());
    const std::vector<Case> cases = {
        {"refused port", "https://127.0.0.1:1/download/", trusted, "conexão recusada por 127.0.0.1"},
        {"unknown host", "https://update.invalid:" + port + "/download/", trusted,
         "servidor não encontrado: update.invalid"},
        {"untrusted certificate", "https://127.0.0.1:" + port + "/download/", other + "/cert.pem",
         "certificado do servidor não confiável: 127.0.0.1"},
        {"closed without an answer", "https://127.0.0.1:" + port + "/hangup/download/", trusted,
         "nada recebido de 127.0.0.1"},
        {"503", "https://127.0.0.1:" + port + "/status/503/download/", trusted, "127.0.0.1 respondeu 503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadBase = c.base;
        SetFetchAuthorityFile(c.authority);
        const auto before = updfix::Snapshot(folder_);
        EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), "Falha na conexão à internet...\r\n" + c.text);
        EXPECT_EQ(Utf8(LastUpdateFetchFailure()), c.text);
        EXPECT_EQ(updfix::Snapshot(folder_), before);
    }
    SetFetchAuthorityFile(trusted);
    // A proxy that refuses the tunnel (it cannot reach the port asked), and one that is not there.
    test::LoopbackServer proxy;
    ASSERT_TRUE(proxy.Start(test::PythonWith(""), {"connect", QString::fromStdString(test::TempDir() + "/refusing.log")}));
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    SetFetchProxy(proxyAddress);
    DownloadBase = "https://update.invalid:1/download/";
    EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), "Falha na conexão à internet...\r\no proxy " + proxyAddress +
                                                          " recusou a conexão a update.invalid (502)");
    proxy.Stop();
    EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)),
              "Falha na conexão à internet...\r\nconexão recusada pelo proxy " + proxyAddress);
    SetFetchProxy("");
}

// A file that arrives whole but cannot be saved here (the temporary folder removed or full) is
// this computer's failure, named with the file and the system's reason as the main program's
// downloads name it, never a cut transfer.
TEST_F(UpdaterInstall, AFileThatCannotBeSavedHereIsNamedWithItsReason) {
    const std::string gone = test::TempDir() + "/Área de Trabalho/removida/";
    QDir(QString::fromStdString(gone)).removeRecursively();
    const std::string local = gone + "version.html";
    WriteFileBytes(www_ + "/download/version.html", "Version 11.6.8");
    EXPECT_EQ(DownloadUpdateFile("version.html", local), 0);
    const std::string told = Utf8(LastUpdateFetchFailure());
    EXPECT_EQ(told.rfind("Impossível gravar " + Utf8(PathShown(local)) + ": ", 0), 0u) << told;
    EXPECT_EQ(told.find("cortada"), std::string::npos) << told;
    EXPECT_GT(told.size(), ("Impossível gravar " + Utf8(PathShown(local)) + ": ").size()) << "the system's reason";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(local)));
}

TEST_F(UpdaterInstall, BehindAConnectProxyHandedOverOrFromTheEnvironment) {
    const std::string log = test::TempDir() + "/updater-proxy.log";
    QFile::remove(QString::fromStdString(log));
    test::LoopbackServer proxy;
    ASSERT_TRUE(proxy.Start(test::PythonWith(""), {"connect", QString::fromStdString(log)}));
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    // The site under a name no resolver knows: only the tunnel reaches it.
    DownloadBase = "https://update.invalid:" + std::to_string(server_->Port()) + "/download/";
    const std::string tunnel = "CONNECT update.invalid:" + std::to_string(server_->Port());
    struct Case {
        const char* what;
        std::string handedOver, environment;
    };
    const std::vector<Case> cases = {{"handed over", proxyAddress, ""}, {"from the environment", "", proxyAddress}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        DownloadBase = "https://update.invalid:" + std::to_string(server_->Port()) + "/download/";
        QFile::remove(QString::fromStdString(log));
        SetFetchProxy(c.handedOver);
        if (!c.environment.empty()) qputenv("https_proxy", QByteArray::fromStdString("http://" + c.environment));
        const std::string outcome = Utf8(RunUpdateInstall("bra", folder_));
        qunsetenv("https_proxy");
        SetFetchProxy("");
        EXPECT_EQ(outcome, "Atualização bem sucedida !\r\nVersão 11.6.8");
        EXPECT_EQ(ReadFileBytes(folder_ + "vnwbra"), "new main program");
        const std::string logged = ReadFileBytes(log);
        EXPECT_NE(logged.find(tunnel), std::string::npos) << logged;
    }
    // The proxy stopped: the connection failure names the host.
    proxy.Stop();
    SetUp();
    DownloadBase = "https://update.invalid:" + std::to_string(server_->Port()) + "/download/";
    SetFetchProxy(proxyAddress);
    const auto before = updfix::Snapshot(folder_);
    const std::string outcome = Utf8(RunUpdateInstall("bra", folder_));
    SetFetchProxy("");
    EXPECT_EQ(outcome, "Falha na conexão à internet...\r\nconexão recusada pelo proxy " + proxyAddress);
    EXPECT_EQ(updfix::Snapshot(folder_), before);
    // Handed over with a user name and a password that holds "@": named by its host alone.
    SetUp();
    DownloadBase = "https://update.invalid:" + std::to_string(server_->Port()) + "/download/";
    SetFetchProxy("user:p@ss@" + proxyAddress);
    const std::string named = Utf8(RunUpdateInstall("bra", folder_));
    SetFetchProxy("");
    EXPECT_EQ(named.find("p@ss"), std::string::npos) << named;
    EXPECT_EQ(named.find("ss@"), std::string::npos) << named;
    EXPECT_EQ(named.find("user"), std::string::npos) << named;
    EXPECT_NE(named.find(proxyAddress), std::string::npos) << named;
}

TEST_F(UpdaterInstall, ReadOnlyProgramFolderChangesNothing) {
    const auto before = updfix::Snapshot(folder_);
    {
        test::ReadOnlyFolder ro(folder_.substr(0, folder_.size() - 1));
        if (!ro.Binds()) GTEST_SKIP() << "mode bits do not bind here";
        EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)),
                  "Pasta do programa sem permissão de gravação — nada foi instalado");
    }
    EXPECT_EQ(updfix::Snapshot(folder_), before);
    EXPECT_FALSE(StagingLeft());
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
    ASSERT_GE(shown.size(), 7u);  // the name at the start, then every block (each a second later)
    EXPECT_EQ(shown.front(), "b1536\r\n0 k");
    EXPECT_EQ(shown.back(), "b1536\r\n2 k");
    EXPECT_EQ(DownloadState, 0);

    // Within one second only the start is shown.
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
    const std::string cancelled = "Cancelado pelo usuário — nada foi instalado";
    Serve("Version 11.6.8", {{"vnwbra", Noise(400 * 1024, 9), 0755}});
    const auto before = updfix::Snapshot(folder_);
    for (const char* file : {"vnw1168bra.zip\r\n", "version.html\r\n", "vnw1168bra.manifest\r\n"}) {
        SCOPED_TRACE(file);
        SetUpdateProgressDisplay([file](const std::string& t) {
            if (t.rfind(file, 0) == 0) DownloadState = 2;
        });
        EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), cancelled);
        EXPECT_FALSE(ArchiveLeft());
        EXPECT_EQ(updfix::Snapshot(folder_), before);
    }
}

TEST_F(UpdaterInstall, ATrickledArchiveIsNamedAndFollowedWhileNothingArrives) {
    Serve("Version 11.6.8", Good());
    WriteFileBytes(Area("vnw1168bra.zip.trickle"), "");  // the server sends a byte every half second
    std::vector<std::string> shown;
    SetUpdateProgressDisplay([&](const std::string& t) {
        if (t.rfind("vnw1168bra.zip\r\n", 0) != 0) return;
        shown.push_back(t);
        if (shown.size() == 3) DownloadState = 2;
    });
    EXPECT_EQ(Utf8(RunUpdateInstall("bra", folder_)), "Cancelado pelo usuário — nada foi instalado");
    // Named as it starts, then refreshed each second although no block of 256 bytes came.
    ASSERT_EQ(shown.size(), 3u);
    for (const std::string& t : shown) EXPECT_EQ(t, "vnw1168bra.zip\r\n0 k");
    EXPECT_FALSE(ArchiveLeft());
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
    EXPECT_EQ(w.Label1->text(), QString::fromUtf8("Utilize\n") + QString::fromStdString(UpdateDownloadBase()) +
                                    QString::fromUtf8("\n ou escolha um endereço abaixo\npara baixar a atualização:"));
    EXPECT_TRUE(w.Command1->isEnabled());
    const QImage s1 = test::GrabAndSave(w, "updater_step1.png");
    ASSERT_FALSE(s1.isNull());
    EXPECT_NE(s0, s1);  // the option frame and the new text show
    w.Command2->click();
    EXPECT_EQ(UpdateStep, 2);
    EXPECT_EQ(w.Label1->text(), QString::fromUtf8("Atualização bem sucedida !\nVersão 11.6.8"));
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
    Serve("Version 11.6.8", {{"vnwbra", Noise(400 * 1024, 5), 0755}});
    const auto before = updfix::Snapshot(folder_);
    Form1 w("BRA," + UpdateDownloadBase(), folder_);
    bool ended = false;
    w.onEnd = [&] { ended = true; };
    ScriptedUi().yieldAction = [&] {
        if (DownloadState == 1 && w.Label1->text().startsWith("vnw1168bra.zip")) w.Command3->click();
    };
    w.Command2_Click();
    w.Command2_Click();
    ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(w.Label1->text(), QString::fromUtf8("Cancelado pelo usuário — nada foi instalado"));
    EXPECT_FALSE(ended);  // the click during the download only cancelled it
    EXPECT_TRUE(ScriptedUi().prompts.empty());
    EXPECT_FALSE(ArchiveLeft());
    EXPECT_EQ(updfix::Snapshot(folder_), before);
}

TEST_F(UpdaterInstall, WizardShowsEachRefusalInItsOwnWords) {
    struct Case {
        const char* png;
        std::function<void()> prepare;
        const char* text;
    };
    const updfix::KeyPair other = updfix::NewKeyPair();
    const std::vector<Case> cases = {
        {"updater_refused_signature.png",
         [&] {
             const std::string m = ReadFileBytes(Area("vnw1168bra.manifest"));
             WriteFileBytes(Area("vnw1168bra.manifest.sig"), updfix::Sign(other, m));
         },
         "Assinatura inválida — nada foi instalado"},
        {"updater_refused_version.png", [&] { Serve("Version 11.6.5", Good(), "1165"); },
         "Versão 11.6.5 não é mais nova que a instalada (11.6.7) — nada foi instalado"},
        {"updater_refused_link.png",
         [&] {
             std::vector<updfix::Entry> e = Good();
             e.push_back({"passwd", "/etc/passwd", 0777, S_IFLNK});
             Serve("Version 11.6.8", e);
         },
         "Arquivo de atualização com entrada que não é arquivo nem pasta — nada foi instalado"},
    };
    QImage first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        Serve("Version 11.6.8", Good());
        c.prepare();
        const auto before = updfix::Snapshot(folder_);
        Form1 w("BRA," + UpdateDownloadBase(), folder_);
        w.show();
        w.Command2_Click();
        w.Command2_Click();
        EXPECT_EQ(w.Label1->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(w.Command3->text(), QString::fromUtf8("Terminar"));
        const QImage shot = test::GrabAndSave(w, c.png);
        ASSERT_FALSE(shot.isNull());
        // The whole text shows: the label's wrapped text fits its height.
        EXPECT_LE(w.Label1->heightForWidth(w.Label1->width()), w.Label1->height());
        if (first.isNull()) first = shot;
        else EXPECT_NE(shot, first);
        EXPECT_EQ(updfix::Snapshot(folder_), before);
    }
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
    // The proxy handed over is no part of the command line.
    const UpdaterArguments a = ReadUpdaterArguments({"BRA," + base, "--proxy=127.0.0.1:3128"});
    EXPECT_EQ(a.commandLine, "BRA," + base);
    EXPECT_EQ(a.proxy, "127.0.0.1:3128");
    EXPECT_TRUE(IsConfiguredDownloadBase(ReadUpdaterCommandLine(a.commandLine).base));
    const UpdaterArguments none = ReadUpdaterArguments({"BRA,", "x"});
    EXPECT_EQ(none.commandLine, "BRA, x");
    EXPECT_TRUE(none.proxy.empty());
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
    EXPECT_EQ(w.Label1->text(), QString::fromUtf8("Escolha um endereço abaixo\npara baixar a atualização:"));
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
    EXPECT_TRUE(w.Label1->text().startsWith(QString::fromUtf8("Utilize\nvantrel.example.org/download\n ou escolha")));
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

// An installation killed after each of its file operations in turn, then its recovery killed
// likewise: every file holds its old or its new bytes at every instant, and after the next start
// the folder is one version with no ".vnupdate-*" left, and its main program runs.
class UpdaterCrash : public ::testing::Test {
protected:
    void SetUp() override {
        child_ = QString(VANTREL_BIN_DIR) + "/update_install_child";
        if (!QFileInfo(child_).isExecutable()) GTEST_SKIP() << "no update_install_child";
        root_ = test::TempDir() + "/Área de Trabalho/crash/";
        QDir(QString::fromStdString(root_)).removeRecursively();
        QDir().mkpath(QString::fromStdString(root_));
        archive_ = root_ + "vnw1168bra.zip";
        WriteFileBytes(archive_, updfix::ZipOf({{"vnwbra", "#!/bin/sh\necho new\n", 0755},
                                                {"colors.dat", "new colours", 0644},
                                                {"added.dat", "new file", 0644}},
                                               root_ + "scratch.zip"));
    }
    // A program folder of the old version.
    void OldFolder(const std::string& folder) {
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));
        WriteFileBytes(folder + "vnwbra", "#!/bin/sh\necho old\n");
        QFile::setPermissions(QString::fromStdString(folder + "vnwbra"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteFileBytes(folder + "colors.dat", "old colours");
        WriteFileBytes(folder + "keep.txt", "the user's");
    }
    // Runs the child; true when it was killed at its step.
    bool Killed(const QStringList& args, int* code = nullptr) {
        QProcess p;
        p.start(child_, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        if (code) *code = p.exitCode();
        return p.exitStatus() == QProcess::CrashExit;
    }
    // "old", "new" or "mixed: ..." for the files of the two versions; every file is whole. Something
    // that is no regular file at the added file's name (an obstacle of the user's) counts as no
    // added file and is never opened.
    std::string Version(const std::string& folder) {
        const std::string main = ReadFileBytes(folder + "vnwbra"), colours = ReadFileBytes(folder + "colors.dat");
        struct stat st{};
        const bool added = ::lstat((folder + addedName_).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        EXPECT_EQ(ReadFileBytes(folder + "keep.txt"), "the user's");
        EXPECT_TRUE(main == "#!/bin/sh\necho old\n" || main == "#!/bin/sh\necho new\n") << main;
        EXPECT_TRUE(colours == "old colours" || colours == "new colours") << colours;
        if (added) {
            EXPECT_EQ(ReadFileBytes(folder + addedName_), "new file");
        }
        if (main.find("old") != std::string::npos && colours == "old colours" && !added) return "old";
        if (main.find("new") != std::string::npos && colours == "new colours" && added) return "new";
        return "mixed: " + main + "/" + colours + "/" + (added ? "added" : "-");
    }
    bool Leftovers(const std::string& folder) {
        return !QDir(QString::fromStdString(folder))
                    .entryList({".vnupdate-*"}, QDir::AllEntries | QDir::Hidden | QDir::System)
                    .isEmpty();
    }
    // An archive whose added file sorts after the others: the installation meets it last.
    void AddedLast() {
        addedName_ = "zz-added.dat";
        archive_ = root_ + "vnw1168bra-last.zip";
        WriteFileBytes(archive_, updfix::ZipOf({{"vnwbra", "#!/bin/sh\necho new\n", 0755},
                                                {"colors.dat", "new colours", 0644},
                                                {addedName_, "new file", 0644}},
                                               root_ + "scratch.zip"));
    }
    QString child_;
    std::string root_, archive_;
    std::string addedName_ = "added.dat";  // the file the update adds
};

TEST_F(UpdaterCrash, KilledAfterEachFileOperationTheNextStartLeavesOneVersion) {
    const std::string folder = root_ + "program/";
    std::set<std::string> outcomes;
    int installSteps = 0;
    for (int k = 1; k < 60; ++k) {
        SCOPED_TRACE("install killed at step " + std::to_string(k));
        OldFolder(folder);
        int code = -1;
        if (!Killed({"install", QString::fromStdString(archive_), QString::fromStdString(folder), QString::number(k)},
                    &code)) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(Version(folder), "new");
            EXPECT_FALSE(Leftovers(folder));
            installSteps = k - 1;
            break;
        }
        Version(folder);  // whole files, whatever the version
        // The next start recovers, itself killed after each of its operations in turn.
        for (int j = 1; j < 60; ++j) {
            SCOPED_TRACE("recovery killed at step " + std::to_string(j));
            if (!Killed({"recover", QString::fromStdString(folder), QString::number(j)}, &code)) {
                EXPECT_EQ(code, 0);
                break;
            }
            Version(folder);
        }
        const std::string v = Version(folder);
        EXPECT_TRUE(v == "old" || v == "new") << v;
        EXPECT_FALSE(Leftovers(folder));
        outcomes.insert(v);
        QProcess run;
        run.start(QString::fromStdString(folder + "vnwbra"), {});
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.readAllStandardOutput().trimmed().toStdString(), v);
    }
    // Staging, journal, a backup and a move for each of the three files, the journal's and the
    // staging's removal: every one of them was a kill point.
    EXPECT_GE(installSteps, 8);
    EXPECT_EQ(outcomes, (std::set<std::string>{"old", "new"}));  // before the journal, and after it
}

// Something of the user's at the name of a file the update adds: a FIFO there before the
// installation makes it fail and roll back; a FIFO or a folder put there after a kill makes the
// next start's recovery roll back rather than forward. Killed after each step, the installation
// and then its recovery, the folder always ends old, with the obstacle as it was. A FIFO that is
// gone after the kill leaves a roll-back's journal whose staged files are whole: it is still
// rolled back, never forward.
TEST_F(UpdaterCrash, AnObstacleAtANewNameAlwaysEndsInTheOldVersion) {
    AddedLast();
    const std::string folder = root_ + "obstacle/";
    const std::string added = folder + addedName_;
    const auto fifo = [&] { ASSERT_EQ(::mkfifo(added.c_str(), 0644), 0); };
    const auto isFifo = [&] {
        struct stat st{};
        return ::lstat(added.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    };
    enum When { BeforeInstall, AfterKill, BeforeAndGoneAfterKill };
    struct Case {
        const char* what;
        When when;  // when the obstacle is put at added.dat
        std::function<void()> place;
        std::function<bool()> leftAsItWas;
    } cases[] = {
        {"a FIFO before the installation", BeforeInstall, fifo, isFifo},
        {"a FIFO after the kill", AfterKill, fifo, isFifo},
        {"a folder after the kill", AfterKill, [&] { QDir().mkpath(QString::fromStdString(added)); },
         [&] { return QFileInfo(QString::fromStdString(added)).isDir(); }},
        {"a FIFO before the installation, gone after the kill", BeforeAndGoneAfterKill, fifo,
         [&] { return !QFileInfo::exists(QString::fromStdString(added)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int journalsMet = 0, rollBacksMet = 0;
        for (int k = 1; k < 60; ++k) {
            SCOPED_TRACE("install killed at step " + std::to_string(k));
            OldFolder(folder);
            if (c.when != AfterKill) c.place();
            int code = -1;
            const bool killed =
                Killed({"install", QString::fromStdString(archive_), QString::fromStdString(folder), QString::number(k)},
                       &code);
            if (!killed) {
                if (c.when == AfterKill) break;  // the installation ran to its end
                EXPECT_EQ(code, 1) << "the installation fails";
                EXPECT_EQ(Version(folder), "old");
                EXPECT_FALSE(Leftovers(folder));
                EXPECT_TRUE(isFifo());
                break;
            }
            if (c.when == AfterKill) {
                if (QFileInfo::exists(QString::fromStdString(added))) continue;  // moved in: no room for it
                c.place();
            }
            // Once the FIFO is gone an installation killed before its failure can be finished: only
            // a journal of the roll-back must end old.
            std::string expected = "old";
            const std::string journal = ReadFileBytes(folder + ".vnupdate-journal");
            if (c.when == BeforeAndGoneAfterKill) {
                QFile::remove(QString::fromStdString(added));
                if (journal.find("PHASE install") != std::string::npos) expected = "new";
                rollBacksMet += journal.find("PHASE rollback") != std::string::npos;
            }
            journalsMet += !journal.empty();
            for (int j = 1; j < 60; ++j) {
                SCOPED_TRACE("recovery killed at step " + std::to_string(j));
                if (!Killed({"recover", QString::fromStdString(folder), QString::number(j)}, &code)) {
                    EXPECT_EQ(code, 0);
                    break;
                }
                Version(folder);
            }
            EXPECT_EQ(Version(folder), expected);
            EXPECT_FALSE(Leftovers(folder));
            if (expected == "old") {
                EXPECT_TRUE(c.leftAsItWas()) << "the obstacle is left as it was";
            }
        }
        EXPECT_GE(journalsMet, 3) << "recoveries that met a journal";
        if (c.when == BeforeAndGoneAfterKill) {
            EXPECT_GE(rollBacksMet, 2) << "recoveries that met a roll-back's journal";
        }
        QDir(QString::fromStdString(added)).removeRecursively();
        QFile::remove(QString::fromStdString(added));
    }
}

// A roll-back that cannot put a file back (its backup spoilt while the roll-back runs) keeps the
// journal and the staging folder with the other backups: the next start, once the backup is
// whole again, puts the folder back to the old version.
TEST_F(UpdaterCrash, ARollBackThatCannotFinishKeepsItsJournal) {
    AddedLast();
    const std::string folder = root_ + "spoilt/";
    OldFolder(folder);
    ASSERT_EQ(::mkfifo((folder + addedName_).c_str(), 0644), 0);  // the installation fails there
    int journals = 0;
    std::string spoilt;
    SetInstallStepProbe([&](const char* step) {
        if (std::string(step) != "journal" || ++journals != 2) return;
        // The roll-back's journal is written: spoil the backup it is about to restore.
        for (const QString& d : QDir(QString::fromStdString(folder)).entryList({".vnupdate-*"}, QDir::Dirs | QDir::Hidden)) {
            spoilt = folder + d.toStdString() + "/old/colors.dat";
            WriteFileBytes(spoilt, "spoilt");
        }
    });
    const bool installed = UnzipUpdate(archive_, folder);
    SetInstallStepProbe(nullptr);
    EXPECT_FALSE(installed);
    ASSERT_FALSE(spoilt.empty()) << "the roll-back began";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + ".vnupdate-journal"))) << "the journal is kept";
    EXPECT_EQ(ReadFileBytes(folder + "vnwbra"), "#!/bin/sh\necho old\n") << "what could be put back was";
    EXPECT_EQ(ReadFileBytes(folder + "colors.dat"), "new colours");
    EXPECT_FALSE(RecoverInterruptedUpdate(folder)) << "the backup is still spoilt: nothing guessed";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + ".vnupdate-journal")));
    WriteFileBytes(spoilt, "old colours");
    EXPECT_TRUE(RecoverInterruptedUpdate(folder));
    EXPECT_EQ(Version(folder), "old");
    EXPECT_FALSE(Leftovers(folder));
}

TEST_F(UpdaterCrash, ARecoveryNeverActsOnAJournalItCannotRead) {
    const std::string folder = root_ + "garbage/";
    const std::string good = std::string(64, 'a');
    struct Case {
        const char* what;
        std::string journal;
    };
    const std::vector<Case> cases = {
        {"garbage", "\x01\x02 not a journal at all"},
        {"cut before its end", "VANTREL-JOURNAL 1\nSTAGING .vnupdate-abc\nPHASE install\nFILE " + good + " - vnwbra\n"},
        {"staging outside the folder",
         "VANTREL-JOURNAL 1\nSTAGING ../elsewhere\nPHASE install\nFILE " + good + " - vnwbra\nEND\n"},
        {"a file in a subfolder",
         "VANTREL-JOURNAL 1\nSTAGING .vnupdate-abc\nPHASE install\nFILE " + good + " - ../vnwbra\nEND\n"},
        {"unknown phase", "VANTREL-JOURNAL 1\nSTAGING .vnupdate-abc\nPHASE later\nFILE " + good + " - x\nEND\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OldFolder(folder);
        QDir().mkpath(QString::fromStdString(folder + ".vnupdate-abc/new"));
        WriteFileBytes(folder + ".vnupdate-abc/new/vnwbra", "staged");
        WriteFileBytes(folder + ".vnupdate-journal", c.journal);
        const auto before = updfix::Snapshot(folder);
        // Nothing is guessed and nothing is thrown away: the folder stays as it is, and why is told.
        std::string why;
        EXPECT_FALSE(RecoverInterruptedUpdate(folder, &why));
        EXPECT_EQ(updfix::Snapshot(folder), before);
        // The staging folder holds no backup: that is said, never an empty list.
        EXPECT_NE(Utf8(why).find("Nada foi desfeito nem apagado.\r\nNenhuma cópia dos arquivos antigos foi encontrada."),
                  std::string::npos)
            << Utf8(why);
        EXPECT_TRUE(Leftovers(folder));
        EXPECT_EQ(Version(folder), "old");
    }
}

// An installation killed halfway (one file new, another still old), then its journal cut at each
// line, or in the middle of one, or overwritten with garbage: the recovery moves nothing, keeps the
// backups in old/ and says why; no installation goes on over it.
TEST_F(UpdaterCrash, AJournalCutAtEachLineOverAHalfDoneInstallKeepsTheBackupsAndTellsWhy) {
    const std::string folder = root_ + "cut journal/";
    int halfway = 0;
    for (int k = 1; k < 60 && !halfway; ++k) {
        OldFolder(folder);
        if (!Killed({"install", QString::fromStdString(archive_), QString::fromStdString(folder), QString::number(k)}))
            break;
        // Half done, with a backup made: one file new, another old, an old one kept in old/.
        const QStringList staging = QDir(QString::fromStdString(folder)).entryList({".vnupdate-??????"}, QDir::Dirs | QDir::Hidden);
        if (Version(folder).rfind("mixed", 0) == 0 && staging.size() == 1 &&
            !QDir(QString::fromStdString(folder) + staging[0] + "/old").entryList(QDir::Files).isEmpty())
            halfway = k;
    }
    ASSERT_GT(halfway, 0) << "no kill point left the folder half done";
    const std::string journal = ReadFileBytes(folder + ".vnupdate-journal");
    ASSERT_FALSE(journal.empty());
    std::vector<std::pair<std::string, std::string>> cuts;
    for (size_t at = 0; at < journal.size(); ++at) {
        if (journal[at] == '\n' && at + 1 < journal.size()) cuts.push_back({"cut after line ending at " + std::to_string(at), journal.substr(0, at + 1)});
    }
    for (size_t start = 0, end; (end = journal.find('\n', start)) != std::string::npos; start = end + 1)
        cuts.push_back({"cut inside the line at " + std::to_string(start), journal.substr(0, start + (end - start) / 2)});
    cuts.push_back({"garbage of the same length", std::string(journal.size(), '\x7f')});
    cuts.push_back({"empty", ""});
    for (const auto& [what, text] : cuts) {
        SCOPED_TRACE(what);
        OldFolder(folder);
        ASSERT_TRUE(Killed({"install", QString::fromStdString(archive_), QString::fromStdString(folder),
                            QString::number(halfway)}));
        ASSERT_EQ(Version(folder).rfind("mixed", 0), 0u);
        WriteFileBytes(folder + ".vnupdate-journal", text);
        const QStringList staging = QDir(QString::fromStdString(folder)).entryList({".vnupdate-??????"}, QDir::Dirs | QDir::Hidden);
        ASSERT_EQ(staging.size(), 1);
        const QString old = QString::fromStdString(folder) + staging[0] + "/old";
        ASSERT_FALSE(QDir(old).entryList(QDir::Files).isEmpty());
        const auto before = updfix::Snapshot(folder);
        std::string why;
        EXPECT_FALSE(RecoverInterruptedUpdate(folder, &why));
        EXPECT_EQ(updfix::Snapshot(folder), before);
        EXPECT_NE(Utf8(why).find(staging[0].toStdString()), std::string::npos) << Utf8(why);
        // An installation refuses to go on over it, and still changes nothing; what it says is
        // true of the folder: nothing was put back, nothing was installed.
        const UpdateOutcome refused = InstallArchive(archive_, folder);
        EXPECT_EQ(refused, UpdateOutcome::FolderNotRecovered);
        const std::string said = Utf8(UpdateOutcomeText(refused, why));
        EXPECT_EQ(said.find("foram mantidos"), std::string::npos) << said;
        EXPECT_NE(said.find("Nada foi instalado."), std::string::npos) << said;
        EXPECT_EQ(updfix::Snapshot(folder), before);
    }
}

namespace {

// The release's files put into folder (test::MakeProgramFolder: the programs linked, the data
// copied), so that the main program started from there takes folder as its program folder. Only
// the release's: what else lies in the build's program folder is no part of a user's.
bool LinkPrograms(const std::string& folder) {
    return test::MakeProgramFolder(folder) && QFileInfo(QString::fromStdString(folder + "vnwbra")).isExecutable();
}

struct StartOutcome {
    bool finished = false;
    int exitCode = -1;
    std::string err;
};

// Variables a run of the main program gets, with its own home, temporary, settings, data and
// cache folders; runtime: its own runtime folder (none when empty).
QProcessEnvironment JobEnvironment(const std::string& runtime, const std::string& installWait) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "VANTREL_THREADS", "VANTREL_RUN", "SLURM_JOB_ID",
                             "SLURM_ARRAY_JOB_ID"})
        env.remove(QString::fromUtf8(name));
    const QString home = QString::fromStdString(test::TempDir()) + "/casa da tarefa";
    for (const char* name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = home + (std::string(name) == "HOME" ? QString() : "/" + QString::fromUtf8(name).toLower());
        QDir().mkpath(folder);
        env.insert(QString::fromUtf8(name), folder);
    }
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VANTREL_INSTALL_WAIT", QString::fromStdString(installWait));
    if (runtime.empty()) {
        env.remove("XDG_RUNTIME_DIR");
    } else {
        QDir().mkpath(QString::fromStdString(runtime));
        QFile::setPermissions(QString::fromStdString(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    }
    return env;
}

StartOutcome Finished(QProcess& p) {
    StartOutcome o;
    o.finished = p.waitForFinished(60000);
    if (!o.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.err += p.readAllStandardError().toStdString();
    return o;
}

// The main program of folder run on a job file the way a scheduler starts it: offscreen, folders
// of its own, its own runtime folder (or none), ending at once when an installation holds the
// program folder.
StartOutcome RunJobFrom(const std::string& folder, const std::string& jobFile, const std::string& runtime) {
    QProcess p;
    p.setProcessEnvironment(JobEnvironment(runtime, "0"));
    p.start(QString::fromStdString(folder + "vnwbra"), {QString::fromStdString(jobFile)});
    return Finished(p);
}

// A job file of one polar job over a flat tile, its picture beside it.
struct OneJob {
    std::string folder, file, picture;
    explicit OneJob(const std::string& root) : folder(root + "tarefa/") {
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder));
        test::WriteFlatSrtm3Tile(folder + "S23W044.hgt", 300);
        file = folder + "tarefas.txt";
        picture = folder + "cobertura.png";
        const std::vector<std::string> fields = {picture, "100", "omni.ant", "0", "0", "30", "50", "2", "450", "-22.5",
                                                 "-43.5", "100", "5", "00C000", folder, "", "", "", "", "", "", "", "90",
                                                 "", ""};
        std::string line;
        for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
        WriteFileBytes(file, line + "\r\n");
    }
    // The job's files, blank-separated: none until it ran.
    QStringList MadeFiles() const {
        return QDir(QString::fromStdString(folder)).entryList({"cobertura.*", "tarefas.txt.run"}, QDir::Files);
    }
    std::string Made() const { return MadeFiles().join(" ").toStdString(); }
};

}  // namespace

// An installation paused after each of its file operations in turn while the main program is
// started from the same folder: a job run, once with a runtime folder of its own and once with
// none, and a desktop start. Each ends at once with the message that an update is running and an
// exit status of its own; neither computes (no job file, no window), and the folder (backups
// included) is left exactly as the installation has it, which then ends with the new version
// whole. A job run allowed to wait says so once, waits for the installation and then does its job
// in the new version, the folder still byte for byte what the installation left.
TEST_F(UpdaterCrash, AStartDuringEachStepOfAnInstallLeavesTheFolderToTheInstall) {
    const std::string folder = root_ + "programa em uso/";
    QDir(QString::fromStdString(folder)).removeRecursively();
    QDir().mkpath(QString::fromStdString(folder));
    if (!LinkPrograms(folder)) GTEST_SKIP() << "the programs could not be put into " << folder;
    const std::string archive = root_ + "vnw1168bra-dados.zip";
    WriteFileBytes(archive, updfix::ZipOf({{"vnw-teste-a.dat", "new a", 0644}, {"vnw-teste-b.dat", "new b", 0644}},
                                          root_ + "scratch.zip"));
    const OneJob job(root_);
    // A job run's standard error: the message alone, every line of it the program's own.
    const std::string running =
        "Vantrel: Uma atualização está em andamento em " + folder + "\nVantrel: A pasta do programa não foi mexida.\n";
    const auto startInstall = [&](QProcess& install, int k) {
        WriteFileBytes(folder + "vnw-teste-a.dat", "old a");
        QFile::remove(QString::fromStdString(folder + "vnw-teste-b.dat"));
        install.start(child_, {"pause", QString::fromStdString(archive), QString::fromStdString(folder), QString::number(k)});
        EXPECT_TRUE(install.waitForStarted(10000));
        // Either it pauses at step k, or it ended before.
        while (!install.canReadLine() && install.state() == QProcess::Running) install.waitForReadyRead(1000);
        return install.canReadLine() ? install.readLine().trimmed().toStdString() : std::string();
    };
    const auto endInstall = [&](QProcess& install) {
        install.write("go on\n");
        ASSERT_TRUE(install.waitForFinished(30000));
        EXPECT_EQ(install.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(install.exitCode(), 0);
        EXPECT_EQ(ReadFileBytes(folder + "vnw-teste-a.dat"), "new a");
        EXPECT_EQ(ReadFileBytes(folder + "vnw-teste-b.dat"), "new b");
        EXPECT_FALSE(Leftovers(folder));
    };
    int paused = 0;
    for (int k = 1; k < 40; ++k) {
        SCOPED_TRACE("paused at step " + std::to_string(k));
        QProcess install;
        const std::string step = startInstall(install, k);
        if (step.empty()) {
            ASSERT_TRUE(install.state() == QProcess::NotRunning || install.waitForFinished(30000));
            EXPECT_EQ(install.exitCode(), 0);
            break;
        }
        ++paused;
        SCOPED_TRACE(step);
        const auto before = updfix::Snapshot(folder);
        for (const std::string& runtime : {root_ + "outro runtime", std::string()}) {
            SCOPED_TRACE(runtime.empty() ? "no runtime folder" : "another runtime folder");
            const StartOutcome o = RunJobFrom(folder, job.file, runtime);
            EXPECT_TRUE(o.finished);
            EXPECT_EQ(o.exitCode, 3) << o.err;
            EXPECT_EQ(o.err, running);
            EXPECT_EQ(job.Made(), "") << "the job did not run";
            EXPECT_EQ(updfix::Snapshot(folder), before) << "the start left the folder to the installation";
        }
        if (paused == 1) {
            // Allowed to wait a second for an installation that does not end in it: the wait told,
            // then the message.
            QProcess run;
            run.setProcessEnvironment(JobEnvironment(root_ + "outro runtime", "1"));
            run.start(QString::fromStdString(folder + "vnwbra"), {QString::fromStdString(job.file)});
            const StartOutcome o = Finished(run);
            EXPECT_EQ(o.exitCode, 3) << o.err;
            EXPECT_EQ(o.err, "Vantrel: " + folder + ": an update is being installed there; waiting up to 1 s for it to end\n" +
                                 running);
            EXPECT_EQ(job.Made(), "");
            EXPECT_EQ(updfix::Snapshot(folder), before);
        }
        {
            SCOPED_TRACE("desktop start");
            SetProgramFolder(folder);
            ScriptedUi().Clear();
            const StartupResult r = StartUp("", DefaultStartupSeams());
            SetProgramFolder("");
            EXPECT_TRUE(r.endProgram);
            EXPECT_EQ(r.exitCode, 3);
            EXPECT_EQ(r.mainWindow, nullptr) << "no window opened";
            ASSERT_EQ(ScriptedUi().MessageCount(), 1);
            EXPECT_EQ(ScriptedUi().LastMessageUtf8(),
                      "Uma atualização está em andamento em " + folder + "\r\nA pasta do programa não foi mexida.");
            EXPECT_EQ(updfix::Snapshot(folder), before) << "the start left the folder to the installation";
        }
        endInstall(install);
    }
    // The staging, the journal, a backup and a move for each file and the two removals.
    EXPECT_GE(paused, 7);

    // Allowed to wait: paused after its first move, the installation goes on once the job run
    // has said it waits; the job is then done from the new version.
    {
        QProcess install;
        int k = 1;
        std::string step;
        for (; k < 40; ++k) {
            step = startInstall(install, k);
            if (step.empty() || step.find("move") != std::string::npos) break;
            endInstall(install);
        }
        ASSERT_NE(step.find("move"), std::string::npos) << step;
        QProcess run;
        run.setProcessEnvironment(JobEnvironment(root_ + "outro runtime", "600"));
        run.start(QString::fromStdString(folder + "vnwbra"), {QString::fromStdString(job.file)});
        ASSERT_TRUE(run.waitForStarted(10000));
        std::string said;
        const std::string waiting = "Vantrel: " + folder + ": an update is being installed there; waiting up to 600 s for it to end\n";
        while (said.find('\n') == std::string::npos && run.state() == QProcess::Running) {
            run.waitForReadyRead(1000);
            said += run.readAllStandardError().toStdString();
        }
        EXPECT_EQ(said, waiting);
        EXPECT_EQ(job.Made(), "") << "nothing done while it waits";
        endInstall(install);
        const auto installed = updfix::Snapshot(folder);
        StartOutcome o = Finished(run);
        o.err = said + o.err;
        EXPECT_TRUE(o.finished);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.err.find("atualização"), std::string::npos) << o.err;
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(job.picture))) << o.err;
        EXPECT_EQ(updfix::Snapshot(folder), installed) << "the job wrote nothing in the program folder";
    }
    // With no installation running, a start says nothing of one.
    for (const QString& made : job.MadeFiles()) QFile::remove(QString::fromStdString(job.folder) + made);
    const StartOutcome idle = RunJobFrom(folder, job.file, root_ + "outro runtime");
    EXPECT_TRUE(idle.finished);
    EXPECT_EQ(idle.exitCode, 0) << idle.err;
    EXPECT_EQ(idle.err.find("atualização"), std::string::npos) << idle.err;
}

// The processes of one job run start together, and each start looks at the install's lock
// shared with the others: eight started at once from one folder, while this process holds a look
// of its own (as a start in the middle of its look would), are none of them told that an update
// is running, and neither is a start inside this process.
TEST_F(UpdaterCrash, StartsSideBySideNeverTakeEachOtherForAnInstall) {
    const std::string folder = root_ + "tarefas juntas/";
    QDir(QString::fromStdString(folder)).removeRecursively();
    QDir().mkpath(QString::fromStdString(folder));
    if (!LinkPrograms(folder)) GTEST_SKIP() << "the programs could not be put into " << folder;
    {
        InstallLock made;  // the lock file, as every installation leaves it
        ASSERT_EQ(made.TryTake(folder, true), InstallLock::Take::Taken);
    }
    InstallLock look;
    ASSERT_EQ(look.TryTake(folder, false), InstallLock::Take::Taken);
    std::string why;
    EXPECT_TRUE(RecoverAtStart(folder, &why)) << why;
    EXPECT_EQ(why, "");
    const std::string jobs = root_ + "tarefas juntas.txt";
    WriteFileBytes(jobs, "não é uma tarefa\r\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromUtf8(name));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // All eight started before any is waited for.
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QString::fromStdString(folder + "vnwbra"), {QString::fromStdString(jobs)});
        starts.push_back(std::move(p));
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE("start " + std::to_string(i + 1));
        QProcess& p = *starts[i];
        ASSERT_TRUE(p.waitForFinished(120000));
        const std::string err = p.readAllStandardError().toStdString();
        EXPECT_EQ(err.find("atualização"), std::string::npos) << err;
    }
}

// The clean-up of an updater's start removes only the temporary folders whose owner is gone: the
// one of an updater that still runs (another process, its download going on) and this process's
// own stay; the one of a killed updater goes, and so does one without an owner file (an older
// updater's: a folder is never seen before its owner is noted).
TEST_F(UpdaterCrash, TheStartsCleanUpRemovesOnlyFoldersWhoseOwnerIsGone) {
    const QString tmp = QDir::tempPath();
    // Started and told to hold its folder: it prints it once it has made it.
    auto hold = [this](QProcess& p) {
        p.start(child_, {"hold"});
        if (!p.waitForStarted(10000)) return std::string();
        while (!p.canReadLine() && p.state() == QProcess::Running) p.waitForReadyRead(1000);
        const std::string line = p.readLine().trimmed().toStdString();
        return line.rfind("holding ", 0) == 0 ? line.substr(8) : std::string();
    };
    QProcess running, killed;
    const std::string live = hold(running), dead = hold(killed);
    ASSERT_NE(live, "");
    ASSERT_NE(dead, "");
    WriteFileBytes(live + "vnw1168bra.zip", "a download going on");
    killed.kill();  // nothing of its own clean-up runs
    ASSERT_TRUE(killed.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(dead)));
    const QString older = tmp + "/vnupdate-f4z3nd";
    ASSERT_TRUE(QDir().mkpath(older));
    // Where the folders are made: a name the clean-up never looks at, then their own.
    EXPECT_EQ(QDir(tmp).entryList({".vnupdate-making-*"}, QDir::AllEntries | QDir::Hidden).size(), 0);
    const std::string own = UpdaterTempPath();
    ASSERT_NE(own, "");

    EXPECT_EQ(RemoveLeftUpdaterFolders(), 2);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dead))) << "the killed updater's folder goes";
    EXPECT_FALSE(QFileInfo::exists(older)) << "the older updater's folder goes";
    EXPECT_EQ(ReadFileBytes(live + "vnw1168bra.zip"), "a download going on") << "the running one's stays";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(own)));

    // Once the running one has ended on its own, its folder is gone with it; again nothing else.
    running.write("end\n");
    ASSERT_TRUE(running.waitForFinished(10000));
    EXPECT_EQ(running.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(live)));
    EXPECT_EQ(RemoveLeftUpdaterFolders(), 0);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(own)));
}

// An installation killed after it moved its first new file, then its journal deleted by hand:
// nothing tells which files moved, so the recovery removes nothing, neither the backups nor the
// staged files, and says where the backups are; every later start says so again.
TEST_F(UpdaterCrash, BackupsLeftWithoutTheirJournalAreKeptAndTold) {
    const std::string folder = root_ + "sem registro/";
    bool found = false;
    for (int k = 1; k < 20 && !found; ++k) {
        OldFolder(folder);
        if (!Killed({"install", QString::fromStdString(archive_), QString::fromStdString(folder), QString::number(k)}))
            break;
        found = ReadFileBytes(folder + "vnwbra") == "#!/bin/sh\necho new\n";
    }
    ASSERT_TRUE(found) << "no step left the first file moved";
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder + ".vnupdate-journal")));
    const auto before = updfix::Snapshot(folder);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        std::string why;
        EXPECT_FALSE(RecoverInterruptedUpdate(folder, &why));
        EXPECT_FALSE(RecoverAtStart(folder));
        EXPECT_EQ(updfix::Snapshot(folder), before);
        EXPECT_NE(Utf8(why).find("deixou cópias dos arquivos antigos sem o seu registro"), std::string::npos) << Utf8(why);
        EXPECT_NE(Utf8(why).find("As cópias dos arquivos antigos estão em:\r\n" + folder + ".vnupdate-"), std::string::npos)
            << Utf8(why);
    }
    // The updater will not install over it either, and says why.
    EXPECT_EQ(InstallArchive(archive_, folder), UpdateOutcome::FolderNotRecovered);
    EXPECT_EQ(updfix::Snapshot(folder), before);
}


// A start of either program looks at the folder under a shared lock for a moment; an
// installation that meets such a look waits it out and installs, and never says an update is
// running.
TEST_F(UpdaterCrash, AStartsLookHeldWhileTheInstallTakesTheLockIsWaitedOut) {
    const std::string folder = root_ + "olhada/";
    OldFolder(folder);
    // The folder has been installed into before: its lock file is there for a start to look at.
    {
        InstallLock first;
        ASSERT_EQ(first.TryTake(folder, true), InstallLock::Take::Taken);
    }
    auto look = std::make_unique<InstallLock>();
    ASSERT_EQ(look->TryTake(folder, false), InstallLock::Take::Taken);
    int busy = 0;
    SetInstallStepProbe([&](const char* step) {
        if (std::string(step) != "lock busy") return;
        if (++busy == 2) look.reset();  // the look ends after the install has met it twice
    });
    const UpdateOutcome outcome = InstallArchive(archive_, folder);
    SetInstallStepProbe(nullptr);
    EXPECT_EQ(outcome, UpdateOutcome::Installed) << Utf8(UpdateOutcomeText(outcome, folder));
    EXPECT_EQ(busy, 2);
    EXPECT_EQ(Version(folder), "new");
    EXPECT_FALSE(Leftovers(folder));
    // An installation that holds the lock to its end still keeps every other one away.
    OldFolder(folder);
    InstallLock installing;
    ASSERT_EQ(installing.TryTake(folder, true), InstallLock::Take::Taken);
    EXPECT_EQ(InstallArchive(archive_, folder), UpdateOutcome::UpdateRunning);
    EXPECT_EQ(Version(folder), "old");
}

// A file that appears in the staging folder while it is removed (a network share keeps a removed
// file that a running copy holds open as ".nfsXXXX") keeps the folder from going: the
// installation succeeds and says once what it could not remove; the starts after it try again
// without a word (no "interrupted update"), and the first one after the file is freed removes it
// all, the journal last.
TEST_F(UpdaterCrash, AnUnremovableLeftoverIsToldOnceAndGoneOnceFreed) {
    const std::string folder = root_ + "nfs/";
    OldFolder(folder);
    bool held = true;
    auto hold = [&](const char* step) {
        if (!held || std::string(step) != "emptied") return;
        for (const QString& d : QDir(QString::fromStdString(folder)).entryList({".vnupdate-??????"}, QDir::Dirs | QDir::Hidden)) {
            const std::string old = folder + d.toStdString() + "/old";
            if (QFileInfo::exists(QString::fromStdString(old))) WriteFileBytes(old + "/.nfs000000001", "held open");
        }
    };
    SetInstallStepProbe(hold);
    const UpdateOutcome outcome = InstallArchive(archive_, folder);
    EXPECT_EQ(outcome, UpdateOutcome::Installed);
    // Told once, by the installation: what it could not remove and that it will be tried again.
    const std::string told = Utf8(InstallLeftoverText());
    EXPECT_NE(told.find("Não foi possível apagar "), std::string::npos) << told;
    EXPECT_NE(told.find(".vnupdate-"), std::string::npos) << told;
    EXPECT_EQ(Version(folder), "new");
    ASSERT_TRUE(Leftovers(folder));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + ".vnupdate-journal")));
    // Two starts while the file is still held: the folder is one whole version, nothing is said.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        std::string why;
        EXPECT_TRUE(RecoverAtStart(folder, &why));
        EXPECT_TRUE(why.empty()) << Utf8(why);
        EXPECT_EQ(Version(folder), "new");
        EXPECT_TRUE(Leftovers(folder));
    }
    // The running copy ends: the next start removes the rest.
    held = false;
    std::string why;
    EXPECT_TRUE(RecoverAtStart(folder, &why));
    SetInstallStepProbe(nullptr);
    EXPECT_TRUE(why.empty()) << Utf8(why);
    EXPECT_EQ(Version(folder), "new");
    EXPECT_FALSE(Leftovers(folder));
}


// The table of transfer ends every download owner names alike, through the updater's own fetch
// (HTTPS): each end is told by the same cause as the main program's downloads.
TEST_F(UpdaterInstall, EveryEndOfTheTableIsNamedAsTheMainProgramNamesIt) {
    DownloadBase = UpdateDownloadBase();
    int n = 0;
    for (const test::TransferEndCase& c : test::TransferEndCases()) {
        SCOPED_TRACE(c.what);
        const std::string name = "fim" + std::to_string(++n) + ".txt";
        if (*c.fault) {
            WriteFileBytes(www_ + "/download/" + name, "Version 11.6.8");
            WriteFileBytes(www_ + "/download/" + name + ".fault", c.fault);
        }
        const std::string local = test::TempDir() + "/fim.txt";
        EXPECT_EQ(DownloadUpdateFile(name, local), 0);
        EXPECT_EQ(Utf8(LastUpdateFetchFailure()), c.cause);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(local)));
    }
}
