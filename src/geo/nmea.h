#pragma once
// NMEA 0183 sentences, read by one set of rules for every place that takes positions from them:
// the GPS receiver, the GPS log replay, the route reader and the APRS "$" packets.
//
// A sentence is "$", a two-letter talker of a satellite receiver (GP, GN, GL, GA, GB, BD, GQ, GI),
// three letters of its kind, then "," and its fields, optionally "*" and two hexadecimal digits.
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
// The sum of a line of the program's GPS log: a sentence with its "*hh", or the log's own form
// (the "*" left out, the two digits glued to the end of the last field). False when the sum is
// wrong or missing.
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

}  // namespace vantrel
