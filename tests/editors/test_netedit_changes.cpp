// The network window's OK marks the network changed when its copy differs from the open network
// in a single cell of any table it installs, one case per table; an untouched copy changes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "editors/netedit.h"
#include "network/nettables.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

void TwoNetsThreeUnits() {
    InitNetTables(2, 3, 2);
    NetRole(1, 1) = 0x80;
    NetRole(1, 2) = 0x81;
    NetSystem(1, 2) = 2;
    NetAntHeight(1, 2) = 12.5f;
    NetAntAzt(1, 2) = 900;
    NetAntElv(1, 2) = -15;
    NetUrbanTree[1] = 10;
    SystemLossPerM[2] = 0.05f;
    SystemAntenna[2] = "yagi.ant";
    NetStyle = {175, 181, 129};
    TwoRayMode = 0;
}

}  // namespace

TEST(NetEditChanges, OneCellOfAnyInstalledTableMarksTheNetworkChanged) {
    struct Case {
        const char* what;
        std::function<void(NetEdit&)> edit;
    };
    const Case cases[] = {
        {"NetAntAzt", [](NetEdit& e) { e.Tables.NetAntAzt(1, 2) = 901; }},
        {"NetAntElv", [](NetEdit& e) { e.Tables.NetAntElv(2, 3) = 5; }},
        {"NetAntHeight", [](NetEdit& e) { e.Tables.NetAntHeight(1, 2) = 12.75f; }},
        {"NetSystem", [](NetEdit& e) { e.Tables.NetSystem(2, 1) = 2; }},
        {"NetUrbanTree", [](NetEdit& e) { e.Tables.NetUrbanTree[2] = 0.5; }},
        {"SystemLossPerM", [](NetEdit& e) { e.Tables.SystemLossPerM[1] = 0.01f; }},
        {"SystemAntenna", [](NetEdit& e) { e.Tables.SystemAntenna[2] = "yagi2.ant"; }},
        {"NetStyle", [](NetEdit& e) { e.NetStyle[2] = 128; }},
        {"TwoRayMode", [](NetEdit& e) { e.TwoRayMode = 1; }},
        {"NetRole", [](NetEdit& e) { e.Tables.NetRole(2, 3) = 0x80; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoNetsThreeUnits();
        NetEdit e = TakeNetEdit();
        c.edit(e);
        EXPECT_TRUE(InstallNetEdit(e));
        // Installed: the same copy again changes nothing.
        EXPECT_FALSE(InstallNetEdit(e));
    }
}

TEST(NetEditChanges, AnUntouchedCopyChangesNothing) {
    TwoNetsThreeUnits();
    const NetworkTables before = TheNetwork.Tables;
    NetEdit e = TakeNetEdit();
    e.SlaveAimsAtMaster = !e.SlaveAimsAtMaster;  // not part of the network file
    EXPECT_FALSE(InstallNetEdit(e));
    EXPECT_EQ(TheNetwork.Tables, before);
}
