#pragma once
// One table of the ways a transfer from a loopback server ends and the one cause text every
// download owner gives for each (the download engine, the merges, the updater, the SRTM and the
// land-cover extractions): the words of the served file's ".fault" (tests/internet/data/servers.py,
// "" for no file at all) and the cause, naming the host. Each owner's test serves its own file
// with these faults and drives the owner through the entry its window uses.
#include <string>
#include <vector>

namespace vantrel::test {

struct TransferEndCase {
    const char* what;
    const char* fault;  // the words of "F.fault"; "" serves no F (the server answers 404)
    const char* cause;  // UTF-8, the host being 127.0.0.1
    bool missing;       // the server said the file is not there
};

inline const std::vector<TransferEndCase>& TransferEndCases() {
    static const std::vector<TransferEndCase> cases = {
        {"no such file", "", "127.0.0.1 respondeu 404", true},
        {"gone", "410", "127.0.0.1 respondeu 410", true},
        {"limited", "429", "127.0.0.1 respondeu 429", false},
        {"unavailable", "503", "127.0.0.1 respondeu 503", false},
        {"cut", "cut", "127.0.0.1: transferência cortada antes do fim", false},
        {"hung up", "hangup", "nada recebido de 127.0.0.1", false},
    };
    return cases;
}

}  // namespace vantrel::test
