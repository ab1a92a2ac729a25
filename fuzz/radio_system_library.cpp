// The radio system library file as the network editor's systems page reads it, with an insert
// and a remove. Whatever the file holds, a refused or failed insert leaves the file byte for byte;
// an insert that is written leaves a file of whole six-line records whose last name is the new
// system, and removing that system again takes it out of the list.
#include "fuzz.h"

#include <algorithm>

#include "editors/radiosys.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(radio_system_library) {
    const std::string path = fuzz::WriteInput(data, size, "Radiosys07.dat");
    std::vector<std::string> lines;
    std::string message;
    if (!ReadRadioSysLines(path, lines, message)) {
        fuzz::Check(!message.empty(), "an unreadable library without a message");
        return;
    }
    (void)RadioSysNames(lines);
    const std::string before = fuzz::ReadWhole(path);
    const RadioSysLines record = {"Sistema Novo", "10", "1", "2", "3\tomni.ant", "20\t0.1"};
    const RadioSysChange inserted = InsertRadioSys(path, record, message);
    if (inserted != RadioSysChange::Written) {
        fuzz::Check(fuzz::ReadWhole(path) == before, "a refused insert changed the library");
        fuzz::Check(!message.empty() || inserted == RadioSysChange::Unchanged, "a refused insert without a message");
        fuzz::Trace("insert refused: " + message);
        return;
    }
    std::vector<std::string> after;
    fuzz::Check(ReadRadioSysLines(path, after, message), "the library written is not read again");
    fuzz::Check(after.size() % 6 == 0, "a record off the six-line boundary");
    const std::vector<std::string> names = RadioSysNames(after);
    fuzz::Check(!names.empty() && names.back() == "Sistema Novo", "the new system is not the last record");
    const RadioSysChange removed = RemoveRadioSys(path, "sistema novo", message);
    fuzz::Check(removed == RadioSysChange::Written, "the new system cannot be removed");
    std::vector<std::string> left;
    fuzz::Check(ReadRadioSysLines(path, left, message), "the library is not read after the remove");
    const std::vector<std::string> namesLeft = RadioSysNames(left);
    fuzz::Check(std::find(namesLeft.begin(), namesLeft.end(), "Sistema Novo") == namesLeft.end(),
                "the removed system is still listed");
    fuzz::Check(left.size() % 6 == 0, "a record off the six-line boundary after the remove");
}
