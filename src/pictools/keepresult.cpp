// The keep decision after a drawing into a picture window. Works on picture windows (widgets);
// the question itself goes through the chooser.
#include "pictools/keepresult.h"

#include <QPointer>

#include "core/busy.h"
#include "core/text.h"
#include "pictools/frmKeep.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/piclayout.h"
#include "pictures/pixelbuffer.h"
#include "pictures/siglayer.h"
#include "toolkit/picturebox.h"

namespace vantrel {

bool KeepSilently = false;

namespace {

// frmKeep, modal over the main window.
class ModalKeepChooser final : public KeepChooser {
public:
    void Choose(const std::string& question) override {
        PictureHost* host = GetPictureHost();
        frmKeep form(host ? host->MainWindow() : nullptr, question);
        form.exec();
    }
};

ModalKeepChooser g_modal;
KeepChooser* g_chooser = nullptr;

// Choice 1: a clone with the drawing; the source back to its bitmap.
void KeepInNewPicture(PictureBox& box, QPointer<frmPic> source) {
    if (!source) return;
    QPointer<frmPic> made = ClonePicture(*source);
    if (!made) return;
    made->dib = PictureToBitmap(box, made->dib, 0, 0, 0, 0);
    if (source) source->PicCls();
    made->PicCls();
    LayoutPictureWindow(*made);
    made->PicCentre();
    SigGridArray grid;
    if (source && source->GetSig(grid)) made->SetSig(grid);
}

}  // namespace

void SetKeepChooser(KeepChooser* chooser) { g_chooser = chooser; }

KeepChooser& CurrentKeepChooser() { return g_chooser ? *g_chooser : g_modal; }

bool KeepResult(PictureBox& box, const std::string& what) {
    if (BusyState <= 0) {
        KeepSilently = false;
        return false;
    }
    const int busy = BusyState;
    QPointer<PictureBox> boxAlive = &box;
    QPointer<frmPic> source = PictureWindowOfBox(&box);
    int choice = 0;
    if (!KeepSilently) {
        CurrentKeepChooser().Choose(L("Manter ") + what + L(" na imagem ?"));
        choice = KeepMode;
    }
    bool kept = false;
    if (boxAlive) {
        switch (choice) {
        case 0:
            if (source) {
                source->PicSet();
                source->PicIsNew = true;
            }
            kept = true;
            break;
        case 1: KeepInNewPicture(box, source); break;
        case 2:
            // On screen only: a network drawn back would wipe it (the other pictures get theirs).
            if (source) NetDrawingReplacedOn(*source);
            break;
        default:
            if (source) source->PicCls();
            break;
        }
    }
    BusyState = busy;
    KeepSilently = false;
    return kept;
}

}  // namespace vantrel
