#pragma once
// Georeferenced pictures merged into a map picture: every image file of the merge folder whose
// ".dat" side file overlaps the picture, or another open picture window. The source is warped
// into the target through the target's four corners (each target pixel takes the source pixel at
// its longitude and latitude) and combined by the merge operation; then the keep question.
#include <cstdint>
#include <string>

#include "geo/georef.h"

namespace vantrel {

class frmPic;

// True when the four-corner areas A and B overlap: a corner or the centre of either lies within
// the other (0.0001 of its size tolerated). Corner arrays hold corners 1..4 (degrees).
bool QuadsOverlap(const CornerArray& latsA, const CornerArray& lonsA, const CornerArray& latsB,
                  const CornerArray& lonsB);

// The picture kind (0 plain, 1 map, 2 four corners, anything else as written) and corners 1..4 of
// an image file from its side file: the path without its last four characters, a "." added when
// that does not end in one, then "dat" (x.png, x.jpg and x.jpeg all read x.dat). 0 when there is
// no side file or its four corners cannot all be read as finite numbers (lats, lons then hold
// what was read).
int16_t ReadPictureCorners(const std::string& imagePath, CornerArray& lats, CornerArray& lons);

// Merges the image files of MergePath matching MergeFilter (in name order, without regard to
// case) whose side file gives kind 1 or 2 and overlaps target, one after the other, into target
// (nearest sampling; operation mode 0 copy, 1 add, 2 multiply, 3 bitwise AND; white skipped when
// PngWhiteTransparent). Runs as task 10; the picture is redrawn after each file; then the keep
// question for "imagem mesclada", also when no file overlapped. Stop: no question, the drawing
// stays on screen only. Files that fail to load are skipped.
void MergeImageFiles(frmPic* target, int16_t mode);

// Merges the picture window source into target with operation mode: with contrast and brightness
// (MergeContrast, MergeBrightness) when useContrast, else 1 and 1; whiteTransparent: nearest
// sampling skipping near-white pixels, else bilinear. A target without a bitmap gets one from its
// box first. Runs as task 10; then the keep question for "merged picture" (KeepSilently keeps).
// Why a picture window cannot be merged into another ("" when it can): it has no georeference
// (kinds other than 1 and 2) or its corners cannot place it (CornerGeometryFault).
std::string MergeSourceRefusal(const frmPic& source);

// A refused source (MergeSourceRefusal) is named in one message; nothing is drawn or asked.
void MergePicture(frmPic* source, frmPic* target, int16_t mode, bool useContrast, bool whiteTransparent);

}  // namespace vantrel
