#pragma once
// Building a new elevation map from up to five elevation database layers, lowest first, each
// higher layer overwriting the cells it has data for.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

// What the map extraction dialog hands over: its controls as the user left them. The centre,
// size and drawing parameters come from MapHeaderCopy.
struct ExtractRequest {
    std::array<std::string, 5> folders;  // layer folders as typed (layer 0 the lowest)
    std::array<int, 5> types{};          // chosen list position: 0 none, 1 SRTM .. 5 BIL
    bool adjustUnitAltitudes = false;    // "Ajustar altitude das estações"
    bool ignoreMissingFiles = false;     // missing database files skipped without asking
    bool mergePictures = false;          // "Mesclar imagens"
    bool forceGrey = false;              // "Forçar escala de cinza"
    int32_t width = 0, height = 0;       // grid size in pixels
};

// What the extraction needs of higher subsystems; the application installs it.
struct ExtractMapHooks {
    std::function<void()> hideDialog;
    std::function<void()> closeDialog;
    // Captions of the main window's options menu and its internet item (for the SRTM warning).
    std::function<std::string()> optionsMenuCaption;
    std::function<std::string()> internetItemCaption;
    // The data-source options dialog, modal, on the given page.
    std::function<void(int page)> showDataSourceOptions;
    // Unit altitudes lifted to the new terrain.
    std::function<void()> adjustUnitAltitudes;
    // Composes the map picture into the window for the given picture file name (made when none
    // shows it) and makes it the current picture.
    std::function<void(const std::string& pictureFileName)> drawMapPicture;
    std::function<void()> mergePictures;
    std::function<void()> greyCurrentPicture;
    // Networks redrawn on the map pictures when automatic redraw is on and the network is small.
    std::function<void()> redrawNetworks;
};
void SetExtractMapHooks(ExtractMapHooks hooks);
ExtractMapHooks& ExtractHooks();

// Runs the extraction. Returns true when a new map was made; false when nothing was chosen or
// the user cancelled (the map in memory is then as it was before).
bool ExtractMap(const ExtractRequest& request);

}  // namespace vantrel
