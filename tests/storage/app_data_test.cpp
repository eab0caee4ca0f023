/*
 * Pins the defaults of a fresh AppData, how touch_settings moves its two times, and which of them
 * settings_time reports. The touch cases come from one table, each run on a new document. The
 * current time is passed in as a plain number.
 */
#include "storage/app_data.h"
#include "storage/stamp_trust.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace velmot::storage {
namespace {

TEST(AppData, DefaultsAreThoseOfANewInstallation) {
  const AppData d;
  EXPECT_EQ(d.schema_version, 6u);
  EXPECT_EQ(d.updated_at_ms, 0u);
  EXPECT_EQ(d.settings_updated_at_ms, 0u);
  EXPECT_TRUE(d.media.empty());
  EXPECT_TRUE(d.calendar_events.empty());
  EXPECT_TRUE(d.calendar_event_tombstones.empty());
  EXPECT_EQ(d.alarm_lead_minutes, 5u);
  EXPECT_EQ(d.alarm_volume_percent, 70u);
  EXPECT_EQ(d.alarm_snooze_short_minutes, 5u);
  EXPECT_EQ(d.alarm_snooze_long_minutes, 10u);
}

struct TouchCase {
  const char* name;
  std::uint64_t before;
  std::uint64_t now;
  std::uint64_t want;
};
// The wanted time is the larger of now and the old settings time plus one: 9000 against 5000 gives
// 9001.
const TouchCase kTouchCases[] = {
    {"ClockAhead", 1000, 5000, 5000},
    {"ClockBehindStillRaisesByOne", 9000, 5000, 9001},
    {"ClockEqualRaisesByOne", 5000, 5000, 5001},
    // A time beyond what this clock believes counts as that bound, so the largest value never
    // makes a time that cannot be passed.
    {"BeyondTheTrustedBound", 5000 + kClockMarginMs + 1, 5000, 5000 + kClockMarginMs + 1},
    {"LargestValue", std::numeric_limits<std::uint64_t>::max(), 5000, 5000 + kClockMarginMs + 1},
};
class TouchSettings : public testing::TestWithParam<TouchCase> {};
TEST_P(TouchSettings, RaisesSettingsTimeAndStampsNow) {
  const TouchCase& c = GetParam();
  AppData d;
  d.settings_updated_at_ms = c.before;
  touch_settings(d, c.now);
  EXPECT_EQ(d.settings_updated_at_ms, c.want);
  // The document time takes now even when the settings time ends up ahead of it.
  EXPECT_EQ(d.updated_at_ms, c.now);
}
// Case names become test name suffixes, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(AppData, TouchSettings, testing::ValuesIn(kTouchCases),
                         [](const testing::TestParamInfo<TouchCase>& i) { return std::string(i.param.name); });

TEST(AppData, SettingsTimeOfOlderSchemaIsTheDocumentTime) {
  AppData d;
  d.updated_at_ms = 2000;
  // Differs from the document time, so the result shows which one was read.
  d.settings_updated_at_ms = 7;
  EXPECT_EQ(settings_time(d), 7u);
  d.schema_version = 5;
  EXPECT_EQ(settings_time(d), 2000u);
  d.schema_version = 9;
  EXPECT_EQ(settings_time(d), 7u);
}

}  // namespace
}  // namespace velmot::storage
