// The elevation map file (.map), opened by path as the Open map command does, then the map history
// and the map dialog it feeds. A map that opens is saved again and the copy opens into the same
// map (compared as saved bytes); stepping back and forth in the history opens the map dialog with
// the opened map's grid size and the history's caption.
#include "fuzz.h"

#include "core/text.h"
#include "terrain/elevmap.h"
#include "terrain/frmMapPro.h"
#include "terrain/mapfile.h"
#include "terrain/maphistory.h"

using namespace vantrel;

namespace {

// The history's host as the application installs it: the dialog shows each entry stepped to.
class DialogHost : public MapHistoryHost {
public:
    void OpenMapProperties(const MapPropertiesRequest& r) override {
        last = r;
        frmMapPro* w = ShowMapPropertiesFor(r);
        fuzz::Check(w != nullptr, "the map dialog opens for a history entry");
        if (w) fuzz::Check(w->windowTitle() == ToQ(r.caption), "the map dialog carries the entry's caption");
    }
    MapPropertiesRequest last;
};

}  // namespace

VANTREL_FUZZ_TARGET(map_file) {
    static DialogHost host;
    SetMapHistoryHost(&host);
    LandcoverOn = false;
    ClearMapHistory();
    const std::string folder = fuzz::FreshFolder("map");
    const std::string path = fuzz::WriteInput(data, size, "map/entrada.map");
    ElevGrid.Resize(3, 2);
    ElevGrid.Fill(7);
    const int beforeW = ElevGrid.Width(), beforeH = ElevGrid.Height();
    bool shown = false;
    if (!OpenMapFile(path, &shown)) {
        fuzz::Check(ElevGrid.Width() == beforeW && ElevGrid.Height() == beforeH && ElevGrid.At(0, 0) == 7,
                    "a refused map left the map in memory as it was");
        SetMapHistoryHost(nullptr);
        return;
    }
    const int w = ElevGrid.Width(), h = ElevGrid.Height();
    fuzz::Trace("map opened, " + std::to_string(w) + " x " + std::to_string(h));
    fuzz::Check(MapHistoryIndex == 1 && MapHistoryList.size() == 2, "an opened map is recorded in the history");
    const std::string first = folder + "/gravado.map", second = folder + "/de novo.map";
    SaveMapFile(first);
    const std::string saved = fuzz::ReadWhole(first);
    if (!saved.empty()) {
        fuzz::Check(OpenMapFile(first), "a saved map opens again");
        SaveMapFile(second);
        fuzz::Check(fuzz::ReadWhole(second) == saved, "a saved map opens into the same map");
    }
    MapHistory(1);
    MapHistory(2);
    fuzz::Check(host.last.width == w && host.last.height == h, "the map dialog gets the opened map's grid size");
    HideMapProperties();
    SetMapHistoryHost(nullptr);
}
