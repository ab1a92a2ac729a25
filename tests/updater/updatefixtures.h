#pragma once
// What the updater tests serve and check: an HTTPS loopback server of a folder (the internet
// tests' servers.py, with an authority of the test's own), Ed25519 key pairs and signatures made
// with libcrypto, zip archives with Unix modes written through libzip, and a byte-for-byte
// picture of a folder.
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testsupport.h"
#include "updater/updateinstall.h"

// The loopback servers live with the internet tests.
#undef VANTREL_TEST_DATA
#define VANTREL_TEST_DATA (::vantrel::testpaths::TestData("internet"))
#include "../internet/loopback.h"

namespace vantrel::updfix {

// A self-signed authority for 127.0.0.1 (cert.pem, key.pem in dir); false when openssl fails.
inline bool MakeAuthority(const std::string& dir) {
    QDir().mkpath(QString::fromStdString(dir));
    QProcess ssl;
    ssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-addext",
                          "subjectAltName=IP:127.0.0.1,DNS:update.invalid", "-days", "1", "-keyout",
                          QString::fromStdString(dir + "/key.pem"), "-out", QString::fromStdString(dir + "/cert.pem")});
    return ssl.waitForFinished(60000) && ssl.exitStatus() == QProcess::NormalExit && ssl.exitCode() == 0;
}

// An Ed25519 key pair.
struct KeyPair {
    std::shared_ptr<EVP_PKEY> key;
    std::string publicHex;  // 64 hexadecimal digits
};

inline KeyPair NewKeyPair() {
    KeyPair k;
    EVP_PKEY* raw = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (ctx && EVP_PKEY_keygen_init(ctx) == 1) EVP_PKEY_keygen(ctx, &raw);
    EVP_PKEY_CTX_free(ctx);
    k.key.reset(raw, &EVP_PKEY_free);
    unsigned char pub[32];
    size_t len = sizeof pub;
    if (raw && EVP_PKEY_get_raw_public_key(raw, pub, &len) == 1) {
        static const char* hex = "0123456789abcdef";
        for (size_t i = 0; i < len; ++i) {
            k.publicHex += hex[pub[i] >> 4];
            k.publicHex += hex[pub[i] & 15];
        }
    }
    return k;
}

// The 64-byte Ed25519 signature of data.
inline std::string Sign(const KeyPair& k, const std::string& data) {
    std::string sig(64, '\0');
    size_t len = sig.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, k.key.get()) != 1 ||
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        sig.clear();
    EVP_MD_CTX_free(ctx);
    return sig;
}

// One file of an archive: its name as stored, bytes and Unix mode.
struct Entry {
    std::string name;
    std::string bytes;
    unsigned mode = 0644;
    unsigned type = S_IFREG;  // S_IFLNK, S_IFIFO, S_IFCHR: entries that are no plain file
};

// The bytes of a zip archive of the entries (deflated, Unix modes stored); "" on failure.
inline std::string ZipOf(const std::vector<Entry>& entries, const std::string& scratchPath) {
    QFile::remove(QString::fromStdString(scratchPath));
    int err = 0;
    zip_t* za = zip_open(scratchPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return {};
    std::vector<std::unique_ptr<std::string>> keep;
    for (const Entry& e : entries) {
        keep.push_back(std::make_unique<std::string>(e.bytes));
        zip_source_t* src = zip_source_buffer(za, keep.back()->data(), keep.back()->size(), 0);
        const zip_int64_t i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (i < 0) {
            zip_source_free(src);
            zip_discard(za);
            return {};
        }
        zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>((e.type | e.mode) << 16));
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        return {};
    }
    return test::ReadFileBytes(scratchPath);
}

// Every file under a folder: relative name -> mode and bytes ("d" entries for folders, "fifo" for
// FIFOs, "link to ..." for symbolic links, dangling or not). The install's lock file, which the
// first look at a folder makes and which stays empty there, is no file of the folder's.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    const QString root = QString::fromStdString(folder);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const std::string rel = QDir(root).relativeFilePath(path).toStdString();
        if (rel == kInstallLockName) continue;
        // Links and FIFOs as what they are (a FIFO is never opened: reading one would wait).
        struct stat st{};
        ::lstat(QFile::encodeName(path).constData(), &st);
        std::string what;
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            what = "link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        } else if (S_ISFIFO(st.st_mode)) {
            what = "fifo";
        } else if (S_ISDIR(st.st_mode)) {
            what = "d";
        } else {
            what = test::ReadFileBytes(path.toStdString());
        }
        out[rel] = std::to_string(st.st_mode & 07777) + ":" + what;
    }
    return out;
}

inline unsigned ModeOf(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

}  // namespace vantrel::updfix
