// A labels file (.dat) drawn onto a map picture as the object overlays draw it, committed as the
// overlay of a new map picture commits it when the first input byte is odd; the rest is the file.
#include "pictures.h"

#include "pictures/objects.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(labels_file) {
    if (size < 1) return;
    const std::string path = fuzz::WriteInput(data + 1, size - 1, "rotulos.dat");
    fuzz::MapPicture pic;
    BusyState = 1;
    int committed = 0;
    DrawLabelsFile(pic.box, pic.geo, static_cast<int16_t>(data[0] & 1), path, [&committed] { ++committed; });
    BusyState = 0;
}
