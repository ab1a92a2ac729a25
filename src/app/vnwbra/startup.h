#pragma once
// The start-up of the main program: settings store, language, support library check, grid, main
// window and poll timer, settings of every subsystem, recent files, the file to open.
#include <string>

namespace vantrel {

class frmMain;

// Binds the start-up settings whose working values live in subsystems above the core.
void BindSubsystemSettings();
// The command-line file after quotes are removed and blanks trimmed; "" when the command line
// names nothing to open ("" or a path ending in "exe").
std::string CommandLineFile(const std::string& commandLine);
// Runs the start-up; returns the main window, or null when the program must end (support library
// missing or of another interface version: the message has been shown).
frmMain* StartUp(const std::string& commandLine);

}  // namespace vantrel
