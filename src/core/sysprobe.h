#pragma once
// Small operations that touch the platform: the Wine probe, the volume serial number, the private
// temporary folder and temporary file names (paths as core/paths.h says, where file existence and
// whole-file reading live), hexadecimal digits to a number, the smaller and larger of two numbers,
// the memory text and the XML header.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/paths.h"

namespace vantrel {

// The temporary folder of this run with its trailing "/", set once at start-up from TempPath().
// Empty in programs that never set it (temporary names then have no folder part).
extern std::string TempFolder;

// Time of day in seconds since midnight, with fractions (the old toolkit's timer value).
double TimerSeconds();

// True when the program runs under Wine: always false for this native build (probed once, cached).
bool IsWine();

// Upper-case hexadecimal of a 32-bit pattern, no leading zeros ("0" for 0; -1 gives "FFFFFFFF").
std::string HexText(uint32_t value);

// The hexadecimal text of a volume serial number; a serial of 0 is replaced by the milliseconds
// since midnight (secondsOfDay × 1000, halves to even).
std::string SerialToHex(uint32_t serial, double secondsOfDay);

// Hexadecimal serial number of the volume holding the program folder: the file-system id
// (statvfs f_fsid, folded to 32 bits); the time-based number when the id is 0 or unavailable.
std::string VolumeSerialHex();

// The private temporary folder of this run, with a trailing "/": made once (mode 0700) in the
// temporary folder (TMPDIR, else /tmp; /tmp when TMPDIR cannot be written) on the first call and
// removed at exit; "" when it cannot be made.
std::string TempPath();
// Points XDG_RUNTIME_DIR at TempPath() when it is unset or empty, so that what would look for a
// runtime folder (Qt makes "runtime-<user>" in the temporary folder otherwise, and leaves it)
// finds this run's private one, gone with it. For runs nobody watches.
void PrivateRuntimeFolder();

// A fresh temporary file name: TempFolder + "vntmp" + hex(random 0..1000) + hex(hundredths of a
// second since midnight) + "." + extension. No file is created; a name already handed out in this
// run, or naming an existing file, is drawn again. "/" and "\" are removed from the extension.
std::string TempFileName(const std::string& extension);

// Hexadecimal digits (either case) to a signed 32-bit value: value × 16 + digit per character,
// where a step that would overflow 32 bits is skipped ("FFFFFFFF" gives 268435455); "" gives 0.
// Characters that are no hexadecimal digit are not rejected: their code - 48 (- 7 above "9")
// takes part in the same arithmetic.
int32_t HexToLong(std::string_view text);

namespace detail {
// Numeric value of an argument, exact for every 8..64-bit integer and for float and double.
template <class T>
constexpr long double NumericValue(T v) {
    static_assert(std::is_arithmetic_v<T>, "VarMin/VarMax take numbers");
    return static_cast<long double>(v);
}
}  // namespace detail

// The smaller of two numbers: a when a < b, otherwise b (so b on equality). The two are compared by
// their exact numeric value; the result has the common type of the two arguments, which for
// arguments of one type is that type and for mixed types the wider one (VarMin(3, 3.0) is the
// double 3.0, the second argument).
template <class A, class B>
constexpr std::common_type_t<A, B> VarMin(A a, B b) {
    using R = std::common_type_t<A, B>;
    return detail::NumericValue(a) < detail::NumericValue(b) ? static_cast<R>(a) : static_cast<R>(b);
}

// The larger of two numbers: a when a > b, otherwise b (so b on equality); result type as VarMin.
template <class A, class B>
constexpr std::common_type_t<A, B> VarMax(A a, B b) {
    using R = std::common_type_t<A, B>;
    return detail::NumericValue(a) > detail::NumericValue(b) ? static_cast<R>(a) : static_cast<R>(b);
}

// "available/total MB" from the text of /proc/meminfo (MemAvailable, or MemFree when missing, and
// MemTotal), whole megabytes rounded halves to even: "1534/4095 MB". "0/0 MB" for unreadable text.
std::string MemoryStatusTextFrom(const std::string& meminfo);
// The memory text of this machine, from /proc/meminfo.
std::string MemoryStatusText();

// The UTF-8 byte order mark followed by <?xml version="1.0" encoding="UTF-8"?>, no line end.
std::string XmlHeader();

}  // namespace vantrel
