// The web map endpoints file Map_Link.txt of the program folder, read as the start-up reads it.
// The OpenStreetMap tile host is never left empty.
#include "fuzz.h"

#include "core/paths.h"
#include "core/startsettings.h"
#include "vnwbra/startup.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(map_links) {
    const std::string path = fuzz::WriteInput(data, size, "Map_Link.txt");
    const std::string osm = OpenStreetMapHost, ve = VirtualEarthUrl, google = GoogleMapUrl;
    OpenStreetMapHost = kBuiltInOpenStreetMapHost;
    ApplyMapLinks(ReadWholeFile(path));
    fuzz::Check(!OpenStreetMapHost.empty(), "the tile host is empty");
    OpenStreetMapHost = osm;
    VirtualEarthUrl = ve;
    GoogleMapUrl = google;
}
