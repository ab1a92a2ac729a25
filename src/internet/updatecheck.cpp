#include "internet/updatecheck.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/updatesite.h"
#include "core/version.h"
#include "internet/download.h"

namespace vantrel {

namespace {

UpdateHandOverHooks g_hooks;

constexpr const char* kUpdateLanguage = "BRA";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Copies the shipped updater to the working name through a file beside it, keeping its mode.
void CopyShippedUpdater(const QString& shipped, const QString& working) {
    const QString part = working + ".part";
    QFile::remove(part);
    if (!QFile::copy(shipped, part)) return;
    QFile::setPermissions(part, QFileInfo(shipped).permissions());
    QFile::remove(working);
    if (!QFile::rename(part, working)) QFile::remove(part);
}

void HandOver() {
    const std::string folder = ProgramFolder();
    const std::string working = folder + "vnupdate" + LowerAscii(std::string(kUpdateLanguage).substr(0, 3));
    const std::string shipped = FindFileNoCase(folder + "vnUpdatebra_");
    if (!shipped.empty() && IsFile(shipped)) CopyShippedUpdater(PathToQ(shipped), PathToQ(working));
    const std::string base = UpdateDownloadBase();
    if (IsFile(working)) {
        // A refused close (the user kept the window, or unsaved work) stops the hand-over here.
        if (!g_hooks.closeMainWindow || !g_hooks.closeMainWindow()) return;
        Ui().StartProgram(working, {std::string(kUpdateLanguage) + "," + base});
        if (g_hooks.endProgram) g_hooks.endProgram();
        return;
    }
    Ui().OpenWithDesktop(base + "download.html");
}

}  // namespace

void SetUpdateHandOverHooks(UpdateHandOverHooks hooks) { g_hooks = std::move(hooks); }

std::string RunningVersionText() {
    return std::to_string(AppVersionMajor) + "." + std::to_string(AppVersionMinor) + "." +
           std::to_string(AppVersionRevision);
}

std::string VersionQueryUrl() {
    return UpdateDownloadBase() + "version.aspx?ID=VNW" + kUpdateLanguage + AppId + "&VER=" + RunningVersionText();
}

std::string VersionInAnswer(const std::string& answer) {
    std::string found;
    const size_t n = answer.size();
    size_t i = 0;
    while (i < n) {
        if (!IsDigit(answer[i]) || (i > 0 && (IsDigit(answer[i - 1]) || answer[i - 1] == '.'))) {
            ++i;
            continue;
        }
        // A run of digits and dots starting here: a version when it is three numbers of one to
        // four digits.
        size_t j = i;
        while (j < n && (IsDigit(answer[j]) || answer[j] == '.')) ++j;
        const std::string run = answer.substr(i, j - i);
        int parts = 1, digits = 0;
        bool ok = true;
        for (char c : run) {
            if (c == '.') {
                if (digits == 0) ok = false;
                ++parts;
                digits = 0;
            } else if (++digits > 4) {
                ok = false;
            }
        }
        if (ok && parts == 3 && digits > 0) found = run;
        i = j;
    }
    return found;
}

void CheckForUpdate(bool fromMenu) {
    if (!UpdateSite2) {
        // The first site has no address: alone it asks nobody and ends silently.
        if (fromMenu && !UpdateSite1) LangMsgBox(L("Endereço não definido nas opções de internet"), mb::Exclamation);
        EndTask();
        return;
    }
    const std::string local = TempFileName("html");
    std::string answer;
    if (DownloadToFile(VersionQueryUrl(), local, L("Versão"), fromMenu, true, false) == 1) answer = ReadWholeFile(local);
    QFile::remove(PathToQ(local));
    EndTask();

    std::string kept;
    for (char c : answer)
        if (IsDigit(c) || c == '.') kept += c;
    if (kept.empty()) return;
    const std::string version = VersionInAnswer(answer);
    const std::string running = RunningVersionText();
    if (version.empty()) {
        // Digits but no version among them: two dots say it tried to name one.
        if (std::count(kept.begin(), kept.end(), '.') == 2) LangMsgBox(L("Impossível verificar versão !"), mb::OKOnly);
        return;
    }
    if (version == running) {
        if (fromMenu) LangMsgBox(L("Versão atual ") + running + L(" está atualizada"), mb::Information);
        return;
    }
    if (LangMsgBox(L("Nova versão ") + version + L(" está disponível. Atualizo ?"), mb::YesNo + mb::Information) !=
        mb::Yes)
        return;
    HandOver();
}

}  // namespace vantrel
