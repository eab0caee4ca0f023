/*
 * Keeps the retry state of one feed in a FeedSchedule, where zero failures means no wait.
 * record_failure sets the due time that feed_is_due tests and until_next_pass turns into a sleep;
 * record_success clears it all.
 */
#include "calendar/sync_schedule.h"

#include <algorithm>
#include <cstdio>

#include "os/local_time.h"

namespace velmot::calendar {

namespace {

constexpr std::chrono::milliseconds kMinute{60'000};
constexpr std::chrono::milliseconds kLongestBackoff = 30 * kMinute;

}  // namespace

std::chrono::milliseconds backoff_after(unsigned failures) {
  if (failures == 0) return kMinute;
  if (failures > 5) return kLongestBackoff;
  // Three failures give 1 << 2, so 4 minutes; the cap above keeps the shift at 4 or less.
  return kMinute * (1 << (failures - 1));  // 1, 2, 4, 8, 16
}

bool feed_is_due(const FeedSchedule& schedule, std::int64_t now_ms, bool asked) {
  return asked || schedule.failures == 0 || now_ms >= schedule.due_ms;
}

void record_success(FeedSchedule& schedule) { schedule = {}; }

void record_failure(FeedSchedule& schedule, std::int64_t now_ms, std::string entry,
                    std::optional<std::chrono::milliseconds> server_wait) {
  // The ceiling keeps the counter from wrapping to 0, which would read as healthy.
  if (schedule.failures < 1000) ++schedule.failures;
  const std::chrono::milliseconds wait = server_wait ? *server_wait : backoff_after(schedule.failures);
  schedule.due_ms = now_ms + wait.count();
  schedule.failure = std::move(entry);
}

std::chrono::milliseconds until_next_pass(std::initializer_list<const FeedSchedule*> schedules, std::int64_t now_ms,
                                          std::chrono::milliseconds interval) {
  std::chrono::milliseconds wait = interval;
  for (const FeedSchedule* schedule : schedules) {
    if (schedule->failures == 0) continue;
    // An overdue feed gives 0, not a negative wait. With 20 s left and a 60 s interval, the result
    // is 20 s.
    const std::int64_t left = std::max<std::int64_t>(schedule->due_ms - now_ms, 0);
    wait = std::min(wait, std::chrono::milliseconds(left));
  }
  return wait;
}

std::string server_wait_reason(std::uint64_t until_wall_ms) {
  std::string out = "the server asked to wait";
  // Rounded up to the minute shown, so that a user who tries then is not early.
  const std::uint64_t shown = until_wall_ms / 60'000 * 60'000 + (until_wall_ms % 60'000 ? 60'000 : 0);
  // 14:04:10 shows as 14:05, while 14:05:00 stays; without a local time the clock is left out.
  if (const std::optional<os::LocalDateTime> local = os::local_date_time(shown)) {
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", local->hour, local->minute);
    out += " until ";
    out += clock;
  }
  return out;
}

}  // namespace velmot::calendar
