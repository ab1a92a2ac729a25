// A batch job file as the command-line run reads it, parsing only (no job is run): TAB-separated
// lines of up to 25 fields, read until a line holds fewer than 15. Every job read has a log path
// beside its picture, a two-ray mode of 0..2, a resolution within 16 bits, and a grid bound, an
// azimuth step and a sector check that stay defined whatever the numbers.
#include "fuzz.h"

#include <QFile>

#include <cmath>

#include "core/helpers.h"
#include "core/paths.h"
#include "coverage/jobfile.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(job_file) {
    const std::string path = fuzz::WriteInput(data, size, "trabalhos.txt");
    QFile file;
    if (!OpenBinaryIfExists(file, path)) return;
    std::vector<std::string> fields(26);
    int jobs = 0;
    while (ReadDelimitedLine(file, fields, 1, 25, sep::Tab) >= 15) {
        fuzz::Check(++jobs <= static_cast<int>(size), "more jobs than bytes");
        const CoverageJob job = ReadCoverageJob(fields, path, "/programa/");
        for (size_t i = 1; i <= 25; ++i)
            fuzz::Check(job.fields[i] == (i < fields.size() ? fields[i] : std::string()), "a field not kept as read");
        if (job.picturePath.size() >= 3) {
            fuzz::Check(job.logPath.size() == job.picturePath.size() &&
                            job.logPath.compare(0, job.logPath.size() - 3, job.picturePath, 0,
                                                job.picturePath.size() - 3) == 0 &&
                            job.logPath.substr(job.logPath.size() - 3) == "log",
                        "the log is not beside the picture");
        } else {
            fuzz::Check(job.logPath.empty(), "a log for a picture path too short");
        }
        fuzz::Check(job.twoRayMode >= 0 && job.twoRayMode <= 2, "a two-ray mode outside 0..2");
        fuzz::Check(job.resolutionOverflow ? job.resolutionM == 0 : std::abs(job.resolutionM) <= 32767,
                    "a resolution beyond 16 bits");
        fuzz::Check(job.picturePath.find('\\') == std::string::npos, "a picture path with a backslash");
        const int32_t n = JobGridUpperBound(job.rangeKm * 2, job.resolutionM);
        if (n >= 1 && n <= kJobGridMax) {
            const float step = JobAzimuthStep(n);
            fuzz::Check(std::isfinite(step) && step > 0, "an azimuth step that is no positive number");
            (void)JobSectorValid(job.aztMinDeg, job.aztMaxDeg, step);
        }
        fuzz::Check(!JobInvalidDataMessage(path, fields).empty(), "an empty invalid-data message");
        (void)JobElevationLine(job.groundElevM, true, job.txHeightM, job.mobileHeightM);
    }
    fuzz::Trace(std::to_string(jobs) + " jobs read");
}
