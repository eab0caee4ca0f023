// The ranges of the four alarm settings and the snooze pair the alarm box offers. Settings that
// arrive from another computer are brought into these ranges on merge; the tray menu (its check
// mark), the alarm worker (the box's two snooze lengths) and the alarm tone read them from here.
#pragma once

#include <cstdint>

namespace velmot::storage {

struct AppData;

inline constexpr std::uint32_t kLeadMinutesLowest = 1;
inline constexpr std::uint32_t kLeadMinutesHighest = 120;
inline constexpr std::uint8_t kToneLevelLowest = 1;
inline constexpr std::uint8_t kToneLevelHighest = 100;
// Any snooze length lies in 1 to 120 minutes; the short one is at most 60.
inline constexpr std::uint32_t kSnoozeMinutesLowest = 1;
inline constexpr std::uint32_t kSnoozeShortHighest = 60;
inline constexpr std::uint32_t kSnoozeLongHighest = 120;

// 0 counts as 1, values above 120 as 120.
std::uint32_t lead_minutes_in_range(std::uint32_t minutes);
// 0 counts as 1, values above 100 as 100.
std::uint8_t tone_level_in_range(std::uint8_t percent);

struct SnoozePair {
  std::uint32_t short_minutes = 0;
  std::uint32_t long_minutes = 0;
  bool operator==(const SnoozePair&) const = default;
};

// Short: 0 counts as 1, values above 60 as 60. Long: limited to 120, and when that is not
// greater than the effective short, short + 1. So 1 <= short <= 60 and short < long <= 120.
SnoozePair effective_snooze_pair(std::uint32_t stored_short, std::uint32_t stored_long);
SnoozePair effective_snooze_pair(const AppData& data);

}  // namespace velmot::storage
