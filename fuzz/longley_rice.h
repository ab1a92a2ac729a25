#pragma once
// The Longley-Rice entry of the support library called as the link budget calls it, with checks
// that hold for any inputs: the result is one of the model's codes and is also in the record's
// code field, a failed call leaves a loss of 1000 dB, and nothing is written past the path arrays.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/supportlib.h"
#include "fuzz.h"
#include "vnwdlx32/entries.h"

namespace vantrel::fuzz {

struct LongleyRiceCall {
    std::vector<double> profile = std::vector<double>(vnwdlx32::kPathArraySize, 0.0);
    std::array<uint8_t, vnwdlx32::rec::kSize> record{};
    std::array<double, 16> clutterHeight{}, clutterDensity{};
    std::vector<uint8_t> landCover = std::vector<uint8_t>(vnwdlx32::kPathArraySize, 0);
};

inline double RecordDouble(const std::array<uint8_t, vnwdlx32::rec::kSize>& r, int offset) {
    double v;
    std::memcpy(&v, r.data() + offset, sizeof v);
    return v;
}
inline int32_t RecordInt(const std::array<uint8_t, vnwdlx32::rec::kSize>& r, int offset) {
    int32_t v;
    std::memcpy(&v, r.data() + offset, sizeof v);
    return v;
}

// Runs the call and checks what holds for any inputs; returns the model's code (-1 without the entry).
inline int32_t RunLongleyRice(LongleyRiceCall& c) {
    const auto lrnew = reinterpret_cast<vnwdlx32::LRnewFn>(Support().Entry("LRnew"));
    if (!lrnew) return -1;
    constexpr size_t kGuard = 16;
    constexpr double kGuardValue = -7.25e33;
    constexpr uint8_t kGuardByte = 0xA5;
    std::vector<double> profile = c.profile, loss(vnwdlx32::kPathArraySize + kGuard, kGuardValue);
    profile.resize(vnwdlx32::kPathArraySize + kGuard, kGuardValue);
    std::vector<uint8_t> landCover = c.landCover;
    landCover.resize(vnwdlx32::kPathArraySize + kGuard, kGuardByte);
    std::array<double, 16 + kGuard> heights{}, densities{};
    heights.fill(kGuardValue);
    densities.fill(kGuardValue);
    std::copy(c.clutterHeight.begin(), c.clutterHeight.end(), heights.begin());
    std::copy(c.clutterDensity.begin(), c.clutterDensity.end(), densities.begin());
    std::array<uint8_t, vnwdlx32::rec::kSize + kGuard> record{};
    record.fill(kGuardByte);
    std::copy(c.record.begin(), c.record.end(), record.begin());
    const int32_t code = lrnew(profile.data(), loss.data(), heights.data(), densities.data(), landCover.data(), record.data());
    std::copy(record.begin(), record.begin() + vnwdlx32::rec::kSize, c.record.begin());
    Trace("model code " + std::to_string(code) + ", loss " + std::to_string(RecordDouble(c.record, vnwdlx32::rec::kLoss)));

    const bool known = code == 0 || code == 1 || (code >= 1000 && code <= 1022) || code == 1100;
    Check(known, "the model returned a code it does not have");
    Check(RecordInt(c.record, vnwdlx32::rec::kModelCode) == code, "the record's code field differs from the returned code");
    const double endLoss = RecordDouble(c.record, vnwdlx32::rec::kLoss);
    if (code >= 1000) Check(endLoss == vnwdlx32::kFailedLossDb, "a failed call left a loss other than 1000 dB");
    if (code == 0 || code == 1) Check(!std::isnan(endLoss), "a computed loss is not a number");
    for (size_t k = vnwdlx32::kPathArraySize; k < loss.size(); ++k) {
        Check(loss[k] == kGuardValue, "written past the loss array");
        Check(profile[k] == kGuardValue, "written past the profile array");
        Check(landCover[k] == kGuardByte, "written past the land-cover array");
    }
    for (size_t k = 16; k < heights.size(); ++k)
        Check(heights[k] == kGuardValue && densities[k] == kGuardValue, "written past the clutter tables");
    for (size_t k = vnwdlx32::rec::kSize; k < record.size(); ++k) Check(record[k] == kGuardByte, "written past the record");
    return code;
}

}  // namespace vantrel::fuzz
