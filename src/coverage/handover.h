// The hand-over of the coverages that run their own worker threads (polar, visual): one lock with
// its two wake-ups, the painting's release of the radials it has put on the picture, the stop,
// and the user-interface thread's wait for a radial, which works meanwhile and lets window
// events through.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/busy.h"

namespace vantrel {

class RadialHandOver {
public:
    RadialHandOver() = default;
    RadialHandOver(const RadialHandOver&) = delete;
    RadialHandOver& operator=(const RadialHandOver&) = delete;

    // Radials up to i are on the picture: their slots may take later radials.
    void Release(int i);
    // Ends every worker (after what each is working on). The pipeline's destructor calls it
    // before its own members go.
    void Stop();

protected:
    ~RadialHandOver() = default;

    // Under `lock`, until ready() holds: work(lock) while it finds something to do (it returns
    // false when there is nothing), else waits to be woken on ready_; window events go through at
    // least every 100 ms.
    template <class Ready, class Work>
    void WaitUntil(std::unique_lock<std::mutex>& lock, Ready ready, Work work) {
        using Clock = std::chrono::steady_clock;
        Clock::time_point eventsDue = Clock::now() + std::chrono::milliseconds(100);
        while (!ready()) {
            if (!work(lock)) {
                waiting_ = true;
                ready_.wait_until(lock, eventsDue);
                waiting_ = false;
            }
            if (Clock::now() >= eventsDue) {
                lock.unlock();
                DoEvents();
                lock.lock();
                eventsDue = Clock::now() + std::chrono::milliseconds(100);
            }
        }
    }

    // Under `lock`: wakes the user-interface thread if it waits for a radial, with the lock free
    // (a thread woken on this core would only block on it).
    void WakePainting(std::unique_lock<std::mutex>& lock) {
        if (!waiting_) return;
        lock.unlock();
        ready_.notify_all();
        lock.lock();
    }

    std::mutex mutex_;
    std::condition_variable ready_, space_;  // a radial ready for the painting; room in the window
    std::vector<std::thread> workers_;
    int released_ = -1;     // every radial up to it is on the picture
    int idle_ = 0;          // workers waiting for room or work
    bool waiting_ = false;  // the user-interface thread waits on ready_
    bool stop_ = false;
};

}  // namespace vantrel
