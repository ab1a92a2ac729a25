#pragma once
// The CSV form of a network: a main file "<name>.csv" and four table files beside it
// ("<name>_Network.csv", "_Unit.csv", "_System.csv", "_NetData.csv"). Every line ends in CR LF,
// every field written is quoted, texts are single bytes of the code page, and lines whose first
// field is a keyword ("$Version", "$Net", ...) open sections. Numbers are written with the decimal
// separator of the user's regional format and read with "," taken as ".".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network/nettables.h"

namespace vantrel {

// Field separator chosen in the CSV save dialog: "," or ";"; "" when the dialog was cancelled.
extern std::string CsvSeparator;
// Installs the separator dialog (shown modally; it sets CsvSeparator and the setting NetSaveType).
// Null restores the default, which takes the setting NetSaveType (default ",") without asking.
void SetCsvSeparatorDialog(std::function<void()> dialog);

// The text trimmed of blanks, every double quote doubled, wrapped in double quotes ("" -> "\"\"").
std::string CsvQuote(std::string_view text);
// A unit text made safe for one field: trimmed; characters from code 32 up copied; a carriage
// return becomes CR LF (mode 2) or the two characters "\n" (other modes); other control characters
// dropped; mode 0 then quotes the result with CsvQuote.
std::string UnitTextEscapedOf(std::string_view text, int16_t mode);
// The same for UnitText(unit) of the open network ("" outside the table, quoted for mode 0).
std::string UnitTextEscaped(int16_t unit, int16_t mode);
// Keyword n (1..15) of the CSV sections ("$Version" .. "$NetAntElv"); "" for any other n.
std::string NetKeyword(int16_t n);
// Number 1..15 of the keyword the text names (trimmed, without regard to case) when the text
// starts with "$"; 0 otherwise.
int16_t FindNetKeyword(std::string_view text);

// What a CSV set holds beside the network data: paths (core/paths.h), written as the files' text;
// SerializeCsvNetwork throws PathNotStorable for one that text cannot hold.
struct CsvNetworkExtras {
    std::string mapFileName;            // elevation map file of the network
    std::vector<std::string> pictures;  // picture files open on the map (world map left out)
    std::string landHeightPath;         // land-cover heights file ("" none)
};

// The texts of the five files of a set.
struct CsvNetworkFiles {
    std::string mainPath, networkPath, unitPath, systemPath, netDataPath;
    std::string main, network, unit, system, netData;
};

// The decimal separator numbers are written with: "," when the regional number format
// (RegionalLocale, the system's) writes decimals with a comma, else ".".
char CsvDecimalPoint();

// The five files for data with the main file mainPath (ending in ".csv"), fields separated by
// separator ("," or ";"), decimals written with decimalPoint. Throws std::runtime_error (language
// text) when the tables are inconsistent.
CsvNetworkFiles SerializeCsvNetwork(const NetworkData& data, const CsvNetworkExtras& extras,
                                    const std::string& mainPath, char separator, char decimalPoint);

enum class CsvWriteResult { Written, Cancelled, Failed };
// Asks for the separator (Cancelled: nothing written, BusyState 0, no message), then writes the
// open network with the host's map, pictures and land-cover path as the five files of path, which
// replace the old set together once all are complete. Written: NetFileName is path less ".csv" plus
// ".csv". Failed: the reason was shown (error icon); the old files stay byte for byte, NetFileName
// unchanged.
CsvWriteResult WriteCsvNetwork(const std::string& path);

// What a CSV set read gives (names read from the files' text as paths).
struct CsvNetworkContents {
    NetworkData data;                          // the tables after every section read
    std::optional<std::string> mapFileName;    // from "$Map", when the set has one
    std::optional<std::string> landHeightPath; // from "$Land", when the set names one
    std::vector<std::string> pictures;         // from "$Picture", case kept
};

// Reads the set whose main file is path (found without regard to case), starting from start
// (sections the set lacks keep its values; "$Net" makes fresh tables). Table files named in
// "$Include" are found under their own path or by their name in the main file's folder. False with
// a language-text description in error for a wrong or missing version, sizes or record numbers
// outside the tables, values too large for their fields, or a file included twice (a cycle).
bool ParseCsvNetwork(const std::string& path, const NetworkData& start, CsvNetworkContents& out,
                     std::string& error);

// Reads the set into new tables that replace the open network only when the whole set was read;
// the map file name goes to the host, a land-cover heights file that exists is handed to the host
// (UseLandHeightPath), the picture names go to pictures. On failure the description is shown
// (LangMsgBox, error icon), the open network stays as it was and the result is false.
bool ReadCsvNetwork(const std::string& path, std::vector<std::string>& pictures);

}  // namespace vantrel
