#pragma once
// Canadian map sheets merged into a picture window: every NTS sheet (internet/mapsheets.h) whose
// south-west corner lies in the picture's box, from the local sheet cache or fetched as a zip
// archive, unpacked, converted from GeoTIFF to JPEG and warped in; optionally the sheet index.
#include <cstdint>

namespace vantrel {

class frmPic;

// Long task 10 over the picture (kinds 0..2; other windows are left alone). mode: the merge
// operation of WarpPixels; kind: 0 1:250 000 (local files only), 1 Toporama, 2 CanImage (placed
// in the UTM zone of its middle longitude). ToporamaMode: 0 fetch a missing sheet and use it once
// (it stays in the private temporary folder), 1 fetch and keep it in ToporamaFolder, 2 cache only.
// Without ToporamaFolder there is no cache: nothing is looked up or made outside the temporary
// folder. A sheet that cannot be had is skipped; Stop ends the merge with the sheets merged so far
// and no keep prompt; otherwise ToporamaIndex draws the sheet labels and KeepResult asks
// "Manter Toporama na imagem ?".
void MergeMapSheets(int16_t mode, int16_t kind, frmPic* picture);

}  // namespace vantrel
