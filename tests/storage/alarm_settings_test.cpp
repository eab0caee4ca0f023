/*
 * Checks how stored alarm settings, which may hold any number, are brought into their allowed
 * ranges. Values outside a range move to its nearest end, and the two snooze times must also stay
 * in order, the long one above the short one.
 */
#include "storage/alarm_settings.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "storage/app_data.h"

namespace velmot::storage {
namespace {

TEST(AlarmSettings, LeadTimeAndToneLevelRanges) {
  EXPECT_EQ(lead_minutes_in_range(0), 1u);
  EXPECT_EQ(lead_minutes_in_range(1), 1u);
  EXPECT_EQ(lead_minutes_in_range(120), 120u);
  EXPECT_EQ(lead_minutes_in_range(121), 120u);
  EXPECT_EQ(lead_minutes_in_range(UINT32_MAX), 120u);
  EXPECT_EQ(tone_level_in_range(0), 1u);
  EXPECT_EQ(tone_level_in_range(100), 100u);
  EXPECT_EQ(tone_level_in_range(101), 100u);
  EXPECT_EQ(tone_level_in_range(255), 100u);
}

struct PairCase {
  const char* name;
  std::uint32_t stored_short, stored_long;
  SnoozePair want;
};

// The short time is limited to 1 to 60 first and the long one is then compared with that result.
// Stored 90 and 30 become 60 and then 61, not 91. As the short time is at most 60, one minute more
// always fits below the limit of 120.
const PairCase kPairCases[] = {
    {"AsStored", 10, 20, {10, 20}},
    {"ZeroZero", 0, 0, {1, 2}},
    {"ShortAboveSixtyLongAboveOneTwenty", 90, 200, {60, 120}},
    {"LongBelowShort", 30, 10, {30, 31}},
    {"LongBelowTheClampedShort", 90, 30, {60, 61}},
    {"LongEqualToShort", 7, 7, {7, 8}},
    {"LargestValues", UINT32_MAX, UINT32_MAX, {60, 120}},
};

class EffectiveSnoozePair : public testing::TestWithParam<PairCase> {};

TEST_P(EffectiveSnoozePair, FromStoredValues) {
  const PairCase& c = GetParam();
  EXPECT_EQ(effective_snooze_pair(c.stored_short, c.stored_long), c.want);
  // The overload that takes the whole settings must give the same pair.
  AppData data;
  data.alarm_snooze_short_minutes = c.stored_short;
  data.alarm_snooze_long_minutes = c.stored_long;
  EXPECT_EQ(effective_snooze_pair(data), c.want);
}

INSTANTIATE_TEST_SUITE_P(AlarmSettings, EffectiveSnoozePair, testing::ValuesIn(kPairCases),
                         [](const testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velmot::storage
