// The TIFF read-back that proves a GeoTIFF copy before it replaces the old one: whatever the bytes,
// it reads no more than the file holds, and a copy it takes is a TIFF of its size with its keys.
#include "fuzz.h"

#include "pictures/picsave.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(tiff_facts) {
    const std::string path = fuzz::WriteInput(data, size, "cópia_geo.tif");
    const TiffFacts facts = ReadTiffFacts(path);
    fuzz::Trace("problem: " + facts.problem);
    if (!facts.problem.empty()) {
        fuzz::Check(!facts.geoKeys, "a refused TIFF says it has GeoTIFF keys");
        fuzz::Check(!GeoTiffCopyProblem(path, facts.width, facts.height).empty(), "a refused TIFF is taken as a copy");
        return;
    }
    fuzz::Check(facts.width >= 1 && facts.height >= 1, "a TIFF read whole has a size");
    fuzz::Check(GeoTiffCopyProblem(path, facts.width, facts.height).empty() == facts.geoKeys,
                "a whole TIFF of the right size is taken as a copy exactly when it has its keys");
    fuzz::Check(!GeoTiffCopyProblem(path, facts.width == 1 ? 2 : facts.width - 1, facts.height).empty(), "a copy of another size is refused");
}
