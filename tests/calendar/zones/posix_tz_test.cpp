#include "calendar/zones/posix_tz.h"

#include <gtest/gtest.h>

#include "calendar/zones/civil_time.h"

namespace velmot::calendar::zones {
namespace {

std::int64_t utc(int y, int mo, int d, int h = 0, int mi = 0) { return seconds_from_civil({{y, mo, d}, h, mi, 0}); }

struct ChangeCase {
  const char* name;
  const char* tz;
  std::int64_t change;  // the offset changes exactly here
  std::int32_t before;
  std::int32_t after;
};

// Rule forms the current database does not use but the footer grammar allows.
const ChangeCase kChangeCases[] = {
    // J60 is 1 March even in a leap year; zero-based 59 is 29 February then.
    {"JulianSkipsLeapDay", "AAA3BBB,J60/0,J300/0", utc(2024, 3, 1, 3), -10800, -7200},
    {"ZeroBasedCountsLeapDay", "AAA3BBB,59/0,300/0", utc(2024, 2, 29, 3), -10800, -7200},
    {"ZeroBasedInCommonYear", "AAA3BBB,59/0,300/0", utc(2023, 3, 1, 3), -10800, -7200},
    // Week 5 means the last such weekday: 2100-03-28 is the last Sunday of March 2100.
    {"LastSunday", "CET-1CEST,M3.5.0,M10.5.0/3", utc(2100, 3, 28, 1), 3600, 7200},
    {"LastSundayEnd", "CET-1CEST,M3.5.0,M10.5.0/3", utc(2100, 10, 31, 1), 7200, 3600},
    // Rule times past 24 h and below 0 h move the change to another day.
    {"TimePastMidnight", "IST-2IDT,M3.4.4/26,M10.5.0", utc(2030, 3, 29, 0), 7200, 10800},
    {"NegativeTime", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", utc(2030, 3, 31, 1), -7200, -3600},
    {"HoursUpTo167", "AAA0BBB,M3.1.0/167,M10.1.0", utc(2030, 3, 9, 23), 0, 3600},
    // A daylight offset of its own, with minutes; southern hemisphere order.
    {"SouthernStart", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", utc(2030, 10, 5, 15, 30), 37800, 39600},
    {"SouthernEnd", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", utc(2030, 4, 6, 15), 39600, 37800},
    // Without a rule the United States one applies.
    {"DefaultRule", "EST5EDT", utc(2030, 3, 10, 7), -18000, -14400},
};

TEST(PosixTz, ChangesWhereTheRuleSays) {
  for (const ChangeCase& c : kChangeCases) {
    const std::optional<PosixTz> tz = parse_posix_tz(c.tz);
    ASSERT_TRUE(tz) << c.name;
    EXPECT_EQ(posix_offset_at(*tz, c.change - 1), c.before) << c.name;
    EXPECT_EQ(posix_offset_at(*tz, c.change), c.after) << c.name;
    EXPECT_EQ(posix_next_transition(*tz, c.change - 1), c.change) << c.name;
  }
}

TEST(PosixTz, AllYearDaylightTimeNeverEnds) {
  // Daylight time from 1 January 00:00 to 25:00 of 31 December: always daylight time.
  const std::optional<PosixTz> tz = parse_posix_tz("EST5EDT,0/0,J365/25");
  ASSERT_TRUE(tz);
  for (std::int64_t t = utc(2040, 12, 31, 0); t < utc(2041, 1, 2, 0); t += 1800) {
    ASSERT_EQ(posix_offset_at(*tz, t), -14400) << t;
  }
}

TEST(PosixTz, StandardTimeOnly) {
  const std::optional<PosixTz> tz = parse_posix_tz("<+0545>-5:45");
  ASSERT_TRUE(tz);
  EXPECT_EQ(posix_offset_at(*tz, utc(2200, 6, 1)), 20700);
  EXPECT_EQ(posix_next_transition(*tz, 0), std::nullopt);
}

TEST(PosixTz, RejectsMalformedRules) {
  for (const char* text : {"", "AB5", "EST", "EST25", "EST5EDT,M3.2.0", "EST5EDT,M13.2.0,M11.1.0",
                           "EST5EDT,M3.6.0,M11.1.0", "EST5EDT,M3.2.7,M11.1.0", "EST5EDT,J0,J100", "EST5EDT,366,J100",
                           "EST5EDT,M3.2.0/168,M11.1.0", "<+05", "EST5:60", "EST5EDT,M3.2.0,M11.1.0x"}) {
    EXPECT_FALSE(parse_posix_tz(text)) << text;
  }
}

}  // namespace
}  // namespace velmot::calendar::zones
