// Zip extraction as the downloads use it: every entry flat into one folder. Whatever the archive
// holds (names climbing out, absolute names, links, encrypted entries opened with a password),
// nothing appears outside that folder, and never more bytes than the size limit.
#include "fuzz.h"

#include <QFileInfo>

#include "internet/zipextract.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(zip_extract) {
    // Encrypted entries are tried with a password, as after the user typed one.
    SetInputBox([](const std::string&, const std::string&, const std::string&) { return std::string("segredo"); });
    const std::string root = fuzz::FreshFolder("zip");
    const std::string archive = root + "/input.zip";
    {
        const std::string tmp = fuzz::WriteInput(data, size, "input.zip");
        fuzz::Check(std::rename(tmp.c_str(), archive.c_str()) == 0, "input placed");
    }
    const std::string target = root + "/out";
    fuzz::FreshFolder("zip/out");
    UnzipArchive(archive, target);
    for (const std::string& entry : fuzz::TreeListing(root))
        fuzz::Check(entry == "input.zip" || entry == "out" || entry.rfind("out/", 0) == 0,
                    ("extraction wrote outside its folder: " + entry).c_str());
    uint64_t written = 0;
    for (const std::string& entry : fuzz::TreeListing(target)) {
        fuzz::Check(entry.find('/') == std::string::npos, ("extraction made a subfolder: " + entry).c_str());
        written += static_cast<uint64_t>(QFileInfo(QString::fromStdString(target + "/" + entry)).size());
    }
    fuzz::Check(written <= UnzipMaxBytes(), "extraction wrote more than the size limit");
}
