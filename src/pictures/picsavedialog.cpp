/*
 * Runs a picture's save-as dialog and the save that follows it. SavePicMain splits the proposed
 * name into stem and type, builds the filters and returns the chosen path; SavePicGo writes the
 * picture and may store a new default type. SavePicGo compares against the type SavePicMain left
 * in g_picSaveType, so SavePicMain has to run first.
 */
#include "pictures/picsavedialog.h"

#include <array>
#include <vector>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "pictures/frmPic.h"
#include "pictures/picsave.h"

namespace vantrel {

namespace {

// Picture types of the save dialog, in their fixed order.
constexpr std::array<const char*, 7> kPictureTypes = {"bmp", "jpeg", "jpg", "png", "tif", "tiff", "gif"};

// The folder and the type of the last picture save dialog (for the run).
std::string g_picSaveFolder;
std::string g_picSaveType;

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string TypeEntry(const std::string& type) {
    // The nul between label and pattern is added as a counted string, because a plain literal
    // would end at it.
    return L("Arquivo de imagem (") + Upper(type) + ")" + std::string(1, '\0') + "*." + type;
}

}  // namespace

std::string SavePicMain(frmPic& picture, const std::string& proposed) {
    std::string name = proposed;
    std::string last = LowerAscii(GetPathFileName(name));
    // Five characters just hold ".jpeg", the longest listed type; "photo.png" leaves "o.png", so
    // ext becomes "png" and name "photo".
    if (last.size() > 5) last = last.substr(last.size() - 5);
    std::string ext = "bmp";
    if (const size_t dot = last.find('.'); dot != std::string::npos) {
        ext = last.substr(dot + 1);
        name = name.substr(0, name.size() - (ext.size() + 1));
    }
    std::string first, second;
    bool known = false;
    for (const char* t : kPictureTypes) {
        if (ext == t && !known) {
            first = TypeEntry(t);
            known = true;
            continue;
        }
        second += (second.empty() ? "" : std::string(1, '\0')) + TypeEntry(t);
    }
    // An unlisted type gets a filter of its own, and second then holds all seven listed ones.
    if (!known) {
        name = picture.filename;
        first = L("Imagem(") + ext + ")" + std::string(1, '\0') + "*." + ext;
    }
    g_picSaveType = ext;
    if (GetPathFolder(name).empty()) name = g_picSaveFolder + name;
    const std::string path = PickSaveFile(name, first, second, L("Gravar imagem"), ext);
    // An empty path, as after a cancel, keeps the remembered folder.
    if (!GetPathFolder(path).empty()) g_picSaveFolder = GetPathFolder(path);
    return path;
}

void SavePicGo(frmPic& picture, const std::string& path) {
    if (path.empty()) return;
    SavePicture(picture, path, false);
    std::string last = LowerAscii(path.size() > 5 ? path.substr(path.size() - 5) : path);
    size_t dot = last.find('.');
    if (dot == std::string::npos) return;
    std::string ext = last.substr(dot + 1);
    // With two dots in the tail the later one counts: "a.1.gz" gives "1.gz", then "gz".
    if (const size_t again = ext.find('.'); again != std::string::npos) ext = ext.substr(again + 1);
    if (ext == g_picSaveType) return;
    if (ext == LowerAscii(GetSettingValue("PicExt", "bmp"))) return;
    if (LangMsgBox(L("Quer configurar tipo padrão ") + Upper(ext) + L(" de arquivo para novas imagens ?"), mb::YesNo) ==
        mb::Yes)
        SaveSettingValue("PicExt", ext);
}

}  // namespace vantrel
