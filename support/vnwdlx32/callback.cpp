#include "vnwdlx32/vnwdlx32.h"

namespace {
VnProgressCallback g_callback = nullptr;
}

extern "C" __attribute__((visibility("default"))) int32_t callback(VnProgressCallback fn) {
    if (fn) g_callback = fn;
    return vantrel::vnwdlx32::kInterfaceVersion;
}

namespace vantrel::vnwdlx32 {
VnProgressCallback RegisteredCallback() { return g_callback; }
bool ReportProgress(int32_t progress) { return g_callback == nullptr || g_callback(progress) != 0; }
}  // namespace vantrel::vnwdlx32
