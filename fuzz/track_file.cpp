// A track file (.plt) drawn onto a map picture as the object overlays draw it. The first input
// byte chooses a filled area (bit 0), point markers (bit 1) and the mask pen (bit 2: a name whose
// third character is "m"); the rest is the file.
#include "pictures.h"

#include "pictures/objects.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(track_file) {
    if (size < 1) return;
    const uint8_t how = data[0];
    const std::string path = fuzz::WriteInput(data + 1, size - 1, (how & 4) ? "L0mapa.plt" : "L0trilha.plt");
    fuzz::MapPicture pic;
    BusyState = 1;
    DrawTrackFile(pic.box, pic.geo, path, (how & 1) != 0, (how & 2) ? 1 : 0);
    BusyState = 0;
}
