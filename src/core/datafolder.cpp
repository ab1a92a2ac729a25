/*
 * Picks the folder afresh on each call, falling back from the program folder to a per-user one.
 */
#include "core/datafolder.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

#include "core/paths.h"

namespace vantrel {

std::string ProgramDataFolder() {
    const std::string program = ProgramFolder();
    // Creating a file in a folder needs search permission besides write.
    if (::access(program.c_str(), W_OK | X_OK) == 0) return program;
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (user.isEmpty()) return program;
    QDir().mkpath(user);
    std::string folder = PathFromQ(user);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace vantrel
