#include "updater/updater.h"

#include <openssl/evp.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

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

namespace vantrel {

int16_t UpdateStep = 0;
std::string DownloadBase;
int16_t DownloadState = 0;

namespace {

std::function<void(const std::string&)> g_progress;
bool g_lastCancelled = false;  // the last DownloadUpdateFile ended by "Cancelar"

constexpr int kBlockBytes = 256;               // bytes per read, as the progress counts them
constexpr int64_t kSmallFileCap = 1 << 20;     // version text, checksum and signature files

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

std::string FsPath(const QString& p) { return PathFromQ(p); }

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
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (name.compare(start, i - start, "..") == 0 && i - start == 2) return false;
            start = i + 1;
        }
    }
    return true;
}

// Every entry name of the archive through the library's listing; false when it cannot be listed.
bool ListEntries(const std::string& archivePath, std::vector<std::string>& names) {
    unzip::DCL o = UpdateOptions(archivePath, "");
    o.nvflag = 1;
    unzip::USERFUNCTIONS uf = UpdateFunctions();
    uf.SendApplicationMessage = [&names](uint64_t, uint64_t, unsigned, unsigned, unsigned, unsigned, unsigned,
                                         unsigned, char, const char* fileName, const char*, uint32_t,
                                         char) { names.push_back(fileName ? fileName : ""); };
    const char* const none[1] = {""};
    int status = unzip::PK_ERR;
    try {
        status = unzip::Wiz_SingleEntryUnzip(0, none, 0, none, o, uf);
    } catch (...) {
        return false;
    }
    return status == unzip::PK_OK && !names.empty();
}

bool MoveFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool EntryExists(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

}  // namespace

UpdaterCommandLine ReadUpdaterCommandLine(const std::string& line) {
    const std::string text = line.empty() ? std::string("bra") : line;
    UpdaterCommandLine c;
    c.langCode = LowerAscii(TrimBlanks(text).substr(0, 3));
    if (text.size() > 4) c.base = text.substr(4);
    return c;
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
    DownloadState = 1;
    g_lastCancelled = false;
    const QString local = PathToQ(localPath);
    QFile::remove(local);
    // The body is held (at most the cap) and saved whole by the program's one safe-write path.
    int result = 0;
    std::string body;
    int64_t lastShown = std::numeric_limits<int64_t>::min();
    const bool archive = name.size() > 4 && LowerAscii(name.substr(name.size() - 4)) == ".zip";
    const int64_t cap = archive ? DownloadCapBytes(DownloadKind::UpdateArchive) : kSmallFileCap;
    const FetchEnd end = FetchOverHttps(
        UpdateFileAddress(DownloadBase, name), kBlockBytes, cap,
        [&](const char* data, int n) {
            body.append(data, static_cast<size_t>(n));
            const int64_t now = NowMs();
            if (lastShown == std::numeric_limits<int64_t>::min() || std::llabs(now - lastShown) > 1000) {
                lastShown = now;
                if (g_progress) g_progress(name + "\r\n" + std::to_string((body.size() + 500) / 1000) + " k");
            }
            return true;
        },
        [] { return DownloadState == 1; });
    g_lastCancelled = DownloadState == 2;
    std::string message;
    if (end == FetchEnd::Complete && !body.empty() && DownloadState == 1 && SaveFileWhole(localPath, body, message))
        result = 1;
    if (result != 1) QFile::remove(local);
    DownloadState = 0;
    return result;
}

std::string VersionDigitsOf(const std::string& text) {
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
    if (digits.size() < 4) return {};
    return digits.substr(digits.size() - 4);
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
    if (signature.size() != 64 || publicKeyHex.size() != 64) return false;
    const QByteArray key = QByteArray::fromHex(QByteArray::fromStdString(publicKeyHex));
    if (key.size() != 32) return false;
    QFile f(PathToQ(archivePath));
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0) return false;
    const uchar* data = f.map(0, f.size());
    if (!data) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                    32),
        &EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(), data, static_cast<size_t>(f.size()));
    return ok == 1;
}

bool UnzipUpdate(const std::string& archivePath, const std::string& folder) {
    UnzipMessageLog.clear();
    UnzipListCount = 0;
    UnzipListing.clear();
    if (!UnzipDllPresent()) return false;
    std::vector<std::string> names;
    if (!ListEntries(archivePath, names)) return false;
    for (const std::string& n : names)
        if (!SafeEntryName(n)) return false;

    QString dest = PathToQ(folder);
    if (!dest.endsWith('/')) dest += '/';
    QTemporaryDir staging(dest + ".vnupdate-XXXXXX");
    if (!staging.isValid()) return false;
    const QString fresh = staging.path() + "/new";
    const QString kept = staging.path() + "/old";
    if (!QDir().mkpath(fresh) || !QDir().mkpath(kept)) return false;

    unzip::DCL o = UpdateOptions(archivePath, FsPath(fresh));
    unzip::USERFUNCTIONS uf = UpdateFunctions();
    const char* const none[1] = {""};
    int status = unzip::PK_ERR;
    try {
        status = unzip::Wiz_SingleEntryUnzip(0, none, 0, none, o, uf);
    } catch (...) {
        status = unzip::PK_ERR;
    }
    if (status != unzip::PK_OK) return false;

    // Each new file over its target, the old one kept aside until every file is in place.
    struct Moved {
        QString name;
        bool hadOld = false;
        bool installed = false;
    };
    std::vector<Moved> moved;
    bool ok = true;
    const QFileInfoList files = QDir(fresh).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (files.isEmpty()) ok = false;
    for (const QFileInfo& f : files) {
        Moved m;
        m.name = f.fileName();
        const QString target = dest + m.name;
        if (QFileInfo(target).isDir()) {
            ok = false;
            break;
        }
        if (EntryExists(target)) {
            if (!MoveFile(target, kept + "/" + m.name)) {
                ok = false;
                break;
            }
            m.hadOld = true;
        }
        m.installed = MoveFile(f.absoluteFilePath(), target);
        moved.push_back(m);
        if (!m.installed) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            const QString target = dest + it->name;
            if (it->installed) QFile::remove(target);
            if (it->hadOld) MoveFile(kept + "/" + it->name, target);
        }
        return false;
    }
    return true;
}

std::string UpdateSuccessText(const std::string& digits) {
    return L("Atualização bem sucedida !") + "\r\n" + L("Versão ") + VersionOfDigits(digits);
}

std::string UpdateArchiveFailureText() { return L("DLL Unzip não encontrada ou arquivo baixado incompleto !"); }

std::string UpdateConnectionFailureText() { return L("Falha na conexão à internet..."); }

std::string RunUpdateInstall(const std::string& langCode, const std::string& folder) {
    const std::string tmp = TempPath();
    if (tmp.empty()) return UpdateConnectionFailureText();
    const std::string versionPath = tmp + "version.html";
    if (DownloadUpdateFile("version.html", versionPath) != 1) return UpdateConnectionFailureText();
    const std::string digits = VersionDigitsOf(ReadWholeFile(versionPath));
    QFile::remove(PathToQ(versionPath));
    if (digits.size() != 4) return UpdateConnectionFailureText();

    const std::string name = UpdateArchiveName(digits, langCode);
    const std::string archive = tmp + name;
    auto removeAll = [&] {
        for (const char* ext : {"", ".sha256", ".sig"}) QFile::remove(PathToQ(archive + ext));
    };
    if (DownloadUpdateFile(name, archive) != 1) {
        removeAll();
        return g_lastCancelled ? UpdateArchiveFailureText() : UpdateConnectionFailureText();
    }
    // Nothing downloaded runs or lands in the program folder unchecked: its SHA-256 and its
    // signature by the update key must both match.
    const bool verified = DownloadUpdateFile(name + ".sha256", archive + ".sha256") == 1 &&
                          ArchiveChecksumMatches(archive, ReadWholeFile(archive + ".sha256")) &&
                          DownloadUpdateFile(name + ".sig", archive + ".sig") == 1 &&
                          ArchiveSignatureMatches(archive, ReadWholeFile(archive + ".sig"), UpdatePublicKeyHex());
    const bool installed = verified && UnzipUpdate(archive, folder);
    removeAll();
    return installed ? UpdateSuccessText(digits) : UpdateArchiveFailureText();
}

std::string MainProgramPath(const std::string& folder, const std::string& langCode) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::string wanted = dir + "vnw" + langCode;
    const std::string found = FindFileNoCase(wanted);
    return found.empty() ? wanted : found;
}

}  // namespace vantrel
