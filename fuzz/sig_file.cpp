// The signal layer side file (.sig) of a picture, loaded as opening the picture loads it. A file
// that does not load leaves the layer as it was; one that loads saves and loads back equal.
#include "fuzz.h"

#include "pictures/siglayer.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(sig_file) {
    const std::string path = fuzz::WriteInput(data, size, "imagem.sig");
    SignalGridHeader header;
    header.SigCellSize = 3;
    header.SigUnit = 7;
    SigGridArray grid;
    grid.Resize(2, 1);
    grid.At(1, 1) = 42;
    const SignalGridHeader headerBefore = header;
    const SigGridArray gridBefore = grid;
    if (!LoadSigFile(path, header, grid)) {
        fuzz::Check(SigHeaderBytes(header) == SigHeaderBytes(headerBefore) && grid == gridBefore,
                    "a refused signal file changed the layer");
        return;
    }
    fuzz::Trace("signal layer loaded");
    const std::string first = fuzz::PrivateFolder() + "/gravado.sig", second = fuzz::PrivateFolder() + "/de novo.sig";
    if (!SaveSigFile(first, header, grid)) return;  // a layer without cells is not saved
    SignalGridHeader h2;
    SigGridArray g2;
    fuzz::Check(LoadSigFile(first, h2, g2), "a saved signal file loads back");
    fuzz::Check(g2 == grid, "a saved signal file loads back the same cells");
    fuzz::Check(SaveSigFile(second, h2, g2), "a signal file loaded back saves again");
    fuzz::Check(fuzz::ReadWhole(first) == fuzz::ReadWhole(second), "a saved signal file loads back equal");
}
