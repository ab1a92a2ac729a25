#include <gtest/gtest.h>

#include <string>

#include "core/lang.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "test_lang_support.h"
#include "testsupport.h"

using namespace vantrel;
using vantrel::test::LangStateGuard;
using vantrel::test::ScriptedUi;

namespace {

struct DecodeCase {
    const char* stored;
    std::string expected;  // language text, code page 1252
};

TEST(DecodeText, StoredTexts) {
    const DecodeCase cases[] = {
        {"00500072006F006E0074006F", "Pronto"},
        {"00500072006f006e0074006f", "Pronto"},                      // lower-case digits
        {"0026004100720071007500690076006F", "&Arquivo"},
        {"", ""},
        {"00E700E3006F", "\xE7\xE3o"},                               // "ção"
        {"20AC", "\x80"},                                            // euro sign
        {"00B0", "\xB0"},
        {"0100", "A"},                                               // Ā lacks in 1252: base letter
        {"0141", "?"},                                               // Ł has no base letter
        {"4E2D", "?"},                                               // CJK
        {"D83DDE00", "?"},                                           // one character outside the BMP
        {"D800", "?"},                                               // lone surrogate
        {"004100420", std::string("AB\0", 3)},                       // odd length: last group read whole
        {"0041", "A"},
        {"41", "A"},
        {"00G100410", std::string("?A\0", 3)},                       // non-hex group gives "?"
        {"$!0041", "?A"},                                            // the marker is no hex
        {"H_X5", ""},                                                // no language table in this build
        {"h_x12", ""},
        {"H_X99999999", ""},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(DecodeText(c.stored), c.expected) << c.stored;
}

TEST(TextConversions, EveryByteOf1252RoundTripsThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToLang(LangToUtf8(all)), all);
    EXPECT_EQ(FromQ(ToQ(all)), all);
    EXPECT_EQ(FromWideBytes(ToWideBytes(all.substr(1))), all.substr(1));
}

TEST(TextConversions, KnownCodePointsAndReplacements) {
    EXPECT_EQ(L("Cancelado pelo usuário"), "Cancelado pelo usu\xE1rio");
    EXPECT_EQ(LangToUtf8("\x80 \xB5V \xB0"), "\xE2\x82\xAC \xC2\xB5V \xC2\xB0");
    // Undefined bytes of 1252 keep their value as code unit.
    EXPECT_EQ(CodePageToWide("\x81\x8D", 1252), std::u16string(u"\u0081\u008D"));
    // Outside 1252: base letters where they decompose, "?" otherwise, one per character.
    EXPECT_EQ(L("Łódź Čačak 中文 😀"), "?\xF3" "dz Cacak ?? ?");
    // Malformed UTF-8 input becomes "?".
    EXPECT_EQ(Utf8ToLang("a\xFF" "b"), "a?b");
    EXPECT_EQ(ToWideBytes("A\xE9"), std::string("A\0\xE9\0", 4));
    EXPECT_EQ(FromWideBytes(std::string("A\0B\0\0\0C\0", 8)), "AB");
    EXPECT_EQ(FromWideBytes(std::string("\0\0A\0", 4)), "");
    EXPECT_EQ(FromWideBytes(std::string("A\0B", 3)), "A");  // odd last byte ignored
}

TEST(TextConversions, OtherCodePagesThroughIconv) {
    EXPECT_EQ(WideToCodePage(u"\u4E2D\u6587", 936), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(CodePageToWide("\xD6\xD0\xCE\xC4", 936), std::u16string(u"\u4E2D\u6587"));
    EXPECT_EQ(WideToCodePage(u"\u0141\u4E2D", 936), "?\xD6\xD0");  // Ł lacks in GBK
    EXPECT_EQ(WideToCodePage(u"\u0414\u0430", 1251), "\xC4\xE0");
    EXPECT_EQ(CodePageToWide("\xC4\xE0", 1251), std::u16string(u"\u0414\u0430"));
    EXPECT_EQ(WideToCodePage(u"a\u00E7", 65001), "a\xC3\xA7");
    EXPECT_EQ(CodePageToWide("\xD6", 936), std::u16string(u"\uFFFD"));  // cut-off sequence
}

TEST(LangInit, BuiltInCodePage1252) {
    LangStateGuard guard;
    IsMainProgram = false;
    ASSERT_TRUE(LangInitWith("codepage=1252", "charset=0"));
    EXPECT_EQ(UiCodePage, 1252);
    EXPECT_EQ(UiCharset, 0);
    EXPECT_FALSE(UnicodeMode);
    EXPECT_EQ(UiFontName, "Small Fonts");
    EXPECT_EQ(UiFontSize, 7);
    EXPECT_EQ(LanguageIndex, 0);
    EXPECT_EQ(AppTitle, "Vn Path");
    EXPECT_EQ(LangToUtf8(AppLongName), "Visualizador de trajetórias do Vantrel");
    EXPECT_EQ(LangToUtf8(AppSubtitle), "Propagação de Rádio e Mapeamento Virtual, Freeware");
    EXPECT_EQ(DegreeSign, "\xB0");
    EXPECT_EQ(MicrovoltSign, "\xB5V");

    IsMainProgram = true;
    ASSERT_TRUE(LangInitWith("codepage=1252", "charset=0"));
    EXPECT_EQ(AppTitle, "Vantrel");
    EXPECT_EQ(AppLongName, "Vantrel para Windows");
}

TEST(LangInit, CjkCodePageGetsArialAndUnicodeMode) {
    LangStateGuard guard;
    ASSERT_TRUE(LangInitWith("codepage=936", "charset=134"));
    EXPECT_EQ(UiCodePage, 936);
    EXPECT_EQ(UiCharset, 134);
    EXPECT_TRUE(UnicodeMode);
    EXPECT_EQ(UiFontName, "Arial");
    EXPECT_EQ(UiFontSize, 10);
    EXPECT_EQ(DegreeSign, "\xA1\xE3");  // the degree sign of GBK
}

TEST(LangMsgBox, ClosesTheSplashOnceAndUsesTheTitle) {
    auto& ui = ScriptedUi();
    ui.Clear();
    int closed = 0;
    SetSplashCloser([&closed] { ++closed; });
    ui.msgAnswers = {mb::No};
    EXPECT_EQ(LangMsgBox(L("Sem conexão"), mb::YesNo | mb::Question), mb::No);
    EXPECT_EQ(LangMsgBox("again", mb::OKOnly), mb::OK);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(ui.prompts.size(), 2u);
    EXPECT_EQ(ui.prompts[0].kind, "msgbox");
    EXPECT_EQ(ui.prompts[0].flags, mb::YesNo | mb::Question);
    EXPECT_EQ(ui.prompts[0].title, AppTitle);
    EXPECT_EQ(LangToUtf8(ui.prompts[0].text), "Sem conexão");
    ui.Clear();
}

}  // namespace
