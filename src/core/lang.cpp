#include "core/lang.h"

#include "core/hexdigit.h"

#include <cstdlib>
#include <utility>

#include "core/langtable.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "core/uiservices.h"

namespace vantrel {

int UiCharset = 0;
bool UnicodeMode = false;
std::string UiFontName = "Small Fonts";
int16_t UiFontSize = 7;
std::string AppTitle = "Vantrel";
std::string AppLongName = "Vantrel";
std::string AppSubtitle;
std::string AppRightsLine;
std::string AppMakerTag;
std::string DegreeSign = "\xB0";
std::string MicrovoltSign = "\xB5V";
bool IsMainProgram = false;

namespace {

bool g_langDone = false;
std::function<void()> g_splashCloser;
std::function<void()> g_fatal = [] { std::exit(1); };

// The whole number of a text's leading number ("." decimal point); 0 when none or out of range.
int LeadingInt(const std::string& text) {
    try {
        return CLng(Val(text));
    } catch (const OverflowError&) {
        return 0;
    }
}

std::string AfterEquals(const std::string& s) {
    const size_t p = s.find('=');
    return p == std::string::npos ? s : s.substr(p + 1);
}

bool IsMul(const std::string& part) {
    if (part.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if ((part[i] | 0x20) != "mul"[i]) return false;
    return true;
}

}  // namespace

void SetLanguageFatalHandler(std::function<void()> handler) {
    g_fatal = handler ? std::move(handler) : std::function<void()>([] { std::exit(1); });
}

bool LangInitWith(const std::string& codePageText, const std::string& charsetText) {
    const std::string cpPart = AfterEquals(codePageText);
    const bool mul = IsMul(cpPart);
    UiCodePage = mul ? 0 : LeadingInt(cpPart);
    UiCharset = LeadingInt(AfterEquals(charsetText));
    const bool cjk = UiCodePage == 936 || UiCodePage == 950;
    UiFontName = cjk ? "Arial" : "Small Fonts";
    UiFontSize = cjk ? 10 : 7;
    if (!mul) {
        LanguageIndex = 0;
        ClearLanguageTable();
    } else {
        if (!LoadLanguageTable()) {
            g_fatal();
            return false;
        }
        UiCodePage = LeadingInt(LangEntry(3));
        UiCharset = LeadingInt(LangEntry(4));
    }
    UnicodeMode = UiCodePage != SystemCodePage;  // never under Wine on this platform

    if (IsMainProgram) {
        AppTitle = "Vantrel";
        AppLongName = L("Vantrel para Windows");
    } else {
        AppTitle = "Vn Path";
        AppLongName = L("Visualizador de trajetórias do Vantrel");
    }
    AppMakerTag = "Vantrel";
    AppSubtitle = L("Propagação de Rádio e Mapeamento Virtual, Freeware");
    AppRightsLine = L("Distribuído gratuitamente, sem garantia de qualquer espécie");

    DegreeSign = "\xB0";
    MicrovoltSign = "\xB5V";
    const std::string deg = DecodeText("00B0");
    if (deg != "Deg") DegreeSign = deg;
    const std::string microvolt = DecodeText("00B50056");
    if (microvolt != "muV") MicrovoltSign = microvolt;
    return true;
}

void LangInit() {
    if (g_langDone) return;
    g_langDone = true;
    LangInitWith(BuiltInCodePage, BuiltInCharset);
}

std::string DecodeText(const std::string& stored) {
    if (stored.size() >= 3 && (stored[0] == 'H' || stored[0] == 'h') && stored[1] == '_' &&
        (stored[2] == 'X' || stored[2] == 'x')) {
        int n = 0;
        try {
            n = CInt(Val(stored.substr(3)));
        } catch (const OverflowError&) {
            return {};
        }
        return Utf8ToText(LangEntry(n));
    }
    std::u16string units;
    units.reserve(stored.size() / 4 + 1);
    for (size_t i = 0; i < stored.size(); i += 4) {
        const size_t end = std::min(stored.size(), i + 4);
        unsigned value = 0;
        bool good = true;
        for (size_t k = i; k < end; ++k) {
            const int d = HexDigitValue(stored[k]);
            if (d < 0) {
                good = false;
                break;
            }
            value = value * 16 + static_cast<unsigned>(d);
        }
        units.push_back(good ? static_cast<char16_t>(value) : u'?');
    }
    return WideToCodePage(units);
}

void SetSplashCloser(std::function<void()> closer) { g_splashCloser = std::move(closer); }

int LangMsgBox(const std::string& prompt, int flags) {
    if (g_splashCloser) {
        std::function<void()> close = std::move(g_splashCloser);
        g_splashCloser = nullptr;
        close();
    }
    return Ui().MessageBox(prompt, flags, AppTitle);
}

}  // namespace vantrel
