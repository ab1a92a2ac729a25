#pragma once
// The binary network file (".net"): written as version 4000; read in versions 4000, 3000, 2000
// and the older layout without a version. Numbers are little-endian; texts are single bytes of
// the code page (language texts); fixed-width names are blank-padded.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "network/nettables.h"

namespace vantrel {

// Record sizes in the file, in bytes.
constexpr size_t UnitRecordBytes = 44;
constexpr size_t SystemRecordBytes = 50;
constexpr size_t NetRecordBytes = 72;
constexpr size_t PlotRecordBytes = 74;

// Version floats of the file's first four bytes.
constexpr float NetFileVersion4000 = 4000.0f;
constexpr float NetFileVersion3000 = 3000.0f;
constexpr float NetFileVersion2000 = 2000.0f;
constexpr float MapFileMagic = 5000.0f;

// Longest text (a description, a path, an antenna file name) the file stores, in bytes.
constexpr size_t MaxNetFileText = 32767;

// Largest file taken for a network file (tables of the largest networks are far smaller).
constexpr int64_t MaxNetFileBytes = 64LL * 1024 * 1024;

// The values a network file stores beside the network's own data, as the file's language text
// (ReadBinaryNetwork and WriteBinaryNetwork turn the names into paths and back, core/paths.h).
struct NetFileExtras {
    std::string mapFileName;            // elevation map file of the network
    std::vector<std::string> pictures;  // picture file names, in file order
    std::string landHeightPath;         // land-cover heights file ("" none)
    int16_t radioSysLib = 0;            // number 0..99 of the radio system library file
    bool operator==(const NetFileExtras&) const = default;
};

// What a network file holds.
struct BinaryNetworkContents {
    int version = 0;      // 4000, 3000, 2000, 0 (layout without a version), 5000 (map file)
    NetworkData data;     // tables and file values (for 5000: untouched)
    NetFileExtras extras;
};

// The bytes of the version 4000 layout for data and extras. Throws std::runtime_error (with a
// language-text description) when the tables are inconsistent or a text is longer than 32767
// characters.
std::string SerializeBinaryNetwork(const NetworkData& data, const NetFileExtras& extras);

// Parses the bytes of a network file. Values the file does not hold start from plot and
// radioSysLib (the open network's) or from the defaults of new tables. Every count, length and
// system number is checked before it is used; false with a language-text description in error
// when the file is damaged or of an unknown kind (out is then unspecified).
bool ParseBinaryNetwork(std::string_view bytes, const PlotSettings& plot, int16_t radioSysLib,
                        BinaryNetworkContents& out, std::string& error);

// Reads the network file at path into new tables that replace the open network only when the
// whole file was read; the picture names go to pictures. A map file (5000.0) changes nothing but
// the link colour classes and the two-ray option, which go back to their defaults. The map file
// name goes to the host. A named
// land-cover heights file that exists is handed to the host (which makes it LandHeightPath and
// reloads the clutter tables); RadioSysLib takes the file's number when it has one. On failure a message is shown
// (LangMsgBox, error icon), the open network stays as it was and the result is false.
bool ReadBinaryNetwork(const std::string& path, std::vector<std::string>& pictures);

// The same for the bytes of a network file already in memory; path names the file in messages.
bool LoadBinaryNetwork(std::string_view bytes, const std::string& path, std::vector<std::string>& pictures);

// Writes the open network to path as version 4000, with the host's map file name, open pictures
// and land-cover heights path, and RadioSysLib. The old file is replaced only by a complete new one. On failure the description
// is shown (LangMsgBox, error icon) and the result is false.
bool WriteBinaryNetwork(const std::string& path);

}  // namespace vantrel
