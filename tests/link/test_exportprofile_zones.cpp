// The Fresnel zones of the profile KML: the 0.6 F1 line under the ray, and the 1.0 F1, F2 and F3
// polygons that run factor x r above the ray from A to B and come back factor x r below it from
// B to A, each point in turn, so that the ring closes where it started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/startsettings.h"
#include "link/dbprofile.h"
#include "link/exportprofile.h"
#include "link/linkbudget.h"
#include "link/linkdetails.h"
#include "link/propagation.h"
#include "linkfixture.h"
#include "network/netkml.h"
#include "terrain/landcover.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

int32_t FlatLossLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    PropagationRecord r = UnpackPropagation(rec);
    const int n = static_cast<int>(profile[1]);
    for (int i = 0; i <= n; ++i) pathLoss[3 + i] = 90;
    r.Loss = 90;
    r.LineOfSight = 1;
    const auto b = PackPropagation(r);
    std::copy(b.begin(), b.end(), rec);
    return 0;
}

// The coordinate texts of the placemark named name.
std::vector<std::string> Coordinates(const std::string& kml, const std::string& name) {
    std::vector<std::string> out;
    const size_t at = kml.find("<name>" + name + "</name>");
    if (at == std::string::npos) return out;
    const size_t from = kml.find("<coordinates>", at) + 13;
    const size_t to = kml.find("</coordinates>", from);
    std::istringstream lines(kml.substr(from, to - from));
    for (std::string line; std::getline(lines, line);) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

}  // namespace

TEST(ExportProfileZones, PolygonsComeBackBelowTheRayInReverseOrder) {
    DefaultLinkSettings();
    SetLRnewOverride(&FlatLossLRnew);
    SetDeclinationSource([](double, double, double) { return 1000.0; });
    MakeMap(201, 20, [](int x, int) { return 100 + x % 5; }, [](int, int) { return 2; });
    TwoUnitNetwork(450);
    PlaceUnit(1, 40, 100);
    PlaceUnit(2, 160, 100);
    ExportRecords = 0;
    LandcoverOn = false;
    PictureBox box;
    box.resize(685, 193);
    ComputeLinkDetails(box, 1, 2, 1);
    std::ostringstream out;
    ASSERT_TRUE(ExportProfile(out, true, 1, 2, 1, "Enlace"));
    const std::string kml = out.str();
    const std::vector<ProfilePointRecord>& pts = ProfilePoints;
    ASSERT_GE(pts.size(), 10u);
    const size_t n = pts.size();
    auto at = [&pts](size_t i, double alt) { return KmlCoordText(pts[i].Lon, pts[i].Lat, alt); };
    // Somewhere along the path the zone has a radius, so above and below differ.
    ASSERT_GT(pts[n / 2].FresnelRadius, 1.0);

    const std::vector<std::string> open = Coordinates(kml, "0.6F1");
    ASSERT_EQ(open.size(), n);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(open[i], at(i, pts[i].RayAltitude - 0.6 * pts[i].FresnelRadius)) << i;

    struct Zone {
        const char* name;
        double factor;
    };
    for (const Zone& z : {Zone{"1.0F1", 1}, Zone{"1.0F2", std::sqrt(2.0)}, Zone{"1.0F3", std::sqrt(3.0)}}) {
        SCOPED_TRACE(z.name);
        const std::vector<std::string> ring = Coordinates(kml, z.name);
        ASSERT_EQ(ring.size(), 2 * n);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(ring[i], at(i, pts[i].RayAltitude + z.factor * pts[i].FresnelRadius)) << "above, point " << i;
            const size_t back = n - 1 - i;
            EXPECT_EQ(ring[n + i], at(back, pts[back].RayAltitude - z.factor * pts[back].FresnelRadius))
                << "below, point " << back;
        }
    }
    SetDeclinationSource(nullptr);
    SetLRnewOverride(nullptr);
    DefaultLinkSettings();
}
