// The CSV network set, read by its main file as the Open command does. The input holds the set's
// files one after the other, separated by a line "--8<--": the main file, then the network, unit,
// system and network-data tables it includes. A set that does not read leaves the open network
// exactly as it was.
#include "fuzz.h"

#include "network/netcsv.h"
#include "network/nettables.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(net_csv) {
    const std::string folder = fuzz::FreshFolder("csv");
    fuzz::WriteParts(data, size, {"csv/rede.csv", "csv/rede_Network.csv", "csv/rede_Unit.csv", "csv/rede_System.csv",
                                  "csv/rede_NetData.csv"});
    InitNetTables(2, 3, 1);
    const NetworkData before = TheNetwork;
    std::vector<std::string> pictures;
    if (!ReadCsvNetwork(folder + "/rede.csv", pictures))
        fuzz::Check(TheNetwork == before, "a refused set changed the open network");
}
