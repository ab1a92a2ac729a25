/*
 * Converts texts between 8-bit code pages, UTF-8 and UTF-16, with UTF-16 as the common middle
 * form. The two functions that take a code page number choose one of three paths: UTF-8 arithmetic
 * and Qt, an iconv descriptor opened for the call, or a table built once per single-byte page. The
 * shorter functions wrap these with UiCodePage, or add a byte or QString form at the edge.
 * Characters the target page lacks are replaced one at a time, so a bad character does not spoil
 * its neighbours.
 */
#include "core/text.h"

#include <iconv.h>

#include <QChar>
#include <QString>

#include <array>
#include <cctype>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vantrel {

// Read afresh by every call that uses it. Changing it does not convert texts made earlier, which
// then get read in the wrong page.
int UiCodePage = 1252;

namespace {

constexpr int kUtf8 = 65001;
// iconv_open reports failure as -1 cast to its handle type, not as null, so results are compared
// with this.
const iconv_t kBadIconv = reinterpret_cast<iconv_t>(-1);

// Applied before the page number is used as a table key, so 0 and 1252 share one table.
int EffectivePage(int cp) { return cp == 0 ? 1252 : cp; }

// Pages where a character can take more than one byte, which a 256-entry table cannot hold. UTF-8
// is not listed because callers test for it first.
bool IsMultiByte(int cp) {
    switch (cp) {
        case 932: case 936: case 949: case 950: case 1361: case 20932: case 51949: case 54936:
            return true;
        default:
            return false;
    }
}

// Opens an iconv descriptor for a Windows code page number, trying the names glibc knows.
iconv_t OpenPage(int cp, bool toPage) {
    const std::string n = std::to_string(cp);
    const std::string names[] = {"CP" + n, "WINDOWS-" + n, "IBM" + n};
    for (const std::string& name : names) {
        // The byte order is named outright: iconv then neither writes nor expects a byte order
        // mark, and callers can join the bytes low byte first.
        iconv_t cd = toPage ? iconv_open(name.c_str(), "UTF-16LE") : iconv_open("UTF-16LE", name.c_str());
        if (cd != kBadIconv) return cd;
    }
    return kBadIconv;
}

// One single-byte code page as tables both ways.
struct SingleBytePage {
    std::array<char16_t, 256> toWide{};
    std::unordered_map<char16_t, unsigned char> fromWide;
};

// Builds the table of a single-byte page; an unknown page gives the 1252 table.
std::unique_ptr<SingleBytePage> BuildPage(int cp) {
    auto page = std::make_unique<SingleBytePage>();
    iconv_t cd = OpenPage(cp, false);
    // If 1252 cannot be opened either, the loop below leaves each byte mapped to its own value.
    if (cd == kBadIconv && cp != 1252) cd = OpenPage(1252, false);
    for (int b = 0; b < 256; ++b) {
        char16_t unit = static_cast<char16_t>(b);  // undefined bytes keep their value
        if (cd != kBadIconv) {
            char in = static_cast<char>(b);
            char out[8];
            char* src = &in;
            size_t srcLeft = 1;
            char* dst = out;
            size_t dstLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Only a result of exactly one UTF-16 unit (2 bytes) fits the table; anything else
            // keeps the byte's own value.
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && dst - out == 2)
                unit = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                             (static_cast<unsigned char>(out[1]) << 8));
        }
        page->toWide[b] = unit;
    }
    if (cd != kBadIconv) iconv_close(cd);
    // emplace keeps the first entry, so where two bytes share a character the lower byte is used
    // for the way back.
    for (int b = 0; b < 256; ++b) page->fromWide.emplace(page->toWide[b], static_cast<unsigned char>(b));
    return page;
}

// The lock is held while a table is built, so threads asking for the same page build it once. The
// returned reference outlives the lock because entries are not erased and the table sits behind a
// pointer that map growth does not move.
const SingleBytePage& Page(int cp) {
    static std::mutex m;
    static std::map<int, std::unique_ptr<SingleBytePage>> pages;
    std::lock_guard<std::mutex> lock(m);
    auto it = pages.find(cp);
    if (it == pages.end()) it = pages.emplace(cp, BuildPage(cp)).first;
    return *it->second;
}

// The unaccented base letter of a character (NFD without its combining marks), or 0 when the
// character does not decompose that way.
char32_t BaseLetter(char32_t c) {
    const QString d = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    if (d.size() < 2) return 0;
    // A Hangul syllable, for example, decomposes into letters that are not marks and so has no
    // base letter. A character above U+FFFF that stays whole is two units, and its low surrogate
    // fails this test too.
    for (qsizetype i = 1; i < d.size(); ++i)
        if (!d.at(i).isMark()) return 0;
    return d.at(0).unicode();
}

// Reads one code point from UTF-16 at i (advancing i); lone surrogates give 0xFFFFFFFF.
char32_t NextCodePoint(std::u16string_view w, size_t& i) {
    // Needs i < w.size(). After a lone high surrogate only that unit is consumed, so the next one
    // is still read as a character of its own.
    const char16_t u = w[i++];
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (i < w.size() && w[i] >= 0xDC00 && w[i] <= 0xDFFF) {
            const char32_t lo = w[i++];
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (lo - 0xDC00);
        }
        return 0xFFFFFFFF;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return 0xFFFFFFFF;
    return u;
}

std::u16string Utf8ToWide(std::string_view s) {
    const QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    // The length comes from size(), not from a terminator, so NUL characters inside the text
    // survive.
    return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<size_t>(q.size()));
}

std::string WideToUtf8(std::u16string_view w) {
    std::string out;
    out.reserve(w.size());
    for (size_t i = 0; i < w.size();) {
        const char32_t c = NextCodePoint(w, i);
        // Tested first, since the lone-surrogate marker would otherwise fall through to the
        // four-byte branch.
        if (c == 0xFFFFFFFF) {
            out += '?';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Example: U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string MultiByteToWide(std::string_view s, int cp) {
    iconv_t cd = OpenPage(cp, false);
    // 1252 is a single-byte page, so this call cannot come back here.
    if (cd == kBadIconv) return CodePageToWide(s, 1252);
    std::u16string out;
    char* src = const_cast<char*>(s.data());
    size_t srcLeft = s.size();
    std::string buf(s.size() * 4 + 8, '\0');
    while (srcLeft > 0) {
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const size_t got = static_cast<size_t>(dst - buf.data());
        // Collected before the result is examined, because iconv may have converted a good part of
        // the text before it stopped.
        for (size_t k = 0; k + 1 < got; k += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[k]) |
                                                (static_cast<unsigned char>(buf[k + 1]) << 8)));
        if (r != static_cast<size_t>(-1)) break;
        // A full buffer is no error: src already stands at the unread rest, and the next round
        // reuses the buffer from its start.
        if (errno == E2BIG) continue;
        out.push_back(u'\uFFFD');  // malformed or cut-off sequence: one byte replaced
        // iconv leaves src at the start of the bad sequence; stepping over one byte guarantees
        // that the loop ends.
        ++src;
        --srcLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

// Converts one code point with an open descriptor; false when the page lacks it.
bool EncodeOne(iconv_t cd, char32_t c, std::string& out) {
    char16_t units[2];
    size_t n = 1;
    if (c >= 0x10000) {
        // The reverse of NextCodePoint: 0x1F600 gives 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 =
        // DE00.
        units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        n = 2;
    } else {
        units[0] = static_cast<char16_t>(c);
    }
    char in[4];
    for (size_t k = 0; k < n; ++k) {
        in[2 * k] = static_cast<char>(units[k] & 0xFF);
        in[2 * k + 1] = static_cast<char>(units[k] >> 8);
    }
    char buf[16];
    char* src = in;
    size_t srcLeft = 2 * n;
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // out is touched only after success, so the caller can try again with another character.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
    out.append(buf, static_cast<size_t>(dst - buf));
    return true;
}

std::string WideToMultiByte(std::u16string_view w, int cp) {
    iconv_t cd = OpenPage(cp, true);
    if (cd == kBadIconv) return WideToCodePage(w, 1252);
    std::string out;
    for (size_t i = 0; i < w.size();) {
        const char32_t c = NextCodePoint(w, i);
        // Encoding one character at a time lets a missing one be replaced alone: first the
        // character itself, then its base letter, then "?".
        if (c != 0xFFFFFFFF && EncodeOne(cd, c, out)) continue;
        const char32_t base = c == 0xFFFFFFFF ? 0 : BaseLetter(c);
        if (base == 0 || !EncodeOne(cd, base, out)) out += '?';
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::u16string CodePageToWide(std::string_view text, int codePage) {
    codePage = EffectivePage(codePage);
    if (codePage == kUtf8) return Utf8ToWide(text);
    if (IsMultiByte(codePage)) return MultiByteToWide(text, codePage);
    const SingleBytePage& p = Page(codePage);
    std::u16string out(text.size(), u'\0');
    // The cast matters where char is signed: byte 0xE9 would otherwise become a negative index.
    for (size_t i = 0; i < text.size(); ++i) out[i] = p.toWide[static_cast<unsigned char>(text[i])];
    return out;
}

std::string WideToCodePage(std::u16string_view wide, int codePage) {
    codePage = EffectivePage(codePage);
    if (codePage == kUtf8) return WideToUtf8(wide);
    if (IsMultiByte(codePage)) return WideToMultiByte(wide, codePage);
    const SingleBytePage& p = Page(codePage);
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size();) {
        const char32_t c = NextCodePoint(wide, i);
        // Keeps larger values from being cut to 16 bits, where 0x1F600 would be looked up as the
        // unrelated 0xF600.
        if (c <= 0xFFFF) {
            auto it = p.fromWide.find(static_cast<char16_t>(c));
            if (it != p.fromWide.end()) {
                out += static_cast<char>(it->second);
                continue;
            }
        }
        const char32_t base = c == 0xFFFFFFFF ? 0 : BaseLetter(c);
        auto it = base != 0 && base <= 0xFFFF ? p.fromWide.find(static_cast<char16_t>(base)) : p.fromWide.end();
        out += it != p.fromWide.end() ? static_cast<char>(it->second) : '?';
    }
    return out;
}

std::u16string CodePageToWide(std::string_view lang) { return CodePageToWide(lang, UiCodePage); }
std::string WideToCodePage(std::u16string_view wide) { return WideToCodePage(wide, UiCodePage); }

std::string ToWideBytes(std::string_view lang) {
    const std::u16string w = CodePageToWide(lang);
    std::string out;
    out.reserve(w.size() * 2);
    for (char16_t u : w) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

std::string FromWideBytes(std::string_view bytes) {
    std::u16string w;
    // Testing i + 1 keeps the read of the high byte inside the buffer when the length is odd.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
        // The whole unit is tested, not a single byte: 41 00 42 00 00 00 43 00 gives "AB".
        if (u == 0) break;
        w.push_back(u);
    }
    return WideToCodePage(w);
}

std::string Utf8ToLang(std::string_view utf8) {
    // The bytes pass through unchecked here. On the other path Qt turns malformed UTF-8 into
    // U+FFFD, which page 1252 lacks and which therefore ends as "?".
    if (UiCodePage == kUtf8) return std::string(utf8);
    return WideToCodePage(Utf8ToWide(utf8), UiCodePage);
}

std::string LangToUtf8(std::string_view lang) {
    if (UiCodePage == kUtf8) return std::string(lang);
    return WideToUtf8(CodePageToWide(lang, UiCodePage));
}

QString ToQ(std::string_view lang) {
    const std::u16string w = CodePageToWide(lang);
    // QChar is a 16-bit unit like char16_t, so the buffer can be read as QChars; QString copies it
    // before w goes away.
    return QString(reinterpret_cast<const QChar*>(w.data()), static_cast<qsizetype>(w.size()));
}

std::string FromQ(const QString& s) {
    // The view borrows the string's own units, and s outlives the call.
    return WideToCodePage(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                              static_cast<size_t>(s.size())));
}

}  // namespace vantrel
