/*
 * Lists the available printers through a replaceable provider, remembers the current one for the
 * run, and draws documents with QPainter on a QPrinter. A print job decides at construction
 * whether it goes to a device or to a PDF target, which it spools to a temporary file. The first
 * drawing call opens the painter, so orientation has to be settled before it. Any failure is
 * latched: later drawing calls return at once, and the end of the job reports it. Only a
 * successful end copies the spool over the target.
 */
#include "toolkit/printer.h"

#include <QFile>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/dialogs.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/paths.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "toolkit/fonttable.h"

namespace vantrel {

namespace {

// The system's print queues, and after them the PDF file printer (a machine without a print
// queue still prints); the PDF file printer is the default when the system names none.
class SystemPrinters final : public PrinterProvider {
public:
    std::vector<std::string> Names() override {
        std::vector<std::string> names;
        const std::string pdf = PdfFilePrinterName();
        // A system queue with the same name as the PDF printer is left out, so the name appears
        // once and AsksFile can tell the two apart by name alone.
        for (const QString& n : QPrinterInfo::availablePrinterNames())
            if (FromQ(n) != pdf) names.push_back(FromQ(n));
        names.push_back(pdf);
        return names;
    }
    std::string DefaultName() override {
        const std::string name = FromQ(QPrinterInfo::defaultPrinterName());
        return name.empty() ? PdfFilePrinterName() : name;
    }
    bool AsksFile(const std::string& name) override { return name == PdfFilePrinterName(); }
};

SystemPrinters g_system;
PrinterProvider* g_provider = &g_system;
std::string g_current;
// Kept apart from g_current so that an empty name can also be a choice, distinct from none made
// yet.
bool g_currentChosen = false;

constexpr double kMarginMm = 10;

// At least kMarginMm of paper around the printable area, measured in the device's own pixels: Qt
// rounds margins to whole device units (a PDF's points: 10 mm became 28 pt, 9.88 mm), so they
// are set in whole points and widened a point at a time until every side keeps the distance.
void KeepMargins(QPrinter& printer) {
    // Pixels per millimetre, as resolution counts dots per inch: 1200 dpi gives about 47.2, so 10
    // mm needs about 472 pixels.
    const double perMm = printer.resolution() / 25.4;
    // 10 mm is 28.35 pt, so the search starts at 29. It stops below 72 pt (one inch); if no width
    // satisfies all sides, the last one tried, 71 pt, stays set.
    for (double pt = std::ceil(kMarginMm / 25.4 * 72); pt < 72; ++pt) {
        printer.setPageMargins(QMarginsF(pt, pt, pt, pt), QPageLayout::Point);
        const QRect paper = printer.paperRect(QPrinter::DevicePixel).toAlignedRect();
        const QRectF page = printer.pageRect(QPrinter::DevicePixel);
        const double need = kMarginMm * perMm;
        // Far edges are computed as start plus size because QRect::right() and bottom() lie one
        // pixel short of the true edge.
        if (page.left() - paper.left() >= need && page.top() - paper.top() >= need &&
            paper.left() + paper.width() - (page.left() + page.width()) >= need &&
            paper.top() + paper.height() - (page.top() + page.height()) >= need)
            return;
    }
}

}  // namespace

std::string PdfFilePrinterName() { return L("Arquivo PDF"); }

std::string PdfNameFor(const std::string& path) {
    if (path.empty()) return {};
    const std::string name = GetPathFileName(path);
    // Only the last extension goes: "a.tar.gz" gives "a.tar.pdf". A name whose only dot comes
    // first, such as ".notes", is kept whole and becomes ".notes.pdf".
    const size_t dot = name.find_last_of('.');
    const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string folder = GetPathFolder(path);
    if (folder.empty() || !FileExists(folder)) folder = CurrentFolder();
    return folder + base + ".pdf";
}

std::vector<std::string> PdfPrinters::Names() {
    std::vector<std::string> names;
    for (const auto& p : printers) names.push_back(p.first);
    return names;
}

std::string PdfPrinters::DefaultName() { return printers.empty() ? std::string() : printers.front().first; }

// With duplicate names the first pair wins. An unknown name gives "", which a print job takes to
// mean a real device.
std::string PdfPrinters::PdfFile(const std::string& name) {
    for (const auto& p : printers)
        if (p.first == name) return p.second;
    return {};
}

void SetPrinterProvider(PrinterProvider* provider) {
    // Only the pointer is kept, so the provider must outlive its use here. The chosen name is
    // dropped below because it belonged to the previous provider's list.
    g_provider = provider ? provider : &g_system;
    g_current.clear();
    g_currentChosen = false;
}

std::vector<std::string> PrinterNames() { return g_provider->Names(); }

// A chosen name is returned without checking it against the list; a default is used only if the
// list contains it, otherwise the first printer stands in.
std::string CurrentPrinter() {
    if (g_currentChosen) return g_current;
    const std::vector<std::string> names = PrinterNames();
    if (names.empty()) return {};
    const std::string def = g_provider->DefaultName();
    return std::find(names.begin(), names.end(), def) != names.end() ? def : names.front();
}

void SetCurrentPrinter(const std::string& name) {
    g_current = name;
    g_currentChosen = true;
}

struct PrintJob::Impl {
    QPrinter printer{QPrinter::HighResolution};
    // Declared after the printer so that it is destroyed first: a painter must not outlive the
    // device it paints on.
    QPainter painter;
    QFont font;
    bool begun = false;
    bool pageUsed = false;
    QRectF Page() const { return printer.pageRect(QPrinter::DevicePixel); }
};

PrintJob::PrintJob(const std::string& printerName, const std::string& suggestedFile) : d_(std::make_unique<Impl>()) {
    if (g_provider->AsksFile(printerName)) {
        target_ = PickSaveFile(suggestedFile, L("Arquivo PDF (PDF)"), "*.pdf", PdfFilePrinterName(), "pdf");
        // A cancel also counts as a failure, so the one failed_ check stops all drawing.
        if (target_.empty()) cancelled_ = failed_ = true;
    } else {
        target_ = g_provider->PdfFile(printerName);
    }
    if (!target_.empty()) {
        // The document is spooled privately and replaces the target whole at End.
        static int spoolCount = 0;
        const std::string folder = TempPath();
        if (folder.empty()) {
            failed_ = true;
            error_ = L("Impossível criar o arquivo ") + PathShown(target_);
        } else {
            // The counter gives each job its own spool name, so two jobs alive at once don't write
            // to the same file.
            spool_ = folder + "print" + std::to_string(++spoolCount) + ".pdf";
            d_->printer.setOutputFormat(QPrinter::PdfFormat);
            d_->printer.setOutputFileName(PathToQ(spool_));
        }
    } else if (!cancelled_) {
        d_->printer.setPrinterName(ToQ(printerName));
        if (!d_->printer.isValid()) failed_ = true;
    }
    // Colour asked for explicitly: a queue whose driver names no colour mode would print grey.
    d_->printer.setColorMode(QPrinter::Color);
    // Page setup runs even for a failed or cancelled job, so sizes and text can still be measured
    // on it.
    d_->printer.setFullPage(false);
    d_->printer.setPageOrientation(QPageLayout::Portrait);
    // At least 10 mm of paper around what is printed: the page's printable area, not its edge.
    KeepMargins(d_->printer);
    d_->printer.setDocName(QStringLiteral("Vantrel"));
    SetFont("Arial", 10);
}

// A PDF job dropped without End leaves its target untouched. The painter closes first, so the
// spool is no longer being written when it is removed; this also clears a spool left by a failed
// End.
PrintJob::~PrintJob() {
    if (d_->begun && !ended_) d_->painter.end();
    if (!spool_.empty()) QFile::remove(PathToQ(spool_));
}

void PrintJob::SetOrientation(int code) {
    if (d_->begun) return;
    d_->printer.setPageOrientation(code == orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Measured again because turning the page changes which paper sides the margins apply to.
    KeepMargins(d_->printer);
}

int PrintJob::Orientation() const {
    return d_->printer.pageLayout().orientation() == QPageLayout::Landscape ? orientation::Landscape
                                                                             : orientation::Portrait;
}

double PrintJob::ScaleWidth() const { return d_->Page().width(); }
double PrintJob::ScaleHeight() const { return d_->Page().height(); }

void PrintJob::SetFont(const std::string& name, double sizePt) {
    QFont f(MappedFontFamily(name));
    f.setPointSizeF(sizePt);
    // Tying the font to the printer makes its point size resolve at the printer's resolution, not
    // the screen's. Before the painter opens the font is only stored, and Begin applies it.
    d_->font = QFont(f, &d_->printer);
    if (d_->begun) d_->painter.setFont(d_->font);
}

double PrintJob::TextHeight(const QString& text) const {
    const QFontMetricsF m(d_->font, &d_->printer);
    // Splitting always yields at least one piece, so an empty text is one line high and "a\nb\n"
    // is three.
    return m.lineSpacing() * static_cast<double>(text.split(QLatin1Char('\n')).size());
}

double PrintJob::TextWidth(const QString& text) const {
    const QFontMetricsF m(d_->font, &d_->printer);
    double w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, m.horizontalAdvance(line));
    return w;
}

bool PrintJob::Begin() {
    if (failed_ || ended_) return false;
    if (d_->begun) return true;
    if (!d_->painter.begin(&d_->printer)) {
        failed_ = true;
        return false;
    }
    d_->begun = true;
    // Opening a painter resets its settings, so the stored font has to be applied after begin.
    d_->painter.setFont(d_->font);
    d_->painter.setPen(Qt::black);
    return true;
}

// Stretches the image to exactly w by h, without keeping its proportions, and leaves currentY_
// alone: text that should follow below needs SetCurrentY.
void PrintJob::DrawImage(const QImage& image, double x, double y, double w, double h) {
    if (!Begin()) return;
    d_->painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The picture's own pixels go into a PDF as they are, never re-encoded as JPEG.
    d_->painter.setRenderHint(QPainter::LosslessImageRendering, true);
    d_->painter.drawImage(QRectF(x, y, w, h), image);
    d_->pageUsed = true;
}

void PrintJob::PrintText(const QString& text) {
    if (!Begin()) return;
    const QFontMetricsF m(d_->font, &d_->printer);
    QString t = text;
    t.remove(QLatin1Char('\r'));
    for (const QString& line : t.split(QLatin1Char('\n'))) {
        // With a page 1000 high and lines of 300, lines start at 0, 300 and 600, and the fourth
        // opens a new page. A line taller than the page is still drawn at the top instead of
        // leaving a blank page before it.
        if (currentY_ + m.lineSpacing() > ScaleHeight() && currentY_ > 0) NewPage();
        if (failed_) return;
        // drawText takes the baseline, so the ascent is added to put the line's top at currentY_.
        // Long lines are not wrapped.
        d_->painter.drawText(QPointF(0, currentY_ + m.ascent()), line);
        d_->pageUsed = true;
        currentY_ += m.lineSpacing();
    }
}

void PrintJob::NewPage() {
    // On a fresh job this opens the document first, so the page it then ends is a blank first
    // page.
    if (!Begin()) return;
    if (!d_->printer.newPage()) failed_ = true;
    currentY_ = 0;
}

bool PrintJob::End() {
    if (ended_) return !failed_;
    // A job with nothing drawn is still opened, so it produces a document with one blank page.
    if (!failed_ && !d_->begun) Begin();
    // Must come before the spool is read: the PDF is complete only once the painter has closed.
    if (d_->begun && !d_->painter.end()) failed_ = true;
    ended_ = true;
    if (!failed_ && !spool_.empty()) {
        QFile spooled(PathToQ(spool_));
        const QByteArray bytes = spooled.open(QIODevice::ReadOnly) ? spooled.readAll() : QByteArray();
        spooled.close();
        QFile::remove(PathToQ(spool_));
        // Covers both a spool that could not be opened and an empty one, so the target is never
        // replaced by an empty file.
        if (bytes.isEmpty()) {
            failed_ = true;
            error_ = L("Erro ao gravar o arquivo ") + PathShown(target_);
        } else if (!WriteFileWhole(target_, bytes.toStdString(), error_)) {
            failed_ = true;
        }
    }
    return !failed_;
}

}  // namespace vantrel
