// What the power monitor asks of Windows on each pass: keep the system and the display awake
// while an event is inside its alarm window, and keep one wake timer armed for the next future
// alarm moment. The decisions are pure; PowerCalls is the Windows side (power_calls_win32.cpp),
// which tests replace with a recorder.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "storage/app_data.h"

namespace velmot::alarm {

inline constexpr std::string_view kKeepAwakeRefused =
    "Windows could not keep the display and system awake for a calendar event.";
inline constexpr std::string_view kWakeTimerNotCreated =
    "Windows could not create a wake timer. Enable wake timers in Power Options.";
inline constexpr std::string_view kWakeTimerRejected =
    "Windows rejected the calendar wake timer. Check wake-timer power settings.";

// A kept-awake request is repeated after this long.
inline constexpr std::uint64_t kKeepAwakeRepeatMs = 30'000;

struct PowerWants {
  // Some event that has not ended has reached the start of its alarm window; acknowledged and
  // snoozed events count too, so the machine stays awake until the event ends.
  bool awake = false;
  // The smallest alarm moment after `now` of an event that will be due at that moment (not
  // acknowledged, and its moment not after its end unless it is a snooze).
  std::optional<std::uint64_t> wake_at;
  bool operator==(const PowerWants&) const = default;
};
PowerWants power_wants(const storage::AppData& data, std::uint64_t now);

// The due time of a wake timer for `moment` (ms since the Unix epoch, UTC) as SetWaitableTimer
// takes an absolute one: a positive count of 100 ns units since 1601-01-01 UTC, at most the
// largest such count. Absolute, the timer follows a change of the clock after it was armed; a
// relative one would go off early, or late, and not be armed again for the same moment.
std::int64_t wake_due_time(std::uint64_t moment);

// Whether SetWaitableTimer accepted the timer, from its result and the last error read right
// after it (cleared before the call): it can succeed and still set ERROR_NOT_SUPPORTED when the
// system cannot resume from sleep, and such a timer wakes nothing.
bool wake_timer_accepted(bool set_result, std::uint32_t last_error);
inline constexpr std::uint32_t kErrorNotSupported = 50;  // ERROR_NOT_SUPPORTED

// Windows as the power monitor sees it; each call returns whether Windows accepted it.
class PowerCalls {
 public:
  virtual ~PowerCalls() = default;
  virtual bool keep_awake() = 0;     // ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED
  virtual bool release_awake() = 0;  // ES_CONTINUOUS alone
  virtual bool timer_exists() const = 0;
  virtual void cancel_timer() = 0;
  virtual bool set_timer(std::uint64_t moment) = 0;  // absolute (wake_due_time), with the resume flag
  virtual bool show_balloon(std::string_view text) = 0;
};

// What the monitor remembers between passes.
struct PowerMemory {
  bool awake_applied = false;
  std::optional<std::uint64_t> last_awake_call;  // monotonic ms
  bool awake_warned = false;
  bool timer_armed = false;
  std::optional<std::uint64_t> armed_moment;
  bool timer_warned = false;
};

// One pass: brings the keep-awake request and the timer in line with `wants`; `monotonic_now`
// spaces the repeated keep-awake calls. A refused call is retried on the next pass; its balloon
// is shown once per run of failures.
void apply_power_wants(PowerMemory& memory, const PowerWants& wants, std::uint64_t monotonic_now, PowerCalls& calls);

// At the end of the thread: the keep-awake request is released and the timer cancelled.
void release_power(PowerCalls& calls);

}  // namespace velmot::alarm
