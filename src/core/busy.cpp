#include "core/busy.h"

#include "core/text.h"
#include "core/uiservices.h"

namespace vantrel {

int BusyState = 0;
double TaskTotal = 100;

namespace {
std::string g_status;
}

std::string TaskStatusText(int) { return {}; }

bool BeginTask(int code) {
    if (BusyState != 0) return false;
    BusyState = code;
    SetStatusText(TaskStatusText(code));
    return true;
}

void EndTask() {
    SetStatusText(L(BusyState ? "Finalizado." : "Cancelado pelo usuário"));
    BusyState = 0;
    SetStatusText(L("Pronto"));
}

void SetProgress(double) {}
void JobYield() { Ui().Yield(); }
void SetStatusText(const std::string& text) { g_status = text; }
const std::string& StatusText() { return g_status; }
extern "C" int TaskProgressCallback(int) {
    JobYield();
    return BusyState != 0 ? 1 : 0;
}

}  // namespace vantrel
