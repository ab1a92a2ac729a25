#include "mainwindow/toolbartable.h"

namespace vantrel {

std::array<bool, 65> ToolbarVisible = [] {
    std::array<bool, 65> a{};
    a.fill(true);
    return a;
}();

std::string ApplyActBut(const std::string& stored) {
    ToolbarVisible.fill(true);
    const std::string text = stored.size() == static_cast<size_t>(kToolbarButtons) ? stored : DefaultActBut;
    for (int i = 0; i < kToolbarButtons; ++i) {
        const char c = text[static_cast<size_t>(i)];
        if (c < '0' || c > '9') continue;  // not a digit: the entry stays shown
        const int entry = i < kStopButton ? i : kLandCoverEntry;
        ToolbarVisible[static_cast<size_t>(entry)] = c == '1';
    }
    ToolbarVisible[kStopButton] = true;
    return text;
}

std::string BuildActBut() {
    std::string s;
    s.reserve(kToolbarButtons);
    for (int i = 0; i < kStopButton; ++i) s += ToolbarVisible[static_cast<size_t>(i)] ? '1' : '0';
    s += ToolbarVisible[kLandCoverEntry] ? '1' : '0';
    return s;
}

}  // namespace vantrel
