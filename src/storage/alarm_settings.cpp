/*
 * Clamps stored alarm values into their ranges at the time of reading, leaving the stored data
 * unchanged.
 */
#include "storage/alarm_settings.h"

#include <algorithm>

#include "storage/app_data.h"

namespace velmot::storage {

std::uint32_t lead_minutes_in_range(std::uint32_t minutes) {
  return std::clamp(minutes, kLeadMinutesLowest, kLeadMinutesHighest);
}

std::uint8_t tone_level_in_range(std::uint8_t percent) {
  return std::clamp(percent, kToneLevelLowest, kToneLevelHighest);
}

SnoozePair effective_snooze_pair(std::uint32_t stored_short, std::uint32_t stored_long) {
  const std::uint32_t short_minutes = std::clamp(stored_short, kSnoozeMinutesLowest, kSnoozeShortHighest);
  // The lower bound depends on the clamped short value: stored 90 and 45 give 60 and 61. As short
  // is at most 60, the bounds cannot cross.
  return {short_minutes, std::clamp(stored_long, short_minutes + 1, kSnoozeLongHighest)};
}

SnoozePair effective_snooze_pair(const AppData& data) {
  return effective_snooze_pair(data.alarm_snooze_short_minutes, data.alarm_snooze_long_minutes);
}

}  // namespace velmot::storage
