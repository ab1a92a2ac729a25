#pragma once
// Shared set-up of the main window tests: an empty system settings store, fresh scripted UI
// answers, no hooks, no closers, the start-up not finished.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/settings.h"
#include "core/supportlib.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/polltimer.h"
#include "mainwindow/tilefiles.h"
#include "mainwindow/toolwindows.h"
#include "testsupport.h"

namespace vantrel::test {

// Working values of subsystems this suite does not link, bound into the start-up table as their
// owners bind theirs (S-meter scale, picture save options, accepted position senders, the APRS heard
// list's limit).
struct ForeignValues {
    float su[4] = {0, 6, 0, 3};
    int32_t pngOpacity = 255;
    bool pngWhite = true;
    bool pngOptimize = false;
    std::string gpsPeers;
    int32_t aprsHeardLimit = 20000;
};
inline ForeignValues& Foreign() {
    static ForeignValues v;
    return v;
}
inline void BindForeignValues() {
    ForeignValues& v = Foreign();
    BindStartSetting("SU1", &v.su[0]);
    BindStartSetting("SU2", &v.su[1]);
    BindStartSetting("SU3", &v.su[2]);
    BindStartSetting("SU4", &v.su[3]);
    BindStartSetting("PngTransparency", &v.pngOpacity);
    BindStartSetting("PngWhiteTrans", &v.pngWhite);
    BindStartSetting("PngOptPallette", &v.pngOptimize);
    BindStartSetting("GPSpeers", &v.gpsPeers);
    BindStartSetting("AprsHeardLimit", &v.aprsHeardLimit);
}

inline void ClearSettingsStore() {
    QSettings s("Vantrel", "Vantrel");
    s.remove("Settings");
    s.sync();
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QApplication::setQuitOnLastWindowClosed(false);
        SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");  // data/ (the unit icons) is there
        ClearSettingsStore();
        BindForeignValues();
        ScriptedUi().Clear();
        MainHooks() = MainWindowHooks{};
        MainValues = MainWindowValues{};
        ClearToolWindowClosers();
        ClearIdleTileFiles();
        SetLivePositionSources(nullptr);
        BusyState = 0;
    }
    void TearDown() override {
        MainHooks() = MainWindowHooks{};
        ClearToolWindowClosers();
        SetLivePositionSources(nullptr);
        BusyState = 0;
        SetProgramFolder("");
        ClearSettingsStore();
        ScriptedUi().Clear();
    }
};

}  // namespace vantrel::test
