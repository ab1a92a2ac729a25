#pragma once
// Long tasks: the busy state with its task code, progress, pause, slow-down and cancel.
#include <cstdint>
#include <string>

namespace vantrel {

// 0 idle (setting it to 0 cancels the running task), 1..20 the code of the running task (no 8).
extern int BusyState;
// The count that SetProgress reports against (100 % at TaskTotal).
extern double TaskTotal;

// Status text of a task code ("" for codes without one).
std::string TaskStatusText(int code);
// Enters busy mode with a task code; false when a task is already running (refused).
bool BeginTask(int code);
// Leaves busy mode: "Finalizado." or "Cancelado pelo usuário", then "Pronto".
void EndTask();
// Shows progress as a percentage of TaskTotal.
void SetProgress(double count);
// Lets window events through, honouring pause and slow-down.
void JobYield();
// The main window's status text (language text).
void SetStatusText(const std::string& text);
// The status text last set.
const std::string& StatusText();
// Progress callback handed to the support library: returns 0 to make it stop.
extern "C" int TaskProgressCallback(int count);

}  // namespace vantrel
