#include "mainwindow/tilefiles.h"

#include <cmath>
#include <map>

namespace vantrel {

namespace {
struct Registry {
    int nextId = 1;
    std::map<int, IdleTileFile> files;  // ids grow, so the map keeps registration order
};
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

int RegisterIdleTileFile(IdleTileFile file) {
    const int id = Reg().nextId++;
    Reg().files[id] = std::move(file);
    return id;
}

void UnregisterIdleTileFile(int id) { Reg().files.erase(id); }

int CloseIdleTileFiles(double now, double idleSeconds) {
    int closed = 0;
    const auto files = Reg().files;  // a close may unregister
    for (const auto& [id, f] : files) {
        if (!f.isOpen || !f.lastUsed || !f.close) continue;
        try {
            if (!f.isOpen()) continue;
            if (!(std::fabs(now - f.lastUsed()) > idleSeconds)) continue;
            ++closed;
            f.close();
        } catch (...) {
            // A failing close still leaves the file given up; the reader reopens on demand.
        }
    }
    return closed;
}

void ClearIdleTileFiles() { Reg().files.clear(); }

}  // namespace vantrel
