#include "saveoffer.h"

#include <array>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/settings.h"
#include "core/uiservices.h"
#include "network/netopen.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "pictures/picsave.h"
#include "pictures/picsavedialog.h"
#include "editors/frmSaveNet.h"
#include "core/busy.h"
#include "mainwindow/frmMain.h"
#include "startup.h"
#include "terrain/elevmap.h"
#include "terrain/mapfile.h"

namespace vantrel {

namespace {

// The new pictures the offer saves: open picture windows, the world map left out.
std::vector<frmPic*> NewPictures() {
    std::vector<frmPic*> list;
    for (frmPic* p : PictureWindows())
        if (p && p->Caption() != WorldMapTitle() && p->PicIsNew) list.push_back(p);
    return list;
}

}  // namespace

bool OfferToSaveChanges() {
    if (!NewPictures().empty()) NetModified = true;
    if (!NetModified && !MapModified) return false;
    // The save window answers through BusyState: 0 when the user cancelled (or a save failed).
    BusyState = 1;
    ShowSaveNetwork(MainForm);
    return BusyState == 0;
}

}  // namespace vantrel
