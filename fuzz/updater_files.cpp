// The updater's inputs: the text of "version.html", and a verified archive installed into the
// program folder. The first input byte: bit 0 the rest is an archive, else a version text.
// Invariants: the version digits are four digits or none and survive their dotted form; an
// installation puts every old file back byte for byte when it fails, leaves no staging folder
// (only its lock file) and writes nothing outside the folder.
#include <algorithm>
#include <cctype>

#include "fuzz.h"
#include "updater/updateinstall.h"
#include "updater/updater.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(updater_files) {
    if (size < 1) return;
    if (!(data[0] & 1)) {
        const std::string digits = VersionDigitsOf(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        fuzz::Trace("version digits '" + digits + "'");
        fuzz::Check(digits.empty() || (digits.size() == 4 && std::all_of(digits.begin(), digits.end(), ::isdigit)),
                    "the version is four digits or none");
        if (!digits.empty()) {
            std::string back = VersionOfDigits(digits);
            back.erase(std::remove(back.begin(), back.end(), '.'), back.end());
            fuzz::Check(back == digits, "the dotted version gives its digits back");
        }
        return;
    }
    const std::string outer = fuzz::FreshFolder("install");
    const std::string folder = outer + "/programa/";
    const std::string old = "o programa antigo\r\n";
    fuzz::FreshFolder("install/programa");
    const std::string archive = fuzz::WriteInput(data + 1, size - 1, "vnw1167bra.zip");
    fuzz::WriteInput(reinterpret_cast<const uint8_t*>(old.data()), old.size(), "install/programa/vnwbra");
    const std::vector<std::string> before = fuzz::TreeListing(outer);
    const bool installed = UnzipUpdate(archive, folder);
    std::vector<std::string> after = fuzz::TreeListing(outer);
    // The install's lock file stays in the folder once made, whatever the outcome.
    after.erase(std::remove(after.begin(), after.end(), std::string("programa/") + kInstallLockName), after.end());
    fuzz::Trace(std::string(installed ? "installed, " : "refused, ") + std::to_string(after.size()) + " files");
    for (const std::string& f : after) {
        if (f == "programa") continue;
        fuzz::Check(f.rfind("programa/", 0) == 0, "nothing is written outside the program folder");
        fuzz::Check(std::count(f.begin(), f.end(), '/') == 1, "no staging folder or subfolder is left");
    }
    if (!installed) {
        fuzz::Check(after == before, "a failed installation leaves the folder as it was");
        fuzz::Check(fuzz::ReadWhole(folder + "vnwbra") == old, "a failed installation puts the old file back");
    }
}
