#pragma once
// A status bar whose progress display presses Stop once the progress passes the given percentage:
// for tests of a long run stopped part way.
#include <string>

#include "core/busy.h"

namespace vantrel::test {

class StoppingHost final : public BusyHost {
public:
    explicit StoppingHost(int at) : at_(at) {}
    void LockUi(bool) override {}
    void ShowStatus(const std::string&) override {}
    void ShowReadout(const std::string&) override {}
    void ShowProgressBar(int percent) override {
        if (percent > at_ && BusyState != 0) StopTask();
    }
    void HideProgressBar() override {}
    bool StatusBarVisible() const override { return true; }

private:
    int at_;
};

}  // namespace vantrel::test
