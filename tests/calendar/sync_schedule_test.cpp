/*
 * Checks the retry timing of calendar feeds: the backoff steps, when a feed is due, how long until
 * the next pass, and the text for a server's wait. Each call is given its time, so no test sleeps.
 * A schedule carries its failure count and due time from one call to the next.
 */
#include "calendar/sync_schedule.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "os/local_time.h"

namespace velmot::calendar {
namespace {

using namespace std::chrono_literals;

std::string local_clock(std::uint64_t utc_ms) {
  const std::optional<os::LocalDateTime> local = os::local_date_time(utc_ms);
  if (!local) return "?";
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local->hour, local->minute);
  return text;
}

TEST(SyncSchedule, BackoffDoublesFromOneMinuteToSixteenThenStaysAtThirty) {
  // The count of 5000 checks that the doubling stays capped and does not overflow.
  const std::pair<unsigned, std::chrono::minutes> steps[] = {{1, 1min},  {2, 2min},  {3, 4min},  {4, 8min},
                                                             {5, 16min}, {6, 30min}, {7, 30min}, {5000, 30min}};
  for (const auto& [failures, wait] : steps) EXPECT_EQ(backoff_after(failures), wait) << failures;
}

TEST(SyncSchedule, ServerWaitReplacesTheBackoffOfThatFailure) {
  FeedSchedule schedule;
  record_failure(schedule, 1000, "Outlook: HTTP 429", 90s);
  // 1,000 ms plus the server's 90 s, not the one-minute backoff of a first failure.
  EXPECT_EQ(schedule.due_ms, 91'000);
  EXPECT_FALSE(feed_is_due(schedule, 90'999, false));
  // With true as the last argument the wait is ignored.
  EXPECT_TRUE(feed_is_due(schedule, 90'999, true));
  EXPECT_TRUE(feed_is_due(schedule, 91'000, false));
  record_failure(schedule, 91'000, "Outlook: HTTP 500");
  EXPECT_EQ(schedule.due_ms, 91'000 + 120'000);  // the second failure in a row
  record_success(schedule);
  EXPECT_TRUE(feed_is_due(schedule, 0, false));
}

TEST(SyncSchedule, NextPassComesSoonerWhenAWaitingFeedFallsDue) {
  FeedSchedule healthy, waiting;
  EXPECT_EQ(until_next_pass({&healthy, &waiting}, 0, 60s), 60s);
  record_failure(waiting, 0, "Google: HTTP 503", 90s);
  // The feed falls due at 90,000 ms, so 30 s remain of the usual 60.
  EXPECT_EQ(until_next_pass({&healthy, &waiting}, 60'000, 60s), 30s);
  // Already overdue by 5 s: the wait is zero, not negative.
  EXPECT_EQ(until_next_pass({&healthy, &waiting}, 95'000, 60s), 0s);
}

// The computer's own zone decides the clock shown (TZ on Linux, the system's setting on Windows).
TEST(SyncSchedule, ServerWaitIsShownInLocalTimeRoundedUpToTheMinute) {
  constexpr std::uint64_t kWholeMinute = 1'700'000'040'000;  // 2023-11-14 22:14:00 UTC
  EXPECT_EQ(server_wait_reason(kWholeMinute), "the server asked to wait until " + local_clock(kWholeMinute));
  EXPECT_EQ(server_wait_reason(kWholeMinute + 1'000),
            "the server asked to wait until " + local_clock(kWholeMinute + 60'000));
  // Without this, a clock failing to "?" twice would hide missing rounding.
  EXPECT_NE(local_clock(kWholeMinute), local_clock(kWholeMinute + 60'000));
}

}  // namespace
}  // namespace velmot::calendar
