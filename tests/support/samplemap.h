#pragma once
// SampleMapScope: the program folder's sample network, map and picture opened, the picture made a
// map picture of the sample map and CurrentPicture, the keep question scripted, optionally the
// real model of the support library loaded; the pictures closed and the program folder cleared at
// the end.
#include <string>

#include "../pictures/pichost.h"
#include "core/paths.h"
#include "core/supportlib.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "mapworld.h"
#include "network/netopen.h"
#include "scriptedkeep.h"
#include "terrain/mapfile.h"
#include "testpaths.h"
#include "testsupport.h"

namespace vantrel::test {

struct SampleMapScope {
    PictureEnv env;
    ScriptedKeep keep;
    frmPic* pic = nullptr;
    std::string failed;  // the step that failed, "" when all opened (the test asserts it)
    // realModel: the support library's model loaded and no scripted one installed.
    explicit SampleMapScope(bool realModel) : failed(Open(realModel)) {}
    ~SampleMapScope() { SetProgramFolder(""); }
    SampleMapScope(const SampleMapScope&) = delete;
    SampleMapScope& operator=(const SampleMapScope&) = delete;

private:
    std::string Open(bool realModel) {
        const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
        // What the program writes beside itself (the coverage log) goes into a folder of the
        // test's own.
        SetProgramFolder(OwnProgramFolder());
        if (realModel) {
            SetLRnewOverride(nullptr);
            if (!Support().Load(bin)) return "support library";
        }
        if (!OpenNetFile(bin + "samples/sample.net")) return "sample.net";
        if (!OpenMapFile(bin + "samples/sample.map")) return "sample.map";
        pic = OpenPicture(bin + "samples/sample.bmp", 2, false);
        if (!pic) return "sample.bmp";
        SetMapCorners(*pic);
        CurrentPicture = pic;
        return "";
    }
};

}  // namespace vantrel::test
