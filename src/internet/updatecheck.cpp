#include "internet/updatecheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/unattended.h"
#include "core/updatesite.h"
#include "internet/download.h"

namespace vantrel {

namespace {

UpdateHandOverHooks g_hooks;

constexpr const char* kUpdateLanguage = "BRA";
constexpr size_t kAnswerCapBytes = 4096;  // a version answer is a short page
constexpr int kSilentPollMs = 100;        // how often the start-up check looks at its fetch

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
    std::string cause;
    const FetchEnd end = FetchOverHttps(
        address, 4096, 1 << 20, [](const char*, int) { return true; }, [] { return true; }, &status, &cause);
    const std::string why = end == FetchEnd::Complete ? std::string() : FetchFailureText(address, end, status, cause);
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
        const std::vector<std::string> args = {std::string(kUpdateLanguage) + "," + base};
        // The proxy, which may carry a password, goes in the updater's environment: every local
        // user can read a command line, only this user an environment.
        if (!ProxyAddress.empty()) qputenv(kHandedProxyVariable, QByteArray::fromStdString(ProxyAddress));
        Ui().StartProgram(working, args);
        qunsetenv(kHandedProxyVariable);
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

namespace {

std::string QueryHost() {
    const QString host = QUrl(ToQ(VersionQueryUrl())).host();
    return host.isEmpty() ? std::string() : FromQ(host);
}

// What the answer names decides: the same or an older version is current, a newer one that the
// updater's file names can hold is offered; from the menu every other answer says why.
void Decide(const std::string& answer, bool fromMenu) {
    const std::string version = VersionInAnswer(answer);
    const std::string running = RunningVersionText();
    if (version.empty()) {
        // An empty page is named as such; the start-up check names it in the status line alone.
        const std::string why = QueryHost() + (answer.empty() ? L(": página de versão vazia")
                                                              : L(": a resposta não traz uma versão"));
        if (fromMenu) LangMsgBox(L("Impossível verificar versão !") + "\r\n" + why, mb::OKOnly);
        else SetStatusText("*** " + L("Impossível verificar versão") + ": " + why + " ***");
        return;
    }
    // Only a newer version is offered; the same or an older one reads as current.
    if (CompareVersionTexts(version, running) <= 0) {
        if (fromMenu) LangMsgBox(L("Versão atual ") + running + L(" está atualizada"), mb::Information);
        return;
    }
    // A version the updater's file names cannot hold would fetch another version's files.
    if (UpdateFileDigits(version).empty()) {
        if (fromMenu)
            LangMsgBox(L("Impossível verificar versão !") + "\r\n" + L("Versão ") + version +
                           L(" não cabe nos nomes dos arquivos de atualização"),
                       mb::OKOnly);
        return;
    }
    if (LangMsgBox(L("Nova versão ") + version + L(" está disponível. Atualizo ?"), mb::YesNo + mb::Information) !=
        mb::Yes)
        return;
    HandOver();
}

// The start-up check: its fetch goes on while the event loop runs, without a task, so the menus
// stay usable; its answer is looked at once nothing else runs, and a failure is only named in the
// status line.
struct SilentCheck {
    std::unique_ptr<BackgroundFetch> fetch;
    QTimer* timer = nullptr;
};
std::unique_ptr<SilentCheck> g_silent;

void PollSilentCheck() {
    if (!g_silent || !g_silent->fetch->Poll()) return;
    // Asked again once the running task has ended and no dialog or message is open: the question
    // never comes up over another window the user is answering.
    if (BusyState != 0 || Ui().ModalWindowOpen()) return;
    const std::unique_ptr<SilentCheck> done = std::move(g_silent);
    done->timer->stop();
    done->timer->deleteLater();
    if (!done->fetch->Complete()) {
        // No message: the status line alone names what happened.
        SetStatusText("*** " + L("Falha de conexão à internet") + ": " + done->fetch->Failure() + " ***");
        return;
    }
    const std::string answer = done->fetch->Body();
    Decide(answer, false);
}

}  // namespace

std::string UpdateFileDigits(const std::string& version) {
    int n[3];
    if (!ParseVersionText(version, n) || n[0] < 10 || n[0] > 99 || n[1] > 9 || n[2] > 9) return {};
    // Written as the numbers are, without leading zeros.
    if (version != std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2])) return {};
    return std::to_string(n[0]) + std::to_string(n[1]) + std::to_string(n[2]);
}

void CancelSilentUpdateCheck() {
    if (!g_silent) return;
    const std::unique_ptr<SilentCheck> done = std::move(g_silent);
    done->timer->stop();
    done->timer->deleteLater();  // also called from a signal the timer receives
}

bool SilentUpdateCheckRunning() { return g_silent != nullptr; }

void CheckForUpdate(bool fromMenu) {
    if (!fromMenu) {
        CancelSilentUpdateCheck();
        if (!RunStarts(WatchedOnly::VersionCheck)) return;  // nobody would see its offer
        if (!UpdateSite2) return;  // the first site has no address: nothing to ask
        auto check = std::make_unique<SilentCheck>();
        check->fetch = std::make_unique<BackgroundFetch>(VersionQueryUrl(), DownloadCapBytes(DownloadKind::VersionPage));
        check->timer = new QTimer();
        QObject::connect(check->timer, &QTimer::timeout, [] { PollSilentCheck(); });
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, check->timer, [] { CancelSilentUpdateCheck(); });
        check->timer->start(kSilentPollMs);
        g_silent = std::move(check);
        return;
    }
    // The menu check takes over a start-up check still waiting: one answer, one question.
    CancelSilentUpdateCheck();
    if (!UpdateSite2) {
        // The first site has no address: it never counts as a chosen site.
        // No download began, so no task is ended: the status line is not told "Cancelado".
        LangMsgBox(L("Endereço não definido nas opções de internet"), mb::Exclamation);
        return;
    }
    const std::string local = TempFileName("html");
    std::string answer;
    // The version page is read only when it is small: a larger answer is stopped at the cap.
    const int result = DownloadQuietly(VersionQueryUrl(), local, L("Versão"), true, false, DownloadKind::VersionPage);
    if (result == 1 && QFileInfo(PathToQ(local)).size() < static_cast<qint64>(kAnswerCapBytes))
        answer = ReadWholeFile(local);
    QFile::remove(PathToQ(local));
    // Every answer but a page is told with host and cause, in a message and in the status line.
    std::string why;
    if (result == 2 && LastDownloadMiss != DownloadMiss::Cancelled) {
        why = LastDownloadMissCause.empty() ? QueryHost() + L(": sem resposta") : LastDownloadMissCause;
        if (LastDownloadMiss == DownloadMiss::NotFound) why += L(" (página de versão não encontrada)");
        NoteTaskFailure(why);
    } else if (result == 0) {
        why = LastDownloadOutcome.cause.empty() ? QueryHost() + L(": sem resposta") : LastDownloadOutcome.cause;
        NoteTaskFailure(LastDownloadFailure.empty() ? why : LastDownloadFailure);
    }
    EndTask();
    if (result != 1) {
        if (!why.empty()) LangMsgBox(L("Impossível verificar versão !") + "\r\n" + why, mb::Exclamation);
        return;
    }
    Decide(answer, true);
}

}  // namespace vantrel
