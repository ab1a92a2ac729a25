#pragma once
// ScriptedKeep: the keep question of a drawing answered without a window. For its lifetime it is
// the keep chooser (KeepSilently off); it records every question asked and answers `answer`
// (0 keep in the picture, 1 new picture, 2 on screen only, 3 discard).
#include <cstdint>
#include <string>
#include <vector>

#include "pictools/keepresult.h"

namespace vantrel::test {

class ScriptedKeep final : public KeepChooser {
public:
    std::vector<std::string> questions;  // language texts, as asked
    int16_t answer = 0;
    ScriptedKeep() {
        SetKeepChooser(this);
        KeepSilently = false;
    }
    ~ScriptedKeep() override { SetKeepChooser(nullptr); }
    ScriptedKeep(const ScriptedKeep&) = delete;
    ScriptedKeep& operator=(const ScriptedKeep&) = delete;
    void Choose(const std::string& question) override {
        questions.push_back(question);
        KeepMode = answer;
    }
};

}  // namespace vantrel::test
