#pragma once
// The multicast monitor "Monitor de canal Multicast": one list line per unit of the network (line
// 0 for lines of no unit), each holding the last line received for that unit and how many came.
// A modeless tool window over the main window; its rectangle (twips) is kept in the settings
// DebugLeft, DebugTop, DebugWidth and DebugHeight.
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QListWidget;

namespace vantrel {

// Received lines counted per list line wrap at this count.
constexpr int32_t kMonitorCountWrap = 1 << 20;

class frmDebug : public QDialog {
    Q_OBJECT
public:
    explicit frmDebug(QWidget* owner);

    QListWidget* List1 = nullptr;

    // Line u shows text followed by its new count; nothing for u outside the list's lines or
    // before the list is ready.
    void change(int u, const std::string& text);
    // Lines received for line u so far, modulo 2^20.
    int32_t RxCount(int u) const;
    // The designed width in pixels: one whole line with a 7-digit count in the list's font, the
    // list's frame and margin, at most the screen's width (a stored rectangle still wins).
    int DesignedWidth() const;
    // The same on a screen screenWidth pixels wide.
    int DesignedWidth(int screenWidth) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    std::vector<int32_t> RxCounts;
    bool ListReady = false;
};

// The open monitor, or null.
frmDebug* MulticastMonitorWindow();
// Opens the monitor over owner when it is not open (MonitorOpen set then); nothing otherwise.
void ShowMulticastMonitor(QWidget* owner);
// Closes the open monitor (its rectangle is written); nothing when none is open.
void CloseMulticastMonitor();

}  // namespace vantrel
