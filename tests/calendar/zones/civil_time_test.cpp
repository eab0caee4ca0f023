/*
 * Checks the conversions between civil dates, day counts and seconds from 1970-01-01, first
 * against fixed values and then against each other over a long run of days. The fixed values are
 * needed because two conversions shifted by the same amount would still undo each other. Weekdays
 * count from Monday as 0, so 1970-01-01, a Thursday, is 3.
 */
#include "calendar/zones/civil_time.h"

#include <gtest/gtest.h>

namespace velmot::calendar::zones {
namespace {

struct DayCase {
  CivilDate date;
  std::int64_t days;
  int weekday;
};

const DayCase kDayCases[] = {
    {{1970, 1, 1}, 0, 3},     {{1969, 12, 31}, -1, 2},   {{2000, 2, 29}, 11016, 1},  {{2000, 3, 1}, 11017, 2},
    {{2024, 3, 1}, 19783, 4}, {{1900, 3, 1}, -25508, 3}, {{1600, 1, 1}, -135140, 5}, {{2100, 12, 31}, 47846, 4},
};

TEST(CivilTime, KnownDays) {
  for (const DayCase& c : kDayCases) {
    EXPECT_EQ(days_from_civil(c.date), c.days) << c.date.year << "-" << c.date.month;
    EXPECT_EQ(civil_from_days(c.days), c.date) << c.days;
    EXPECT_EQ(weekday(c.date), c.weekday) << c.days;
  }
}

TEST(CivilTime, DaysRoundTripAndStayConsecutive) {
  CivilDate prev = civil_from_days(-150000);
  // Runs from about 1559 to 2380, so it crosses century years both with and without a leap day.
  for (std::int64_t d = -149999; d <= 150000; ++d) {
    const CivilDate cur = civil_from_days(d);
    ASSERT_TRUE(is_valid(cur)) << d;
    ASSERT_EQ(days_from_civil(cur), d);
    ASSERT_LT(prev, cur);
    ASSERT_EQ(weekday(cur), (weekday(prev) + 1) % 7);
    prev = cur;
  }
}

TEST(CivilTime, SecondsBeforeAndAfterEpoch) {
  // Needs rounding down: second -1 is day -1 plus 86399 seconds, where truncation would give day 0
  // and a negative time.
  EXPECT_EQ(civil_from_seconds(-1), (CivilDateTime{{1969, 12, 31}, 23, 59, 59}));
  EXPECT_EQ(seconds_from_civil({{2024, 3, 10}, 7, 0, 0}), 1710054000);
  EXPECT_EQ(civil_from_seconds(1710054000), (CivilDateTime{{2024, 3, 10}, 7, 0, 0}));
  // A leap second as written is the first second of the next minute.
  EXPECT_EQ(seconds_from_civil({{2016, 12, 31}, 23, 59, 60}), seconds_from_civil({{2017, 1, 1}, 0, 0, 0}));
}

TEST(CivilTime, Validity) {
  EXPECT_TRUE(is_valid(CivilDate{2024, 2, 29}));
  EXPECT_FALSE(is_valid(CivilDate{2023, 2, 29}));
  EXPECT_FALSE(is_valid(CivilDate{1900, 2, 29}));
  EXPECT_TRUE(is_valid(CivilDate{2000, 2, 29}));
  EXPECT_FALSE(is_valid(CivilDate{2024, 13, 1}));
  EXPECT_FALSE(is_valid(CivilDate{2024, 4, 31}));
  EXPECT_FALSE(is_valid(CivilDate{2024, 1, 0}));
  EXPECT_TRUE(is_valid(CivilDateTime{{2024, 1, 1}, 23, 59, 60}));
  EXPECT_FALSE(is_valid(CivilDateTime{{2024, 1, 1}, 24, 0, 0}));
  EXPECT_FALSE(is_valid(CivilDateTime{{2024, 1, 1}, 0, 60, 0}));
  EXPECT_EQ(days_in_month(2024, 2), 29);
  EXPECT_EQ(days_in_month(2023, 2), 28);
  // A month out of range has 0 days, so no day number can fit it.
  EXPECT_EQ(days_in_month(2023, 0), 0);
}

}  // namespace
}  // namespace velmot::calendar::zones
