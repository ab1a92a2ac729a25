#pragma once
// Long tasks: the busy state with its task code, entering and leaving busy mode, progress in the
// status bar, the yield that honours pause and slow-down, the progress callback handed to the
// support library, the status text and a timed pause. Everything runs on the UI thread.
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

// 0 idle (setting it to 0 cancels the running task), 1..20 the code of the running task (no 8).
extern int BusyState;
// The count that SetProgress reports against (100 % at TaskTotal); 0 or less: values are fractions.
extern float TaskTotal;
// Data files of a multi-file task, and files finished so far (reset by BeginTask from idle).
extern int32_t TaskFileCount;
extern int32_t TaskFileIndex;
// Pause and slow-down requests of the running task.
extern bool JobPaused;
extern bool JobSlow;

// What the main window shows of a long task; it installs an implementation at start-up.
class BusyHost {
public:
    virtual ~BusyHost() = default;
    // busy true: disables the main menus, enables Stop, hides every toolbar button but Stop, the
    // land-cover label and the hover frame, disables the link windows' menus (showing their
    // "&Parar") and every picture area. busy false: the reverse, the toolbar as the user chose it,
    // Stop hidden, the active picture area given the focus.
    virtual void LockUi(bool busy) = 0;
    // The status label (language text, already trimmed).
    virtual void ShowStatus(const std::string& text) = 0;
    // The readout label of the status bar: the percentage ("37%") or "Pronto" (language text).
    virtual void ShowReadout(const std::string& text) = 0;
    // The progress bar shown (frame, then fill) with its fill at percent of the frame, 1..100.
    virtual void ShowProgressBar(int percent) = 0;
    // The progress bar (fill and frame) hidden.
    virtual void HideProgressBar() = 0;
    // True when the status bar is shown (the progress is drawn only then).
    virtual bool StatusBarVisible() const = 0;
    // Redraws the picture area of the current picture (stereo composition, task code 12).
    virtual void RedrawCurrentPicture() {}
    // Lays out the main window's toolbar and status bar again (after a task).
    virtual void LayoutMainWindow() {}
};
// Installs the host (not owned); null: nothing is shown.
void SetBusyHost(BusyHost* host);

// Sizes the progress totals of the task codes are taken from; -1 where the value is not known
// (the total then stays as it was and the callback reports nothing for codes that need it).
struct TaskSizes {
    int columns = -1;            // highest first index of the altitude grid (west to east)
    int rows = -1;               // highest second index of the altitude grid (south to north)
    int mergeTargetHeight = -1;  // height in pixels of the picture area being merged into
    int pictureWidth = -1;       // width and height in pixels of the current picture's area
    int pictureHeight = -1;
    int highestUnit = -1;        // highest unit number of the network table
};
// Installs the source of those sizes (the application wires it to the grid, pictures and units).
void SetTaskSizesHook(std::function<TaskSizes()> hook);
// Installs what clears the network overlays of all map pictures (BeginTask from idle, code not 8,
// 11 or 19, and a NetDrawingHold).
void SetClearOverlaysHook(std::function<void()> hook);
// The owner of the network drawing on the map pictures, which keeps on each picture whether the
// network is drawn there and whether a drawing taken off it is owed back (pictures/netoverlays).
struct NetDrawingOwner {
    // Notes, on every picture the network is drawn on, that its drawing is taken and owed back;
    // true when there was any (the pictures are cleared by the overlay clearing afterwards).
    std::function<bool()> takeOff;
    // True while some picture is owed its drawing.
    std::function<bool()> owed;
    // Draws the network back on the pictures owed it (each as it was drawn there) and settles them.
    std::function<void()> giveBack;
};
// Installs that owner: the network drawing a task takes off (BeginTask from idle) and gives back.
void SetNetDrawingHooks(NetDrawingOwner owner);
// Installs what closes the open download, if any (EndTask aborts it).
void SetAbortDownloadHook(std::function<void()> hook);
// Which of the hooks above are installed (the start-up's hook audit reads them).
struct BusyHookState {
    bool taskSizes = false;
    bool clearOverlays = false;
    bool abortDownload = false;
    bool netDrawing = false;
};
BusyHookState InstalledBusyHooks();
// Replaces the clock of the progress display and Pause: seconds with fractions (null restores
// the steady clock, counted from its first reading).
void SetBusyClock(std::function<double()> clock);
// Seconds on that clock (a steady clock from its first reading unless SetBusyClock set another):
// for every measure of intervals (redraw limits, blinking, progress).
double SteadySeconds();

// Status text of a task code ("" for codes without one), a language text.
std::string TaskStatusText(int code);
// What BeginTask did: started a task from idle (the caller ends it with EndTask), took a nested
// step of the running task (the caller's own code calling again; the running task ends it), or
// refused (an event handler running inside the running task's event rounds: a second task the
// user tried to start; nothing changed and the caller does nothing).
enum class TaskStart { Started, Nested, Refused };
struct TaskBegin {
    TaskStart outcome = TaskStart::Refused;
    // True only when a task was started (the caller then owns the EndTask).
    operator bool() const { return outcome == TaskStart::Started; }
    bool started() const { return outcome == TaskStart::Started; }
    bool nested() const { return outcome == TaskStart::Nested; }
    bool refused() const { return outcome == TaskStart::Refused; }
};
// Enters busy mode with a task code. From idle: clears the network overlays (not for codes 8, 11 and
// 19, which draw nothing on map pictures),
// locks the UI, registers the progress callback with the support library, resets the file index,
// sets BusyState, the status text and TaskTotal, clears pause and slow-down, shows 1 % and lets
// events through: Started. Called by a running task's own code (at the event-round depth the task
// started at): BusyState, the status text and TaskTotal take the new code's values, the overlays
// and the file index are left: Nested. Called from an event handler inside the running task's
// event rounds (deeper than the task), or while BeginTask or EndTask is letting events through:
// Refused, nothing changes. BusyState is set before any event is let through.
TaskBegin BeginTask(int code);
// Count of tasks started from idle so far (BeginTask returning Started): what was told once "per
// task" is told again when it changed.
int TopLevelTaskSerial();
// Leaves busy mode: unlocks the UI, shows "Finalizado." (or "Cancelado pelo usuário" when the
// task was cancelled; the failure of NoteTaskFailure when one was noted) and "Pronto", hides the
// progress, aborts an open download, BusyState = 0; then gives back the network drawing the task
// took (unless a hold keeps it). Only a task that began (BeginTask returned Started) is ended:
// called when none began, it says nothing, unlocks nothing and gives nothing back (the busy state
// is 0 afterwards all the same).
void EndTask();
// What a task takes off the map pictures, it gives back. BeginTask from idle (codes that draw on
// map pictures) notes whether the network is drawn there before it takes it off, and EndTask
// draws it back as the task's last step, on every path: finished, cancelled, failed or drawing
// nothing. The drawing given back is a task of its own that leaves the status line as the ended
// task set it.
// What replaces the drawing is told per picture by the drawing's owner (pictures/netoverlays.h
// NetDrawingReplacedOn): the command's own result on the picture it made; every other picture,
// and every picture a composition inside a hold redrew, gets its drawing back.
// A command that clears the map pictures before its task, or runs several tasks one after the
// other, takes the drawing for its whole length: the tasks in between give nothing back, and it
// is given back once, when the last hold ends (at once when idle, otherwise at the end of the
// running task). The pictures are cleared when the hold is taken; a task begun under it leaves
// them as the command drew them since (a drawing waiting for its keep question), unless the
// network was drawn on them again meanwhile.
class NetDrawingHold {
public:
    NetDrawingHold();
    ~NetDrawingHold();
    NetDrawingHold(const NetDrawingHold&) = delete;
    NetDrawingHold& operator=(const NetDrawingHold&) = delete;
};
// A short call into the support library that may come outside any task (a picture's ground
// composed again for a view or a clone): while it lives and no task runs, the progress callback
// answers "go on" and lets no events through, so the call is not taken as stopped and nothing can
// start meanwhile. Inside a running task it changes nothing (a Stop still stops the call).
class LibraryCallOutsideTask {
public:
    LibraryCallOutsideTask();
    ~LibraryCallOutsideTask();
    LibraryCallOutsideTask(const LibraryCallOutsideTask&) = delete;
    LibraryCallOutsideTask& operator=(const LibraryCallOutsideTask&) = delete;
};
// True while a network drawing taken off is waiting to be given back (on some picture).
bool NetDrawingTaken();
// True while a command holds the drawing (a NetDrawingHold lives).
bool NetDrawingHeld();
// Notes a failure of the running task (language text): EndTask shows it in place of
// "Finalizado.", so that the status line keeps it. Cleared when a task starts from idle and when
// it ends.
void NoteTaskFailure(const std::string& text);
// Notes what a finished task has to say beside its end (language text, several joined by "; "):
// EndTask shows "Finalizado. " and the notes. Cleared as the failure is.
void NoteTaskNotice(const std::string& text);
// Shows progress: count / TaskTotal (count itself when TaskTotal is 0 or less) as a percentage
// 1..100, halves to even; count not above 0 (or not a number) hides the bar. The bar and its text
// are redrawn only when the percentage changes or 0.5 s have passed.
void SetProgress(double count);
// Current percentage of the progress display (1..100; 0 before any progress).
int ProgressPercent();
// Lets window events through when a task runs and force, slow-down or pause is set: shows the
// speed and pause state after AppTitle, holds while paused, waits 10 ms per call while slow.
// When idle it only clears the pause request.
void JobYield(bool force = false);
// Lets pending window events through once (guarded: an event handler cannot start a second task).
void DoEvents();
// Lets window events run until the given seconds have passed on the clock (at least once).
void Pause(double seconds);
// The status text: trimmed of blanks, kept and shown in the status label (language text).
void SetStatusText(const std::string& text);
// The status text last set.
const std::string& StatusText();

// Keys of picture windows and the splash while a task runs: Space toggles pause, "s" or "S"
// slow-down (each then JobYield(true)), Esc (27) cancels. True when the key was used.
bool TaskKeyPress(int keyAscii);
// The Stop command (menu, toolbar button, link window, first close of the main window): cancels.
void StopTask();

// Progress callback handed to the support library and called by the system's own long loops
// with their counter: lets events through, shows progress on every 8th count, honours pause and
// slow-down; returns 1 to go on, 0 once the task was cancelled.
extern "C" int TaskProgressCallback(int count);

}  // namespace vantrel
