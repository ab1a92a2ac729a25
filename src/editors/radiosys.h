#pragma once
// The radio system library files "Radiosys.dat" and "Radiosys01.dat" .. "Radiosys99.dat": named
// radio systems kept apart from any network file, in the folder of the program's own files
// (core/datafolder.h).
//
// Format: text in the system's 8-bit code page (1252), lines ending in CR LF (LF or a lone CR read
// as well), no header. A file is
// a sequence of records of exactly six lines, in the order they were inserted:
//   1 system name
//   2 transmitter power, W
//   3 receiver threshold, microvolt
//   4 line loss, dB
//   5 antenna gain, dBi, TAB, antenna pattern file name ("omni.ant" for isotropic)
//   6 antenna height, m, TAB, supplemental cable loss, dB/m
// Numbers are the texts of the systems page's boxes, in the user's regional number format. A line
// that is empty after trimming where a record's first line is due is a separator: inserting and
// removing leave it out. Lines 5 and 6 split at TAB: the text before the first TAB, the text
// between the first and the second (anything after a second TAB is ignored).
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// Library n clamped to 0..99: "Radiosys.dat" for 0, "Radiosys" + two digits + ".dat" otherwise.
std::string RadioSysFileName(int n);
// Where the library file lives: the program's data folder + the name (an existing file found
// without regard to case).
std::string RadioSysPath(const std::string& fileName);

// Lines of a library file (a line ends at LF, CR LF or a lone CR; no empty line after a final line end). A
// missing file gives no lines and true. A path that is no regular file, a file of 10 MB or more,
// or one that cannot be read gives false and a message naming it (language text).
bool ReadRadioSysLines(const std::string& path, std::vector<std::string>& lines, std::string& message);
// The names the library lists: the first line of every six, trimmed, a last record cut short
// included.
std::vector<std::string> RadioSysNames(const std::vector<std::string>& lines);

// One record as the reading walk takes it: its first line, trimmed, and the lines after it as
// read (five, fewer when the file ends inside the record).
struct RadioSysRecord {
    std::string name;
    std::vector<std::string> fields;
};
// Every record whose trimmed first line equals name exactly (letter case counts), in file order:
// every line not already part of a record so taken is compared, so a later record overrides an
// earlier one when applied in order.
std::vector<RadioSysRecord> FindRadioSysRecords(const std::vector<std::string>& lines, const std::string& name);
// The first and the second value of a line split at TAB (both empty to start with).
std::pair<std::string, std::string> SplitTabPair(const std::string& line);

// The six lines of a new record (each trimmed by the caller as the format says).
using RadioSysLines = std::array<std::string, 6>;

// Outcome of an insert or a remove.
enum class RadioSysChange {
    Written,    // the library was replaced by its new contents
    Unchanged,  // nothing to do (a remove that matched nothing, an empty name)
    Refused,    // insert: a line equals the new name (message set)
    Failed,     // the library could not be read or written (message set); it is as it was
};

// The library with the new record appended: the existing records copied line by line, each
// trimmed, separators left out; refused when any trimmed line equals the new name without regard
// to letter case ("Sistema " + that line + " já existe!" CR LF "Remova-o primeiro!"), and refused
// when the last record is cut short ("Sistema " + its name + " incompleto em " + the file, CR LF,
// "Complete-o ou remova-o primeiro!"). CR and LF are left out of the new record's lines. The file
// is replaced whole (core/filesave.h), so a failed
// write leaves the old one.
RadioSysChange InsertRadioSys(const std::string& path, const RadioSysLines& record, std::string& message);
// The library without every record whose trimmed first line equals name without regard to letter
// case; other first lines written trimmed, their five field lines as read, separators dropped.
// The file is not rewritten when nothing matched, nor for an empty name.
RadioSysChange RemoveRadioSys(const std::string& path, const std::string& name, std::string& message);

}  // namespace vantrel
