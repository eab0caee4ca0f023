// The body of the "quorlin-calendar-alarm" thread. Once a second it forgets events that ended
// more than a day ago and, when an alarm is due, pauses the player, rings (tone and box, with
// the state lock released) and writes the answer back into the event. Nothing else is
// remembered between passes: an alarm whose box failed rings again on the next pass.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "alarm/alarm_box.h"
#include "os/local_time.h"
#include "shared_state/signals.h"

namespace velmot::alarm {

// The world the worker acts on: Windows in the program, fakes in tests.
struct AlarmServices {
  std::function<std::uint64_t()> now_ms;
  std::function<std::optional<os::LocalDateTime>(std::uint64_t)> local_time;
  std::function<void()> pause_player;
  std::function<void()> repaint;  // of the panel
  std::function<AlarmAnswer(const AlarmRing&, const AnswerNow&)> ring;
  std::function<void(std::chrono::milliseconds)> sleep;
};

enum class PassEnd { sleep, stop };

// One pass; `stop` when stop_requested was seen after an alarm, so the loop ends without its sleep.
PassEnd alarm_pass(shared_state::SharedStateLock& state, const AlarmServices& services);

// Passes one second apart until stop_requested is set.
void alarm_worker(shared_state::SharedStateLock& state, const AlarmServices& services);

}  // namespace velmot::alarm
