// libFuzzer entry for every target: the target is chosen by VANTREL_FUZZ_TARGET (scripts/fuzz
// sets it). The program's state starts as in a run on the offscreen platform: an application
// (some readers fill dialogs or draw into picture boxes), the non-interactive UI services, the
// support library loaded from beside the executable, and a system settings store of its own in
// the private folder, never the user's.
#include <QApplication>
#include <QDir>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/supportlib.h"
#include "fuzz.h"

namespace {
const vantrel::fuzz::Target* g_target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString config = QString::fromStdString(vantrel::fuzz::PrivateFolder()) + "/config";
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    // The application lives to the end of the process: destroyed with the other statics it would
    // go after Qt's own thread storage and the worker pool, and fault or leak at exit. Held by a
    // static pointer, what it owns stays reachable for the leak checker.
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    const char* name = std::getenv("VANTREL_FUZZ_TARGET");
    g_target = name ? vantrel::fuzz::FindTarget(name) : nullptr;
    if (!g_target) {
        std::fprintf(stderr, "VANTREL_FUZZ_TARGET names none of the targets:");
        for (const auto& t : vantrel::fuzz::Targets()) std::fprintf(stderr, " %s", t.name.c_str());
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    vantrel::Support().Load();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_target->function(data, size);
    return 0;
}
