#include "core/helpers.h"
#include "internet/download.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include "core/busy.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"

namespace vantrel {

// ---- state of the engine ----

struct CurlSession {
    CURLM* multi = nullptr;
    std::string proxy;
    std::string userAgent;
    ~CurlSession() {
        if (multi) curl_multi_cleanup(multi);
    }
};

struct FtpConnection {
    CURLM* multi = nullptr;  // its own connection cache: the control connection lives here
    CURL* easy = nullptr;
    std::string host;        // host[:port] it was opened for
    bool busy = false;
    ~FtpConnection() {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
};

std::shared_ptr<CurlSession> InternetSession;
std::shared_ptr<FtpConnection> DownloadHandle;
bool LastDownloadPng = false;
bool LastDownloadJpeg = false;
bool LastDownloadGif = false;
bool LastDownloadZip = false;
float LastDownloadProgress = 0;
DownloadMiss LastDownloadMiss = DownloadMiss::None;
std::string LastDownloadMissCause;
std::string LastDownloadFailure;
TransferOutcome LastDownloadOutcome;

namespace {

constexpr int kBlock = 1024;                       // bytes per read
constexpr const char* kFtpPassword = "vantrel@example.com";  // anonymous FTP password (an e-mail address)
constexpr int kWaitMs = 50;                        // longest wait for the network between yields

std::function<int64_t()> g_clock;
std::string g_authorityFile;  // authorities trusted for HTTPS instead of the system's ("" = system)
std::string g_fetchProxy;     // proxy of FetchOverHttps ("" = the environment's)

constexpr int64_t kMiB = int64_t{1} << 20;
constexpr std::array<int64_t, 4> kDefaultCaps = {128 * kMiB, 512 * kMiB, 16 * kMiB, 4096};
std::array<int64_t, 4> g_caps = kDefaultCaps;

size_t KindIndex(DownloadKind kind) { return std::min<size_t>(static_cast<size_t>(kind), g_caps.size() - 1); }

long SettingOr(int32_t value, int32_t fallback) { return static_cast<long>(value > 0 ? value : fallback); }

int64_t NowMs() {
    if (g_clock) return g_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

QByteArray FsName(const QString& path) { return QFile::encodeName(path); }

// A file written under a temporary name beside its destination and renamed over it on Commit;
// dropped (removed) otherwise. After a step that failed, Error holds the system's error number.
class StagedFile {
public:
    explicit StagedFile(const QString& destination) : dest_(destination) {
        const QFileInfo fi(destination);
        tmp_.setFileTemplate(fi.absolutePath() + "/." + fi.fileName() + ".XXXXXX.part");
        tmp_.setAutoRemove(true);
    }
    bool Open() {
        errno = 0;
        if (tmp_.open()) return true;
        const QFileInfo folder(QFileInfo(dest_).absolutePath());
        // Without a number from the system, what the folder is says why.
        return Failed(!folder.exists() ? ENOENT : !folder.isDir() ? ENOTDIR : EACCES);
    }
    QIODevice& Device() { return tmp_; }
    QString Path() const { return tmp_.fileName(); }
    bool Write(const char* data, qint64 n) {
        errno = 0;
        return tmp_.write(data, n) == n || Failed(EIO);
    }
    bool Close() {
        errno = 0;
        const bool ok = tmp_.flush() && tmp_.error() == QFileDevice::NoError;
        if (!ok) Failed(EIO);
        tmp_.close();
        return ok;
    }
    // Renames the file over the destination (atomic on one file system).
    bool Commit() {
        if (tmp_.isOpen() && !Close()) return false;
        const QString tmpPath = tmp_.fileName();
        errno = 0;
        if (std::rename(FsName(tmpPath).constData(), FsName(dest_).constData()) != 0) return Failed(EIO);
        tmp_.setAutoRemove(false);
        QFile::setPermissions(dest_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther);
        return true;
    }
    int Error() const { return error_; }

private:
    // Keeps the system's error number of the step that failed (fallback when it gave none); false.
    bool Failed(int fallback) {
        if (error_ == 0) error_ = errno != 0 ? errno : fallback;
        return false;
    }
    QString dest_;
    QTemporaryFile tmp_;
    int error_ = 0;
};

// One request on a multi handle; the write callback collects what arrives.
struct Transfer {
    std::shared_ptr<CurlSession> session;  // keeps the session alive while the request runs
    std::shared_ptr<FtpConnection> ftp;    // or the direct FTP connection
    std::string proxy;                     // the proxy it goes through ("" for none), as shown
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool ownsEasy = false;
    bool added = false;
    std::string pending;   // received, not yet taken as blocks
    size_t taken = 0;      // bytes of pending already taken
    bool anyData = false;
    bool done = false;
    CURLcode rc = CURLE_OK;
    int64_t capBytes = 0;  // largest body taken; more ends the transfer
    int64_t received = 0;  // bytes of the body so far
    bool overCap = false;  // the body passed capBytes (or announced more)
    std::string asked;     // the address asked for
    char errorText[CURL_ERROR_SIZE] = {};  // the library's own words on a failure (read, never shown)

    ~Transfer() {
        if (added) curl_multi_remove_handle(multi, easy);
        if (!ownsEasy && easy) curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
        if (ownsEasy && easy) curl_easy_cleanup(easy);
        if (ftp) ftp->busy = false;
    }
    size_t Available() const { return pending.size() - taken; }
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->received += static_cast<int64_t>(n);
    if (t->capBytes > 0 && t->received > t->capBytes) {
        t->overCap = true;
        return 0;  // ends the transfer with a write error
    }
    t->pending.append(data, n);
    t->anyData = true;
    return n;
}

// Runs the transfers of the multi handle once; waits up to waitMs for the network when the
// transfer has nothing new to give.
void Pump(Transfer& t, int waitMs) {
    int running = 0;
    curl_multi_perform(t.multi, &running);
    int queued = 0;
    while (CURLMsg* m = curl_multi_info_read(t.multi, &queued)) {
        if (m->msg != CURLMSG_DONE) continue;
        Transfer* owner = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &owner);
        if (owner) {
            owner->done = true;
            owner->rc = m->data.result;
            if (owner->rc == CURLE_FILESIZE_EXCEEDED) owner->overCap = true;
        }
    }
    if (!t.done && waitMs > 0 && t.Available() < static_cast<size_t>(kBlock))
        curl_multi_poll(t.multi, nullptr, 0, waitMs, nullptr);
}

enum class Open { Ok, Failed, Cancelled };

// Waits until the request answers with data or ends. A cancel counts only when a task was
// running at the start.
Open OpenRequest(Transfer& t) {
    const bool cancellable = BusyState > 0;
    for (;;) {
        Pump(t, kWaitMs);
        if (t.anyData) return Open::Ok;
        if (t.done) return t.rc == CURLE_OK ? Open::Ok : Open::Failed;
        Ui().Yield();
        if (cancellable && BusyState <= 0) return Open::Cancelled;
    }
}

// Next block of up to kBlock bytes: its size, 0 at the end, -1 on a failed transfer, -2 when
// the task was cancelled while waiting.
int NextBlock(Transfer& t, char* block) {
    for (;;) {
        const size_t avail = t.Available();
        if (t.done && t.rc != CURLE_OK) return -1;
        if (avail >= static_cast<size_t>(kBlock) || (t.done && avail > 0)) {
            const size_t n = std::min<size_t>(kBlock, avail);
            std::copy_n(t.pending.data() + t.taken, n, block);
            t.taken += n;
            if (t.taken >= 65536) {
                t.pending.erase(0, t.taken);
                t.taken = 0;
            }
            return static_cast<int>(n);
        }
        if (t.done) return 0;
        Pump(t, kWaitMs);
        if (!t.done && t.Available() < static_cast<size_t>(kBlock)) {
            Ui().Yield();
            if (BusyState <= 0) return -2;
        }
    }
}

// The address whose host gave a transfer's answer: the effective one after redirects, the one
// asked when that has no host (UTF-8; "" when nothing was asked).
std::string AnsweredAddress(const Transfer& t) {
    char* url = nullptr;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
    if (url && *url && !QUrl(QString::fromUtf8(url)).host().isEmpty()) return url;
    return t.asked;
}

// The host a transfer was talking to, as the user is told (language text; "" when none).
std::string TransferHost(const Transfer& t) {
    char* url = nullptr;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
    QString host = url && *url ? QUrl(QString::fromUtf8(url)).host() : QString();
    // A redirect to an address without a host (a local file) is named by the host that sent it.
    if (host.isEmpty()) host = QUrl(QString::fromStdString(t.asked)).host();
    return host.isEmpty() ? std::string() : FromQ(host);
}

}  // namespace

namespace {

// The schemes a proxy address may start with (libcurl's proxy types), compared without regard
// to case. Only these make a scheme: "ana://pw@host" is the user "ana" with the password "//pw".
bool IsProxyScheme(const std::string& name) {
    const std::string s = LowerAscii(name);
    for (const char* k : {"http", "https", "socks", "socks4", "socks4a", "socks5", "socks5h"})
        if (s == k) return true;
    return false;
}

}  // namespace

ProxyParts SplitProxyText(const std::string& text) {
    ProxyParts p;
    std::string rest = text;
    const size_t sep = rest.find("://");
    if (sep != std::string::npos && IsProxyScheme(rest.substr(0, sep))) {
        p.scheme = rest.substr(0, sep + 3);
        rest.erase(0, sep + 3);
    }
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    const size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        const std::string credentials = rest.substr(0, at);
        rest.erase(0, at + 1);
        const size_t colon = credentials.find(':');
        p.user = credentials.substr(0, colon);
        if (colon != std::string::npos) p.password = credentials.substr(colon + 1);
    }
    p.hostPort = rest;
    // A scheme after the credentials (a pasted address joined behind them) is the scheme.
    const size_t late = p.scheme.empty() ? p.hostPort.find("://") : std::string::npos;
    if (late != std::string::npos && IsProxyScheme(p.hostPort.substr(0, late))) {
        p.scheme = p.hostPort.substr(0, late + 3);
        p.hostPort.erase(0, late + 3);
    }
    return p;
}

bool ProxyParts::SameProxy(const ProxyParts& o) const {
    const bool none = hostPort.empty() && !HasCredentials(), otherNone = o.hostPort.empty() && !o.HasCredentials();
    if (none || otherNone) return none == otherNone;
    auto schemeOf = [](const std::string& s) { return s.empty() ? std::string("http://") : LowerAscii(s); };
    return schemeOf(scheme) == schemeOf(o.scheme) && hostPort == o.hostPort && user == o.user &&
           password == o.password;
}

std::string ProxyParts::Shown() const { return hostPort; }

std::string ProxyParts::Text() const {
    if (hostPort.empty() && !HasCredentials()) return {};
    const std::string credentials =
        HasCredentials() ? user + (password.empty() ? std::string() : ":" + password) + "@" : std::string();
    // The plain join, unless it reads back otherwise: a host that looks like an address with
    // credentials gets an empty "@" in front, credentials that look like a scheme ("http" and
    // "//pw") get the library's default scheme written out.
    std::vector<std::string> forms = {scheme + credentials + hostPort};
    if (!HasCredentials()) forms.push_back(scheme + "@" + hostPort);
    if (scheme.empty()) {
        forms.push_back("http://" + credentials + hostPort);
        if (!HasCredentials()) forms.push_back("http://@" + hostPort);
    }
    for (const std::string& f : forms)
        if (SplitProxyText(f).SameProxy(*this)) return f;
    return forms.front();
}

std::string ShownProxy(const std::string& text) { return SplitProxyText(text).Shown(); }

ProxyBoxes ProxyBoxesOf(const std::string& text) {
    const ProxyParts p = SplitProxyText(text);
    ProxyBoxes b;
    // "[v6 address]:port", else "name:port" split at the first ":"; without a ":" both stay empty.
    size_t colon = std::string::npos;
    if (!p.hostPort.empty() && p.hostPort.front() == '[') {
        const size_t close = p.hostPort.find(']');
        if (close != std::string::npos && close + 1 < p.hostPort.size() && p.hostPort[close + 1] == ':')
            colon = close + 1;
    } else {
        colon = p.hostPort.find(':');
    }
    if (colon != std::string::npos) {
        b.name = p.scheme + p.hostPort.substr(0, colon);
        b.port = p.hostPort.substr(colon + 1);
    }
    b.user = p.user;
    b.password = p.password;
    return b;
}

std::string ProxyTextOfBoxes(const ProxyBoxes& boxes, std::string* refusal) {
    if (refusal) refusal->clear();
    auto refuse = [&](const char* why) {
        if (refusal) *refusal = L(why);
        return std::string();
    };
    constexpr const char* kNotAName =
        "\"Nome do Proxy\" deve ser só o nome ou o endereço do proxy, sem caminho, espaços ou outros sinais.";
    std::string name = TrimText(boxes.name), port = TrimText(boxes.port);
    if (name.empty() && port.empty()) return {};  // ticked without name or port: no proxy
    ProxyParts p;
    // A pasted address: its scheme goes first, a final "/" goes.
    const size_t sep = name.find("://");
    if (sep != std::string::npos) {
        if (!IsProxyScheme(name.substr(0, sep)))
            return refuse("\"Nome do Proxy\" começa por um esquema que o proxy não aceita: use http://, https://, "
                          "socks4://, socks4a://, socks5:// ou socks5h://, ou nenhum.");
        p.scheme = name.substr(0, sep + 3);
        name.erase(0, sep + 3);
    }
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (name.find('@') != std::string::npos)
        return refuse("\"Nome do Proxy\" não pode conter \"@\": o usuário e a senha têm caixas próprias.");
    // A name of letters, digits, "-", "_", "." (and ":" of an IPv6 address, bracketed or not).
    const bool bracketed = name.size() > 2 && name.front() == '[' && name.back() == ']';
    const std::string bare = bracketed ? name.substr(1, name.size() - 2) : name;
    const bool plain = std::all_of(bare.begin(), bare.end(), [bracketed](char ch) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (bracketed) return std::isxdigit(c) || c == ':' || c == '.';
        return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == ':' || c >= 0x80;
    });
    if (!plain) return refuse(kNotAName);
    const size_t colons = static_cast<size_t>(std::count(name.begin(), name.end(), ':'));
    if (colons > 1 && name.front() != '[') {
        // An IPv6 address goes in brackets; any other name holds one ":" at most.
        const bool v6 = std::all_of(name.begin(), name.end(), [](char ch) {
            return std::isxdigit(static_cast<unsigned char>(ch)) || ch == ':' || ch == '.';
        });
        if (!v6) return refuse(kNotAName);
        name = "[" + name + "]";
    } else if (colons == 1 && name.front() != '[') {
        // "host:port" pasted into the name box: the port moves to its own box when that is empty.
        if (!port.empty()) return refuse("A porta do proxy vai na caixa \"Porta\", não em \"Nome do Proxy\".");
        port = name.substr(name.find(':') + 1);
        name.erase(name.find(':'));
    }
    if (name.empty()) return refuse("Falta o nome do proxy em \"Nome do Proxy\".");
    if (port.find_first_not_of("0123456789") != std::string::npos)
        return refuse("A porta do proxy deve ser um número.");
    p.hostPort = name + ":" + port;
    p.user = TrimText(boxes.user);
    p.password = boxes.password;  // a password's blanks are its own
    if (p.user.find(':') != std::string::npos) return refuse("O usuário do proxy não pode conter \":\".");
    if (p.user.find("%00") != std::string::npos || p.password.find("%00") != std::string::npos)
        return refuse("O usuário e a senha do proxy não podem conter \"%00\".");
    if (p.user.find_first_of(std::string("\0\r\n", 3)) != std::string::npos ||
        p.password.find_first_of(std::string("\0\r\n", 3)) != std::string::npos)
        return refuse("O usuário e a senha do proxy não podem conter quebras de linha.");
    return p.Text();
}

bool LibraryDecodesProxyCredentials() {
    // libcurl before 8.8.0 URL-decodes CURLOPT_PROXYUSERNAME and CURLOPT_PROXYPASSWORD.
    const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
    return v && v->version_num < 0x080800;
}

std::string ProxyCredentialForLibrary(const std::string& utf8, bool libraryDecodes) {
    if (!libraryDecodes) return utf8;
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size() * 3);
    for (const unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {

// Sends a request through the proxy of the setting's form: the address alone as the proxy, the
// user name and password (UTF-8) as fields of their own, so no character of them is read as
// part of an address, encoded where this library decodes them, so they reach the proxy byte for
// byte.
void ApplyProxy(CURL* e, const std::string& text) {
    const ProxyParts p = SplitProxyText(text);
    const std::string address = p.scheme + p.hostPort;
    curl_easy_setopt(e, CURLOPT_PROXY, address.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");  // no bypass list
    if (p.HasCredentials()) {
        static const bool decodes = LibraryDecodesProxyCredentials();
        const std::string user = ProxyCredentialForLibrary(ToQ(p.user).toUtf8().toStdString(), decodes);
        const std::string password = ProxyCredentialForLibrary(ToQ(p.password).toUtf8().toStdString(), decodes);
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, user.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, password.c_str());
    }
}

// The proxy libcurl takes from the environment for an address ("" for none), as messages name it.
std::string EnvironmentProxy(const std::string& url) {
    const std::string scheme = LowerAscii(url.substr(0, url.find(':')));
    std::vector<const char*> names;
    if (scheme == "https") names = {"https_proxy", "HTTPS_PROXY"};
    else if (scheme == "http") names = {"http_proxy"};
    names.push_back("all_proxy");
    names.push_back("ALL_PROXY");
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (!v || !*v) continue;
        return ShownProxy(v);
    }
    return {};
}

// The port of a proxy as written ("host:port"), 1080 when it names none (libcurl's default).
long ProxyPort(const std::string& proxy) {
    const size_t colon = proxy.rfind(':');
    if (colon == std::string::npos || proxy.find(']', colon) != std::string::npos) return 1080;
    bool ok = false;
    const long port = QString::fromStdString(proxy.substr(colon + 1)).toLong(&ok);
    return ok ? port : 1080;
}

// The cap as the user reads it: "4 KB", "16 MB".
std::string CapText(int64_t bytes) {
    if (bytes >= kMiB) return std::to_string(bytes / kMiB) + " MB";
    return std::to_string(std::max<int64_t>(1, bytes / 1024)) + " KB";
}

std::string TooLargeCause(const Transfer& t) {
    return TransferHost(t) + L(": resposta maior que o permitido (") + CapText(t.capBytes) + ")";
}

// The system's error behind the transfer's end (0 for none).
long OsError(const Transfer& t) {
    long osErrno = 0;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &osErrno);
    return osErrno;
}

// The system's error says the peer reset or dropped the connection.
bool ResetByPeer(long osErrno) { return osErrno == ECONNRESET || osErrno == EPIPE || osErrno == ECONNABORTED; }

// The peer closed or reset the connection (rather than refusing the handshake in words).
bool PeerClosed(const Transfer& t) {
    if (ResetByPeer(OsError(t))) return true;
    const std::string said = LowerAscii(t.errorText);
    return said.find("ssl_error_syscall") != std::string::npos || said.find("unexpected eof") != std::string::npos ||
           said.find("connection reset") != std::string::npos;
}

// How a transfer ended and why, naming the host or the proxy (language text).
TransferOutcome OutcomeOf(const Transfer& t) {
    TransferOutcome o;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &o.status);
    if (t.done && t.rc == CURLE_OK) return o;
    long redirects = 0;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_COUNT, &redirects);
    const std::string host = TransferHost(t);
    auto ended = [&o](TransferEnd end, std::string cause) {
        o.end = end;
        o.cause = std::move(cause);
        return o;
    };
    if (t.overCap) return ended(TransferEnd::TooLarge, TooLargeCause(t));
    // A tunnel the proxy refused: its answer to CONNECT.
    long connectCode = 0;
    if (t.easy && !t.proxy.empty()) curl_easy_getinfo(t.easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (connectCode >= 300)
        return ended(TransferEnd::NoConnection, L("o proxy ") + t.proxy + L(" recusou a conexão a ") + host + " (" +
                                                    std::to_string(connectCode) + ")");
    // A proxy that hangs up on the request for a tunnel: the proxy failed, and no address of
    // any site gets through it.
    curl_off_t secureUs = 0;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_APPCONNECT_TIME_T, &secureUs);
    const bool tunnel = !t.proxy.empty() && LowerAscii(t.asked.substr(0, 6)) == "https:";
    if (tunnel && connectCode == 0 && secureUs == 0 &&
        (t.rc == CURLE_RECV_ERROR || t.rc == CURLE_GOT_NOTHING || t.rc == CURLE_SEND_ERROR ||
         (t.rc == CURLE_SSL_CONNECT_ERROR && PeerClosed(t)) || t.rc == CURLE_PROXY))
        return ended(TransferEnd::NoConnection,
                     L("o proxy ") + t.proxy + L(" fechou a conexão sem abrir o caminho a ") + host);
    // Whether the request went out: a stall after it is the server's, on a new or a reused
    // connection alike.
    long requestBytes = 0;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_REQUEST_SIZE, &requestBytes);
    switch (t.rc) {
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verify = 0;  // the X.509 verification result
        if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_SSL_VERIFYRESULT, &verify);
        if (verify == 10) return ended(TransferEnd::NoConnection, L("certificado do servidor vencido: ") + host);
        if (verify == 62) return ended(TransferEnd::NoConnection, L("certificado do servidor de outro nome: ") + host);
        return ended(TransferEnd::NoConnection, L("certificado do servidor não confiável: ") + host);
    }
    case CURLE_SSL_CONNECT_ERROR:
        // A server that accepts a new connection and closes it before the secure handshake (a
        // server at its connection limit) failed this request alone: the next one may pass.
        if (PeerClosed(t)) return ended(TransferEnd::HungUp, L("nada recebido de ") + host);
        [[fallthrough]];
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return ended(TransferEnd::NoConnection, L("falha na conexão segura (TLS) com ") + host);
    case CURLE_COULDNT_RESOLVE_HOST:
        return ended(TransferEnd::NoConnection, L("servidor não encontrado: ") + host);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ended(TransferEnd::NoConnection, L("proxy não encontrado: ") + t.proxy);
    case CURLE_COULDNT_CONNECT: {
        // The system's error behind it says what happened, not which side of a race ran first: a
        // server that accepted and reset at once ends a connect still being checked, and the
        // library calls that a failed connect too; only a refused connect is a refusal.
        const long osErrno = OsError(t);
        if (ResetByPeer(osErrno)) return ended(TransferEnd::HungUp, L("nada recebido de ") + host);
        if (osErrno == ETIMEDOUT) return ended(TransferEnd::NoConnection, host + L(" não respondeu"));
        // Through a proxy, the refusal came from the proxy when the port tried was its own.
        long port = 0;
        if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_PRIMARY_PORT, &port);
        if (!t.proxy.empty() && (port == 0 || port == ProxyPort(t.proxy)))
            return ended(TransferEnd::NoConnection, L("conexão recusada pelo proxy ") + t.proxy);
        return ended(TransferEnd::NoConnection, L("conexão recusada por ") + host);
    }
    case CURLE_HTTP_RETURNED_ERROR: {
        const std::string cause = host + L(" respondeu ") + std::to_string(o.status);
        if (o.status >= 400 && o.status < 500 && o.status != 429) return ended(TransferEnd::Missing, cause);
        // libcurl reads Retry-After as seconds or a date, and gives 0 without one: the header's
        // presence is asked apart.
        curl_header* asked = nullptr;
        curl_off_t wait = -1;
        if (t.easy && curl_easy_header(t.easy, "Retry-After", 0, CURLH_HEADER, -1, &asked) == CURLHE_OK &&
            curl_easy_getinfo(t.easy, CURLINFO_RETRY_AFTER, &wait) == CURLE_OK && wait >= 0)
            o.retryAfter = static_cast<long>(std::min<curl_off_t>(wait, 86400));
        return ended(TransferEnd::Busy, cause);
    }
    case CURLE_GOT_NOTHING:
        return ended(TransferEnd::HungUp, L("nada recebido de ") + host);
    case CURLE_TOO_MANY_REDIRECTS:
        return ended(TransferEnd::Refused, host + L(": redirecionamentos demais"));
    case CURLE_UNSUPPORTED_PROTOCOL: {
        // The first address was accepted: a protocol refused now came from a redirect.
        char* next = nullptr;
        if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &next);
        if (redirects > 0 || (next && *next))
            return ended(TransferEnd::Refused, host + L(": redirecionamento para outro protocolo recusado"));
        // An answer without an HTTP status line (what the library calls HTTP/0.9).
        if (requestBytes > 0) return ended(TransferEnd::Refused, host + L(": resposta que não é HTTP"));
        return ended(TransferEnd::Refused, {});
    }
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        // A header line that is no header, a length that is no number, a body in no coding.
        return ended(t.anyData ? TransferEnd::Cut : TransferEnd::Refused, host + L(": resposta que não é HTTP"));
    case CURLE_OPERATION_TIMEDOUT: {
        if (requestBytes == 0) return ended(TransferEnd::NoConnection, host + L(" não respondeu"));
        curl_off_t totalUs = 0;
        if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_TOTAL_TIME_T, &totalUs);
        const double maxUs = 1e6 * static_cast<double>(SettingOr(DownloadMaxSeconds, kDefaultDownloadMaxSeconds));
        if (static_cast<double>(totalUs) >= 0.95 * maxUs)
            return ended(TransferEnd::TimedOut, host + L(": tempo máximo de transferência excedido"));
        return ended(TransferEnd::Stalled, host + L(" parou de responder"));
    }
    case CURLE_PARTIAL_FILE:
        return ended(TransferEnd::Cut, host + L(": transferência cortada antes do fim"));
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        if (t.anyData) return ended(TransferEnd::Cut, host + L(": transferência cortada antes do fim"));
        return ended(TransferEnd::HungUp, L("nada recebido de ") + host);
    default:
        // Every other end still names the host it happened with and the library's code.
        return ended(t.anyData ? TransferEnd::Cut : TransferEnd::Refused,
                     host.empty() ? std::string()
                                  : host + L(": falha na transferência (código ") + std::to_string(t.rc) + ")");
    }
}

std::string FailureCause(const Transfer& t) { return OutcomeOf(t).cause; }

// "*** Falha de conexão à internet ***", with the cause after a colon when there is one.
std::string FailureText(const std::string& cause = {}) {
    return "*** " + L("Falha de conexão à internet") + (cause.empty() ? std::string() : ": " + cause) + " ***";
}

// How a download that could not be made is told: in a message box (boxErrors; the read-failure
// box for a transfer that had begun), else in the status line for a second; a quiet caller
// tells it itself.
enum class Telling { Status, Box, Quiet };

void ShowConnectionFailure(Telling telling, const std::string& cause, bool begun) {
    LastDownloadFailure = FailureText(cause);
    if (telling == Telling::Quiet) return;
    NoteTaskFailure(LastDownloadFailure);
    if (telling == Telling::Box) {
        if (begun) ShowDownloadError(cause);
        else LangMsgBox(LastDownloadFailure, mb::Critical);
    } else {
        SetStatusText(LastDownloadFailure);
        Ui().Yield();
        Ui().Sleep(1000);
    }
}

std::shared_ptr<CurlSession> OpenSession() {
    InitCurl();
    auto s = std::make_shared<CurlSession>();
    s->multi = curl_multi_init();
    if (!s->multi) return nullptr;
    s->proxy = ProxyAddress;
    s->userAgent = HttpUserAgent.empty() ? std::string("Mozilla/5.0 (compatible: Vantrel)") : HttpUserAgent;
    return s;
}

void CommonOptions(CURL* e, Transfer& t, const std::string& url) {
    t.asked = url;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    t.errorText[0] = '\0';
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
    // A stalled transfer (a trickle under the low-speed limit for its whole window) or one running
    // past the total time fails like a broken one.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, SettingOr(DownloadLowSpeedBps, kDefaultDownloadLowSpeedBps));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, SettingOr(DownloadLowSpeedSeconds, kDefaultDownloadLowSpeedSeconds));
    curl_easy_setopt(e, CURLOPT_TIMEOUT, SettingOr(DownloadMaxSeconds, kDefaultDownloadMaxSeconds));
    if (!g_authorityFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, g_authorityFile.c_str());
    // An announced length above the cap is refused before the body; the write callback counts
    // what really comes.
    if (t.capBytes > 0) curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.capBytes));
}

// Prepares a request through the shared session (HTTP, HTTPS, FTP, SMB URLs).
bool PrepareUrlRequest(Transfer& t, const std::string& url) {
    t.multi = t.session->multi;
    t.easy = curl_easy_init();
    t.ownsEasy = true;
    if (!t.easy) return false;
    CURL* e = t.easy;
    CommonOptions(e, t, url);
    curl_easy_setopt(e, CURLOPT_USERAGENT, t.session->userAgent.c_str());
    if (!t.session->proxy.empty()) {
        ApplyProxy(e, t.session->proxy);
        t.proxy = ShownProxy(t.session->proxy);
    } else {
        t.proxy = EnvironmentProxy(url);
    }
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,ftp,smb");
    // Redirects stay on the web, and never step down from HTTPS.
    const bool secure = LowerAscii(url.substr(0, 6)) == "https:";
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    if (!(FtpFlags & 1)) curl_easy_setopt(e, CURLOPT_FTPPORT, "-");  // active FTP
    return true;
}

enum class Prep { Ok, NoRequest, RuntimeFailure };

// Prepares a request on the direct anonymous FTP connection of the task ("ftp://host/path";
// host may carry ":port", 21 otherwise). A connection opened for another host is replaced.
Prep PrepareDirectFtp(Transfer& t, const std::string& address) {
    if (address.size() < 7) return Prep::RuntimeFailure;
    const std::string rest = address.substr(6);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos || slash == 0) return Prep::RuntimeFailure;
    const std::string host = rest.substr(0, slash);
    const std::string path = rest.substr(slash);
    for (unsigned char c : host)
        if (c <= ' ' || c == '@' || c == '\\' || c == '?' || c == '#' || c >= 0x7F) return Prep::RuntimeFailure;
    if (DownloadHandle && DownloadHandle->host != host) CloseDownloadHandle();
    if (!DownloadHandle) {
        InitCurl();
        auto c = std::make_shared<FtpConnection>();
        c->multi = curl_multi_init();
        c->easy = curl_easy_init();
        c->host = host;
        if (!c->multi || !c->easy) return Prep::NoRequest;
        DownloadHandle = c;
        SetAbortDownloadHook(&CloseDownloadHandle);
    }
    if (DownloadHandle->busy) return Prep::RuntimeFailure;  // a download inside a download
    t.ftp = DownloadHandle;
    t.ftp->busy = true;
    t.multi = t.ftp->multi;
    t.easy = t.ftp->easy;
    const bool hasPort = host.find(':') != std::string::npos;
    const std::string url = "ftp://" + host + (hasPort ? "" : ":21") + path;
    CURL* e = t.easy;
    CommonOptions(e, t, url);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // direct: no proxy
    curl_easy_setopt(e, CURLOPT_USERNAME, "anonymous");
    curl_easy_setopt(e, CURLOPT_PASSWORD, kFtpPassword);
    curl_easy_setopt(e, CURLOPT_FTPPORT, "-");  // the direct connection uses active mode
    return Prep::Ok;
}

// The destination's kind for the content check: its last four characters, or three after a ".".
std::string CheckedExtension(const std::string& destination) {
    std::string ext = destination.size() > 4 ? destination.substr(destination.size() - 4) : destination;
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    return Upper(ext);
}

// Result 2 of a download, with why (cause: what the server did, naming it).
int Missed(DownloadMiss why, const std::string& cause = {}) {
    LastDownloadMiss = why;
    LastDownloadMissCause = cause;
    return 2;
}

bool StartsWith(const char* block, int n, std::initializer_list<unsigned char> sig) {
    if (n < static_cast<int>(sig.size())) return false;
    int i = 0;
    for (unsigned char c : sig)
        if (static_cast<unsigned char>(block[i++]) != c) return false;
    return true;
}

// Writes the PNG file at pngPath to destination as a 24-bit JPEG (through a staged file).
// 1 written, 0 the JPEG could not be written (error gets the system's error number), -1 the PNG
// did not load.
int ConvertPngToJpeg(const QString& pngPath, const QString& destination, int& error) {
    QImage img;
    if (!img.load(pngPath, "PNG")) return -1;
    img = img.convertToFormat(QImage::Format_RGB888);
    StagedFile jpeg(destination);
    error = 0;
    if (!jpeg.Open()) {
        error = jpeg.Error();
        return 0;
    }
    errno = 0;
    if (!img.save(&jpeg.Device(), "JPG")) {
        error = errno != 0 ? errno : EIO;
        return 0;
    }
    if (jpeg.Commit()) return 1;
    error = jpeg.Error();
    return 0;
}

// Result 0 of a download whose destination could not be written (error: the system's error
// number): the outcome names the file and the reason, and the failure is told as telling says.
// An outcome of the given end and cause, nothing else known.
TransferOutcome OutcomeEnded(TransferEnd end, const std::string& cause) {
    TransferOutcome o;
    o.end = end;
    o.cause = cause;
    return o;
}

int LocalFailure(const std::string& destination, int error, Telling telling) {
    std::string reason = SystemErrorText(error != 0 ? error : EIO);
    if (reason.empty()) reason = L("erro do sistema ") + std::to_string(error);
    const long status = LastDownloadOutcome.status;
    LastDownloadOutcome = OutcomeEnded(TransferEnd::LocalWrite, LocalWriteCause(destination, reason));
    LastDownloadOutcome.status = status;
    LastDownloadOutcome.reason = reason;
    LastDownloadFailure = "*** " + LastDownloadOutcome.cause + " ***";
    if (telling == Telling::Quiet) return 0;
    NoteTaskFailure(LastDownloadFailure);
    if (telling == Telling::Box) {
        LangMsgBox(LastDownloadOutcome.cause, mb::Critical);
    } else {
        SetStatusText(LastDownloadFailure);
        Ui().Yield();
        Ui().Sleep(1000);
    }
    return 0;
}

int InternetTransfer(const std::string& address, const std::string& destination, const std::string& shownStatus,
                     Telling telling, bool showStatus, bool noProgress, int64_t capBytes);

// The Retry-After holds, by the host's scheme, name and port in small letters.
struct HostHold {
    int64_t untilMs = 0;     // 0 when no wait is running
    TransferOutcome answer;  // the answer that asked for the wait
    int unavailable = 0;     // answers of 5xx with a Retry-After since its last complete transfer
};
std::map<std::string, HostHold>& Holds() {
    static std::map<std::string, HostHold> holds;
    return holds;
}

// The address whose host gave the last internet transfer's answer (after redirects), "" when
// none was asked.
std::string g_answeredAddress;

std::string HoldKey(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    if (url.host().isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == "https" ? 443 : scheme == "ftp" ? 21 : scheme == "http" ? 80 : -1);
    return FromQ(scheme + "://" + url.host().toLower() + ":" + QString::number(port));
}

// The hold of address's host that is still running, else null (an expired one ends).
const HostHold* RunningHold(const std::string& address) {
    auto& holds = Holds();
    const auto it = holds.find(HoldKey(address));
    if (it == holds.end() || it->second.untilMs == 0) return nullptr;
    if (NowMs() >= it->second.untilMs) {
        it->second.untilMs = 0;
        return nullptr;
    }
    return &it->second;
}

// Keeps what an answer says of the rate limit of the host that sent it: a limit (429) holds at
// once, a server unavailable (5xx) from its second such answer on.
void NoteHostAnswer(const std::string& answered, const TransferOutcome& outcome, bool complete) {
    const std::string key = HoldKey(answered);
    if (key.empty()) return;
    if (complete) {
        Holds().erase(key);
        return;
    }
    if (outcome.end != TransferEnd::Busy || outcome.retryAfter <= 0) return;
    HostHold& h = Holds()[key];
    if (outcome.status != 429 && ++h.unavailable < 2) return;
    h.untilMs = NowMs() + 1000 * static_cast<int64_t>(outcome.retryAfter);
    h.answer = outcome;
    h.answer.heldBy = FromQ(QUrl(QString::fromStdString(answered)).host());
    h.answer.heldFor = outcome.retryAfter;
}

int InternetDownload(const std::string& address, const std::string& destination, const std::string& shownStatus,
                     Telling telling, bool showStatus, bool noProgress, int64_t capBytes) {
    if (const HostHold* hold = RunningHold(address)) {
        // Asked to wait: the host is not asked again before the time is up.
        LastDownloadOutcome = hold->answer;
        LastDownloadOutcome.retryAfter = static_cast<long>((hold->untilMs - NowMs() + 999) / 1000);
        ShowConnectionFailure(telling, LastDownloadOutcome.cause, false);
        return 0;
    }
    g_answeredAddress.clear();
    const int result = InternetTransfer(address, destination, shownStatus, telling, showStatus, noProgress, capBytes);
    LastDownloadOutcome.answeredBy = g_answeredAddress.empty() ? address : g_answeredAddress;
    NoteHostAnswer(LastDownloadOutcome.answeredBy, LastDownloadOutcome, result == 1);
    return result;
}

int InternetTransfer(const std::string& address, const std::string& destination, const std::string& shownStatus,
                     Telling telling, bool showStatus, bool noProgress, int64_t capBytes) {
    if (!InternetSession) InternetSession = OpenSession();
    Transfer t;
    t.capBytes = capBytes;
    // However the transfer ends, the address that answered is kept for the holds.
    struct NoteAnswered {
        const Transfer& t;
        ~NoteAnswered() { g_answeredAddress = AnsweredAddress(t); }
    } noteAnswered{t};
    Prep prep = Prep::NoRequest;
    if (InternetSession) {
        const bool directFtp = ((FtpFlags & 2) || IsWine()) && !address.empty() && (address[0] == 'f' || address[0] == 'F');
        if (directFtp) {
            prep = PrepareDirectFtp(t, address);
        } else {
            t.session = InternetSession;
            prep = PrepareUrlRequest(t, ToQ(address).toUtf8().toStdString()) ? Prep::Ok : Prep::NoRequest;
        }
    }
    if (prep == Prep::RuntimeFailure) {
        // Nothing was asked: the address is no FTP address the direct connection takes, or that
        // connection is already carrying a download.
        const bool carrying = DownloadHandle && DownloadHandle->busy;
        LastDownloadOutcome = OutcomeEnded(
            TransferEnd::Refused, carrying ? L("outra transferência em andamento") : L("endereço não aceito"));
        return 0;
    }
    Open opened = Open::Failed;
    if (prep == Prep::Ok && curl_multi_add_handle(t.multi, t.easy) == CURLM_OK) {
        t.added = true;
        opened = OpenRequest(t);
    }
    if (opened == Open::Cancelled) {
        LastDownloadOutcome.end = TransferEnd::Stopped;
        return Missed(DownloadMiss::Cancelled);
    }
    if (opened == Open::Failed) {
        LastDownloadOutcome = prep == Prep::Ok ? OutcomeOf(t) : OutcomeEnded(TransferEnd::NoConnection, {});
        // Announced larger than the cap: refused before the body.
        if (LastDownloadOutcome.end == TransferEnd::TooLarge)
            return Missed(DownloadMiss::TooLarge, LastDownloadOutcome.cause);
        if (LastDownloadOutcome.end == TransferEnd::Missing)
            return Missed(DownloadMiss::NotFound, LastDownloadOutcome.cause);
        ShowConnectionFailure(telling, LastDownloadOutcome.cause, false);
        return 0;
    }

    StagedFile out(PathToQ(destination));
    if (!out.Open()) return LocalFailure(destination, out.Error(), telling);
    const std::string kind = CheckedExtension(destination);
    int result = 0;
    bool convert = false;
    bool first = true;
    float progress = 0;
    int64_t count = 0;
    int64_t lastRefresh = std::numeric_limits<int64_t>::min();
    std::array<char, kBlock> block{};
    while (BusyState > 0) {
        const int n = NextBlock(t, block.data());
        if (n == -2 || n == 0) break;
        if (n < 0) {
            LastDownloadOutcome = OutcomeOf(t);
            // More than the cap arrived: nothing is kept.
            if (LastDownloadOutcome.end == TransferEnd::TooLarge)
                return Missed(DownloadMiss::TooLarge, LastDownloadOutcome.cause);
            ShowConnectionFailure(telling, LastDownloadOutcome.cause, true);
            return 0;
        }
        if (!out.Write(block.data(), n)) return LocalFailure(destination, out.Error(), telling);
        count += n;
        if (first) {
            first = false;
            result = 1;
            LastDownloadJpeg = StartsWith(block.data(), n, {0xFF, 0xD8, 0xFF});
            LastDownloadPng = StartsWith(block.data(), n, {137, 'P', 'N'});
            LastDownloadGif = StartsWith(block.data(), n, {'G', 'I', 'F'});
            LastDownloadZip = StartsWith(block.data(), n, {'P', 'K'});
            bool accepted = true;
            if (kind == "GIF") accepted = LastDownloadGif;
            else if (kind == "JPEG") accepted = LastDownloadJpeg;
            else if (kind == "PNG") accepted = LastDownloadPng;
            else if (kind == "ZIP") accepted = LastDownloadZip;
            else if (kind == "JPG") {
                accepted = LastDownloadJpeg || LastDownloadPng;
                if (!LastDownloadJpeg && LastDownloadPng) {
                    convert = true;
                    LastDownloadPng = false;
                    LastDownloadJpeg = true;
                }
            }
            if (!accepted) return Missed(DownloadMiss::Rejected, TransferHost(t) + L(": resposta não é ") + kind);
        }
        progress = NextDownloadProgress(progress);
        LastDownloadProgress = progress;
        const int64_t now = NowMs();
        if (!noProgress && (lastRefresh == std::numeric_limits<int64_t>::min() || now - lastRefresh > 1000)) {
            lastRefresh = now;
            if (showStatus && count > 1000) SetStatusText(shownStatus + "  " + std::to_string(count / 1000) + "k");
            SetProgress(progress);
        }
        Ui().Yield();
    }
    if (!out.Close()) return LocalFailure(destination, out.Error(), telling);
    if (BusyState <= 0) {
        LastDownloadOutcome.end = TransferEnd::Stopped;
        return Missed(DownloadMiss::Cancelled);
    }
    // An empty answer: the server has nothing at that address (tile servers answer so where
    // they have no tile).
    if (result != 1) return Missed(DownloadMiss::Empty, L("nada recebido de ") + TransferHost(t));
    if (convert) {
        int error = 0;
        const int c = ConvertPngToJpeg(out.Path(), PathToQ(destination), error);
        LastDownloadJpeg = c == 1;
        // The JPEG could not be written: nothing is kept.
        if (c == 0) return LocalFailure(destination, error, telling);
        // Not a loadable PNG: kept as it came.
        if (c < 0 && !out.Commit()) return LocalFailure(destination, out.Error(), telling);
        return 1;
    }
    return out.Commit() ? 1 : LocalFailure(destination, out.Error(), telling);
}

int CopyDownload(const std::string& address, const std::string& destination) {
    std::string path = address;
    for (char& c : path)
        if (c == '\\') c = '/';
    const QString source = PathToQ(path);
    if (!QFileInfo::exists(source)) return Missed(DownloadMiss::NotFound);
    if (BusyState <= 0) return Missed(DownloadMiss::Cancelled);  // the copy would be deleted again at once
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return 2;
    StagedFile out(PathToQ(destination));
    if (!out.Open()) return 2;
    std::array<char, 65536> buf{};
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0) return 2;
        if (n == 0) break;
        if (!out.Write(buf.data(), n)) return 2;
    }
    if (!out.Commit()) return 2;
    return QFileInfo::exists(PathToQ(destination)) ? 1 : 2;
}

}  // namespace

namespace {

int Download(const std::string& address, const std::string& destination, const std::string& statusText,
             Telling telling, bool showStatus, bool noProgress, DownloadKind kind) {
    if (!noProgress) {
        if (showStatus) {
            BeginTask(19);
            SetStatusText(StatusText() + statusText);
        }
        TaskTotal = 100;
        SetProgress(0.1);
    } else if (showStatus) {
        SetStatusText(StatusText() + statusText);
    }
    const std::string shownStatus = StatusText();
    Ui().Yield();

    LastDownloadMiss = DownloadMiss::NotFound;  // the other misses say so where they happen
    LastDownloadMissCause.clear();
    LastDownloadFailure.clear();
    LastDownloadOutcome = {};
    const std::string head = LowerAscii(address.substr(0, 5));
    const bool internet = head == "ftp:/" || head == "http:" || head == "https" || head == "smb:/";
    int result = 0;
    try {
        result = internet ? InternetDownload(address, destination, shownStatus, telling, showStatus, noProgress,
                                             DownloadCapBytes(kind))
                          : CopyDownload(address, destination);
    } catch (...) {
        result = internet ? 0 : 2;
    }
    Ui().Yield();
    if (result != 2) {
        LastDownloadMiss = DownloadMiss::None;
        LastDownloadMissCause.clear();
    }
    if (result == 2 && LastDownloadOutcome.end == TransferEnd::Complete)
        LastDownloadOutcome.end = LastDownloadMiss == DownloadMiss::TooLarge ? TransferEnd::TooLarge : TransferEnd::Missing;
    if (result == 2 && LastDownloadOutcome.cause.empty()) LastDownloadOutcome.cause = LastDownloadMissCause;
    return result;
}

}  // namespace

int DownloadToFile(const std::string& address, const std::string& destination, const std::string& statusText,
                   bool boxErrors, bool showStatus, bool noProgress, DownloadKind kind) {
    return Download(address, destination, statusText, boxErrors ? Telling::Box : Telling::Status, showStatus,
                    noProgress, kind);
}

int DownloadQuietly(const std::string& address, const std::string& destination, const std::string& statusText,
                    bool showStatus, bool noProgress, DownloadKind kind) {
    return Download(address, destination, statusText, Telling::Quiet, showStatus, noProgress, kind);
}

std::string LocalWriteCause(const std::string& path, const std::string& reason) {
    return L("Impossível gravar ") + PathShown(path) + ": " + reason;
}

std::string TransferBrief(const TransferOutcome& outcome, bool feminine) {
    if (outcome.NotAsked())
        return L(feminine ? "não pedidas: " : "não pedidos: ") + outcome.heldBy + L(" pediu espera de ") +
               std::to_string(outcome.heldFor) + " s";
    switch (outcome.end) {
    case TransferEnd::Busy:
        return outcome.status == 429 ? L("limite do servidor (429)") : L("erro ") + std::to_string(outcome.status);
    case TransferEnd::Cut: return L(feminine ? "cortada" : "cortado");
    case TransferEnd::Stalled: return L("parou de responder");
    case TransferEnd::HungUp: return L("sem resposta");
    case TransferEnd::TimedOut: return L("tempo esgotado");
    case TransferEnd::Stopped: return L("Cancelado pelo usuário");
    case TransferEnd::LocalWrite: return L(feminine ? "não gravada" : "não gravado") + " (" + outcome.reason + ")";
    default: return outcome.cause.empty() ? L("sem conexão") : outcome.cause;
    }
}

void SetFetchAuthorityFile(const std::string& pemPath) { g_authorityFile = pemPath; }

void SetFetchProxy(const std::string& proxy) { g_fetchProxy = proxy; }

std::string FetchProxy() { return g_fetchProxy; }

std::string FetchFailureText(const std::string& address, FetchEnd end, long status, const std::string& cause) {
    if (!cause.empty() && end != FetchEnd::Complete && end != FetchEnd::Stopped && end != FetchEnd::TooLarge)
        return cause;
    const size_t scheme = address.find("://");
    std::string host = scheme == std::string::npos ? address : address.substr(scheme + 3);
    host.erase(std::min(host.find('/'), host.size()));
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(']') == std::string::npos) host.erase(colon);
    switch (end) {
        case FetchEnd::Complete: return host + ": " + L("resposta vazia");
        case FetchEnd::NotHttps: return host + ": " + L("endereço sem HTTPS recusado");
        case FetchEnd::NoConnection:
            return host + ": " + (g_fetchProxy.empty() ? L("sem resposta") : L("sem resposta pelo proxy ") + ShownProxy(g_fetchProxy));
        case FetchEnd::HttpError: return host + L(" respondeu ") + std::to_string(status);
        case FetchEnd::Broken: return host + ": " + L("transferência cortada antes do fim");
        case FetchEnd::TooLarge: return host + ": " + L("arquivo maior que o permitido");
        case FetchEnd::Stopped: return L("Cancelado pelo usuário");
    }
    return host;
}

FetchEnd FetchOverHttps(const std::string& address, int blockBytes, int64_t capBytes,
                        const std::function<bool(const char*, int)>& onBlock, const std::function<bool()>& keepGoing,
                        long* status, std::string* cause) {
    if (status) *status = 0;
    if (cause) cause->clear();
    if (LowerAscii(address.substr(0, 8)) != "https://") return FetchEnd::NotHttps;
    if (blockBytes <= 0) blockBytes = 256;
    InitCurl();
    auto session = std::make_shared<CurlSession>();
    session->multi = curl_multi_init();
    if (!session->multi) return FetchEnd::NoConnection;
    Transfer t;
    t.session = session;
    t.multi = session->multi;
    t.capBytes = capBytes;
    t.easy = curl_easy_init();
    t.ownsEasy = true;
    if (!t.easy) return FetchEnd::NoConnection;
    CURL* e = t.easy;
    CommonOptions(e, t, ToQ(address).toUtf8().toStdString());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "vnUpdate");
    // The proxy handed over (SetFetchProxy), else the proxy variables of the environment.
    if (!g_fetchProxy.empty()) {
        ApplyProxy(e, g_fetchProxy);
        t.proxy = ShownProxy(g_fetchProxy);
    } else {
        t.proxy = EnvironmentProxy(address);
    }
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    if (curl_multi_add_handle(t.multi, t.easy) != CURLM_OK) return FetchEnd::NoConnection;
    t.added = true;
    auto finish = [&](FetchEnd end) {
        if (status) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, status);
        if (cause && (end == FetchEnd::NoConnection || end == FetchEnd::Broken || end == FetchEnd::HttpError))
            *cause = FailureCause(t);
        return end;
    };
    std::string block(static_cast<size_t>(blockBytes), '\0');
    for (;;) {
        const size_t avail = t.Available();
        if (avail >= static_cast<size_t>(blockBytes) || (t.done && avail > 0)) {
            if (t.done && t.rc != CURLE_OK) break;  // a failed transfer keeps nothing
            const size_t n = std::min<size_t>(static_cast<size_t>(blockBytes), avail);
            std::copy_n(t.pending.data() + t.taken, n, block.data());
            t.taken += n;
            if (t.taken >= 65536) {
                t.pending.erase(0, t.taken);
                t.taken = 0;
            }
            if (!onBlock(block.data(), static_cast<int>(n))) return finish(FetchEnd::Stopped);
            Ui().Yield();
            if (!keepGoing()) return finish(FetchEnd::Stopped);
            continue;
        }
        if (t.done) break;
        Pump(t, kWaitMs);
        if (!t.done && t.Available() < static_cast<size_t>(blockBytes)) {
            Ui().Yield();
            if (!keepGoing()) return finish(FetchEnd::Stopped);
        }
    }
    if (t.overCap) return finish(FetchEnd::TooLarge);
    if (t.rc == CURLE_OK) return finish(FetchEnd::Complete);
    if (t.rc == CURLE_HTTP_RETURNED_ERROR) return finish(FetchEnd::HttpError);
    return finish(t.anyData ? FetchEnd::Broken : FetchEnd::NoConnection);
}

struct BackgroundFetch::State {
    Transfer t;
    bool started = false;
};

BackgroundFetch::BackgroundFetch(const std::string& address, int64_t capBytes) : s_(std::make_unique<State>()) {
    // A session of its own with the settings of the shared one: the transfer never waits on
    // another caller's requests.
    auto session = OpenSession();
    if (!session) return;
    Transfer& t = s_->t;
    t.session = session;
    t.capBytes = capBytes;
    const std::string head = LowerAscii(address.substr(0, 8));
    if (head.rfind("http://", 0) != 0 && head != "https://") return;
    if (!PrepareUrlRequest(t, ToQ(address).toUtf8().toStdString())) return;
    curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (curl_multi_add_handle(t.multi, t.easy) != CURLM_OK) return;
    t.added = true;
    s_->started = true;
}

BackgroundFetch::~BackgroundFetch() = default;

bool BackgroundFetch::Poll() {
    if (!s_->started) return true;
    if (!s_->t.done) Pump(s_->t, 0);
    return s_->t.done;
}

bool BackgroundFetch::Complete() const {
    return s_->started && s_->t.done && s_->t.rc == CURLE_OK && !s_->t.overCap;
}

const std::string& BackgroundFetch::Body() const { return s_->t.pending; }

std::string BackgroundFetch::Failure() const {
    const Transfer& t = s_->t;
    if (!s_->started) return L("endereço não aceito");
    if (t.overCap) return TooLargeCause(t);
    if (t.done && t.rc == CURLE_OK && t.pending.empty()) return L("nada recebido de ") + TransferHost(t);
    const std::string cause = FailureCause(t);
    return cause.empty() ? TransferHost(t) + ": " + L("sem resposta") : cause;
}

std::string LastDownloadCause() {
    if (LastDownloadOutcome.end == TransferEnd::Complete || LastDownloadOutcome.end == TransferEnd::Stopped) return {};
    return LastDownloadOutcome.cause;
}

bool LastDownloadNotThere() {
    if (LastDownloadOutcome.end != TransferEnd::Missing || LastDownloadMiss != DownloadMiss::NotFound) return false;
    const long s = LastDownloadOutcome.status;
    return !(s >= 400 && s < 500) || s == 404 || s == 410;
}

bool WaitHoldBeforeRetry(const std::string& address) {
    long left = HostHeldSeconds(address);
    if (left <= 0) return true;
    const std::string host = FromQ(QUrl(QString::fromStdString(address)).host());
    if (left > kRetryWaitMaxSeconds) {
        LangMsgBox(L("Ainda é cedo para tentar de novo: ") + host + L(" pediu espera de ") + std::to_string(left) +
                       L(" s."),
                   mb::Exclamation);
        return false;
    }
    const std::string status = StatusText();
    for (; left > 0 && BusyState > 0; --left) {
        SetStatusText(L("Aguardando ") + host + L(", que pediu espera: ") + std::to_string(left) +
                      L(" s (Parar interrompe)"));
        for (int tenth = 0; tenth < 10 && BusyState > 0; ++tenth) {
            Ui().Sleep(100);
            DoEvents();
        }
    }
    SetStatusText(status);
    if (BusyState <= 0) return false;
    ReleaseHostHold(address);  // waited as asked
    return true;
}

int AskAfterFailedDownload(const std::string& heading, const std::string& address) {
    const std::string cause = LastDownloadCause();
    return LangMsgBox(heading + "\n" + PathShown(address) + (cause.empty() ? std::string() : "\n" + cause),
                      mb::AbortRetryIgnore | mb::Exclamation);
}

long HostHeldSeconds(const std::string& address) {
    const HostHold* hold = RunningHold(address);
    return hold ? static_cast<long>((hold->untilMs - NowMs() + 999) / 1000) : 0;
}

void ReleaseHostHold(const std::string& address) {
    const auto it = Holds().find(HoldKey(address));
    if (it != Holds().end()) it->second.untilMs = 0;
}

void ClearHostHolds() { Holds().clear(); }

void CloseInternetSession() {
    InternetSession.reset();
    ClearHostHolds();
}

void CloseDownloadHandle() { DownloadHandle.reset(); }

std::string DownloadStatusPrefix() { return L("Baixar da internet... "); }

void ShowDownloadError(const std::string& cause) {
    LangMsgBox(L("Impossível baixar imagem do mapa") + "\r\n" +
                   (cause.empty() ? std::string() : L("Motivo: ") + cause + "\r\n") +
                   L("Por favor, verifique sua conexão de internet"),
               mb::Exclamation);
}

float NextDownloadProgress(float value) {
    if (value < 30) return value + 1.0f;
    if (value < 60) return value + 0.1f;
    if (value < 90) return value + 0.01f;
    return value + 0.001f;
}

void SetDownloadClock(std::function<int64_t()> clockMs) { g_clock = std::move(clockMs); }

int64_t DownloadCapBytes(DownloadKind kind) { return g_caps[KindIndex(kind)]; }

void SetDownloadCapBytes(DownloadKind kind, int64_t bytes) {
    const size_t i = KindIndex(kind);
    g_caps[i] = bytes > 0 ? bytes : kDefaultCaps[i];
}

}  // namespace vantrel
