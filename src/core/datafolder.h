#pragma once
// Where the program writes the files it keeps beside itself (logs, frames, reports, the radio
// system libraries): the one rule for all of them.
#include <string>

namespace vantrel {

// The folder of those files, with a trailing "/": the program folder (ProgramFolder) when the
// program may write there, else the per-user data folder (QStandardPaths::AppDataLocation, made
// when missing).
std::string ProgramDataFolder();

}  // namespace vantrel
