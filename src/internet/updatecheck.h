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
// The version an answer names: its last group of three numbers of one to four digits joined by
// dots ("Version 11.6.10" gives 11.6.10); "" when it has none.
std::string VersionInAnswer(const std::string& answer);

// The check: asks the update site for the current version (task 19, status "Versão"), tells the
// user the version is current (from the menu only), or asks whether to update; Yes copies the
// shipped updater "vnUpdatebra_" to "vnupdatebra" (mode kept), closes the main window through its
// close path and, when it closed, starts the updater with "BRA," + download base and ends the
// program. Without an updater the download page opens in the browser.
void CheckForUpdate(bool fromMenu);

}  // namespace vantrel
