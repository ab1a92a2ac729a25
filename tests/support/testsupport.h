#pragma once
// Shared pieces of the test executables.
#include <string>

#include "core/uiservices.h"

namespace vantrel::test {

// The scripted UI services installed for the whole test run; tests Clear() it as they need.
ScriptedUiServices& ScriptedUi();
// A private folder for this test executable's run (removed at exit).
const std::string& TempDir();
// Folder for pictures a test renders, for a reviewer to look at: <build>/test-artifacts.
std::string ArtifactDir();
// Writes bytes to a file (creating folders); true on success.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Reads a whole file ("" when missing).
std::string ReadFileBytes(const std::string& path);

}  // namespace vantrel::test
