/*
 * Checks the reading of HTTP dates and of the Retry-After wait built on them, always against a
 * fixed current time, so that no result depends on the clock. Dates come back as seconds since
 * 1970, waits as durations from zero to one hour. Text that fits no form gives an empty result,
 * which is distinct from zero.
 */
#include "calendar/feed/retry_after.h"

#include <gtest/gtest.h>

namespace velmot::calendar::feed {
namespace {

using namespace std::chrono_literals;

// The current time is passed in milliseconds while dates are returned in seconds, so both
// constants name one instant.
constexpr std::uint64_t kNow = 784'111'777'000;  // Sun, 06 Nov 1994 08:49:37 GMT
constexpr std::int64_t kThen = 784'111'777;

TEST(HttpDate, ReadsTheThreeFormsOfTheSameInstant) {
  EXPECT_EQ(parse_http_date("Sun, 06 Nov 1994 08:49:37 GMT", kNow), kThen);
  EXPECT_EQ(parse_http_date("Sunday, 06-Nov-94 08:49:37 GMT", kNow), kThen);
  EXPECT_EQ(parse_http_date("Sun Nov  6 08:49:37 1994", kNow), kThen);
  EXPECT_EQ(parse_http_date("Thu, 01 Jan 1970 00:00:00 GMT", kNow), 0);
  EXPECT_EQ(parse_http_date("Tue, 29 Feb 2028 23:59:59 GMT", kNow), 1'835'481'599);
}

// Nearly every text is one detail away from a valid date, such as a missing zone, a one-digit day
// or the 31st of November.
TEST(HttpDate, RefusesWhatIsNotADate) {
  for (const char* text :
       {"", "Sun, 06 Nov 1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 6 Nov 1994 08:49:37 GMT",
        "Sun, 06 Now 1994 08:49:37 GMT", "Sun, 31 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
        "Sun, 06 Nov 1994 08:49 GMT", "Sonntag, 06-Nov-94 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT trailing",
        "Sun, 06 Nov -994 08:49:37 GMT"}) {
    EXPECT_FALSE(parse_http_date(text, kNow)) << text;
  }
}

TEST(HttpDate, TwoDigitYearsFarAheadAreOfThePastCentury) {
  // Now is 1994: 44 is 2044 (50 years ahead at most), 45 would be 2045 and is 1945.
  EXPECT_EQ(parse_http_date("Friday, 01-Jan-44 00:00:00 GMT", kNow), 2'335'219'200);
  EXPECT_EQ(parse_http_date("Monday, 01-Jan-45 00:00:00 GMT", kNow), -788'918'400);
}

// 09:05:00 less 08:49:37 is 15 minutes 23 seconds, hence 923. A date already past means no delay,
// and a number too long for 64 bits still gives the cap.
TEST(RetryAfter, SecondsOrADateFromNowAtMostAnHour) {
  EXPECT_EQ(retry_after_delay("0", kNow), 0ms);
  EXPECT_EQ(retry_after_delay(" 120 ", kNow), 120s);
  EXPECT_EQ(retry_after_delay("3600", kNow), 1h);
  EXPECT_EQ(retry_after_delay("3601", kNow), 1h);
  EXPECT_EQ(retry_after_delay("99999999999999999999999999", kNow), 1h);
  EXPECT_EQ(retry_after_delay("Sun, 06 Nov 1994 09:05:00 GMT", kNow), 923s);
  EXPECT_EQ(retry_after_delay("Sun, 06 Nov 1994 08:00:00 GMT", kNow), 0ms);
  EXPECT_EQ(retry_after_delay("Mon, 07 Nov 1994 08:49:37 GMT", kNow), 1h);
}

TEST(RetryAfter, NeitherFormIsNoWait) {
  for (const char* text : {"", "-5", "1.5", "12 s", "tomorrow", "Sun, 06 Nov 1994"}) {
    EXPECT_FALSE(retry_after_delay(text, kNow)) << text;
  }
}

}  // namespace
}  // namespace velmot::calendar::feed
