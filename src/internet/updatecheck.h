#pragma once
// The version check against the maker's update site and the hand-over to the updater program:
// from the Help menu and, silently, at start-up.
#include <functional>
#include <string>

namespace vantrel {

// What the hand-over needs of the main program: its close path (exit question, settings saved,
// handles closed; true when the window closed) and the end of the program.
struct UpdateHandOverHooks {
    std::function<bool()> closeMainWindow;
    std::function<void()> endProgram;
};
void SetUpdateHandOverHooks(UpdateHandOverHooks hooks);

// The running version as "11.6.7".
std::string RunningVersionText();
// The query address: download base + "version.aspx?ID=VNWBRA" + AppId + "&VER=" + version.
std::string VersionQueryUrl();
// The version an answer names: an answer under 4096 bytes whose first line is "Version a.b.c"
// (three numbers of one to four digits; blanks and a CR may end the line) gives "a.b.c"; "" for
// anything else (an HTML page, "12.31.2025", "Version 11.6.8x").
std::string VersionInAnswer(const std::string& answer);

// The four digits the updater's file names take for a version ("1168" for "11.6.8"): a major of
// two digits and a minor and revision of one, written without leading zeros; "" for any other.
std::string UpdateFileDigits(const std::string& version);

// The check. From the menu (task 19, status "Versão", the page capped at 4 KB; a start-up check
// still waiting is dropped for it): every failure ends in one message "Impossível verificar versão
// !" naming host and cause ("host respondeu 404 (página de versão não encontrada)", "host respondeu
// 503", "host parou de responder", "nada recebido de host", an answer larger than the cap), also
// in the status line in place of "Finalizado."; an answer that names
// no version, or one the file names cannot hold, says "Impossível verificar versão !" with why;
// the same or an older version is current; a newer one is offered. At start-up the fetch goes on
// in the background of the event loop (no task, menus untouched), a failure is only named in the
// status line (no message), and a newer version is offered once no task runs and no modal window
// is open. Yes copies the shipped
// updater "vnUpdatebra_" to "vnupdatebra" (mode kept), asks the download area for "version.html"
// the way the updater will (the proxy setting, else the environment's: on failure it says why and
// the program stays), closes the main window through its close path and, when it closed, starts
// the updater with "BRA," + download base (and "--proxy=" + the proxy setting when there is one)
// and ends the program. Without an updater the download page opens in the browser. A run nobody
// watches (core/unattended.h) makes no silent check.
void CheckForUpdate(bool fromMenu);
// Stops a start-up check still waiting for its answer (also done when the application quits).
void CancelSilentUpdateCheck();
// True while a start-up check waits for its answer or for the running task to end.
bool SilentUpdateCheckRunning();

}  // namespace vantrel
