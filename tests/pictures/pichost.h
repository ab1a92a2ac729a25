#pragma once
// A picture host over a bare document area for the picture window tests.
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QMdiArea>
#include <QRect>

#include <string>

#include "core/busy.h"
#include "pictures/frmPic.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"
#include "toolkit/modalrunner.h"

namespace vantrel::test {

class TestPictureHost : public PictureHost {
public:
    QMdiArea area;
    int16_t childState = 0;
    std::string readout, netFile, mainCaption;
    bool swapEnabled = false;
    QMdiArea* MdiArea() override { return &area; }
    int16_t ChildState() const override { return childState; }
    void SetChildState(int16_t s) override { childState = s; }
    std::string ReadoutText() const override { return readout; }
    void SetReadoutText(const std::string& t) override { readout = t; }
    std::string NetFileName() const override { return netFile; }
    void SetMainCaption(const std::string& c) override { mainCaption = c; }
    void SetSwapWorldMapEnabled(bool on) override { swapEnabled = on; }
};

// Closes every picture window (as the program's exit does) and deletes them.
inline void CloseAllPictures() {
    frmPic::SetOwnerClosing(true);
    for (frmPic* w : PictureWindows()) w->CloseWindow();
    frmPic::SetOwnerClosing(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Installs a host with a 1000 x 700 document area and fresh hooks; closes the pictures at the end.
struct PictureEnv {
    TestPictureHost host;
    int pngShown = 0;
    explicit PictureEnv(bool withArea = true) {
        CloseAllPictures();
        host.area.resize(1000, 700);
        if (withArea) {
            host.area.show();
            SetPictureHost(&host);
        } else {
            SetPictureHost(nullptr);
        }
        PicHooks() = PictureHooks{};
        // The save-options window is counted and closed at once.
        SetModalRunner([this](QDialog& d) {
            if (d.objectName() == QLatin1String("frmPng")) ++pngShown;
            return int(QDialog::Rejected);
        });
        ScriptedUi().Clear();
        BusyState = 0;
    }
    ~PictureEnv() {
        SetModalRunner(nullptr);
        CloseAllPictures();
        SetPictureHost(nullptr);
        PicHooks() = PictureHooks{};
        BusyState = 0;
    }
};

// Pixels of a program colour (0x00BBGGRR) on a picture window's screen image, within area (the
// whole image when area is empty).
inline int ColourCount(frmPic& w, uint32_t colour, QRect area = QRect()) {
    const QImage img = w.Picture1->screenImage(false);
    const QRgb want = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF) & 0xFFFFFF;
    area = area.isEmpty() ? img.rect() : area.intersected(img.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == want;
    return n;
}

}  // namespace vantrel::test
