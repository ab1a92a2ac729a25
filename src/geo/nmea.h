#pragma once
// NMEA 0183 sentences, read by one set of rules for every place that takes positions from them:
// the GPS receiver, the GPS log replay, the route reader and the APRS "$" packets.
//
// A sentence is "$", a two-letter talker of a satellite receiver (GP, GN, GL, GA, GB, BD, GQ, GI),
// three letters of its kind, then "," and its fields, optionally "*" and two hexadecimal digits,
// read from its "$" to the line's end and at most kNmeaMostChars long.
// The address is upper case as the format writes it ("$gprmc" is no sentence), and proprietary
// "$P..." sentences are never read as positions (some end in "RMC" and are not one).
// A position comes from RMC with status "A" or GGA with a fix quality above 0 (GLL too, where the
// caller asks for it). Its latitude is "ddmm.mmm" and its longitude "dddmm.mmm", minutes below 60,
// and its hemisphere letters exactly "N" or "S" and "E" or "W": anything else refuses the sentence.
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The talkers taken, upper case.
bool NmeaTalkerKnown(std::string_view talker);

// The kind of a sentence ("RMC", "GGA", "GSV", ...): the three letters after "$" and a known
// talker, when a ",", a "*" or the end follows them; "" for anything else.
std::string NmeaKind(std::string_view sentence);
// True when the sentence is an RMC or a GGA sentence of a known talker.
bool NmeaPositionSentence(std::string_view sentence);

enum class NmeaSum {
    None,  // no "*": nothing to check (the GPS log keeps its sentences without it)
    Good,
    Bad,   // digits missing, not hexadecimal, or a different sum
};
// The "*hh" sum of the sentence that starts at the line's first "$": the two hexadecimal digits
// after "*" (blanks after them allowed) against the exclusive-or of every byte between "$" and "*".
NmeaSum NmeaSentenceSum(std::string_view line);
// The same rule for a sentence taken byte by byte: digits, everything after its "*", against
// sum, the exclusive-or the reader kept of every byte between "$" and "*". Never None.
NmeaSum NmeaSumDigits(std::string_view digits, unsigned sum);
// The sum of a line of the program's GPS log (NmeaLoggedSentence below): false when it is wrong
// or missing.
bool NmeaLoggedSumHolds(std::string_view line);

enum class NmeaRead {
    Other,        // no position sentence of a known talker (or not of a kind asked for)
    NoFix,        // RMC status not "A", GGA quality 0, GLL status not "A", or empty position fields
    BadPosition,  // coordinate or hemisphere fields that are no position
    Fix,
};

struct NmeaFix {
    std::string kind;             // "RMC", "GGA" or "GLL"
    double lat = 0, lon = 0;      // degrees, north and east positive
    std::vector<std::string> f;   // the fields, f[0] the address, up to the "*" (at most 21)
    // Field i, "" past the last.
    const std::string& Field(size_t i) const;
};

// Reads one sentence from its "$" (with or without "*hh"; the sum is not looked at here).
// withGll: a GLL sentence is a position too.
NmeaRead ReadNmeaFix(std::string_view sentence, NmeaFix& fix, bool withGll = false);

// Longest sentence read: characters from "$" through the sum's digits (line end and blanks after
// the sum not counted). A longer one is refused whole, whoever reads it.
constexpr size_t kNmeaMostChars = 128;

enum class NmeaVerdict {
    Other,        // no position sentence of a known talker (or not of a kind asked for)
    TooLong,      // over kNmeaMostChars
    BadSum,       // its "*hh" is wrong (only when sums are checked)
    NoFix,        // as NmeaRead::NoFix
    BadPosition,  // as NmeaRead::BadPosition
    Fix,
};
// The one verdict on a sentence as a line holds it, from its "$" to the line's end (a CR or LF
// there and blanks after the sum are not part of it), "*hh" included: Other for any sentence that
// is no position (RMC, GGA, GLL with withGll), else its length, then with
// checkSum its sum (a sentence without "*" has none to check), then ReadNmeaFix. fix.kind is the
// sentence's kind (NmeaKind) whatever the verdict. The receiver, its log's replay and the route
// reader all judge by it.
NmeaVerdict JudgeNmeaLine(std::string_view line, NmeaFix& fix, bool checkSum, bool withGll = false);
// The sentence, without its line end and the blanks after it.
std::string_view NmeaTrimmed(std::string_view line);
// The sentence a line of the program's GPS log holds: a line with its "*hh" as it is; a line of
// the log's older form (the "*" left out, the sum's two digits glued to the last field) with the
// "*" put back before them. Line end and blanks after it are left off.
std::string NmeaLoggedSentence(std::string_view line);

}  // namespace vantrel
