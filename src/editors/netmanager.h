#pragma once
// What the network manager computes over the network tables: the associations it lists for a
// chosen network, unit or system, and the tables enlarged with every old element kept at its index.
#include <cstdint>
#include <string>
#include <vector>

#include "network/nettables.h"

namespace vantrel {

// The manager's views: by network, by unit, by system.
enum ManagerView : int { ByNetwork = 0, ByUnit = 1, BySystem = 2 };

// The two association lists of one chosen entry.
//  - by network (network k): list1 the member units, entry1 each one's system in k; list2 the
//    systems they use, entry2 their numbers;
//  - by unit (unit k): list1 the networks it belongs to, entry1 its system in each; list2 those
//    systems, entry2 their numbers;
//  - by system (system k): list1 the units using it in some network (each once), entry1 their
//    numbers; list2 those networks, entry2 their numbers; assoc[a][b] 1 where unit entry1[a] uses
//    system k in network entry2[b].
// Names are trimmed of blanks; every list follows table order.
struct ManagerLists {
    std::vector<std::string> list1, list2;
    std::vector<int16_t> entry1, entry2;
    std::vector<std::vector<uint8_t>> assoc;  // by system only
};

// The lists of entry k (1-based) of the view; empty lists for k outside its table. A member whose
// system number lies outside the system table adds no system.
ManagerLists BuildManagerLists(const NetworkTables& tables, ManagerView view, int k);
// True when entry a of list1 and entry b of list2 belong together (select each other).
bool ManagerAssociated(const ManagerLists& lists, ManagerView view, int a, int b);

// The tables enlarged to nets networks, units units and systems systems: new tables with their
// defaults (MakeNetTables), then every element of old written back at its own index, so numbers
// stored in the tables (systems in NetSystem, aimed-at units in NetAntAzt) stay valid. A count
// below the old one is raised to it: tables never shrink. Throws std::invalid_argument for a
// count outside 1..32767.
NetworkTables EnlargeNetTables(const NetworkTables& old, int nets, int units, int systems);

}  // namespace vantrel
