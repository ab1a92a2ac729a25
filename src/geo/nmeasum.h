#pragma once
// The checksum of one NMEA 0183 sentence: the two hexadecimal digits after "*" against the XOR of
// every byte between the sentence's "$" and that "*".
#include <string_view>

namespace vantrel {

enum class NmeaSum {
    None,  // no "*": nothing to check (a log that keeps the sentences without it)
    Good,
    Bad,   // digits missing, not hexadecimal, or a different sum
};

inline NmeaSum NmeaSentenceSum(std::string_view line) {
    const size_t dollar = line.find('$');
    if (dollar == std::string_view::npos) return NmeaSum::None;
    const size_t star = line.find('*', dollar + 1);
    if (star == std::string_view::npos) return NmeaSum::None;
    unsigned sum = 0;
    for (size_t i = dollar + 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
    std::string_view digits = line.substr(star + 1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
    if (digits.size() != 2) return NmeaSum::Bad;
    unsigned sent = 0;
    for (const char c : digits) {
        unsigned v = 0;
        if (c >= '0' && c <= '9') v = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F') v = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') v = static_cast<unsigned>(c - 'a' + 10);
        else return NmeaSum::Bad;
        sent = sent * 16 + v;
    }
    return sent == sum ? NmeaSum::Good : NmeaSum::Bad;
}

}  // namespace vantrel
