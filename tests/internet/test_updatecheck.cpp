// The version check against the update site (HTTPS on loopback) and the hand-over to the updater.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>

#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/updatesite.h"
#include "internet/download.h"
#include "internet/updatecheck.h"
#include "updater/updater.h"
#include "loopback.h"
#include "proxyforms.h"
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
                              "subjectAltName=IP:127.0.0.1,DNS:update.invalid", "-days", "1", "-keyout",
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
    // Version 11.6.8 on offer with a shipped updater, at a site name no resolver knows: only a
    // proxy's tunnel reaches the loopback server. The site's address.
    std::string OfferOverAnUnknownSite() {
        Answer("Version 11.6.8");
        WriteFileBytes(www_ + "/download/version.html", "Version 11.6.8");
        WriteFileBytes(folder_ + "vnUpdatebra_", "shipped updater");
        const std::string site = "https://update.invalid:" + std::to_string(server_->Port());
        SetUpdateSiteAddress(site);
        return site;
    }
    // The check from the menu, or the start-up one run until it has ended (it goes on while the
    // event loop runs, with the menus free: no task is entered).
    static void Check(bool fromMenu) {
        CheckForUpdate(fromMenu);
        if (fromMenu) return;
        EXPECT_EQ(BusyState, 0);
        QElapsedTimer t;
        t.start();
        while (SilentUpdateCheckRunning() && t.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        EXPECT_FALSE(SilentUpdateCheckRunning());
    }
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
    const std::string cannot = "msgbox:Impossível verificar versão !\r\n127.0.0.1: a resposta não traz uma versão";
    const std::string current = "msgbox:Versão atual 11.6.7 está atualizada";
    const std::vector<Case> cases = {
        {"current, from the menu", "Version 11.6.7", true, {current}},
        {"current, at start-up", "Version 11.6.7", false, {}},
        {"newer, at start-up", "Version 11.6.8", false, {"msgbox:Nova versão 11.6.8 está disponível. Atualizo ?"}},
        {"newer, CR LF and more lines", "Version 11.6.8\r\nnotes 12.0.0\r\n", true,
         {"msgbox:Nova versão 11.6.8 está disponível. Atualizo ?"}},
        {"older reads as current", "Version 11.5.9", true, {current}},
        {"much older, number by number", "Version 9.9.9", true, {current}},
        // The updater's file names take one digit of revision: 11.6.10 would fetch version 1.6.10's.
        {"two-digit revision", "Version 11.6.10", true,
         {"msgbox:Impossível verificar versão !\r\nVersão 11.6.10 não cabe nos nomes dos arquivos de atualização"}},
        {"two-digit revision, at start-up", "Version 11.6.10", false, {}},
        {"three-digit major", "Version 101.6.8", true,
         {"msgbox:Impossível verificar versão !\r\nVersão 101.6.8 não cabe nos nomes dos arquivos de atualização"}},
        {"a date", "12.31.2025", true, {cannot}},
        {"a date, at start-up", "12.31.2025", false, {}},
        {"HTML around the version", "<p>Version 11.6.8</p>", true, {cannot}},
        {"error page", "<html>Not found</html>", true, {cannot}},
        {"not the first line", "Vantrel\nVersion 11.6.8", true, {cannot}},
        {"letters after the version", "Version 11.6.8x", true, {cannot}},
        {"4 KB", "Version 11.6.8\n" + std::string(4096, '#'), true,
         {"msgbox:Impossível verificar versão !\r\n127.0.0.1: resposta maior que o permitido (4 KB)"}},
        {"no version but two dots", "1..2", true, {cannot}},
        {"empty", "", true, {"msgbox:Impossível verificar versão !\r\nnada recebido de 127.0.0.1"}},
        {"empty, at start-up", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(c.answer);
        ScriptedUi().Clear();
        ScriptedUi().msgAnswers = {mb::No};
        Check(c.fromMenu);
        EXPECT_EQ(Kinds(), c.prompts);
        EXPECT_EQ(BusyState, 0);
        EXPECT_EQ(closes_, 0);
    }
    // At start-up an answer without a version is named in the status line alone; an empty page
    // as empty.
    const std::pair<std::string, std::string> silent[] = {
        {"", "*** Impossível verificar versão: 127.0.0.1: página de versão vazia ***"},
        {"<html>Not found</html>", "*** Impossível verificar versão: 127.0.0.1: a resposta não traz uma versão ***"},
    };
    for (const auto& [answer, status] : silent) {
        SCOPED_TRACE(answer);
        Answer(answer);
        ScriptedUi().Clear();
        SetStatusText("Finalizado.");
        Check(false);
        EXPECT_TRUE(Kinds().empty());
        EXPECT_EQ(LangToUtf8(StatusText()), status);
    }
}

TEST_F(UpdateCheck, NoSiteWarnsFromTheMenuOnly) {
    UpdateSite1 = false;
    UpdateSite2 = false;
    SetStatusText("");
    CheckForUpdate(true);
    EXPECT_EQ(Kinds(), std::vector<std::string>{"msgbox:Endereço não definido nas opções de internet"});
    EXPECT_EQ(StatusText(), "") << "nothing was cancelled";
    ScriptedUi().Clear();
    Check(false);
    EXPECT_TRUE(Kinds().empty());
    UpdateSite1 = true;  // the first site has no address: it never counts as chosen
    CheckForUpdate(true);
    EXPECT_EQ(Kinds(), std::vector<std::string>{"msgbox:Endereço não definido nas opções de internet"});
    ScriptedUi().Clear();
    Check(false);
    EXPECT_TRUE(Kinds().empty());
    EXPECT_EQ(BusyState, 0);
}

TEST_F(UpdateCheck, HandsOverToTheShippedUpdater) {
    Answer("Version 11.6.8");
    WriteFileBytes(www_ + "/download/version.html", "Version 11.6.8");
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
    Check(false);
    ASSERT_EQ(ScriptedUi().prompts.size(), 2u);
    EXPECT_EQ(ScriptedUi().prompts[1].kind, "start");
    EXPECT_EQ(ScriptedUi().prompts[1].text, folder_ + "vnupdatebra");
    EXPECT_EQ(ScriptedUi().prompts[1].args, std::vector<std::string>{"BRA," + UpdateDownloadBase()});
    EXPECT_EQ(ends_, 1);
}

TEST_F(UpdateCheck, TheHandOverGoesThroughTheProxyAndStaysWhenTheUpdaterCouldNotFetch) {
    const std::string log = test::TempDir() + "/connect-proxy.log";
    QFile::remove(QString::fromStdString(log));
    test::LoopbackServer proxy;
    ASSERT_TRUE(proxy.Start(test::PythonWith(""), {"connect", QString::fromStdString(log)}));
    const std::string site = OfferOverAnUnknownSite();
    const std::string saved = ProxyAddress;
    ProxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    CloseInternetSession();
    ScriptedUi().msgAnswers = {mb::Yes};
    CheckForUpdate(true);
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(ends_, 1);
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    EXPECT_EQ(ScriptedUi().prompts.back().kind, "start");
    // The proxy goes in the updater's environment, never on its command line.
    EXPECT_EQ(ScriptedUi().prompts.back().args, (std::vector<std::string>{"BRA," + site + "/download/"}));
    const std::string tunnel = "CONNECT update.invalid:" + std::to_string(server_->Port());
    const std::string logged = ReadFileBytes(log);
    EXPECT_GE(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;  // the check and the hand-over
    EXPECT_NE(logged.find(tunnel), std::string::npos) << logged;

    // The proxy stops once the check got its answer: the hand-over says so and the program stays.
    SetUpdateSiteAddress(server_->Base("https"));
    ProxyAddress.clear();
    CloseInternetSession();
    const std::string dead = "127.0.0.1:" + std::to_string(proxy.Port());
    proxy.Stop();
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    ScriptedUi().yieldAction = [&] {
        if (InternetSession) ProxyAddress = dead;  // the check's session is open without it
    };
    closes_ = ends_ = 0;
    CheckForUpdate(true);
    ScriptedUi().yieldAction = nullptr;
    ProxyAddress = saved;
    EXPECT_EQ(closes_, 0);
    EXPECT_EQ(ends_, 0);
    const std::vector<std::string> k = Kinds();
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[1], "msgbox:O atualizador não alcança o site de atualização:\r\nconexão recusada pelo proxy " + dead +
                        "\r\nO programa continua aberto.");
    for (const auto& p : ScriptedUi().prompts) EXPECT_NE(p.kind, "start");
}

// The proxy with its password is handed to the updater in its environment: the updater really
// started holds it there (readable by this user only) and in no argument (readable by every
// local user), and the updater's own fetch goes through the proxy with those credentials.
TEST_F(UpdateCheck, TheProxyPasswordReachesTheUpdaterInItsEnvironmentOnly) {
    const std::string log = test::TempDir() + "/auth-proxy.log";
    QFile::remove(QString::fromStdString(log));
    test::LoopbackServer proxy;
    ASSERT_TRUE(proxy.Start(test::PythonWith(""), {"connect", QString::fromStdString(log)}));
    Answer("Version 11.6.8");
    WriteFileBytes(www_ + "/download/version.html", "Version 11.6.8");
    const QString shipped = QString::fromStdString(folder_ + "vnUpdatebra_");
    ASSERT_TRUE(QFile::copy(QString(VANTREL_BIN_DIR) + "/vnUpdatebra_", shipped));
    const std::string site = "https://update.invalid:" + std::to_string(server_->Port());
    SetUpdateSiteAddress(site);
    const std::string saved = ProxyAddress;
    const std::string secret = "s3cret:p@ss";  // a password holding ":" and "@"
    ProxyAddress = "ana:" + secret + "@127.0.0.1:" + std::to_string(proxy.Port());
    CloseInternetSession();
    ScriptedUi().msgAnswers = {mb::Yes};
    qint64 pid = 0;
    const QString runtime = QString::fromStdString(test::TempDir() + "/handover-runtime");
    QDir().mkpath(runtime);
    ScriptedUi().startAction = [&](const std::string& program, const std::vector<std::string>& args) {
        QProcess p;
        p.setProgram(QString::fromStdString(program));
        QStringList a;
        for (const std::string& s : args) a << QString::fromStdString(s);
        p.setArguments(a);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // as the hand-over leaves it
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("TMPDIR", runtime);
        env.insert("HOME", runtime);
        p.setProcessEnvironment(env);
        p.startDetached(&pid);
    };
    CheckForUpdate(true);
    ProxyAddress = saved;
    ASSERT_GT(pid, 0);
    // What every local user can read, and what only this user can.
    QByteArray cmdline, environ;
    for (int tries = 0; tries < 200 && cmdline.isEmpty(); ++tries) {
        QFile c(QString("/proc/%1/cmdline").arg(pid));
        if (c.open(QIODevice::ReadOnly)) cmdline = c.readAll();
        if (cmdline.isEmpty()) QThread::msleep(10);
    }
    QFile e(QString("/proc/%1/environ").arg(pid));
    if (e.open(QIODevice::ReadOnly)) environ = e.readAll();
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_FALSE(cmdline.isEmpty());
    EXPECT_FALSE(cmdline.contains("s3cret")) << cmdline.toStdString();
    EXPECT_TRUE(cmdline.contains("BRA," + QByteArray::fromStdString(site) + "/download/")) << cmdline.toStdString();
    EXPECT_TRUE(environ.contains(QByteArray(kHandedProxyVariable) + "=ana:" + QByteArray::fromStdString(secret)));
    EXPECT_TRUE(qgetenv(kHandedProxyVariable).isEmpty()) << "the main program keeps no copy";
    EXPECT_EQ(ends_, 1);
    for (const auto& p : ScriptedUi().prompts) EXPECT_EQ(p.text.find("s3cret"), std::string::npos) << p.text;

    // The updater's side: what it takes from its environment reaches the site through the proxy,
    // with the user name and the password as the proxy asked for them.
    qputenv(kHandedProxyVariable, QByteArray::fromStdString("ana:" + secret + "@127.0.0.1:" +
                                                            std::to_string(proxy.Port())));
    const std::string handed = TakeHandedOverProxy();
    EXPECT_TRUE(qgetenv(kHandedProxyVariable).isEmpty()) << "no program the updater starts inherits it";
    SetFetchProxy(handed);
    DownloadBase = site + "/download/";
    const std::string got = test::TempDir() + "/handed-version.html";
    EXPECT_EQ(DownloadUpdateFile("version.html", got), 1) << LastUpdateFetchFailure();
    EXPECT_EQ(ReadFileBytes(got), "Version 11.6.8");
    SetFetchProxy("");
    DownloadBase.clear();
    const std::string logged = ReadFileBytes(log);
    EXPECT_NE(logged.find("AUTH ana:" + secret + "\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("CONNECT update.invalid:" + std::to_string(server_->Port())), std::string::npos) << logged;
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

TEST(UpdateCheckVersion, TheFirstLineNamesTheVersion) {
    struct Case {
        const char* what;
        std::string answer, version;
    };
    const std::vector<Case> cases = {
        {"plain", "Version 11.6.7", "11.6.7"},
        {"two-digit revision", "Version 11.6.10", "11.6.10"},
        {"CR LF, blanks and more lines", "Version 11.6.8 \r\nwas 11.6.7\r\n", "11.6.8"},
        {"no word", "11.6.7", ""},
        {"a date", "12.31.2025", ""},
        {"a build number after", "Version 11.6.8 (build 1234)", ""},
        {"four numbers", "Version 1.2.3.4", ""},
        {"two numbers", "Version 11.6", ""},
        {"five-digit part", "Version 11.6.81234", ""},
        {"small letters", "version 11.6.8", ""},
        {"on the second line", "\nVersion 11.6.8", ""},
        {"4096 bytes", "Version 11.6.8\n" + std::string(4081, ' '), ""},
        {"none", "Not found", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VersionInAnswer(c.answer), c.version);
    }
    // The digits the updater's file names take, or none.
    const std::vector<std::pair<std::string, std::string>> digits = {
        {"11.6.8", "1168"}, {"99.9.9", "9999"}, {"10.0.0", "1000"}, {"9.7.1", ""},  {"11.6.10", ""},
        {"11.16.8", ""},    {"101.6.8", ""},    {"011.6.8", ""},    {"11.06.8", ""}, {"x", ""}};
    for (const auto& [version, want] : digits) EXPECT_EQ(UpdateFileDigits(version), want) << version;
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
        std::string site, authority, cause;
    };
    const std::vector<Case> cases = {
        {"certificate outside the authority", server_->Base("https"), other + "/cert.pem",
         "certificado do servidor não confiável: 127.0.0.1"},
        {"unresolved host", "https://atualizacao.invalid", cert_, "servidor não encontrado: atualizacao.invalid"},
        {"closed port", "https://127.0.0.1:1", cert_, "conexão recusada por 127.0.0.1"},
    };
    for (const Case& c : cases) {
        for (bool fromMenu : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (fromMenu ? ", from the menu" : ", at start-up"));
            SetUpdateSiteAddress(c.site);
            SetFetchAuthorityFile(c.authority);
            CloseInternetSession();
            ScriptedUi().Clear();
            SetStatusText("");
            Check(fromMenu);
            EXPECT_EQ(LangToUtf8(StatusText()), "*** Falha de conexão à internet: " + c.cause + " ***");
            EXPECT_EQ(Kinds(), fromMenu ? std::vector<std::string>{"msgbox:Impossível verificar versão !\r\n" + c.cause}
                                        : std::vector<std::string>{});
            EXPECT_EQ(BusyState, 0);
        }
    }
}

// A version page that stops after its first 5 bytes: from the menu one message names the host
// and the stall (never the map-image text), at start-up the status line does.
TEST_F(UpdateCheck, AVersionPageStallingAfterFiveBytesNamesTheHostThatStoppedAnswering) {
    Answer("Version 11");  // the server sends half of it, then nothing
    WriteFileBytes(www_ + "/download/version.aspx.fault", "stall");
    const int32_t saved = DownloadLowSpeedSeconds;
    DownloadLowSpeedSeconds = 2;
    for (bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "from the menu" : "at start-up");
        CloseInternetSession();
        ScriptedUi().Clear();
        SetStatusText("");
        Check(fromMenu);
        EXPECT_EQ(LangToUtf8(StatusText()), "*** Falha de conexão à internet: 127.0.0.1 parou de responder ***");
        EXPECT_EQ(Kinds(), fromMenu ? std::vector<std::string>{"msgbox:Impossível verificar versão !\r\n127.0.0.1 parou "
                                                               "de responder"}
                                    : std::vector<std::string>{});
        EXPECT_EQ(BusyState, 0);
    }
    DownloadLowSpeedSeconds = saved;
    QFile::remove(QString::fromStdString(www_ + "/download/version.aspx.fault"));
}

// The menu check takes over a start-up check still waiting for its answer: one question.
TEST_F(UpdateCheck, AMenuCheckDuringAPendingStartUpCheckAsksOnce) {
    Answer("Version 11.6.8");
    const std::string question = "msgbox:Nova versão 11.6.8 está disponível. Atualizo ?";
    CheckForUpdate(false);
    ASSERT_TRUE(SilentUpdateCheckRunning());
    ScriptedUi().msgAnswers = {mb::No};
    CheckForUpdate(true);
    EXPECT_FALSE(SilentUpdateCheckRunning());
    // Event rounds enough for any start-up answer that was still on its way to come up.
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_EQ(Kinds(), std::vector<std::string>{question});
    EXPECT_EQ(BusyState, 0);
}

// The start-up answer waits while a modal window is open, and comes once it has closed.
TEST_F(UpdateCheck, TheStartUpQuestionWaitsWhileAModalWindowIsOpen) {
    Answer("Version 11.6.8");
    ScriptedUi().msgAnswers = {mb::No};
    ScriptedUi().modalOpen = true;
    CheckForUpdate(false);
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_TRUE(Kinds().empty());
    EXPECT_TRUE(SilentUpdateCheckRunning());
    ScriptedUi().modalOpen = false;
    Check(false);
    EXPECT_EQ(Kinds(), std::vector<std::string>{"msgbox:Nova versão 11.6.8 está disponível. Atualizo ?"});
}

// Every stored proxy form of the shared table through the hand-over: the check, the updater's
// trial fetch and the updater's own fetch with the proxy it finds in its environment all send the
// proxy the user name and password byte for byte.
TEST_F(UpdateCheck, EveryProxyFormOfTheTableReachesTheProxyThroughTheHandOver) {
    const std::string log = test::TempDir() + "/forms-connect.log";
    test::LoopbackServer proxy;
    ASSERT_TRUE(proxy.Start(test::PythonWith(""), {"connect", QString::fromStdString(log)}));
    const std::string site = OfferOverAnUnknownSite();
    const std::string saved = ProxyAddress;
    auto hex = [](const std::string& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string h;
        for (const unsigned char c : bytes) (h += digits[c >> 4]) += digits[c & 15];
        return h;
    };
    for (const test::ProxyFormCase& c : test::ProxyFormCases()) {
        SCOPED_TRACE(c.what);
        if (!*c.stored || c.v6) continue;
        QFile::remove(QString::fromStdString(log));
        ProxyAddress = Utf8ToLang(test::WithPort(c.stored, proxy.Port()));
        CloseInternetSession();
        ScriptedUi().Clear();
        ScriptedUi().msgAnswers = {mb::Yes};
        std::string handed;
        ScriptedUi().startAction = [&](const std::string&, const std::vector<std::string>&) {
            handed = qgetenv(kHandedProxyVariable).toStdString();  // what the started updater inherits
        };
        closes_ = ends_ = 0;
        CheckForUpdate(true);
        ScriptedUi().startAction = nullptr;
        EXPECT_EQ(ends_, 1);
        EXPECT_EQ(handed, ProxyAddress);
        // The updater's own fetch, with the proxy taken from its environment.
        qputenv(kHandedProxyVariable, QByteArray::fromStdString(handed));
        SetFetchProxy(TakeHandedOverProxy());
        long status = 0;
        std::string cause;
        EXPECT_EQ(FetchOverHttps(
                      site + "/download/version.html", 4096, 1 << 20, [](const char*, int) { return true; },
                      [] { return true; }, &status, &cause),
                  FetchEnd::Complete)
            << cause;
        SetFetchProxy("");
        const std::string logged = ReadFileBytes(log);
        const std::string line = "AUTH-HEX " + hex(c.Received()) + "\n";
        size_t seen = 0;
        for (size_t at = logged.find(line); at != std::string::npos; at = logged.find(line, at + 1)) ++seen;
        if (c.Credentials()) {
            EXPECT_GE(seen, 3u) << logged;  // the check, the trial fetch, the updater
        } else {
            EXPECT_EQ(logged.find("AUTH-HEX"), std::string::npos) << logged;
        }
    }
    ProxyAddress = saved;
    CloseInternetSession();
}
