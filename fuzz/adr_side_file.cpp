// The ADRG calibration side file (.adr) of a picture, read as opening a picture without a ".dat"
// file reads it (a four-corner picture). What reads saves as a ".dat" side file that reads back equal.
#include "pictures.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(adr_side_file) {
    const std::string path = fuzz::WriteInput(data, size, "imagem.adr");
    SideFileValues v;
    if (!ReadAdrSideFile(path, v)) return;
    fuzz::CheckSideFileRoundTrip(v, 2);
}
