#pragma once
// The working copy the network properties window edits: the network tables and the three
// network-wide values of its style page. Handlers write into the copy; OK installs it into the
// open network, Cancel drops it. Also the style-page arithmetic of OK.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "network/nettables.h"

namespace vantrel {

// What the network properties window edits, copied from the open network at load.
struct NetEdit {
    NetworkTables Tables;                 // Units is read (names, enabled bit), never installed
    std::array<uint8_t, 3> NetStyle{};    // link colour classes
    int32_t TwoRayMode = 0;               // 0 normal, 1 interference, 2 not used
    bool SlaveAimsAtMaster = false;       // star networks: slaves aim at the master
};

// A copy of the open network's tables, NetStyle, TwoRayMode and SlaveAimsAtMaster.
NetEdit TakeNetEdit();
// Installs the copy's networks, NetUrbanTree, the five (network, unit) tables, systems,
// SystemLossPerM, SystemAntenna, NetStyle, TwoRayMode and SlaveAimsAtMaster into the open network;
// Units and every other table stay as they are (live sources may have moved units meanwhile).
// Returns true when anything of the network (all but SlaveAimsAtMaster) differed.
bool InstallNetEdit(const NetEdit& edit);

// One network with its per-unit values, the copy buffer of "Copiar rede" / "Colar rede".
struct NetSlot {
    NetRecord Net;
    double UrbanTree = 0;
    std::vector<uint8_t> Role;       // index unit - 1
    std::vector<int16_t> System;
    std::vector<float> AntHeight;
    std::vector<int16_t> AntAzt;
    std::vector<int16_t> AntElv;
};
// Network net of tables with its per-unit values; nothing when net lies outside the table.
std::optional<NetSlot> CopyNetSlot(const NetworkTables& tables, int net);
// Sets network net of tables from the slot (units beyond the slot's are left); false outside.
bool PasteNetSlot(NetworkTables& tables, int net, const NetSlot& slot);

// The style page as OK reads it.
struct NetStylePage {
    std::optional<double> yellowDb;  // Text18(1), margin in dB; empty when the text is no number
    std::optional<double> greenDb;   // Text18(2)
    bool red = false, yellow = false, green = false;  // Check3(1), Check3(2), Check3(3)
    bool darkBackground = false;     // Check4
};
// The NetStyle bytes OK stores from the page, starting from the bytes before OK: byte 2 is
// cleared; byte 1 = green + 50 and byte 0 = min(byte 1, yellow + 50), each limited to 1..99 and
// rounded halves to even (a box that is no number keeps its byte); then the shown bits (bit 7
// of bytes 0, 1, 2 for red, yellow, green) and the dark background (bit 0 of byte 2) are set.
std::array<uint8_t, 3> StyleFromPage(const std::array<uint8_t, 3>& before, const NetStylePage& page);
// TwoRayMode from the propagation frame: 2 when the two-ray box is unchecked, else 1 for
// "Interferência", 0 for "Normal".
int32_t TwoRayFromPage(bool twoRayChecked, bool interference);

}  // namespace vantrel
