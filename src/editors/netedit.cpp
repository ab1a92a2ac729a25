// The network properties window's working copy, its install, the copy buffer of one network and
// the style-page arithmetic of OK.
#include "editors/netedit.h"

#include <algorithm>
#include <cmath>

#include "core/oldsem.h"
#include "core/startsettings.h"

namespace vantrel {

// Everything is copied by value, so edits to the result leave the open network alone until
// InstallNetEdit. SlaveAimsAtMaster is a global outside TheNetwork and has to be carried
// separately.
NetEdit TakeNetEdit() {
    NetEdit e;
    e.Tables = TheNetwork.Tables;
    e.NetStyle = TheNetwork.NetStyle;
    e.TwoRayMode = TheNetwork.TwoRayMode;
    e.SlaveAimsAtMaster = SlaveAimsAtMaster;
    return e;
}

// Installs only the tables of nets and systems, the styles and the two modes; whatever else
// edit.Tables holds, such as the units, is not written back.
bool InstallNetEdit(const NetEdit& edit) {
    NetworkTables& t = TheNetwork.Tables;
    const NetworkTables& c = edit.Tables;
    // Must be worked out before the assignments, after which both sides would be equal.
    // SlaveAimsAtMaster is installed but does not count as a change.
    const bool changed = t.Nets != c.Nets || t.NetUrbanTree != c.NetUrbanTree || t.NetRole != c.NetRole ||
                         t.NetSystem != c.NetSystem || t.NetAntHeight != c.NetAntHeight ||
                         t.NetAntAzt != c.NetAntAzt || t.NetAntElv != c.NetAntElv || t.Systems != c.Systems ||
                         t.SystemLossPerM != c.SystemLossPerM || t.SystemAntenna != c.SystemAntenna ||
                         TheNetwork.NetStyle != edit.NetStyle || TheNetwork.TwoRayMode != edit.TwoRayMode;
    t.Nets = c.Nets;
    t.NetUrbanTree = c.NetUrbanTree;
    t.NetRole = c.NetRole;
    t.NetSystem = c.NetSystem;
    t.NetAntHeight = c.NetAntHeight;
    t.NetAntAzt = c.NetAntAzt;
    t.NetAntElv = c.NetAntElv;
    t.Systems = c.Systems;
    t.SystemLossPerM = c.SystemLossPerM;
    t.SystemAntenna = c.SystemAntenna;
    TheNetwork.NetStyle = edit.NetStyle;
    TheNetwork.TwoRayMode = edit.TwoRayMode;
    SlaveAimsAtMaster = edit.SlaveAimsAtMaster;
    return changed;
}

std::optional<NetSlot> CopyNetSlot(const NetworkTables& tables, int net) {
    // Nets count from 1, so 0 is refused like a number past the last net.
    if (net < 1 || net > tables.NetCount()) return std::nullopt;
    NetSlot s;
    s.Net = tables.Nets[size_t(net)];
    if (size_t(net) < tables.NetUrbanTree.size()) s.UrbanTree = tables.NetUrbanTree[size_t(net)];
    const int units = tables.NetRole.InRange(net, 1) ? tables.NetRole.Units() : 0;
    for (int u = 1; u <= units; ++u) {
        s.Role.push_back(tables.NetRole(net, u));
        // A table that does not reach this unit supplies a default instead of being skipped. This
        // keeps the five lists equally long, which PasteNetSlot relies on when it indexes all of
        // them by the size of Role.
        s.System.push_back(tables.NetSystem.InRange(net, u) ? tables.NetSystem(net, u) : int16_t(1));
        s.AntHeight.push_back(tables.NetAntHeight.InRange(net, u) ? tables.NetAntHeight(net, u) : 0.0f);
        s.AntAzt.push_back(tables.NetAntAzt.InRange(net, u) ? tables.NetAntAzt(net, u) : int16_t(0));
        s.AntElv.push_back(tables.NetAntElv.InRange(net, u) ? tables.NetAntElv(net, u) : int16_t(0));
    }
    return s;
}

// The slot may come from a network with another number of units. Five stored units pasted into a
// table of three fill units 1 to 3 and the rest is dropped; three pasted into five leave units 4
// and 5 as they were. A net out of range changes nothing.
bool PasteNetSlot(NetworkTables& tables, int net, const NetSlot& slot) {
    if (net < 1 || net > tables.NetCount()) return false;
    tables.Nets[size_t(net)] = slot.Net;
    if (size_t(net) < tables.NetUrbanTree.size()) tables.NetUrbanTree[size_t(net)] = slot.UrbanTree;
    for (size_t i = 0; i < slot.Role.size(); ++i) {
        const int u = int(i) + 1;
        if (tables.NetRole.InRange(net, u)) tables.NetRole(net, u) = slot.Role[i];
        if (tables.NetSystem.InRange(net, u)) tables.NetSystem(net, u) = slot.System[i];
        if (tables.NetAntHeight.InRange(net, u)) tables.NetAntHeight(net, u) = slot.AntHeight[i];
        if (tables.NetAntAzt.InRange(net, u)) tables.NetAntAzt(net, u) = slot.AntAzt[i];
        if (tables.NetAntElv.InRange(net, u)) tables.NetAntElv(net, u) = slot.AntElv[i];
    }
    return true;
}

namespace {
// A threshold margin in dB as its status byte: margin + 50 limited to 1..99, halves to even.
uint8_t ThresholdByte(double marginDb) {
    // Limiting comes before the cast, so no margin can overflow the byte: 10 dB gives 60, 2.5 dB
    // gives 52 and -60 dB gives 1. The top value of 99 leaves bit 7 free for the flags of
    // StyleFromPage.
    return uint8_t(RoundHalfEven(std::clamp(marginDb + 50, 1.0, 99.0)));
}
}  // namespace

std::array<uint8_t, 3> StyleFromPage(const std::array<uint8_t, 3>& before, const NetStylePage& page) {
    std::array<uint8_t, 3> s = before;
    // This byte holds flags only and is built afresh, whereas the other two keep their earlier
    // value when the page gives no usable margin.
    s[2] = 0;
    if (page.greenDb && std::isfinite(*page.greenDb)) s[1] = ThresholdByte(*page.greenDb);
    // The green byte must be set first, since it caps the yellow one: green 10 dB and yellow 20 dB
    // give 60 and 70, and yellow is stored as 60.
    if (page.yellowDb && std::isfinite(*page.yellowDb)) s[0] = std::min(s[1], ThresholdByte(*page.yellowDb));
    // The flags go in after the cap, because a set bit 7 would upset the comparison. A margin byte
    // of 60 with its flag becomes 188.
    if (page.red) s[0] |= 0x80;
    if (page.yellow) s[1] |= 0x80;
    if (page.green) s[2] |= 0x80;
    if (page.darkBackground) s[2] |= 0x01;
    return s;
}

int32_t TwoRayFromPage(bool twoRayChecked, bool interference) {
    // With two-ray off the interference choice has no effect.
    if (!twoRayChecked) return 2;
    return interference ? 1 : 0;
}

}  // namespace vantrel
