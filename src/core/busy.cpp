#include "core/busy.h"

#include <algorithm>
#include <chrono>
#include <cfloat>
#include <cmath>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"

namespace vantrel {

int BusyState = 0;
float TaskTotal = 100;
int32_t TaskFileCount = 0;
int32_t TaskFileIndex = 0;
bool JobPaused = false;
bool JobSlow = false;

namespace {

BusyHost* g_host = nullptr;
std::function<TaskSizes()> g_sizes;
std::function<void()> g_clearOverlays;
std::function<void()> g_abortDownload;
NetDrawingOwner g_netOwner;  // keeps, per picture, the drawing shown and the drawing owed back
int g_netHolds = 0;       // commands holding the drawing over their tasks
int g_untaskedCalls = 0;  // library calls made outside any task (LibraryCallOutsideTask)
bool g_taskOpen = false;  // a task began from idle (BeginTask: Started) and has not ended
bool g_givingBack = false;
bool g_statusKept = false;  // the give-back's own task leaves the status line alone
std::function<double()> g_clock;
std::string g_status;
std::string g_taskFailure;  // what the running task noted as its failure
std::string g_taskNotice;   // what the running task noted for its end

// Progress display state kept between SetProgress calls.
int g_percent = 0;        // current percentage
int g_lastShown = 0;      // last percentage drawn
double g_nextRedraw = 0;  // clock time before which an unchanged percentage is not redrawn

// Event-round depth at which the running task was started (its own code runs there; handlers
// of events it lets through run deeper), and the depth of BeginTask/EndTask in progress.
int g_taskDepth = 0;
int g_protocolDepth = 0;

struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

// Seconds on a steady clock from the first reading: the progress display and Pause only measure
// intervals, and the time of day costs a look at the time zone on every call (too slow for a
// progress callback run on every row) and jumps at midnight.
double Now() {
    if (g_clock) return g_clock();
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lets pending window events run once.
void Events() { Ui().Yield(); }

TaskSizes Sizes() { return g_sizes ? g_sizes() : TaskSizes{}; }

void RegisterProgressCallback() {
    using CallbackEntry = int32_t (*)(int (*)(int));
    if (QFunctionPointer entry = Support().Entry("callback")) reinterpret_cast<CallbackEntry>(entry)(&TaskProgressCallback);
}

// TaskTotal of a task code, or nothing when the code leaves it to the task (or a size is unknown).
bool TotalFor(int code, float& total) {
    const TaskSizes s = Sizes();
    auto known = [](int v) { return v >= 0; };
    switch (code) {
    case 1: case 2: case 5: case 12: case 16: case 17: case 18:
        if (!known(s.rows)) return false;
        total = static_cast<float>(s.rows);
        return true;
    case 3: total = 512; return true;
    case 4:
        if (!known(s.columns)) return false;
        total = static_cast<float>(s.columns);
        return true;
    case 6: case 13: case 14: total = static_cast<float>(TaskFileCount); return true;
    case 7:
        if (!known(s.columns) || !known(s.rows)) return false;
        total = static_cast<float>(static_cast<double>(s.columns) * s.rows);
        return true;
    case 10:
        if (!known(s.mergeTargetHeight)) return false;
        total = static_cast<float>(s.mergeTargetHeight);
        return true;
    case 15:
        if (!known(s.pictureWidth) || !known(s.pictureHeight)) return false;
        total = static_cast<float>((1.0 + s.pictureWidth / 256) * (1.0 + s.pictureHeight / 256));
        return true;
    case 19: total = 100; return true;
    case 20:
        if (!known(s.highestUnit)) return false;
        total = static_cast<float>(s.highestUnit);
        return true;
    default: return false;
    }
}

// The value the progress callback reports for counter n under the running task code; false when
// it cannot be formed (a size of 0 or unknown).
bool CallbackValue(int n, double& value) {
    auto fraction = [n](int divisor, double& f) {
        if (divisor <= 0) return false;
        f = std::min(1.0, static_cast<double>(n) / divisor);
        return true;
    };
    double f = 0;
    switch (BusyState) {
    case 5: value = TaskFileIndex; return true;
    case 6:
        if (!fraction(Sizes().columns, f)) return false;
        value = std::max(0.001, TaskFileIndex + f);
        return true;
    case 9: value = n + static_cast<double>(TaskTotal) * TaskFileIndex * 0.5; return true;
    case 13:
        if (!fraction(Sizes().rows, f)) return false;
        value = std::max(0.001, TaskFileIndex + f);
        return true;
    case 14:
        if (TaskFileCount < 2) {
            if (!fraction(Sizes().rows, f)) return false;
            value = std::max(0.001, f);
        } else {
            value = std::max(0.001, static_cast<double>(TaskFileIndex));
        }
        return true;
    default: value = n; return true;
    }
}

std::string TrimBlanks(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

void SetBusyHost(BusyHost* host) { g_host = host; }
void SetTaskSizesHook(std::function<TaskSizes()> hook) { g_sizes = std::move(hook); }
void SetClearOverlaysHook(std::function<void()> hook) { g_clearOverlays = std::move(hook); }
void SetAbortDownloadHook(std::function<void()> hook) { g_abortDownload = std::move(hook); }
void SetNetDrawingHooks(NetDrawingOwner owner) {
    g_netOwner = std::move(owner);
}
double SteadySeconds() { return Now(); }

void SetBusyClock(std::function<double()> clock) { g_clock = std::move(clock); }
BusyHookState InstalledBusyHooks() {
    return {static_cast<bool>(g_sizes), static_cast<bool>(g_clearOverlays), static_cast<bool>(g_abortDownload),
            g_netOwner.takeOff && g_netOwner.owed && g_netOwner.giveBack};
}

std::string TaskStatusText(int code) {
    switch (code) {
    case 1: return L("Compondo imagem 2D do mapa...");
    case 2: return L("Extraindo dados GTOPO30...");
    case 3: return L("Abrindo arquivo de mapa...");
    case 4: return L("Calculando estatísticas do mapa...");
    case 5: return L("Extraindo dados de cobertura terrestre...");
    case 6: return L("Extraindo dados DTED...");
    case 7: return L("Compondo imagem 3D do mapa...");
    case 9: return L("Compondo imagem de observação...");
    case 10: return L("Mesclando imagens...");
    case 11: return L("Calculando dados de cobertura...");
    case 12: return L("Compondo imagem 2D estereo...");
    case 13: return L("Mesclando mapa Quo Vadis...");
    case 14: return L("Extraindo dados SRTM...");
    case 15: return L("Forçando escala de cinza...");
    case 16: return L("Extraindo dados GLOBE...");
    case 17: return L("Extraindo dados BIL...");
    case 18: return L("Modificando imagem 2D...");
    case 19: return L("Baixando arquivo da internet...");
    case 20: return L("Extraindo dados de altitude e calculando enlaces de rede...");
    default: return {};
    }
}

namespace {
int g_topLevelTasks = 0;

// Tasks that draw nothing on map pictures leave the network drawn on them: the coverage data (11),
// a download of its own (19, the version check among them) and a wait for another program (8,
// geotifcp making a picture's GeoTIFF copy).
bool KeepsNetOverlays(int code) { return code == 8 || code == 11 || code == 19; }
}  // namespace

int TopLevelTaskSerial() { return g_topLevelTasks; }

namespace {
// Takes the network drawing off every map picture, noting whether there was one to give back.
// A task begun under a hold finds the pictures cleared when the hold was taken: what they show
// then is the holding command's own drawing (a keep question still to come), left as it is
// unless the network was drawn again meanwhile.
void TakeNetDrawingOff(bool underHold) {
    const bool shown = g_netOwner.takeOff && g_netOwner.takeOff();
    if ((shown || !underHold) && g_clearOverlays) g_clearOverlays();
}

// Draws back the network drawing taken off, once idle and no hold keeps it. The drawing runs as a
// task of its own (which takes nothing off the pictures it leaves alone); the status line keeps
// what the ended task said.
void GiveBackNetDrawing() {
    if (g_netHolds > 0 || g_givingBack || BusyState != 0 || g_protocolDepth > 0) return;
    if (!NetDrawingTaken() || !g_netOwner.giveBack) return;
    const std::string said = g_status;
    g_givingBack = true;
    g_statusKept = true;
    try {
        g_netOwner.giveBack();
    } catch (...) {
        // A failing drawing leaves the pictures as they are.
    }
    g_statusKept = false;
    g_givingBack = false;
    SetStatusText(said);
}
}  // namespace

bool NetDrawingTaken() { return g_netOwner.owed && g_netOwner.owed(); }
bool NetDrawingHeld() { return g_netHolds > 0; }

NetDrawingHold::NetDrawingHold() {
    if (g_netHolds++ == 0) TakeNetDrawingOff(false);
}

NetDrawingHold::~NetDrawingHold() {
    --g_netHolds;
    GiveBackNetDrawing();
}

LibraryCallOutsideTask::LibraryCallOutsideTask() { ++g_untaskedCalls; }
LibraryCallOutsideTask::~LibraryCallOutsideTask() { --g_untaskedCalls; }

TaskBegin BeginTask(int code) {
    // A second task started by an event handler inside the running task's event rounds is refused.
    const int depth = EventRoundDepth();
    const bool busy = BusyState != 0 || g_protocolDepth > 0;
    if (busy && (depth > g_taskDepth || g_protocolDepth > 0)) return {TaskStart::Refused};
    DepthGuard protocol(g_protocolDepth);
    const bool fromIdle = BusyState == 0;
    if (fromIdle) {
        g_taskDepth = depth;
        ++g_topLevelTasks;
        g_taskOpen = true;
    }
    // Busy before the first event round, so nothing let through can start another task. A cancel
    // arriving in the rounds below is kept (BusyState is not set again).
    BusyState = code;
    Events();
    // The give-back's own drawing leaves the pictures it does not draw on as they are.
    if (fromIdle && !KeepsNetOverlays(code) && !g_givingBack) TakeNetDrawingOff(g_netHolds > 0);
    if (g_host) g_host->LockUi(true);
    Events();
    RegisterProgressCallback();
    if (fromIdle) {
        TaskFileIndex = 0;
        g_taskFailure.clear();
        g_taskNotice.clear();
    }
    const std::string text = TaskStatusText(code);
    if (!text.empty()) SetStatusText(text);
    float total = 0;
    if (TotalFor(code, total)) TaskTotal = total;
    JobPaused = false;
    JobSlow = false;
    SetProgress(0.0001);
    for (int i = 0; i < 100; ++i) Events();
    return {fromIdle ? TaskStart::Started : TaskStart::Nested};
}

void NoteTaskFailure(const std::string& text) {
    if (BusyState != 0) g_taskFailure = text;
}

void NoteTaskNotice(const std::string& text) {
    if (BusyState != 0 && !text.empty()) g_taskNotice += (g_taskNotice.empty() ? "" : "; ") + text;
}

namespace {
// EndTask's leaving of busy mode, before the drawing is given back.
void EndBusyMode() {
    DepthGuard protocol(g_protocolDepth);
    if (g_host) {
        g_host->LockUi(false);
        g_host->HideProgressBar();
    }
    const std::string failure = std::move(g_taskFailure);
    g_taskFailure.clear();
    const std::string notice = std::move(g_taskNotice);
    g_taskNotice.clear();
    const std::string finished = notice.empty() ? L("Finalizado.") : L("Finalizado.") + " " + notice;
    SetStatusText(BusyState == 0 ? L("Cancelado pelo usuário") : failure.empty() ? finished : failure);
    if (g_host) g_host->ShowReadout(L("Pronto"));
    SetProgress(0);
    Events();
    if (g_abortDownload) g_abortDownload();
    Events();
    BusyState = 0;
    if (g_host) g_host->LayoutMainWindow();
}
}  // namespace

void EndTask() {
    // No task began: nothing ends, nothing is said ("Cancelado pelo usuário" would be false), and
    // a busy state set without a task goes back to idle.
    if (!g_taskOpen) {
        BusyState = 0;
        return;
    }
    g_taskOpen = false;
    EndBusyMode();
    GiveBackNetDrawing();
}

void SetProgress(double count) {
    if (!(count > 0)) {
        if (g_host) g_host->HideProgressBar();
        g_lastShown = 0;  // so that the next positive value shows the bar again at once
        return;
    }
    float v = static_cast<float>(std::min(count, static_cast<double>(FLT_MAX)));
    if (TaskTotal > 0) v = v / TaskTotal;
    float p = 100.0f * v;
    p = std::min(p, 100.0f);
    p = std::max(p, 1.0f);
    const int percent = static_cast<int>(RoundHalfEven(p));
    g_percent = percent;
    const double now = Now();
    if (static_cast<float>(g_nextRedraw) >= static_cast<float>(now) && percent == g_lastShown) return;
    g_nextRedraw = now + 0.5;
    g_lastShown = percent;
    if (!g_host || !g_host->StatusBarVisible()) return;
    g_host->ShowProgressBar(percent);
    g_host->ShowReadout(std::to_string(percent) + "%");
}

int ProgressPercent() { return g_percent; }

void JobYield(bool force) {
    if (BusyState <= 0) {
        JobPaused = false;
        return;
    }
    if (!(force || JobSlow || JobPaused)) return;
    std::string text = AppTitle + " " + (JobSlow ? L("lento") : std::string("normal"));
    if (JobPaused) text += " " + L("pausado");
    if (g_status != TrimBlanks(text)) SetStatusText(text);
    while (JobPaused && BusyState > 0) {
        Ui().Sleep(100);
        Events();
    }
    if (JobSlow) {
        Events();
        Ui().Sleep(10);
    }
}

void Pause(double seconds) {
    const double start = Now();
    for (;;) {
        Events();
        if (!(std::fabs(Now() - start) < seconds)) break;  // also ends for seconds not a number
        Ui().Sleep(10);
    }
}

void SetStatusText(const std::string& text) {
    if (g_statusKept) return;
    g_status = TrimBlanks(text);
    if (g_host) g_host->ShowStatus(g_status);
}

const std::string& StatusText() { return g_status; }

bool TaskKeyPress(int keyAscii) {
    if (BusyState <= 0) return false;
    switch (keyAscii) {
    case ' ':
        JobPaused = !JobPaused;
        JobYield(true);
        return true;
    case 's':
    case 'S':
        JobSlow = !JobSlow;
        JobYield(true);
        return true;
    case 27:
        BusyState = 0;
        return true;
    default: return false;
    }
}

void StopTask() { BusyState = 0; }

extern "C" int TaskProgressCallback(int count) {
    // A call outside any task goes on, and lets nothing run meanwhile (a task begun and stopped
    // is no call outside a task: it stops).
    if (BusyState == 0 && !g_taskOpen && g_untaskedCalls > 0) return 1;
    // Called from the support library: nothing may escape into its frames.
    try {
        Events();
        if (count % 8 == 0) {
            double value = 0;
            if (CallbackValue(count, value)) SetProgress(value);
            if (BusyState == 12 && g_host) g_host->RedrawCurrentPicture();
        }
        JobYield(false);
    } catch (...) {
    }
    return BusyState > 0 ? 1 : 0;
}

void DoEvents() { Events(); }

}  // namespace vantrel
