// The version check against the update site (HTTPS on loopback) and the hand-over to the updater.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/updatesite.h"
#include "internet/download.h"
#include "internet/updatecheck.h"
#include "loopback.h"
#include "testsupport.h"

using namespace vantrel;
using vantrel::test::ReadFileBytes;
using vantrel::test::ScriptedUi;
using vantrel::test::WriteFileBytes;

class UpdateCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string dir = test::TempDir() + "/update-tls";
        QDir().mkpath(QString::fromStdString(dir));
        QProcess ssl;
        ssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1", "-days", "1", "-keyout",
                              QString::fromStdString(dir + "/key.pem"), "-out", QString::fromStdString(dir + "/cert.pem")});
        if (!ssl.waitForFinished(60000) || ssl.exitCode() != 0) return;
        www_ = test::TempDir() + "/update-www";
        QDir().mkpath(QString::fromStdString(www_ + "/download"));
        server_ = new test::LoopbackServer;
        up_ = server_->Start(test::PythonWith(""), {"tls", QString::fromStdString(www_),
                                                    QString::fromStdString(dir + "/cert.pem"),
                                                    QString::fromStdString(dir + "/key.pem")});
        cert_ = dir + "/cert.pem";
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!up_) GTEST_SKIP() << "openssl or python3 missing: no HTTPS loopback server";
        SetFetchAuthorityFile(cert_);
        SetUpdateSiteAddress(server_->Base("https"));
        CloseInternetSession();
        ScriptedUi().Clear();
        UpdateSite1 = true;
        UpdateSite2 = true;
        folder_ = test::TempDir() + "/Área de Trabalho/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        QDir(QString::fromStdString(folder_)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder_));
        SetProgramFolder(folder_);
        closes_ = 0;
        ends_ = 0;
        closeAnswer_ = true;
        SetUpdateHandOverHooks({[this] {
                                    ++closes_;
                                    return closeAnswer_;
                                },
                                [this] { ++ends_; }});
    }
    void TearDown() override {
        SetUpdateHandOverHooks({});
        SetProgramFolder("");
        SetUpdateSiteAddress("");
        SetFetchAuthorityFile("");
        CloseInternetSession();
        ScriptedUi().Clear();
        if (BusyState) EndTask();
    }
    void Answer(const std::string& text) { WriteFileBytes(www_ + "/download/version.aspx", text); }
    std::vector<std::string> Kinds() const {
        std::vector<std::string> k;
        for (const auto& p : ScriptedUi().prompts) k.push_back(p.kind + ":" + ToQ(p.text).toStdString());
        return k;
    }

    static inline test::LoopbackServer* server_ = nullptr;
    static inline std::string www_, cert_;
    static inline bool up_ = false;
    std::string folder_;
    int closes_ = 0, ends_ = 0;
    bool closeAnswer_ = true;
};

TEST_F(UpdateCheck, AnswersFromTheMenuAndAtStartUp) {
    struct Case {
        const char* what;
        std::string answer;
        bool fromMenu;
        std::vector<std::string> prompts;
    };
    const std::vector<Case> cases = {
        {"current, from the menu", "Version 11.6.7", true, {"msgbox:Versão atual 11.6.7 está atualizada"}},
        {"current, at start-up", "Version 11.6.7", false, {}},
        {"newer, at start-up", "Version 11.6.8", false, {"msgbox:Nova versão 11.6.8 está disponível. Atualizo ?"}},
        {"older", "11.5.9", true, {"msgbox:Nova versão 11.5.9 está disponível. Atualizo ?"}},
        {"two-digit revision", "<p>Version 11.6.10</p>", true,
         {"msgbox:Nova versão 11.6.10 está disponível. Atualizo ?"}},
        {"error page", "<html>Not found</html>", true, {}},
        {"no version but two dots", "1..2", true, {"msgbox:Impossível verificar versão !"}},
        {"empty", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(c.answer);
        ScriptedUi().Clear();
        ScriptedUi().msgAnswers = {mb::No};
        CheckForUpdate(c.fromMenu);
        EXPECT_EQ(Kinds(), c.prompts);
        EXPECT_EQ(BusyState, 0);
        EXPECT_EQ(closes_, 0);
    }
}

TEST_F(UpdateCheck, NoSiteWarnsFromTheMenuOnly) {
    UpdateSite1 = false;
    UpdateSite2 = false;
    CheckForUpdate(true);
    EXPECT_EQ(Kinds(), std::vector<std::string>{"msgbox:Endereço não definido nas opções de internet"});
    ScriptedUi().Clear();
    CheckForUpdate(false);
    EXPECT_TRUE(Kinds().empty());
    UpdateSite1 = true;  // the first site has no address: silent
    CheckForUpdate(true);
    EXPECT_TRUE(Kinds().empty());
}

TEST_F(UpdateCheck, HandsOverToTheShippedUpdater) {
    Answer("Version 11.6.8");
    WriteFileBytes(folder_ + "vnUpdatebra_", "shipped updater");
    QFile::setPermissions(QString::fromStdString(folder_ + "vnUpdatebra_"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    WriteFileBytes(folder_ + "vnupdatebra", "older working copy");

    // The user keeps the main window at its exit question: nothing is started, the program runs on.
    closeAnswer_ = false;
    ScriptedUi().msgAnswers = {mb::Yes};
    CheckForUpdate(true);
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(ends_, 0);
    for (const auto& p : ScriptedUi().prompts) EXPECT_NE(p.kind, "start");
    EXPECT_EQ(ReadFileBytes(folder_ + "vnupdatebra"), "shipped updater");
    EXPECT_EQ(QFile::permissions(QString::fromStdString(folder_ + "vnupdatebra")),
              QFile::permissions(QString::fromStdString(folder_ + "vnUpdatebra_")));

    // The window closes: the updater starts with "BRA," and the download base, the program ends.
    closeAnswer_ = true;
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    CheckForUpdate(false);
    ASSERT_EQ(ScriptedUi().prompts.size(), 2u);
    EXPECT_EQ(ScriptedUi().prompts[1].kind, "start");
    EXPECT_EQ(ScriptedUi().prompts[1].text, folder_ + "vnupdatebra");
    EXPECT_EQ(ScriptedUi().prompts[1].args, std::vector<std::string>{"BRA," + UpdateDownloadBase()});
    EXPECT_EQ(ends_, 1);
}

TEST_F(UpdateCheck, WithoutAnUpdaterOpensTheDownloadPage) {
    Answer("Version 11.6.8");
    ScriptedUi().msgAnswers = {mb::Yes};
    CheckForUpdate(true);
    ASSERT_EQ(ScriptedUi().prompts.size(), 2u);
    EXPECT_EQ(ScriptedUi().prompts[1].kind, "open-desktop");
    EXPECT_EQ(ScriptedUi().prompts[1].text, UpdateDownloadBase() + "download.html");
    EXPECT_EQ(closes_, 0);
}

TEST(UpdateCheckVersion, LastGroupOfThreeNumbers) {
    struct Case {
        const char* what;
        std::string answer, version;
    };
    const std::vector<Case> cases = {
        {"plain", "11.6.7", "11.6.7"},
        {"two-digit revision", "Version 11.6.10", "11.6.10"},
        {"the last of two", "was 11.6.7, now 11.6.8", "11.6.8"},
        {"with a build number after", "Version 11.6.8 (build 1234)", "11.6.8"},
        {"four numbers", "1.2.3.4", ""},
        {"two numbers", "11.6", ""},
        {"five-digit part", "11.6.81234", ""},
        {"none", "Not found", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VersionInAnswer(c.answer), c.version);
    }
    EXPECT_EQ(RunningVersionText(), "11.6.7");
    EXPECT_EQ(VersionQueryUrl().substr(0, UpdateDownloadBase().size() + 22),
              UpdateDownloadBase() + "version.aspx?ID=VNWBRA");
}

// A failure is named with its host: in a message when asked from the menu, silently at start-up,
// and in the status line either way, which never turns to "Finalizado." after it.
TEST_F(UpdateCheck, FailuresNameTheHostAndStayInTheStatusLine) {
    // A certificate of the same name from an authority the test does not trust.
    const std::string other = test::TempDir() + "/update-other";
    ASSERT_TRUE(test::MakeSelfSignedCertificate(other));
    Answer("Version 11.6.8");
    struct Case {
        const char* what;
        std::string site, authority, text;
    };
    const std::vector<Case> cases = {
        {"certificate outside the authority", server_->Base("https"), other + "/cert.pem",
         "*** Falha de conexão à internet: certificado do servidor não confiável: 127.0.0.1 ***"},
        {"unresolved host", "https://atualizacao.invalid", cert_,
         "*** Falha de conexão à internet: servidor não encontrado: atualizacao.invalid ***"},
        {"closed port", "https://127.0.0.1:1", cert_,
         "*** Falha de conexão à internet: conexão recusada por 127.0.0.1 ***"},
    };
    for (const Case& c : cases) {
        for (bool fromMenu : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (fromMenu ? ", from the menu" : ", at start-up"));
            SetUpdateSiteAddress(c.site);
            SetFetchAuthorityFile(c.authority);
            CloseInternetSession();
            ScriptedUi().Clear();
            CheckForUpdate(fromMenu);
            EXPECT_EQ(LangToUtf8(StatusText()), c.text);
            EXPECT_EQ(Kinds(), fromMenu ? std::vector<std::string>{"msgbox:" + c.text} : std::vector<std::string>{});
            EXPECT_EQ(BusyState, 0);
        }
    }
}
