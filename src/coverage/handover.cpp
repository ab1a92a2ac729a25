#include "coverage/handover.h"

namespace vantrel {

void RadialHandOver::Release(int i) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (i <= released_) return;
        released_ = i;
        // Only a worker held up by the window needs waking (a wake-up may well take this
        // thread's core).
        wake = idle_ > 0;
    }
    if (wake) space_.notify_all();
}

void RadialHandOver::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    space_.notify_all();
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
    workers_.clear();
}

}  // namespace vantrel
