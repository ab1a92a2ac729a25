#include "core/supportlib.h"

#include <QCoreApplication>
#include <QDir>

namespace vantrel {

bool SupportLibrary::Load(const std::string& folder) {
    if (lib_.isLoaded()) lib_.unload();
    lib_.setFileName(PathToQ(folder + "libvnwdlx32.so"));
    return lib_.load();
}

QFunctionPointer SupportLibrary::Entry(const char* name) { return lib_.isLoaded() ? lib_.resolve(name) : nullptr; }

int SupportLibrary::InterfaceVersion() {
    using Fn = int (*)(void*);
    auto fn = reinterpret_cast<Fn>(Entry("callback"));
    return fn ? fn(nullptr) : -1;
}

void SupportLibrary::Unload() {
    if (lib_.isLoaded()) lib_.unload();
}

SupportLibrary& Support() {
    static SupportLibrary s;
    return s;
}

}  // namespace vantrel
