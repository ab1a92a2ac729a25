// The binary network reader (.net, and the .map header it recognises), opened by path as the
// Open command does. A file that reads is saved again and the copy reads back into the same network.
#include "fuzz.h"

#include "network/netfile.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(net_file) {
    const std::string path = fuzz::WriteInput(data, size, "input.net");
    std::vector<std::string> pictures;
    if (!ReadBinaryNetwork(path, pictures)) return;
    // Compared as saved bytes, so that a value without equality (a NaN field) compares as itself.
    const std::string first = fuzz::PrivateFolder() + "/resaved.net", second = fuzz::PrivateFolder() + "/again.net";
    if (!WriteBinaryNetwork(first)) return;  // a network the writer refuses (a text too long)
    std::vector<std::string> again;
    fuzz::Check(ReadBinaryNetwork(first, again), "a saved network reads back");
    fuzz::Check(WriteBinaryNetwork(second), "a network read back saves again");
    fuzz::Check(fuzz::ReadWhole(first) == fuzz::ReadWhole(second), "a saved network reads back equal");
}
