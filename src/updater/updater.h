#pragma once
// The updater's engine: its command line, the download of one file of the download area over
// HTTPS, the version read from "version.html", the two checks of a downloaded archive (SHA-256
// and Ed25519 signature) and the installation of a verified archive into the program folder as
// one step. The wizard window (Form1) drives it.
#include <cstdint>
#include <functional>
#include <string>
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

// The four digits of the version named by the text of "version.html": every decimal digit of the
// lines before the first empty line, in order, cut to the last four; "" when there are fewer.
std::string VersionDigitsOf(const std::string& text);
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

// Unpacks a verified archive into folder (a path with a trailing "/") as one step: every entry
// flat in the folder, an entry whose name holds a ".." part or is absolute refuses the whole
// archive, the entry's execute bits kept (never set-id). The files are extracted into a staging
// folder inside folder, then each moved over its target with the old files kept until all moved;
// on any failure the old files are put back and the staging folder goes. True when every file
// was installed. Prompts: "Overwrite " + name + "?" and "Please Enter The Password!".
bool UnzipUpdate(const std::string& archivePath, const std::string& folder);

// Step 2 of the wizard: version text, archive, its checksum and signature, installation into
// folder. Returns the outcome text (language text): success, the archive failure or the
// connection failure.
std::string RunUpdateInstall(const std::string& langCode, const std::string& folder);

// The outcome texts (language texts).
std::string UpdateSuccessText(const std::string& digits);
std::string UpdateArchiveFailureText();
std::string UpdateConnectionFailureText();

// The main program's path in folder: "vnw" + langCode, found in any letter case ("vnwbra").
std::string MainProgramPath(const std::string& folder, const std::string& langCode);

}  // namespace vantrel
