#include "updater/updater.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/updatesite.h"
#include "internet/download.h"
#include "internet/zipextract.h"
#include "unzip/unzip.h"
#include "updater/updateinstall.h"

namespace vantrel {

int16_t UpdateStep = 0;
std::string DownloadBase;
int16_t DownloadState = 0;

namespace {

std::function<void(const std::string&)> g_progress;
bool g_lastCancelled = false;  // the last DownloadUpdateFile ended by "Cancelar"
FetchEnd g_lastEnd = FetchEnd::Complete;  // how the last DownloadUpdateFile's fetch ended
long g_lastStatus = 0;                    // and the HTTP status it had
std::string g_lastCause;                  // and why it failed, as the main program names it
std::string g_lastAddress;                // the address it asked
bool g_lastLocal = false;                 // it failed here: the body could not be saved (g_lastCause)
std::string g_installReason;              // the system's text of a failed installation step
std::string g_installLeftover;            // what a successful installation could not remove

constexpr int kBlockBytes = 256;               // bytes per read, as the progress counts them
constexpr int64_t kSmallFileCap = 1 << 20;     // the version text
constexpr int64_t kManifestCap = 4096;         // the manifest
constexpr int64_t kSignatureBytes = 64;        // an Ed25519 signature
constexpr const char* kUpdaterTempPrefix = "vnupdate-";  // the updater's temporary folders

std::function<int64_t()> g_clock;

int64_t NowMs() {
    if (g_clock) return g_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string TrimBlanks(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
    return s.substr(a, b - a);
}

// "scheme://host[:port]" in small letters and the rest of the address without its final "/";
// false when the address has no scheme, holds a blank, a control character, "@", "?", "#" or "\".
bool SplitAddress(const std::string& address, std::string& origin, std::string& path) {
    for (unsigned char c : address)
        if (c <= ' ' || c >= 0x7F || c == '@' || c == '?' || c == '#' || c == '\\') return false;
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos || scheme == 0) return false;
    const size_t slash = address.find('/', scheme + 3);
    origin = LowerAscii(address.substr(0, slash));
    path = slash == std::string::npos ? std::string() : address.substr(slash);
    while (!path.empty() && path.back() == '/') path.pop_back();
    return origin.size() > scheme + 3;
}

// One message of the library (kept with the binding's log, shown nowhere).
int PrintMessage(const char* buffer, unsigned long size) { return UnzipPrint(buffer, size); }

int ReplacePrompt(const char* fileName) {
    const int answer = LangMsgBox("Overwrite " + PathShown(fileName ? fileName : "") + "?",
                                  mb::YesNoCancel + mb::Exclamation);
    if (answer == mb::Yes) return unzip::IDM_REPLACE_YES;
    if (answer == mb::No) return unzip::IDM_REPLACE_NO;
    return unzip::IDM_REPLACE_NONE;
}

int PasswordPrompt(char* buffer, int size, const char*, const char*) {
    if (UnzipPasswordRefused) return 1;
    const std::string answer = Ui().InputBox("Please Enter The Password!", "", "", true);
    if (answer.empty()) {
        UnzipPasswordRefused = true;
        return 1;
    }
    if (!buffer || size < 2) return 1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    const size_t n = std::min(answer.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, answer.data(), n);
    return 0;
}

// The extraction options of UnzipArchive, for archivePath into folder.
unzip::DCL UpdateOptions(const std::string& archivePath, const std::string& folder) {
    unzip::DCL o;
    o.PromptToOverwrite = 1;
    o.noflag = 1;
    o.ndflag = 0;
    o.lpszZipFN = archivePath;
    o.lpszExtractDir = folder;
    o.MaxBytes = UnzipMaxBytes();
    o.MaxRatio = kUnzipMaxRatio;
    o.RatioGraceBytes = kUnzipRatioGraceBytes;
    o.KeepExecBits = 1;
    o.FilesAndFoldersOnly = 1;  // a link or device entry would land as a plain file
    return o;
}

unzip::USERFUNCTIONS UpdateFunctions() {
    unzip::USERFUNCTIONS uf;
    uf.print = &PrintMessage;
    uf.replace = &ReplacePrompt;
    uf.password = &PasswordPrompt;
    uf.SendApplicationMessage = &UnzipListLine;
    uf.ServCallBk = &UnzipService;
    return uf;
}

// True when an entry name may be installed: not absolute, no drive, no ".." part.
bool SafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    for (unsigned char c : name)
        if (c < ' ' || c == 0x7F) return false;
    // The installation's own files (".vnupdate-*", its lock ".vnupdate.lock") are never an entry's.
    const size_t base = name.find_last_of("/\\");
    if (name.compare(base == std::string::npos ? 0 : base + 1, 9, ".vnupdate") == 0) return false;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (name.compare(start, i - start, "..") == 0 && i - start == 2) return false;
            start = i + 1;
        }
    }
    return true;
}

// Every entry name of the archive through the library's listing; the library's status (PK_OK
// with at least one name when it could be listed).
int ListEntries(const std::string& archivePath, std::vector<std::string>& names, uint64_t& totalBytes) {
    unzip::DCL o = UpdateOptions(archivePath, "");
    o.nvflag = 1;
    unzip::USERFUNCTIONS uf = UpdateFunctions();
    totalBytes = 0;
    uf.SendApplicationMessage = [&names, &totalBytes](uint64_t ucsize, uint64_t, unsigned, unsigned, unsigned,
                                                      unsigned, unsigned, unsigned, char, const char* fileName,
                                                      const char*, uint32_t, char) {
        names.push_back(fileName ? fileName : "");
        totalBytes += ucsize;
    };
    const char* const none[1] = {""};
    int status = unzip::PK_ERR;
    try {
        status = unzip::Wiz_SingleEntryUnzip(0, none, 0, none, o, uf);
    } catch (...) {
        return unzip::PK_ERR;
    }
    if (status == unzip::PK_OK && names.empty()) return unzip::PK_NOZIP;
    return status;
}

// Bytes a new file may still take in folder; the largest number when it cannot be told.
uint64_t FreeBytes(const std::string& folder) {
    struct statvfs st{};
    if (::statvfs(folder.c_str(), &st) != 0) return UINT64_MAX;
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}



}  // namespace

UpdaterCommandLine ReadUpdaterCommandLine(const std::string& line) {
    const std::string text = line.empty() ? std::string("bra") : line;
    UpdaterCommandLine c;
    c.langCode = LowerAscii(TrimBlanks(text).substr(0, 3));
    if (text.size() > 4) c.base = text.substr(4);
    return c;
}

UpdaterArguments ReadUpdaterArguments(const std::vector<std::string>& args) {
    UpdaterArguments a;
    bool first = true;
    for (const std::string& arg : args) {
        if (arg.rfind("--proxy=", 0) == 0) {
            a.proxy = arg.substr(8);
            continue;
        }
        if (!first) a.commandLine += ' ';
        a.commandLine += arg;
        first = false;
    }
    return a;
}

std::string TakeHandedOverProxy() {
    const QByteArray value = qgetenv(kHandedProxyVariable);
    qunsetenv(kHandedProxyVariable);
    return value.toStdString();
}

bool IsConfiguredDownloadBase(const std::string& base) {
    if (base.empty() || base.size() > 2048) return false;
    std::string o1, p1, o2, p2;
    if (!SplitAddress(base, o1, p1) || !SplitAddress(UpdateDownloadBase(), o2, p2)) return false;
    return o1 == o2 && p1 == p2;
}

std::string DownloadAreaCaption() {
    const std::string site = UpdateSiteAddress();
    const size_t scheme = site.find("://");
    std::string host = scheme == std::string::npos ? site : site.substr(scheme + 3);
    const size_t slash = host.find('/');
    if (slash != std::string::npos) host.erase(slash);
    return host + "/download";
}

std::string UpdateFileAddress(const std::string& base, const std::string& name) {
    std::string address = base.find("://") == std::string::npos ? "https://" + base : base;
    if (address.empty() || address.back() != '/') address += '/';
    return address + name;
}

void SetUpdateClock(std::function<int64_t()> clockMs) { g_clock = std::move(clockMs); }

void SetUpdateProgressDisplay(std::function<void(const std::string&)> show) { g_progress = std::move(show); }

int DownloadUpdateFile(const std::string& name, const std::string& localPath) {
    return DownloadUpdateFile(name, localPath, 0);
}

int DownloadUpdateFile(const std::string& name, const std::string& localPath, int64_t capBytes) {
    DownloadState = 1;
    g_lastCancelled = false;
    const QString local = PathToQ(localPath);
    QFile::remove(local);
    // The body is held (at most the cap) and saved whole by the program's one safe-write path.
    int result = 0;
    std::string body;
    int64_t lastShown = std::numeric_limits<int64_t>::min();
    const bool archive = name.size() > 4 && LowerAscii(name.substr(name.size() - 4)) == ".zip";
    const int64_t cap =
        capBytes > 0 ? capBytes : archive ? DownloadCapBytes(DownloadKind::UpdateArchive) : kSmallFileCap;
    // The label names the file as soon as it starts and follows it once a second, also while
    // nothing arrives.
    auto show = [&](bool now) {
        const int64_t t = NowMs();
        if (!now && lastShown != std::numeric_limits<int64_t>::min() && std::llabs(t - lastShown) <= 1000) return;
        lastShown = t;
        if (g_progress) g_progress(name + "\r\n" + std::to_string((body.size() + 500) / 1000) + " k");
    };
    show(true);
    const std::string address = UpdateFileAddress(DownloadBase, name);
    g_lastAddress = address;
    g_lastStatus = 0;
    g_lastCause.clear();
    g_lastLocal = false;
    g_lastEnd = FetchOverHttps(
        address, kBlockBytes, cap,
        [&](const char* data, int n) {
            body.append(data, static_cast<size_t>(n));
            show(false);
            return true;
        },
        [&] {
            show(false);
            return DownloadState == 1;
        },
        &g_lastStatus, &g_lastCause);
    g_lastCancelled = DownloadState == 2;
    if (g_lastEnd == FetchEnd::Complete && !body.empty() && DownloadState == 1) {
        // A body that arrived whole but cannot be saved here is this computer's failure, named
        // with the file and the system's reason as the main program's downloads name it.
        std::string error;
        SaveFailure failure;
        if (WriteFilesWhole({{localPath, body}}, error, failure)) {
            result = 1;
        } else {
            g_lastEnd = FetchEnd::Broken;
            g_lastCause = LocalWriteCause(localPath, failure.reason.empty() ? error : failure.reason);
            g_lastLocal = true;
        }
    }
    if (result != 1) QFile::remove(local);
    DownloadState = 0;
    return result;
}

std::string LastUpdateFetchFailure() {
    if (g_lastLocal) return g_lastCause;
    return FetchFailureText(g_lastAddress, g_lastEnd, g_lastStatus, g_lastCause);
}

std::string VersionDigitsOf(const std::string& text) {
    const std::string digits = AllVersionDigits(text);
    if (digits.size() < 4) return {};
    return digits.substr(digits.size() - 4);
}

std::string AllVersionDigits(const std::string& text) {
    std::string digits;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        bool empty = true;
        for (size_t i = start; i < end; ++i) {
            const char c = text[i];
            if (c == '\r') continue;
            empty = false;
            if (c >= '0' && c <= '9') digits += c;
        }
        if (empty) break;
        start = end + 1;
    }
    return digits;
}

std::string VersionOfDigits(const std::string& digits) {
    if (digits.size() != 4) return {};
    return digits.substr(0, 2) + "." + digits.substr(2, 1) + "." + digits.substr(3, 1);
}

std::string UpdateArchiveName(const std::string& digits, const std::string& langCode) {
    return "vnw" + digits + langCode + ".zip";
}

bool ArchiveChecksumMatches(const std::string& archivePath, const std::string& sha256Text) {
    const std::string text = TrimBlanks(sha256Text);
    if (text.size() < 64) return false;
    const std::string expected = LowerAscii(text.substr(0, 64));
    for (char c : expected)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    QFile f(PathToQ(archivePath));
    if (!f.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return false;
    return hash.result().toHex().toStdString() == expected;
}

bool ArchiveSignatureMatches(const std::string& archivePath, const std::string& signature,
                             const std::string& publicKeyHex) {
    QFile f(PathToQ(archivePath));
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0) return false;
    const uchar* data = f.map(0, f.size());
    if (!data) return false;
    return SignatureMatches(std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(f.size())),
                            signature, publicKeyHex);
}

bool SignatureMatches(std::string_view message, const std::string& signature, const std::string& publicKeyHex) {
    if (signature.size() != 64 || publicKeyHex.size() != 64 || message.empty()) return false;
    for (char c : publicKeyHex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    const QByteArray key = QByteArray::fromHex(QByteArray::fromStdString(publicKeyHex));
    if (key.size() != 32) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                    32),
        &EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size());
    return ok == 1;
}

UpdateOutcome InstallArchive(const std::string& archivePath, const std::string& folder) {
    g_installReason.clear();
    g_installLeftover.clear();
    UnzipMessageLog.clear();
    UnzipListCount = 0;
    UnzipListing.clear();
    if (!UnzipDllPresent()) return UpdateOutcome::NoUnzip;
    std::vector<std::string> names;
    uint64_t totalBytes = 0;
    const int listed = ListEntries(archivePath, names, totalBytes);
    if (listed == unzip::PK_SPECIAL) return UpdateOutcome::SpecialEntry;
    if (listed != unzip::PK_OK) return UpdateOutcome::ArchiveDamaged;
    for (const std::string& n : names)
        if (!SafeEntryName(n)) return UpdateOutcome::UnsafeName;
    // Every entry lands flat in the folder: two entries of one name would leave only the later.
    std::set<std::string> flat;
    for (const std::string& n : names) {
        const std::string name = n.substr(n.find_last_of("/\\") == std::string::npos ? 0 : n.find_last_of("/\\") + 1);
        if (name.empty()) continue;  // a folder entry
        if (!flat.insert(name).second) {
            g_installReason = name;
            return UpdateOutcome::RepeatedName;
        }
    }

    std::string dest = folder;
    if (dest.empty() || dest.back() != '/') dest += '/';
    // The folder is this installation's alone until its journal is gone: no start of either
    // program, here or on another computer sharing the folder, puts it "right" meanwhile.
    // Other starts look at the folder for a moment: their looks are waited out.
    InstallLock lock;
    switch (lock.TakeAlone(dest)) {
        case InstallLock::Take::Taken: break;
        case InstallLock::Take::Busy: g_installReason = dest; return UpdateOutcome::UpdateRunning;
        case InstallLock::Take::Absent:
        case InstallLock::Take::Unavailable: return UpdateOutcome::FolderNotWritable;
    }
    // A half-done installation of an earlier run is put right first; one that cannot be is no
    // ground to install on.
    if (!RecoverInterruptedUpdate(dest, &g_installReason)) return UpdateOutcome::FolderNotRecovered;
    std::string tmpl = dest + ".vnupdate-XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
        return errno == ENOSPC || errno == EDQUOT ? UpdateOutcome::DiskFull : UpdateOutcome::FolderNotWritable;
    }
    const std::string staging = tmpl;
    const std::string fresh = staging + "/new";
    auto dropStaging = [&] { QDir(PathToQ(staging)).removeRecursively(); };
    if (!QDir().mkpath(PathToQ(fresh))) {
        dropStaging();
        return UpdateOutcome::FolderNotWritable;
    }
    unzip::DCL o = UpdateOptions(archivePath, fresh);
    unzip::USERFUNCTIONS uf = UpdateFunctions();
    const char* const none[1] = {""};
    int status = unzip::PK_ERR;
    try {
        status = unzip::Wiz_SingleEntryUnzip(0, none, 0, none, o, uf);
    } catch (...) {
        status = unzip::PK_ERR;
    }
    if (status != unzip::PK_OK) {
        dropStaging();
        if (status == unzip::PK_SPECIAL) return UpdateOutcome::SpecialEntry;
        if (status == unzip::PK_DISK)
            return FreeBytes(dest) < totalBytes + (1 << 20) ? UpdateOutcome::DiskFull : UpdateOutcome::FolderNotWritable;
        return UpdateOutcome::ArchiveDamaged;
    }
    std::vector<std::string> files;
    for (const QFileInfo& f : QDir(PathToQ(fresh)).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files.push_back(PathFromQ(f.fileName()));
    if (files.empty()) {
        dropStaging();
        return UpdateOutcome::ArchiveDamaged;
    }
    g_installReason.clear();
    g_installLeftover.clear();
    switch (InstallStagedFiles(dest, staging, files, &g_installReason)) {
        case InstallEnd::Installed:
            // A leftover the installation could not remove is told once, with the success.
            g_installLeftover = g_installReason;
            g_installReason.clear();
            return UpdateOutcome::Installed;
        case InstallEnd::DiskFull: return UpdateOutcome::DiskFull;
        case InstallEnd::Unfinished: return UpdateOutcome::RollbackUnfinished;
        case InstallEnd::RolledBack: break;
    }
    return UpdateOutcome::InstallFailed;
}

std::string InstallLeftoverText() { return g_installLeftover; }

bool UnzipUpdate(const std::string& archivePath, const std::string& folder) {
    return InstallArchive(archivePath, folder) == UpdateOutcome::Installed;
}

bool ParseUpdateManifest(const std::string& text, UpdateManifest& m) {
    if (text.empty() || static_cast<int64_t>(text.size()) > kManifestCap) return false;
    for (unsigned char c : text)
        if ((c < ' ' && c != '\n') || c == 0x7F) return false;  // CR LF, tabs, NUL: not the signed form
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() != 6 || lines[0] != "VANTREL-UPDATE 1") return false;
    UpdateManifest r;
    bool seen[5] = {};
    static const char* const keys[5] = {"VERSION", "LANG", "ARCHIVE", "SIZE", "SHA256"};
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const size_t sp = l.find(' ');
        if (sp == std::string::npos) return false;
        const std::string key = l.substr(0, sp), value = l.substr(sp + 1);
        int k = -1;
        for (int j = 0; j < 5; ++j)
            if (key == keys[j]) k = j;
        if (k < 0 || seen[k] || value.empty() || value.find(' ') != std::string::npos) return false;
        seen[k] = true;
        switch (k) {
            case 0: {
                int n[3];
                if (!ParseVersionText(value, n)) return false;
                r.version = value;
                break;
            }
            case 1:
                if (value.size() != 3) return false;
                for (char c : value)
                    if (c < 'a' || c > 'z') return false;
                r.lang = value;
                break;
            case 2:
                for (char c : value)
                    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
                r.archive = value;
                break;
            case 3:
                if (value.size() > 15) return false;
                r.size = 0;
                for (char c : value) {
                    if (c < '0' || c > '9') return false;
                    r.size = r.size * 10 + (c - '0');
                }
                if (r.size <= 0 || r.size > DownloadCapBytes(DownloadKind::UpdateArchive)) return false;
                break;
            case 4:
                if (value.size() != 64) return false;
                for (char c : value)
                    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
                r.sha256 = value;
                break;
        }
    }
    m = r;
    return true;
}

std::string UpdateSuccessText(const std::string& digits) {
    return L("Atualização bem sucedida !") + "\r\n" + L("Versão ") + VersionOfDigits(digits);
}

std::string UpdateArchiveFailureText() { return L("DLL Unzip não encontrada ou arquivo baixado incompleto !"); }

std::string UpdateConnectionFailureText() { return L("Falha na conexão à internet..."); }

std::string UpdateOutcomeText(UpdateOutcome outcome, const std::string& detail) {
    const std::string nothing = L(" — nada foi instalado");
    switch (outcome) {
        case UpdateOutcome::Installed: return UpdateSuccessText(detail);
        case UpdateOutcome::ConnectionFailed:
            return UpdateConnectionFailureText() + (detail.empty() ? std::string() : "\r\n" + detail);
        case UpdateOutcome::Cancelled: return L("Cancelado pelo usuário") + nothing;
        case UpdateOutcome::NoVersion: return L("Nenhuma versão em version.html") + nothing;
        case UpdateOutcome::SignatureInvalid: return L("Assinatura inválida") + nothing;
        case UpdateOutcome::ManifestInvalid: return L("Manifesto da atualização ilegível") + nothing;
        case UpdateOutcome::ManifestMismatch: return L("Manifesto não corresponde à versão oferecida") + nothing;
        case UpdateOutcome::NotNewer:
            return L("Versão ") + detail + L(" não é mais nova que a instalada (") + BuildVersionText() + ")" +
                   nothing;
        case UpdateOutcome::ArchiveAltered: return L("Arquivo baixado incompleto ou alterado") + nothing;
        case UpdateOutcome::ArchiveDamaged: return L("Arquivo de atualização danificado") + nothing;
        case UpdateOutcome::UnsafeName: return L("Arquivo de atualização com nome inseguro") + nothing;
        case UpdateOutcome::RepeatedName:
            return L("Arquivo de atualização com nome repetido (") + PathShown(detail) + ")" + nothing;
        case UpdateOutcome::UnusableVersion:
            return L("Versão de version.html não cabe nos nomes dos arquivos de atualização: ") + detail + nothing;
        case UpdateOutcome::SpecialEntry:
            return L("Arquivo de atualização com entrada que não é arquivo nem pasta") + nothing;
        case UpdateOutcome::DiskFull: return L("Disco cheio") + nothing;
        case UpdateOutcome::FolderNotWritable: return L("Pasta do programa sem permissão de gravação") + nothing;
        case UpdateOutcome::InstallFailed:
            return L("Falha na instalação") + (detail.empty() ? std::string() : " (" + detail + ")") +
                   L(" — os arquivos antigos foram mantidos");
        case UpdateOutcome::RollbackUnfinished:
            return L("Falha na instalação") + (detail.empty() ? std::string() : " (" + detail + ")") +
                   L(" — nem todos os arquivos antigos puderam ser repostos; a próxima abertura do programa "
                     "tentará de novo");
        case UpdateOutcome::FolderNotRecovered: return detail + "\r\n" + L("Nada foi instalado.");
        case UpdateOutcome::UpdateRunning: return UpdateRunningText(detail) + "\r\n" + L("Nada foi instalado.");
        case UpdateOutcome::NoUnzip: return UpdateArchiveFailureText();
    }
    return UpdateArchiveFailureText();
}

std::string RunUpdateInstall(const std::string& langCode, const std::string& folder) {
    auto failed = [] {
        if (g_lastCancelled) return UpdateOutcomeText(UpdateOutcome::Cancelled);
        // A file that arrived but could not be saved here is no failure of the connection.
        if (g_lastLocal) return LastUpdateFetchFailure() + L(" — nada foi instalado");
        return UpdateOutcomeText(UpdateOutcome::ConnectionFailed, LastUpdateFetchFailure());
    };
    const std::string tmp = UpdaterTempPath();
    if (tmp.empty()) return UpdateOutcomeText(UpdateOutcome::ConnectionFailed);
    const std::string versionPath = tmp + "version.html";
    if (DownloadUpdateFile("version.html", versionPath) != 1) return failed();
    const std::string versionText = ReadWholeFile(versionPath);
    QFile::remove(PathToQ(versionPath));
    // More digits than the file names take would name another version's files.
    if (AllVersionDigits(versionText).size() > 4)
        return UpdateOutcomeText(UpdateOutcome::UnusableVersion, VersionLineShown(versionText));
    const std::string digits = VersionDigitsOf(versionText);
    if (digits.size() != 4) return UpdateOutcomeText(UpdateOutcome::NoVersion);

    // The signed manifest first: it names the version, language, archive, size and digest, and
    // nothing else is believed.
    const std::string name = UpdateArchiveName(digits, langCode);
    const std::string manifestName = "vnw" + digits + langCode + ".manifest";
    const std::string manifestPath = tmp + manifestName;
    const std::string archive = tmp + name;
    auto removeAll = [&] {
        for (const std::string& p : {manifestPath, manifestPath + ".sig", archive}) QFile::remove(PathToQ(p));
    };
    struct Cleanup {
        std::function<void()> f;
        ~Cleanup() { f(); }
    } cleanup{removeAll};
    if (DownloadUpdateFile(manifestName, manifestPath, kManifestCap) != 1)
        return g_lastEnd == FetchEnd::TooLarge ? UpdateOutcomeText(UpdateOutcome::ManifestInvalid)
                                               : failed();
    // A signature over 64 bytes, or none on the server (404, 410), is no valid signature.
    if (DownloadUpdateFile(manifestName + ".sig", manifestPath + ".sig", kSignatureBytes) != 1) {
        const bool none = g_lastEnd == FetchEnd::HttpError && (g_lastStatus == 404 || g_lastStatus == 410);
        return g_lastEnd == FetchEnd::TooLarge || none ? UpdateOutcomeText(UpdateOutcome::SignatureInvalid)
                                                       : failed();
    }
    const std::string manifestText = ReadWholeFile(manifestPath);
    if (!SignatureMatches(manifestText, ReadWholeFile(manifestPath + ".sig"), UpdatePublicKeyHex()))
        return UpdateOutcomeText(UpdateOutcome::SignatureInvalid);
    UpdateManifest m;
    if (!ParseUpdateManifest(manifestText, m)) return UpdateOutcomeText(UpdateOutcome::ManifestInvalid);
    if (m.version != VersionOfDigits(digits) || m.lang != langCode || m.archive != name)
        return UpdateOutcomeText(UpdateOutcome::ManifestMismatch);
    if (CompareVersionTexts(m.version, BuildVersionText()) <= 0)
        return UpdateOutcomeText(UpdateOutcome::NotNewer, m.version);

    if (DownloadUpdateFile(name, archive, m.size) != 1) {
        if (g_lastCancelled) return UpdateOutcomeText(UpdateOutcome::Cancelled);
        return g_lastEnd == FetchEnd::TooLarge ? UpdateOutcomeText(UpdateOutcome::ArchiveAltered) : failed();
    }
    if (QFileInfo(PathToQ(archive)).size() != m.size || !ArchiveChecksumMatches(archive, m.sha256))
        return UpdateOutcomeText(UpdateOutcome::ArchiveAltered);
    const UpdateOutcome outcome = InstallArchive(archive, folder);
    if (outcome == UpdateOutcome::Installed && !g_installLeftover.empty())
        return UpdateOutcomeText(outcome, digits) + "\r\n" + g_installLeftover;
    return UpdateOutcomeText(outcome, outcome == UpdateOutcome::Installed ? digits : g_installReason);
}

std::string VersionLineShown(const std::string& text) {
    std::string line = text.substr(0, std::min(text.find('\n'), text.size()));
    std::string shown;
    for (unsigned char c : line)
        if (c >= ' ' && c < 0x7F && shown.size() < 60) shown += static_cast<char>(c);
    return "\"" + TrimBlanks(shown) + "\"";
}

namespace {

// In each temporary folder: who made it, locked while that process runs.
constexpr const char* kOwnerName = ".owner";

// When the process began, in clock ticks since the system started (field 22 of /proc/<pid>/stat);
// 0 when there is no such process. With the pid it names one process: a pid used again by a later
// process has another start.
unsigned long long ProcessStart(long pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The command name (field 2) is in parentheses and may hold blanks and ")": the fields after
    // it start past the last ")".
    const char* p = std::strrchr(buf, ')');
    if (!p) return 0;
    unsigned long long start = 0;
    // fields 3..21 skipped, field 22 read
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &start) != 1)
        return 0;
    return start;
}

// Whether the process that wrote an owner text "pid start" still runs.
bool OwnerTextRuns(const std::string& text) {
    long pid = 0;
    unsigned long long start = 0;
    if (std::sscanf(text.c_str(), "%ld %llu", &pid, &start) != 2 || pid <= 0) return false;
    return ProcessStart(pid) == start && start != 0;
}

enum class FolderOwner { Running, Gone };

// Who holds a temporary folder of an updater: its owner file is locked while the process that made
// it runs (the system lets the lock go when the process ends, also when it is killed); where the
// file system has no such locks, the pid and start time written in it tell. A folder without the
// file is an older updater's (a folder is only ever seen with its owner file, NewUpdaterFolder).
FolderOwner OwnerOf(const std::string& folder) {
    const int fd = ::open((folder + "/" + kOwnerName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return FolderOwner::Gone;
    FolderOwner owner = FolderOwner::Gone;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            owner = FolderOwner::Running;
        } else {
            char text[64] = {};
            const ssize_t n = ::read(fd, text, sizeof text - 1);
            owner = n > 0 && OwnerTextRuns(std::string(text, static_cast<size_t>(n))) ? FolderOwner::Running
                                                                                       : FolderOwner::Gone;
        }
    }
    ::close(fd);
    return owner;
}

// Notes this process as folder's owner: the owner file, locked, with the pid and the process's
// start time. The file stays open to the end: the lock lasts as long as the process.
bool ClaimFolder(const std::string& folder) {
    const std::string path = folder + "/" + kOwnerName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const long pid = static_cast<long>(::getpid());
    const std::string text = std::to_string(pid) + " " + std::to_string(ProcessStart(pid)) + "\n";
    // A file system without locks leaves the pid and start time to tell.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    if (!locked || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ::close(fd);
        return false;
    }
    return true;
}

// A new "vnupdate-XXXXXX" of the temporary folder, owned by this process ("" when none could be
// made). It is made under a name no clean-up looks at, claimed, and only then given its name, so
// that no other updater ever sees it without its owner.
std::string NewUpdaterFolder() {
    const std::string tmp = PathFromQ(QDir::tempPath());
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string making = tmp + "/.vnupdate-making-XXXXXX";
        if (!::mkdtemp(making.data())) return {};
        const std::string folder = tmp + "/" + kUpdaterTempPrefix + making.substr(making.size() - 6);
        if (ClaimFolder(making) &&
            ::renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0)
            return folder;
        QDir(PathToQ(making)).removeRecursively();
    }
    return {};
}

// This process's folder, removed at a normal end.
struct OwnFolder {
    std::string path;
    ~OwnFolder() {
        if (!path.empty()) QDir(PathToQ(path)).removeRecursively();
    }
};

}  // namespace

std::string UpdaterTempPath() {
    static OwnFolder own;
    static bool tried = false;
    if (!tried) {
        tried = true;
        own.path = NewUpdaterFolder();
    }
    if (own.path.empty()) return {};
    return own.path + "/";
}

int RemoveLeftUpdaterFolders() {
    const std::string own = UpdaterTempPath();
    const QString tmp = QDir::tempPath();
    int removed = 0;
    const QStringList names =
        QDir(tmp).entryList({QString(kUpdaterTempPrefix) + "*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& n : names) {
        // Only the updater's own kind: its prefix and six characters, a folder (no link) of this user.
        if (n.size() != static_cast<int>(std::strlen(kUpdaterTempPrefix)) + 6) continue;
        const std::string path = PathFromQ(tmp + "/" + n);
        if (path + "/" == own) continue;
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        // Only a folder whose updater has ended: another one's download may be running in it.
        if (OwnerOf(path) != FolderOwner::Gone) continue;
        if (QDir(PathToQ(path)).removeRecursively()) ++removed;
    }
    return removed;
}

std::string MainProgramPath(const std::string& folder, const std::string& langCode) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::string wanted = dir + "vnw" + langCode;
    const std::string found = FindFileNoCase(wanted);
    return found.empty() ? wanted : found;
}

}  // namespace vantrel
