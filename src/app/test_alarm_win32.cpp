#include "app/test_alarm_win32.h"

#include <chrono>
#include <string>
#include <thread>

#include "alarm/alarm_tone.h"
#include "alarm/tone_player.h"
#include "app/tray_commands.h"
#include "shared_state/shared_state.h"
#include "shared_state/thread_name.h"

namespace velmot::app {

namespace {

void play_for_five_seconds(std::uint8_t level) {
  shared_state::set_current_thread_name("quorlin-alarm-test");
  if (shared_state::stop_requested.load(std::memory_order_acquire)) return;
  // Must outlive the asynchronous playback, which reads it in place.
  const std::string wav = alarm::alarm_tone_wav(level);
  // While another sound plays (a second test, an alarm), this one does not start.
  const alarm::SoundTicket tone = alarm::play_looping_tone(wav, alarm::ToneStart::unless_playing);
  if (tone == 0) return;
  for (int i = 0; i < 50 && !shared_state::stop_requested.load(std::memory_order_acquire); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // An alarm that rang meanwhile has replaced this sound; its tone plays on until its box is answered.
  alarm::stop_tone(tone);
}

}  // namespace

void play_test_alarm() {
  const std::uint8_t level = test_alarm_level(shared_state::global_shared_state());
  try {
    std::thread(play_for_five_seconds, level).detach();
  } catch (const std::system_error&) {
    // Nothing is reported when the thread cannot start.
  }
}

}  // namespace velmot::app
