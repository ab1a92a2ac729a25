// The CSV network set, read by its main file as the Open command does. The input holds the set's
// files one after the other, separated by a line "--8<--": the main file, then the network, unit,
// system and network-data tables it includes. A set that does not read leaves the open network
// exactly as it was.
#include "fuzz.h"

#include <string_view>

#include "network/netcsv.h"
#include "network/nettables.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(net_csv) {
    const std::string folder = fuzz::FreshFolder("csv");
    static const char* const names[] = {"rede.csv", "rede_Network.csv", "rede_Unit.csv", "rede_System.csv",
                                        "rede_NetData.csv"};
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const char* name : names) {
        const size_t cut = rest.find("\n--8<--\n");
        const std::string_view part = rest.substr(0, cut);
        fuzz::WriteInput(reinterpret_cast<const uint8_t*>(part.data()), part.size(), std::string("csv/") + name);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 8);
    }
    InitNetTables(2, 3, 1);
    const NetworkData before = TheNetwork;
    std::vector<std::string> pictures;
    if (!ReadCsvNetwork(folder + "/rede.csv", pictures))
        fuzz::Check(TheNetwork == before, "a refused set changed the open network");
}
