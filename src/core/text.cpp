#include "core/text.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace vantrel {

int UiCodePage = 1252;

namespace {

std::string CodePageName(int cp) { return cp == 65001 ? "UTF-8" : "CP" + std::to_string(cp); }

// Converts with iconv; characters the target lacks become '?' (one per source character).
std::string Convert(std::string_view in, const std::string& from, const std::string& to) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.resize(in.size() * 4 + 4);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            size_t used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // Unconvertible or invalid input: skip one source character, write '?'.
        size_t skip = 1;
        if (from == "UTF-8") {
            unsigned char c = static_cast<unsigned char>(*src);
            skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (skip > srcLeft) skip = srcLeft;
        }
        src += skip;
        srcLeft -= skip;
        if (dstLeft == 0) {
            size_t used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
        }
        *dst++ = '?';
        --dstLeft;
    }
    out.resize(dst - out.data());
    iconv_close(cd);
    return out;
}

}  // namespace

std::string Utf8ToLang(std::string_view utf8) {
    if (UiCodePage == 65001) return std::string(utf8);
    return Convert(utf8, "UTF-8", CodePageName(UiCodePage));
}

std::string LangToUtf8(std::string_view lang) {
    if (UiCodePage == 65001) return std::string(lang);
    return Convert(lang, CodePageName(UiCodePage), "UTF-8");
}

QString ToQ(std::string_view lang) {
    const std::string u = LangToUtf8(lang);
    return QString::fromUtf8(u.data(), static_cast<qsizetype>(u.size()));
}

std::string FromQ(const QString& s) {
    const QByteArray u = s.toUtf8();
    return Utf8ToLang(std::string_view(u.constData(), static_cast<size_t>(u.size())));
}

}  // namespace vantrel
