#pragma once
// The fixture of the link window suites: a picture host, no link window open, the drawing settings
// at their defaults, a scripted model and declination, fresh link and overlay hooks and the link
// lines installed; at the end the window is closed and all of it undone. Open() shows the window.
#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "link/frmLink.h"
#include "link/linkdetails.h"
#include "link/linklines.h"
#include "linkfixture.h"
#include "pictures/netoverlays.h"

namespace vantrel::test {

struct LinkWindowFixture : ::testing::Test {
    std::unique_ptr<PictureEnv> env;
    // The first step of a suite's SetUp: model answers for the support library's entry,
    // declination for the magnetic model.
    void StartLinkWorld(LRnewFunction model, DeclinationSource declination) {
        env = std::make_unique<PictureEnv>();
        CloseLinkWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DefaultLinkSettings();
        SetLRnewOverride(model);
        SetDeclinationSource(declination);
        LinkHooks() = LinkWindowHooks{};
        NetOverlays() = NetOverlayHooks{};
        InstallLinkLines();
    }
    void TearDown() override {
        BusyState = 0;
        CloseLinkWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RouteWindowOpen = false;
        SetDeclinationSource(nullptr);
        LinkHooks() = LinkWindowHooks{};
        DefaultLinkSettings();
        env.reset();
    }
    frmLink* Open() {
        frmLink* w = ShowLinkWindow();
        QCoreApplication::processEvents();
        return w;
    }
    // Saves what w shows under test-artifacts.
    void SaveShot(QWidget* w, const std::string& name) { EXPECT_TRUE(SaveWidgetShot(w, name)); }
};

}  // namespace vantrel::test
