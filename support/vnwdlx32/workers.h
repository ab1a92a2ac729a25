#pragma once
// The drawing entries' worker threads, kept between calls: starting threads for every view of a
// flight cost more than drawing a small frame.
#include <cstdint>
#include <functional>

namespace vantrel::vnwdlx32 {

// Runs work(slot) on count threads at once (the calling thread as slot 0, the others kept from call
// to call) and returns when every one has returned. When threads cannot be started, fewer slots run:
// work must share its items among whichever slots run; a call made while another one runs (from
// inside its work, or from another thread) runs on its calling thread alone. work must not throw.
void RunOnWorkers(int32_t count, const std::function<void(int32_t slot)>& work);

}  // namespace vantrel::vnwdlx32
