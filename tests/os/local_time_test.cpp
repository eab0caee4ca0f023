// ctest runs this program with TZ=Europe/Berlin; under Wine the system's zone follows TZ, so the
// same table holds for the Windows conversion and the C library's.
#include "os/local_time.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace velmot::os {

// Found by argument lookup, so failures print the wall time.
void PrintTo(const LocalDateTime& t, std::ostream* out) {
  *out << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':' << t.second;
}

namespace {

struct LocalCase {
  const char* name;
  std::uint64_t utc_ms;
  LocalDateTime want;
};

// Berlin keeps summer time in 2026 from 29 March 01:00 UTC to 25 October 01:00 UTC.
const LocalCase kBerlinCases[] = {
    {"Epoch", 0, {1970, 1, 1, 1, 0, 0}},
    {"LastWinterMillisecond", 1774745999999, {2026, 3, 29, 1, 59, 59}},
    {"FirstSummerInstant", 1774746000000, {2026, 3, 29, 3, 0, 0}},
    {"Midsummer", 1782900000000, {2026, 7, 1, 12, 0, 0}},
    {"RepeatedHourFirstTime", 1792888200000, {2026, 10, 25, 2, 30, 0}},
    {"RepeatedHourSecondTime", 1792891800000, {2026, 10, 25, 2, 30, 0}},
    {"NewYearLocallyFirst", 1798759800000, {2027, 1, 1, 0, 30, 0}},
    {"NextWinter", 1800007200000, {2027, 1, 15, 11, 0, 0}},
};

class LocalDateTimeBerlin : public testing::TestWithParam<LocalCase> {};

TEST_P(LocalDateTimeBerlin, UsesTheRulesOfThatDate) {
  const std::optional<LocalDateTime> got = local_date_time(GetParam().utc_ms);
  ASSERT_TRUE(got.has_value()) << "set TZ=Europe/Berlin, as ctest does";
  EXPECT_EQ(*got, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Os, LocalDateTimeBerlin, testing::ValuesIn(kBerlinCases),
                         [](const testing::TestParamInfo<LocalCase>& i) { return std::string(i.param.name); });

TEST(LocalDateTime, NoneAfterTheLastConvertibleInstant) {
  EXPECT_FALSE(local_date_time(kLastLocalTimeMs + 1).has_value());
  EXPECT_FALSE(local_date_time(std::numeric_limits<std::uint64_t>::max()).has_value());
}

}  // namespace
}  // namespace velmot::os
