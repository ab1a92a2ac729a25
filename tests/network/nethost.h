#pragma once
// A network host that records what the network model asks of the subsystems above it.
#include <string>
#include <vector>

#include "network/nettables.h"

namespace vantrel::test {

struct RecordingNetHost : NetworkHost {
    MainWindowGeometry geometry;
    std::vector<std::pair<int32_t, int32_t>> elevGrids;
    int landGridResets = 0;
    std::vector<NewMapParameters> mapParams;
    int defaults3d = 0;
    std::vector<int32_t> coverageDefaults;
    std::vector<int32_t> fillColours;
    std::vector<std::string> pictures;
    std::string landHeightPath;
    int clutterReloads = 0;

    MainWindowGeometry MainWindow() override { return geometry; }
    void ResetElevGrid(int32_t c, int32_t r) override { elevGrids.emplace_back(c, r); }
    void ResetLandGrid() override { ++landGridResets; }
    void SetNewMapParameters(const NewMapParameters& m) override { mapParams.push_back(m); }
    void Set3DDefaults() override { ++defaults3d; }
    void SetCoverageDefaults(int32_t c) override { coverageDefaults.push_back(c); }
    void SetCoverageFillColor(int32_t c) override { fillColours.push_back(c); }
    std::vector<std::string> OpenPictureFiles() override { return pictures; }
    std::string LandHeightPath() override { return landHeightPath; }
    void UseLandHeightPath(const std::string& p) override {
        landHeightPath = p;
        ++clutterReloads;
    }
};

// Installs a fresh recording host for one test and removes it after.
struct ScopedNetHost {
    RecordingNetHost host;
    ScopedNetHost() { SetNetworkHost(&host); }
    ~ScopedNetHost() { SetNetworkHost(nullptr); }
};

}  // namespace vantrel::test
