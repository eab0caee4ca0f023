// How far this computer believes a time stamped elsewhere. Another computer's clock may run ahead
// of ours by days or years, and a feed's LAST-MODIFIED comes from its server's clock; a stamp from
// such a clock would win every comparison until our clock caught up with it. A stamp is believed
// only up to this computer's time plus a small margin, which covers clocks that are merely a
// little apart: merges hold back what is stamped later (cloud_merge.h), imports lower a feed's
// time to the bound, and a local change is stamped after at most the bound (stamp_after).
#pragma once

#include <cstdint>

namespace velmot::storage {

inline constexpr std::uint64_t kClockMarginMs = 10 * 60'000;

// The latest stamp that is believed at `now_ms`: now plus kClockMarginMs (saturating).
std::uint64_t trusted_until(std::uint64_t now_ms);

}  // namespace velmot::storage
