/*
 * Holds the pointer through which the program reaches message boxes, pickers and other user
 * interaction, and implements the scripted services that record prompts and answer them from
 * queues. Ui() hands out the installed services or, while none are set, a fallback that is a
 * scripted instance with empty queues. A scripted prompt is first appended to prompts and then
 * answered from the front of its queue, or with a cancel or default when the queue is empty. Yield
 * also raises a shared depth counter while its action runs. OpenOnDesktop is a client of the same
 * services and turns a failed open into one message.
 */
#include "core/uiservices.h"

#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"

namespace vantrel {

namespace {

// Answers every prompt with its default and never blocks: in force before the program installs
// its Qt services (and in command-line tools).
class FallbackUiServices final : public ScriptedUiServices {};

// Built on first use, so Ui() also works when it is called during another unit's static
// initialisation.
FallbackUiServices& Fallback() {
    static FallbackUiServices f;
    return f;
}

UiServices* g_services = nullptr;

// The low three bits choose the row and the default-button bits the column; icon bits start at 16
// and drop out. YesNoCancel + Question + DefaultButton2 is 3 + 32 + 256 = 291: row 3, column 1, so
// No. Shorter sets repeat their last button, which keeps DefaultButton3 in range, and 7, which has
// no row, is answered as row 0.
int DefaultAnswer(int flags) {
    const int buttons = flags & 7;
    const int def = (flags & mb::DefaultButton3) ? 2 : (flags & mb::DefaultButton2) ? 1 : 0;
    static const int sets[7][3] = {{mb::OK, mb::OK, mb::OK},
                                   {mb::OK, mb::Cancel, mb::Cancel},
                                   {mb::Abort, mb::Retry, mb::Ignore},
                                   {mb::Yes, mb::No, mb::Cancel},
                                   {mb::Yes, mb::No, mb::No},
                                   {mb::Retry, mb::Cancel, mb::Cancel},
                                   {mb::Yes, mb::No, mb::Save}};
    return sets[buttons <= 6 ? buttons : 0][def];
}

// On an empty queue out keeps its value, so the caller's initial value becomes the answer.
template <class T>
bool PopFront(std::vector<T>& q, T& out) {
    if (q.empty()) return false;
    out = q.front();
    q.erase(q.begin());
    return true;
}

}  // namespace

namespace {
int g_eventRoundDepth = 0;
}

int EventRoundDepth() { return g_eventRoundDepth; }
// Paired with the destructor, so the depth also falls back when a handler leaves by an exception.
// A Yield called from inside an event handler brings it to 2.
EventRound::EventRound() { ++g_eventRoundDepth; }
EventRound::~EventRound() { --g_eventRoundDepth; }

UiServices& Ui() { return g_services ? *g_services : Fallback(); }
// Ui() reads the pointer at each call, so a change counts from the next call on. Set null, or
// other services, before destroying the installed ones.
void SetUiServices(UiServices* services) { g_services = services; }

int ScriptedUiServices::MessageBox(const std::string& prompt, int flags, const std::string& title) {
    // The braces fill Prompt by position (kind, text, flags, title, args); reordering its fields
    // would mix up the records.
    prompts.push_back({"msgbox", prompt, flags, title, {}});
    int a = 0;
    // A queued answer is returned unchecked, even one that the buttons in flags do not offer.
    if (PopFront(msgAnswers, a)) return a;
    return DefaultAnswer(flags);
}

std::string ScriptedUiServices::PickOpenFile(const std::string& folder, const std::string& fileName,
                                             const std::string& filterName, const std::string& filterPattern,
                                             const std::string& title, const std::string& defaultExt) {
    // The two are joined without a separator: "data/" and "a.net" are recorded as "data/a.net".
    // args keeps them apart.
    prompts.push_back({"open", folder + fileName, 0, title, {folder, fileName, filterName, filterPattern, defaultExt}});
    std::string a;
    PopFront(fileAnswers, a);
    return a;
}

std::string ScriptedUiServices::PickSaveFile(const std::string& path, const std::string& filterName,
                                             const std::string& filterPattern, const std::string& title,
                                             const std::string& defaultExt) {
    prompts.push_back({"save", path, 0, title, {path, filterName, filterPattern, defaultExt}});
    std::string a;
    // Open, save and folder pickers share this queue, so a test must queue paths in the order the
    // pickers will appear.
    PopFront(fileAnswers, a);
    return a;
}

bool ScriptedUiServices::PickColor(uint32_t& colour, std::array<uint32_t, 16>& custom) {
    std::vector<std::string> offered;
    for (uint32_t c : custom) offered.push_back(std::to_string(c));
    prompts.push_back({"color", std::to_string(colour), 0, "", offered});
    uint32_t c = 0;
    // colour is written only after an answer was found; custom is recorded but not changed.
    if (!PopFront(colorAnswers, c)) return false;
    colour = c;
    return true;
}

std::string ScriptedUiServices::InputBox(const std::string& prompt, const std::string& title,
                                         const std::string& defaultText, bool masked) {
    prompts.push_back({"input", prompt, masked ? 1 : 0, title, {defaultText}});
    std::string a;
    PopFront(inputAnswers, a);
    return a;
}

bool ScriptedUiServices::PickFont(FontChoice& font) {
    prompts.push_back({"font", font.name, font.sizePt, "", {}});
    FontChoice f;
    if (!PopFront(fontAnswers, f)) return false;
    font = f;
    return true;
}

std::string ScriptedUiServices::PickFolder(const std::string& title, const std::string& initialFolder, int flags) {
    prompts.push_back({"folder", initialFolder, flags, title, {}});
    std::string a;
    PopFront(fileAnswers, a);
    return a;
}

void ScriptedUiServices::Yield() {
    // Raised before the action, so code run by it sees a depth of at least 1, as a real event
    // handler would.
    EventRound round;
    ++yields;
    if (yieldAction) yieldAction();
}

bool ScriptedUiServices::StartProgram(const std::string& program, const std::vector<std::string>& args) {
    if (startAction) startAction(program, args);
    prompts.push_back({"start", program, 0, "", args});
    // The result is this switch alone; what startAction did has no influence on it.
    return programsStart;
}

bool ScriptedUiServices::OpenWithDesktop(const std::string& pathOrUrl) {
    prompts.push_back({"open-desktop", pathOrUrl, 0, "", {}});
    return programsStart;
}

void ScriptedUiServices::Sleep(int ms) {
    sleptMs += ms;
    if (sleepAction) sleepAction(ms);
}

void ScriptedUiServices::PlaySound(const std::string& path) { prompts.push_back({"sound", path, 0, "", {}}); }

int ScriptedUiServices::MessageCount() const {
    int n = 0;
    for (const auto& p : prompts)
        if (p.kind == "msgbox") ++n;
    return n;
}

std::string ScriptedUiServices::LastMessageUtf8() const {
    // Searches from the back, because prompts of other kinds may have been recorded after the last
    // message box.
    for (auto it = prompts.rbegin(); it != prompts.rend(); ++it)
        if (it->kind == "msgbox") return LangToUtf8(it->text);
    return {};
}

// Answers left unused are dropped too; otherwise the next scenario would take them for its own
// prompts.
void ScriptedUiServices::Clear() {
    prompts.clear();
    msgAnswers.clear();
    fileAnswers.clear();
    colorAnswers.clear();
    fontAnswers.clear();
    inputAnswers.clear();
    yields = 0;
    yieldAction = nullptr;
    sleptMs = 0;
    sleepAction = nullptr;
    startAction = nullptr;
    modalOpen = false;
}

std::string OpenOnDesktop(const std::string& pathOrUrl) {
    if (Ui().OpenWithDesktop(pathOrUrl)) return {};
    std::string text = L("Nenhum programa abriu ") + PathShown(pathOrUrl);
    // Asked straight after the failed attempt, since it describes only the last one. Services that
    // do not override it give "", and the message then has just its first line.
    const std::string why = Ui().DesktopOpenFailure();
    if (!why.empty()) text += "\r\n" + why;
    LangMsgBox(text, mb::Exclamation);
    return text;
}

}  // namespace vantrel
