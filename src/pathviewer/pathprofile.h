#pragma once
// The path viewer's profile: the two ends of a radio path and its points (distance from the left
// end, terrain altitude, land-cover class, clutter height), with the frequency and the effective
// earth-radius factor; the reader of the path profile text file the radio link window exports,
// and the turning of the path end for end.
//
// The file, as the reader takes it: header lines up to one whose first five characters, trimmed
// of blanks and lower-cased, are "start"; the left site's name, its antenna height (m); the right
// site's name, its antenna height (m); the frequency (GHz; 0 or less keeps the previous one); the
// earth-radius factor k (0 or less keeps the previous one); then one record a line, fields apart
// by TAB: distance (km), altitude (m, or exactly "NODATA" for 0), land-cover class (rounded, halves
// to even, 0..255), clutter height (m); further fields are ignored. Numbers are in the regional
// format the export writes them in (blanks around allowed). A line ends at CR, CR LF or LF.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vantrel::pathview {

// Longest line the reader takes, in bytes without its end: far above any line the export writes.
// A longer line is an error where it stands.
inline constexpr size_t kLongestPathLine = 64 * 1024;

// Points a profile holds: a full export of 2002 intervals has 2003 records.
inline constexpr int kPathPoints = 2003;

// Profile values, slots 0 .. kPathPoints - 1 (slot 0 the left end). Slots after the last record
// read are 0; each user finds the end itself (rising distances).
extern std::array<float, kPathPoints> ProfileDist;     // km from the left end
extern std::array<float, kPathPoints> ProfileAlt;      // terrain altitude, m
extern std::array<uint8_t, kPathPoints> ProfileClass;  // land-cover class, 0 none
extern std::array<float, kPathPoints> ProfileClutter;  // clutter height above the terrain, m
extern std::array<std::string, 2> EndName;             // left (0) and right (1) site, language texts as read
extern std::array<float, 2> EndHeight;                 // antenna heights above ground, m
extern std::array<float, 2> EndAltitude;               // ground altitude of the two ends, m (set by DrawPath)
extern double PathFrequency;                           // GHz, 0.3 at start
extern float EarthFactor;                              // effective earth-radius factor k, 4/3 at start
extern std::string LastPathFile;                       // path last opened by LoadPathFile

// What one reading of a file came to.
struct PathFileRead {
    // The reader's counter where it stopped: 1..2 inside the ends or the first two records, 3 after
    // the ends or from the third record on, kPathPoints + 1 after a full profile.
    int counter = 0;
    bool failed = false;      // reading stopped on an error (missing file, end of file, bad number)
    bool hasClutter = false;  // some record had a clutter height above 0
    // The file stopped delivering before its end: a read error, or its bytes (the open
    // included) did not all come within the reading's deadline. Such a profile is cut short and
    // is neither kept nor drawn, whatever its counter.
    bool incomplete = false;
    // Why a file was cut short: it gave no answer within the deadline (timedOut; deadlineMs the
    // deadline it had), or a read failed (readError: the system's reason, a language text).
    bool timedOut = false;
    int deadlineMs = 0;
    std::string readError;
    int recordsRead = 0;  // whole records read before the reading stopped
    // The file ended inside a record, without its line end: that record is left out, the whole
    // ones before it are kept and drawn as any profile that ends early, and the message names
    // the last whole one.
    bool cutRecord = false;
    // True when the error message is due (an error with the counter below 3, a file cut short,
    // or a record cut).
    bool MessageDue() const { return failed && (counter < 3 || incomplete || cutRecord); }
    // True when the profile is to be drawn (the counter above 2, the file not cut short).
    bool DrawDue() const { return counter > 2 && !incomplete; }
    // The message's text: "Erro no arquivo !", and for a file cut short which happened, one line
    // each: "sem resposta do arquivo em 3 s" or "erro de leitura: <motivo>" (the reason in the
    // program's language), then, when records came before, "arquivo incompleto após o registro N"
    // ("arquivo incompleto" when nothing else is known); for a record cut, that last line alone.
    std::string Message() const;
};

// The profile and the drawing's derived values back to their start (all 0, ends empty, 0.3 GHz,
// k = 4/3, no file).
void ResetPathProfile();
// Clears the points and the derived values, then reads path (a path, core/paths.h) into the
// profile; names, heights, frequency and k are replaced only as far as the file was read.
PathFileRead ReadPathFile(const std::string& path);
// ReadPathFile with its outcome shown: "Erro no arquivo !" when due, the land-cover command
// enabled exactly when the file has clutter, and the picture drawn when due. Busy pointer meanwhile.
void LoadPathFile(const std::string& path);
// What the last LoadPathFile came to.
extern PathFileRead LastPathRead;
// Test seam: the next readings fail as if memory ran out when about to read record (1-based);
// 0 turns it off.
void InjectAllocationFailureAtRecord(int record);
// How long the whole reading of a path file may take, in milliseconds, the open and its fstat
// included: a file that has not given all its bytes by then (a stalled network or FUSE mount, a
// trickle, a kernel file that blocks) is cut short. The reading runs on a thread of its own;
// LoadPathFile lets window events through while it waits.
constexpr int kPathReadDeadlineMs = 3000;
// The read the reader calls: as read(2); errno EAGAIN means no data yet.
using PathReadFn = ssize_t (*)(int fd, void* buffer, size_t count);
// Test seam: the reader's read (null: the system's) and its deadline in milliseconds.
void SetPathRead(PathReadFn read, int deadlineMs = kPathReadDeadlineMs);
// The clock the deadline is kept on, in milliseconds (steady; any origin).
using PathClockFn = int64_t (*)();
// Test seam: the reader's clock (null: the steady clock). It is read from the reading thread and
// the waiting one alike.
void SetPathClock(PathClockFn clock);
// The open the reader calls: as OpenRegularFile (core/paths.h), a descriptor or -1.
using PathOpenFn = int (*)(const std::string& path);
// Test seam: the reader's open (null: OpenRegularFile).
void SetPathOpen(PathOpenFn open);

// Number of points from slot 0 while the distances of slots 1, 2, .. are above 0 (1 for none).
int CountPathPoints();
// Turns the profile end for end (names and heights swapped, each distance d becoming
// first + last - d) without drawing; applied twice it restores the profile, its first distance
// included, up to the rounding of distances.
void ReversePathProfile();
// ReversePathProfile, then the picture drawn again.
void InvertPath();

// What the reader's callers in the window do: the drawing, and the land-cover command's state.
struct PathViewHooks {
    void (*drawPath)() = nullptr;
    void (*setLandCoverEnabled)(bool enabled) = nullptr;
};
// Installed by the viewer window when it is built.
extern PathViewHooks ViewHooks;

}  // namespace vantrel::pathview
