// The language table of a multi-language build, loaded as the start-up does: the text file
// languages_utf8.txt in the program folder, its cache rebuilt after the user's Yes. The first
// input byte chooses whether the rest is the text file, or a cache shipped in the program folder
// without any text file. A table read from the text file reads the same again from the cache it
// wrote.
#include "fuzz.h"

#include "core/langtable.h"
#include "core/paths.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(language_table) {
    if (size < 1) return;
    const std::string program = fuzz::FreshFolder("lang");
    const std::string cache = fuzz::FreshFolder("langcache");
    SetProgramFolder(program + "/");
    SetLanguageCacheFolder(cache);
    const bool asText = (data[0] & 1) == 0;
    fuzz::WriteInput(data + 1, size - 1, asText ? "lang/languages_utf8.txt" : "lang/language.bin");
    const int16_t savedIndex = LanguageIndex;
    LanguageIndex = static_cast<int16_t>(data[0] >> 1);
    const bool loaded = LoadLanguageTable();
    fuzz::Trace(std::string("table ") + (loaded ? "loaded, " + std::to_string(LanguageTable.size()) + " lines" : "refused"));
    if (loaded) {
        for (int n = -1; n < static_cast<int>(LanguageTable.size()) + 2; ++n) (void)LangEntry(n);
        if (asText) {
            // The cache now matches the text file: loaded again, it gives the same table.
            const std::vector<std::string> table = LanguageTable, names = LanguageNames;
            fuzz::Check(LoadLanguageTable(), "a table read once reads again from its cache");
            fuzz::Check(LanguageTable == table && LanguageNames == names, "the cache gives the table the text gave");
        }
    }
    ClearLanguageTable();
    LanguageIndex = savedIndex;
    SetLanguageCacheFolder("");
    SetProgramFolder("");
}
