#pragma once
// Shared pieces of the test executables (the library tests/support/, linked by every one of them).
// Here, each declared below:
//   ScriptedUi()          the scripted message boxes and pickers installed for the whole run
//   TempDir()             a private folder for this executable's run
//   PrepareProgramStart(), HasPortableSettings(), CopySamples()   the running program in a test
//   ReleaseFiles(), MakeProgramFolder(), OwnProgramFolder()   a program folder of a test's own
//   ArtifactDir()         <build>/test-artifacts, for pictures a reviewer looks at
//   GrabAndSave()         grabs a window, saves its PNG under test-artifacts, returns the image
//   SaveArtifact()        saves an image as a PNG under test-artifacts
//   WriteFileBytes(), ReadFileBytes(), Bmp24()   files by hand (Bmp24: a 24-bit BMP's bytes)
//   Srtm3Tile(), WriteFlatSrtm3Tile()             3" SRTM tiles by hand
//   ScopedFileSizeLimit   no file may grow past a size: a write fails as on a full disk
//   OnSmallFileSystem()   runs a body in a child process with a small file system of its own
//   ModeBitsBind          the file mode bits bind this thread even for the superuser
//   ReadOnlyFolder        a folder made read-only (mode bits bound) for a scope
// Beside it, header only (include the one a suite needs):
//   scriptedkeep.h        ScriptedKeep: answers the keep question and records it
//   boxstate.h            BoxState: a picture box's picture and drawing state, to compare runs
//   stoppinghost.h        StoppingHost: a status bar that presses Stop past a progress figure
//   mapworld.h            a map, its white map picture, units by pixel, one network, the plot
//                         over the whole circle (the benchmarks use it too)
//   samplemap.h           the sample network, map and picture of the program folder opened
//   scripteddialog.h      ScriptedDialog: the next modal form opened offscreen, its boxes
//                         filled, a button pressed; the prompts it raised
//   testpaths.h           where the fixtures are (force-included in every test source)
#include <sys/resource.h>

#include <QImage>
#include <QRect>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "core/uiservices.h"

class QWidget;

namespace vantrel::test {

// The scripted UI services installed for the whole test run; tests Clear() it as they need.
ScriptedUiServices& ScriptedUi();
// A private folder for this test executable's run (removed at exit).
const std::string& TempDir();
// Folder for pictures a test renders, for a reviewer to look at: <build>/test-artifacts.
std::string ArtifactDir();
// The running program started in a test from programFolder: the last window closing does not
// quit, the folder is the program folder and the stored settings are cleared.
void PrepareProgramStart(const std::string& programFolder);
// The files of the release, relative to a program folder, in the order of
// <build>/release-files.txt (the programs, the support libraries, the data files): what a user's
// program folder holds, without the benchmarks and test helpers the build also puts into bin.
const std::vector<std::string>& ReleaseFiles();
// Puts the release's files of <build>/bin into folder (made when missing; a path as in
// core/paths.h), so that a program started from there takes folder as its program folder: the
// data files copied, so that nothing written there in place reaches bin, and the programs and
// libraries hard-linked (copied where links fail) unless linkPrograms is false (a folder whose
// modes a test changes must hold copies only). False when one could not be put there.
bool MakeProgramFolder(const std::string& folder, bool linkPrograms = true);
// A program folder of this test process's own, made once by MakeProgramFolder under TempDir(),
// with a trailing "/"; "" when it could not be made. The program folder <build>/bin is the
// build's: no test writes there (every test case is checked), so a test whose program writes
// beside itself (a desktop start, a coverage's log, a job run in process) runs from this one.
const std::string& OwnProgramFolder();
// Whether a program folder holds portable settings (vnw.ini), which a test run must not touch.
bool HasPortableSettings(const std::string& programFolder);
// The sample network, map, picture and its data file of programFolder/samples copied into folder
// (replacing copies there); false when one could not be copied.
bool CopySamples(const std::string& programFolder, const std::string& folder);
// Grabs what w shows and saves it as ArtifactDir()/name; the grabbed image, or a null image when
// it could not be saved.
QImage GrabAndSave(QWidget& w, const std::string& name);
// Sets main to 796 x 433 pixels at the top-left corner of the primary screen's available area
// and shows it; gives that area.
QRect SmallMainAtScreenTop(QWidget& main);
// "" when the dialog (its frame) lies inside area, else where it lies; a dialog larger than the
// area counts as inside when its top-left corner is.
std::string PlacedOutside(const QWidget& dialog, const QRect& area);
// Saves image as ArtifactDir()/name; true on success.
bool SaveArtifact(const QImage& image, const std::string& name);
// Writes bytes to a file (creating folders); true on success.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Reads a whole file ("" when missing).
std::string ReadFileBytes(const std::string& path);
// The bytes of a 3" SRTM tile (1201 x 1201 big-endian signed 16-bit samples, rows from the north
// edge); height(row, col) gives the sample.
std::string Srtm3Tile(const std::function<int16_t(int row, int col)>& height);
// Writes a 3" SRTM tile of heightM everywhere to path unless a file is there; true when it is.
bool WriteFlatSrtm3Tile(const std::string& path, int16_t heightM);
// The reason the program's messages give for an error number (SystemErrorText), as UTF-8.
std::string ReasonText(int code);
// The bytes of a width x height 24-bit BMP written from the format's description (bottom-up rows
// padded to 4 bytes with zeros); rgb(x, row) gives 0xRRGGBB of the pixel in file row `row`
// (row 0 is the bottom one).
std::string Bmp24(int width, int height, const std::function<uint32_t(int x, int row)>& rgb);

// For its lifetime no file this process writes may grow past bytes, and SIGXFSZ is ignored: a
// write beyond fails with EFBIG, as on a full disk, even for the superuser.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool ok_ = false;
};

// What a body run in a child process said: its exit code and its text.
struct ChildOutcome {
    int code = -1;  // the body's code; -1 when the child did not end normally
    std::string said;
};
// The code of a child that could not mount its own file system (the test is skipped).
constexpr int kNoSmallFileSystem = 77;
// Runs body in a child process with a mount table of its own in which the existing folder (a path
// as in core/paths.h) is a fresh tmpfs of sizeKb (a full disk is a few writes away); body returns
// its code and text.
ChildOutcome OnSmallFileSystem(const std::string& folder, int sizeKb, const std::function<ChildOutcome()>& body);

// For its lifetime the file mode bits decide what this thread may open, also for the superuser
// (the capabilities that override them are lowered for the thread).
class ModeBitsBind {
public:
    ModeBitsBind();
    ~ModeBitsBind();
    ModeBitsBind(const ModeBitsBind&) = delete;
    ModeBitsBind& operator=(const ModeBitsBind&) = delete;
    // True when the file mode bits decide what this thread may open.
    bool Binds() const;

private:
    unsigned saved_[6]{};  // the thread's capability sets as read
    bool dropped_ = false;
};

// For its lifetime the folder (a path as in core/paths.h) is read-only (owner read and search) and
// the mode bits bind this thread; owner read, write and search are given back at the end.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool Binds() const { return bind_.Binds(); }

private:
    std::string folder_;
    ModeBitsBind bind_;
};

}  // namespace vantrel::test
