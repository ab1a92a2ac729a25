// libFuzzer entry for every target: the target is chosen by VANTREL_FUZZ_TARGET (scripts/fuzz
// sets it). The program's state starts as in a run without windows: a core application, the
// non-interactive UI services, the support library loaded from beside the executable.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/supportlib.h"
#include "fuzz.h"

namespace {
const vantrel::fuzz::Target* g_target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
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
