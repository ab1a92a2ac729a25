#pragma once
// The download engine: every file the program takes from outside (HTTP, HTTPS, FTP over libcurl,
// or a plain file copy) goes through DownloadToFile, inside the long-task protocol of core/busy.h.
// One internet session is shared by the whole run; the direct FTP connection lives for one task.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vantrel {

struct CurlSession;     // the shared session: libcurl multi handle (connection cache), proxy, user agent
struct FtpConnection;   // the direct anonymous FTP connection of the running task

// The session of the run; null when none is open (the next download opens one).
extern std::shared_ptr<CurlSession> InternetSession;
// The direct FTP connection; null when none. Closed by CloseDownloadHandle when a task ends.
extern std::shared_ptr<FtpConnection> DownloadHandle;

// The working values ProxyAddress (proxy as "name:port", with "user:password@" in front when the
// proxy asks for them, see ProxyParts; "" = the proxy variables of the environment), FtpFlags (bit 0 passive FTP on URL requests, bit 1 direct FTP connection) and
// HttpUserAgent are start-up settings: core/startsettings.h. The session takes them when it opens.
// What the first block of the last internet download looked like (a plain copy leaves them).
extern bool LastDownloadPng;   // 137 "PN"
extern bool LastDownloadJpeg;  // FF D8 FF, or a PNG received for a ".jpg" file and converted
extern bool LastDownloadGif;   // "GIF"
extern bool LastDownloadZip;   // "PK"
// Progress value reached by the last transfer (the figure handed to SetProgress, 0..100).
extern float LastDownloadProgress;
// Why the last download returned 2 (None after any other result).
enum class DownloadMiss {
    None,
    NotFound,   // no such file, or the server said the file is not there
    Rejected,   // the first bytes are not what the destination's extension asks for
    TooLarge,   // larger than the cap of its kind
    Cancelled,  // the task was stopped
    Empty,      // the server answered with an empty body
};
extern DownloadMiss LastDownloadMiss;
// What the server did when the last internet download returned 2 (language text naming the host:
// "host respondeu 404", "nada recebido de host", "host: resposta maior que o permitido (4 KB)");
// "" after a plain copy, a cancel or any other result.
extern std::string LastDownloadMissCause;
// The failure text of the last download that returned 0 ("*** Falha de conexão à internet: <cause>
// ***", also when it went to a message box); "" after any other result. The running task ends
// showing it in place of "Finalizado." (core/busy.h NoteTaskFailure).
extern std::string LastDownloadFailure;

// How a transfer ended, the one naming every caller takes its texts from (the engine, the HTTPS
// fetch, the background fetch, the merges, the version check and the updater).
enum class TransferEnd {
    Complete,      // the whole body arrived with a status below 400
    Missing,       // the server said the file is not there (4xx but 429)
    Busy,          // the server refused for now: 429 or 5xx (Retry-After may say for how long)
    Cut,           // the body ended before its end (fewer bytes than announced, a reset)
    Stalled,       // the request went out, then nothing came for the low-speed window
    HungUp,        // the server closed without answering
    TimedOut,      // the transfer ran past DownloadMaxSeconds
    TooLarge,      // larger than the cap of its kind
    Refused,       // another refusal of this address (a redirect loop, a protocol refused)
    NoConnection,  // no way to the site at all: refused, name or proxy not found, certificate or
                   // TLS, the proxy refused the tunnel, no connection in time
    Stopped,       // the user or the caller stopped it
    LocalWrite,    // the body could not be written here: the folder, the disk or the rename
                   // refused (the cause names the file, reason says why)
};
struct TransferOutcome {
    TransferEnd end = TransferEnd::Complete;
    long status = 0;       // HTTP status (0 when none)
    long retryAfter = -1;  // seconds the server asked to wait before asking again (-1 when none)
    // Why, in language text naming the host or the proxy: "conexão recusada por host",
    // "host respondeu 503", "host parou de responder" (on a new or a reused connection),
    // "host: transferência cortada antes do fim", "nada recebido de host", "host: tempo máximo de
    // transferência excedido", "o proxy proxy recusou a conexão a host (403)", ...; "" when complete.
    // A local failure: "Impossível gravar <path>: <the system's reason>".
    std::string cause;
    // The system's reason alone for a local failure ("Não há espaço livre no disco"); "" otherwise.
    std::string reason;
    // Ended by its host's hold without asking: the host that asked to wait (language text) and
    // the seconds it asked for; "" and -1 for an answer.
    std::string heldBy;
    long heldFor = -1;
    // The address whose host sent the answer, after redirects ("" when none was asked).
    std::string answeredBy;
    bool NotAsked() const { return !heldBy.empty(); }
    // No other address of the same site can get past it: a merge stops fetching.
    bool Blocking() const { return end == TransferEnd::NoConnection; }
};
// The cause of a transfer whose body could not be written here (TransferEnd::LocalWrite):
// "Impossível gravar <path as shown>: <the system's reason>", for every caller that saves a body.
std::string LocalWriteCause(const std::string& path, const std::string& reason);

// The short name a merge counts a tile or sheet left out by: "não pedidos: host pediu espera de
// 120 s" ("não pedidas" feminine) for one its host's hold kept from being asked, "limite do servidor (429)",
// "erro 503", "cortado" ("cortada" feminine), "parou de responder", "sem resposta", "tempo
// esgotado", "não gravado (<the system's reason>)" ("não gravada" feminine) for a local failure,
// the cause itself for the others (language text).
std::string TransferBrief(const TransferOutcome& outcome, bool feminine = false);
// How the last internet download ended (a plain copy leaves it Complete or Missing).
extern TransferOutcome LastDownloadOutcome;

// A rate limit is the host's that gave the answer (scheme, name and port of the address it came
// from, after redirects): after an answer of 429 with a Retry-After, or a second answer of 5xx
// with one since the host's last complete transfer, no request of DownloadToFile goes to that
// host until the time asked has passed; such a download ends at once as that answer did
// (TransferEnd::Busy, its status and cause, retryAfter the seconds still left, heldBy and
// heldFor set), without asking. A complete transfer from the host lifts it.
// The seconds a download of address would still be held back (0 when none).
long HostHeldSeconds(const std::string& address);
// Ends the wait of address's host (pass an outcome's answeredBy): its caller waited the time the
// host asked for. The host's count of unavailable answers stays until a complete transfer.
void ReleaseHostHold(const std::string& address);
// Forgets every hold (a new internet session, a test).
void ClearHostHolds();

// What a download is for; each kind has its own cap on the body size.
enum class DownloadKind { Tile, UpdateArchive, WebMapTile, VersionPage };

// Copies address (URL or file path) to destination. statusText is appended to the status line;
// boxErrors shows failures in message boxes instead of the status line; showStatus enters task 19
// (unless noProgress) and shows the transfer; noProgress leaves status and progress to the caller.
// Returns 1 written and checked, 2 missing (plain copy: no such file; HTTP 404 or 410 and the
// other refusals of the server below 500 but 429; an empty body) / rejected by the content check /
// larger than the cap of kind / cancelled, 0 no connection, a temporary refusal of the server
// (5xx, 429), a read failure, a stalled or overlong transfer (DownloadLowSpeed*,
// DownloadMaxSeconds), a server that closed without answering or a destination that could not be
// written ("Impossível gravar <path>: <reason>", TransferEnd::LocalWrite). A body is refused before it starts when its announced length is above the cap, and
// stopped when the bytes received pass it. The file appears at destination only with result 1 (it
// is written under a temporary name beside it and renamed); otherwise a file that was there
// before is left as it was. Task 19, when entered here, is left running for the caller.
// Redirects keep to HTTP and HTTPS, and an HTTPS address is only redirected to HTTPS. A failure
// says why in the status line or the message: "*** Falha de conexão à internet: <cause> ***" with
// the cause of LastDownloadOutcome (TransferOutcome), which names the host or the proxy; without
// a known cause the text has no colon part. The read-failure box ("Impossível baixar imagem do
// mapa") is for map downloads that box their errors; other callers download quietly.
int DownloadToFile(const std::string& address, const std::string& destination, const std::string& statusText,
                   bool boxErrors, bool showStatus, bool noProgress, DownloadKind kind = DownloadKind::Tile);
// DownloadToFile for a caller that tells failures itself (the merges and the version check): a
// failure is neither shown nor waited on and leaves the task's end text alone;
// LastDownloadOutcome and LastDownloadFailure say how it ended.
int DownloadQuietly(const std::string& address, const std::string& destination, const std::string& statusText,
                    bool showStatus, bool noProgress, DownloadKind kind);

// The body size cap of a kind in bytes: tiles and map-sheet archives 128 MiB, update archives
// 512 MiB, web map tiles 16 MiB, the version page 4 KiB. Set replaces it (tests lower it); 0 or less restores the default.
int64_t DownloadCapBytes(DownloadKind kind);
void SetDownloadCapBytes(DownloadKind kind, int64_t bytes);

// How a fetch of FetchOverHttps ended.
enum class FetchEnd {
    Complete,      // the whole body arrived with a status below 400
    NotHttps,      // the address is no "https://" address: nothing was asked
    NoConnection,  // no connection, a certificate that does not verify, or no answer
    HttpError,     // the server answered 400 or more
    Broken,        // the transfer failed after it began (cut, stalled, too slow)
    TooLarge,      // the body is (or announced itself) larger than the cap
    Stopped,       // onBlock or keepGoing asked to stop
};
// Fetches an HTTPS address with a connection of its own: no shared session, the proxy of
// SetFetchProxy (else the proxy variables of the environment, https_proxy and no_proxy), certificates and host names verified against the system's
// authorities (or the file of SetFetchAuthorityFile), redirects kept to HTTPS, the stall and
// time limits of DownloadToFile and a body cap of capBytes. Each block of at most blockBytes goes
// to onBlock (false stops); keepGoing is asked after every pass of window events (Ui().Yield),
// also while waiting for the network (false stops). status gets the HTTP status (0 when none).
// cause gets why a fetch that did not complete failed, as DownloadToFile names it ("" when the
// end says it all).
FetchEnd FetchOverHttps(const std::string& address, int blockBytes, int64_t capBytes,
                        const std::function<bool(const char* data, int bytes)>& onBlock,
                        const std::function<bool()>& keepGoing, long* status = nullptr,
                        std::string* cause = nullptr);
// The authorities every HTTPS request trusts (DownloadToFile and FetchOverHttps): a PEM file
// (tests pass their own authority); "" restores the system's.
void SetFetchAuthorityFile(const std::string& pemPath);
// Why a fetch of FetchOverHttps did not complete (language text): the cause it gave, which names
// the host or the proxy ("conexão recusada por host", "certificado do servidor não confiável:
// host", "servidor não encontrado: host", ...), else one made from the end: "host respondeu 404",
// "host: arquivo maior que o permitido", "host: sem resposta", ...
std::string FetchFailureText(const std::string& address, FetchEnd end, long status, const std::string& cause = {});

// A fetch that goes on while the event loop runs: Poll moves it on without waiting, so nothing
// waits for the network and no task is entered. It goes through the proxy and user agent of the
// internet settings, with the stall and time limits of DownloadToFile and a body cap.
class BackgroundFetch {
public:
    BackgroundFetch(const std::string& address, int64_t capBytes);
    ~BackgroundFetch();
    BackgroundFetch(const BackgroundFetch&) = delete;
    BackgroundFetch& operator=(const BackgroundFetch&) = delete;
    // True once the fetch has ended (then Complete, Body and Failure tell how).
    bool Poll();
    // The whole body arrived with a status below 400, and no more than the cap.
    bool Complete() const;
    const std::string& Body() const;
    // Why it did not complete (language text naming the host, as DownloadToFile's causes).
    std::string Failure() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};
// The proxy of FetchOverHttps as the setting writes it (the updater takes it from the main
// program's setting); "" leaves it to the environment.
void SetFetchProxy(const std::string& proxy);
std::string FetchProxy();

// A proxy as the setting "Proxyname" writes it: "[scheme://][user[:password]@]host[:port]"
// (language text). Only a proxy type's scheme (http, https, socks, socks4, socks4a, socks5,
// socks5h) counts as one, so a password beginning "//" stays a password. The user name ends at
// the first ":" of what stands before the last "@", so a password may hold ":" and "@". Messages
// show Shown() alone; the user name and the password go to the transfer library as fields of
// their own, never inside an address.
struct ProxyParts {
    std::string scheme;    // "http://" and the like, "" when none was written
    std::string hostPort;  // "host:port" (or "host")
    std::string user;      // "" when none
    std::string password;  // "" when none
    bool HasCredentials() const { return !user.empty() || !password.empty(); }
    std::string Shown() const;  // host[:port], as messages name the proxy
    // The setting's form again, read back by SplitProxyText as these parts (the scheme "http://"
    // written out where credentials would otherwise read as one).
    std::string Text() const;
    // The same proxy: equal parts, no scheme being "http://", no host and no credentials being
    // no proxy.
    bool SameProxy(const ProxyParts& other) const;
};
ProxyParts SplitProxyText(const std::string& text);
// The proxy as messages name it: host[:port], without scheme, trailing "/" or credentials.
std::string ShownProxy(const std::string& text);

// The proxy boxes of the internet options (language text): the name box holds the scheme, when
// the proxy has one, and the host ("[v6 address]" in brackets); the port, user and password
// boxes hold theirs. ProxyBoxesOf reads a stored proxy into them; ProxyTextOfBoxes is the one
// join: "" for no proxy (neither name nor port), or the stored form, or "" with why the boxes
// make no proxy (language text) in refusal: a port without a name, a scheme no proxy takes, "@",
// a path or other signs in the name, a port in both boxes or one that is no number, ":" in the
// user name, "%00" or a line break in the credentials.
struct ProxyBoxes {
    std::string name, port, user, password;
};
ProxyBoxes ProxyBoxesOf(const std::string& text);
std::string ProxyTextOfBoxes(const ProxyBoxes& boxes, std::string* refusal);

// Whether the running transfer library URL-decodes the proxy's user name and password (libcurl
// before 8.8.0 does), read from its version at run time, and a user name or password (UTF-8) as
// that library takes it so that it reaches the proxy byte for byte: percent-encoded where it
// decodes, as it is otherwise.
bool LibraryDecodesProxyCredentials();
std::string ProxyCredentialForLibrary(const std::string& utf8, bool libraryDecodes);

// The environment variable through which the main program hands its proxy to the updater it
// starts: an environment is readable only by its user, a command line by every local user.
constexpr const char* kHandedProxyVariable = "VANTREL_UPDATER_PROXY";

// Why the last DownloadToFile did not give 1, naming the host or the file (language text, "" after
// a 1 or a cancel): the cause of LastDownloadOutcome.
std::string LastDownloadCause();
// Whether the last DownloadToFile's file is simply not there: the server answered 404 or 410 (or
// an FTP server's or the disk's "no such file"). Only such a file is left out without a word; a
// refused body (an HTML page for a zip), another 4xx or a busy server is asked about.
bool LastDownloadNotThere();
// The longest hold "Tentar novamente" waits out before asking again, in seconds.
constexpr long kRetryWaitMaxSeconds = 300;
// "Tentar novamente" after a failed download of address while its host's hold runs: waits it
// out when it is at most kRetryWaitMaxSeconds (the status line naming the host and the seconds
// left, window events going on, Parar stopping the wait and the task), else says in a message
// that it is too early, naming the host and the wait. True when the address may be asked now;
// false when the wait was stopped (BusyState 0) or too long.
bool WaitHoldBeforeRetry(const std::string& address);
// The question after a file that could not be downloaded, for a caller that may try it again:
// heading (what is missing), the address asked, the cause of the last download on lines of their
// own; Abort, Retry ("Tentar novamente") or Ignore. Returns the button (mb::Abort, mb::Retry,
// mb::Ignore).
int AskAfterFailedDownload(const std::string& heading, const std::string& address);

// Drops the shared session (the next download opens one with the current proxy and user agent).
void CloseInternetSession();
// Drops the direct FTP connection. Installed as the abort-download hook of EndTask when a
// connection opens, so ending or cancelling the task drops it.
void CloseDownloadHandle();
// "Baixar da internet... " (ending in one blank).
std::string DownloadStatusPrefix();
// The read-failure message box; a cause (language text, "" for none) is named on a line of its own.
void ShowDownloadError(const std::string& cause = {});

// Next progress value after one more block: +1 below 30, +0.1 below 60, +0.01 below 90, else +0.001.
float NextDownloadProgress(float value);
// Clock in milliseconds used to refresh the status at most once a second; null restores the
// steady clock (tests step it).
void SetDownloadClock(std::function<int64_t()> clockMs);

}  // namespace vantrel
