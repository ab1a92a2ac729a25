#pragma once
// The hourglass pointer for the lifetime of a scope (a file read or written); the pointer returns
// to normal on every path out. Does nothing without a GUI application (tests, tools).
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace vantrel {

class WaitCursor {
public:
    WaitCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (on_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (on_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool on_;
};

}  // namespace vantrel
