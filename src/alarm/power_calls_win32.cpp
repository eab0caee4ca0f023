/*
 * Carries each PowerCalls request to one Win32 call and reduces the answer to a bool, so the
 * planning code needs no Windows types.
 */
#include "alarm/power_calls.h"

#include <windows.h>

#include "os/unique_win32.h"

namespace velmot::alarm {

namespace {

// The plan's header spells the number out to avoid windows.h; a mismatch stops the build here.
static_assert(kErrorNotSupported == ERROR_NOT_SUPPORTED);

class WindowsPowerCalls final : public PowerCalls {
 public:
  explicit WindowsPowerCalls(std::function<bool(std::string_view)> balloon)
      : timer_(CreateWaitableTimerW(nullptr, FALSE, nullptr)), balloon_(std::move(balloon)) {}

  bool keep_awake() override {
    // The call returns the previous state, and 0 only on failure.
    return SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) != 0;
  }
  bool release_awake() override { return SetThreadExecutionState(ES_CONTINUOUS) != 0; }
  bool timer_exists() const override { return static_cast<bool>(timer_); }
  void cancel_timer() override { CancelWaitableTimer(timer_.get()); }
  bool set_timer(std::uint64_t moment) override {
    LARGE_INTEGER due{};
    due.QuadPart = wake_due_time(moment);
    // A successful call need not reset the last error, so a leftover 50 would make a good timer
    // look refused.
    SetLastError(ERROR_SUCCESS);
    // Period 0 makes it fire once; the final TRUE asks for the resume from sleep.
    const bool set = SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, TRUE) != FALSE;
    return wake_timer_accepted(set, GetLastError());
  }
  bool show_balloon(std::string_view text) override { return balloon_(text); }

 private:
  os::UniqueHandle timer_;  // only ever wakes the machine; nothing waits on it
  std::function<bool(std::string_view)> balloon_;
};

}  // namespace

std::unique_ptr<PowerCalls> windows_power_calls(std::function<bool(std::string_view)> balloon) {
  return std::make_unique<WindowsPowerCalls>(std::move(balloon));
}

}  // namespace velmot::alarm
