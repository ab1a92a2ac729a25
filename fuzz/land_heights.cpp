// The land-cover heights file (setting LandHeightFile, landheight.dat): clutter height and
// density per class and the four land-cover constants, read as the start-up reads it, then handed
// to the Longley-Rice entry as a link over land cover does. The constants end within their
// limits, and the model's call keeps its checks with whatever the file gave.
#include "longley_rice.h"

#include "link/propagation.h"
#include "terrain/landcover.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(land_heights) {
    const std::string saved = LandHeightPath;
    LandHeightPath = fuzz::WriteInput(data, size, "landheight.dat");
    GetClutterHeight(-2);
    for (double v : {LandCoverM, LandCoverX, LandCoverY})
        fuzz::Check(v >= 0 && v <= 5, "a land-cover constant outside 0..5");
    // A 5 km link at 450 MHz over every class in turn.
    PropagationRecord r;
    r.Frequency = 450;
    r.Refractivity = 301;
    r.Permittivity = 15;
    r.Conductivity = 0.005;
    r.Polarization = 1;
    r.Climate = 5;
    r.StatMode = 1;
    r.HeightA = 30;
    r.HeightB = 10;
    r.TimePct = r.LocationPct = r.SituationPct = 50;
    r.LandCoverK = LandCoverK;
    r.LandCoverM = LandCoverM;
    r.LandCoverX = LandCoverX;
    r.LandCoverY = LandCoverY;
    const auto block = PackPropagation(r);
    fuzz::LongleyRiceCall c;
    std::copy(block.begin(), block.end(), c.record.begin());
    std::copy(ClutterHeight.begin(), ClutterHeight.end(), c.clutterHeight.begin());
    std::copy(ClutterDensity.begin(), ClutterDensity.end(), c.clutterDensity.begin());
    c.profile[1] = 50;
    c.profile[2] = 100;
    for (int i = 0; i <= 50; ++i) {
        c.profile[3 + i] = 200 + (i % 7) * 3;
        c.landCover[3 + i] = static_cast<uint8_t>(i % 16);
    }
    fuzz::RunLongleyRice(c);
    LandHeightPath = saved;
    GetClutterHeight(-2);
}
