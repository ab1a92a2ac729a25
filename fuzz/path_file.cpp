// A path file of the path viewer read into the profile, then turned end for end twice
// ("Inverter"). Invariant: two inversions give the profile back (its first distance included, the
// distances to their rounding), the ends' names and heights too.
#include <algorithm>
#include <cmath>

#include "fuzz.h"
#include "pathviewer/pathprofile.h"

using namespace vantrel;
using namespace vantrel::pathview;

VANTREL_FUZZ_TARGET(path_file) {
    const std::string path = fuzz::WriteInput(data, size, "perfil.txt");
    ResetPathProfile();
    const PathFileRead read = ReadPathFile(path);
    fuzz::Trace("counter " + std::to_string(read.counter) + ", points " + std::to_string(CountPathPoints()));
    const int n = CountPathPoints();
    fuzz::Check(n >= 1 && n <= kPathPoints, "the point count lies within the profile");
    const auto dist = ProfileDist, alt = ProfileAlt;
    const auto cls = ProfileClass;
    const auto clutter = ProfileClutter;
    const auto names = EndName;
    const auto heights = EndHeight;
    ReversePathProfile();
    ReversePathProfile();
    fuzz::Check(EndName == names, "two inversions give the names back");
    fuzz::Check(std::equal(heights.begin(), heights.end(), EndHeight.begin(),
                           [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }),
                "two inversions give the heights back");
    // A profile's distances run up from its left end; a file whose distances do not (the reader
    // takes them as they come) has no end for end to turn.
    bool ascending = dist[0] >= 0;
    for (int i = 1; i < n; ++i) ascending = ascending && dist[static_cast<size_t>(i)] > dist[static_cast<size_t>(i - 1)];
    const double span = std::fabs(static_cast<double>(dist[0])) + std::fabs(static_cast<double>(dist[n - 1]));
    if (!ascending || !std::isfinite(span) || span > 1e30) return;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        fuzz::Check(ProfileAlt[k] == alt[k] || (std::isnan(ProfileAlt[k]) && std::isnan(alt[k])),
                    "two inversions give the altitudes back");
        fuzz::Check(ProfileClass[k] == cls[k], "two inversions give the land cover back");
        fuzz::Check(ProfileClutter[k] == clutter[k] || (std::isnan(ProfileClutter[k]) && std::isnan(clutter[k])),
                    "two inversions give the clutter back");
        if (!std::isfinite(dist[k])) continue;
        const double slack = 4 * (span + std::fabs(static_cast<double>(dist[k]))) * 1.2e-7;
        fuzz::Check(std::fabs(static_cast<double>(ProfileDist[k]) - dist[k]) <= slack,
                    "two inversions give the distances back");
    }
}
