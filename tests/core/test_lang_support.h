#pragma once
// Helpers of the language and settings tests: saving and restoring the language values, a clean
// system store, and a private program folder.
#include <QDir>
#include <QSettings>
#include <QString>

#include <string>

#include "core/lang.h"
#include "core/langtable.h"
#include "core/settings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "testsupport.h"

namespace vantrel::test {

// Restores every language value when a test changed the language.
class LangStateGuard {
public:
    LangStateGuard()
        : cp_(UiCodePage), charset_(UiCharset), unicode_(UnicodeMode), fontName_(UiFontName),
          fontSize_(UiFontSize), title_(AppTitle), longName_(AppLongName), sub_(AppSubtitle),
          rights_(AppRightsLine), maker_(AppMakerTag), deg_(DegreeSign), uv_(MicrovoltSign),
          main_(IsMainProgram), index_(LanguageIndex), names_(LanguageNames), table_(LanguageTable) {}
    ~LangStateGuard() {
        UiCodePage = cp_;
        UiCharset = charset_;
        UnicodeMode = unicode_;
        UiFontName = fontName_;
        UiFontSize = fontSize_;
        AppTitle = title_;
        AppLongName = longName_;
        AppSubtitle = sub_;
        AppRightsLine = rights_;
        AppMakerTag = maker_;
        DegreeSign = deg_;
        MicrovoltSign = uv_;
        IsMainProgram = main_;
        LanguageIndex = index_;
        LanguageNames = names_;
        LanguageTable = table_;
    }

private:
    int cp_, charset_;
    bool unicode_;
    std::string fontName_;
    int16_t fontSize_;
    std::string title_, longName_, sub_, rights_, maker_, deg_, uv_;
    bool main_;
    int16_t index_;
    std::vector<std::string> names_, table_;
};

// Empties the test run's system settings store.
inline void ClearSystemStore() {
    QSettings s("Vantrel", "Vantrel");
    s.remove("Settings");
    s.sync();
}

// A fresh program folder under the test's private folder (with trailing "/"), installed as the
// program folder; the destructor restores the real one and the system store mode.
class ProgramFolderGuard {
public:
    explicit ProgramFolderGuard(const std::string& name) {
        folder_ = TempDir() + "/" + name + "/";
        QDir(QString::fromStdString(folder_)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder_));
        SetProgramFolder(folder_);
        iniPath_ = IniPath;
    }
    ~ProgramFolderGuard() {
        SetProgramFolder("");
        IniPath = iniPath_;
    }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_, iniPath_;
};

}  // namespace vantrel::test
