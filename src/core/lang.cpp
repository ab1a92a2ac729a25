#include "core/lang.h"

#include "core/text.h"
#include "core/uiservices.h"

namespace vantrel {

std::string AppTitle = "Vantrel";
std::string AppLongName = "Vantrel";
std::string DegreeSign = "\xB0";
std::string MicrovoltSign = "\xB5V";

std::string DecodeText(const std::string& stored) {
    std::u16string units;
    for (size_t i = 0; i + 4 <= stored.size(); i += 4)
        units.push_back(static_cast<char16_t>(std::stoul(stored.substr(i, 4), nullptr, 16)));
    return FromQ(QString::fromStdU16String(units));
}

int LangMsgBox(const std::string& prompt, int flags) { return Ui().MessageBox(prompt, flags, AppTitle); }

}  // namespace vantrel
