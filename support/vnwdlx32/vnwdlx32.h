#pragma once
// Entries of the support library vnwdlx32, bound by name at run time (C linkage).
#include <cstdint>

extern "C" {

// Progress callback registered by the host: receives a progress number, returns 0 to stop.
typedef int (*VnProgressCallback)(int32_t progress);

// With a null argument: the interface version (37). With a callback's address: registers it for the
// library's long operations and answers 37 as well.
int32_t callback(VnProgressCallback fn);

}

namespace vantrel::vnwdlx32 {
// The interface version this library speaks.
constexpr int32_t kInterfaceVersion = 37;
// The registered progress callback, or null (for the library's own readers).
VnProgressCallback RegisteredCallback();
// Calls the registered callback; true when the work may go on (no callback: always true).
bool ReportProgress(int32_t progress);
// Threads the drawing entries use: the count set by drawthreads, or the CPUs this process may run on.
int32_t DrawThreadCount();
}  // namespace vantrel::vnwdlx32
