// The georeference side file (.dat) of a picture, read as opening the picture reads it and applied
// to the picture's members. What reads saves as a side file that reads back equal.
#include "pictures.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(dat_side_file) {
    const std::string path = fuzz::WriteInput(data, size, "imagem.dat");
    SideFileValues v;
    if (!ReadDatSideFile(path, v)) return;
    fuzz::CheckSideFileRoundTrip(v, v.kind);
}
