/*
 * Shows a row for each network unit with the last text received for it and a running count.
 * ShowMulticastMonitor opens the window and installs a sink, through which the channel's texts
 * reach change(). The sink finds the window through g_monitor, which turns null once the window is
 * deleted. Closing removes the sink and stores the rectangle in twips, which Form_Load reads at
 * the next opening.
 */
#include "live/frmDebug.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QFontMetrics>

#include <cmath>
#include <cstdio>

#include "core/oldsem.h"
#include "core/settings.h"
#include "core/text.h"
#include "live/udpchannel.h"
#include "network/nettables.h"
#include "toolkit/fonttable.h"
#include "toolkit/screenunits.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

// The window deletes itself on closing; a QPointer then becomes null, where a plain pointer would
// dangle.
QPointer<frmDebug> g_monitor;

constexpr int kDesignedH = 320;  // pixels
// The widest monitor line, its TABs shown as blanks: the datagram (a 20-character name of wide
// letters) padded to 68 characters, blank, fix time, blank, "[sender]", blank, time of reception,
// mark, blank, a 7-digit count. Measured, not counted: the font may fall back to a proportional one.
QString WidestLine() {
    QString datagram = QStringLiteral("8888 188\u00B088'88.8\"W 88\u00B088'88.8\"W ") + QString(20, QLatin1Char('W')) +
                       QStringLiteral(" 88:88:88 ");
    // The text so far has 62 characters, so six dashes bring it to 68.
    datagram = datagram.leftJustified(68, QLatin1Char('-'));
    return datagram + QStringLiteral(" 88:88:88 [888.888.888.888] 88:88:88 * 8888888");
}
constexpr double kListMarginWTw = 200, kListMarginHTw = 100;

// A stored rectangle value in twips; NaN when it is no number.
double StoredTwips(const char* key) {
    bool ok = false;
    // A missing setting reads as 0, and a width or height of 0 fails the test in Form_Load. NaN
    // fails it as well, since its comparisons are false.
    const double v = ToQ(GetSettingValue(key, "0")).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : NAN;
}

}  // namespace

frmDebug::frmDebug(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmDebug"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ToQ(L("Monitor de canal Multicast")));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    // Set before DesignedWidth(), which measures with this font.
    List1->setFont(MapFont("Courier New", 9, true, false));
    // The designed size comes first, so that a usable stored rectangle in Form_Load can replace
    // it.
    resize(DesignedWidth(), kDesignedH);
    Form_Load();
}

int frmDebug::DesignedWidth() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return DesignedWidth(screen ? screen->availableGeometry().width() : 1024);
}

int frmDebug::DesignedWidth(int screenWidth) const {
    const QFontMetrics metrics(List1->font());
    const int line = metrics.horizontalAdvance(WidestLine());
    const int frame = 2 * List1->frameWidth() + List1->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                      2 * List1->spacing() + 8;  // the list's frame, its scroll bar, the item's margins
    // Adds the margin that resizeEvent takes off again, so the list itself gets the full line and
    // its frame.
    const int wanted = line + frame + static_cast<int>(TwipsToPixelsX(kListMarginWTw));
    return std::min(wanted, screenWidth);
}

void frmDebug::Form_Load() {
    TranslateForm(this);
    const double left = StoredTwips("DebugLeft"), top = StoredTwips("DebugTop");
    const double width = StoredTwips("DebugWidth"), height = StoredTwips("DebugHeight");
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const double screenW = PixelsToTwipsX(area.width()), screenH = PixelsToTwipsY(area.height());
    // A rectangle that does not fit the screen (or is no number) leaves the designed one.
    if (width > 0 && height > 0 && left >= 0 && top >= 0 && left < screenW && top < screenH && width <= screenW &&
        height < screenH) {
        setGeometry(static_cast<int>(TwipsToPixelsX(left)), static_cast<int>(TwipsToPixelsY(top)),
                    static_cast<int>(TwipsToPixelsX(width)), static_cast<int>(TwipsToPixelsY(height)));
    }
    // An empty row 0 makes the row number equal the unit number, which change() relies on.
    ListAdd(List1, "");
    for (size_t i = 1; i < Units.size(); ++i) {
        const std::string number = std::to_string(i);
        // Pads to four digits: 7 becomes "0007". Longer numbers stay as they are, and the test
        // keeps the unsigned subtraction from wrapping.
        ListAdd(List1, std::string(number.size() < 4 ? 4 - number.size() : 0, '0') + number);
    }
    RxCounts.assign(Units.empty() ? 1 : Units.size(), 0);
    ListReady = true;
}

void frmDebug::change(int u, const std::string& text) {
    // Texts are dropped until Form_Load has filled the list, and so are those for units added
    // since, because the list does not grow.
    if (!ListReady || u < 0 || u >= List1->count() || static_cast<size_t>(u) >= RxCounts.size()) return;
    int32_t& count = RxCounts[static_cast<size_t>(u)];
    // The count returns to 0 at kMonitorCountWrap, which bounds its digits and so the line's
    // width.
    count = (count + 1) % kMonitorCountWrap;
    ListSet(List1, u, text + std::to_string(count));
}

int32_t frmDebug::RxCount(int u) const {
    return u >= 0 && static_cast<size_t>(u) < RxCounts.size() ? RxCounts[static_cast<size_t>(u)] : 0;
}

void frmDebug::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    const int w = width() - static_cast<int>(TwipsToPixelsX(kListMarginWTw));
    const int h = height() - static_cast<int>(TwipsToPixelsY(kListMarginHTw));
    // At least one pixel each way, as the margins can exceed a very small window.
    List1->setGeometry(0, 0, std::max(1, w), std::max(1, h));
}

void frmDebug::closeEvent(QCloseEvent* e) {
    MonitorOpen = false;
    // Cut off first, so that no further text is sent to a window about to be deleted.
    MonitorSink() = nullptr;
    // The area without the window frame, matching the setGeometry call in Form_Load; a rectangle
    // with the frame would shift the window at each opening.
    const QRect r = geometry();
    SaveSettingValue("DebugLeft", std::to_string(std::lround(PixelsToTwipsX(r.x()))));
    SaveSettingValue("DebugTop", std::to_string(std::lround(PixelsToTwipsY(r.y()))));
    SaveSettingValue("DebugWidth", std::to_string(std::lround(PixelsToTwipsX(r.width()))));
    SaveSettingValue("DebugHeight", std::to_string(std::lround(PixelsToTwipsY(r.height()))));
    QDialog::closeEvent(e);
}

frmDebug* MulticastMonitorWindow() { return g_monitor; }

void ShowMulticastMonitor(QWidget* owner) {
    // A second call while the monitor is open leaves it as it is.
    if (MonitorOpen && g_monitor) return;
    frmDebug* w = new frmDebug(owner);
    g_monitor = w;
    w->show();
    MonitorOpen = true;
    MonitorSink() = [](int u, const std::string& text) {
        if (g_monitor) g_monitor->change(u, text);
    };
}

void CloseMulticastMonitor() {
    // Goes through closeEvent, so the rectangle is stored and the sink removed here too.
    if (g_monitor) g_monitor->close();
}

}  // namespace vantrel
