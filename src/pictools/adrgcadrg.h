#pragma once
// CADRG frames laid over a georeferenced picture: the NITF frame files under the ADRG folder are
// read one by one (geographic corners, colour tables, vector-quantised subframes), each decoded
// into a 1536 x 1536 white frame buffer and warped onto the picture in list order.
#include <cstdint>
#include <optional>
#include <string>

class QFile;

namespace vantrel {

class frmPic;
class PixelBuffer;

// The corner limits of the frame read last, degrees.
struct FrameExtentRecord {
    float south = 90, west = 180, north = -90, east = -180;
};
extern FrameExtentRecord FrameExtent;

// count (1..4) bytes at the file's position as an unsigned big-endian number; nothing when the
// file does not give them all, or when four bytes begin with 128 or more (no 32-bit value).
std::optional<int32_t> ReadBigEndian(int16_t count, QFile& file);

// Decodes the frame file into buffer (sized 1536 x 1536, white first with the spare byte 0; each
// decoded pixel gets the spare byte kCoveredPixel, so that absent subframes and transparent
// colour indexes stay uncovered) when it overlaps the box
// latmin..latmax, lonmin..lonmax (strictly); true when it was decoded. Every length, offset and
// count of the file is checked against its size before it is used. A file that begins as a NITF
// file but fails a check (digits, lengths past its end, corners unreadable or out of range, not
// vector-quantised with three colour tables, a codebook past the end, a damaged block mask) gives
// false and, in problem, the reason as a language text; a file that is no frame (no image segment,
// another kind of file) or does not overlap gives false and leaves problem empty. Pending events
// are let through after every subframe; Stop (BusyState 0) gives false.
bool ReadCadrgFrame(const std::string& path, float latmin, float lonmin, float latmax, float lonmax,
                    PixelBuffer& buffer, std::string* problem = nullptr);

// Merges the CADRG frames under AdrgFolder into picture (kinds 0..2; anything else or null:
// nothing), frame after frame in list order, with merge operation mode, MergeContrast and
// MergeBrightness, as task 10 on the picture; then the keep question for "CADRG" unless stopped.
// Damaged frames are named, with the reason, in one message at the end.
void MergeCadrg(int16_t mode, frmPic* picture);

}  // namespace vantrel
