#pragma once
// The updater's engine: its command line, the download of one file of the download area over
// HTTPS, the version read from "version.html", the two checks of a downloaded archive (SHA-256
// and Ed25519 signature) and the installation of a verified archive into the program folder as
// one step. The wizard window (Form1) drives it.
//
// What the download area holds for a version with the digits 1168 (11.6.8) and the code bra:
//   version.html              "Version 11.6.8" (its digits name the version)
//   vnw1168bra.manifest       the maker's signed statement, six lines of "KEY value", LF only:
//                               VANTREL-UPDATE 1
//                               VERSION 11.6.8
//                               LANG bra
//                               ARCHIVE vnw1168bra.zip
//                               SIZE <bytes of the archive>
//                               SHA256 <its SHA-256, 64 small hexadecimal digits>
//   vnw1168bra.manifest.sig   the raw 64-byte Ed25519 signature of the manifest's bytes
//                             (openssl pkeyutl -sign -rawin; scripts/sign-update writes both)
//   vnw1168bra.zip            the archive
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Module-wide values of the updater (one run).
extern int16_t UpdateStep;     // current step of the wizard: 0, 1 or 2
extern std::string DownloadBase;  // download base address ("" when none was given or chosen)
// 0 no download running, 1 a download running, 2 cancel requested (by "Cancelar").
extern int16_t DownloadState;

// What the command line says: the lower-case three-letter language code and the download base
// (the text after its fourth character), "" when there was none. line is the arguments joined by
// blanks; an empty line is read as "bra".
struct UpdaterCommandLine {
    std::string langCode;
    std::string base;
};
UpdaterCommandLine ReadUpdaterCommandLine(const std::string& line);
// The updater's arguments joined by blanks are the command line above. The main program hands
// its proxy over in the environment (kHandedProxyVariable); an older main program wrote it as an
// argument "--proxy=host:port", which is still taken out into proxy.
struct UpdaterArguments {
    std::string commandLine;
    std::string proxy;  // "" when none was handed over (the environment's proxy is used)
};
UpdaterArguments ReadUpdaterArguments(const std::vector<std::string>& args);
// The proxy the main program handed over in the environment ("" when none); the variable is
// removed, so no program the updater starts inherits it.
std::string TakeHandedOverProxy();
// True when base names the configured download base: same scheme and host without regard to
// case, same path, the final "/" optional. Only such a base is used.
bool IsConfiguredDownloadBase(const std::string& base);
// The caption of the download-area option: the update site's host + "/download".
std::string DownloadAreaCaption();
// The address a file name is fetched from: base ("https://" put in front when it has no scheme,
// a "/" appended when it does not end in one) + name.
std::string UpdateFileAddress(const std::string& base, const std::string& name);

// Shows the progress of a download (language text: name, CR LF, "N k"); installed by the window.
void SetUpdateProgressDisplay(std::function<void(const std::string& text)> show);

// Clock in milliseconds of the once-a-second progress; null restores the steady clock (tests
// step it).
void SetUpdateClock(std::function<int64_t()> clockMs);

// Fetches DownloadBase + name into localPath over HTTPS (256-byte blocks, progress at most once
// a second, cancelled by DownloadState 2). 1 when the whole body arrived with a status below 400
// and was written; 0 otherwise (no connection, a plain HTTP base, an error status, an empty body,
// a broken or cancelled transfer, a file that could not be written), and then no file is left at
// localPath (one that was there is deleted first).
int DownloadUpdateFile(const std::string& name, const std::string& localPath);
// The same with a cap of its own on the body (0: the archive cap for a ".zip", 1 MiB otherwise).
int DownloadUpdateFile(const std::string& name, const std::string& localPath, int64_t capBytes);
// Why the last DownloadUpdateFile gave 0 (language text), as the main program names it: "conexão
// recusada por host", "servidor não encontrado: host", "certificado do servidor não confiável:
// host", "host respondeu 404", "conexão recusada pelo proxy proxy", "host parou de responder"...
std::string LastUpdateFetchFailure();

// The four digits of the version named by the text of "version.html": every decimal digit of the
// lines before the first empty line, in order, cut to the last four; "" when there are fewer.
std::string VersionDigitsOf(const std::string& text);
// Every decimal digit of those lines, in order (uncut).
std::string AllVersionDigits(const std::string& text);
// The first line of a version text as the user is told it: quoted, printable, at most 60 characters.
std::string VersionLineShown(const std::string& text);
// "11.6.7" for "1167".
std::string VersionOfDigits(const std::string& digits);
// Name of the archive of a version: "vnw" + digits + langCode + ".zip".
std::string UpdateArchiveName(const std::string& digits, const std::string& langCode);

// True when the text begins (after blanks) with 64 hexadecimal digits equal, without regard to
// case, to the SHA-256 of the file.
bool ArchiveChecksumMatches(const std::string& archivePath, const std::string& sha256Text);
// True when signature (64 bytes) is an Ed25519 signature of the file's bytes under the public key
// given as 64 hexadecimal digits.
bool ArchiveSignatureMatches(const std::string& archivePath, const std::string& signature,
                             const std::string& publicKeyHex);
// True when signature (64 bytes) is an Ed25519 signature of message (not empty) under the key.
bool SignatureMatches(std::string_view message, const std::string& signature, const std::string& publicKeyHex);

// What a manifest says.
struct UpdateManifest {
    std::string version;  // "11.6.8"
    std::string lang;     // "bra"
    std::string archive;  // "vnw1168bra.zip"
    int64_t size = 0;     // bytes of the archive, above 0
    std::string sha256;   // 64 small hexadecimal digits
};
// Reads a manifest of the form above: at most 4096 bytes, the header line first, each of the five
// keys exactly once and nothing else, LF line ends only (a CR, a tab or a NUL refuses it), a
// version of three numbers of one to four digits, a SIZE within the cap of update archives. False
// for anything else.
bool ParseUpdateManifest(const std::string& text, UpdateManifest& manifest);

// Unpacks a verified archive into folder (a path with a trailing "/") as one step: every entry
// flat in the folder, an entry whose name holds a ".." part or is absolute refuses the whole
// archive, the entry's execute bits kept (never set-id). The files are extracted into a staging
// folder inside folder, then each moved over its target with the old files kept until all moved;
// on any failure the old files are put back and the staging folder goes. True when every file
// was installed. Prompts: "Overwrite " + name + "?" and "Please Enter The Password!".
bool UnzipUpdate(const std::string& archivePath, const std::string& folder);

// How an update ended; each has its own text.
enum class UpdateOutcome {
    Installed,          // "Atualização bem sucedida !" + the version
    ConnectionFailed,   // "Falha na conexão à internet..." + host and cause
    Cancelled,          // "Cancelar" during a download
    NoVersion,          // "version.html" names no version
    SignatureInvalid,   // the manifest's signature is missing, malformed or not by the build's key
    ManifestInvalid,    // the signed manifest is not of the form above
    ManifestMismatch,   // it names another version, language or archive than the one offered
    NotNewer,           // its version is not newer than the installed one
    ArchiveAltered,     // the archive is larger or smaller than SIZE, or its digest differs
    ArchiveDamaged,     // not a zip archive, or one that does not inflate
    UnsafeName,         // an entry with "..", an absolute name or a control character
    RepeatedName,       // two entries that land on one name once their folders are dropped
    UnusableVersion,    // "version.html" names a version with more digits than the file names take
    SpecialEntry,       // an entry that is neither a file nor a folder (link, device, pipe)
    DiskFull,           // no room for the staged files or the backups
    FolderNotWritable,  // the program folder cannot be written
    InstallFailed,      // a move failed: the old files were put back
    RollbackUnfinished, // a move failed and not every old file could be put back (the journal stays)
    FolderNotRecovered, // an earlier installation left the folder in a state it could not put right
    UpdateRunning,      // another installation holds the folder's lock
    NoUnzip,            // the unzip library is missing
};
// The installation alone (the archive verified by the caller): UnzipUpdate with its outcome.
UpdateOutcome InstallArchive(const std::string& archivePath, const std::string& folder);
// What the last successful installation could not remove of its own files (language text
// naming the folder, to be told once with the success; the next start tries again); "" when it
// removed everything.
std::string InstallLeftoverText();
// The text of an outcome (language text); detail: the digits for Installed, host and cause for
// ConnectionFailed, the refused version for NotNewer, the system's text for InstallFailed and
// RollbackUnfinished, why for FolderNotRecovered, the folder for UpdateRunning, the repeated name
// for RepeatedName, the version line for UnusableVersion.
std::string UpdateOutcomeText(UpdateOutcome outcome, const std::string& detail = {});

// Step 2 of the wizard: the version text, the signed manifest (checked first, with the build's
// key), the archive of at most SIZE bytes with its digest, the installation into folder. Returns
// the outcome's text (language text).
std::string RunUpdateInstall(const std::string& langCode, const std::string& folder);

// The outcome texts (language texts).
std::string UpdateSuccessText(const std::string& digits);
std::string UpdateArchiveFailureText();
std::string UpdateConnectionFailureText();

// The temporary folder of this updater ("vnupdate-XXXXXX" in the system's temporary folder, made
// once, removed at a normal end), with a trailing "/"; "" when it cannot be made. It holds an
// owner file (".owner"), locked while this process runs, with its pid and start time.
std::string UpdaterTempPath();
// Removes the temporary folders that ended updaters left ("vnupdate-" and six characters, folders
// of this user, never a link, never this run's own): only those whose owner is gone (killed or
// crashed, or an older updater's without an owner file), never one a running process holds
// (another updater's, whatever runtime folder its one-copy lock lives in, or a wizard run inside
// another program). The number removed.
int RemoveLeftUpdaterFolders();

// The main program's path in folder: "vnw" + langCode, found in any letter case ("vnwbra").
std::string MainProgramPath(const std::string& folder, const std::string& langCode);

}  // namespace vantrel
