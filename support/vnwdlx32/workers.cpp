// The drawing entries' worker threads, started once and kept waiting between calls.
#include "vnwdlx32/workers.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantrel::vnwdlx32 {
namespace {

struct Workers {
    std::mutex oneCall;  // one RunOnWorkers at a time
    std::mutex m;
    std::condition_variable wake, finished;
    int32_t started = 0;    // threads waiting for work (slots 1 .. started)
    uint64_t round = 0;     // raised for every call
    int32_t wanted = 0;     // slots of this round (slot 0 the caller)
    int32_t busy = 0;       // threads of this round still working
    const std::function<void(int32_t)>* work = nullptr;
};

// Never destroyed: the threads wait on it until the process ends (the library stays loaded).
Workers& Pool() {
    static Workers* pool = new Workers;
    return *pool;
}

void Wait(Workers& w, int32_t slot, uint64_t seen) {
    std::unique_lock<std::mutex> lock(w.m);
    for (;;) {
        w.wake.wait(lock, [&] { return w.round != seen; });
        seen = w.round;
        if (slot >= w.wanted) continue;
        const std::function<void(int32_t)>* job = w.work;
        lock.unlock();
        (*job)(slot);
        lock.lock();
        if (--w.busy == 0) w.finished.notify_all();
    }
}

}  // namespace

void RunOnWorkers(int32_t count, const std::function<void(int32_t slot)>& work) {
    Workers& w = Pool();
    // A call made while the threads work for another (from a progress call that let events through,
    // or from another thread) runs on its calling thread alone.
    std::unique_lock<std::mutex> one(w.oneCall, std::try_to_lock);
    if (!one.owns_lock()) {
        work(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(w.m);
        while (w.started < count - 1) {
            try {
                std::thread(Wait, std::ref(w), w.started + 1, w.round).detach();
            } catch (...) {
                break;  // fewer threads: the slots started share the work
            }
            ++w.started;
        }
        w.work = &work;
        w.wanted = std::max<int32_t>(1, std::min(count, w.started + 1));
        w.busy = w.wanted - 1;
        ++w.round;
    }
    w.wake.notify_all();
    work(0);
    std::unique_lock<std::mutex> lock(w.m);
    w.finished.wait(lock, [&] { return w.busy == 0; });
    w.work = nullptr;
}

}  // namespace vantrel::vnwdlx32
