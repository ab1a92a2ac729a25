// A child of the installation tests: installs a verified archive into a folder, or recovers the
// folder, and kills itself (SIGKILL, nothing flushed or cleaned up) after its n-th file operation.
//   update_install_child install ARCHIVE FOLDER N
//   update_install_child recover FOLDER N
//   update_install_child pause ARCHIVE FOLDER N
//   update_install_child hold
// "pause" installs and, after its n-th file operation, prints "paused <step>" and waits for a line
// on its standard input before it goes on (the install's lock held all the while).
// "hold" makes the updater's temporary folder, prints "holding <folder>" and waits for a line on its
// standard input, then ends normally (the folder removed); the test may kill it instead.
// Exit code 0 when the operation ended (before the n-th step), 1 when it failed.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "updater/updateinstall.h"
#include "updater/updater.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "hold") {
        const std::string folder = vantrel::UpdaterTempPath();
        if (folder.empty()) return 1;
        std::printf("holding %s\n", folder.c_str());
        std::fflush(stdout);
        char line[64];
        return std::fgets(line, sizeof line, stdin) ? 0 : 1;
    }
    if (argc < 4) return 2;
    const std::string mode = argv[1];
    const int killAt = std::atoi(argv[argc - 1]);
    int steps = 0;
    vantrel::SetInstallStepProbe([&](const char* step) {
        if (++steps != killAt) return;
        if (mode != "pause") ::kill(::getpid(), SIGKILL);
        std::printf("paused %s\n", step);
        std::fflush(stdout);
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) ::kill(::getpid(), SIGKILL);  // the test went away
    });
    if ((mode == "install" || mode == "pause") && argc == 5) return vantrel::UnzipUpdate(argv[2], argv[3]) ? 0 : 1;
    if (mode == "recover" && argc == 4) return vantrel::RecoverInterruptedUpdate(argv[2]) ? 0 : 1;
    return 2;
}
