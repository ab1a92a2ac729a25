#pragma once
// The printer seam: the system's printers by device name, the program's current printer (the
// system's default until a print picks another, kept for the run) and print jobs on it: page
// orientation, printable size, text height in the printer font, an image scaled into a rectangle,
// text at a vertical position, new pages, the end of the document and whether it failed. The
// printers come from a provider: the system's print service by default, which also offers
// "Arquivo PDF" (a PDF file the save picker asks for), or printers that write given PDF files
// (tests). Every job asks for colour. A PDF file is written whole: the document goes to the run's
// private temporary folder and then replaces the target through the safe writer, so a failed
// print leaves the old file as it was.
#include <QImage>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace vantrel {

// Page orientation codes.
namespace orientation {
constexpr int Portrait = 1, Landscape = 2;
}

// Where the printers come from.
class PrinterProvider {
public:
    virtual ~PrinterProvider() = default;
    // Device names of the printers, in the system's order (language texts).
    virtual std::vector<std::string> Names() = 0;
    // The system's default printer ("" when there is none).
    virtual std::string DefaultName() = 0;
    // The PDF file a printer writes instead of paper; "" for a real device.
    virtual std::string PdfFile(const std::string& name) {
        (void)name;
        return {};
    }
    // True for a printer that writes a PDF file the user names when printing (the save picker).
    virtual bool AsksFile(const std::string& name) {
        (void)name;
        return false;
    }
};

// Device name of the printer that writes a PDF file the user names ("Arquivo PDF", language text).
std::string PdfFilePrinterName();

// Printers that each write one PDF file: name and path pairs, in order; the first is the default.
class PdfPrinters : public PrinterProvider {
public:
    std::vector<std::pair<std::string, std::string>> printers;
    std::vector<std::string> Names() override;
    std::string DefaultName() override;
    std::string PdfFile(const std::string& name) override;
};

// The PDF file proposed for printing the document at path: the path's folder (the current folder
// when it has none or it is gone) and its name with ".pdf" in place of its extension; "" for "".
std::string PdfNameFor(const std::string& path);

// Installs the provider (not owned); null restores the system's print service. The current
// printer goes back to the default.
void SetPrinterProvider(PrinterProvider* provider);
// The printers' device names (language texts).
std::vector<std::string> PrinterNames();
// The program's current printer: the one a print last picked, else the default; "" without printers.
std::string CurrentPrinter();
// Makes name the current printer (kept for the run).
void SetCurrentPrinter(const std::string& name);

// One document on a printer. Sizes and positions are in printer units (device pixels of the
// printable area, origin at its upper-left corner). Every call after a failure does nothing;
// End reports it.
class PrintJob {
public:
    // A job on the named printer. On a printer that asks for its file, the save picker asks now,
    // proposing suggestedFile (a path, "" for none); a cancel makes the job Cancelled.
    explicit PrintJob(const std::string& printerName, const std::string& suggestedFile = {});
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // orientation::Portrait or Landscape; takes effect only before the first drawing.
    void SetOrientation(int code);
    int Orientation() const;
    // Printable width and height, printer units.
    double ScaleWidth() const;
    double ScaleHeight() const;
    // The printer font by name (mapped through the font table) and size in points.
    void SetFont(const std::string& name, double sizePt);
    // Height of a text (its lines times the line height) and width of its widest line in the
    // printer font, printer units.
    double TextHeight(const QString& text) const;
    double TextWidth(const QString& text) const;
    // Vertical position of the next text.
    double CurrentY() const { return currentY_; }
    void SetCurrentY(double y) { currentY_ = y; }
    // The image scaled into the rectangle.
    void DrawImage(const QImage& image, double x, double y, double w, double h);
    // Prints the text's lines from the left edge, starting at CurrentY, which moves below them;
    // a line that no longer fits on the page starts a new one first.
    void PrintText(const QString& text);
    // Ends the page; the next drawing goes on a new one at the top.
    void NewPage();
    // Ends the document (it goes to the printer); true when every step succeeded.
    bool End();
    // Whether a step failed so far.
    bool Failed() const { return failed_; }
    // Whether the user cancelled the file picker (nothing was printed; no message is due).
    bool Cancelled() const { return cancelled_; }
    // The PDF file the job writes; "" on a real device.
    const std::string& OutputFile() const { return target_; }
    // After a failure: the message naming the file and the system's reason (language text); ""
    // when the printer gave no reason (the caller names the printer).
    const std::string& ErrorText() const { return error_; }

private:
    bool Begin();
    struct Impl;
    std::unique_ptr<Impl> d_;
    double currentY_ = 0;
    bool failed_ = false;
    bool ended_ = false;
    bool cancelled_ = false;
    std::string target_;   // PDF file to replace at End, "" for a device
    std::string spool_;    // the document while it is written (private temporary folder)
    std::string error_;
};

}  // namespace vantrel
