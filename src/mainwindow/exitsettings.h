#pragma once
// The settings the main window writes at exit: one table of key and writer, in the order they are
// written, each value in its stored form. Working values of subsystems the main window does not
// link (S-meter scale SU1..SU4 of the link analysis, PngTransparency, PngWhiteTrans and
// PngOptPallette of the pictures) are read through the start-up table's binding (BindStartSetting),
// the same binding the start-up reads them into.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/oldsem.h"  // SingleText

namespace vantrel {

// What the table needs of the main window itself.
struct ExitContext {
    // MainLeft, MainTop, MainWidth, MainHeight as written ("0" each unless the window is normal).
    std::string rect[4] = {"0", "0", "0", "0"};
    bool netAutoRedraw = false;  // check mark of View > "&Mostrar redes automaticamente"
};

struct ExitSetting {
    std::string key;
    // The stored form of the working value; nothing for a value whose owner has not bound it.
    std::function<std::optional<std::string>(const ExitContext&)> value;
};

// Every row, in writing order.
const std::vector<ExitSetting>& ExitSettingsTable();

// Stored forms.
std::string FlagText(bool value);           // "True" / "False"
std::string WholeText(long long value);     // decimal
// The rectangle texts of a window in the normal state: left, top, width, height in twips.
void NormalRectTexts(double leftTw, double topTw, double widthTw, double heightTw, std::string out[4]);

// Receives each key and value; SaveSettingValue by default.
using SettingWriter = std::function<void(const std::string& key, const std::string& value)>;
// Writes every row through writer (null: SaveSettingValue). A row whose value is missing (a
// working value its subsystem has not bound with BindStartSetting) or whose writer throws is
// skipped, leaving the stored text as it was.
void WriteExitSettings(const ExitContext& context, const SettingWriter& writer = {});

}  // namespace vantrel
