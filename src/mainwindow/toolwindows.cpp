#include "mainwindow/toolwindows.h"

#include <array>

namespace vantrel {

namespace {
struct Closer {
    std::function<void()> close;
    std::function<bool()> onlyWhen;
};
std::array<Closer, static_cast<size_t>(ToolWindow::Count)>& Closers() {
    static std::array<Closer, static_cast<size_t>(ToolWindow::Count)> c;
    return c;
}
}  // namespace

void SetToolWindowCloser(ToolWindow window, std::function<void()> close, std::function<bool()> onlyWhen) {
    const auto i = static_cast<size_t>(window);
    if (i >= Closers().size()) return;
    if (!close) onlyWhen = nullptr;
    Closers()[i] = Closer{std::move(close), std::move(onlyWhen)};
}

void CloseToolWindows(int /*menuIndex*/) {
    // Copies: a closer may replace its own entry while it runs.
    const auto closers = Closers();
    for (const Closer& c : closers) {
        if (!c.close) continue;
        if (c.onlyWhen && !c.onlyWhen()) continue;
        c.close();
    }
}

void CloseToolWindow(ToolWindow window) {
    const auto i = static_cast<size_t>(window);
    if (i >= Closers().size()) return;
    const auto close = Closers()[i].close;
    if (close) close();
}

void ClearToolWindowClosers() { Closers().fill(Closer{}); }

}  // namespace vantrel
