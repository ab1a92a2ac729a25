#include "internet/updatecheck.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/updatesite.h"
#include "internet/download.h"

namespace vantrel {

namespace {

UpdateHandOverHooks g_hooks;

constexpr const char* kUpdateLanguage = "BRA";
constexpr size_t kAnswerCapBytes = 4096;  // a version answer is a short page

// Copies the shipped updater to the working name through a file beside it, keeping its mode.
void CopyShippedUpdater(const QString& shipped, const QString& working) {
    const QString part = working + ".part";
    QFile::remove(part);
    if (!QFile::copy(shipped, part)) return;
    QFile::setPermissions(part, QFileInfo(shipped).permissions());
    QFile::remove(working);
    if (!QFile::rename(part, working)) QFile::remove(part);
}

// Asks the download area for "version.html" the way the updater will (HTTPS, the proxy handed
// over, else the environment's); "" when it answered, else why not (language text).
std::string UpdaterCannotReach(const std::string& base) {
    const std::string address = base + "version.html";
    const std::string saved = FetchProxy();
    SetFetchProxy(ProxyAddress);
    long status = 0;
    const FetchEnd end = FetchOverHttps(
        address, 4096, 1 << 20, [](const char*, int) { return true; }, [] { return true; }, &status);
    const std::string why = end == FetchEnd::Complete ? std::string() : FetchFailureText(address, end, status);
    SetFetchProxy(saved);
    return why;
}

void HandOver() {
    const std::string folder = ProgramFolder();
    const std::string working = folder + "vnupdate" + LowerAscii(std::string(kUpdateLanguage).substr(0, 3));
    const std::string shipped = FindFileNoCase(folder + "vnUpdatebra_");
    if (!shipped.empty() && IsFile(shipped)) CopyShippedUpdater(PathToQ(shipped), PathToQ(working));
    const std::string base = UpdateDownloadBase();
    if (IsFile(working)) {
        // The program stays open when the updater could not reach the site once it has closed.
        const std::string why = UpdaterCannotReach(base);
        if (!why.empty()) {
            LangMsgBox(L("O atualizador não alcança o site de atualização:") + "\r\n" + why + "\r\n" +
                           L("O programa continua aberto."),
                       mb::Exclamation);
            return;
        }
        // A refused close (the user kept the window, or unsaved work) stops the hand-over here.
        if (!g_hooks.closeMainWindow || !g_hooks.closeMainWindow()) return;
        std::vector<std::string> args = {std::string(kUpdateLanguage) + "," + base};
        if (!ProxyAddress.empty()) args.push_back("--proxy=" + ProxyAddress);  // the updater's own proxy
        Ui().StartProgram(working, args);
        if (g_hooks.endProgram) g_hooks.endProgram();
        return;
    }
    Ui().OpenWithDesktop(base + "download.html");
}

}  // namespace

void SetUpdateHandOverHooks(UpdateHandOverHooks hooks) { g_hooks = std::move(hooks); }

std::string RunningVersionText() { return BuildVersionText(); }

std::string VersionQueryUrl() {
    return UpdateDownloadBase() + "version.aspx?ID=VNW" + kUpdateLanguage + AppId + "&VER=" + RunningVersionText();
}

std::string VersionInAnswer(const std::string& answer) {
    if (answer.size() >= kAnswerCapBytes) return {};
    std::string line = answer.substr(0, answer.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const std::string head = "Version ";
    if (line.compare(0, head.size(), head) != 0) return {};
    const std::string version = line.substr(head.size());
    int numbers[3];
    return ParseVersionText(version, numbers) ? version : std::string();
}

void CheckForUpdate(bool fromMenu) {
    if (!UpdateSite2) {
        // The first site has no address: it never counts as a chosen site.
        if (fromMenu) LangMsgBox(L("Endereço não definido nas opções de internet"), mb::Exclamation);
        EndTask();
        return;
    }
    const std::string local = TempFileName("html");
    std::string answer;
    const bool received = DownloadToFile(VersionQueryUrl(), local, L("Versão"), fromMenu, true, false) == 1;
    // A larger answer is no version page: it stays unread.
    if (received && QFileInfo(PathToQ(local)).size() < static_cast<qint64>(kAnswerCapBytes)) answer = ReadWholeFile(local);
    QFile::remove(PathToQ(local));
    EndTask();
    if (!received) return;  // the status line said why

    const std::string version = VersionInAnswer(answer);
    const std::string running = RunningVersionText();
    if (version.empty()) {
        if (fromMenu) LangMsgBox(L("Impossível verificar versão !"), mb::OKOnly);
        return;
    }
    // Only a newer version is offered; the same or an older one reads as current.
    if (CompareVersionTexts(version, running) <= 0) {
        if (fromMenu) LangMsgBox(L("Versão atual ") + running + L(" está atualizada"), mb::Information);
        return;
    }
    if (LangMsgBox(L("Nova versão ") + version + L(" está disponível. Atualizo ?"), mb::YesNo + mb::Information) !=
        mb::Yes)
        return;
    HandOver();
}

}  // namespace vantrel
