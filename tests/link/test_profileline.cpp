// The profile builder's one pass over the grid against GridElevation sample by sample: the same
// profile, land-cover classes and extremes bit for bit on random paths over the sample map (land
// cover off and on), along its edges, off it, over no-data cells and at 2, 3 and 2000 intervals,
// in each width of the pass the processor has.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "core/oldsem.h"
#include "core/paths.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "terrain/mapfile.h"
#include "testpaths.h"

using namespace vantrel;

namespace {

// The profile as GridElevation gives it one sample at a time, with the extremes the builder reports.
struct SampledProfile {
    std::vector<double> elev;
    std::vector<uint8_t> cls;
    float lo = 9999, hi = -1000;
};
SampledProfile SampleOneByOne(float xA, float yA, float xB, float yB, int n) {
    SampledProfile p;
    const float stepX = (xB - xA) / n, stepY = (yB - yA) / n;
    for (int i = 0; i <= n; ++i) {
        float h;
        uint8_t c;
        GridElevation(xA + i * stepX, yA + i * stepY, h, c);
        p.elev.push_back(h);
        p.cls.push_back(c);
        if (h < p.lo) p.lo = h;
        const float hc = h + GetClutterHeight(c);
        if (hc > p.hi) p.hi = hc;
    }
    return p;
}

void ToGrid(float lon, float lat, float& x, float& y) {
    const float sx = static_cast<float>(ElevGrid.UBoundX()) / (MapCorners.lon2 - MapCorners.lon1);
    const float sy = static_cast<float>(ElevGrid.UBoundY()) / (MapCorners.lat2 - MapCorners.lat3);
    float dx = lon - MapCorners.lon1;
    if (dx > 180) dx -= 360;
    if (dx < -180) dx += 360;
    x = dx * sx;
    y = (lat - MapCorners.lat3) * sy;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Builds the profile from grid position A to B, taking 16, 8, 4 and 1 samples at a time (those
// this processor has), and compares it with the one-by-one samples.
void ExpectSameProfile(float lonA, float latA, float lonB, float latB, const char* what) {
    struct Widest {
        ~Widest() { UseGridLineLanes(16); }
    } widest;
    for (int lanes : {16, 8, 4, 1}) {
        if (UseGridLineLanes(lanes) != lanes) continue;
        PropagationBuffers buf;
        PropagationContext ctx = buf.Context();
        ProfileStats st;
        const int n = BuildPathProfile(ctx, lonA, latA, lonB, latB, &st);
        if (n < 2) return;
        float xA, yA, xB, yB;
        ToGrid(lonA, latA, xA, yA);
        ToGrid(lonB, latB, xB, yB);
        const SampledProfile ref = SampleOneByOne(xA, yA, xB, yB, n);
        for (int i = 0; i <= n; ++i) {
            ASSERT_TRUE(SameBits(buf.PathProfile[3 + i], ref.elev[i]))
                << what << ", " << lanes << " at a time, sample " << i << " of " << n << ": " << buf.PathProfile[3 + i]
                << " against " << ref.elev[i];
            ASSERT_EQ(buf.PathLandCover[3 + i], ref.cls[i]) << what << ", " << lanes << " at a time, sample " << i;
        }
        EXPECT_EQ(st.elevMin, ref.lo) << what;
        EXPECT_EQ(st.elevMax, ref.hi) << what;
        for (size_t k = 4 + n; k < kPathArraySize; ++k) ASSERT_EQ(buf.PathProfile[k], 0) << what;
    }
}

struct SampleMap {
    bool ok = false;
    SampleMap() {
        const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
        SetProgramFolder(bin);
        ok = OpenMapFile(bin + "samples/sample.map");
        if (ok) ComputeMapCorners(MapHeader);
    }
    ~SampleMap() {
        LandcoverOn = false;
        LandGrid.Resize(1, 1);
        SetProgramFolder("");
    }
};

// Random paths over the map and a margin around it, some with an end off the map.
void RandomPaths(uint32_t seed, int count, const char* what) {
    std::mt19937 rng(seed);
    const float lon0 = MapCorners.lon1, lon1 = MapCorners.lon2, lat0 = MapCorners.lat3, lat1 = MapCorners.lat1;
    std::uniform_real_distribution<float> u(-0.05f, 1.05f);
    for (int k = 0; k < count; ++k) {
        const float a = u(rng), b = u(rng), c = u(rng), d = u(rng);
        ExpectSameProfile(lon0 + a * (lon1 - lon0), lat0 + b * (lat1 - lat0), lon0 + c * (lon1 - lon0),
                          lat0 + d * (lat1 - lat0), what);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace

TEST(ProfileLine, RoundingWithoutDivisionIsTheRoundOfAltitudes) {
    // The map line's tenths over the int16 range, the database readers' hundredths over what a
    // bilinear mean of 16-bit posts can be: every step, and the floats either side of each and of
    // the halves between.
    const struct {
        float (*round)(float);
        int decimals, steps;
        double scale;
    } cases[] = {{&RoundElevationTenth, 1, 330000, 10.0}, {&RoundElevationHundredth, 2, 2100000, 100.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decimals);
        for (int k = -c.steps; k <= c.steps; ++k) {
            for (double v : {k / c.scale, (k + 0.5) / c.scale}) {
                const float f = static_cast<float>(v);
                for (float e : {f, std::nextafter(f, -1e9f), std::nextafter(f, 1e9f)}) {
                    const float want = static_cast<float>(Round(static_cast<double>(e), c.decimals));
                    ASSERT_EQ(c.round(e), want) << e;
                }
            }
        }
        for (float e : {1e9f, -1e9f, 3.4e38f, 1e6f, 0.0f, -0.0f})
            EXPECT_EQ(c.round(e), static_cast<float>(Round(static_cast<double>(e), c.decimals))) << e;
    }
}

TEST(ProfileLine, SampleMapPathsAsGridElevation) {
    SampleMap map;
    ASSERT_TRUE(map.ok);
    ASSERT_GT(ElevGrid.UBoundX(), 10);
    RandomPaths(112, 400, "land cover off");
    // Land cover on: a class grid of the map's rows, one column short so that the last column reads none.
    LandGrid.Resize(ElevGrid.Width() - 1, ElevGrid.Height());
    std::mt19937 rng(7);
    for (size_t i = 0; i < LandGrid.Size(); ++i) LandGrid.Data()[i] = static_cast<uint8_t>(rng() % 17);
    LandcoverOn = true;
    RandomPaths(113, 400, "land cover on");
}

TEST(ProfileLine, EdgesNoDataAndLengthsAsGridElevation) {
    SampleMap map;
    ASSERT_TRUE(map.ok);
    // No-data cells in a block of the grid.
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 25; ++x) ElevGrid.At(x, y) = MapNoData;
    const float w = MapCorners.lon1, e = MapCorners.lon2, s = MapCorners.lat3, n = MapCorners.lat1;
    const float dLon = (e - w) / ElevGrid.UBoundX(), dLat = (n - s) / ElevGrid.UBoundY();
    const struct {
        float lonA, latA, lonB, latB;
        const char* what;
    } cases[] = {
        {w, s, e, s, "south edge"},
        {w, n, e, n, "north edge"},
        {e, s, e, n, "east edge"},
        {w, s, w, n, "west edge"},
        {w, s, e, n, "diagonal"},
        {w + 2 * dLon, s + dLat, w + 30 * dLon, s + 20 * dLat, "through no data"},
        {w, s, w + 2 * dLon, s, "2 intervals"},
        {w, s, w + 3 * dLon, s, "3 intervals"},
        {w + 0.5f * dLon, s + 0.3f * dLat, e - 0.2f * dLon, n - 0.7f * dLat, "inside"},
        {w - dLon, s, e, n, "off the map"},
    };
    for (const auto& c : cases) ExpectSameProfile(c.lonA, c.latA, c.lonB, c.latB, c.what);
}

TEST(ProfileLine, LargeGridLongProfiles) {
    SampleMap map;
    ASSERT_TRUE(map.ok);
    // A 3000 x 2000 grid of rough terrain under the sample map's corners: profiles up to the cap.
    ElevGrid.Resize(3000, 2000);
    std::mt19937 rng(5);
    for (size_t i = 0; i < ElevGrid.Size(); ++i) ElevGrid.Data()[i] = static_cast<int16_t>(rng() % 3000 - 100);
    RandomPaths(114, 60, "3000 x 2000");
    ExpectSameProfile(MapCorners.lon1, MapCorners.lat3, MapCorners.lon2, MapCorners.lat1, "corner to corner");
}

TEST(ProfileLine, ReusedBufferEqualsAFreshOne) {
    SampleMap map;
    ASSERT_TRUE(map.ok);
    LandGrid.Resize(ElevGrid.Width(), ElevGrid.Height());
    for (size_t i = 0; i < LandGrid.Size(); ++i) LandGrid.Data()[i] = static_cast<uint8_t>(i % 15);
    LandcoverOn = true;
    PropagationBuffers kept;
    PropagationContext keptCtx = kept.Context();
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-0.1f, 1.1f);
    const float lon0 = MapCorners.lon1, lon1 = MapCorners.lon2, lat0 = MapCorners.lat3, lat1 = MapCorners.lat1;
    for (int k = 0; k < 300; ++k) {
        // Long and short profiles and ones off the map, one after another in the kept buffer; the
        // ends written over as the link evaluation does.
        const float a = u(rng), b = u(rng), c = k % 3 == 0 ? a + 0.01f : u(rng), d = u(rng);
        const float lonA = lon0 + a * (lon1 - lon0), latA = lat0 + b * (lat1 - lat0);
        const float lonB = lon0 + c * (lon1 - lon0), latB = lat0 + d * (lat1 - lat0);
        const int n = BuildPathProfile(keptCtx, lonA, latA, lonB, latB);
        if (n > 0) kept.PathProfile[3 + n] = 1234.5;
        auto fresh = std::make_unique<PropagationBuffers>();
        PropagationContext freshCtx = fresh->Context();
        ASSERT_EQ(BuildPathProfile(freshCtx, lonA, latA, lonB, latB), n);
        if (n > 0) fresh->PathProfile[3 + n] = 1234.5;
        ASSERT_EQ(std::memcmp(kept.PathProfile.data(), fresh->PathProfile.data(), sizeof kept.PathProfile), 0) << k;
        ASSERT_EQ(std::memcmp(kept.PathLandCover.data(), fresh->PathLandCover.data(), sizeof kept.PathLandCover), 0)
            << k;
        ASSERT_EQ(kept.AzimuthAB, fresh->AzimuthAB);
    }
}
