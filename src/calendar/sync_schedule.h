// When the sync worker asks a feed again: every pass while it answers, later and later while it
// keeps failing (1, 2, 4, 8, 16, then 30 minutes between tries), and no sooner than its server
// asked (Retry-After). A pass that the user asked for (Sync now, a saved settings dialog) asks
// every feed at once, whatever the wait. Times are on the monotonic clock, except the wall time
// shown to the user.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace velmot::calendar {

struct FeedSchedule {
  unsigned failures = 0;    // in a row, since the last success
  std::int64_t due_ms = 0;  // monotonic; the feed is asked at or after it
  std::string failure;      // while waiting: the failure entry the status keeps showing
};

// The wait after the n-th failure in a row (n >= 1).
std::chrono::milliseconds backoff_after(unsigned failures);

// Whether a pass at `now_ms` asks the feed; `asked` is a pass the user asked for.
bool feed_is_due(const FeedSchedule& schedule, std::int64_t now_ms, bool asked);

void record_success(FeedSchedule& schedule);
// `entry` is the failure entry of the pass ("Outlook: HTTP 500"); `server_wait`, a wait its
// server asked for, which replaces the backoff of this failure.
void record_failure(FeedSchedule& schedule, std::int64_t now_ms, std::string entry,
                    std::optional<std::chrono::milliseconds> server_wait = std::nullopt);

// How long the worker may sleep before the next pass: the regular interval, or less when a
// waiting feed falls due sooner.
std::chrono::milliseconds until_next_pass(std::initializer_list<const FeedSchedule*> schedules, std::int64_t now_ms,
                                          std::chrono::milliseconds interval);

// "the server asked to wait until 14:05", in the computer's local time of `until_wall_ms`.
std::string server_wait_reason(std::uint64_t until_wall_ms);

}  // namespace velmot::calendar
