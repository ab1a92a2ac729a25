#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "internet/download.h"
#include "internet/zipextract.h"
#include "loopback.h"
#include "pictools/mergefetch.h"
#include "proxyforms.h"
#include "transferends.h"
#include "testsupport.h"
#include "zipfixtures.h"

using namespace vantrel;
using vantrel::test::LoopbackServer;
using vantrel::test::ReadFileBytes;
using vantrel::test::ScriptedUi;
using vantrel::test::WriteFileBytes;

namespace {

std::string ImageBytes(const char* format) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 10));
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return data.toStdString();
}

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 1024) % 26);
    return s;
}

bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

// Files a staged download may have left beside its destination.
int LeftoverParts(const std::string& folder) {
    return static_cast<int>(QDir(QString::fromStdString(folder))
                                .entryList({"*.part"}, QDir::Files | QDir::Hidden)
                                .size());
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int CountLines(const std::string& path, const std::string& needle) {
    const std::string text = ReadFileBytes(path);
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace

class Download : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy",
                              "ftp_proxy", "FTP_PROXY"})
            qunsetenv(v);
        qputenv("no_proxy", "127.0.0.1,localhost");
        www_ = test::TempDir() + "/www";
        QDir().mkpath(QString::fromStdString(www_));
        WriteFileBytes(www_ + "/page.html", "<html><body>Not here</body></html>\n");
        WriteFileBytes(www_ + "/tile.png", ImageBytes("PNG"));
        WriteFileBytes(www_ + "/tile.jpg", ImageBytes("JPG"));
        WriteFileBytes(www_ + "/anim.gif", "GIF89a\x01\x00\x01\x00");
        WriteFileBytes(www_ + "/pack.zip", std::string("PK\x03\x04", 4) + std::string(40, '\0'));
        WriteFileBytes(www_ + "/b999", Pattern(999));
        WriteFileBytes(www_ + "/b2500", Pattern(2500));
        WriteFileBytes(www_ + "/b30", Pattern(30 * 1024));
        WriteFileBytes(www_ + "/b330", Pattern(330 * 1024));
        WriteFileBytes(www_ + "/big", Pattern(300 * 1024 + 17));
        python_ = test::PythonWith("");
        http_ = new LoopbackServer;
        httpLog_ = test::TempDir() + "/http.log";
        httpUp_ = http_->Start(python_, {"http", QString::fromStdString(www_), QString::fromStdString(httpLog_)});
    }
    static void TearDownTestSuite() {
        delete http_;
        http_ = nullptr;
        CloseInternetSession();
    }
    void SetUp() override {
        ScriptedUi().Clear();
        if (BusyState) EndTask();
        CloseDownloadHandle();
        SetDownloadClock(nullptr);
        FtpFlags = 1;
        if (!ProxyAddress.empty()) {
            ProxyAddress.clear();
            CloseInternetSession();
        }
        out_ = test::TempDir() + "/out-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(QString::fromStdString(out_)).removeRecursively();
        QDir().mkpath(QString::fromStdString(out_));
    }
    void TearDown() override {
        ScriptedUi().Clear();
        EndTask();
        SetDownloadClock(nullptr);
    }
    std::string Url(const std::string& path) const { return http_->Base() + path; }
    // A tile-style download inside a running task: no status of its own, progress left to the caller.
    int Tile(const std::string& path, const std::string& dest) {
        if (BusyState == 0) BeginTask(19);
        return DownloadToFile(Url(path), dest, "t", false, false, true);
    }

    static inline std::string www_, httpLog_;
    static inline QString python_;
    static inline LoopbackServer* http_ = nullptr;
    static inline bool httpUp_ = false;
    std::string out_;
};

TEST_F(Download, ContentCheckByExtension) {
    ASSERT_TRUE(httpUp_) << "python3 loopback HTTP server did not start";
    struct Case {
        const char* source;
        const char* dest;
        int result;
    };
    const Case cases[] = {
        {"/page.html", "a.png", 2},   {"/page.html", "a.html", 1},  {"/page.html", "a.hgt", 1},
        {"/page.html", "a.tif", 1},   {"/tile.png", "b.png", 1},    {"/tile.png", "b.jpeg", 2},
        {"/tile.jpg", "c.jpeg", 1},   {"/tile.jpg", "c.jpg", 1},    {"/anim.gif", "d.gif", 1},
        {"/page.html", "d2.gif", 2},   {"/pack.zip", "e.zip", 1},    {"/page.html", "e2.zip", 2},
        {"/tile.png", "f.PNG", 1},    {"/page.html", "g.jpg", 2},
    };
    for (const Case& c : cases) {
        const std::string dest = out_ + "/" + c.dest;
        EXPECT_EQ(Tile(c.source, dest), c.result) << c.source << " -> " << c.dest;
        EXPECT_EQ(Exists(dest), c.result == 1) << c.dest;
        if (c.result == 1 && std::string(c.dest).find(".html") != std::string::npos) {
            EXPECT_EQ(ReadFileBytes(dest), ReadFileBytes(www_ + c.source));
        }
    }
    EXPECT_EQ(LeftoverParts(out_), 0);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

TEST_F(Download, PngForJpgBecomesJpeg) {
    ASSERT_TRUE(httpUp_);
    const std::string dest = out_ + "/tile.jpg";
    ASSERT_EQ(Tile("/tile.png", dest), 1);
    const std::string bytes = ReadFileBytes(dest);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_TRUE(LastDownloadJpeg);
    EXPECT_FALSE(LastDownloadPng);
    QImage img(QString::fromStdString(dest));
    EXPECT_EQ(img.width(), 8);
    EXPECT_EQ(LeftoverParts(out_), 0);
    // The flags follow the first block of each download.
    ASSERT_EQ(Tile("/tile.png", out_ + "/again.png"), 1);
    EXPECT_TRUE(LastDownloadPng);
    EXPECT_FALSE(LastDownloadJpeg);
}

TEST_F(Download, SchemeInCapitalsIsInternet) {
    ASSERT_TRUE(httpUp_);
    BeginTask(19);
    const std::string dest = out_ + "/x.html";
    EXPECT_EQ(DownloadToFile("HTTP://127.0.0.1:" + std::to_string(http_->Port()) + "/page.html", dest, "", false,
                             false, true),
              1);
    EXPECT_TRUE(Exists(dest));
}

// An empty answer is what tile servers give where they have no tile: the file is missing, with
// its cause, and no connection failure is shown.
TEST_F(Download, EmptyBodyIsAMissingFileNamedByItsHost) {
    ASSERT_TRUE(httpUp_);
    for (const char* path : {"/empty", "/empty-body/12/34/56.png"}) {
        SCOPED_TRACE(path);
        SetStatusText("");
        const std::string dest = out_ + "/empty.png";
        EXPECT_EQ(Tile(path, dest), 2);
        EXPECT_EQ(LastDownloadMiss, DownloadMiss::Empty);
        EXPECT_EQ(LangToUtf8(LastDownloadMissCause), "nada recebido de 127.0.0.1");
        EXPECT_TRUE(LastDownloadFailure.empty());
        EXPECT_EQ(LangToUtf8(StatusText()).find("Falha"), std::string::npos) << LangToUtf8(StatusText());
        EXPECT_FALSE(Exists(dest));
        EXPECT_EQ(LeftoverParts(out_), 0);
        EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    }
}

// A proxy that is not there, or that refuses the tunnel, is named as the cause, not the host.
TEST_F(Download, AProxyThatRefusesIsNamed) {
    ASSERT_TRUE(httpUp_);
    test::LoopbackServer tunnel;
    ASSERT_TRUE(tunnel.Start(python_, {"connect", QString::fromStdString(out_ + "/connect.log")}));
    const std::string refusing = "127.0.0.1:" + std::to_string(tunnel.Port());
    struct Case {
        const char* what;
        std::string proxy, address, failure;
    };
    const std::vector<Case> cases = {
        {"no proxy at that port", "127.0.0.1:1", Url("/tile.png"),
         "*** Falha de conexão à internet: conexão recusada pelo proxy 127.0.0.1:1 ***"},
        // A proxy written with its user name and password is named without them.
        {"a proxy with a password", "http://user:s3cret@127.0.0.1:1/", Url("/tile.png"),
         "*** Falha de conexão à internet: conexão recusada pelo proxy 127.0.0.1:1 ***"},
        // A password may hold "@" itself: the host starts after the last one. (The transfer
        // library reads the user name up to the first "@", so it asks for a proxy of another
        // name; "" here: only the proxy named by its host counts.)
        {"a password holding @", "user:p@ss@127.0.0.1:1", Url("/tile.png"), ""},
        {"the tunnel refused", refusing, "https://127.0.0.1:1/tile.png",
         "*** Falha de conexão à internet: o proxy " + refusing + " recusou a conexão a 127.0.0.1 (502) ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProxyAddress = c.proxy;
        CloseInternetSession();
        SetStatusText("");
        const std::string dest = out_ + "/via-proxy.png";
        if (BusyState == 0) BeginTask(19);
        EXPECT_EQ(DownloadToFile(c.address, dest, "t", false, false, true), 0);
        if (!c.failure.empty()) {
            EXPECT_EQ(LangToUtf8(StatusText()), c.failure);
        } else {
            const std::string shown = LangToUtf8(StatusText());
            EXPECT_EQ(shown.rfind("*** Falha de conexão à internet: ", 0), 0u) << shown;
            EXPECT_NE(shown.find(" 127.0.0.1:1 ***"), std::string::npos) << shown;
        }
        for (const char* secret : {"s3cret", "p@ss", "ss@", "user"})
            EXPECT_EQ(LangToUtf8(StatusText()).find(secret), std::string::npos) << secret;
        EXPECT_FALSE(Exists(dest));
    }
    ProxyAddress.clear();
    CloseInternetSession();
}

// The environment's proxy, with a user name and password, is named without them too.
TEST_F(Download, TheEnvironmentsProxyIsNamedWithoutItsPassword) {
    ProxyAddress.clear();
    CloseInternetSession();
    qputenv("http_proxy", "http://user:s3cret@127.0.0.1:1");
    SetStatusText("");
    if (BusyState == 0) BeginTask(19);
    EXPECT_EQ(DownloadToFile("http://vantrel.invalid/tile.png", out_ + "/env-proxy.png", "t", false, false, true), 0);
    qunsetenv("http_proxy");
    CloseInternetSession();
    EXPECT_EQ(LangToUtf8(StatusText()), "*** Falha de conexão à internet: conexão recusada pelo proxy 127.0.0.1:1 ***");
    EXPECT_EQ(LangToUtf8(StatusText()).find("s3cret"), std::string::npos);
    EXPECT_FALSE(Exists(out_ + "/env-proxy.png"));
}

TEST_F(Download, MissingOnServerIsMissing) {
    ASSERT_TRUE(httpUp_);
    const std::string dest = out_ + "/nothing.html";
    EXPECT_EQ(Tile("/no/such/file.html", dest), 2);
    EXPECT_FALSE(Exists(dest));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

TEST_F(Download, TruncatedTransferFailsAndLeavesNoFile) {
    ASSERT_TRUE(httpUp_);
    const std::string dest = out_ + "/short.bin";
    EXPECT_EQ(Tile("/short", dest), 0);
    EXPECT_FALSE(Exists(dest));
    EXPECT_EQ(LeftoverParts(out_), 0);
    EXPECT_EQ(LangToUtf8(StatusText()), "*** Falha de conexão à internet: 127.0.0.1: transferência cortada antes do fim ***");
}

TEST_F(Download, FailedDownloadKeepsTheFileThatWasThere) {
    ASSERT_TRUE(httpUp_);
    const std::string dest = out_ + "/kept.png";
    ASSERT_TRUE(WriteFileBytes(dest, "good old tile"));
    EXPECT_EQ(Tile("/page.html", dest), 2);
    EXPECT_EQ(Tile("/short", dest), 0);
    EXPECT_EQ(ReadFileBytes(dest), "good old tile");
    // A good download replaces it.
    EXPECT_EQ(Tile("/tile.png", dest), 1);
    EXPECT_EQ(ReadFileBytes(dest), ReadFileBytes(www_ + "/tile.png"));
}

TEST_F(Download, NoConnection) {
    // Port 1 on loopback: nothing listens there.
    const std::string dest = out_ + "/x.html";
    BeginTask(19);
    EXPECT_EQ(DownloadToFile("http://127.0.0.1:1/x.html", dest, "", false, false, true), 0);
    // The refusal is named with its host.
    const std::string refused = "*** Falha de conexão à internet: conexão recusada por 127.0.0.1 ***";
    EXPECT_EQ(LangToUtf8(StatusText()), refused);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_FALSE(Exists(dest));

    EXPECT_EQ(DownloadToFile("http://127.0.0.1:1/x.html", dest, "", true, false, true), 0);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), refused);
    EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::Critical);
}

TEST_F(Download, LargeTransferIsExact) {
    ASSERT_TRUE(httpUp_);
    const std::string dest = out_ + "/big.hgt";
    EXPECT_EQ(Tile("/big", dest), 1);
    EXPECT_EQ(ReadFileBytes(dest), ReadFileBytes(www_ + "/big"));
}

TEST_F(Download, ProgressFigures) {
    float p = 0;
    for (int i = 0; i < 30; ++i) p = NextDownloadProgress(p);
    EXPECT_EQ(p, 30.0f);
    for (int i = 30; i < 330; ++i) p = NextDownloadProgress(p);
    EXPECT_NEAR(p, 60.0f, 0.01f);
    for (int i = 330; i < 3330; ++i) p = NextDownloadProgress(p);
    EXPECT_NEAR(p, 90.0f, 0.05f);  // 32-bit steps of 0.01 drift a little
    EXPECT_NEAR(NextDownloadProgress(95.0f), 95.001f, 1e-4f);

    ASSERT_TRUE(httpUp_);
    BeginTask(19);
    ASSERT_EQ(DownloadToFile(Url("/b30"), out_ + "/b30.bin", "", false, false, false), 1);
    EXPECT_EQ(LastDownloadProgress, 30.0f);  // 30 blocks of 1024 bytes
    ASSERT_EQ(DownloadToFile(Url("/b330"), out_ + "/b330.bin", "", false, false, false), 1);
    EXPECT_NEAR(LastDownloadProgress, 60.0f, 0.01f);
    EXPECT_FLOAT_EQ(TaskTotal, 100.0f);
}

TEST_F(Download, StatusShowsThousandsOfBytes) {
    ASSERT_TRUE(httpUp_);
    int64_t t = 0;
    SetDownloadClock([&t] { return t += 1500; });  // every block comes more than a second later

    const int r1 = DownloadToFile(Url("/b2500"), out_ + "/v1.html", L("Versão"), false, true, false);
    EXPECT_EQ(r1, 1);
    EXPECT_TRUE(EndsWith(StatusText(), L("Versão") + "  2k")) << LangToUtf8(StatusText());
    EXPECT_EQ(BusyState, 19);  // the task is left running for the caller
    EndTask();

    const int r2 = DownloadToFile(Url("/b999"), out_ + "/v2.html", L("Versão"), false, true, false);
    EXPECT_EQ(r2, 1);
    EXPECT_TRUE(EndsWith(StatusText(), L("Versão"))) << LangToUtf8(StatusText());
    EndTask();

    // Without the clock stepping, only the first block refreshes: 1024 bytes.
    SetDownloadClock([] { return int64_t{5}; });
    EXPECT_EQ(DownloadToFile(Url("/b2500"), out_ + "/v3.html", L("Versão"), false, true, false), 1);
    EXPECT_TRUE(EndsWith(StatusText(), L("Versão") + "  1k")) << LangToUtf8(StatusText());
}

TEST_F(Download, StopDeletesTheFile) {
    ASSERT_TRUE(httpUp_);
    BeginTask(19);
    int yields = 0;
    ScriptedUi().yieldAction = [&yields] {
        if (++yields == 4) BusyState = 0;
    };
    const std::string dest = out_ + "/big.hgt";
    EXPECT_EQ(DownloadToFile(Url("/big"), dest, "", false, false, false), 2);
    EXPECT_FALSE(Exists(dest));
    EXPECT_EQ(LeftoverParts(out_), 0);
    // Stopped before the end; how far it got depends on how much the socket had buffered by then.
    EXPECT_LT(LastDownloadProgress, 100.0f);
}

TEST_F(Download, NoTaskRunningGivesMissing) {
    ASSERT_TRUE(httpUp_);
    ASSERT_EQ(BusyState, 0);
    const std::string dest = out_ + "/x.html";
    EXPECT_EQ(DownloadToFile(Url("/page.html"), dest, "", false, false, false), 2);
    EXPECT_FALSE(Exists(dest));
    // The plain copy too.
    EXPECT_EQ(DownloadToFile(www_ + "/page.html", dest, "", false, false, false), 2);
    EXPECT_FALSE(Exists(dest));
}

TEST_F(Download, PlainCopy) {
    BeginTask(19);
    LastDownloadPng = true;
    const std::string dest = out_ + "/copy.html";
    EXPECT_EQ(DownloadToFile(www_ + "/page.html", dest, "", false, false, true), 1);
    EXPECT_EQ(ReadFileBytes(dest), ReadFileBytes(www_ + "/page.html"));
    EXPECT_TRUE(LastDownloadPng);  // a plain copy leaves the content flags
    std::string backslashed = www_ + "/tile.png";
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    EXPECT_EQ(DownloadToFile(backslashed, out_ + "/tile.png", "", false, false, true), 1);
    EXPECT_EQ(DownloadToFile(www_ + "/missing.png", out_ + "/m.png", "", false, false, true), 2);
    EXPECT_FALSE(Exists(out_ + "/m.png"));
    EXPECT_EQ(LeftoverParts(out_), 0);
}

TEST_F(Download, DestinationFolderMissing) {
    ASSERT_TRUE(httpUp_);
    EXPECT_EQ(Tile("/page.html", out_ + "/no/such/folder/x.html"), 0);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

// A destination that cannot be written is told as that, with the file and the system's reason,
// never as a lost connection; the file that was there stays as it was and no part is left.
TEST_F(Download, ADestinationThatCannotBeWrittenIsNamedWithItsReason) {
    ASSERT_TRUE(httpUp_);
    const std::string desk = out_ + "/Área de Trabalho";
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(desk.c_str())));
    // The folder of the destination is a regular file (permissions would not stop root).
    const std::string notFolder = desk + "/mapa.txt";
    ASSERT_TRUE(WriteFileBytes(notFolder, "not a folder"));
    const std::string inFile = notFolder + "/tile.png";
    const std::string notDir = "Impossível gravar " + inFile + ": Não é uma pasta";

    BeginTask(19);
    EXPECT_EQ(DownloadQuietly(Url("/tile.png"), inFile, {}, false, true, DownloadKind::Tile), 0);
    EXPECT_EQ(LastDownloadOutcome.end, TransferEnd::LocalWrite);
    EXPECT_FALSE(LastDownloadOutcome.Blocking());
    EXPECT_EQ(LangToUtf8(LastDownloadOutcome.cause), notDir);
    EXPECT_EQ(LangToUtf8(LastDownloadOutcome.reason), "Não é uma pasta");
    EXPECT_EQ(LangToUtf8(TransferBrief(LastDownloadOutcome)), "não gravado (Não é uma pasta)");
    EXPECT_EQ(LangToUtf8(TransferBrief(LastDownloadOutcome, true)), "não gravada (Não é uma pasta)");
    EXPECT_EQ(LangToUtf8(LastDownloadFailure), "*** " + notDir + " ***");
    EXPECT_EQ(ReadFileBytes(notFolder), "not a folder");
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);

    // A caller that lets the download tell it: the status line, or the one message box.
    SetStatusText("");
    EXPECT_EQ(Tile("/tile.png", inFile), 0);
    EXPECT_EQ(LangToUtf8(StatusText()), "*** " + notDir + " ***");
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(DownloadToFile(Url("/tile.png"), inFile, "", true, false, true), 0);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), notDir);
    EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::Critical);

    // The disk refuses the bytes part way (a file size limit stands for a full disk): the good
    // tile already there is kept whole.
    const std::string kept = desk + "/ladrilho.hgt";
    ASSERT_TRUE(WriteFileBytes(kept, "good old tile"));
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = DownloadQuietly(Url("/b30"), kept, {}, false, true, DownloadKind::Tile);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LastDownloadOutcome.end, TransferEnd::LocalWrite);
    EXPECT_EQ(LangToUtf8(LastDownloadOutcome.cause), "Impossível gravar " + kept + ": Arquivo grande demais");
    EXPECT_NE(LangToUtf8(TransferBrief(LastDownloadOutcome)), "sem conexão");
    EXPECT_EQ(ReadFileBytes(kept), "good old tile");
    EXPECT_EQ(LeftoverParts(desk), 0);
    // Once the disk takes it again, the download replaces the tile.
    EXPECT_EQ(DownloadQuietly(Url("/b30"), kept, {}, false, true, DownloadKind::Tile), 1);
    EXPECT_EQ(ReadFileBytes(kept), ReadFileBytes(www_ + "/b30"));
    EXPECT_EQ(LastDownloadOutcome.end, TransferEnd::Complete);
}

TEST_F(Download, SessionUserAgentAndProxy) {
    ASSERT_TRUE(httpUp_);
    CloseInternetSession();
    HttpUserAgent = "Mozilla/5.0 (compatible: Vantrel)";
    ASSERT_EQ(Tile("/page.html?ua", out_ + "/ua.html"), 1);
    EXPECT_EQ(CountLines(httpLog_, "/page.html?ua UA=Mozilla/5.0 (compatible: Vantrel)"), 1);

    LoopbackServer proxy;
    const std::string proxyLog = test::TempDir() + "/proxy.log";
    ASSERT_TRUE(proxy.Start(python_, {"proxy", QString::fromStdString(proxyLog)}));
    ProxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    HttpUserAgent = "VantrelTest/1";
    // The open session keeps its settings until it is closed.
    ASSERT_EQ(Tile("/page.html?before", out_ + "/before.html"), 1);
    EXPECT_EQ(CountLines(proxyLog, "before"), 0);
    CloseInternetSession();
    const std::string dest = out_ + "/via.html";
    ASSERT_EQ(DownloadToFile("http://tiles.example.invalid/z/1.html", dest, "", false, false, true), 1);
    EXPECT_EQ(ReadFileBytes(dest), "via proxy http://tiles.example.invalid/z/1.html");
    EXPECT_EQ(CountLines(proxyLog, "http://tiles.example.invalid/z/1.html UA=VantrelTest/1"), 1);
    ProxyAddress.clear();
    HttpUserAgent = "Mozilla/5.0 (compatible: Vantrel)";
    CloseInternetSession();
}

TEST_F(Download, HttpsVerifiesCertificates) {
    const std::string dir = test::TempDir() + "/tls";
    if (!test::MakeSelfSignedCertificate(dir)) GTEST_SKIP() << "openssl not available";
    LoopbackServer tls;
    ASSERT_TRUE(tls.Start(python_, {"tls", QString::fromStdString(www_), QString::fromStdString(dir + "/cert.pem"),
                                    QString::fromStdString(dir + "/key.pem")}));
    BeginTask(19);
    const std::string dest = out_ + "/secure.html";
    EXPECT_EQ(DownloadToFile(tls.Base("https") + "/page.html", dest, "", false, false, true), 0);
    EXPECT_FALSE(Exists(dest));
}

TEST_F(Download, Ftp) {
    const QString py = test::PythonWith("pyftpdlib");
    if (py.isEmpty()) GTEST_SKIP() << "python3 module pyftpdlib (Debian python3-pyftpdlib) is missing";
    const std::string root = test::TempDir() + "/ftproot";
    QDir().mkpath(QString::fromStdString(root + "/sub"));
    WriteFileBytes(root + "/sub/tile.zip", std::string("PK\x03\x04", 4) + Pattern(5000));
    WriteFileBytes(root + "/sub/other.hgt", Pattern(3000));
    const std::string log = test::TempDir() + "/ftp.log";
    LoopbackServer ftp;
    ASSERT_TRUE(ftp.Start(py, {"ftp", QString::fromStdString(root), QString::fromStdString(log)}));
    const std::string base = ftp.Base("ftp");

    // URL request, passive.
    BeginTask(19);
    FtpFlags = 1;
    EXPECT_EQ(DownloadToFile(base + "/sub/tile.zip", out_ + "/a.zip", "", false, false, true), 1);
    EXPECT_EQ(ReadFileBytes(out_ + "/a.zip"), ReadFileBytes(root + "/sub/tile.zip"));
    EXPECT_EQ(DownloadToFile(base + "/sub/none.zip", out_ + "/none.zip", "", false, false, true), 0);
    EXPECT_FALSE(Exists(out_ + "/none.zip"));
    EndTask();

    // Direct connection: kept for the task, dropped when the task ends.
    const int before = CountLines(log, "FTP session opened");
    BeginTask(19);
    FtpFlags = 2;
    EXPECT_EQ(DownloadToFile(base + "/sub/tile.zip", out_ + "/b.zip", "", false, false, true), 1);
    EXPECT_EQ(DownloadToFile(base + "/sub/other.hgt", out_ + "/c.hgt", "", false, false, true), 1);
    EXPECT_EQ(ReadFileBytes(out_ + "/c.hgt"), ReadFileBytes(root + "/sub/other.hgt"));
    EXPECT_TRUE(DownloadHandle != nullptr);
    EndTask();
    EXPECT_TRUE(DownloadHandle == nullptr);
    BeginTask(19);
    EXPECT_EQ(DownloadToFile(base + "/sub/other.hgt", out_ + "/d.hgt", "", false, false, true), 1);
    // No "/" after the host: nothing happens, no message.
    EXPECT_EQ(DownloadToFile(base, out_ + "/e.hgt", "", false, false, true), 0);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EndTask();
    ftp.Stop();
    EXPECT_EQ(CountLines(log, "FTP session opened") - before, 2);
}

// Servers that misbehave: each transfer ends within its limit with its result, leaves no file
// and lets window events through while it waits.
class HostileDownload : public Download {
protected:
    void SetUp() override {
        Download::SetUp();
        saved_ = {DownloadLowSpeedBps, DownloadLowSpeedSeconds, DownloadMaxSeconds};
        DownloadLowSpeedBps = 100;
        DownloadLowSpeedSeconds = 2;
        DownloadMaxSeconds = 3;
        SetDownloadCapBytes(DownloadKind::Tile, 1 << 20);
    }
    void TearDown() override {
        DownloadLowSpeedBps = saved_[0];
        DownloadLowSpeedSeconds = saved_[1];
        DownloadMaxSeconds = saved_[2];
        SetDownloadCapBytes(DownloadKind::Tile, 0);
        Download::TearDown();
    }
    std::array<int32_t, 3> saved_{};
};

TEST_F(HostileDownload, EachCaseEndsWithItsResultAndNoFile) {
    ASSERT_TRUE(httpUp_);
    struct Case {
        const char* what;
        std::string path;
        int result;
        const char* failure;  // the status line's failure text (UTF-8), "" when none is shown
        int minYields;        // events let through while it ran (waits of 50 ms at most)
    };
    auto because = [](const char* cause) { return "*** Falha de conexão à internet: " + std::string(cause) + " ***"; };
    const std::string stalled = because("127.0.0.1 parou de responder"),
                      overlong = because("127.0.0.1: tempo máximo de transferência excedido");
    const std::string scheme = because("127.0.0.1: redirecionamento para outro protocolo recusado");
    const std::string loop = because("127.0.0.1: redirecionamentos demais");
    const std::string answered503 = because("127.0.0.1 respondeu 503"), answered429 = because("127.0.0.1 respondeu 429");
    const std::string answered500 = because("127.0.0.1 respondeu 500"), hungUp = because("nada recebido de 127.0.0.1");
    const Case cases[] = {
        {"trickle at 2 B/s (under the low-speed limit)", "/trickle", 0, stalled.c_str(), 20},
        {"endless body (over the cap)", "/endless", 2, "", 2},
        {"body at 100 KiB/s past the total time", "/steady", 0, overlong.c_str(), 20},
        {"Content-Length 10^11 (over the cap)", "/huge-length", 2, "", 1},
        {"503 is a temporary failure", "/flaky?first", 0, answered503.c_str(), 1},
        {"429 is a temporary failure", "/status/429", 0, answered429.c_str(), 1},
        {"500 is a temporary failure", "/status/500", 0, answered500.c_str(), 1},
        {"closed without an answer", "/hangup", 0, hungUp.c_str(), 1},
        {"410 is missing", "/status/410", 2, "", 1},
        {"404 is missing", "/status/404", 2, "", 1},
        {"redirect to another scheme (ftp)", "/redirect?ftp://127.0.0.1:1/x.hgt", 0, scheme.c_str(), 1},
        {"redirect to a local file", "/redirect?file:///etc/hostname", 0, scheme.c_str(), 1},
        {"redirect loop", "/loop", 0, loop.c_str(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUi().Clear();
        SetStatusText("");
        const std::string dest = out_ + "/tile.hgt";
        EXPECT_EQ(Tile(c.path, dest), c.result);
        EXPECT_FALSE(Exists(dest));
        EXPECT_EQ(LeftoverParts(out_), 0);
        if (*c.failure) {
            EXPECT_EQ(LangToUtf8(StatusText()), c.failure);
        } else {
            EXPECT_EQ(LangToUtf8(StatusText()).rfind("*** Falha", 0), std::string::npos) << LangToUtf8(StatusText());
        }
        EXPECT_GE(ScriptedUi().yields, c.minYields);
        EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    }
    // After the 503 the same address answers.
    EXPECT_EQ(Tile("/flaky?first", out_ + "/after.html"), 1);
    EXPECT_EQ(ReadFileBytes(out_ + "/after.html"), "fine after 503");
}

// Listeners of the test's own on loopback, below HTTP: one whose accept queue is full (the
// system drops a new connection's SYN, so the download never connects), one that resets each
// connection before it sends a byte, and a port bound with no listener (the system refuses).
namespace {

int LoopbackListener(int backlog, uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

}  // namespace

// The cause comes from what happened: a reset lands before or after the library has seen its
// connect finish (a failed connect or a failed receive to it, by which side of the race ran
// first; on a busy machine either), and both are "nada recebido"; only the refused connect is
// "recusada". The reset is tried several times so that both sides of the race come up.
TEST_F(HostileDownload, AServerThatNeverConnectsAndOneThatResetsAreNamed) {
    auto because = [](const char* cause) { return "*** Falha de conexão à internet: " + std::string(cause) + " ***"; };
    // The full queue: a backlog of 0 holds one connection, made here and never accepted; the next
    // ones stay unanswered.
    uint16_t fullPort = 0;
    const int full = LoopbackListener(0, fullPort);
    ASSERT_GE(full, 0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(fullPort);
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(c);
        if (i == 0) {
            pollfd p{c, POLLOUT, 0};
            ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the first connection fills the queue";
        }
    }
    // The refusal: a port bound and never listened on.
    uint16_t refusingPort = 0;
    const int refusing = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ASSERT_TRUE(refusing >= 0 && ::bind(refusing, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::getsockname(refusing, reinterpret_cast<sockaddr*>(&a), &len) == 0);
        refusingPort = ntohs(a.sin_port);
    }
    // The reset: each connection accepted and closed with no linger (a RST), until the test ends.
    uint16_t resetPort = 0;
    const int resetting = LoopbackListener(8, resetPort);
    ASSERT_GE(resetting, 0);
    std::atomic<bool> done{false};
    std::thread resetter([&] {
        while (!done) {
            pollfd p{resetting, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            const int c = ::accept4(resetting, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            const linger l{1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            ::close(c);
        }
    });
    const struct Case {
        const char* what;
        uint16_t port;
        std::string failure;
        int tries;
    } cases[] = {
        {"a full accept queue: no connection in time", fullPort, because("127.0.0.1 não respondeu"), 1},
        {"a reset before any data", resetPort, because("nada recebido de 127.0.0.1"), 12},
        {"a refused connect", refusingPort, because("conexão recusada por 127.0.0.1"), 3},
    };
    for (const Case& c : cases) {
        for (int attempt = 0; attempt < c.tries; ++attempt) {
            SCOPED_TRACE(std::string(c.what) + ", try " + std::to_string(attempt + 1));
            ScriptedUi().Clear();
            SetStatusText("");
            if (BusyState == 0) BeginTask(19);
            const std::string dest = out_ + "/tile.hgt";
            EXPECT_EQ(DownloadToFile("http://127.0.0.1:" + std::to_string(c.port) + "/tile.hgt", dest, "t", false,
                                     false, true),
                      0);
            EXPECT_FALSE(Exists(dest));
            EXPECT_EQ(LeftoverParts(out_), 0);
            EXPECT_EQ(LangToUtf8(StatusText()), c.failure);
            EXPECT_EQ(ScriptedUi().MessageCount(), 0);
        }
    }
    done = true;
    resetter.join();
    for (int c : fillers) ::close(c);
    ::close(full);
    ::close(resetting);
    ::close(refusing);
}

TEST_F(HostileDownload, CapsFollowTheKindAndKeepTheFileThatWasThere) {
    ASSERT_TRUE(httpUp_);
    const std::string dest = out_ + "/big.hgt";
    ASSERT_TRUE(WriteFileBytes(dest, "good old tile"));
    BeginTask(19);
    // 300 KiB pass a 1 MiB cap, not a 100 KiB one.
    EXPECT_EQ(DownloadToFile(Url("/big"), dest, "", false, false, true, DownloadKind::Tile), 1);
    SetDownloadCapBytes(DownloadKind::WebMapTile, 100 << 10);
    EXPECT_EQ(DownloadToFile(Url("/big"), out_ + "/map.png", "", false, false, true, DownloadKind::WebMapTile), 2);
    EXPECT_FALSE(Exists(out_ + "/map.png"));
    SetDownloadCapBytes(DownloadKind::WebMapTile, 0);
    EXPECT_EQ(DownloadCapBytes(DownloadKind::WebMapTile), 16 << 20);
    EXPECT_EQ(DownloadCapBytes(DownloadKind::UpdateArchive), int64_t{512} << 20);
    // An endless body over the cap leaves the earlier file as it was.
    ASSERT_TRUE(WriteFileBytes(dest, "good old tile"));
    EXPECT_EQ(DownloadToFile(Url("/endless"), dest, "", false, false, true), 2);
    EXPECT_EQ(ReadFileBytes(dest), "good old tile");
    EXPECT_EQ(LeftoverParts(out_), 0);
}

TEST_F(HostileDownload, StopActsDuringATrickle) {
    ASSERT_TRUE(httpUp_);
    DownloadLowSpeedSeconds = 60;  // the stop comes first
    BeginTask(19);
    int yields = 0;
    ScriptedUi().yieldAction = [&yields] {
        if (++yields == 20) StopTask();
    };
    const std::string dest = out_ + "/trickle.hgt";
    EXPECT_EQ(DownloadToFile(Url("/trickle"), dest, "", false, false, true), 2);
    EXPECT_GE(yields, 20);
    EXPECT_LE(yields, 25);  // stopped right away
    EXPECT_FALSE(Exists(dest));
    EXPECT_EQ(LeftoverParts(out_), 0);
}

// Archives served by the loopback server: downloaded whole, then refused (or opened) when they are
// unzipped, with nothing left in the target folder or the staging folders.
TEST_F(HostileDownload, ServedArchivesAreRefusedWhenUnzipped) {
    ASSERT_TRUE(httpUp_);
    using namespace zipfix;
    WriteFileBytes(www_ + "/bomb.zip", ReadFileBytes(Hostile("zip-bomb-bzip2-1gib.hgt.zip")));
    WriteFileBytes(www_ + "/strong.zip", ReadFileBytes(Hostile("zip-leak-strong-encryption.zip")));
    const std::string four = out_ + "/four.zip";
    ASSERT_TRUE(LibzipArchive(four, {{"t1.hgt", Noise(100 << 10, 1)},
                                     {"t2.hgt", Noise(100 << 10, 2)},
                                     {"t3.hgt", Noise(100 << 10, 3)},
                                     {"t4.hgt", Noise(100 << 10, 4)}}));
    WriteFileBytes(www_ + "/total2gb.zip", StateSizes(ReadFileBytes(four), 500000000u));
    QFile::remove(QString::fromStdString(four));
    WriteFileBytes(www_ + "/longname.zip", BuildZip({{std::string(300, 'n') + ".hgt", "long"}}));
    WriteFileBytes(www_ + "/locked.zip", BuildZip({{"N45W074.hgt", "inside", "right"}}));
    SetInputBox([](const std::string& p, const std::string& t, const std::string& d) { return Ui().InputBox(p, t, d, true); });

    struct Case {
        const char* what;
        const char* file;
        std::vector<std::string> answers;  // password prompts
        int moved;                         // UnzipSelected: files moved, -1 refused
        const char* message;               // "" for none
    };
    const Case cases[] = {
        {"bzip2 bomb of 1 GiB", "/bomb.zip", {}, -1, "Arquivo compactado inválido ou grande demais: S23W044.hgt"},
        {"entries stating 2 GB in all", "/total2gb.zip", {}, -1, "Arquivo compactado inválido ou grande demais: t1.hgt"},
        {"strong encryption", "/strong.zip", {}, -1, "Arquivo compactado inválido ou grande demais: a"},
        {"a 300-character name", "/longname.zip", {}, -1, ""},
        {"password, wrong then right", "/locked.zip", {"wrong", "right"}, 1, ""},
    };
    const std::string tiles = out_ + "/tiles";
    QDir().mkpath(QString::fromStdString(tiles));
    const std::string temp = TempFolder.empty() ? TempPath() : TempFolder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUi().Clear();
        ScriptedUi().inputAnswers = c.answers;
        const std::string zip = out_ + "/download.zip";
        ASSERT_EQ(Tile(c.file, zip), 1);
        EXPECT_EQ(UnzipSelected(zip, tiles, [](const std::string&) { return true; }), c.moved);
        QFile::remove(QString::fromStdString(zip));
        EXPECT_EQ(ScriptedUi().MessageCount(), *c.message ? 1 : 0);
        if (*c.message) {
            EXPECT_EQ(ScriptedUi().LastMessageUtf8(), c.message);
        }
        EXPECT_TRUE(QDir(QString::fromStdString(temp)).entryList({"unzip-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
    }
    EXPECT_EQ(QDir(QString::fromStdString(tiles)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"N45W074.hgt"});
    EXPECT_EQ(ReadFileBytes(tiles + "/N45W074.hgt"), "inside");
    SetInputBox(nullptr);
}

TEST_F(HostileDownload, MessageBoxesNameTheCause) {
    ASSERT_TRUE(httpUp_);
    struct Case {
        const char* what;
        std::string path;
        std::string message;  // UTF-8
    };
    const std::string readFailure = "Impossível baixar imagem do mapa\r\nMotivo: %s\r\nPor favor, verifique sua conexão de internet";
    auto read = [&](const char* cause) {
        std::string m = readFailure;
        return m.replace(m.find("%s"), 2, cause);
    };
    const Case cases[] = {
        {"redirect loop", "/loop", "*** Falha de conexão à internet: 127.0.0.1: redirecionamentos demais ***"},
        {"redirect to another scheme", "/redirect?ftp://127.0.0.1:1/x.hgt",
         "*** Falha de conexão à internet: 127.0.0.1: redirecionamento para outro protocolo recusado ***"},
        {"stalled body", "/trickle", read("127.0.0.1 parou de responder")},
        {"body cut short", "/short", read("127.0.0.1: transferência cortada antes do fim")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUi().Clear();
        if (BusyState == 0) BeginTask(19);
        const std::string dest = out_ + "/caso.hgt";
        EXPECT_EQ(DownloadToFile(Url(c.path), dest, "t", true, false, true), 0);
        EXPECT_FALSE(Exists(dest));
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(), c.message);
    }
}

// Every way a transfer ends, named once for every caller, on a server that keeps its connections
// open: each faulty answer comes after a good one on the same connection, so a stall on a reused
// connection reads as one on a new connection does.
TEST_F(HostileDownload, EveryEndOnAKeptConnectionIsNamedWithItsHost) {
    const std::string www = out_ + "/www";
    QDir().mkpath(QString::fromStdString(www));
    ASSERT_TRUE(WriteFileBytes(www + "/good.bin", Pattern(4000)));
    LoopbackServer kept;
    if (!kept.Start(python_, {"http", QString::fromStdString(www), QString::fromStdString(out_ + "/kept.log"),
                              "keepalive"}))
        GTEST_SKIP() << "no python3 for the loopback server";
    DownloadMaxSeconds = 60;  // a stall, never the total time (the fixture puts both back)
    // The engine's clock stands still: a host's Retry-After runs out only when a test says so.
    SetDownloadClock([] { return int64_t{5000000}; });
    struct ClockBack {
        ~ClockBack() { SetDownloadClock(nullptr); }
    } clockBack;
    struct Case {
        const char* fault;  // the words of the served file's ".fault"
        TransferEnd end;
        long retryAfter;
        const char* cause;  // UTF-8
        const char* brief;  // what a merge counts it as
    };
    const Case cases[] = {
        {"429", TransferEnd::Busy, -1, "127.0.0.1 respondeu 429", "limite do servidor (429)"},
        {"429 retry=2", TransferEnd::Busy, 2, "127.0.0.1 respondeu 429", "limite do servidor (429)"},
        {"503 retry=120", TransferEnd::Busy, 120, "127.0.0.1 respondeu 503", "erro 503"},
        {"500", TransferEnd::Busy, -1, "127.0.0.1 respondeu 500", "erro 500"},
        {"cut", TransferEnd::Cut, -1, "127.0.0.1: transferência cortada antes do fim", "cortado"},
        {"stall", TransferEnd::Stalled, -1, "127.0.0.1 parou de responder", "parou de responder"},
        {"hangup", TransferEnd::HungUp, -1, "nada recebido de 127.0.0.1", "sem resposta"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string name = "/f" + std::to_string(++n) + ".bin";
        ASSERT_TRUE(WriteFileBytes(www + name, Pattern(4000)));
        ASSERT_TRUE(WriteFileBytes(www + name + ".fault", c.fault));
        ClearHostHolds();  // the Retry-After of the case before holds the host back
        BeginTask(19);
        ASSERT_EQ(DownloadToFile(kept.Base() + "/good.bin", out_ + "/good.bin", "", false, false, true), 1);
        ScriptedUi().Clear();
        EXPECT_EQ(DownloadQuietly(kept.Base() + name, out_ + "/f.bin", "", false, true, DownloadKind::Tile), 0);
        EXPECT_EQ(LastDownloadOutcome.end, c.end);
        EXPECT_EQ(LastDownloadOutcome.retryAfter, c.retryAfter);
        EXPECT_EQ(LangToUtf8(LastDownloadOutcome.cause), c.cause);
        EXPECT_EQ(LangToUtf8(TransferBrief(LastDownloadOutcome)), c.brief);
        EXPECT_FALSE(LastDownloadOutcome.Blocking());
        EXPECT_EQ(LangToUtf8(LastDownloadFailure), "*** Falha de conexão à internet: " + std::string(c.cause) + " ***");
        EXPECT_EQ(ScriptedUi().MessageCount(), 0) << "a quiet download shows nothing";
        EXPECT_FALSE(Exists(out_ + "/f.bin"));
        // The status line names it when the download is not quiet.
        SetStatusText("");
        EXPECT_EQ(DownloadToFile(kept.Base() + name, out_ + "/f.bin", "", false, false, true), 0);
        EXPECT_EQ(LangToUtf8(StatusText()), "*** Falha de conexão à internet: " + std::string(c.cause) + " ***");
        // A Retry-After holds every address of the host back, unasked, as that answer ended.
        if (c.retryAfter > 0) {
            const std::string before = ReadFileBytes(out_ + "/kept.log");
            EXPECT_EQ(HostHeldSeconds(kept.Base() + "/good.bin"), c.retryAfter);
            EXPECT_EQ(DownloadQuietly(kept.Base() + "/good.bin", out_ + "/g.bin", "", false, true, DownloadKind::Tile), 0);
            EXPECT_EQ(LastDownloadOutcome.end, c.end);
            EXPECT_EQ(LangToUtf8(LastDownloadOutcome.cause), c.cause);
            EXPECT_EQ(ReadFileBytes(out_ + "/kept.log"), before) << "the held host was asked";
            ReleaseHostHold(kept.Base() + "/x");
            EXPECT_EQ(HostHeldSeconds(kept.Base() + "/good.bin"), 0);
        }
        EndTask();
    }
    // A refused connection is one no other file of the site gets past.
    BeginTask(19);
    EXPECT_EQ(DownloadQuietly("http://127.0.0.1:1/x.bin", out_ + "/x.bin", "", false, true, DownloadKind::Tile), 0);
    EXPECT_EQ(LastDownloadOutcome.end, TransferEnd::NoConnection);
    EXPECT_TRUE(LastDownloadOutcome.Blocking());
    EXPECT_EQ(LangToUtf8(LastDownloadOutcome.cause), "conexão recusada por 127.0.0.1");
    // So is a proxy that refuses, named by the proxy.
    ProxyAddress = "127.0.0.1:1";
    CloseInternetSession();
    EXPECT_EQ(DownloadQuietly(kept.Base() + "/good.bin", out_ + "/x.bin", "", false, true, DownloadKind::Tile), 0);
    EXPECT_TRUE(LastDownloadOutcome.Blocking());
    EXPECT_EQ(LangToUtf8(LastDownloadOutcome.cause), "conexão recusada pelo proxy 127.0.0.1:1");
    // And a CONNECT proxy that cannot open the tunnel, named with the host it was asked for.
    LoopbackServer proxy;
    if (proxy.Start(python_, {"connect", QString::fromStdString(out_ + "/connect.log")})) {
        ProxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
        CloseInternetSession();
        EXPECT_EQ(DownloadQuietly("https://127.0.0.1:1/x.png", out_ + "/x.png", "", false, true, DownloadKind::Tile), 0);
        EXPECT_TRUE(LastDownloadOutcome.Blocking());
        EXPECT_EQ(LangToUtf8(LastDownloadOutcome.cause), "o proxy " + ProxyAddress + " recusou a conexão a 127.0.0.1 (502)");
    }
    ProxyAddress.clear();
    CloseInternetSession();
}

// Ends that are one request's, and ends that are the whole site's or the proxy's:
// a TLS server at its connection limit closing a new connection before the handshake fails that
// request alone (the next one passes); an answer that is no HTTP is named with its host; a proxy
// that hangs up on the request for a tunnel is the proxy's failure, named, and stops a merge.
TEST_F(HostileDownload, AHangUpBeforeTlsIsOneTilesEndAndAProxyThatHangsUpIsTheProxys) {
    const std::string dir = test::TempDir() + "/tlsdrop";
    if (!test::MakeSelfSignedCertificate(dir)) GTEST_SKIP() << "openssl not available";
    SetFetchAuthorityFile(dir + "/cert.pem");
    struct Restore {
        ~Restore() { SetFetchAuthorityFile(""); }
    } restore;
    // Every second new connection is dropped at accept; a new connection for every request.
    LoopbackServer dropping;
    ASSERT_TRUE(dropping.Start(python_, {"tlsdrop", QString::fromStdString(www_), QString::fromStdString(dir + "/cert.pem"),
                                         QString::fromStdString(dir + "/key.pem"), "2",
                                         QString::fromStdString(out_ + "/drop.log")}));
    int dropped = 0, passed = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CloseInternetSession();  // no connection is kept: each request makes a new one
        BeginTask(19);
        const int r = DownloadQuietly(dropping.Base("https") + "/b999", out_ + "/d.bin", "", false, true, DownloadKind::Tile);
        if (r == 1) {
            ++passed;
        } else {
            ++dropped;
            EXPECT_EQ(LastDownloadOutcome.end, TransferEnd::HungUp);
            EXPECT_EQ(LangToUtf8(LastDownloadOutcome.cause), "nada recebido de 127.0.0.1");
            EXPECT_FALSE(LastDownloadOutcome.Blocking()) << "one dropped connection is not the site's end";
            EXPECT_EQ(LangToUtf8(TransferBrief(LastDownloadOutcome)), "sem resposta");
        }
        EndTask();
    }
    EXPECT_EQ(dropped, 2);
    EXPECT_EQ(passed, 2);

    // Answers that are no HTTP: named with the host, counted by that name.
    for (const char* path : {"/not-http", "/bad-length"}) {
        SCOPED_TRACE(path);
        BeginTask(19);
        EXPECT_EQ(DownloadQuietly(Url(path), out_ + "/n.bin", "", false, true, DownloadKind::Tile), 0);
        EXPECT_EQ(LangToUtf8(LastDownloadOutcome.cause), "127.0.0.1: resposta que não é HTTP");
        EXPECT_EQ(LangToUtf8(TransferBrief(LastDownloadOutcome)), "127.0.0.1: resposta que não é HTTP");
        EXPECT_FALSE(LastDownloadOutcome.Blocking());
        EndTask();
    }

    // A proxy that hangs up on CONNECT.
    LoopbackServer proxy;
    ASSERT_TRUE(proxy.Start(python_, {"connect-hangup", QString::fromStdString(out_ + "/hangup.log")}));
    ProxyAddress = "ana:s3cret@127.0.0.1:" + std::to_string(proxy.Port());
    CloseInternetSession();
    BeginTask(19);
    EXPECT_EQ(DownloadQuietly("https://tiles.invalid/a.png", out_ + "/p.png", "", false, true, DownloadKind::Tile), 0);
    EXPECT_EQ(LastDownloadOutcome.end, TransferEnd::NoConnection);
    EXPECT_TRUE(LastDownloadOutcome.Blocking());
    EXPECT_EQ(LangToUtf8(LastDownloadOutcome.cause), "o proxy 127.0.0.1:" + std::to_string(proxy.Port()) +
                                                         " fechou a conexão sem abrir o caminho a tiles.invalid");
    EXPECT_EQ(LastDownloadFailure.find("s3cret"), std::string::npos) << "the proxy's password is never shown";
    EndTask();
    ProxyAddress.clear();
    CloseInternetSession();
    EXPECT_NE(ReadFileBytes(out_ + "/hangup.log").find("CONNECT tiles.invalid:443"), std::string::npos);
}

// The table of transfer ends every download owner names alike, through the engine as a
// quiet caller and as one that shows the status line, and through the merges' fetch.
TEST_F(HostileDownload, EveryEndOfTheTableIsNamedAlikeByTheEngineAndTheMerges) {
    const std::string www = out_ + "/table";
    QDir().mkpath(QString::fromStdString(www));
    LoopbackServer server;
    if (!server.Start(python_, {"http", QString::fromStdString(www), QString::fromStdString(out_ + "/table.log")}))
        GTEST_SKIP() << "no python3 for the loopback server";
    int n = 0;
    for (const test::TransferEndCase& c : test::TransferEndCases()) {
        SCOPED_TRACE(c.what);
        const std::string name = "/t" + std::to_string(++n) + ".png";
        if (*c.fault) {
            ASSERT_TRUE(WriteFileBytes(www + name, ImageBytes("PNG")));
            ASSERT_TRUE(WriteFileBytes(www + name + ".fault", c.fault));
        }
        BeginTask(19);
        EXPECT_EQ(DownloadQuietly(server.Base() + name, out_ + "/t.png", "", false, true, DownloadKind::Tile),
                  c.missing ? 2 : 0);
        EXPECT_EQ(LangToUtf8(LastDownloadOutcome.cause), c.cause);
        EXPECT_EQ(LangToUtf8(LastDownloadCause()), c.cause);
        const MergeFetched f = FetchForMerge(server.Base() + name, out_ + "/t.png", DownloadKind::WebMapTile);
        EXPECT_NE(f.result, 1);
        EXPECT_EQ(LangToUtf8(f.outcome.cause), c.cause);
        EXPECT_FALSE(f.outcome.Blocking());
        SetStatusText("");
        DownloadToFile(server.Base() + name, out_ + "/t.png", "", false, false, true);
        if (!c.missing) {
            EXPECT_EQ(LangToUtf8(StatusText()), "*** Falha de conexão à internet: " + std::string(c.cause) + " ***");
        }
        EndTask();
        EXPECT_FALSE(Exists(out_ + "/t.png"));
    }
}

// The hex of a text's bytes, as the loopback proxies log what they received.
static std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (const unsigned char c : bytes) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

// Every stored proxy form of the shared table carries its user name and password to the proxy
// byte for byte ("%41", "%25", "%0A" and a final "%" included), whatever this library does to the
// fields, and the proxy named by a message is its host and port alone.
TEST_F(Download, EveryProxyFormOfTheTableReachesTheProxyByteForByte) {
    LoopbackServer proxy4, proxy6;
    const std::string log4 = test::TempDir() + "/forms4.log", log6 = test::TempDir() + "/forms6.log";
    ASSERT_TRUE(proxy4.Start(python_, {"proxy", QString::fromStdString(log4)}));
    const bool v6 = proxy6.Start(python_, {"proxy", QString::fromStdString(log6), "v6"});
    int row = 0;
    for (const test::ProxyFormCase& c : test::ProxyFormCases()) {
        SCOPED_TRACE(c.what);
        if (!*c.stored || (c.v6 && !v6)) continue;
        const std::string& log = c.v6 ? log6 : log4;
        ProxyAddress = Utf8ToLang(test::WithPort(c.stored, (c.v6 ? proxy6 : proxy4).Port()));
        CloseInternetSession();
        const std::string address = "http://tiles.example.invalid/forms/" + std::to_string(++row) + ".html";
        QFile::remove(QString::fromStdString(log));
        BeginTask(19);
        const int got = DownloadToFile(address, out_ + "/form.html", "", false, false, true);
        EndTask();
        ASSERT_EQ(got, 1) << LangToUtf8(LastDownloadOutcome.cause);
        EXPECT_EQ(ReadFileBytes(out_ + "/form.html"), "via proxy " + address);
        const std::string logged = ReadFileBytes(log);
        if (c.Credentials()) {
            EXPECT_NE(logged.find("AUTH-HEX " + HexOf(c.Received()) + "\n"), std::string::npos) << logged;
        } else {
            EXPECT_EQ(logged.find("AUTH-HEX"), std::string::npos) << logged;
        }
    }
    ProxyAddress.clear();
    CloseInternetSession();
    // The library's encoding: only where it decodes, every byte but the unreserved ones.
    EXPECT_EQ(ProxyCredentialForLibrary("a%41 :@/~é", true), "a%2541%20%3A%40%2F~%C3%A9");
    EXPECT_EQ(ProxyCredentialForLibrary("a%41 :@/~é", false), "a%41 :@/~é");
}
