#pragma once
// Binding of the support library vnwdlx32 by name at run time, from the program folder.
#include <QLibrary>
#include <string>

#include "core/paths.h"

namespace vantrel {


class SupportLibrary {
public:
    // Loads libvnwdlx32.so from the given folder (the program folder by default); false when missing.
    bool Load(const std::string& folder = ProgramFolder());
    bool IsLoaded() const { return lib_.isLoaded(); }
    // The address of an entry, or null.
    QFunctionPointer Entry(const char* name);
    // callback(0): the interface version, or -1 when the library or the entry is missing.
    int InterfaceVersion();
    void Unload();

private:
    QLibrary lib_;
};

// The one support library of the program.
SupportLibrary& Support();

}  // namespace vantrel
