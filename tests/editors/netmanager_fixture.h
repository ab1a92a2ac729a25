#pragma once
// A small network for the network manager's tests: three networks, six units and four systems,
// every table holding values of its own, and memberships that exercise each view.
#include <string>

#include "network/nettables.h"

namespace vantrel::test {

// Three networks, six units, four systems, every table holding values of its own.
inline NetworkTables FilledTables() {
    NetworkTables t = MakeNetTables(3, 6, 4);
    for (int u = 1; u <= 6; ++u) {
        const size_t i = size_t(u);
        t.Units[i].Name = FixedWidthText("  Unidade " + std::to_string(u), UnitNameWidth);
        t.Units[i].Lon = -47.0f - u;
        t.Units[i].Lat = -22.0f + u;
        t.Units[i].Elev = 100.0f * u;
        t.Units[i].Flags = int16_t(u % 2);
        t.Units[i].ForeColor = 0x123456 + u;
        t.UnitIconByte[i] = uint8_t(10 + u);
        t.UnitText[i] = "descrição " + std::to_string(u);
        t.UnitCombFlags[i] = int16_t(u * 3);
        t.UnitCombAntAzt[i] = 12.5f * u;
        t.UnitCombAntElv[i] = -1.5f * u;
        t.UnitCombAnt[i] = "ant" + std::to_string(u) + ".ant";
    }
    for (int s = 1; s <= 4; ++s) {
        const size_t i = size_t(s);
        t.Systems[i].Name = FixedWidthText("Sistema UHF " + std::to_string(s), SystemNameWidth);
        t.Systems[i].TxPowerW = 5.0f * s;
        t.Systems[i].AntHeightM = 10.0f + s;
        t.SystemLossPerM[i] = 0.1f * s;
        t.SystemAntenna[i] = "yagi" + std::to_string(s) + ".ant";
    }
    for (int n = 1; n <= 3; ++n) {
        const size_t i = size_t(n);
        t.Nets[i].Name = FixedWidthText("Rede " + std::string(1, char('A' + n - 1)), NetNameWidth);
        t.Nets[i].MinFx = 400.0f + n;
        t.Nets[i].Flags = int16_t(n);
        t.NetUrbanTree[i] = 5.0 * n;
        for (int u = 1; u <= 6; ++u) {
            t.NetAntHeight(n, u) = float(n * 10 + u);
            t.NetAntAzt(n, u) = int16_t(u == 3 ? 10006 : n * 100 + u);
            t.NetAntElv(n, u) = int16_t(-n * u);
        }
    }
    // Memberships: unit 2 uses system 3 in all three networks; unit 1 system 1 in A; unit 4
    // system 3 in B and system 2 in C; unit 5 is a member of A with a system outside the table.
    auto member = [&](int n, int u, int s, int role) {
        t.NetRole(n, u) = uint8_t(0x80 | role);
        t.NetSystem(n, u) = int16_t(s);
    };
    member(1, 1, 1, 0);
    member(1, 2, 3, 1);
    member(2, 2, 3, 2);
    member(3, 2, 3, 0);
    member(2, 4, 3, 1);
    member(3, 4, 2, 1);
    member(1, 5, 9, 0);
    t.NetRole(2, 6) = 2;  // a role without membership
    t.NetSystem(2, 6) = 4;
    return t;
}

}  // namespace vantrel::test
